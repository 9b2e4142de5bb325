// Result columns of a statement: binding them for a rowset, fetching rows
// into row Vectors, reading long columns in pieces, reading one column
// without the bindings, executing a text with all its rows at once, and the
// descriptions and attributes of the columns.
#include <string.h>

#include <string>

#include "OdbcStatement.h"
#include "OdbcValues.h"
#include "ZelkErrorMark.h"
#include "ZelkHeap.h"

namespace {

constexpr int32_t kRowGrowth = 4096;
// Columns this wide keep their own type when a narrow text type is asked.
constexpr SQLULEN kWideColumn = 8192;

bool Succeeded(OdbcStatement& statement, SQLRETURN answer, int32_t code) {
  if (answer == OdbcStatement::kBusyAnswer) return false;
  if (statement.Check(answer) != 0) return true;
  statement.ReportError(code);
  return false;
}

bool IsTextSqlType(int32_t type) {
  return type == 0 || type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR || type == SQL_WCHAR ||
         type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR;
}

// The piece of a long value that one SQLGetData call can bring, without the
// driver's terminator.
int32_t PieceRoom(int16_t cType) {
  if (cType == SQL_C_CHAR) return kLongPieceSize - 1;
  if (cType == SQL_C_WCHAR) return kLongPieceSize - 2;
  return kLongPieceSize;
}

// The bytes of a value a text or binary element holds (without the
// terminator); -1 for the other kinds, which the driver never cuts.
int32_t ValueRoom(const OdbcColumnBuffer& column) {
  if (column.cType == SQL_C_CHAR) return column.elementSize - 1;
  if (column.cType == SQL_C_WCHAR) return column.elementSize - 2;
  if (column.cType == SQL_C_BINARY) return column.elementSize;
  return -1;
}

// Whether the driver cut the single row's value, telling its whole length.
// SQLite keeps values longer than a column's declared size (and columns
// without one are reported as 255 characters wide).
bool CutWithKnownLength(const OdbcColumnBuffer& column) {
  const int32_t room = ValueRoom(column);
  return room >= 0 && column.lengths[0] > room;
}

struct ColumnDescription {
  SQLCHAR name[129];
  SQLSMALLINT nameLength;
  SQLSMALLINT type;
  SQLULEN size;
  SQLSMALLINT digits;
  SQLSMALLINT nullable;
};

bool Describe(OdbcStatement& s, int32_t column, ColumnDescription& d) {
  memset(&d, 0, sizeof d);
  SQLRETURN answer = s.CallODBC([&] {
    return SQLDescribeCol(s.hstmt, static_cast<SQLUSMALLINT>(column), d.name, 128, &d.nameLength, &d.type, &d.size,
                          &d.digits, &d.nullable);
  });
  d.name[128] = 0;
  if (d.nameLength < 0) d.nameLength = 0;
  if (d.nameLength > 128) d.nameLength = 128;
  return Succeeded(s, answer, SQL_ERR_DESCRIBE_COL);
}

}  // namespace

bool OdbcStatement::MakeObject(Variable& out, const char* className, int32_t argument, int argCount) {
  return MakeObjectOfClass(processor, out, className, argument, argCount);
}

int OdbcStatement::BindColumn(Variable& result, int32_t rowset, Variable* requestedColumnTypes) {
  if (busy) {
    ReportModuleError(SQL_ERR_CONNECTION_BUSY);
    return 0;
  }
  if (rowset < 1) rowset = 1;
  CallODBC([&] { return SQLSetStmtOption(hstmt, SQL_BIND_TYPE, SQL_BIND_BY_COLUMN); });
  SQLSMALLINT count = 0;
  if (!Succeeded(*this, CallODBC([&] { return SQLNumResultCols(hstmt, &count); }), SQL_ERR_NUM_RES_COLUMNS))
    return 0;
  if (count <= 0) {
    SQLLEN rows = 0;
    if (!Succeeded(*this, CallODBC([&] { return SQLRowCount(hstmt, &rows); }), SQL_ERR_ROW_COUNT)) return 0;
    result = static_cast<int>(rows);
    return 1;
  }
  if (rowsetSize != rowset) {
    SQLRETURN answer = CallODBC([&] { return SQLSetStmtOption(hstmt, SQL_ROWSET_SIZE, rowset); });
    if (!Succeeded(*this, answer, SQL_ERR_OPTION)) return 0;
    rowsetSize = rowset;
  }
  if (!MakeObject(result, "SQLResult", count, 1)) return 0;

  // The driver lets go of the old buffers first: a column of the new result
  // that is not bound (long data, or one column fewer) would keep the old
  // binding, and the next fetch would write into freed memory.
  Unbind();
  columns = static_cast<OdbcColumnBuffer*>(HMALLOC(static_cast<int>(sizeof(OdbcColumnBuffer) * count)));
  rowStatus = static_cast<SQLUSMALLINT*>(HMALLOC(static_cast<int>(sizeof(SQLUSMALLINT) * rowsetSize)));
  if (!columns || !rowStatus) {
    if (columns) HFREE(columns);
    if (rowStatus) HFREE(rowStatus);
    columns = nullptr;
    rowStatus = nullptr;
    ReportCoreError(1);
    return 0;
  }
  memset(columns, 0, sizeof(OdbcColumnBuffer) * count);
  memset(rowStatus, 0, sizeof(SQLUSMALLINT) * rowsetSize);
  columnCount = count;

  Variable* types = requestedColumnTypes ? requestedColumnTypes->FollowIndirect() : nullptr;
  const bool typed = types && types->IsVector() && types->GetDim() > 0;
  bool bindingAllowed = true;
  int32_t useRowset = rowset;
  // A binding that fails half way is taken back whole: the columns after
  // the failing one would have no buffers for the next fetch to read.
  for (int32_t i = 0; i < count; ++i) {
    ColumnDescription d;
    if (!Describe(*this, i + 1, d)) {
      Unbind();
      return 0;
    }
    Variable& object = *result.FollowIndirect();
    Variable name;
    SetTrimmedText(name, reinterpret_cast<const char*>(d.name), d.nameLength);
    object("ColName")[i].Move(name);
    SQLSMALLINT type = d.type;
    if (typed && IsTextSqlType(type) && i < types->GetDim()) {
      const int32_t asked = types->GetArray()[i].GetLongNumb();
      const bool narrowAsk = asked == SQL_VARCHAR || asked == SQL_CHAR || asked == SQL_WVARCHAR || asked == SQL_WCHAR;
      if (!(d.size > kWideColumn && narrowAsk)) type = static_cast<SQLSMALLINT>(asked);
    }
    object("ColType")[i] = static_cast<int>(type);
    SQLSMALLINT bindType = type;
    if (typed && DbmsKind() == DBMS_ORACLE && type == SQL_WLONGVARCHAR) bindType = SQL_WVARCHAR;
    OdbcColumnBuffer& column = columns[i];
    if (column.Configure(rowsetSize, bindType, d.size, d.digits, unSerializeFlag, DbmsKind()) <= 0) {
      Unbind();
      return 0;
    }
    if (bindingAllowed && !column.longData) {
      SQLRETURN answer = CallODBC([&] {
        return SQLBindCol(hstmt, static_cast<SQLUSMALLINT>(i + 1), column.cType, column.BindTarget(),
                          column.elementSize, column.lengths);
      });
      if (!Succeeded(*this, answer, SQL_ERR_BIND_COL)) {
        Unbind();
        return 0;
      }
      column.bound = 1;
    } else {
      useRowset = 1;
      const uint32_t extensions = connection ? connection->getDataExtensions : 0;
      if (!(extensions & SQL_GD_ANY_COLUMN)) bindingAllowed = false;
    }
  }
  if (useRowset != rowsetSize) {
    SQLRETURN answer = CallODBC([&] { return SQLSetStmtOption(hstmt, SQL_ROWSET_SIZE, useRowset); });
    if (!Succeeded(*this, answer, SQL_ERR_OPTION)) {
      Unbind();
      return 0;
    }
    rowsetSize = useRowset;
  }
  boundRowset = rowsetSize;
  return 1;
}

bool OdbcStatement::ReadRowValue(Variable& row, int32_t r) {
  Variable made(ZV_VECTOR, columnCount);
  for (int32_t i = 0; i < columnCount; ++i) {
    OdbcColumnBuffer& column = columns[i];
    Variable cell;
    if (column.bound) {
      // A single row's cut value is read again whole where the driver lets
      // bound columns be read; rows of a rowset keep what their element holds.
      const bool whole = r == 0 && rowsetSize == 1 && connection &&
                         (connection->getDataExtensions & (SQL_GD_BOUND | SQL_GD_ANY_COLUMN)) ==
                                        (SQL_GD_BOUND | SQL_GD_ANY_COLUMN) &&
                         CutWithKnownLength(column);
      if (!(whole && ReadWholeValue(i + 1, column, 0, cell)) && column.lengths[r] != SQL_NULL_DATA)
        column.ReadRow(cell, r);
    } else if (!ReadColumn(i + 1, column, cell)) {
      return false;
    }
    made.GetArray()[i].Move(cell);
  }
  row.Move(made);
  return true;
}

int OdbcStatement::Fetch(Variable& row) {
  SQLRETURN answer = CallODBC([&] { return SQLFetch(hstmt); });
  const int checked = Check(answer);
  if (columnCount == 0 || checked != 1) {
    if (checked != 0) return checked;
    if (answer != kBusyAnswer) ReportError(SQL_ERR_GET_DATA);
    return 0;
  }
  return ReadRowValue(row, 0) ? 1 : 0;
}

int OdbcStatement::ExtendedFetch(Variable& rows, int32_t fetchType, int32_t rowNumber, bool withStatus) {
  // A rowset the script made larger (SetOption 9) than the bound buffers
  // would have the driver write rows and statuses past them.
  if (boundRowset > 0 && rowsetSize > boundRowset) {
    SQLRETURN answer = CallODBC([&] { return SQLSetStmtOption(hstmt, SQL_ROWSET_SIZE, boundRowset); });
    if (!Succeeded(*this, answer, SQL_ERR_OPTION)) return 0;
    rowsetSize = boundRowset;
  }
  SQLULEN fetched = 0;
  SQLRETURN answer = CallODBC([&] {
    return SQLExtendedFetch(hstmt, static_cast<SQLUSMALLINT>(fetchType), rowNumber, &fetched, rowStatus);
  });
  const int checked = Check(answer);
  // The driver never fills more rows than the rowset has.
  if (fetched > static_cast<SQLULEN>(rowsetSize)) fetched = rowsetSize;
  if (fetched > 0 && columnCount > 0 && checked == 1) {
    Variable made(ZV_VECTOR, static_cast<int32_t>(fetched));
    for (int32_t r = 0; r < static_cast<int32_t>(fetched); ++r) {
      Variable row;
      if (!ReadRowValue(row, r)) return 0;
      if (withStatus) {
        Variable pair(ZV_VECTOR, 2);
        pair.GetArray()[0].Move(row);
        pair.GetArray()[1] = static_cast<int>(rowStatus ? rowStatus[r] : 0);
        row.Move(pair);
      }
      made.GetArray()[r].Move(row);
    }
    rows.Move(made);
  }
  if (checked != 0) return checked;
  if (answer != kBusyAnswer) ReportError(SQL_ERR_GET_DATA);
  return 0;
}

int OdbcStatement::ReadColumn(int32_t c, OdbcColumnBuffer& column, Variable& value) {
  if (!column.longData) {
    SQLRETURN answer = CallODBC([&] {
      return SQLGetData(hstmt, static_cast<SQLUSMALLINT>(c), column.cType, column.BindTarget(), column.elementSize,
                        column.lengths);
    });
    if (!Succeeded(*this, answer, SQL_ERR_GET_DATA)) return 0;
    // A cut value goes on where the first piece ended.
    if (CutWithKnownLength(column) && ReadWholeValue(c, column, ValueRoom(column), value)) return 1;
    if (column.lengths[0] != SQL_NULL_DATA) column.ReadRow(value, 0);
    return 1;
  }

  const int32_t room = PieceRoom(column.cType);
  std::string bytes;
  for (bool first = true;; first = false) {
    SQLLEN length = 0;
    SQLRETURN answer = CallODBC([&] {
      return SQLGetData(hstmt, static_cast<SQLUSMALLINT>(c), column.cType, column.buffer, kLongPieceSize, &length);
    });
    if (answer == SQL_NO_DATA_FOUND) break;
    if (answer != SQL_SUCCESS && answer != SQL_SUCCESS_WITH_INFO) {
      if (answer == kBusyAnswer) return 0;
      if (connection) connection->CollectErrors(hstmt);
      ReportError(SQL_ERR_GET_DATA);
      return 0;
    }
    if (first && length == SQL_NULL_DATA) return 1;
    // An unknown remaining length (SQL_NO_TOTAL, or any other negative
    // answer) means a full piece with more to come.
    const bool more = length < 0 || length > room;
    const int32_t piece = more ? room : static_cast<int32_t>(length);
    bytes.append(reinterpret_cast<const char*>(column.buffer), piece);
    if (answer == SQL_SUCCESS_WITH_INFO) {
      SQLCHAR state[6] = {0};
      SQLINTEGER native = 0;
      SQLCHAR message[512];
      SQLSMALLINT messageLength = 0;
      SQLRETURN asked = SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt, state, &native, message, sizeof message,
                                 &messageLength);
      if ((asked != SQL_SUCCESS && asked != SQL_SUCCESS_WITH_INFO) || strcmp((char*)state, "01004") != 0) break;
    }
    if (!more) break;
  }

  Variable text(ZV_STRING, static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(text.GetData(), bytes.data(), bytes.size());
  bool unmarked = false;
  if (bytes.size() > 8 && memcmp(bytes.data(), kSerialMarker, 4) == 0) {
    Variable rest(ZV_STRING, static_cast<int32_t>(bytes.size() - 4));
    memcpy(rest.GetData(), bytes.data() + 4, bytes.size() - 4);
    if (rest.IsSerialized()) {
      text.Move(rest);
      unmarked = true;
    }
  }
  switch (column.sqlType) {
    case SQL_LONGVARBINARY:
      if (unSerializeFlag && unmarked) {
        Variable rebuilt;
        rebuilt.UnSerialize(text, 0);
        value.Move(rebuilt);
        return 1;
      }
      break;
    case SQL_LONGVARCHAR:
      text.ToCString();
      break;
    case SQL_WLONGVARCHAR: {
      std::u16string units;
      if (DbmsKind() == DBMS_ACCESS) {
        units = AnsiToWide(text.GetData(), text.GetLen());
      } else {
        units.resize(bytes.size() / 2);
        if (!units.empty()) memcpy(&units[0], bytes.data(), 2 * units.size());
      }
      Variable wide;
      SetTrimmedWideText(wide, units.data(), static_cast<int32_t>(2 * units.size()));
      if (Variable* data = WStringData(wide)) {
        // Kept as received (not trimmed), cut at the first zero unit.
        Variable raw(ZV_STRING, static_cast<int32_t>(2 * units.size() + 1));
        if (!units.empty()) memcpy(raw.GetData(), units.data(), 2 * units.size());
        raw.GetData()[2 * units.size()] = 0;
        data->Move(raw);
        RunPlainMethod(processor, wide, "ToCString");
      }
      value.Move(wide);
      return 1;
    }
    default:
      break;
  }
  value.Move(text);
  return 1;
}

bool OdbcStatement::ReadWholeValue(int32_t c, const OdbcColumnBuffer& column, int32_t have, Variable& value) {
  const OdbcLen total = column.lengths[0];
  const OdbcULen size = static_cast<OdbcULen>(column.cType == SQL_C_WCHAR ? (total + 1) / 2 : total);
  OdbcColumnBuffer whole = {};
  bool ok = whole.Configure(1, column.sqlType, size, 0, unSerializeFlag, DbmsKind()) > 0 && !whole.longData &&
            whole.cType == column.cType && whole.elementSize > have;
  if (ok) {
    unsigned char* at = whole.BindTarget();
    if (have > 0) memcpy(at, column.BindTarget(), static_cast<size_t>(have));
    SQLLEN rest = 0;
    SQLRETURN answer = CallODBC([&] {
      return SQLGetData(hstmt, static_cast<SQLUSMALLINT>(c), whole.cType, at + have, whole.elementSize - have, &rest);
    });
    ok = answer == SQL_SUCCESS || answer == SQL_SUCCESS_WITH_INFO;
    whole.lengths[0] = total;
    if (ok) whole.ReadRow(value, 0);
  }
  whole.Release();
  return ok;
}

int OdbcStatement::GetData(Variable& value, int32_t index) {
  ColumnDescription d;
  if (!Describe(*this, index + 1, d)) return 0;
  // The column is read through a buffer of its own laid out as a bound
  // column would be, so that a value reads the same by GetData as by
  // Fetch, and the driver never writes past what was made for it.
  OdbcColumnBuffer column = {};
  int ok = column.Configure(1, d.type, d.size, d.digits, unSerializeFlag, DbmsKind());
  Variable cell;
  if (ok > 0) ok = ReadColumn(index + 1, column, cell);
  column.Release();
  if (ok <= 0) return 0;
  value.Move(cell);
  return 1;
}

int OdbcStatement::Execute(Variable& result, const char* text, Variable* values, int32_t count,
                           Variable* requestedTypes, Variable* requestedColumnTypes) {
  // A step that failed has reported; the code of the whole request is
  // only for one that failed without a report. Reported again, it would
  // reach a script handler that took the first a second time.
  const ErrorMark mark;
  if (!ExecuteStatement(text, values, count, requestedTypes) || !BindColumn(result, 1, requestedColumnTypes)) {
    if (!mark.Failed()) ReportError(SQL_ERR_PREPARE);
    return 0;
  }
  Variable& rows = *result.FollowIndirect();
  if (rows.GetType() != ZV_OBJECT) return 1;
  int32_t filled = 0;
  rows.SetDim(kRowGrowth);
  for (;;) {
    Variable row;
    if (Fetch(row) != 1) break;
    if (filled >= rows.GetDim()) rows.SetDim(rows.GetDim() + kRowGrowth);
    Variable* slots = rows.GetArray();
    if (!slots || filled >= rows.GetDim()) break;
    slots[filled++].Move(row);
  }
  rows.SetDim(filled);
  Unbind();
  SQLFreeStmt(hstmt, SQL_CLOSE);
  return 1;
}

// ---------------------------------------------------------------- descriptions

int OdbcStatement::DescribeCol(Variable& value, int32_t index) {
  ColumnDescription d;
  if (!Describe(*this, index + 1, d)) return 0;
  Variable record;
  if (!MakeObject(record, "SQLColumnDescr", 0, 0)) return 0;
  Variable name;
  SetTrimmedText(name, reinterpret_cast<const char*>(d.name), d.nameLength);
  record("Name").Move(name);
  record("DataType") = static_cast<int>(d.type);
  record("Precision") = static_cast<int>(d.size);
  record("Scale") = static_cast<int>(d.digits);
  record("Nullable") = static_cast<int>(d.nullable);
  value.Move(record);
  return 1;
}

namespace {

enum AttributeKind { ATTRIBUTE_INT, ATTRIBUTE_TEXT, ATTRIBUTE_BOOL, ATTRIBUTE_NONE };

AttributeKind KindOfAttribute(int32_t a) {
  if (a == 0 || (a >= 2 && a <= 7) || a == 13) return ATTRIBUTE_INT;
  if (a == 1 || (a >= 14 && a <= 18)) return ATTRIBUTE_TEXT;
  if (a >= 8 && a <= 12) return ATTRIBUTE_BOOL;
  return ATTRIBUTE_NONE;
}

// One attribute of a column into the value by its kind; false after code 15.
bool ReadAttribute(OdbcStatement& s, int32_t index, int32_t attribute, Variable& value) {
  SQLCHAR text[129] = {0};
  SQLSMALLINT textLength = 0;
  SQLLEN number = 0;
  SQLRETURN answer = s.CallODBC([&] {
    return SQLColAttributes(s.hstmt, static_cast<SQLUSMALLINT>(index + 1), static_cast<SQLUSMALLINT>(attribute), text,
                            128, &textLength, &number);
  });
  if (!Succeeded(s, answer, SQL_ERR_DESCRIBE_COL)) return false;
  text[128] = 0;
  switch (KindOfAttribute(attribute)) {
    case ATTRIBUTE_INT: value = static_cast<int>(number); break;
    case ATTRIBUTE_TEXT:
      SetTrimmedText(value, reinterpret_cast<const char*>(text), textLength < 0 ? 0 : (textLength > 128 ? 128 : textLength));
      break;
    case ATTRIBUTE_BOOL: value.SetBool(number != 0); break;
    default: break;
  }
  return true;
}

}  // namespace

int OdbcStatement::GetColAttribute(Variable& value, int32_t index, int32_t attribute) {
  if (KindOfAttribute(attribute) == ATTRIBUTE_NONE) {
    ReportModuleError(SQL_ERR_PARAMETERS);
    return 0;
  }
  Variable read;
  if (!ReadAttribute(*this, index, attribute, read)) return 0;
  value.Move(read);
  return 1;
}

int OdbcStatement::GetColAttributes(Variable& value, int32_t index) {
  static const struct {
    const char* field;
    int32_t attribute;
  } kFields[] = {
      {"AutoIncrement", 11}, {"CaseSensitive", 12}, {"DisplaySize", 6}, {"Label", 18}, {"Length", 3},
      {"Money", 9},          {"Name", 1},           {"Nullable", 7},    {"Owner", 16}, {"Precision", 4},
      {"Qualifier", 17},     {"Scale", 5},          {"Searchable", 13}, {"Table", 15}, {"Type", 2},
      {"TypeName", 14},      {"Unsigned", 8},       {"Updatable", 10},
  };
  Variable record;
  if (!MakeObject(record, "SQLColumnAttr", 0, 0)) return 0;
  int ok = 1;
  for (const auto& f : kFields) {
    Variable read;
    if (!ReadAttribute(*this, index, f.attribute, read)) {
      ok = 0;
      break;
    }
    record(f.field).Move(read);
  }
  value.Move(record);
  return ok;
}
