// Resources: FindResourceA, LoadResource, LockResource and SizeofResource
// over resources that our own images carry.
//
// A resource section keeps the Windows resource-directory layout: a root
// directory of types, below each type a directory of names, below each name
// a directory of languages, whose entries point at data entries {data
// address, size, code page, reserved}. In our images the section's virtual
// address is 0, so every data address is an offset from the section's first
// byte. The section travels at the end of the image file, behind the ELF
// image, followed by a footer {u32 offset of the section in the file, u32
// size, the 8 bytes "ZKRSRC\0\0"}; the loader ignores bytes behind the image,
// and a tool (or a host script) can replace the section without relinking.
//
// Names and types are texts (compared without regard to case, as Windows
// keeps them upper-case), or integer identifiers passed as ZK_ORDINAL(n)
// (MAKEINTRESOURCEA), or texts of the form "#123" standing for 123.
#ifndef ZELK_PLATFORM_WINRESOURCE_H
#define ZELK_PLATFORM_WINRESOURCE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/winlibrary.h"
#include "platform/wintypes.h"

typedef HANDLE HRSRC;
typedef HANDLE HGLOBAL;

#define MAKEINTRESOURCEA(i) ZK_ORDINAL(i)
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)

// The footer's magic behind an image's resource section.
#define ZK_RESOURCE_MAGIC "ZKRSRC\0\0"
// Bytes of the footer: u32 offset, u32 size, the 8-byte magic.
#define ZK_RESOURCE_FOOTER_SIZE 16

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u
#endif

extern "C" {

// The resource of that name and type in the module (0: the executable), in
// its first language. 0 with ERROR_RESOURCE_NAME_NOT_FOUND (or
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_DATA_NOT_FOUND when the
// module carries no resources).
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);

// The resource's data as a handle; LockResource gives its first byte. The
// bytes stay valid while the module stays loaded.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);

}  // extern "C"

namespace zk {

// One resource of a section: type and name as texts, or as identifiers when
// the text is empty.
struct ResourceItem {
  std::string Type;
  uint32_t TypeID = 0;
  std::string Name;
  uint32_t NameID = 0;
  uint16_t Language = 0;
  uint32_t CodePage = 0;
  std::vector<uint8_t> Data;
};

// Builds a resource section (offsets from the section's start, text names
// upper-cased and widened byte by byte to UTF-16, types, names and languages
// sorted the Windows way: text names first in order, then identifiers).
std::vector<uint8_t> BuildResourceSection(const std::vector<ResourceItem>& items);

// Every resource of a section, in the order of the section; false for a
// section whose offsets or counts lie outside its bytes.
bool ParseResourceSection(const uint8_t* section, size_t size, std::vector<ResourceItem>& items);

// The resource section carried by an image file (empty when it carries
// none); false when the file cannot be read or its footer is damaged.
bool ReadImageResources(const char* path, std::vector<uint8_t>& section);

// Replaces the resource section carried by an image file (adds one when it
// has none; an empty section removes it). The ELF image in front stays as
// it was. False when the file cannot be written.
bool WriteImageResources(const char* path, const uint8_t* section, size_t size);

}  // namespace zk

#endif
