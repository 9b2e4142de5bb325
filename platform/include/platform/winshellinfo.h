// winshellinfo.h: what the shell tells about a file, a folder or a drive
// (SHGetFileInfoA): its shown name, its type's name, its icon, its
// attributes.
//
// Type names: "File Folder" for folders; drives by kind ("Local Disk",
// "Removable Disk", "CD Drive", "Network Drive", "RAM Disk"); "Icon",
// "Cursor" and "Application" for .ico, .cur and .exe/.com files; any other
// file the comment shared-mime-info gives its MIME type ("plain text
// document"), read from the type's file in the XDG data folders; the empty
// name when the glob lists know no type for it, so that callers can say
// "<ext> File" themselves.
//
// Icons are drawn by the shell itself, one picture per kind (closed and
// open folder, document, program, each kind of drive), at 16 x 16 with
// SHGFI_SMALLICON and 32 x 32 otherwise; .ico and .cur files show their
// own image, and images of the old system ("MZ") with an icon group the
// best image of their first group. Every icon handed out is new: the
// caller destroys it.
#ifndef ZELK_PLATFORM_WINSHELLINFO_H
#define ZELK_PLATFORM_WINSHELLINFO_H

#include "platform/messages.h"
#include "platform/wintypes.h"

#define SHGFI_LARGEICON 0x00000000u
#define SHGFI_SMALLICON 0x00000001u
#define SHGFI_OPENICON 0x00000002u
#define SHGFI_SHELLICONSIZE 0x00000004u
#define SHGFI_PIDL 0x00000008u
#define SHGFI_USEFILEATTRIBUTES 0x00000010u
#define SHGFI_ICON 0x00000100u
#define SHGFI_DISPLAYNAME 0x00000200u
#define SHGFI_TYPENAME 0x00000400u
#define SHGFI_ATTRIBUTES 0x00000800u
#define SHGFI_ICONLOCATION 0x00001000u
#define SHGFI_EXETYPE 0x00002000u
#define SHGFI_SYSICONINDEX 0x00004000u
#define SHGFI_LINKOVERLAY 0x00008000u
#define SHGFI_SELECTED 0x00010000u
#define SHGFI_ATTR_SPECIFIED 0x00020000u

// 352 bytes on the 32-bit build.
typedef struct _SHFILEINFOA {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;  // SFGAO_* (winshellfolder.h)
  CHAR szDisplayName[MAX_PATH];
  CHAR szTypeName[80];
} SHFILEINFOA, *LPSHFILEINFOA;
typedef SHFILEINFOA SHFILEINFO;

extern "C" {

// pszPath is a path in either form (with SHGFI_PIDL an absolute item id
// list); with SHGFI_USEFILEATTRIBUTES the disk is not asked and
// dwFileAttributes says whether it is a folder. TRUE when the item was
// found (or need not be) and every asked part given; 0 for a missing
// item, a record smaller than SHFILEINFOA, and for SHGFI_EXETYPE and
// SHGFI_SYSICONINDEX, which this shell does not have.
DWORD_PTR SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo, UINT uFlags);

}  // extern "C"

#define SHGetFileInfo SHGetFileInfoA

#endif
