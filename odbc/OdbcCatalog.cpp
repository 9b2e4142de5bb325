// The catalog lists of OdbcDs: tables, views, privileges, keys, data types,
// columns, indexes and special columns, each a Vector of records made from
// the rows of one catalog function. One scheme serves them all; a table per
// list says which column lands in which field and how it is read.
#include <string.h>

#include "OdbcAsync.h"
#include "OdbcCatalogFields.h"
#include "OdbcConnection.h"
#include "OdbcValues.h"
#include "SqlBindings.h"
#include "SqlFrame.h"

namespace {

using FieldKind = CatalogFieldKind;

// One row of a list's table: result column `column` of the catalog function goes into record field
// `name`, converted as `kind` says. The two flags are left out of most entries and then count as
// false. Columns are bound by number, so the entries need not follow the order of the result set.
struct Field {
  const char* name;
  SQLUSMALLINT column;
  FieldKind kind;
  // Used twice: as the buffer length given to SQLBindCol and as the limit when the text is read
  // back. It must not exceed the 256 bytes of a Slot; the largest in use is 254, which leaves 253
  // characters.
  SQLLEN size;       // buffer bytes of a text, terminator included
  bool indexOnly;    // statistics: assigned only on index rows
  bool newDriverOnly;  // type info: bound only by a driver manager of 2.00 or more
};

// Sizes the slot and bound arrays in ReadCatalog, which loops up to fieldCount without checking it
// against this. The longest table, kTypeFields, has 15 entries; raise the limit before a table
// grows past 16.
constexpr int kMaxFields = 16;

// What ReadCatalog needs to know about one list. The column numbers hold only for the result set
// of one catalog function, so a handler must pair its Catalog with the matching request.
struct Catalog {
  const char* recordClass;
  const Field* fields;
  int fieldCount;
  int32_t failureCode;     // SQL_ERR_GETTABLE, or SQL_ERR_GET_TYPEINFO
  // When true, a busy connection or a refused request still leaves an empty Vector. A statement
  // handle that cannot be had leaves the list unset in either case.
  bool emptyListFirst;     // the table lists answer an empty Vector even on failure
};

const Field kTableFields[] = {
    {"Qualifier", 1, FIELD_TEXT, 128}, {"Owner", 2, FIELD_TEXT, 128},  {"Name", 3, FIELD_TEXT, 128},
    {"Type", 4, FIELD_TEXT, 128},      {"Remarks", 5, FIELD_TEXT, 254},
};
const Field kPrivilegeFields[] = {
    {"Qualifier", 1, FIELD_TEXT, 128}, {"Owner", 2, FIELD_TEXT, 128},      {"Name", 3, FIELD_TEXT, 128},
    {"Grantor", 4, FIELD_TEXT, 128},   {"Grantee", 5, FIELD_TEXT, 128},    {"Privileges", 6, FIELD_TEXT, 128},
    {"IsGrantable", 7, FIELD_TEXT, 4},
};
const Field kPrimaryKeyFields[] = {
    {"Qualifier", 1, FIELD_TEXT, 128},  {"Owner", 2, FIELD_TEXT, 128},    {"Name", 3, FIELD_TEXT, 128},
    {"ColumnName", 4, FIELD_TEXT, 128}, {"ColumnSeq", 5, FIELD_UINT16, 0}, {"KeyName", 6, FIELD_TEXT, 128},
};
// The key names are the one place where field order and column order part: column 12 is the
// foreign key's name and column 13 the primary key's.
const Field kForeignKeyFields[] = {
    {"PkQualifier", 1, FIELD_TEXT, 128},  {"PkOwner", 2, FIELD_TEXT, 128}, {"PkName", 3, FIELD_TEXT, 128},
    {"PkColumnName", 4, FIELD_TEXT, 128}, {"FkQualifier", 5, FIELD_TEXT, 128}, {"FkOwner", 6, FIELD_TEXT, 128},
    {"FkName", 7, FIELD_TEXT, 128},       {"FkColumnName", 8, FIELD_TEXT, 128}, {"ColumnSeq", 9, FIELD_INT16, 0},
    {"UpdateRule", 10, FIELD_INT16, 0},   {"DeleteRule", 11, FIELD_INT16, 0},  {"PkKeyName", 13, FIELD_TEXT, 129},
    {"FkKeyName", 12, FIELD_TEXT, 129},
};
// The flag fields count any nonzero number as true, so a Nullable of 2 (SQL_NULLABLE_UNKNOWN)
// reads as true here. The two scale fields carry newDriverOnly and become 0 when they were not
// bound.
const Field kTypeFields[] = {
    {"TypeName", 1, FIELD_TEXT, 128},       {"DataType", 2, FIELD_INT16, 0},       {"Precision", 3, FIELD_INT32, 0},
    {"LiteralPrefix", 4, FIELD_TEXT, 128},  {"LiteralSuffix", 5, FIELD_TEXT, 128}, {"CreateParams", 6, FIELD_TEXT, 128},
    {"Nullable", 7, FIELD_FLAG, 0},         {"CaseSensitive", 8, FIELD_FLAG, 0},   {"Searchable", 9, FIELD_FLAG, 0},
    {"UnsignedAttribute", 10, FIELD_FLAG, 0}, {"Money", 11, FIELD_FLAG, 0},        {"AutoIncrement", 12, FIELD_FLAG, 0},
    {"LocalTypeName", 13, FIELD_TEXT, 128}, {"MiminumScale", 14, FIELD_INT16, 0, false, true},
    {"MaximumScale", 15, FIELD_INT16, 0, false, true},
};
const Field kSpecialFields[] = {
    {"Scope", 1, FIELD_INT16, 0},     {"ColumnName", 2, FIELD_TEXT, 128}, {"DataType", 3, FIELD_INT16, 0}, {"TypeName", 4, FIELD_TEXT, 128},
    {"Precision", 5, FIELD_INT32, 0}, {"Length", 6, FIELD_INT32, 0},      {"Scale", 7, FIELD_INT16, 0},    {"PseudoColumn", 8, FIELD_INT16, 0},
};
// The entries marked true describe an index and are skipped on rows about the table itself.
// ReadCatalog recognizes such rows by the field called "Type" of kind FIELD_INT16, so renaming it
// or changing its kind would switch that test off.
const Field kStatisticFields[] = {
    {"TableQualifier", 1, FIELD_TEXT, 128},       {"TableOwner", 2, FIELD_TEXT, 128},  {"TableName", 3, FIELD_TEXT, 128},
    {"NonUnique", 4, FIELD_FLAG, 0, true},        {"IndexQualifier", 5, FIELD_TEXT, 128, true},
    {"IndexName", 6, FIELD_TEXT, 128, true},      {"Type", 7, FIELD_INT16, 0},         {"SeqInIndex", 8, FIELD_INT16, 0, true},
    {"ColumnName", 9, FIELD_TEXT, 128, true},     {"Collation", 10, FIELD_CHAR, 2, true}, {"Cardinality", 11, FIELD_INT32, 0},
    {"Pages", 12, FIELD_INT32, 0},                {"FilterCondition", 13, FIELD_TEXT, 128},
};
// Columns 1 to 3, which name the table, are not read. Nullable uses FIELD_FLAG1, so only 1
// (SQL_NULLABLE) is true and the unknown answer 2 reads as false, unlike in kTypeFields.
const Field kColumnFields[] = {
    {"Name", 4, FIELD_TEXT, 128},     {"DataType", 5, FIELD_INT16, 0}, {"Precision", 7, FIELD_INT32, 0},
    {"Scale", 9, FIELD_UINT16, 0},    {"Nullable", 11, FIELD_FLAG1, 0}, {"TypeName", 6, FIELD_TEXT, 128},
    {"Length", 8, FIELD_INT32, 0},    {"Radix", 10, FIELD_UINT16, 0},  {"Remarks", 12, FIELD_TEXT, 254},
};

// Takes the entry count from the array itself, so `fields` has to be the name of an array; with a
// pointer the sizeof division would give a wrong count.
#define CATALOG(cls, fields, code, empty) \
  Catalog { cls, fields, static_cast<int>(sizeof fields / sizeof fields[0]), code, empty }

const Catalog kTables = CATALOG("SQLTableSpec", kTableFields, SQL_ERR_GETTABLE, true);
const Catalog kPrivileges = CATALOG("SQLTablePrivelege", kPrivilegeFields, SQL_ERR_GETTABLE, false);
const Catalog kPrimaryKeys = CATALOG("SQLTablePrimaryKeys", kPrimaryKeyFields, SQL_ERR_GETTABLE, false);
const Catalog kForeignKeys = CATALOG("SQLTableForeignKeys", kForeignKeyFields, SQL_ERR_GETTABLE, false);
const Catalog kTypes = CATALOG("SQLTypeSpec", kTypeFields, SQL_ERR_GET_TYPEINFO, false);
const Catalog kSpecial = CATALOG("SQLSpecColumn", kSpecialFields, SQL_ERR_GETTABLE, false);
const Catalog kStatistics = CATALOG("SQLStatistic", kStatisticFields, SQL_ERR_GETTABLE, false);
const Catalog kColumns = CATALOG("SQLColumnSpec", kColumnFields, SQL_ERR_GETTABLE, false);

// The three names of a catalog call: null with length 0 when absent or
// empty, else the text with SQL_NTS.
struct Names {
  SQLCHAR* text[3] = {nullptr, nullptr, nullptr};
  SQLSMALLINT length[3] = {0, 0, 0};
  // An absent or empty argument leaves the entry null, which HasTableName relies on. Only the
  // pointer is stored, so the argument's text must last until the catalog request is done; the
  // const_cast is there because the ODBC functions take non-const SQLCHAR pointers.
  void Set(int i, Variable* value) {
    const char* t = value ? TextArg(*value) : nullptr;
    if (t && *t) {
      text[i] = reinterpret_cast<SQLCHAR*>(const_cast<char*>(t));
      length[i] = SQL_NTS;
    }
  }
};

// One column's buffer: the text bytes or the number, and its length entry.
struct Slot {
  // Numbers lie in the first 2 or 4 bytes and are copied out with memcpy.
  unsigned char bytes[256];
  SQLLEN length;
};

void ReadField(const Field& f, const Slot& slot, Variable& out) {
  ReadCatalogField(f.kind, static_cast<int32_t>(f.size), slot.bytes, slot.length, out);
}

// Runs one catalog call and reads its rows into `list` by the catalog's
// table. `call` makes the catalog request on the statement handle.
template <class Call>
void ReadCatalog(OdbcConnection& c, const Catalog& catalog, Variable& list, void* context, Call call) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (c.CheckRetCode(SQLAllocStmt(c.hdbc, &statement)) != 1 || statement == SQL_NULL_HSTMT) {
    c.ReportError(SQL_ERR_GETTABLE);
    return;
  }
  // Dropping the statement also ends its column bindings, which point into `slots` on this stack
  // frame. Each way out after the allocation has to call it, which is why the fetch loop leaves by
  // break and not by return.
  auto drop = [&] { SQLFreeStmt(statement, SQL_DROP); };
  if (catalog.emptyListFirst) list.Init(ZV_VECTOR, 0);
  if (c.pumpGate.Busy()) {
    ReportModuleError(SQL_ERR_CONNECTION_BUSY);
    drop();
    return;
  }
  // The request is passed as a callable so that it can be issued again with the same arguments, as
  // ODBC demands while a statement answers SQL_STILL_EXECUTING. The callables should therefore do
  // nothing but make the call.
  const SQLRETURN answer = RepeatWhileStillExecuting(c.pumpGate, statement, [&] { return call(statement); });
  if (c.CheckRetCode(answer, statement) == 0) {
    c.ReportError(catalog.failureCode);
    drop();
    return;
  }
  // Set up only now, so that for these lists a failed request leaves the variable unset, while a
  // request that finds no rows gives an empty Vector.
  if (!catalog.emptyListFirst) list.Init(ZV_VECTOR, 0);

  Slot slots[kMaxFields];
  // Zeroed because the driver writes only into bound columns, and the test for index rows reads
  // its slot without looking at `bound`.
  memset(slots, 0, sizeof slots);
  bool bound[kMaxFields] = {};
  for (int i = 0; i < catalog.fieldCount; ++i) {
    const Field& f = catalog.fields[i];
    // The column stays unbound, and the row loop then puts 0 into its field.
    if (f.newDriverOnly && c.odbcVersion < 200) continue;
    const bool text = f.kind == FIELD_TEXT || f.kind == FIELD_CHAR;
    // All 16-bit kinds, flags included, are fetched as SQL_C_SHORT; whether the bits count as
    // signed, unsigned or a flag is settled in ReadCatalogField.
    const SQLSMALLINT cType = text ? SQL_C_CHAR : f.kind == FIELD_INT32 ? SQL_C_LONG : SQL_C_SHORT;
    const SQLLEN size = text ? f.size : (f.kind == FIELD_INT32 ? 4 : 2);
    // A column that cannot be bound does not fail the list: its field just gets an empty value, or
    // 0 if it is marked newDriverOnly.
    bound[i] = SQL_SUCCEEDED(SQLBindCol(statement, f.column, cType, slots[i].bytes, size, &slots[i].length));
  }
  for (;;) {
    const int fetched = c.CheckRetCode(SQLFetch(statement), statement);
    // -1 ends the loop without an error; any other answer but 1 is reported. In both cases the
    // rows read so far stay in the list and reach the script.
    if (fetched == -1) break;
    if (fetched != 1) {
      c.ReportError(catalog.failureCode);
      break;
    }
    Variable record;
    if (!MakeRecord(context, record, catalog.recordClass)) break;
    // Statistics rows of the table itself (Type 0) leave the index fields empty.
    bool indexRow = true;
    // The kind is compared as well because the table lists also have a "Type" field, which holds
    // text. With a Type of 0 or NULL, NonUnique and IndexName are skipped, while Cardinality and
    // Pages are still filled.
    for (int i = 0; i < catalog.fieldCount; ++i)
      if (strcmp(catalog.fields[i].name, "Type") == 0 && catalog.fields[i].kind == FIELD_INT16) {
        int16_t type;
        memcpy(&type, slots[i].bytes, sizeof type);
        indexRow = slots[i].length != SQL_NULL_DATA && type != 0;
      }
    for (int i = 0; i < catalog.fieldCount; ++i) {
      const Field& f = catalog.fields[i];
      // Skipped before `record(f.name)`, so the field keeps whatever MakeRecord gave it.
      if (f.indexOnly && !indexRow) continue;
      Variable value;
      if (bound[i]) ReadField(f, slots[i], value);
      else if (f.newDriverOnly) value = 0;
      record(f.name).Move(value);
    }
    list.vMoveAppend(record);
    // Clears a SQL_NULL_DATA left by this row, so it cannot count for the next one if the driver
    // leaves the entry unwritten.
    for (int i = 0; i < catalog.fieldCount; ++i) slots[i].length = 0;
  }
  drop();
}

// The object comes last in the registers, after the script's arguments, so `count - 1` is the
// number of arguments proper.
inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// Null when the object has no connection behind it; the handlers then return without setting a
// result. With `clear` false, as GetForeignKeys passes it, the last error stays in place.
OdbcConnection* CatalogConnection(VarRegister* args, int count, bool clear) {
  OdbcConnection* c = PartnerOf<OdbcConnection>(Self(args, count), "OdbcDs");
  if (c && clear) c->ClearLastError();
  return c;
}

// The three names from the arguments at `first` (when the form has them).
Names NamesFrom(VarRegister* args, int count, int first) {
  Names names;
  // Tells the forms of a method apart. GetTablesList(void) has count 1, and 3 <= 0 fails, so all
  // names stay null and restrict nothing; with three Strings count is 4 and they are read.
  if (first + 3 <= count - 1)
    for (int i = 0; i < 3; ++i) names.Set(i, &Arg(args, first + i));
  return names;
}

// `type` is an ODBC table type list, whose entries may stand in single quotes. The list is moved
// to the result even after a failure, when it is an empty Vector or, without a statement, an unset
// value.
void TableList(VarRegister& result, VarRegister* args, int count, void* context, const char* type) {
  OdbcConnection* c = CatalogConnection(args, count, true);
  if (!c) return;
  Names n = NamesFrom(args, count, 0);
  Variable list;
  ReadCatalog(*c, kTables, list, context, [&](SQLHSTMT s) {
    return SQLTables(s, n.text[0], n.length[0], n.text[1], n.length[1], n.text[2], n.length[2],
                     reinterpret_cast<SQLCHAR*>(const_cast<char*>(type)), SQL_NTS);
  });
  ResultValue(result).Move(list);
}

void GetTablesList(VarRegister& result, VarRegister* args, int count, void* context) {
  TableList(result, args, count, context, "'TABLE'");
}

void GetViewesList(VarRegister& result, VarRegister* args, int count, void* context) {
  TableList(result, args, count, context, "'VIEW'");
}

void GetTablePrivelegesList(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcConnection* c = CatalogConnection(args, count, true);
  if (!c) return;
  Names n = NamesFrom(args, count, 0);
  Variable list;
  ReadCatalog(*c, kPrivileges, list, context, [&](SQLHSTMT s) {
    return SQLTablePrivileges(s, n.text[0], n.length[0], n.text[1], n.length[1], n.text[2], n.length[2]);
  });
  ResultValue(result).Move(list);
}

void GetPrimaryKeys(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcConnection* c = CatalogConnection(args, count, true);
  if (!c) return;
  Names n = NamesFrom(args, count, 0);
  Variable list;
  ReadCatalog(*c, kPrimaryKeys, list, context, [&](SQLHSTMT s) {
    return SQLPrimaryKeys(s, n.text[0], n.length[0], n.text[1], n.length[1], n.text[2], n.length[2]);
  });
  ResultValue(result).Move(list);
}

void GetForeignKeys(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcConnection* c = CatalogConnection(args, count, false);
  if (!c) return;
  Names n = NamesFrom(args, count, 0);
  Variable list;
  ReadCatalog(*c, kForeignKeys, list, context, [&](SQLHSTMT s) {
    // The first three names, those of the primary key table, are left null and the script's names
    // go in as the foreign key table. The rows are thus the foreign keys within the named table,
    // each with the primary key it refers to.
    return SQLForeignKeys(s, nullptr, 0, nullptr, 0, nullptr, 0, n.text[0], n.length[0], n.text[1], n.length[1],
                          n.text[2], n.length[2]);
  });
  ResultValue(result).Move(list);
}

void GetTypeInfo(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcConnection* c = CatalogConnection(args, count, true);
  if (!c) return;
  // An ODBC type code, or 0 (SQL_ALL_TYPES) for all the types of the data source.
  const SQLSMALLINT type = static_cast<SQLSMALLINT>(Arg(args, 0).GetLongNumb());
  Variable list;
  ReadCatalog(*c, kTypes, list, context, [&](SQLHSTMT s) { return SQLGetTypeInfo(s, type); });
  ResultValue(result).Move(list);
}

// The lists that need a table name refuse an absent or empty one.
bool HasTableName(OdbcConnection& c, const Names& n) {
  // Testing the pointer is enough, since Names::Set stores no empty text. On refusal the handlers
  // return with the result not set.
  if (n.text[2]) return true;
  c.ReportError(SQL_ERR_PARAMETERS);
  return false;
}

void GetColumns(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcConnection* c = CatalogConnection(args, count, true);
  if (!c) return;
  Names n;
  // With one argument, that String is the table name and belongs at index 2, while qualifier and
  // owner stay null. The null column name in the request below asks for all columns of the table.
  if (count - 1 >= 3) n = NamesFrom(args, count, 0);
  else n.Set(2, &Arg(args, 0));
  if (!HasTableName(*c, n)) return;
  Variable list;
  ReadCatalog(*c, kColumns, list, context, [&](SQLHSTMT s) {
    return SQLColumns(s, n.text[0], n.length[0], n.text[1], n.length[1], n.text[2], n.length[2], nullptr, 0);
  });
  ResultValue(result).Move(list);
}

void GetStatistic(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcConnection* c = CatalogConnection(args, count, true);
  if (!c) return;
  Names n = NamesFrom(args, count, 0);
  if (!HasTableName(*c, n)) return;
  // Both numbers go to the driver as given: `unique` is SQL_INDEX_UNIQUE (0) or SQL_INDEX_ALL (1),
  // `accuracy` SQL_QUICK (0) or SQL_ENSURE (1).
  const SQLUSMALLINT unique = static_cast<SQLUSMALLINT>(Arg(args, 3).GetLongNumb());
  const SQLUSMALLINT accuracy = static_cast<SQLUSMALLINT>(Arg(args, 4).GetLongNumb());
  Variable list;
  ReadCatalog(*c, kStatistics, list, context, [&](SQLHSTMT s) {
    return SQLStatistics(s, n.text[0], n.length[0], n.text[1], n.length[1], n.text[2], n.length[2], unique, accuracy);
  });
  ResultValue(result).Move(list);
}

void GetSpecialColumns(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcConnection* c = CatalogConnection(args, count, true);
  if (!c) return;
  const SQLUSMALLINT kind = static_cast<SQLUSMALLINT>(Arg(args, 0).GetLongNumb());
  // The names begin at argument 1 here, because argument 0 holds the kind of column asked for
  // (SQL_BEST_ROWID or SQL_ROWVER); scope and nullable follow at 4 and 5.
  Names n = NamesFrom(args, count, 1);
  if (!HasTableName(*c, n)) return;
  const SQLUSMALLINT scope = static_cast<SQLUSMALLINT>(Arg(args, 4).GetLongNumb());
  const SQLUSMALLINT nullable = static_cast<SQLUSMALLINT>(Arg(args, 5).GetLongNumb());
  Variable list;
  ReadCatalog(*c, kSpecial, list, context, [&](SQLHSTMT s) {
    return SQLSpecialColumns(s, kind, n.text[0], n.length[0], n.text[1], n.length[1], n.text[2], n.length[2], scope,
                             nullable);
  });
  ResultValue(result).Move(list);
}

// Forms with different arguments share a handler, which tells them apart by `count`. The order of
// parameters in a signature must agree with the Arg indexes its handler uses.
const CFuncDef kCatalogBindings[] = {
    {GetTablesList, "OdbcDs::GetTablesList(void)"},
    {GetTablesList, "OdbcDs::GetTablesList(refer object String, refer object String, refer object String)"},
    {GetViewesList, "OdbcDs::GetViewesList(void)"},
    {GetViewesList, "OdbcDs::GetViewesList(refer object String, refer object String, refer object String)"},
    {GetTablePrivelegesList, "OdbcDs::GetTablePrivelegesList(void)"},
    {GetTablePrivelegesList,
     "OdbcDs::GetTablePrivelegesList(refer object String, refer object String, refer object String)"},
    {GetPrimaryKeys, "OdbcDs::GetPrimaryKeys(refer object String, refer object String, refer object String)"},
    {GetForeignKeys, "OdbcDs::GetForeignKeys(refer object String, refer object String, refer object String)"},
    {GetTypeInfo, "OdbcDs::GetTypeInfo(int)"},
    {GetColumns, "OdbcDs::GetColumns(refer object String)"},
    {GetColumns, "OdbcDs::GetColumns(refer object String, refer object String, refer object String)"},
    {GetStatistic,
     "OdbcDs::GetStatistic(refer object String, refer object String, refer object String, int, int)"},
    {GetSpecialColumns,
     "OdbcDs::GetSpecialColumns(int, refer object String, refer object String, refer object String, int, int)"},
};

}  // namespace

// `bytes` must hold at least 2 readable bytes for each kind and 4 for FIELD_INT32, since the
// 16-bit number is copied out before the kind is looked at.
void ReadCatalogField(CatalogFieldKind kind, int32_t textSize, const unsigned char* bytes, OdbcLen length,
                      Variable& out) {
  if (length == SQL_NULL_DATA) {
    out.Clear();
    return;
  }
  int16_t n16;
  memcpy(&n16, bytes, sizeof n16);
  switch (kind) {
    case FIELD_TEXT: {
      // A value the driver cut is taken up to the buffer less its terminator.
      if (length < 0 || length > textSize - 1) length = textSize - 1;
      // With a 128-byte buffer, a reported length of 300 is brought down to 127, and so is a
      // negative one such as SQL_NO_TOTAL.
      SetTrimmedText(out, reinterpret_cast<const char*>(bytes), static_cast<int32_t>(length));
      break;
    }
    case FIELD_INT16: out = static_cast<int>(n16); break;
    // The bits FFFF give 65535 here, but -1 as FIELD_INT16.
    case FIELD_UINT16: out = static_cast<int>(static_cast<uint16_t>(n16)); break;
    case FIELD_INT32: {
      int32_t n32;
      memcpy(&n32, bytes, sizeof n32);
      out = static_cast<int>(n32);
      break;
    }
    case FIELD_FLAG: out.SetBool(n16 != 0); break;
    case FIELD_FLAG1: out.SetBool(n16 == 1); break;
    case FIELD_CHAR: out = static_cast<char>(bytes[0]); break;
  }
}

SqlBindingGroup OdbcDsCatalogBindings() {
  return {kCatalogBindings, static_cast<int>(sizeof kCatalogBindings / sizeof kCatalogBindings[0])};
}
