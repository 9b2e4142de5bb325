// Resource sections of image files: Windows PE executables (the `.rsrc`
// section and the `.reloc` section behind it) and this system's own images
// (the section behind the ELF image), read and rewritten.
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <windows.h>

#include "ResourceTree.h"
#include "platform/winfile.h"
#include "platform/winresource.h"

namespace zkhost {
namespace {

// Loads an image file whole, finds its resource section and turns it into a resource tree, or
// builds a section from a tree and puts it back. Files starting with the ELF magic go through the
// platform layer; the rest are treated as PE images, whose headers are located and range-checked
// once before sections are looked up by name. A rewrite happens in memory first: the resource
// section grows where it stands, the relocations move behind it, and only then is the file
// written.
uint16_t Read16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }
void Write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
// Multiples stay as they are: 1024 with unit 512 gives 1024, 1025 gives 1536. The unit must not be
// 0.
uint64_t RoundUp(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }
// The length is compared with what remains behind the offset, because offset + length could wrap
// around for values taken from a file.
bool Fits(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

enum : uint32_t {
  kNewHeaderPointer = 60,  // e_lfanew of the DOS header
  kFileHeaderSize = 20,    // the COFF header behind "PE\0\0"
  kSectionHeaderSize = 40,
  kMagicPE32Plus = 0x20b,
  kResourceDirectory = 2,
  kRelocationDirectory = 5,
  kRawUnit = 512,          // unit of the resource section's raw size
  kGrowUnit = 4096,        // unit by which the file grows
};

// Where the fields of an image's headers lie; every offset checked against
// the image when it was found.
struct PEHeaders {
  uint32_t Optional = 0;      // the optional header
  uint32_t Directories = 0;   // the data directory array
  uint32_t DirectoryCount = 0;
  uint32_t Sections = 0;      // the section table
  uint32_t SectionCount = 0;
  uint32_t SectionAlignment = 0;
  uint32_t FileAlignment = 0;

  // These two fields lie at the same offsets in PE32 and PE32+ headers, so no case is needed.
  uint32_t SizeOfInitializedData() const { return Optional + 8; }
  uint32_t SizeOfImage() const { return Optional + 56; }
  uint32_t Directory(uint32_t index) const { return Directories + 8 * index; }
};

// One section header.
struct PESection {
  uint32_t Header = 0;  // offset of the header in the image
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t RawSize = 0;
  uint32_t RawPointer = 0;
};

// The reader takes NoPE as a valid image without resources but Damaged as an error; the writer
// refuses both.
enum class Headers { Found, NoPE, Damaged };

Headers FindHeaders(const std::vector<uint8_t>& image, PEHeaders& h) {
  const size_t size = image.size();
  if (size < kNewHeaderPointer + 4) return Headers::NoPE;
  uint32_t pe = Read32(image.data() + kNewHeaderPointer);
  if (!Fits(size, pe, 4) || memcmp(image.data() + pe, "PE\0\0", 4) != 0) return Headers::NoPE;
  uint64_t file = (uint64_t)pe + 4;
  if (!Fits(size, file, kFileHeaderSize)) return Headers::Damaged;
  h.SectionCount = Read16(image.data() + file + 2);
  uint32_t optionalSize = Read16(image.data() + file + 16);
  h.Optional = (uint32_t)(file + kFileHeaderSize);
  // 96 bytes cover the fixed fields read here and the directory count of a PE32 header, which ends
  // exactly there.
  if (!Fits(size, h.Optional, optionalSize) || optionalSize < 96) return Headers::Damaged;
  const uint8_t* opt = image.data() + h.Optional;
  bool plus = Read16(opt) == kMagicPE32Plus;
  // The wider fields of PE32+ push the directory count from offset 92 to 108; the directory array
  // follows directly behind it.
  uint32_t countField = plus ? 108 : 92;
  if (optionalSize < countField + 4) return Headers::Damaged;
  h.SectionAlignment = Read32(opt + 32);
  h.FileAlignment = Read32(opt + 36);
  h.Directories = h.Optional + countField + 4;
  h.DirectoryCount = Read32(opt + countField);
  // The count in the file is capped by what the optional header can hold: a PE32 header of 224
  // bytes has room for (224 - 92 - 4) / 8 = 16 entries.
  uint32_t room = (optionalSize - countField - 4) / 8;
  if (h.DirectoryCount > room) h.DirectoryCount = room;
  h.Sections = h.Optional + optionalSize;
  if (!Fits(size, h.Sections, (uint64_t)h.SectionCount * kSectionHeaderSize)) return Headers::Damaged;
  // Both values are later passed to RoundUp as the unit, where 0 would divide by zero.
  if (h.SectionAlignment == 0 || h.FileAlignment == 0) return Headers::Damaged;
  return Headers::Found;
}

// The index must be below SectionCount. Only the header itself is known to lie in the image;
// callers check RawPointer and RawSize with Fits before touching the data.
PESection SectionAt(const std::vector<uint8_t>& image, const PEHeaders& h, uint32_t index) {
  PESection s;
  s.Header = h.Sections + index * kSectionHeaderSize;
  const uint8_t* p = image.data() + s.Header;
  s.VirtualSize = Read32(p + 8);
  s.VirtualAddress = Read32(p + 12);
  s.RawSize = Read32(p + 16);
  s.RawPointer = Read32(p + 20);
  return s;
}

// The section whose name starts with the text (compared without case over
// the 8 bytes of the name field); its index, or -1.
int FindSection(const std::vector<uint8_t>& image, const PEHeaders& h, const char* name) {
  for (uint32_t i = 0; i < h.SectionCount; i++) {
    // The ninth byte ends a name that fills all 8. The comparison includes that end, so ".rsrc1"
    // does not match ".rsrc"; the first match wins.
    char field[9] = {0};
    memcpy(field, image.data() + h.Sections + i * kSectionHeaderSize, 8);
    if (strncasecmp(field, name, 8) == 0) return (int)i;
  }
  return -1;
}

bool IsOwnImage(const uint8_t* bytes, size_t size) { return size >= 4 && memcmp(bytes, "\x7f" "ELF", 4) == 0; }

// An empty file is read successfully as no bytes. Once opened, the file is closed on every error
// path, since failures are only noted in the result until then.
ResError ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  FILE* file = ZkFopen(path, "rb");
  if (!file) return kResOpenError;
  ResError result = kResOK;
  if (fseek(file, 0, SEEK_END) != 0) result = kResReadError;
  long length = result == kResOK ? ftell(file) : -1;
  if (length < 0 || fseek(file, 0, SEEK_SET) != 0) result = kResReadError;
  if (result == kResOK) {
    bytes.resize((size_t)length);
    if (length && fread(bytes.data(), 1, (size_t)length, file) != (size_t)length) result = kResReadError;
  }
  fclose(file);
  return result;
}

}  // namespace

// kResOK with found still false means the image is sound but has no resources; found turns true
// only after the tree has been parsed.
ResError ReadPEResources(const std::vector<uint8_t>& image, ResNode& root, bool& found, bool fold) {
  found = false;
  root = ResNode();
  if (image.size() < 2 || image[0] != 'M' || image[1] != 'Z') return kResNotImage;
  PEHeaders h;
  Headers headers = FindHeaders(image, h);
  if (headers == Headers::NoPE) return kResOK;
  if (headers == Headers::Damaged) return kResNotImage;
  int index = FindSection(image, h, ".rsrc");
  if (index < 0) return kResOK;
  PESection rsrc = SectionAt(image, h, (uint32_t)index);
  if (!Fits(image.size(), rsrc.RawPointer, rsrc.RawSize)) return kResNotImage;
  // Data entries in a PE resource directory hold addresses relative to the image base, so the
  // parser needs the section's virtual address to find their bytes.
  if (!ParseResourceTree(image.data() + rsrc.RawPointer, rsrc.RawSize, rsrc.VirtualAddress, root, fold))
    return kResNotImage;
  found = true;
  return kResOK;
}

// All layout checks and the building of the section come before the first change to the image, so
// these refusals leave it as it was.
ResError WritePEResources(std::vector<uint8_t>& image, const ResNode& root, uint32_t entries, uint32_t dirs,
                          uint32_t timeStamp) {
  if (image.size() < 2 || image[0] != 'M' || image[1] != 'Z') return kResNotImage;
  PEHeaders h;
  if (FindHeaders(image, h) != Headers::Found) return kResNotImage;
  int rsrcIndex = FindSection(image, h, ".rsrc");
  if (rsrcIndex < 0 || h.DirectoryCount <= kResourceDirectory) return kResWriteError;
  int relocIndex = FindSection(image, h, ".reloc");
  PESection rsrc = SectionAt(image, h, (uint32_t)rsrcIndex);
  PESection reloc;
  if (relocIndex >= 0) reloc = SectionAt(image, h, (uint32_t)relocIndex);
  if (!Fits(image.size(), rsrc.RawPointer, rsrc.RawSize)) return kResNotImage;
  if (relocIndex >= 0 && !Fits(image.size(), reloc.RawPointer, reloc.RawSize)) return kResNotImage;

  // Only the layout .rsrc[, .reloc] at the end can be rewritten in place.
  uint64_t rsrcEnd = (uint64_t)rsrc.RawPointer + rsrc.RawSize;
  for (uint32_t i = 0; i < h.SectionCount; i++) {
    if ((int)i == rsrcIndex || (int)i == relocIndex) continue;
    PESection other = SectionAt(image, h, i);
    // A section without raw data takes no room in the file, so only its virtual address matters.
    if (other.RawSize && (uint64_t)other.RawPointer + other.RawSize > rsrc.RawPointer) return kResWriteError;
    if (other.VirtualAddress >= rsrc.VirtualAddress) return kResWriteError;
  }
  if (relocIndex >= 0 && (reloc.RawPointer < rsrcEnd || reloc.VirtualAddress <= rsrc.VirtualAddress))
    return kResWriteError;
  if (relocIndex >= 0 && h.DirectoryCount <= kRelocationDirectory) return kResWriteError;

  std::vector<uint8_t> section;
  // The section keeps its virtual address, so the addresses built into the tree stay valid after
  // the rewrite.
  if (!BuildResourceTree(root, rsrc.VirtualAddress, entries, dirs, timeStamp, section)) return kResWriteError;
  const uint64_t s = section.size();
  const uint64_t align = h.SectionAlignment;
  uint32_t relocDirSize = h.DirectoryCount > kRelocationDirectory
                              ? Read32(image.data() + h.Directory(kRelocationDirectory) + 4)
                              : 0;
  // With s = 5000, 4096 alignment and 1000 bytes of relocations this is 5120 + 4096 = 9216. An
  // image of 20000 bytes then grows to 20480 + 12288 = 32768.
  uint64_t needed = RoundUp(s, kRawUnit) + (relocDirSize / align + 1) * align;
  // The new section is added on top of the whole old size, so it fits even if it starts at the old
  // end, and the image never shrinks.
  uint64_t grown = RoundUp(image.size(), kGrowUnit) + RoundUp(needed, kGrowUnit);
  uint64_t rawSize = RoundUp(s, kRawUnit);
  uint64_t relocRaw = rsrc.RawPointer + rawSize;
  // The moved relocations must fit even when their raw size exceeds what
  // the directory size suggests.
  if (relocIndex >= 0 && relocRaw + reloc.RawSize > grown) grown = RoundUp(relocRaw + reloc.RawSize, kGrowUnit);
  // Under this limit, file offsets and raw sizes survive the casts to 32 bits below.
  if (grown > 0x7FFFFFFFu) return kResWriteError;

  std::vector<uint8_t> savedReloc;
  // The relocations are copied out first, because a larger resource section may overwrite their
  // old place.
  if (relocIndex >= 0) savedReloc.assign(image.begin() + reloc.RawPointer, image.begin() + reloc.RawPointer + reloc.RawSize);
  try {
    image.resize((size_t)grown, 0);
  } catch (const std::bad_alloc&) {
    return kResNoMemory;
  }
  memcpy(image.data() + rsrc.RawPointer, section.data(), (size_t)s);
  memset(image.data() + rsrc.RawPointer + s, 0, (size_t)(rawSize - s));

  uint8_t* rsrcHeader = image.data() + rsrc.Header;
  Write32(rsrcHeader + 8, (uint32_t)RoundUp(s, h.FileAlignment));
  Write32(rsrcHeader + 16, (uint32_t)rawSize);
  uint8_t* initData = image.data() + h.SizeOfInitializedData();
  Write32(initData, Read32(initData) + (uint32_t)(rawSize - s));
  // The directory records the exact size without padding. Its address field needs no change, as
  // the section does not move.
  Write32(image.data() + h.Directory(kResourceDirectory) + 4, (uint32_t)s);
  uint8_t* sizeOfImage = image.data() + h.SizeOfImage();
  if (relocIndex >= 0) {
    uint8_t* relocHeader = image.data() + reloc.Header;
    // The relocations are mapped at the next aligned address behind the resources: 0x5000 plus
    // 5120 bytes, aligned to 4096, gives 0x7000.
    uint32_t relocVA = (uint32_t)RoundUp(rsrc.VirtualAddress + rawSize, align);
    Write32(relocHeader + 20, (uint32_t)relocRaw);
    Write32(relocHeader + 12, relocVA);
    uint32_t imageSize = (uint32_t)RoundUp((uint64_t)relocVA + reloc.RawSize, align);
    Write32(sizeOfImage, imageSize);
    Write32(image.data() + h.Directory(kRelocationDirectory),
            imageSize - (uint32_t)((relocDirSize / align + 1) * align));
    if (!savedReloc.empty()) memcpy(image.data() + relocRaw, savedReloc.data(), savedReloc.size());
  } else {
    // Without relocations the resource section is the last one mapped, so its end determines the
    // image size.
    Write32(sizeOfImage, (uint32_t)RoundUp(rsrc.VirtualAddress + rawSize, align));
  }
  return kResOK;
}

ResError ReadImageFileResources(const char* path, ResNode& root, bool& found, bool fold) {
  found = false;
  root = ResNode();
  std::vector<uint8_t> bytes;
  ResError error = ReadWholeFile(path, bytes);
  if (error == kResReadError) return kResWriteError;  // the image could not be mapped
  if (error) return error;
  if (!IsOwnImage(bytes.data(), bytes.size())) return ReadPEResources(bytes, root, found, fold);
  std::vector<uint8_t> section;
  // A failed read is an error, while a successful one that returns no bytes means the image
  // carries no resources.
  if (!zk::ReadImageResources(path, section)) return kResNotImage;
  if (section.empty()) return kResOK;
  // ELF images use 0 as the base address; WriteImageFileResources builds with the same 0, and the
  // two must agree.
  if (!ParseResourceTree(section.data(), section.size(), 0, root, fold)) return kResNotImage;
  found = true;
  return kResOK;
}

ResError WriteImageFileResources(const char* path, const ResNode& root, uint32_t entries, uint32_t dirs) {
  std::vector<uint8_t> bytes;
  ResError error = ReadWholeFile(path, bytes);
  if (error == kResReadError) return kResWriteError;
  if (error) return error;
  uint32_t now = (uint32_t)time(nullptr);
  if (IsOwnImage(bytes.data(), bytes.size())) {
    std::vector<uint8_t> section;
    if (!BuildResourceTree(root, 0, entries, dirs, now, section)) return kResWriteError;
    return zk::WriteImageResources(path, section.data(), section.size()) ? kResOK : kResWriteError;
  }
  error = WritePEResources(bytes, root, entries, dirs, now);
  if (error) return error;
  // This mode keeps the old contents and writes from the start. That suffices because the
  // rewritten image is never shorter than the file read, so no old tail remains.
  FILE* file = ZkFopen(path, "r+b");
  if (!file) return kResOpenError;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may only reach the file on closing, so a failed close counts as a failed write.
  if (fclose(file) != 0) written = false;
  return written ? kResOK : kResWriteError;
}

// Unlike the image functions, this passes a read error on unchanged, and contents that cannot be
// parsed give the same code.
ResError ReadCompiledResourceFile(const char* path, ResNode& root) {
  std::vector<uint8_t> bytes;
  ResError error = ReadWholeFile(path, bytes);
  if (error) return error;
  return ParseCompiledResources(bytes.data(), bytes.size(), root) ? kResOK : kResReadError;
}

}  // namespace zkhost
