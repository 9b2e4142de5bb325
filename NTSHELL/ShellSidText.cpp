/*
 * Checks the SID, answers the size needed, then builds the text in a string and copies it out only
 * when the caller's buffer is large enough.
 */
#include "ShellSidText.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <string>

#ifndef ERROR_INVALID_SID
#define ERROR_INVALID_SID 1337u
#endif

BOOL ShellSidToText(PSID sid, char* buffer, DWORD* size) {
  if (!size || !IsValidSid(sid)) {
    SetLastError(size ? ERROR_INVALID_SID : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SID* s = static_cast<const SID*>(sid);
  // An upper bound, not the exact length: S-1-5-32-544 has two sub-authorities and asks for 52
  // bytes, though its text and zero take 13.
  const DWORD needed = 12u * s->SubAuthorityCount + 28u;
  // Saved first, because the same variable then receives the size needed.
  const DWORD given = *size;
  *size = needed;
  if (!buffer) return TRUE;
  if (given < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  char part[32];
  std::string text = "S-1-";
  const BYTE* a = s->IdentifierAuthority.Value;
  if (a[0] || a[1]) {
    snprintf(part, sizeof part, "0x%02hx%02hx%02hx%02hx%02hx%02hx", static_cast<unsigned short>(a[0]),
             static_cast<unsigned short>(a[1]), static_cast<unsigned short>(a[2]), static_cast<unsigned short>(a[3]),
             static_cast<unsigned short>(a[4]), static_cast<unsigned short>(a[5]));
  } else {
    // Bytes 0, 0, 0, 0, 0, 5 give 5, written as "S-1-5".
    const uint32_t value = (uint32_t(a[2]) << 24) | (uint32_t(a[3]) << 16) | (uint32_t(a[4]) << 8) | a[5];
    snprintf(part, sizeof part, "%" PRIu32, value);
  }
  text += part;
  for (BYTE i = 0; i < s->SubAuthorityCount; ++i) {
    snprintf(part, sizeof part, "-%" PRIu32, static_cast<uint32_t>(s->SubAuthority[i]));
    text += part;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return TRUE;
}
