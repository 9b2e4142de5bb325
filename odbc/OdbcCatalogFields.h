// How one column of a catalog row becomes a field of its record: the kinds
// of the record tables and the reading of a bound buffer. A NULL cell is an
// empty value whatever the kind, so that no number or flag repeats what the
// previous row left in the buffer. Free of the driver manager's headers.
#pragma once

#include <stdint.h>

#include "OdbcBuffers.h"

class Variable;

enum CatalogFieldKind {
  FIELD_TEXT,    // character data, read by the text rule (SetTrimmedText)
  FIELD_INT16,   // a signed 16-bit number, answered as an int
  FIELD_UINT16,  // the same bits answered as 0 to 65535
  FIELD_INT32,   // a 32-bit number
  FIELD_FLAG,    // a 16-bit number, true when not 0
  FIELD_FLAG1,   // a 16-bit number, true only when 1
  FIELD_CHAR,    // one character, answered as a char value
};

// The field from the buffer `bytes` (a text buffer of `textSize` bytes, or
// the number) and the length entry the driver left.
void ReadCatalogField(CatalogFieldKind kind, int32_t textSize, const unsigned char* bytes, OdbcLen length,
                      Variable& out);
