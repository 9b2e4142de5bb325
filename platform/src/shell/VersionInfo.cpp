// The version calls over the resources of both kinds of image.
#include "platform/winverinfo.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "LastError.h"
#include "platform/winfile.h"
#include "platform/winresource.h"
#include "shell/ImageResources.h"

namespace zk {
namespace {

// Finds the version resource in an executable image and answers the three Windows version calls
// from it. A named file is read whole into memory, tried as a PE image and then as an ELF image
// with a resource footer, and the raw block found is copied out. The size call and the data call
// each read the file afresh, so nothing is kept between them. VerQueryValueA opens no file: it
// works on the block its caller already holds.
const uint32_t kVersionType = 16;

// Reads byte by byte, so neither the alignment of p nor the host's byte order matters. The casts
// come before the shifts so a high top byte is not shifted into a sign bit.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Subtracts only after `at <= size` holds, so large values cannot wrap. With size 100, at 96 and n
// 8 the test is 8 <= 4, which fails.
bool Inside(size_t size, uint64_t at, uint64_t n) { return at <= size && n <= size - at; }

// Our images: the section named by the footer behind the ELF image.
bool OwnImageVersion(const uint8_t* image, size_t size, std::vector<uint8_t>& version) {
  if (size < ZK_RESOURCE_FOOTER_SIZE) return false;
  // The footer is the tail of the file: section offset at 0, section length at 4, magic at 8.
  const uint8_t* footer = image + size - ZK_RESOURCE_FOOTER_SIZE;
  if (memcmp(footer + 8, ZK_RESOURCE_MAGIC, 8) != 0) return false;
  const uint32_t at = Le32(footer);
  const uint32_t n = Le32(footer + 4);
  // The section has to end before the footer, hence the reduced size.
  if (!Inside(size - ZK_RESOURCE_FOOTER_SIZE, at, n)) return false;
  std::vector<ResourceItem> items;
  if (!ParseResourceSection(image + at, n, items)) return false;
  for (const ResourceItem& item : items) {
    // A type given as text leaves Type non-empty and is passed over whatever its TypeID; the first
    // match wins.
    if (item.Type.empty() && item.TypeID == kVersionType) {
      version = item.Data;
      return true;
    }
  }
  return false;
}

// One section header reduced to what address translation needs: Address is where it sits in
// memory, RawOffset where its bytes sit in the file.
struct PeSection {
  uint32_t Address;
  uint32_t VirtualSize;
  uint32_t RawSize;
  uint32_t RawOffset;
};

// The file offset of `n` bytes at a relative virtual address, or -1.
int64_t FileOffsetOf(const std::vector<PeSection>& sections, size_t size, uint32_t rva, uint32_t n) {
  for (const PeSection& s : sections) {
    // Takes the smaller of the two sizes, since bytes past RawSize are not in the file and those
    // past VirtualSize are padding. A VirtualSize of 0 counts as not given.
    const uint32_t span = s.RawSize < s.VirtualSize || s.VirtualSize == 0 ? s.RawSize : s.VirtualSize;
    if (rva < s.Address || rva - s.Address >= span) continue;
    const uint64_t offset = static_cast<uint64_t>(s.RawOffset) + (rva - s.Address);
    // The whole run must lie in this one section and in the file. With Address 0x2000 and
    // RawOffset 0x600, rva 0x2010 becomes offset 0x610.
    if (static_cast<uint64_t>(rva - s.Address) + n > span || !Inside(size, offset, n)) return -1;
    return static_cast<int64_t>(offset);
  }
  return -1;
}

// The first entry of a resource directory at `at` (an offset in the
// resource data) that is an identifier equal to `id`, or any entry when
// `id` is 0; its target offset, with the high bit telling a subdirectory.
bool DirectoryEntry(const uint8_t* base, size_t span, uint32_t at, uint32_t id, uint32_t& target) {
  if (!Inside(span, at, 16)) return false;
  // The 16-byte directory header ends with two counts, named entries and identifier entries; the
  // 8-byte entries follow, named ones first.
  const uint32_t named = Le16(base + at + 12);
  const uint32_t ids = Le16(base + at + 14);
  const uint64_t total = static_cast<uint64_t>(named) + ids;
  if (!Inside(span, at + 16, total * 8)) return false;
  for (uint64_t i = 0; i < total; ++i) {
    const uint8_t* entry = base + at + 16 + i * 8;
    const uint32_t name = Le32(entry);
    // For a named entry the first field is a string reference, not an identifier, so it must not
    // be compared with id.
    if (id != 0 && (i < named || name != id)) continue;
    target = Le32(entry + 4);
    return true;
  }
  return false;
}

}  // namespace

// Walks the three levels of the resource tree, type, name and language, and copies the bytes of
// the first language found. A name of 0 accepts the first name. `data` is changed only on success.
bool PeImageResource(const uint8_t* image, size_t size, uint32_t type, uint32_t name, std::vector<uint8_t>& data) {
  // 0x40 bytes cover the DOS header, including the PE offset read at 0x3C.
  if (size < 0x40 || image[0] != 'M' || image[1] != 'Z') return false;
  const uint32_t pe = Le32(image + 0x3C);
  if (!Inside(size, pe, 24) || memcmp(image + pe, "PE\0\0", 4) != 0) return false;
  const uint32_t sectionCount = Le16(image + pe + 6);
  const uint32_t optionalSize = Le16(image + pe + 20);
  // Skips the 4-byte signature and the 20-byte file header.
  const uint64_t optional = static_cast<uint64_t>(pe) + 24;
  if (!Inside(size, optional, optionalSize) || optionalSize < 2) return false;
  const uint16_t magic = Le16(image + optional);
  // The data directories start at 112 in a PE32+ optional header (0x20B) and at 96 in a PE32 one
  // (0x10B); other magics are refused.
  const uint32_t directories = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
  if (directories == 0 || optionalSize < directories + 3 * 8) return false;
  if (Le32(image + optional + directories - 4) < 3) return false;  // NumberOfRvaAndSizes
  // Resources are directory index 2, and 2 * 8 gives the 16.
  const uint32_t resourceRva = Le32(image + optional + directories + 16);
  const uint32_t resourceSize = Le32(image + optional + directories + 20);
  if (resourceRva == 0 || resourceSize < 16) return false;
  // The section table follows the optional header by its stated size, not by a fixed one.
  const uint64_t table = optional + optionalSize;
  if (!Inside(size, table, static_cast<uint64_t>(sectionCount) * 40)) return false;
  std::vector<PeSection> sections;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint8_t* s = image + table + i * 40;
    sections.push_back(PeSection{Le32(s + 12), Le32(s + 8), Le32(s + 16), Le32(s + 20)});
  }
  // The directory may claim more than its section holds: walk what is there.
  int64_t root = -1;
  // Halved until the run fits: a claim of 0x1000 in a section of 0x600 tries 0x1000 and 0x800,
  // then settles on 0x400. Offsets beyond the final span are refused.
  uint32_t span = resourceSize;
  while (span >= 16 && (root = FileOffsetOf(sections, size, resourceRva, span)) < 0) span /= 2;
  if (root < 0) return false;
  const uint8_t* base = image + root;
  uint32_t target = 0;
  // The high bit must be set on the type and name levels and clear on the language level, which
  // leads to a data entry.
  if (!DirectoryEntry(base, span, 0, type, target) || !(target & 0x80000000u)) return false;
  if (!DirectoryEntry(base, span, target & 0x7FFFFFFFu, name, target) || !(target & 0x80000000u)) return false;
  if (!DirectoryEntry(base, span, target & 0x7FFFFFFFu, 0, target) || (target & 0x80000000u)) return false;
  if (!Inside(span, target, 16)) return false;
  // Directory targets are offsets from base, but the data entry holds a relative virtual address,
  // so it goes through the sections again.
  const uint32_t dataRva = Le32(base + target);
  const uint32_t dataSize = Le32(base + target + 4);
  const int64_t offset = FileOffsetOf(sections, size, dataRva, dataSize);
  if (offset < 0) return false;
  data.assign(image + offset, image + offset + dataSize);
  return true;
}

namespace {

// Images of the old system: type 16, its first name, its first language.
bool PeImageVersion(const uint8_t* image, size_t size, std::vector<uint8_t>& version) {
  return PeImageResource(image, size, kVersionType, 0, version);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  FILE* file = ZkFopen(path, "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 at the end and on an error alike; ferror tells them apart.
  const bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// The version information of a file; false with the thread's last error.
bool FileVersion(LPCSTR path, std::vector<uint8_t>& version) {
  std::vector<uint8_t> image;
  if (!path || !ReadWholeFile(path, image)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!VersionResourceOfImage(image.data(), image.size(), version) || version.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace

// The footer is looked at only when the PE walk finds nothing. Working in `found` leaves `version`
// untouched on failure.
bool VersionResourceOfImage(const uint8_t* image, size_t size, std::vector<uint8_t>& version) {
  if (!image) return false;
  std::vector<uint8_t> found;
  if (!PeImageVersion(image, size, found) && !OwnImageVersion(image, size, found)) return false;
  // VerQueryValueA trusts the block's own length: one that claims more
  // than the resource holds is no version information.
  if (found.size() < 6 || Le16(found.data()) > found.size()) return false;
  version.swap(found);
  return true;
}

// Answers where VS_FIXEDFILEINFO starts in the block, or -1. The header is three 16-bit words, so
// the key starts at 6. For the key VS_VERSION_INFO, 15 characters, the zero is at 36, the key ends
// at 38 and the value starts at 40.
long FixedInfoOffset(const uint8_t* block, size_t size) {
  if (!block || size < 6) return -1;
  const uint32_t length = Le16(block);
  const uint32_t valueLength = Le16(block + 2);
  if (length > size || length < 6) return -1;
  // The key, UTF-16 up to its zero, then padding to a 4-byte boundary.
  size_t at = 6;
  while (at + 2 <= length && Le16(block + at) != 0) at += 2;
  if (at + 2 > length) return -1;
  at = (at + 2 + 3) & ~static_cast<size_t>(3);
  if (valueLength < sizeof(VS_FIXEDFILEINFO) || at + sizeof(VS_FIXEDFILEINFO) > length) return -1;
  if (Le32(block + at) != VS_FFI_SIGNATURE) return -1;
  return static_cast<long>(at);
}

}  // namespace zk

extern "C" {

// A result of 0 means failure, with the reason in the last error.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<uint8_t> version;
  if (!zk::FileVersion(lptstrFilename, version)) return 0;
  return static_cast<DWORD>(version.size());
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  std::vector<uint8_t> version;
  if (!lpData || !zk::FileVersion(lptstrFilename, version)) return FALSE;
  // A short buffer gets a truncated block and the call still succeeds.
  memcpy(lpData, version.data(), version.size() < dwLen ? version.size() : dwLen);
  return TRUE;
}

// Answers the root block "\\" only. The pointer handed out aims into pBlock, so it lasts no longer
// than that block.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || strcmp(lpSubBlock, "\\") != 0) return FALSE;
  const uint8_t* block = static_cast<const uint8_t*>(pBlock);
  // No size is passed in, so the block's own first word serves as the bound.
  const long at = zk::FixedInfoOffset(block, zk::Le16(block));
  if (at < 0) return FALSE;
  *lplpBuffer = const_cast<uint8_t*>(block + at);
  if (puLen) *puLen = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}

}  // extern "C"
