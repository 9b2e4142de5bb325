// Version resources of both kinds of image: our own resource section behind
// the image, and the resource directory of an image of the old system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/winresource.h"
#include "platform/winverinfo.h"

namespace {

// Builds version resources byte by byte and checks what the version calls read back from them. The
// put helpers store values low byte first and grow the buffer when needed; one builder makes the
// version block, another wraps it in a minimal 32-bit image. Tests write such images to a
// temporary folder and query them by path, or pass blocks and images straight from memory. The
// failure cases each start from a valid block or image and change one thing, so a refusal can be
// traced to that change.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A VS_VERSIONINFO block of 92 bytes: the key, its padding, the fixed
// information of file version major.minor.build.revision.
std::vector<uint8_t> VersionBlock(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision,
                                  uint32_t signature = VS_FFI_SIGNATURE) {
  std::vector<uint8_t> b(92, 0);
  // The header is three 16-bit fields: total length 92, value length 52, and a type left at 0 for
  // binary data.
  Put16(b, 0, 92);
  Put16(b, 2, 52);
  const char key[] = "VS_VERSION_INFO";
  // The 15 characters take bytes 6 to 35; the zero fill supplies the terminator and the padding up
  // to 40, where the value must start on a 4-byte boundary.
  for (size_t i = 0; key[i]; ++i) Put16(b, 6 + 2 * i, static_cast<uint8_t>(key[i]));
  Put32(b, 40, signature);
  Put32(b, 44, 0x10000);
  // Each half packs two numbers, the first in the high word: 4 and 62 give 0x0004003E.
  Put32(b, 48, static_cast<uint32_t>(major) << 16 | minor);
  Put32(b, 52, static_cast<uint32_t>(build) << 16 | revision);
  return b;
}

// An image of the old system with one section ".rsrc" holding type 16,
// name 1, language 0x409.
std::vector<uint8_t> OldSystemImage(const std::vector<uint8_t>& version) {
  std::vector<uint8_t> b(0x200, 0);
  b[0] = 'M';
  b[1] = 'Z';
  // The field at 0x3C holds the offset of the PE signature; the file header follows at 0x44 and
  // the optional header at 0x58.
  Put32(b, 0x3C, 0x40);
  memcpy(&b[0x40], "PE\0\0", 4);
  Put16(b, 0x44, 0x14C);
  Put16(b, 0x46, 1);
  Put16(b, 0x54, 0xE0);
  const size_t optional = 0x58;
  Put16(b, optional, 0x10B);
  Put32(b, optional + 92, 16);
  // The 0x58 bytes before the version data are three directories of 0x18 bytes (header plus one
  // entry) and a data entry of 0x10; with a 92-byte block the size is 0xB4.
  const uint32_t size = static_cast<uint32_t>(0x58 + version.size());
  // Directory slots are 8 bytes each from offset 96, so +16 is slot 2, the resource table.
  Put32(b, optional + 96 + 16, 0x1000);
  Put32(b, optional + 96 + 20, size);
  const size_t section = optional + 0xE0;
  memcpy(&b[section], ".rsrc", 5);
  Put32(b, section + 8, size);
  Put32(b, section + 12, 0x1000);
  Put32(b, section + 16, size);
  // Address 0x1000 in memory corresponds to file offset 0x200, so a reader has to translate
  // between the two.
  Put32(b, section + 20, 0x200);
  const size_t r = 0x200;
  // The buffer must reach its full size here, because the memcpy at the end does not grow it as
  // the put helpers do.
  b.resize(r + size, 0);
  Put16(b, r + 14, 1);
  Put32(b, r + 16, 16);
  // The high bit marks a subdirectory and the rest is an offset from the section start. The
  // language entry below lacks the bit, so its 0x48 leads to the data entry.
  Put32(b, r + 20, 0x80000018u);
  Put16(b, r + 0x18 + 14, 1);
  Put32(b, r + 0x18 + 16, 1);
  Put32(b, r + 0x18 + 20, 0x80000030u);
  Put16(b, r + 0x30 + 14, 1);
  Put32(b, r + 0x30 + 16, 0x409);
  Put32(b, r + 0x30 + 20, 0x48);
  // Unlike the directory offsets, this is an image address, hence the added 0x1000.
  Put32(b, r + 0x48, 0x1000 + 0x58);
  Put32(b, r + 0x48 + 4, static_cast<uint32_t>(version.size()));
  memcpy(&b[r + 0x58], version.data(), version.size());
  return b;
}

std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::vector<uint32_t> FileVersionOf(const std::string& path) {
  // Starting from a nonzero value shows that the size call itself sets the handle to 0, even when
  // it finds no version.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return {};
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return {};
  void* at = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", &at, &length)) return {};
  EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  // The pointer leads into block, so the numbers are taken out before block goes away.
  const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(at);
  return {fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
          fixed->dwFileVersionLS & 0xFFFF};
}

TEST(VersionInfo, BothKindsOfImageGiveTheFileVersion) {
  TempFolder folder;
  folder.Write("old.dll", Bytes(OldSystemImage(VersionBlock(4, 62, 12, 0))));
  EXPECT_EQ(FileVersionOf(folder / "old.dll"), (std::vector<uint32_t>{4, 62, 12, 0}));

  // The literal is split because the E would otherwise be read as another digit of the hex escape.
  folder.Write("own.so", "\x7f" "ELF the image itself");
  zk::ResourceItem item;
  item.TypeID = 16;
  item.NameID = 1;
  item.Language = 0x409;
  item.Data = VersionBlock(3, 7, 1, 65535);
  const std::vector<uint8_t> section = zk::BuildResourceSection({item});
  ASSERT_TRUE(zk::WriteImageResources((folder / "own.so").c_str(), section.data(), section.size()));
  EXPECT_EQ(FileVersionOf(folder / "own.so"), (std::vector<uint32_t>{3, 7, 1, 65535}));
}

TEST(VersionInfo, FilesWithoutVersionAndMissingFiles) {
  TempFolder folder;
  folder.Write("plain.txt", "no resources here");
  // Clears the thread's last error, so the code checked next must come from the call.
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeA((folder / "plain.txt").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSizeA((folder / "none.dll").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A block whose value is not the fixed information, or whose lengths run
// past it, gives nothing for the root; other blocks are not answered.
TEST(VersionInfo, RootBlockOnlyAndChecked) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    const char* sub;
    bool found;
  };
  std::vector<uint8_t> shortValue = VersionBlock(1, 2, 3, 4);
  // 40 is less than the 52 bytes of the fixed information.
  Put16(shortValue, 2, 40);
  std::vector<uint8_t> overlong = VersionBlock(1, 2, 3, 4);
  // The value runs from 40 to 92, past a block that claims to end at 80.
  Put16(overlong, 0, 80);
  const Case cases[] = {
      {"good", VersionBlock(1, 2, 3, 4), "\\", true},
      {"string block", VersionBlock(1, 2, 3, 4), "\\StringFileInfo\\040904b0\\FileVersion", false},
      {"signature", VersionBlock(1, 2, 3, 4, 0x12345678), "\\", false},
      {"value length", shortValue, "\\", false},
      {"total length", overlong, "\\", false},
  };
  for (const Case& c : cases) {
    void* at = nullptr;
    UINT length = 0;
    EXPECT_EQ(VerQueryValueA(c.block.data(), c.sub, &at, &length) != FALSE, c.found) << c.what;
    // The answer points into the caller's block, not at a copy.
    if (c.found) EXPECT_EQ(at, c.block.data() + 40) << c.what;
  }
}

// Tables that point outside the image are refused, not followed.
TEST(VersionInfo, DamagedImagesCarryNoVersion) {
  const std::vector<uint8_t> good = OldSystemImage(VersionBlock(4, 62, 12, 0));
  struct Case {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
  };
  // Offsets from 0x200 on lie in the resource section. The data size is chosen near the 32-bit
  // limit: added to address 0x1058 it would wrap to 0x1048 and look small.
  const Case cases[] = {
      {"header offset", 0x3C, 4, 0xFFFFFF00u},
      {"section count", 0x46, 2, 0xFFFF},
      {"subdirectory", 0x200 + 20, 4, 0x8FFFFFF0u},
      {"data address", 0x200 + 0x48, 4, 0x7FFFFFF0u},
      {"data size", 0x200 + 0x4C, 4, 0xFFFFFFF0u},
      // The block claims more than the resource holds.
      {"block length", 0x200 + 0x58, 2, 0xFFFF},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    // Two-byte fields need their own width, or the write would also damage the field after them.
    if (c.width == 2)
      Put16(image, c.at, c.value);
    else
      Put32(image, c.at, c.value);
    std::vector<uint8_t> version;
    EXPECT_FALSE(zk::VersionResourceOfImage(image.data(), image.size(), version)) << c.what;
  }
  // The untouched image must still pass, otherwise the refusals above would prove nothing.
  std::vector<uint8_t> version;
  EXPECT_TRUE(zk::VersionResourceOfImage(good.data(), good.size(), version));
  EXPECT_EQ(version, VersionBlock(4, 62, 12, 0));
}

}  // namespace
