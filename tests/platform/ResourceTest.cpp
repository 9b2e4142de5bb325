// Resources behind an image: the section's layout and its parser (damaged
// sections are refused), the footer that carries it at the end of a module
// file, and FindResourceA over a real module that carries one.
//
// The real module is a copy of the container zktestlib.so built beside this
// program: an ordinary shared object whose file ends in a resource section.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/winresource.h"

namespace {

using zk::ResourceItem;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Sets the text fields and leaves TypeID and NameID at their defaults. Describe tells a text from
// an identifier by whether the string is empty, so an empty type or name passed here would be
// shown as a number.
ResourceItem Text(const std::string& type, const std::string& name, const std::string& data, uint16_t language = 0) {
  ResourceItem item;
  item.Type = type;
  item.Name = name;
  item.Language = language;
  item.Data = Bytes(data);
  return item;
}

ResourceItem Ids(uint32_t type, uint32_t name, const std::string& data) {
  ResourceItem item;
  item.TypeID = type;
  item.NameID = name;
  item.Data = Bytes(data);
  return item;
}

// Gives one line per item, such as "ZK_FILE/ZKA/1049=a", or "#10/#2/0=two" for identifiers. A text
// "#123" and the identifier 123 print alike, so a test that must tell them apart has to go by the
// order of the items.
std::string Describe(const ResourceItem& item) {
  std::string type = item.Type.empty() ? "#" + std::to_string(item.TypeID) : item.Type;
  std::string name = item.Name.empty() ? "#" + std::to_string(item.NameID) : item.Name;
  return type + "/" + name + "/" + std::to_string(item.Language) + "=" +
         std::string(item.Data.begin(), item.Data.end());
}

// A helper that returns a value cannot use ASSERT_TRUE, so a failed parse is recorded and the
// caller goes on with whatever items were filled in.
std::vector<std::string> Parsed(const std::vector<uint8_t>& section) {
  std::vector<ResourceItem> items;
  EXPECT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items));
  std::vector<std::string> described;
  for (const ResourceItem& item : items) described.push_back(Describe(item));
  return described;
}

// Puts the number together from its lowest byte up, whatever the host's byte order. The index is
// not checked: at + 3 must lie inside the vector.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}
// The inverse of U32: 0x80000018 is stored as 18 00 00 80. The vector must already reach past at +
// 3, as nothing is resized.
void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(v >> (8 * i));
}
void SetU16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
  bytes[at] = uint8_t(v);
  bytes[at + 1] = uint8_t(v >> 8);
}

// ---------------------------------------------------------------- sections

TEST(ResourceSection, RoundTripSortsTextNamesFirstThenIdentifiers) {
  const std::vector<ResourceItem> items = {
      Ids(10, 7, "seven"),
      Text("zk_file", "zkb", "b"),
      Ids(10, 2, "two"),
      Text("ZK_FILE", "ZKA", "a", 1049),
      Text("zk_file", "ZKA", "a0"),
      Text("ZK_PROJECT", "Project", "list"),
      Text("ZK_FILE", "#123", "numbered"),
      Ids(3, 1, ""),
  };
  // Texts come back in capitals and ahead of identifiers. "#123" follows ZKB although '#' sorts
  // before 'Z' as a character, so it was stored as the identifier 123. Identifiers sort by number
  // (2 before 7, 3 before 10), equal names by language (0 before 1049), and an item with empty
  // data is kept.
  EXPECT_EQ(Parsed(zk::BuildResourceSection(items)),
            (std::vector<std::string>{"ZK_FILE/ZKA/0=a0", "ZK_FILE/ZKA/1049=a", "ZK_FILE/ZKB/0=b",
                                      "ZK_FILE/#123/0=numbered", "ZK_PROJECT/PROJECT/0=list", "#3/#1/0=",
                                      "#10/#2/0=two", "#10/#7/0=seven"}));
}

TEST(ResourceSection, LaterItemOfTheSameKeyReplacesTheEarlier) {
  // Keys are compared without regard to case, so T/n and t/N are one resource in language 0.
  EXPECT_EQ(Parsed(zk::BuildResourceSection({Text("T", "n", "old"), Text("t", "N", "new")})),
            (std::vector<std::string>{"T/N/0=new"}));
}

TEST(ResourceSection, EmptySectionHasARootWithoutEntries) {
  std::vector<uint8_t> section = zk::BuildResourceSection({});
  // Sixteen bytes are one directory header; its two entry counts, at 12 and 14, are zero.
  EXPECT_EQ(section, std::vector<uint8_t>(16, 0));
  EXPECT_TRUE(Parsed(section).empty());
}

// One text type "T", one text name "N", language 0, data "abc": the root
// and its entry (0-23), the type's directory (24-47), the name's (48-71),
// the data entry (72-87), the texts "T" (88) and "N" (92), the data (96).
TEST(ResourceSection, LayoutOfOneResource) {
  std::vector<uint8_t> section = zk::BuildResourceSection({Text("T", "N", "abc")});
  // The data ends at 96 + 3 = 99, and the section is filled up to 104, a multiple of eight.
  ASSERT_EQ(section.size(), 104u);
  // Reads two 16-bit counts at once: named entries in the low half, identifiers in the high half.
  EXPECT_EQ(U32(section, 12), 1u) << "one named entry, no identifiers";
  // An entry is two 32-bit fields. The high bit of the first marks an offset to a text rather than
  // an identifier; the high bit of the second marks a further directory rather than a data entry.
  EXPECT_EQ(U32(section, 16), 0x80000000u | 88);
  EXPECT_EQ(U32(section, 20), 0x80000000u | 24);
  EXPECT_EQ(U32(section, 40), 0x80000000u | 92);
  EXPECT_EQ(U32(section, 44), 0x80000000u | 48);
  EXPECT_EQ(U32(section, 64), 0u);
  // No high bit here, so the language entry ends the descent at the data entry at 72, which holds
  // the data's offset and then its size.
  EXPECT_EQ(U32(section, 68), 72u);
  EXPECT_EQ(U32(section, 72), 96u);
  EXPECT_EQ(U32(section, 76), 3u);
  EXPECT_EQ(U32(section, 88), 0x00540001u) << "length 1, then 'T' as UTF-16";
  EXPECT_EQ(U32(section, 92), 0x004e0001u);
  EXPECT_EQ(std::string(section.begin() + 96, section.begin() + 99), "abc");
}

// One field to overwrite in a sound section: value goes to byte offset at, cut to 16 bits when
// word is set.
struct Damage {
  const char* what;
  size_t at;
  uint32_t value;
  bool word;  // a 16-bit field
};

TEST(ResourceSection, DamagedSectionsAreRefused) {
  const std::vector<uint8_t> sound = zk::BuildResourceSection({Text("T", "N", "abc")});
  ASSERT_EQ(sound.size(), 104u);
  // The offsets belong to the 104-byte layout checked in LayoutOfOneResource. Several values miss
  // narrowly or would wrap: data at 102 with size 3 ends at 105, and 96 + 0xffffffff is 95 in 32
  // bits, so a plain 32-bit sum would pass a range check. A directory at 100 needs 16 bytes for
  // its header and would end at 116.
  const Damage cases[] = {
      {"huge count of root entries", 12, 0xffff, true},
      {"identifier count beyond the bytes", 14, 20, true},
      {"data beyond the end", 72, 102, false},
      {"huge data size", 76, 0xffffffffu, false},
      {"data entry beyond the end", 68, 100, false},
      {"name text beyond the end", 92, 60, true},
      {"name text offset beyond the end", 40, 0x80000000u | 200, false},
      {"directory reached twice (a loop)", 44, 0x80000000u | 0, false},
      {"data where a directory belongs", 20, 72, false},
      {"directory where data belongs", 68, 0x80000000u | 24, false},
      {"directory beyond the end", 20, 0x80000000u | 100, false},
  };
  for (const Damage& c : cases) {
    std::vector<uint8_t> damaged = sound;
    if (c.word)
      SetU16(damaged, c.at, uint16_t(c.value));
    else
      SetU32(damaged, c.at, c.value);
    // Starts with one stale item, so that the check below proves a refusal empties the list.
    std::vector<ResourceItem> items(1);
    EXPECT_FALSE(zk::ParseResourceSection(damaged.data(), damaged.size(), items)) << c.what;
    EXPECT_TRUE(items.empty()) << c.what;
  }
  // The cuts fall at nothing at all, one byte short of the root's header (16), one short of its
  // entry (24), inside the name's directory (48-71), and one byte short of the data's end (99).
  for (size_t size : {0u, 15u, 23u, 70u, 98u}) {
    std::vector<ResourceItem> items;
    EXPECT_FALSE(zk::ParseResourceSection(sound.data(), size, items)) << "cut to " << size;
  }
}

// Many leaves sharing one data entry would describe more data than the
// section holds.
TEST(ResourceSection, SharedDataIsRefused) {
  std::vector<uint8_t> section = zk::BuildResourceSection({Text("T", "A", "abcdefgh"), Text("T", "B", "ijklmnop")});
  std::vector<ResourceItem> items;
  ASSERT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items));
  // The second name's language entry points at the first name's data entry.
  const uint32_t firstLanguageDir = U32(section, 24 + 16 + 4) & 0x7fffffffu;
  // The type's directory is at 24; 16 skips its header, 8 the first name's entry, and 4 reaches
  // the offset field. The mask takes off the directory bit.
  const uint32_t secondLanguageDir = U32(section, 24 + 16 + 8 + 4) & 0x7fffffffu;
  SetU32(section, secondLanguageDir + 16 + 4, U32(section, firstLanguageDir + 16 + 4));
  ASSERT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items))
      << "two leaves sharing eight bytes still fit the section";
  // Data that nearly fills the section, shared by forty leaves, does not.
  std::vector<ResourceItem> many;
  // Numbers from 100 to 139 have the same width, so the sorted names keep the order of creation.
  for (int i = 0; i < 40; i++) many.push_back(Text("T", "N" + std::to_string(100 + i), std::string(40, 'x')));
  section = zk::BuildResourceSection(many);
  const uint32_t typeDir = U32(section, 20) & 0x7fffffffu;
  const uint32_t dataEntry = U32(section, (U32(section, typeDir + 16 + 4) & 0x7fffffffu) + 16 + 4);
  // Stretches the first item's data to one byte before the section's end. That range is valid by
  // itself, so the refusal has to come from the sum over the leaves.
  SetU32(section, dataEntry + 4, uint32_t(section.size()) - U32(section, dataEntry) - 1);
  // Starts at 1 because the first name already leads to this data entry.
  for (int i = 1; i < 40; i++) {
    uint32_t languageDir = U32(section, typeDir + 16 + 8 * i + 4) & 0x7fffffffu;
    SetU32(section, languageDir + 16 + 4, dataEntry);
  }
  EXPECT_FALSE(zk::ParseResourceSection(section.data(), section.size(), items));
}

// ---------------------------------------------------------------- images

class ImageTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can index back from
  // the end of Image without checking its size.
  void SetUp() override {
    Image = ReadFile(ProgramFolder() + "zktestlib.so");
    ASSERT_GT(Image.size(), 1000u) << "zktestlib.so is built beside the tests";
  }

  // A copy of the container under a name of its own.
  std::string Copy(const std::string& name) {
    Folder.Write(name, Image);
    return Folder / name;
  }

  TempFolder Folder;
  // The container's bytes as built, the yardstick for what a rewrite must leave unchanged.
  std::string Image;
};

TEST_F(ImageTest, WriteReplaceAndRemoveKeepTheImage) {
  const std::string path = Copy("image.so");
  std::vector<uint8_t> section;
  ASSERT_TRUE(zk::ReadImageResources(path.c_str(), section));
  ASSERT_FALSE(section.empty()) << "the container carries its modules";

  // A null section of size 0 removes both the section and its footer.
  ASSERT_TRUE(zk::WriteImageResources(path.c_str(), nullptr, 0));
  const std::string bare = ReadFile(path);
  EXPECT_EQ(bare, Image.substr(0, bare.size()));
  // The file is image, section and footer with nothing between them. This uses the section read
  // before the removal, so it must stay ahead of the next read, which empties it.
  EXPECT_EQ(bare.size() + section.size() + ZK_RESOURCE_FOOTER_SIZE, Image.size());
  ASSERT_TRUE(zk::ReadImageResources(path.c_str(), section));
  EXPECT_TRUE(section.empty());
  EXPECT_TRUE(zk::WriteImageResources(path.c_str(), nullptr, 0)) << "removing nothing";
  EXPECT_EQ(ReadFile(path), bare);

  std::vector<uint8_t> first = zk::BuildResourceSection({Text("T", "N", "first")});
  ASSERT_TRUE(zk::WriteImageResources(path.c_str(), first.data(), first.size()));
  std::vector<uint8_t> second = zk::BuildResourceSection({Text("T", "N", "second, longer")});
  // Writing over an existing section must replace it: the size checked below has room for the
  // second section alone.
  ASSERT_TRUE(zk::WriteImageResources(path.c_str(), second.data(), second.size()));
  const std::string written = ReadFile(path);
  ASSERT_EQ(written.size(), bare.size() + second.size() + ZK_RESOURCE_FOOTER_SIZE);
  EXPECT_EQ(written.substr(0, bare.size()), bare);
  // The footer is 16 bytes: the section's offset, its size, then an eight-byte mark. The offset
  // equals the bare image's size, as the section starts right where the image ends.
  std::string footer = written.substr(written.size() - ZK_RESOURCE_FOOTER_SIZE);
  const uint32_t offset = uint32_t(bare.size()), size = uint32_t(second.size());
  EXPECT_EQ(footer.substr(0, 8), std::string(reinterpret_cast<const char*>(&offset), 4) +
                                     std::string(reinterpret_cast<const char*>(&size), 4));
  // The length is given because the mark ends in two zero bytes, which a plain C string would
  // lose.
  EXPECT_EQ(footer.substr(8), std::string("ZKRSRC\0\0", 8));
  ASSERT_TRUE(zk::ReadImageResources(path.c_str(), section));
  EXPECT_EQ(section, second);

  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, 0u);
  // Shows that the rewritten file still loads as a library with working exports, not just as a
  // carrier of resources.
  EXPECT_NE(GetProcAddress(module, ZK_ORDINAL(2)), nullptr);
  HRSRC found = FindResourceA(module, "n", "t");
  ASSERT_NE(found, 0u);
  EXPECT_EQ(SizeofResource(module, found), 14u);
  // Resource data has no terminating zero, so the string is built with its length of 14.
  EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module, found))), 14), "second, longer");
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ImageTest, DamagedFooterIsRefusedAndTheFileLeftAlone) {
  const std::string path = Copy("damaged.so");
  std::string bytes = Image;
  // The footer's first byte is the low byte of the offset, so flipping its lowest bit moves the
  // offset by one while size and mark stay right.
  bytes[bytes.size() - 16] ^= 1;  // the section's offset
  Folder.Write("damaged.so", bytes);
  // Three stale bytes prove that a refused read clears the output.
  std::vector<uint8_t> section(3);
  EXPECT_FALSE(zk::ReadImageResources(path.c_str(), section));
  EXPECT_TRUE(section.empty());
  std::vector<uint8_t> other = zk::BuildResourceSection({Text("T", "N", "x")});
  EXPECT_FALSE(zk::WriteImageResources(path.c_str(), other.data(), other.size()));
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_FALSE(zk::ReadImageResources((Folder / "missing.so").c_str(), section));
  EXPECT_FALSE(zk::WriteImageResources((Folder / "missing.so").c_str(), other.data(), other.size()));
}

// One call of FindResourceA and its expected outcome. The error is compared only when data is
// null.
struct Lookup {
  const char* what;
  LPCSTR name;
  LPCSTR type;
  const char* data;  // null: not found, with the error
  DWORD error;
};

TEST_F(ImageTest, FindResourceByTextIdentifierAndNumberText) {
  const std::string path = Copy("lookup.so");
  std::vector<uint8_t> section = zk::BuildResourceSection({
      Text("ZK_FILE", "ZKMODULE", "module"),
      Text("ZK_FILE", "ZKMODULE", "russian", 1049),
      Ids(10, 123, "rcdata"),
      Text("My_Type", "#7", "seven"),
  });
  ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, 0u);
  // A "#" before digits makes a text equal to an identifier, both in the query ("#123") and in
  // storage ("#7"); "123" without it stays a text and finds nothing. ZKMODULE exists in languages
  // 0 and 1049, and the language 0 data is expected. A missing type and a missing name give
  // different errors.
  const Lookup cases[] = {
      {"exact text", "ZKMODULE", "ZK_FILE", "module", 0},
      {"small letters", "zkmodule", "zk_file", "module", 0},
      {"identifiers", MAKEINTRESOURCEA(123), RT_RCDATA, "rcdata", 0},
      {"number texts", "#123", "#10", "rcdata", 0},
      {"a number text stored", MAKEINTRESOURCEA(7), "MY_TYPE", "seven", 0},
      {"missing name", "ZKOTHER", "ZK_FILE", nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"missing identifier", MAKEINTRESOURCEA(124), RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"missing type", "ZKMODULE", "ZK_PROJECT", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"text is no identifier", "123", RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Lookup& c : cases) {
    // Cleared so that an error left by an earlier case cannot satisfy the check.
    SetLastError(0);
    HRSRC found = FindResourceA(module, c.name, c.type);
    if (!c.data) {
      EXPECT_EQ(found, 0u) << c.what;
      EXPECT_EQ(GetLastError(), c.error) << c.what;
      continue;
    }
    ASSERT_NE(found, 0u) << c.what;
    const DWORD size = SizeofResource(module, found);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(bytes, nullptr) << c.what;
    EXPECT_EQ(std::string(bytes, size), c.data) << c.what;
  }
  // A handle of another module, or none at all, is refused.
  HRSRC found = FindResourceA(module, "ZKMODULE", "ZK_FILE");
  EXPECT_EQ(LoadResource(module + 1, found), 0u);
  EXPECT_EQ(SizeofResource(module, found + 1), 0u);
  // FreeResource reports success as FALSE, the reverse of FreeLibrary below.
  EXPECT_EQ(FreeResource(LoadResource(module, found)), FALSE);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ImageTest, ModuleWithoutResources) {
  const std::string path = Copy("bare.so");
  ASSERT_TRUE(zk::WriteImageResources(path.c_str(), nullptr, 0));
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, 0u);
  SetLastError(0);
  EXPECT_EQ(FindResourceA(module, "ZKMODULE", "ZK_FILE"), 0u);
  // A module with no section at all has its own error, apart from those for a missing type or
  // name.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));
  SetLastError(0);
  // The single LoadLibraryA was matched by FreeLibrary, so the old handle must now be refused as
  // invalid rather than searched.
  EXPECT_EQ(FindResourceA(module, "ZKMODULE", "ZK_FILE"), 0u) << "a freed module";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
