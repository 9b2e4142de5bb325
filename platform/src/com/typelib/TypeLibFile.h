// TypeLibFile.h: the layer's type-library file format.
//
// Little-endian throughout. A file is a 20-byte header followed by a body:
//   magic    8 bytes  "ZKTLB\r\n\x1a"
//   version  u16      1
//   flags    u16      0
//   length   u32      bytes of the body that follows
//   checksum u32      FNV-1a-32 of the body
// The body holds the library record, then its references, then its types;
// every string is a u32 count of UTF-16 units followed by the units, every
// list a u32 count followed by its entries. The reader checks each count
// against the bytes left before it allocates anything, refuses values out
// of their range (kinds, flags words, references beyond the table, type
// chains deeper than 32) and bytes left over, so damaged or hostile input
// answers TYPE_E_INVDATAREAD (TYPE_E_UNSUPFORMAT for a foreign magic or an
// unknown version) and never a partial library.
#ifndef ZELK_PLATFORM_COM_TYPELIB_TYPELIBFILE_H
#define ZELK_PLATFORM_COM_TYPELIB_TYPELIBFILE_H

#include "com/typelib/TypeLibModel.h"

#include <string>
#include <vector>

namespace zk {
namespace typelib {

inline constexpr char kTypeLibMagic[8] = {'Z', 'K', 'T', 'L', 'B', '\r', '\n', '\x1a'};
inline constexpr WORD kTypeLibVersion = 1;
inline constexpr size_t kTypeLibHeaderSize = 20;

HRESULT ReadLibrary(const BYTE* data, size_t size, LibraryModel* out);
// A whole file around a body: the header with its length and checksum.
std::vector<BYTE> SealBody(const BYTE* body, size_t size);
std::vector<BYTE> WriteLibrary(const LibraryModel& model);

// Writes the bytes to a new file beside the path and renames it over the
// path, so a reader sees the old library or the new one, never half.
HRESULT WriteLibraryFile(const std::u16string& path, const std::vector<BYTE>& bytes);
// Writes a library of the layer (a built-in one included) to a file of the
// format; E_INVALIDARG for a library of another implementation.
HRESULT SaveLibraryFile(ITypeLib* lib, const std::u16string& path);
// The bytes of a file; TYPE_E_CANTLOADLIBRARY when it cannot be read.
HRESULT ReadFileBytes(const std::string& nativePath, std::vector<BYTE>* out);

}  // namespace typelib
}  // namespace zk

#endif
