// The two native buffers that carry values between scripts and the driver:
// OdbcColumnBuffer holds the values of one result column, for one row or for
// a rowset of several rows, and OdbcParameter holds one script value made
// ready for SQLBindParameter.
//
// A column is laid out once per binding by its SQL type (Configure): values
// of fixed size for a single row lie in the 16-byte inline area, everything
// else in one heap area of the run time, which for n rows holds n elements
// of elementSize bytes back to back. Long columns (the LONG... types) are
// never bound: one heap area of kLongPieceSize bytes serves the statement
// layer, which reads them in pieces. Every row has an entry in `lengths`
// (rows + 1 of them), where the driver writes the value's length or
// SQL_NULL_DATA. A value of any other kind than number, text or date
// travels through a binary column as the marker "OZSR" followed by its
// serialized block; ReadRow takes the marker off again.
//
// Both records are plain data: the statement layer keeps arrays of them on
// the run-time heap, zero-filled, which is their empty state; Release frees
// what they own. The header stays free of the driver manager's headers (the
// tests and the handlers also see the platform's windows.h): OdbcLen and
// OdbcULen are the driver manager's SQLLEN and SQLULEN of this 32-bit build,
// which the implementation checks at compile time.
#pragma once

#include <stdint.h>

class Variable;

typedef long OdbcLen;            // SQLLEN: lengths and indicators
typedef unsigned long OdbcULen;  // SQLULEN: column sizes

// The heap area of a long column, the size of the pieces it is read in.
constexpr int32_t kLongPieceSize = 32768;
// What SetValue accepts at most into one heap area (the bytes of a text, a
// wide text or a serialized value); larger values go as NULL.
constexpr int32_t kMaxParameterBytes = 0x7FFFFFF0;

// dbmsKind of the connection: the databases that need their own binding.
enum : int32_t {
  kDbmsOther = 0,
  kDbmsOracle = 1,
  kDbmsAccess = 2,
};

// How a column of a SQL type is laid out for `rows` rows: its C type, the
// bytes of one row's value and of its heap area (0: the inline area).
struct OdbcColumnLayout {
  int16_t cType;
  int32_t elementSize;
  int64_t heapBytes;
  int32_t longData;
  int32_t known;       // 0: a type the column layer does not know (error 16)
  int32_t configured;  // 0: not laid out at all (NUMERIC of size 0 or less)
};
OdbcColumnLayout DescribeColumnLayout(int32_t rows, int16_t sqlType, OdbcULen columnSize, int16_t decimalDigits,
                                      int32_t dbmsKind);

struct OdbcColumnBuffer {
  unsigned char* buffer;   // heap area owned here; null while the value lies inline
  int32_t bound;           // set by the statement layer once SQLBindCol succeeded
  int16_t sqlType;         // the column's SQL type
  int16_t cType;           // the C type the column is bound and read with
  int32_t longData;        // 1 for long columns, read in pieces, never bound
  int32_t elementSize;     // bytes of one row's value
  OdbcLen* lengths;        // rows + 1 length or indicator entries, zeroed
  int32_t rows;            // rows of the layout (1: a single row)
  unsigned char* data;     // where a single row's value lies (inline or heap)
  int32_t noUnserialize;   // 1: serialized values in binary cells stay Strings
  unsigned char inlineArea[16];  // a single row's value of fixed size

  // Frees what the last layout owned and lays the column out anew for
  // `rows` rows. 1 when the storage exists; 0 when a heap area could not be
  // had, when the type is not laid out (NUMERIC of size 0 or less) or after
  // the module's error 16 for a type it does not know.
  int Configure(int32_t rows, int16_t sqlType, OdbcULen columnSize, int16_t decimalDigits, int unSerializeFlag,
                int32_t dbmsKind);
  // The value of row `row` into `out`: 1; 0 with `out` untouched for a row
  // outside the layout; 0 with `out` emptied and error 16 for a column that
  // is not read this way (long columns, unknown types). A NULL cell reads
  // as an empty value whatever the type.
  int ReadRow(Variable& out, int32_t row) const;
  // Where the driver writes the values: the data (single row) or the heap
  // area (rows).
  unsigned char* BindTarget() const { return rows > 1 ? buffer : data; }
  // Frees the heap areas; the record is empty again.
  void Release();
};

struct OdbcParameter {
  unsigned char* buffer;   // heap area owned here, or null
  unsigned char* data;     // the value's bytes: inline, heap, or the String's own
  int16_t sqlType;         // SQL type for SQLBindParameter
  int16_t cType;           // C type for SQLBindParameter
  OdbcULen columnSize;     // column size for SQLBindParameter
  OdbcLen length;          // bytes of the data; SQL_NULL_DATA for NULL
  OdbcLen indicator;       // what SQLBindParameter receives; set by the statement layer
  unsigned char inlineArea[16];  // numbers, dates and times

  // Fills the parameter from the value: `requestedType` (0: the value
  // chooses) applies to the empty value, Strings and WStrings only. With
  // `borrow` the data may be the value's own characters, which then must
  // outlive the execution; otherwise they are copied. Answers 1; a heap
  // area that cannot be had makes the parameter NULL.
  int SetValue(int16_t requestedType, Variable& value, int borrow, int32_t dbmsKind);
  void Release();
};

// The four bytes before a serialized value in a binary column.
extern const char kSerialMarker[4];
