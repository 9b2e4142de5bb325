// The script class SQLResult (column names and types, and a row Vector of
// its own) and the casts that bring script values into the form an SQL type
// expects: SQLCast, SQLCastVector and SQLResult::Cast. There is no native
// object behind an SQLResult: every method works on the object's fields.
#include <stdio.h>
#include <string.h>
#include <uuid/uuid.h>

#include <windows.h>

#include "Buffer.h"
#include "OdbcValues.h"
#include "Processor.h"
#include "SqlBindings.h"
#include "SqlFrame.h"
#include "Token.h"
#include "ZelkError.h"

namespace {

// The SQL type numbers the casts tell apart.
enum : int32_t {
  kGuid = -11,
  kWLongVarChar = -10,
  kWChar = -8,
  kBit = -7,
  kTinyInt = -6,
  kLongVarBinary = -4,
  kBinary = -2,
  kLongVarChar = -1,
  kChar = 1,
  kNumeric = 2,
  kDecimal = 3,
  kInteger = 4,
  kSmallInt = 5,
  kFloat = 6,
  kReal = 7,
  kDouble = 8,
  kDate = 9,
  kTime = 10,
  kTimestamp = 11,
  kVarChar = 12,
};

// The object is the last argument, after the script's own, so `count` is one more than the number
// of arguments the script gave.
inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

Processor* ProcessorOf(void* context) { return static_cast<Processor*>(SqlProcessor(context)); }

bool IsStringValue(const Variable& v) {
  if (v.GetType() == ZV_STRING) return true;
  return v.GetType() == ZV_OBJECT && v.IsInheritFrom(CID_STRING);
}

bool IsExactly(const Variable& v, const char* className) { return IsInstanceOfExactly(v, className); }

// A new instance of the class made with the value as its one argument (or
// none), replacing the value; false when none was made.
bool ReplaceByInstance(Processor* p, Variable& value, const char* className, Variable* argument) {
  // Without a processor no instance can be made and the value stays as it was.
  if (!p) return false;
  VarRegister arg;
  if (argument) arg.PointTo(argument);
  Variable made;
  // The mark is set right before the call, so that only an error raised while making the instance
  // counts as a failure, not one from before.
  const ErrorMark mark;
  p->MakeInstance(made, className, argument ? &arg : nullptr, argument ? 1 : 0);
  // A String is made as a plain string value, every other class as an
  // instance.
  if (mark.Failed() || made.GetType() == ZV_EMPTY) return false;
  // The value is replaced only here, after both checks, so a failed call leaves it untouched.
  // Callers that convert a value pass a separate Variable as the argument, because `value` is the
  // target.
  value.Move(made);
  return true;
}

// A new Date, Time or TimeDate parsed from the text by the method.
bool ParsedInstance(Processor* p, Variable& value, const char* className, const char* method) {
  // The text is put aside first, then an instance made without arguments parses it through the
  // named method. The method's answer is dropped and the value becomes the instance in either
  // case; a caller learns of a parse error only through its own ErrorMark.
  Variable text(value);
  Variable made;
  if (!ReplaceByInstance(p, made, className, nullptr)) return false;
  VarRegister arg, answer;
  arg.PointTo(&text);
  p->RunMethod(answer, method, &arg, 1, made);
  answer.Clear();
  value.Move(made);
  return true;
}

// The 16 bytes of the GUID that the text names, in the order of the
// Windows GUID record (its first three fields little-endian); zeros for a
// text that names none.
void GuidBytes(const char* text, unsigned char out[16]) {
  uuid_t parsed;
  memset(out, 0, 16);
  // At most 36 characters are taken, the length of the hyphenated form, and the 37th byte stays
  // zero to end the text.
  char clean[37] = {0};
  strncpy(clean, text, 36);
  if (uuid_parse(clean, parsed) != 0) return;
  // Each entry names the parsed byte that goes to that place. The text
  // 00112233-4455-6677-8899-aabbccddeeff gives 33 22 11 00, 55 44, 77 66, and then 88 99 aa bb cc
  // dd ee ff unchanged.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out[i] = parsed[order[i]];
}

// Turns the value into the number type asked for. A string is converted to a number first, so "12"
// ends as the int 12 for ZV_INT; a text without a number leaves the value a string. A value that
// is neither string nor number is reported under `name` and left as it is.
void CastNumber(Variable& v, ZVARTYPE target, const char* name) {
  if (IsStringValue(v)) {
    // A text without a number has been reported by the conversion.
    Variable number;
    number.ToNumber(v);
    if (!number.IsNumber()) return;
    v.Move(number);
  }
  if (!v.IsNumber()) {
    ReportCastingError(v, name);
    return;
  }
  if (target == ZV_INT) v = static_cast<int>(v.GetLongNumb());
  else if (target == ZV_DOUBLE) v = v.GetDoubleNumb();
  else v = v.GetFloatNumb();
}

}  // namespace

// The cast of one value in place to what the SQL type expects.
void CastToSqlType(int32_t type, Variable& given, Processor* p, int32_t parameterNumber, bool serialize) {
  // Set before the cast begins, so that the checks below react only to errors of this cast.
  const ErrorMark mark;
  // The cast works on the value at the end of the indirection, so the caller's own variable
  // changes and not a reference to it.
  Variable& v = *given.FollowIndirect();
  // An empty value stands for NULL and stays empty for every type, even for a type number the
  // switch would refuse.
  if (v.GetType() != ZV_EMPTY) {
    switch (type) {
      case kGuid:
        // Strings shorter than 32 bytes and values of other types pass through unchanged and
        // without an error.
        if (IsStringValue(v) && v.GetLen() >= 32) {
          unsigned char bytes[16];
          Variable text(v);
          text.ToCString();
          GuidBytes(text.GetData(), bytes);
          // The result is a binary string of exactly 16 bytes, which may hold zeros, so its length
          // has to be taken from the value and not by strlen.
          Variable guid(ZV_STRING, 16);
          memcpy(guid.GetData(), bytes, 16);
          v.Move(guid);
        }
        break;
      case kWLongVarChar:
      // This is SQL_WVARCHAR, treated like the two other wide text types.
      case -9:
      case kWChar:
        if (!IsWStringInstance(v)) {
          Variable source(v);
          ReplaceByInstance(p, v, "WString", &source);
        }
        break;
      case kBit:
        if (v.GetType() != ZV_BOOLEAN) {
          // A text or number that gives no boolean has been reported by
          // the conversion itself.
          Variable flag;
          // Strings and numbers go through the conversion, and the value is replaced only when a
          // boolean came out. Any other type is reported here, since no conversion is tried for
          // it.
          if (IsStringValue(v) || v.IsNumber()) {
            flag.ToBoolean(v);
            if (flag.GetType() == ZV_BOOLEAN) v.Move(flag);
          } else {
            ReportCastingError(v, "boolean");
          }
        }
        break;
      case kTinyInt:
        if (IsStringValue(v)) {
          // A text gives its first byte and not the number it spells: "7" becomes 55, the code of
          // the character. An empty text gives 0.
          const char* text = v.GetData();
          v = static_cast<char>(text && v.GetLen() > 0 ? text[0] : 0);
        } else if (v.IsNumber()) {
          v = static_cast<char>(v.GetCharNumb());
        } else {
          ReportCastingError(v, "char");
        }
        break;
      case kLongVarBinary:
      // This is SQL_VARBINARY, the binary type between the two named ones.
      case -3:
      case kBinary:
        // Strings count as binary already. Other values are turned into a block only when the
        // caller asked for it, and stay as they are when Serialize fails.
        if (serialize && !IsStringValue(v)) {
          Variable block;
          if (v.Serialize(block)) v.Move(block);
        }
        break;
      case kLongVarChar:
      case kChar:
      case kVarChar:
        // A boolean becomes the text the system prints for it.
        if (v.GetType() == ZV_BOOLEAN) v = v.GetLong() ? "TRUE" : "FALSE";
        else if (v.GetType() == ZV_STRING) v.ToCString();
        else if (IsWStringInstance(v)) {
          Variable source(v);
          ReplaceByInstance(p, v, "String", &source);
        }
        break;
      case kNumeric:
      case kDecimal:
        // Decimal types accept a number or a text, so only a value that is not a number is turned
        // into text.
        if (!v.IsNumber()) v.ToString();
        break;
      case kInteger:
      case kSmallInt: CastNumber(v, ZV_INT, "int"); break;
      case kFloat:
      case kDouble: CastNumber(v, ZV_DOUBLE, "double"); break;
      case kReal: CastNumber(v, ZV_FLOAT, "float"); break;
      case kDate:
        // The checks after the parse look at the new type of the value: a parsed text is a Date by
        // now and passes. The mark keeps a parse that already raised an error from being reported
        // a second time as a casting error.
        if (IsStringValue(v)) ParsedInstance(p, v, "Date", "SetDateDMY");
        if (IsExactly(v, "TimeDate")) {
          Variable source(v);
          ReplaceByInstance(p, v, "Date", &source);
        } else if (!IsExactly(v, "Date") && !mark.Failed()) {
          ReportCastingError(v, "Date");
        }
        break;
      case kTime:
        // Same steps as for a date, with hours, minutes and seconds read from the text. A Date
        // object holds no time and ends in the casting error.
        if (IsStringValue(v)) ParsedInstance(p, v, "Time", "SetTimeHMS");
        if (IsExactly(v, "TimeDate")) {
          Variable source(v);
          ReplaceByInstance(p, v, "Time", &source);
        } else if (!IsExactly(v, "Time") && !mark.Failed()) {
          ReportCastingError(v, "Time");
        }
        break;
      case kTimestamp:
        // A text is read by the same method as for a date, here on a TimeDate. A Date is widened
        // to a TimeDate, while a Time alone is refused.
        if (IsStringValue(v)) ParsedInstance(p, v, "TimeDate", "SetDateDMY");
        if (IsExactly(v, "Date")) {
          Variable source(v);
          ReplaceByInstance(p, v, "TimeDate", &source);
        } else if (!IsExactly(v, "TimeDate") && !mark.Failed()) {
          ReportCastingError(v, "TimeDate");
        }
        break;
      default:
        ReportCoreError(ERR_WRONG_PARAMETERS);
        break;
    }
  }
  // -1 marks a cast that belongs to no numbered parameter, which gets no extra warning. Otherwise
  // the warning adds the position to the error already raised. The text needs at most 17 + 11
  // characters and the zero, which fits in 40.
  if (parameterNumber != -1 && mark.Failed()) {
    char text[40];
    snprintf(text, sizeof text, "parameter number %d", static_cast<int>(parameterNumber));
    ZelkWarning(ERR_CASTING_ERROR, text);
  }
}

namespace {

// A serialize flag argument: a boolean, else error 73 and false.
bool SerializeFlag(Variable& flag) {
  if (flag.GetType() == ZV_BOOLEAN) return flag.IsTrue() != 0;
  ReportCoreError(ERR_MUST_BE_BOOLEAN);
  return false;
}

void SQLCastVector(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& types = Arg(args, 0);
  Variable& values = Arg(args, 1);
  const bool flag = count > 2 ? SerializeFlag(Arg(args, 2)) : false;
  // The two vectors are paired by index, so unequal lengths are refused before anything is cast.
  if (types.GetDim() != values.GetDim()) {
    ReportCoreError(ERR_OUT_OF_VECTOR);
    return;
  }
  // A cast that failed ends the loop, also when a script handler took its
  // error.
  const ErrorMark mark;
  // Values before the failing one keep their cast form. Numbers passed on start at 1: a failure at
  // index 2 is reported as "parameter number 3".
  for (int32_t i = 0; i < types.GetDim(); ++i) {
    if (mark.Failed()) break;
    CastToSqlType(types.GetArray()[i].GetLongNumb(), values.GetArray()[i], ProcessorOf(context), i + 1, flag);
  }
}

void SQLCast(VarRegister&, VarRegister* args, int count, void* context) {
  const bool flag = count > 2 ? SerializeFlag(Arg(args, 2)) : false;
  CastToSqlType(Arg(args, 0).GetLongNumb(), Arg(args, 1), ProcessorOf(context), -1, flag);
}

const CFuncDef kCastBindings[] = {
    {SQLCastVector, "SQLCastVector(refer object Vector, refer object Vector, ...)"},
    {SQLCast, "SQLCast(int, refer any, ...)"},
};

// ---- SQLResult

// The index of the named column, -1 when absent.
int32_t ColumnIndex(Variable& self, Variable& name) {
  Variable& names = Followed(self("ColName"));
  const char* text = TextArg(name);
  if (!text || !names.IsVector()) return -1;
  for (int32_t c = 0; c < names.GetDim(); ++c) {
    Variable& n = names.GetArray()[c];
    // The lengths are compared as well as the text, so the match is on the whole name. With
    // duplicate names the first column wins.
    if (n.GetType() == ZV_STRING && n.GetLen() == static_cast<int32_t>(strlen(text)) && n.Compare(text) == 0)
      return c;
  }
  return -1;
}

// The cell of column c in row r, or null after error 8.
Variable* Cell(Variable& self, int32_t c, int32_t r) {
  // The rows are the elements of the object itself, each a Vector of cells. Since rows may differ
  // in length, the column is checked against this row and not against ColName.
  if (r < 0 || r >= self.GetDim()) {
    ReportCoreError(ERR_OUT_OF_VECTOR);
    return nullptr;
  }
  Variable& row = Followed(self.GetArray()[r]);
  if (!row.IsVector() || c < 0 || c >= row.GetDim()) {
    ReportCoreError(ERR_OUT_OF_VECTOR);
    return nullptr;
  }
  return &row.GetArray()[c];
}

void NewSQLResult(VarRegister&, VarRegister* args, int count, void*) {
  Variable& self = Followed(Self(args, count).GetVar());
  // A negative column count is taken as 0. The object starts without rows and with two vectors of
  // equal length, which the other methods index by the same column number.
  int32_t n = Arg(args, 0).GetLongNumb();
  if (n < 0) n = 0;
  self.SetDim(0);
  self("ColName").Init(ZV_VECTOR, n);
  self("ColType").Init(ZV_VECTOR, n);
}

void CellByName(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& self = Followed(Self(args, count).GetVar());
  const int32_t c = ColumnIndex(self, Arg(args, 0));
  if (c < 0) {
    ReportCoreError(ERR_WRONG_PARAMETERS);
    return;
  }
  // The result points to the cell itself rather than to a copy. A bad row number has been reported
  // by Cell, and the result is then left alone.
  if (Variable* cell = Cell(self, c, Arg(args, 1).GetLongNumb())) result.PointTo(cell);
}

void IndexByName(VarRegister& result, VarRegister* args, int count, void*) {
  // An unknown name gives -1 without an error, so a script can use this form to test for a column.
  ReturnInt(result, ColumnIndex(Followed(Self(args, count).GetVar()), Arg(args, 0)));
}

void TypeByName(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& self = Followed(Self(args, count).GetVar());
  const int32_t c = ColumnIndex(self, Arg(args, 0));
  Variable& types = Followed(self("ColType"));
  // ColType is a field of its own and may be shorter than ColName, so the index found by name is
  // checked against it again.
  if (c < 0 || !types.IsVector() || c >= types.GetDim()) {
    ReportCoreError(ERR_WRONG_PARAMETERS);
    return;
  }
  result.PointTo(&types.GetArray()[c]);
}

void CastRow(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Followed(Self(args, count).GetVar());
  Variable& row = Arg(args, 0);
  // The count includes the object: Cast(row) arrives as 2 and Cast(row, flag) as 3, which is how
  // the two bindings of this function are told apart.
  const bool flag = count > 2 ? SerializeFlag(Arg(args, 1)) : false;
  Variable& types = Followed(self("ColType"));
  // Only the common length is cast; further cells or types are ignored. Unlike SQLCastVector, the
  // loop goes on after a cell that failed.
  const int32_t n = row.GetDim() < types.GetDim() ? row.GetDim() : types.GetDim();
  for (int32_t i = 0; i < n; ++i)
    CastToSqlType(types.GetArray()[i].GetLongNumb(), row.GetArray()[i], ProcessorOf(context), -1, flag);
}

void CastValue(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Followed(Self(args, count).GetVar());
  const int32_t c = Arg(args, 1).GetLongNumb();
  // One argument more than in CastRow: value, column, flag and the object make 4.
  const bool flag = count > 3 ? SerializeFlag(Arg(args, 2)) : false;
  Variable& types = Followed(self("ColType"));
  if (c < 0 || !types.IsVector() || c >= types.GetDim()) {
    ReportCoreError(ERR_OUT_OF_VECTOR);
    return;
  }
  CastToSqlType(types.GetArray()[c].GetLongNumb(), Arg(args, 0), ProcessorOf(context), -1, flag);
}

void UnSerializeCells(VarRegister&, VarRegister* args, int count, void*) {
  Variable& self = Followed(Self(args, count).GetVar());
  Variable& types = Followed(self("ColType"));
  for (int32_t c = 0; types.IsVector() && c < types.GetDim(); ++c) {
    const int32_t type = types.GetArray()[c].GetLongNumb();
    // The three binary types are the consecutive numbers -4, -3 and -2, so this range test picks
    // out just those columns.
    if (type < kLongVarBinary || type > kBinary) continue;
    for (int32_t r = 0; r < self.GetDim(); ++r) {
      Variable& row = Followed(self.GetArray()[r]);
      if (!row.IsVector() || c >= row.GetDim()) continue;
      Variable& cell = row.GetArray()[c];
      // Cells without a serialized value stay as they are, and so does a cell whose block cannot
      // be rebuilt, because the cell is replaced only after success.
      if (!cell.IsSerialized()) continue;
      Variable rebuilt;
      if (rebuilt.UnSerialize(cell, 0)) cell.Move(rebuilt);
    }
  }
}

// The text of a cell: empty for NULL, a String's own text, the Print of a
// date or time object, the printed form of anything else.
void PrintCell(VarRegister& result, Variable& self, int32_t c, int32_t r, void* context) {
  // With an error already pending nothing is printed, and no second error about the cell is added.
  if (PendingError()) return;
  Variable* found = Cell(self, c, r);
  if (!found) return;
  Variable& cell = *found->FollowIndirect();
  if (cell.GetType() == ZV_EMPTY) {
    ReturnText(result, "");
  } else if (cell.GetType() == ZV_STRING) {
    // The length goes along with the bytes, so a zero byte inside the string does not cut the
    // text.
    ReturnBytes(result, cell.GetData(), cell.GetLen());
  } else if (IsExactly(cell, "TimeDate") || IsExactly(cell, "Date") || IsExactly(cell, "Time")) {
    Processor* p = ProcessorOf(context);
    if (!p) return;
    VarRegister answer;
    p->RunMethod(answer, "Print", nullptr, 0, cell);
    // The text is taken out of the answer before the answer is cleared.
    Variable text(answer.GetVar());
    answer.Clear();
    ResultValue(result).Move(text);
  } else {
    Buffer printed(128);
    cell.Print(printed);
    ReturnBytes(result, printed.GetData(), printed.GetLen());
  }
}

void PrintFieldByName(VarRegister& result, VarRegister* args, int count, void* context) {
  Variable& self = Followed(Self(args, count).GetVar());
  const int32_t c = ColumnIndex(self, Arg(args, 0));
  if (c < 0) {
    // An unknown name is reported here as an index out of range, while the cell access by name
    // reports wrong parameters for it.
    ReportCoreError(ERR_OUT_OF_VECTOR);
    return;
  }
  PrintCell(result, self, c, Arg(args, 1).GetLongNumb(), context);
}

void PrintFieldByIndex(VarRegister& result, VarRegister* args, int count, void* context) {
  PrintCell(result, Followed(Self(args, count).GetVar()), Arg(args, 0).GetLongNumb(), Arg(args, 1).GetLongNumb(),
            context);
}

// Where two signatures name the same function, that function tells them apart by its argument
// count.
const CFuncDef kResultBindings[] = {
    {NewSQLResult, "SQLResult::SQLResult(int)"},
    {CellByName, "SQLResult::()(refer object String, int)"},
    {IndexByName, "SQLResult::()(refer object String)"},
    {TypeByName, "SQLResult::GetType(refer object String)"},
    {CastRow, "SQLResult::Cast(refer object Vector)"},
    {CastRow, "SQLResult::Cast(refer object Vector, boolean)"},
    {CastValue, "SQLResult::Cast(refer any, int)"},
    {CastValue, "SQLResult::Cast(refer any, int, boolean)"},
    {UnSerializeCells, "SQLResult::UnSerialize(void)"},
    {PrintFieldByName, "SQLResult::PrintField(refer object String, int)"},
    {PrintFieldByIndex, "SQLResult::PrintField(int, int)"},
};

}  // namespace

SqlBindingGroup SqlCastBindings() {
  return {kCastBindings, static_cast<int>(sizeof kCastBindings / sizeof kCastBindings[0])};
}

SqlBindingGroup SqlResultBindings() {
  return {kResultBindings, static_cast<int>(sizeof kResultBindings / sizeof kResultBindings[0])};
}
