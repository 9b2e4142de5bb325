// The records an extension library hands over by ordinal, as the run time
// reads them: error records are 10 bytes with no padding.
#pragma once

#include <stdint.h>

#pragma pack(push, 1)
struct ExtErrorRecord {
  uint16_t Code;     // local code; the run time adds the module's base
  const char* Text;  // null ends the table
  const char* Name;  // the script constant ERR_<Name>
};
#pragma pack(pop)
static_assert(sizeof(ExtErrorRecord) == 10, "error records are 10 bytes");
