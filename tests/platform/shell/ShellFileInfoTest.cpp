// SHGetFileInfoA over a test folder and data folders of the test's own:
// type names from the glob list and the type files' comments, names of
// files and drives, the shell's icons and the own icons of .ico files and
// of old-system images with an icon group.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/winicon.h"
#include "platform/winshellfolder.h"
#include "platform/winshellinfo.h"

namespace {

// Builds binary files by chained calls. Numbers are written with the low byte first, as icon files
// and program images store them: U32(0x1000) appends 00 10 00 00.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  Bytes& Add(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // Fills with zeros up to the absolute size n. Since resize also shortens, n must not be below
  // the size reached so far.
  Bytes& PadTo(size_t n) {
    b.resize(n, 0);
    return *this;
  }
};

// A 16 x 16 resource image of 24 bits in one colour (0xRRGGBB), mask 0.
std::vector<uint8_t> SolidImage(uint32_t rgb) {
  Bytes out;
  // The header gives height 32 for a 16-row icon because colour rows and mask rows are counted
  // together. It is 40 bytes long, with 1 plane and 24 bits per pixel.
  out.U32(40).U32(16).U32(32).U16(1).U16(24).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  // Pixels are stored blue, green, red, so the low byte of rgb goes first. A row is 16 * 3 = 48
  // bytes, already a multiple of 4, and needs no padding.
  for (int i = 0; i < 16 * 16; ++i) out.U8(uint8_t(rgb)).U8(uint8_t(rgb >> 8)).U8(uint8_t(rgb >> 16));
  // A mask row of 16 bits takes 2 bytes padded to 4, so 16 rows make 64 bytes. The whole image is
  // 40 + 768 + 64 = 872 bytes.
  for (int i = 0; i < 16 * 4; ++i) out.U8(0);
  return out.b;
}

// A 6-byte header and one 16-byte entry come before the image, which is why the entry gives 22 as
// its offset.
std::vector<uint8_t> IconFile(uint32_t rgb) {
  const std::vector<uint8_t> image = SolidImage(rgb);
  Bytes out;
  out.U16(0).U16(1).U16(1).U8(16).U8(16).U8(0).U8(0).U16(1).U16(24).U32(uint32_t(image.size())).U32(22);
  return out.Add(image).b;
}

// An old-system image holding one resource section with icon 1 and the
// group (type 14, id 1) that lists it.
std::vector<uint8_t> ProgramImage(uint32_t rgb) {
  const std::vector<uint8_t> image = SolidImage(rgb);
  // Offsets within the section are fixed by the sizes before them: a root directory of 32 bytes,
  // four directories of 24 (at 32, 56, 80 and 104) and two data entries of 16 (at 128 and 144) end
  // at 160. The image follows, and the group comes after its 872 bytes, at 1032. Adding an entry
  // means moving these numbers.
  const uint32_t base = 0x1000, iconAt = 160, groupAt = iconAt + uint32_t(image.size());
  Bytes rsrc;
  // A directory with a single id entry: 16 bytes of header and 8 of entry. A target with the top
  // bit set is another directory, without it a data entry.
  auto directory = [&](uint32_t id, uint32_t target) { rsrc.U32(0).U32(0).U32(0).U16(0).U16(1).U32(id).U32(target); };
  // The root lists type 3 (icon) and type 14 (icon group), in ascending order. Each type leads
  // through an id level and a language level to its data entry.
  rsrc.U32(0).U32(0).U32(0).U16(0).U16(2).U32(3).U32(0x80000000u | 32).U32(14).U32(0x80000000u | 80);
  directory(1, 0x80000000u | 56);
  directory(0, 128);
  directory(1, 0x80000000u | 104);
  directory(0, 144);
  // Data entries hold addresses in the loaded image, not offsets in the section, so the section's
  // base is added.
  rsrc.U32(base + iconAt).U32(uint32_t(image.size())).U32(0).U32(0);
  rsrc.U32(base + groupAt).U32(20).U32(0).U32(0);
  rsrc.Add(image);
  // The same layout as the icon file's header and entry, except that the entry ends in a 16-bit
  // icon id (1) instead of a 32-bit file offset. That makes 6 + 14 = 20 bytes, the size given in
  // the data entry above.
  rsrc.U16(0).U16(1).U16(1).U8(16).U8(16).U8(0).U8(0).U16(1).U16(24).U32(uint32_t(image.size())).U16(1);
  const uint32_t size = uint32_t(rsrc.b.size());
  Bytes out;
  // The value at 0x3C points to the PE signature, which follows directly at 0x40.
  out.U8('M').U8('Z').PadTo(0x3C).U32(0x40).U8('P').U8('E').U16(0);
  out.U16(0x14C).U16(1).U32(0).U32(0).U32(0).U16(0xE0).U16(0x102);
  const size_t optional = out.b.size();
  // The optional header is measured from its own start: the directory count (16) sits at 92, the
  // directories begin at 96, and the third, at 96 + 2 * 8 = 112, is the resource directory. Its
  // full length must match the 0xE0 in the file header.
  out.U16(0x10B).PadTo(optional + 92).U32(16).PadTo(optional + 112).U32(base).U32(size).PadTo(optional + 0xE0);
  // The section is mapped at base but stored at file offset 0x200, so a reader has to translate
  // addresses through this header. The padding below fills out the rest of the header and brings
  // the data to that offset.
  out.U8('.').U8('r').U8('s').U8('r').U8('c').U8(0).U8(0).U8(0).U32(size).U32(base).U32(size).U32(0x200);
  return out.PadTo(0x200).Add(rsrc.b).b;
}

// Draws the icon at the given size and reads the middle pixel, which for a SolidImage icon is its
// one colour.
COLORREF CentreOf(HICON icon, int size) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(size, size, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DrawIconEx(dc, 0, 0, icon, size, size, 0, 0, DI_NORMAL);
  const COLORREF centre = GetPixel(dc, size / 2, size / 2);
  // The bitmap must leave the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return centre;
}

// GetIconInfo hands out new bitmaps for colour and mask, so both are deleted here; the icon stays
// the caller's. An icon that can't be read has width 0.
int WidthOf(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

// Each test sees three known text types and a "docs" folder with one file per case. The two data
// variables are redirected for the test and restored afterwards.
class ShellFileInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* value = getenv(name);
      Saved.push_back({name, value ? value : "", value != nullptr});
    }
    for (const char* sub : {"data", "data/mime", "data/mime/text", "docs", "docs/sub"})
      ASSERT_EQ(mkdir((Folder / sub).c_str(), 0700), 0);
    setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (Folder / "none").c_str(), 1);
    // The three types differ in their type files: plain.xml and x-notes.xml are written below,
    // while text/x-bare gets none.
    Folder.Write("data/mime/globs2", "50:text/plain:*.txt\n50:text/x-notes:*.notes\n50:text/x-bare:*.bare\n");
    // The German comment stands first, so taking the first comment found would give the wrong
    // name. The other one mixes a named, a hexadecimal and a decimal character reference.
    Folder.Write("data/mime/text/plain.xml",
                 "<?xml version=\"1.0\"?>\n<mime-type type=\"text/plain\">\n"
                 "  <comment xml:lang=\"de\">Textdokument</comment>\n"
                 "  <comment>plain text &amp; &#x201C;notes&#8221;</comment>\n</mime-type>\n");
    // "&bogus;" names no entity and "&#0;" no usable character; both are expected to stay as
    // written, while "&lt;" and "&gt;" are decoded.
    Folder.Write("data/mime/text/x-notes.xml", "<mime-type><comment>notes &bogus; &#0; &lt;x&gt;</comment></mime-type>");
    for (const char* doc : {"a.txt", "b.notes", "c.bare", "x.xyz", "tool.EXE", "arrow.cur"})
      Folder.Write(std::string("docs/") + doc, "");
    // Two colours that tell where a picture came from: red from the icon file, blue from the
    // program image.
    const std::vector<uint8_t> icon = IconFile(0xFF0000), program = ProgramImage(0x0000FF);
    Folder.Write("docs/red.ico", std::string(icon.begin(), icon.end()));
    Folder.Write("docs/blue.exe", std::string(program.begin(), program.end()));
  }
  void TearDown() override {
    for (const Saved_& s : Saved) {
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }
  std::string Info(const std::string& path, UINT flags, SHFILEINFOA* out = nullptr) {
    SHFILEINFOA info;
    if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, flags)) return "<none>";
    if (out) *out = info;
    return (flags & SHGFI_TYPENAME) ? info.szTypeName : info.szDisplayName;
  }

  struct Saved_ {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved_> Saved;
  TempFolder Folder;
};

TEST_F(ShellFileInfoTest, TypeNamesComeFromTheKindOrTheTypesComment) {
  const struct {
    const char* name;
    std::string type;
  } cases[] = {
      {"a.txt", "plain text & \xE2\x80\x9Cnotes\xE2\x80\x9D"},
      {"b.notes", "notes &bogus; &#0; <x>"},
      {"c.bare", ""},  // a type without a type file
      {"x.xyz", ""},   // no type at all: the caller says "xyz File"
      {"tool.EXE", "Application"},
      {"red.ico", "Icon"},
      {"arrow.cur", "Cursor"},
      {"sub", "File Folder"},
  };
  for (const auto& c : cases) EXPECT_EQ(Info(Folder / "docs/" + c.name, SHGFI_TYPENAME), c.type) << c.name;
  EXPECT_EQ(Info(Folder / "docs/missing.txt", SHGFI_TYPENAME), "<none>");
  SHFILEINFOA info;
  // The path does not exist, so the answer must come from the attribute passed in, not from the
  // disk.
  ASSERT_TRUE(SHGetFileInfoA("C:\\nowhere\\new folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                             SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES));
  EXPECT_STREQ(info.szTypeName, "File Folder");
  // A structure size one byte short is refused with 0, although the file exists.
  EXPECT_EQ(SHGetFileInfoA((Folder / "docs/a.txt").c_str(), 0, &info, sizeof info - 1, SHGFI_TYPENAME), 0u);
}

TEST_F(ShellFileInfoTest, DisplayNamesAndAttributes) {
  EXPECT_EQ(Info(Folder / "docs/sub/", SHGFI_DISPLAYNAME), "sub");
  // Turns the test folder's path into Windows form, with the drive C: in front and backslashes
  // throughout.
  std::string windows = "C:" + Folder / "docs\\a.txt";
  for (char& c : windows)
    if (c == '/') c = '\\';
  EXPECT_EQ(Info(windows, SHGFI_DISPLAYNAME), "a.txt");
  const std::string drive = Info("c:\\", SHGFI_DISPLAYNAME);
  // The label before the letter depends on the machine, so just the last five characters are
  // compared.
  EXPECT_EQ(drive.substr(drive.size() - 5), " (C:)") << drive;

  SHFILEINFOA info;
  // With SHGFI_ATTR_SPECIFIED the field is input and output: it names the bits asked for and comes
  // back with those the item has. It is therefore set again before the second call.
  info.dwAttributes = SFGAO_FOLDER | SFGAO_STREAM;
  ASSERT_TRUE(SHGetFileInfoA((Folder / "docs/sub").c_str(), 0, &info, sizeof info,
                             SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED));
  EXPECT_EQ(info.dwAttributes, DWORD(SFGAO_FOLDER));
  info.dwAttributes = SFGAO_FOLDER | SFGAO_STREAM;
  ASSERT_TRUE(SHGetFileInfoA((Folder / "docs/a.txt").c_str(), 0, &info, sizeof info,
                             SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED));
  EXPECT_EQ(info.dwAttributes, DWORD(SFGAO_STREAM));
}

TEST_F(ShellFileInfoTest, IconsOfTheirSizeNewEachTimeOwnImagesWhereThereAreAny) {
  // COLORREF keeps red in the low byte, unlike the 0xRRGGBB numbers given to IconFile and
  // ProgramImage; the RGB macro hides the difference.
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  const struct {
    const char* name;
    UINT flags;
    int size;
    bool own;
    COLORREF colour;
  } cases[] = {
      {"red.ico", SHGFI_SMALLICON, 16, true, red},
      {"red.ico", SHGFI_LARGEICON, 32, true, red},
      {"blue.exe", SHGFI_SMALLICON, 16, true, blue},
      {"red.ico", SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES, 16, false, 0},
      {"a.txt", SHGFI_SMALLICON, 16, false, 0},
      {"tool.EXE", SHGFI_LARGEICON, 32, false, 0},  // "MZ" missing: the shell's program icon
      {"sub", SHGFI_SMALLICON | SHGFI_OPENICON, 16, false, 0},
  };
  for (const auto& c : cases) {
    SHFILEINFOA first, second;
    // The same request is made twice while both icons are alive. A shared or cached handle would
    // show up as equal, and the caller destroying it would spoil it for others.
    Info(Folder / "docs/" + c.name, SHGFI_ICON | c.flags, &first);
    Info(Folder / "docs/" + c.name, SHGFI_ICON | c.flags, &second);
    ASSERT_NE(first.hIcon, HICON(0)) << c.name;
    EXPECT_NE(first.hIcon, second.hIcon) << "each caller destroys its own";
    EXPECT_EQ(WidthOf(first.hIcon), c.size) << c.name;
    const COLORREF centre = CentreOf(first.hIcon, c.size);
    if (c.own)
      EXPECT_EQ(centre, c.colour) << c.name;
    else
      EXPECT_TRUE(centre != red && centre != blue) << c.name;
    EXPECT_TRUE(DestroyIcon(first.hIcon));
    EXPECT_TRUE(DestroyIcon(second.hIcon));
  }
  // The loop above can't tell an open folder from a closed one, so here both are drawn and
  // compared at one pixel.
  SHFILEINFOA folder, open;
  Info(Folder / "docs/sub", SHGFI_ICON | SHGFI_SMALLICON, &folder);
  Info(Folder / "docs/sub", SHGFI_ICON | SHGFI_SMALLICON | SHGFI_OPENICON, &open);
  HDC dc = CreateCompatibleDC(0);
  HBITMAP a = CreateBitmap(16, 16, 1, 32, nullptr), b = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, a);
  DrawIconEx(dc, 0, 0, folder.hIcon, 16, 16, 0, 0, DI_NORMAL);
  const COLORREF closedPixel = GetPixel(dc, 8, 10);
  // Selecting the second bitmap also releases the first, so the context can be reused for the
  // second picture.
  SelectObject(dc, b);
  DrawIconEx(dc, 0, 0, open.hIcon, 16, 16, 0, 0, DI_NORMAL);
  EXPECT_NE(GetPixel(dc, 8, 10), closedPixel) << "the open folder is another picture";
  SelectObject(dc, old);
  DeleteObject(a);
  DeleteObject(b);
  DeleteDC(dc);
  DestroyIcon(folder.hIcon);
  DestroyIcon(open.hIcon);
}

}  // namespace
