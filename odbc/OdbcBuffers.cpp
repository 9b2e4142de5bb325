// Layout, reading and filling of the column and parameter buffers. This file
// sees the driver manager's headers (for the SQL and C type numbers and the
// date records) and never the platform's windows.h; script objects are made
// and read through OdbcValues.
#include "OdbcBuffers.h"

#include <sql.h>
#include <sqlext.h>
#include <stddef.h>
#include <string.h>

#include "OdbcValues.h"
#include "Variable.h"
#include "ZelkHeap.h"
#include "ZelkPack.h"

static_assert(sizeof(OdbcLen) == sizeof(SQLLEN), "OdbcLen is SQLLEN");
static_assert(sizeof(OdbcULen) == sizeof(SQLULEN), "OdbcULen is SQLULEN");
static_assert(sizeof(OdbcDateParts) == sizeof(SQL_DATE_STRUCT), "date record");
static_assert(sizeof(OdbcTimeParts) == sizeof(SQL_TIME_STRUCT), "time record");
static_assert(sizeof(OdbcStampParts) == sizeof(SQL_TIMESTAMP_STRUCT), "timestamp record");
static_assert(offsetof(OdbcStampParts, fraction) == offsetof(SQL_TIMESTAMP_STRUCT, fraction), "fraction");

const char kSerialMarker[4] = {'O', 'Z', 'S', 'R'};

namespace {

// The module's "SqlLink DLL Inner Error".
constexpr int32_t kInnerError = 16;
// A heap area of a layout is never larger than this (a driver that states
// an absurd column size gets no binding rather than a wrapped size).
constexpr int64_t kMaxAreaBytes = 0x3FFFFFFF;

struct Layout {
  int16_t cType;
  int64_t element;     // bytes of one row's value
  int64_t singleHeap;  // heap bytes for one row; 0: the inline area
  int64_t rowsExtra;   // heap bytes beyond element · n for n rows
  bool isLong;
};

// The integer-digit rule of NUMERIC and DECIMAL columns; false when the
// column is not laid out (size 0 or less).
bool NumericLayout(int64_t size, int16_t digits, int32_t dbmsKind, Layout& out) {
  if (digits != 0) out = {SQL_C_DOUBLE, 8, 0, 1, false};
  else if (size > 4) out = {SQL_C_LONG, 4, 0, 1, false};
  else if (size >= 3) out = {SQL_C_SHORT, 2, 0, 1, false};
  else if (size == 2) out = {SQL_C_TINYINT, 1, 0, 1, false};
  else if (size == 1) out = {dbmsKind == kDbmsOracle ? (int16_t)SQL_C_BIT : (int16_t)SQL_C_TINYINT, 1, 0, 1, false};
  else return false;
  return true;
}

// False for a type the column layer does not know (the default layout is
// still filled in).
bool TypeLayout(int16_t sqlType, int64_t s, bool singleRow, Layout& out) {
  switch (sqlType) {
    case SQL_GUID: out = {SQL_C_GUID, s + 1, s + 2, 1, false}; return true;
    case SQL_WLONGVARCHAR: out = {SQL_C_WCHAR, 2 * s, 0, 0, true}; return true;
    case SQL_WVARCHAR:
    case SQL_WCHAR: out = {SQL_C_WCHAR, 2 * s + 2, 2 * s + 4, 2, false}; return true;
    case SQL_BIT: out = {SQL_C_BIT, 1, 0, 1, false}; return true;
    case SQL_TINYINT: out = {SQL_C_TINYINT, 1, 0, 1, false}; return true;
    case SQL_BIGINT:
    case SQL_CHAR:
    case SQL_VARCHAR: out = {SQL_C_CHAR, s + 1, s + 2, 1, false}; return true;
    case SQL_LONGVARBINARY: out = {SQL_C_BINARY, s, 0, 0, true}; return true;
    case SQL_VARBINARY:
    case SQL_BINARY: out = {SQL_C_BINARY, s, s + 1, 1, false}; return true;
    case SQL_LONGVARCHAR: out = {SQL_C_CHAR, s, 0, 0, true}; return true;
    case SQL_INTEGER: out = {SQL_C_LONG, 4, 0, 1, false}; return true;
    case SQL_SMALLINT: out = {SQL_C_SHORT, 2, 0, 1, false}; return true;
    case SQL_FLOAT:
    case SQL_DOUBLE: out = {SQL_C_DOUBLE, 8, 0, 1, false}; return true;
    case SQL_REAL: out = {SQL_C_FLOAT, 4, 0, 1, false}; return true;
    case SQL_DATE: out = {SQL_C_DATE, 6, 0, 1, false}; return true;
    case SQL_TIME: out = {SQL_C_TIME, 6, 0, 1, false}; return true;
    case SQL_TIMESTAMP: out = {SQL_C_TIMESTAMP, 16, 0, 1, false}; return true;
    default:
      out = {SQL_C_DEFAULT, singleRow ? 254 : 255, 256, 1, false};
      return false;
  }
}

unsigned char* ZeroedArea(int64_t bytes) {
  if (bytes <= 0 || bytes > kMaxAreaBytes) return nullptr;
  void* area = HMALLOC(static_cast<int>(bytes));
  if (area) memset(area, 0, static_cast<size_t>(bytes));
  return static_cast<unsigned char*>(area);
}

template <class T>
T ReadAs(const unsigned char* at) {
  T value;
  memcpy(&value, at, sizeof value);
  return value;
}

// A String of the bytes.
void SetBytes(Variable& out, const unsigned char* bytes, int32_t count) {
  Variable made(ZV_STRING, count > 0 ? count : 0);
  if (count > 0) memcpy(made.GetData(), bytes, count);
  out.Move(made);
}

// A binary cell: the marker is taken off, a serialized value behind it is
// rebuilt unless the statement keeps them as Strings.
void ReadBinary(Variable& out, const unsigned char* bytes, int32_t length, bool keepSerialized) {
  bool marked = length > 4 && memcmp(bytes, kSerialMarker, 4) == 0;
  int32_t offset = marked ? 4 : 0;
  if (GetPackType(bytes + offset, length - offset) != PACK_ZKS20) {
    SetBytes(out, bytes, length);
    return;
  }
  if (!marked || keepSerialized) {
    SetBytes(out, bytes + offset, length - offset);
    return;
  }
  Variable block;
  SetBytes(block, bytes + offset, length - offset);
  out.UnSerialize(block, 0);
}

}  // namespace

void OdbcColumnBuffer::Release() {
  if (buffer) HFREE(buffer);
  if (lengths) HFREE(lengths);
  buffer = nullptr;
  lengths = nullptr;
  data = nullptr;
  bound = 0;
  longData = 0;
  elementSize = 0;
  rows = 0;
}

OdbcColumnLayout DescribeColumnLayout(int32_t rowCount, int16_t type, OdbcULen columnSize, int16_t decimalDigits,
                                      int32_t dbmsKind) {
  OdbcColumnLayout out = {SQL_C_DEFAULT, 0, 0, 0, 1, 0};
  if (rowCount < 1) rowCount = 1;
  const bool singleRow = rowCount == 1;
  const int64_t size = static_cast<int64_t>(columnSize);
  Layout layout;
  if (type == SQL_NUMERIC || type == SQL_DECIMAL) {
    if (!NumericLayout(size, decimalDigits, dbmsKind, layout)) return out;
  } else {
    out.known = TypeLayout(type, size, singleRow, layout) ? 1 : 0;
  }
  out.cType = layout.cType;
  if (layout.isLong) {
    // One area serves every row count; a piece never exceeds it.
    out.longData = 1;
    out.elementSize = kLongPieceSize;
    out.heapBytes = kLongPieceSize;
    out.configured = 1;
    return out;
  }
  if (layout.element <= 0 || layout.element > kMaxAreaBytes / rowCount) return out;
  out.elementSize = static_cast<int32_t>(layout.element);
  out.heapBytes = singleRow ? layout.singleHeap : layout.element * rowCount + layout.rowsExtra;
  out.configured = 1;
  return out;
}

int OdbcColumnBuffer::Configure(int32_t rowCount, int16_t type, OdbcULen columnSize, int16_t decimalDigits,
                                int unSerializeFlag, int32_t dbmsKind) {
  Release();
  sqlType = type;
  noUnserialize = unSerializeFlag ? 0 : 1;
  if (rowCount < 1) rowCount = 1;
  const OdbcColumnLayout layout = DescribeColumnLayout(rowCount, type, columnSize, decimalDigits, dbmsKind);
  cType = layout.cType;
  if (!layout.configured) return 0;
  lengths = reinterpret_cast<OdbcLen*>(ZeroedArea((static_cast<int64_t>(rowCount) + 1) * sizeof(OdbcLen)));
  if (!lengths) return 0;
  rows = rowCount;
  longData = layout.longData;
  elementSize = layout.elementSize;
  if (layout.heapBytes == 0) {
    memset(inlineArea, 0, sizeof inlineArea);
    data = inlineArea;
  } else {
    buffer = ZeroedArea(layout.heapBytes);
    data = buffer;
    if (!buffer) return 0;
  }
  if (!layout.known) {
    // Laid out all the same, so that reading the column reports it again.
    OdbcModuleError(kInnerError);
    return 0;
  }
  return 1;
}

int OdbcColumnBuffer::ReadRow(Variable& out, int32_t row) const {
  if (row < 0 || row >= rows || !data || !lengths) return 0;
  if (longData) {
    out.Clear();
    OdbcModuleError(kInnerError);
    return 0;
  }
  const unsigned char* at = BindTarget() + static_cast<int64_t>(row) * elementSize;
  OdbcLen length = lengths[row];
  if (length == SQL_NULL_DATA && cType != SQL_C_DEFAULT) {
    out.Clear();
    return 1;
  }
  // A length beyond the element, or an unknown total (SQL_NO_TOTAL), means
  // the driver filled the whole element.
  auto cut = [length](int32_t room) {
    return (length < 0 || length > room) ? (room > 0 ? room : 0) : static_cast<int32_t>(length);
  };
  switch (cType) {
    case SQL_C_GUID: SetBytes(out, at, cut(elementSize)); return 1;
    case SQL_C_WCHAR: {
      int32_t bytes = cut(elementSize - 2);
      // The driver may leave an odd byte count; the last half unit is dropped.
      SetTrimmedWideText(out, reinterpret_cast<const char16_t*>(at), bytes & ~1);
      return 1;
    }
    case SQL_C_CHAR: SetTrimmedText(out, reinterpret_cast<const char*>(at), cut(elementSize - 1)); return 1;
    case SQL_C_BINARY: ReadBinary(out, at, cut(elementSize), noUnserialize != 0); return 1;
    case SQL_C_BIT: out.SetBool(at[0] != 0); return 1;
    case SQL_C_TINYINT:
      // NUMERIC(1) and NUMERIC(2) hold down to -99, which the driver writes
      // as a signed byte; a char holds 0 to 255 only, so those read as ints.
      if ((sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL) && static_cast<signed char>(at[0]) < 0)
        out = static_cast<int>(static_cast<signed char>(at[0]));
      else
        out = static_cast<char>(at[0]);
      return 1;
    case SQL_C_LONG: out = static_cast<int>(ReadAs<int32_t>(at)); return 1;
    case SQL_C_SHORT: out = static_cast<int>(ReadAs<int16_t>(at)); return 1;
    case SQL_C_DOUBLE: out = ReadAs<double>(at); return 1;
    case SQL_C_FLOAT: out = ReadAs<float>(at); return 1;
    case SQL_C_DATE: MakeDateValue(out, ReadAs<OdbcDateParts>(at)); return 1;
    case SQL_C_TIME: MakeTimeValue(out, ReadAs<OdbcTimeParts>(at)); return 1;
    case SQL_C_TIMESTAMP: MakeTimeDateValue(out, ReadAs<OdbcStampParts>(at)); return 1;
    default:
      out.Clear();
      OdbcModuleError(kInnerError);
      return 0;
  }
}

// ---------------------------------------------------------------- parameters

namespace {

bool IsNarrowTextType(int16_t type) { return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR; }

// The C type a String goes with under a requested SQL type.
int16_t CTypeOfRequested(int16_t requested) {
  if (requested == SQL_GUID) return SQL_C_GUID;
  if (IsNarrowTextType(requested) || requested == SQL_WCHAR || requested == SQL_WVARCHAR ||
      requested == SQL_WLONGVARCHAR)
    return SQL_C_CHAR;
  return SQL_C_BINARY;
}

}  // namespace

void OdbcParameter::Release() {
  if (buffer) HFREE(buffer);
  buffer = nullptr;
  data = nullptr;
}

int OdbcParameter::SetValue(int16_t requestedType, Variable& given, int borrow, int32_t dbmsKind) {
  Variable& value = *given.FollowIndirect();
  Release();
  memset(inlineArea, 0, sizeof inlineArea);
  indicator = 0;
  auto setFixed = [this](int16_t sql, int16_t c, OdbcULen size, OdbcLen bytes) {
    sqlType = sql;
    cType = c;
    columnSize = size;
    length = bytes;
    data = inlineArea;
  };
  // Heap bytes for the value; a parameter without them goes as NULL.
  auto takeHeap = [this](int64_t bytes) {
    buffer = (bytes > 0 && bytes <= kMaxParameterBytes) ? static_cast<unsigned char*>(HMALLOC((int)bytes)) : nullptr;
    if (buffer) memset(buffer, 0, static_cast<size_t>(bytes));
    else length = SQL_NULL_DATA;
    data = buffer;
    return buffer != nullptr;
  };

  switch (value.GetType()) {
    case ZV_EMPTY:
      sqlType = requestedType ? requestedType : SQL_CHAR;
      cType = SQL_C_DEFAULT;
      columnSize = 0;
      length = SQL_NULL_DATA;
      data = nullptr;
      return 1;
    case ZV_BOOLEAN:
      setFixed(SQL_BIT, SQL_C_BIT, 5, 1);
      inlineArea[0] = value.GetLong() ? 1 : 0;
      return 1;
    case ZV_CHAR:
      setFixed(SQL_TINYINT, SQL_C_TINYINT, 5, 1);
      inlineArea[0] = value.GetChar();
      return 1;
    case ZV_INT: {
      setFixed(SQL_INTEGER, SQL_C_LONG, 10, 4);
      int32_t n = value.GetLong();
      memcpy(inlineArea, &n, sizeof n);
      return 1;
    }
    case ZV_FLOAT: {
      setFixed(SQL_REAL, SQL_C_FLOAT, 14, 4);
      float f = value.GetFloat();
      memcpy(inlineArea, &f, sizeof f);
      return 1;
    }
    case ZV_DOUBLE: {
      setFixed(SQL_DOUBLE, SQL_C_DOUBLE, 22, 8);
      double d = value.GetDouble();
      memcpy(inlineArea, &d, sizeof d);
      return 1;
    }
    case ZV_STRING: {
      const int32_t bytes = value.GetLen();
      const char* text = value.GetData();
      if (requestedType) {
        sqlType = requestedType;
        cType = CTypeOfRequested(requestedType);
      } else if (bytes > 0 && memchr(text, 0, bytes)) {
        sqlType = bytes > 255 ? SQL_LONGVARBINARY : SQL_VARBINARY;
        cType = SQL_C_BINARY;
      } else {
        sqlType = bytes > 255 ? SQL_LONGVARCHAR : SQL_VARCHAR;
        cType = SQL_C_CHAR;
      }
      length = bytes;
      columnSize = bytes;
      if (dbmsKind == kDbmsOracle && bytes == 0) columnSize = length = 1;
      if (borrow && text) {
        data = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
      } else if (takeHeap(static_cast<int64_t>(bytes) + 1)) {
        if (bytes && text) memcpy(buffer, text, bytes);
      }
      return 1;
    }
    default:
      break;
  }

  if (IsInstanceOfExactly(value, "Date")) {
    OdbcDateParts date = {};
    setFixed(SQL_DATE, SQL_C_DATE, 10, 6);
    if (ReadDateParts(value, date)) memcpy(inlineArea, &date, sizeof date);
    else length = SQL_NULL_DATA;
    return 1;
  }
  if (IsInstanceOfExactly(value, "Time")) {
    OdbcTimeParts time = {};
    setFixed(SQL_TIME, SQL_C_TIME, 8, 6);
    if (ReadTimeParts(value, time)) memcpy(inlineArea, &time, sizeof time);
    else length = SQL_NULL_DATA;
    return 1;
  }
  if (IsInstanceOfExactly(value, "TimeDate")) {
    OdbcStampParts stamp = {};
    setFixed(SQL_TIMESTAMP, SQL_C_TIMESTAMP, 29, 16);
    if (ReadStampParts(value, stamp)) memcpy(inlineArea, &stamp, sizeof stamp);
    else length = SQL_NULL_DATA;
    return 1;
  }

  if (Variable* field = WStringData(value)) {
    // Data holds u units and one zero byte (2u + 1 bytes).
    const int32_t dataBytes = field->IsString() ? field->GetLen() : 0;
    const char* wide = field->IsString() ? field->GetData() : nullptr;
    const int32_t units = dataBytes > 1 ? (dataBytes + 1) / 2 - 1 : 0;
    columnSize = static_cast<OdbcULen>(dataBytes) + 1;
    const bool toAnsi = requestedType && (dbmsKind == kDbmsAccess || IsNarrowTextType(requestedType));
    if (toAnsi) {
      sqlType = requestedType;
      cType = SQL_C_CHAR;
      length = 0;
      if (takeHeap(2 * static_cast<int64_t>(units) + 2)) {
        // Copied out first: Data's bytes carry no alignment.
        char16_t* aligned = static_cast<char16_t*>(HMALLOC(2 * units + 2));
        int32_t written = 0;
        if (aligned) {
          if (units) memcpy(aligned, wide, 2 * units);
          written = WideToAnsi(aligned, units, reinterpret_cast<char*>(buffer), 2 * units + 1);
          HFREE(aligned);
        }
        length = written;
        columnSize = written > 0 ? written : 1;
        if (length == 0) length = 1;
      }
      return 1;
    }
    sqlType = requestedType ? requestedType : SQL_WVARCHAR;
    cType = SQL_C_WCHAR;
    // The units without the closing zero: a terminator sent as part of the
    // value would be stored with the text.
    length = 2 * static_cast<OdbcLen>(units);
    if (borrow && wide) {
      data = reinterpret_cast<unsigned char*>(const_cast<char*>(wide));
    } else if (takeHeap(2 * static_cast<int64_t>(units) + 2)) {
      if (units && wide) memcpy(buffer, wide, 2 * units);
    }
    return 1;
  }

  // Any other value travels serialized behind the marker.
  Variable block;
  if (!value.Serialize(block) || !block.IsString()) {
    sqlType = SQL_VARBINARY;
    cType = SQL_C_BINARY;
    columnSize = 0;
    length = SQL_NULL_DATA;
    return 1;
  }
  const int64_t total = static_cast<int64_t>(block.GetLen()) + 4;
  sqlType = total < 254 ? SQL_VARBINARY : SQL_LONGVARBINARY;
  cType = SQL_C_BINARY;
  columnSize = static_cast<OdbcULen>(total);
  length = static_cast<OdbcLen>(total);
  if (takeHeap(total + 1)) {
    memcpy(buffer, kSerialMarker, 4);
    memcpy(buffer + 4, block.GetData(), block.GetLen());
  }
  return 1;
}
