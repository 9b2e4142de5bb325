// Conversion between 8-bit code pages and UTF-16.
//
// The "ANSI" code page (CP_ACP) is Windows-1252, fixed, in both directions,
// whatever the Linux locale says. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, as Windows does, so every byte string survives a round trip. UTF-8
// (CP_UTF8) and ISO-8859-1 (28591) are there too. Unlike Windows there is no
// "best fit": a character outside the code page becomes the default character.
//
// Counts follow Win32: an input length of -1 means zero-terminated, and the
// terminator is then converted and counted; an output size of 0 asks for the
// size needed; an output too small gives 0 and ERROR_INSUFFICIENT_BUFFER.
#ifndef ZELK_PLATFORM_WINTEXT_H
#define ZELK_PLATFORM_WINTEXT_H

#include "platform/wintypes.h"

#define CP_ACP 0u         // the ANSI code page: Windows-1252 here
#define CP_OEMCP 1u       // treated as Windows-1252 too
#define CP_THREAD_ACP 3u  // Windows-1252
#define CP_WINDOWS_1252 1252u
#define CP_LATIN1 28591u
#define CP_UTF8 65001u

// MultiByteToWideChar flags.
#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

// WideCharToMultiByte flags. With WC_COMPOSITECHECK a base letter followed by
// a combining accent is turned into the precomposed character of the code page
// when there is one; otherwise WC_DISCARDNS drops the accent, WC_DEFAULTCHAR
// replaces the pair by the default character, and WC_SEPCHARS (the usual
// choice) converts both separately.
#define WC_COMPOSITECHECK 0x00000200u
#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

extern "C" {

// For CP_UTF8 the flags must be 0 or MB_ERR_INVALID_CHARS, as on Windows;
// invalid UTF-8 becomes U+FFFD (or fails with ERROR_NO_UNICODE_TRANSLATION).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// lpDefaultChar's first byte replaces what does not map ("?" when null);
// *lpUsedDefaultChar tells whether it was used. For CP_UTF8 both must be null
// and the flags 0 or WC_ERR_INVALID_CHARS; a lone surrogate becomes U+FFFD.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// Length in UTF-16 units of a zero-terminated wide text (0 for null).
int lstrlenW(LPCWSTR lpString);

}  // extern "C"

#endif
