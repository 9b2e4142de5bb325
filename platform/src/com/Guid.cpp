// GUID texts and fresh GUIDs.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <sys/random.h>

#include <cstring>

namespace zk {
namespace {

// Converts GUIDs to and from their braced text and makes random ones. Parsing goes from the two
// public string functions through ParseGuid to ReadHex and HexValue, which takes digits of either
// case and gives -1 for anything else. Formatting writes upper-case digits straight into the
// caller's buffer.
int HexValue(OLECHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[at]; false on any other character.
bool ReadHex(LPCOLESTR text, int at, int digits, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(text[at + i]);
    if (h < 0) return false;
    // Each digit moves the value up 4 bits: "1F" gives 1, then 0x1F. Callers ask for at most 8
    // digits, which fill the 32 bits.
    v = v << 4 | uint32_t(h);
  }
  *value = v;
  return true;
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" exactly: braces, dashes where
// they belong and nothing after the closing brace.
bool ParseGuid(LPCOLESTR text, GUID* guid) {
  if (!text) return false;
  // Stops at the 0 of a short text, so the fixed positions tested below are known to lie inside
  // the string.
  for (int i = 0; i < GUID_STRING_CHARS; ++i)
    if (!text[i]) return false;
  if (text[GUID_STRING_CHARS] != 0 || text[0] != '{' || text[37] != '}') return false;
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
  uint32_t d1, d2, d3, byte;
  if (!ReadHex(text, 1, 8, &d1) || !ReadHex(text, 10, 4, &d2) || !ReadHex(text, 15, 4, &d3)) return false;
  // Filled locally, so the caller's GUID is untouched when a later digit turns out bad.
  GUID g;
  g.Data1 = d1;
  g.Data2 = WORD(d2);
  g.Data3 = WORD(d3);
  // The two bytes of the fourth group start at 20 and 22; the dash at 24 is skipped, and the last
  // six bytes start at 25.
  static const int kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePositions[i], 2, &byte)) return false;
    g.Data4[i] = BYTE(byte);
  }
  *guid = g;
  return true;
}

}  // namespace
}  // namespace zk

extern "C" {

int StringFromGUID2(REFGUID g, LPOLESTR lpsz, int cchMax) {
  // The room must include the closing 0; nothing is written when it is too small.
  if (!lpsz || cchMax < GUID_STRING_CHARS + 1) return 0;
  static const char kHex[] = "0123456789ABCDEF";
  int at = 0;
  auto put = [&](uint32_t value, int digits) {
    // Writes the highest digit first and keeps leading zeros: 0x1F with 4 digits uses shifts 12,
    // 8, 4, 0 and gives 001F.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) lpsz[at++] = OLECHAR(kHex[(value >> shift) & 0xF]);
  };
  lpsz[at++] = '{';
  put(g.Data1, 8);
  lpsz[at++] = '-';
  put(g.Data2, 4);
  lpsz[at++] = '-';
  put(g.Data3, 4);
  lpsz[at++] = '-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  lpsz[at++] = '-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  lpsz[at++] = '}';
  lpsz[at++] = 0;
  // The count includes the closing 0: 38 characters and the 0 make 39.
  return at;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  return zk::ParseGuid(lpsz, pclsid) ? NOERROR : CO_E_CLASSSTRING;
}

// Differs from CLSIDFromString only in the code for bad text. Null text counts as bad text in
// both.
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (!lpiid) return E_INVALIDARG;
  return zk::ParseGuid(lpsz, lpiid) ? S_OK : E_INVALIDARG;
}

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  BYTE bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, so the loop goes on until all 16 are there.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return E_FAIL;
    got += size_t(n);
  }
  std::memcpy(pguid, bytes, sizeof bytes);
  // Version 4 (random) in the high digit of Data3, the variant bits 10 in
  // the first byte of Data4.
  pguid->Data3 = WORD((pguid->Data3 & 0x0FFF) | 0x4000);
  // Keeps the low 6 bits: 0xFF becomes 0xBF.
  pguid->Data4[0] = BYTE((pguid->Data4[0] & 0x3F) | 0x80);
  return S_OK;
}

}  // extern "C"
