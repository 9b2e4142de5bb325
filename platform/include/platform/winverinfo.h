// Version resources: GetFileVersionInfoSizeA, GetFileVersionInfoA and
// VerQueryValueA over the version resource (type 16) of an image file.
//
// Two kinds of image carry resources here: our own, whose resource section
// travels behind the ELF image (winresource.h), and images of the old
// system (an "MZ" header, "PE\0\0", the resource directory named by the
// optional header's third data directory). Either way the version
// information is the data of the first name and first language under type
// 16, handed out unchanged: a VS_VERSIONINFO block of UTF-16 keys whose
// value is the fixed file information {0xFEEF04BD, ...}.
#ifndef ZELK_PLATFORM_WINVERINFO_H
#define ZELK_PLATFORM_WINVERINFO_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/wintypes.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#endif

extern "C" {

// The bytes of the file's version information; 0 with ERROR_FILE_NOT_FOUND
// for a file that cannot be read, ERROR_RESOURCE_TYPE_NOT_FOUND for one
// without a version resource. *lpdwHandle (when given) becomes 0.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies at most dwLen bytes of it into lpData; FALSE as above.
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Only the root block "\" is answered: *lplpBuffer points at the fixed file
// information inside pBlock, *puLen is its size. FALSE for any other block,
// for a block whose value is not the fixed information, and for a block
// whose lengths run past its own.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

}  // extern "C"

namespace zk {

// The version resource of an image's bytes (either kind above); false when
// the image carries none, its tables run outside the bytes, or the block's
// own length runs past the resource.
bool VersionResourceOfImage(const uint8_t* image, size_t size, std::vector<uint8_t>& version);

// The fixed file information of a version block of `size` bytes: its
// offset in the block, or -1 (no value, no signature, lengths that run past
// the block).
long FixedInfoOffset(const uint8_t* block, size_t size);

}  // namespace zk

#endif
