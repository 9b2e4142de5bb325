// winformatmsg.h: message texts (FormatMessage) and the local memory that
// FORMAT_MESSAGE_ALLOCATE_BUFFER hands out.
//
// FORMAT_MESSAGE_FROM_SYSTEM knows the texts of the layer's own error codes
// (one table, each text ending in CR LF as the system's do); there is one
// language, so any language id is taken. Inserts are %1 .. %99, each
// optionally followed by a printf-style form between '!' (default !s!);
// %0 ends the text without its line end, %n is a line end, %% %. %! and
// "% " stand for those characters. Arguments come as a va_list (each 32
// bits, as on i386) or, with FORMAT_MESSAGE_ARGUMENT_ARRAY, as an array.
// A width in FORMAT_MESSAGE_MAX_WIDTH_MASK of 0xFF turns the text's own line
// ends into spaces; other widths do not wrap.
//
// Local memory is global memory (as in every 32-bit Win32): LocalAlloc
// answers an HLOCAL from the same table; LocalFree and LocalLock also take
// the address of a block, which is what FormatMessage hands out.
#ifndef ZELK_PLATFORM_WINFORMATMSG_H
#define ZELK_PLATFORM_WINFORMATMSG_H

#include <cstdarg>

#include "platform/winglobal.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317u
#endif

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

extern "C" {

// The characters written, without the closing 0; 0 on failure
// (ERROR_MR_MID_NOT_FOUND for an unknown code, ERROR_INSUFFICIENT_BUFFER
// when nSize characters do not hold the text and its 0).
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
// Null on success, else the handle.
HLOCAL LocalFree(HLOCAL hMem);
LPVOID LocalLock(HLOCAL hMem);
BOOL LocalUnlock(HLOCAL hMem);
SIZE_T LocalSize(HLOCAL hMem);

}  // extern "C"

inline DWORD FormatMessage(DWORD f, LPCVOID s, DWORD id, DWORD lang, LPSTR b, DWORD n, va_list* a) {
  return FormatMessageA(f, s, id, lang, b, n, a);
}

#endif
