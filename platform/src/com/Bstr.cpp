// BSTR text: a task-allocator block of a 4-byte byte count, the UTF-16
// units and one 0 unit; the BSTR points past the count.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <cstring>

namespace zk {
namespace {

// Room for the count, `bytes` of text and the closing 0 unit.
BSTR AllocateBytes(const void* from, UINT bytes) {
  if (bytes > 0x7FFFFFF0u) return nullptr;
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD) + SIZE_T(bytes) + sizeof(OLECHAR)));
  if (!block) return nullptr;
  DWORD count = bytes;
  std::memcpy(block, &count, sizeof count);
  BYTE* text = block + sizeof(DWORD);
  if (from)
    std::memcpy(text, from, bytes);
  else
    std::memset(text, 0, bytes);
  text[bytes] = 0;
  text[bytes + 1] = 0;
  return reinterpret_cast<BSTR>(text);
}

UINT Units(const OLECHAR* s) {
  UINT n = 0;
  while (s[n]) ++n;
  return n;
}

BYTE* BlockOf(BSTR s) { return reinterpret_cast<BYTE*>(s) - sizeof(DWORD); }

}  // namespace
}  // namespace zk

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return zk::AllocateBytes(psz, zk::Units(psz) * UINT(sizeof(OLECHAR)));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (ui > 0x3FFFFFF0u) return nullptr;
  return zk::AllocateBytes(strIn, ui * UINT(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return zk::AllocateBytes(psz, len); }

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  DWORD count;
  std::memcpy(&count, zk::BlockOf(bstr), sizeof count);
  return count;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / UINT(sizeof(OLECHAR)); }

void SysFreeString(BSTR bstrString) {
  if (bstrString) CoTaskMemFree(zk::BlockOf(bstrString));
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (!pbstr) return FALSE;
  // A fresh copy first: psz may point into the old string.
  BSTR fresh = SysAllocStringLen(psz, len);
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  if (!psz) {
    SysFreeString(*pbstr);
    *pbstr = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(pbstr, psz, zk::Units(psz));
}

}  // extern "C"
