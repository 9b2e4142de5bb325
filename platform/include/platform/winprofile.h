// Settings in ini files: the Win32 "private profile" functions.
//
// A file is read as sections (`[name]`) of `key=value` lines; section and key
// names are compared without case, as on Windows; lines may end in CRLF or LF;
// lines starting with `;` are comments; blanks around names and values are
// dropped, and one pair of matching quotes around a value is removed. A file
// name without a folder is looked up in the Windows folder (ZkWindowsFolder,
// /etc/zelk by default); other names go through ZkNativePath. Writing keeps the
// file's other lines as they are and ends new lines like the file's first line
// (LF for a new file). The functions are serialised within the process.
#ifndef ZELK_PLATFORM_WINPROFILE_H
#define ZELK_PLATFORM_WINPROFILE_H

#include "platform/wintypes.h"

extern "C" {

// Copies the value of the key (or lpDefault, trailing blanks dropped, when it
// is missing) truncated to nSize - 1 characters and returns the count copied.
// A null lpKeyName copies the section's key names, a null lpAppName the
// section names, each zero-terminated with one more zero at the end (a result
// that does not fit returns nSize - 2).
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

// The value as an integer (decimal, or with a 0x, 0o or 0b prefix, an optional
// sign, read up to the first character that is not a digit; text without
// digits gives 0), or nDefault when the key is missing or empty.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);

// Sets the key's value, creating the file, section and key as needed. A null
// lpString deletes the key, a null lpKeyName deletes the whole section.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                LPCSTR lpFileName);

// The Windows profile: the same calls on "win.ini" in the Windows folder.
DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize);
UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);

}  // extern "C"

#endif
