// The resource editor of the hosts over Windows PE images and compiled
// resource files built here byte by byte: reading, the layout it writes,
// the header updates, and the damaged inputs it must refuse.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ResourceTree.h"

using zkhost::ResNode;

namespace {

// Reads four bytes at any offset, least significant first, whatever the host's byte order. The
// last byte is cast before the shift because a value of 0x80 or more shifted by 24 would not fit a
// signed int. There is no range check, so at + 3 must lie inside the vector.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return (uint16_t)(b[at] | (b[at + 1] << 8)); }
// Overwrites four bytes in place and does not grow the vector, so the buffer must already reach at
// + 3.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
// Rounds n up to a multiple of unit; an exact multiple, including 0, stays as it is. Align(0x201,
// 0x200) is 0x400 and Align(0x200, 0x200) is 0x200. The unit must not be 0.
uint32_t Align(uint32_t n, uint32_t unit) { return (n + unit - 1) / unit * unit; }

ResNode Leaf(uint32_t id, const std::string& bytes, uint32_t codePage = 0) {
  ResNode n;
  n.NameID = id;
  n.Data.assign(bytes.begin(), bytes.end());
  n.CodePage = codePage;
  return n;
}
// Builds the leaf with identifier 0 and then marks it as named by text, so ExpectSameTree also
// expects a parsed text name to come back with NameID 0.
ResNode Leaf(const std::string& name, const std::string& bytes) {
  ResNode n = Leaf(0u, bytes);
  n.NameIsText = true;
  n.NameText = name;
  return n;
}
ResNode Dir(uint32_t id) {
  ResNode n;
  n.IsDir = true;
  n.NameID = id;
  return n;
}
ResNode Dir(const std::string& name) {
  ResNode n = Dir(0u);
  n.NameIsText = true;
  n.NameText = name;
  return n;
}

// A tree of two types: ZK_FILE {MAIN, 7} and 10 {1}.
ResNode SampleTree() {
  ResNode root;
  root.IsDir = true;
  ResNode files = Dir("ZK_FILE");
  files.Named.push_back(Leaf("MAIN", "main module"));
  // The explicit length of 4 is needed because the data begins with a zero byte, at which a plain
  // literal would end. This is also the one leaf with a code page other than 0, so a round trip
  // that loses the code page shows up.
  files.Ids.push_back(Leaf(7, std::string("\0\1\2\3", 4), 1252));
  ResNode data = Dir(10);
  data.Ids.push_back(Leaf(1, "rcdata"));
  root.Named.push_back(files);
  root.Ids.push_back(data);
  return root;
}

// Compares depth first and in order, so the same children in another sequence count as a
// difference. The size checks are fatal because the loops index both lists by the size of a; a
// fatal failure leaves only the current call, and the siblings of the node are still compared.
void ExpectSameTree(const ResNode& a, const ResNode& b) {
  EXPECT_EQ(a.IsDir, b.IsDir);
  EXPECT_EQ(a.NameIsText, b.NameIsText);
  EXPECT_EQ(a.NameText, b.NameText);
  EXPECT_EQ(a.NameID, b.NameID);
  EXPECT_EQ(a.Data, b.Data);
  EXPECT_EQ(a.CodePage, b.CodePage);
  ASSERT_EQ(a.Named.size(), b.Named.size());
  ASSERT_EQ(a.Ids.size(), b.Ids.size());
  for (size_t i = 0; i < a.Named.size(); i++) ExpectSameTree(a.Named[i], b.Named[i]);
  for (size_t i = 0; i < a.Ids.size(); i++) ExpectSameTree(a.Ids[i], b.Ids[i]);
}

// A small PE32 image: .text, .rsrc holding the section bytes, and
// optionally .reloc (16 bytes of relocations) and a section behind them.
struct PE {
  // The section headers start at 0x80 + 24 + 224 = 0x178. Four of them, the most the constructor
  // adds, end at 0x218, which stays below the raw data of .text at 0x400. That data is 0x200 long,
  // so .rsrc follows it at 0x600.
  enum : uint32_t {
    kPE = 0x80,
    kOptional = kPE + 24,
    kSections = kOptional + 224,
    kFileAlign = 0x200,
    kSectionAlign = 0x1000,
    kRsrcVA = 0x2000,
    kRsrcRaw = 0x600,
  };
  std::vector<uint8_t> Bytes;
  int Count = 0;

  static uint32_t Header(int index) { return kSections + 40 * index; }
  // Offsets within a 40-byte header, as AddSection fills them: 8 virtual size, 12 address, 16 raw
  // size, 20 raw position.
  uint32_t Field(int index, int offset) const { return Get32(Bytes, Header(index) + offset); }

  // Fills the next free header and stores the new count in the file header. The order of calls
  // therefore fixes the indexes used by Field: .text is 0, .rsrc 1 and .reloc, when present, 2. A
  // name may have at most 8 characters, the width of its field; shorter ones are padded by the
  // zeros already there.
  void AddSection(const char* name, uint32_t va, uint32_t raw, uint32_t rawSize, uint32_t virtualSize) {
    uint32_t h = Header(Count++);
    memcpy(Bytes.data() + h, name, strlen(name));
    Put32(Bytes, h + 8, virtualSize);
    Put32(Bytes, h + 12, va);
    Put32(Bytes, h + 16, rawSize);
    Put32(Bytes, h + 20, raw);
    Put16(Bytes, kPE + 6, Count);
  }

  // Sizes the whole file first, as the later writes only overwrite bytes. The resource bytes must
  // have been built for kRsrcVA, since their data entries hold addresses and not offsets within
  // the section.
  PE(const std::vector<uint8_t>& rsrc, bool reloc, bool sectionBehind = false) {
    uint32_t rsrcRaw = Align((uint32_t)rsrc.size(), kFileAlign);
    uint32_t end = kRsrcRaw + rsrcRaw + (reloc ? kFileAlign : 0) + (sectionBehind ? kFileAlign : 0);
    Bytes.assign(end, 0);
    Bytes[0] = 'M';
    Bytes[1] = 'Z';
    Put32(Bytes, 60, kPE);
    memcpy(Bytes.data() + kPE, "PE\0\0", 4);
    Put16(Bytes, kPE + 4, 0x14c);
    Put16(Bytes, kPE + 20, 224);
    Put16(Bytes, kOptional, 0x10b);
    Put32(Bytes, kOptional + 8, 0x1000);
    Put32(Bytes, kOptional + 32, kSectionAlign);
    Put32(Bytes, kOptional + 36, kFileAlign);
    // Sixteen directory entries of 8 bytes behind the first 96 bytes make up the 224 bytes given
    // as the size of the optional header.
    Put32(Bytes, kOptional + 92, 16);
    AddSection(".text", 0x1000, 0x400, 0x200, 0x100);
    AddSection(".rsrc", kRsrcVA, kRsrcRaw, rsrcRaw, (uint32_t)rsrc.size());
    memcpy(Bytes.data() + kRsrcRaw, rsrc.data(), rsrc.size());
    Put32(Bytes, Directory(2), kRsrcVA);
    Put32(Bytes, Directory(2) + 4, (uint32_t)rsrc.size());
    // Addresses advance by 0x1000 and file positions by 0x200, so the two are tracked apart. With
    // 0x200 raw bytes of resources the next section gets address 0x3000 and file position 0x800.
    uint32_t nextVA = Align(kRsrcVA + rsrcRaw, kSectionAlign);
    uint32_t nextRaw = kRsrcRaw + rsrcRaw;
    if (reloc) {
      AddSection(".reloc", nextVA, nextRaw, kFileAlign, 16);
      // A recognisable pattern, 0xA0 to 0xAF, lets a test find these bytes again after the section
      // has moved.
      for (int i = 0; i < 16; i++) Bytes[nextRaw + i] = (uint8_t)(0xA0 + i);
      Put32(Bytes, Directory(5), nextVA);
      Put32(Bytes, Directory(5) + 4, 16);
      nextVA += kSectionAlign;
      nextRaw += kFileAlign;
    }
    if (sectionBehind) AddSection(".data", nextVA, nextRaw, kFileAlign, 16), nextVA += kSectionAlign;
    // The image size is the first free address behind the last section: 0x4000 when .reloc sits at
    // 0x3000 and nothing follows it.
    Put32(Bytes, kOptional + 56, nextVA);
  }

  // File position of a data directory entry, address first and size 4 bytes later. The tests use
  // index 2 for the resources and 5 for the relocations.
  static uint32_t Directory(int index) { return kOptional + 96 + 8 * index; }
};

// Builds the section for a given address, which the reader must be given again to turn data
// addresses back into offsets. The check is non-fatal because gtest's fatal assertions need a
// function returning void. The fixed 0x12345678 is what the layout test looks for at offset 4 of
// the root.
std::vector<uint8_t> Section(const ResNode& tree, uint32_t va, uint32_t entries = 0, uint32_t dirs = 0) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(zkhost::BuildResourceTree(tree, va, entries, dirs, 0x12345678, bytes));
  return bytes;
}

// ---------------------------------------------------------------- the layout

TEST(ResourceLayout, RootAreasAndLeafBlocksAreWhereTheReservationPutsThem) {
  ResNode tree = SampleTree();
  // Reserved for 3 entries and 2 directories, as the script counts say.
  std::vector<uint8_t> s = Section(tree, 0x2000, 3, 2);
  EXPECT_EQ(Get32(s, 0), 0x40000040u);
  EXPECT_EQ(Get32(s, 4), 0x12345678u);
  EXPECT_EQ(Get16(s, 8), 4);
  EXPECT_EQ(Get16(s, 12), 1);  // named types
  EXPECT_EQ(Get16(s, 14), 1);  // identifier types
  // A directory is a 16-byte header with 8 bytes for each entry, so the root with its two entries
  // ends at 32. The reservation of (3 + 2) * 24 bytes then puts the leaf area at 152.
  const uint32_t dirArea = 16 + 2 * 8;
  const uint32_t leafArea = dirArea + (3 + 2) * 24;
  EXPECT_EQ(zkhost::LeafAreaOffset(tree, 3, 2), leafArea);
  // The first type directory follows the root's entries.
  EXPECT_EQ(Get32(s, 16 + 4), dirArea | 0x80000000u);
  EXPECT_EQ(Get32(s, dirArea), 0u);
  // Its first entry (MAIN) points at the first leaf block.
  EXPECT_EQ(Get32(s, dirArea + 16 + 4), leafArea | 0x80000000u);
  // The block: a language directory with one identifier entry (language 0)
  // pointing at the data entry behind it.
  EXPECT_EQ(Get16(s, leafArea + 12), 0);
  EXPECT_EQ(Get16(s, leafArea + 14), 1);
  EXPECT_EQ(Get32(s, leafArea + 16), 0u);
  EXPECT_EQ(Get32(s, leafArea + 20), leafArea + 24);
  EXPECT_EQ(Get32(s, leafArea + 28), 11u);  // "main module"
  // The name strings follow the leaf area; the first is the type ZK_FILE.
  const uint32_t names = leafArea + 2 * 24 + 3 * 40;
  EXPECT_EQ(Get32(s, 16), names | 0x80000000u);
  // A name is a 16-bit count of characters followed by 16-bit characters, without counting a
  // terminator: 7 for ZK_FILE.
  EXPECT_EQ(Get16(s, names), 7);
  EXPECT_EQ(Get16(s, names + 2), 'Z');
  // The data of the first leaf starts at the next multiple of 4 behind the
  // names, as an address of the section.
  uint32_t data = Get32(s, leafArea + 24);
  EXPECT_EQ((data - 0x2000) % 4, 0u);
  EXPECT_EQ(std::string(s.begin() + (data - 0x2000), s.begin() + (data - 0x2000) + 11), "main module");
}

// The tree has three leaves and two type directories, so counts of 0 and 0 must give the same leaf
// area as 3 and 2. Parsing the result shows that no area has run into the next.
TEST(ResourceLayout, CountsBelowTheTreeAreRaisedSoTheAreasSuffice) {
  ResNode tree = SampleTree();
  std::vector<uint8_t> s = Section(tree, 0, 0, 0);
  ResNode back;
  ASSERT_TRUE(zkhost::ParseResourceTree(s.data(), s.size(), 0, back));
  ExpectSameTree(back, tree);
  EXPECT_EQ(zkhost::LeafAreaOffset(tree, 0, 0), zkhost::LeafAreaOffset(tree, 3, 2));
}

// Names are widened through the ANSI code page that reading narrows them
// through, so a name with a character of 0x80-0x9F (the euro sign, a
// dagger) is written as that character and reads back as it was; written
// byte by byte it came back as '?'.
TEST(ResourceLayout, TextNamesAreWidenedAsTheyAreRead) {
  ResNode root;
  root.IsDir = true;
  ResNode type = Dir(10);
  type.Named.push_back(Leaf(std::string("CAF\xC9\x80\x86"), "x"));
  root.Ids.push_back(type);
  std::vector<uint8_t> s = Section(root, 0);
  // One type directory and one leaf lie before the names. The type has a numeric identifier, so
  // the leaf's name is the first string there.
  uint32_t names = zkhost::LeafAreaOffset(root, 0, 0) + 1 * 24 + 1 * 40;
  EXPECT_EQ(Get16(s, names), 6);
  // Characters start 2 bytes behind the count and take 2 bytes each, so index 3 is the 0xC9 after
  // "CAF". It keeps its value when widened, while 0x80 and 0x86 become 0x20AC and 0x2020.
  EXPECT_EQ(Get16(s, names + 2 + 3 * 2), 0x00C9);
  EXPECT_EQ(Get16(s, names + 2 + 4 * 2), 0x20AC);
  EXPECT_EQ(Get16(s, names + 2 + 5 * 2), 0x2020);
  ResNode again;
  ASSERT_TRUE(zkhost::ParseResourceTree(s.data(), s.size(), 0, again, true));
  ASSERT_EQ(1u, again.Ids.size());
  ASSERT_EQ(1u, again.Ids[0].Named.size());
  EXPECT_EQ(std::string("CAF\xC9\x80\x86"), again.Ids[0].Named[0].NameText);
}

TEST(ResourceLayout, TreesDeeperThanTheBoundAreRefused) {
  ResNode root;
  root.IsDir = true;
  ResNode* at = &root;
  for (int i = 0; i < zkhost::kMaxResourceDepth + 2; i++) {
    at->Ids.push_back(Dir((uint32_t)i));
    // The pointer stays valid because each Ids list receives a single element; a second push_back
    // into the same list could move the node it points at.
    at = &at->Ids.back();
  }
  std::vector<uint8_t> s;
  EXPECT_FALSE(zkhost::BuildResourceTree(root, 0, 0, 0, 0, s));
}

TEST(ResourceLayout, NamesLongerThanTheirCountCanHoldAreRefused) {
  ResNode root;
  root.IsDir = true;
  // The count in front of a name has 16 bits and ends at 0xFFFF. A length of 0x10000 is the first
  // that does not fit and would be stored as 0.
  root.Named.push_back(Leaf(std::string(0x10000, 'N'), "x"));
  std::vector<uint8_t> s;
  EXPECT_FALSE(zkhost::BuildResourceTree(root, 0, 0, 0, 0, s));
}

// ---------------------------------------------------------------- reading

TEST(ResourceReading, LanguageDirectoriesOfOneLeafFoldIntoTheLeaf) {
  ResNode tree = SampleTree();
  // The section is built for the same address at which the image places it; with any other address
  // the data entries would not resolve to the leaves.
  PE image(Section(tree, PE::kRsrcVA), true);
  ResNode back;
  bool found = false;
  ASSERT_EQ(zkhost::ReadPEResources(image.Bytes, back, found), zkhost::kResOK);
  ASSERT_TRUE(found);
  ExpectSameTree(back, tree);
  EXPECT_FALSE(back.Named[0].Named[0].IsDir);

  // The control host's reading keeps the language directory.
  ResNode levels;
  // The last argument turns folding off; the call above leaves it out and gets the folded tree.
  // Here the name node stays a directory, and the leaf is its single child.
  ASSERT_EQ(zkhost::ReadPEResources(image.Bytes, levels, found, false), zkhost::kResOK);
  ASSERT_TRUE(found);
  ASSERT_TRUE(levels.Named[0].Named[0].IsDir);
  ASSERT_EQ(levels.Named[0].Named[0].Ids.size(), 1u);
  EXPECT_FALSE(levels.Named[0].Named[0].Ids[0].IsDir);
}

TEST(ResourceReading, WithoutFoldingTheLanguagesStayDirectories) {
  ResNode tree = SampleTree();
  const std::vector<uint8_t> section = Section(tree, 0);
  ResNode back;
  ASSERT_TRUE(zkhost::ParseResourceTree(section.data(), section.size(), 0, back, false));
  // Every leaf was written below a language directory of language 0.
  ResNode expected = tree;
  // Turns the sample into its unfolded form in place: every leaf becomes a directory of the same
  // name holding a copy of the leaf under identifier 0. The copy is taken before the node is
  // overwritten, or its data and code page would be lost.
  for (ResNode* type : {&expected.Named[0], &expected.Ids[0]}) {
    for (std::vector<ResNode>* list : {&type->Named, &type->Ids}) {
      for (ResNode& name : *list) {
        ResNode language = name;
        language.NameIsText = false;
        language.NameText.clear();
        language.NameID = 0;
        name = name.NameIsText ? Dir(name.NameText) : Dir(name.NameID);
        name.Ids.push_back(language);
      }
    }
  }
  ExpectSameTree(back, expected);
}

TEST(ResourceReading, ImagesWithoutResourcesOrHeaders) {
  ResNode back;
  // Starts as true so that a reader that never writes the flag fails the checks below.
  bool found = true;
  std::vector<uint8_t> notImage = {'E', 'L', 'F', 0};
  EXPECT_EQ(zkhost::ReadPEResources(notImage, back, found), zkhost::kResNotImage);
  std::vector<uint8_t> dosOnly(128, 0);
  dosOnly[0] = 'M';
  dosOnly[1] = 'Z';
  // The offset lies far beyond the 128 bytes, and adding a header size of 24 to it passes
  // 0x7FFFFFFF, so a bounds check in signed 32-bit arithmetic would overflow. The MZ mark alone
  // makes the result kResOK with nothing found, not kResNotImage.
  Put32(dosOnly, 60, 0x7FFFFFF0);  // no PE header where it points
  EXPECT_EQ(zkhost::ReadPEResources(dosOnly, back, found), zkhost::kResOK);
  EXPECT_FALSE(found);
  PE image(Section(SampleTree(), PE::kRsrcVA), false);
  // Directory entry 2 still points at the resource bytes, yet nothing is to be found: the reader
  // goes by the section's name.
  memcpy(image.Bytes.data() + PE::Header(1), ".data\0\0\0", 8);  // no .rsrc any more
  EXPECT_EQ(zkhost::ReadPEResources(image.Bytes, back, found), zkhost::kResOK);
  EXPECT_FALSE(found);
}

// Damaged sections: each case changes one field of a sound section.
struct Damage {
  const char* What;
  size_t Offset;  // of the 32-bit field in the section
  uint32_t Value;
};

class DamagedSection : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSection, IsRefused) {
  ResNode tree = SampleTree();
  std::vector<uint8_t> s = Section(tree, 0x2000, 3, 2);
  // Only this field differs from what Section built, and the parser gets the address used for
  // building, so the refusal has to come from the damage.
  Put32(s, GetParam().Offset, GetParam().Value);
  ResNode back;
  EXPECT_FALSE(zkhost::ParseResourceTree(s.data(), s.size(), 0x2000, back)) << GetParam().What;
}

// Offsets follow the layout for 3 entries and 2 directories. The first root entry is at 16, with
// its name word first and its target at 20; the top bit marks a text name or a subdirectory. The
// counts at 12 become 65535 each, far more entries than the section holds. The first leaf block is
// at 152, so its data address is at 176 and its size at 180.
INSTANTIATE_TEST_SUITE_P(
    Offsets, DamagedSection,
    ::testing::Values(
        // The first type entry pointing back at the root directory.
        Damage{"directory loop", 16 + 4, 0x80000000u},
        Damage{"directory beyond the section", 16 + 4, 0x80000000u | 0x100000},
        Damage{"name beyond the section", 16, 0x80000000u | 0x100000},
        Damage{"root counts beyond the section", 12, 0xFFFFFFFFu},
        // The data entry of the first leaf: an address before the section,
        // then a size beyond it.
        Damage{"data before the section", 16 + 2 * 8 + 5 * 24 + 24, 0x1000},
        Damage{"data size beyond the section", 16 + 2 * 8 + 5 * 24 + 28, 0x100000}),
    [](const ::testing::TestParamInfo<Damage>& info) {
      // gtest does not accept spaces in the names of parameterised tests, so "directory loop"
      // becomes "directory_loop". The cast keeps negative char values away from isalnum, for which
      // they are undefined.
      std::string name = info.param.What;
      for (char& c : name)
        if (!isalnum((unsigned char)c)) c = '_';
      return name;
    });

// ---------------------------------------------------------------- writing

ResNode BiggerTree() {
  ResNode tree = SampleTree();
  // The 3000 bytes alone need six file units of 512, where the sample's section fits into one, so
  // rewriting has to move whatever follows it in the file.
  tree.Ids[0].Ids.push_back(Leaf(2, std::string(3000, 'q')));
  return tree;
}

TEST(ResourceWriting, RelocationsMoveBehindTheNewSectionAndHeadersFollow) {
  PE image(Section(SampleTree(), PE::kRsrcVA), true);
  std::vector<uint8_t> bytes = image.Bytes;
  ResNode tree = BiggerTree();
  ASSERT_EQ(zkhost::WritePEResources(bytes, tree, 0, 0, 1), zkhost::kResOK);
  std::vector<uint8_t> section = Section(tree, PE::kRsrcVA);
  const uint32_t s = (uint32_t)section.size();
  const uint32_t raw = Align(s, 512);
  // From here on Field reads the rewritten headers, no longer the ones the constructor made.
  image.Bytes = bytes;
  EXPECT_EQ(bytes.size() % 4096, 0u);
  // The virtual size is the rounded size, while the directory entry checked below keeps the exact
  // one.
  EXPECT_EQ(image.Field(1, 8), Align(s, PE::kFileAlign));  // .rsrc VirtualSize
  EXPECT_EQ(image.Field(1, 16), raw);                      // .rsrc SizeOfRawData
  EXPECT_EQ(Get32(bytes, PE::Directory(2) + 4), s);
  const uint32_t relocRaw = PE::kRsrcRaw + raw;
  // For a raw size of 0xE00 the relocations go to file position 0x1400 and address Align(0x2E00,
  // 0x1000) = 0x3000, and the image size becomes 0x4000.
  const uint32_t relocVA = Align(PE::kRsrcVA + raw, PE::kSectionAlign);
  EXPECT_EQ(image.Field(2, 20), relocRaw);
  EXPECT_EQ(image.Field(2, 12), relocVA);
  const uint32_t imageSize = Align(relocVA + 0x200, PE::kSectionAlign);
  EXPECT_EQ(Get32(bytes, PE::kOptional + 56), imageSize);
  EXPECT_EQ(Get32(bytes, PE::Directory(5)), imageSize - PE::kSectionAlign);
  for (int i = 0; i < 16; i++) EXPECT_EQ(bytes[relocRaw + i], 0xA0 + i);
  // The added padding is counted into the initialised data.
  EXPECT_EQ(Get32(bytes, PE::kOptional + 8), 0x1000u + (raw - s));
  ResNode back;
  bool found = false;
  ASSERT_EQ(zkhost::ReadPEResources(bytes, back, found), zkhost::kResOK);
  ExpectSameTree(back, tree);
}

TEST(ResourceWriting, AnImageWithoutRelocationsGetsNone) {
  PE image(Section(SampleTree(), PE::kRsrcVA), false);
  std::vector<uint8_t> bytes = image.Bytes;
  ResNode tree = BiggerTree();
  ASSERT_EQ(zkhost::WritePEResources(bytes, tree, 0, 0, 1), zkhost::kResOK);
  const uint32_t raw = Align((uint32_t)Section(tree, PE::kRsrcVA).size(), 512);
  // Without .reloc the image ends at the first section boundary behind the resources, and the
  // relocation directory must stay empty.
  EXPECT_EQ(Get32(bytes, PE::kOptional + 56), Align(PE::kRsrcVA + raw, PE::kSectionAlign));
  EXPECT_EQ(Get32(bytes, PE::Directory(5)), 0u);
  EXPECT_EQ(Get32(bytes, PE::Directory(5) + 4), 0u);
}

// Here .data follows .reloc. The writer works on the caller's vector, so it has to refuse before
// its first change; comparing all bytes with the original catches a partial edit.
TEST(ResourceWriting, ASectionBehindTheResourcesIsRefusedAndNothingChanges) {
  PE image(Section(SampleTree(), PE::kRsrcVA), true, true);
  std::vector<uint8_t> bytes = image.Bytes;
  EXPECT_EQ(zkhost::WritePEResources(bytes, BiggerTree(), 0, 0, 1), zkhost::kResWriteError);
  EXPECT_EQ(bytes, image.Bytes);
}

TEST(ResourceWriting, ImagesThatAreNoExecutables) {
  std::vector<uint8_t> text(200, 'x');
  EXPECT_EQ(zkhost::WritePEResources(text, SampleTree(), 0, 0, 1), zkhost::kResNotImage);
  PE image(Section(SampleTree(), PE::kRsrcVA), false);
  // With this size the section headers would start more than 64 KB into a file of a few KB, so the
  // writer must check the range before it reads them.
  Put16(image.Bytes, PE::kPE + 20, 0xFFFF);  // an optional header beyond the file
  EXPECT_EQ(zkhost::WritePEResources(image.Bytes, SampleTree(), 0, 0, 1), zkhost::kResNotImage);
}

// ---------------------------------------------------------------- compiled resource files

// One record of a compiled resource file: sizes, type, name, the rest of a
// 32-byte style header, the data padded to 4.
void AddRecord(std::vector<uint8_t>& file, const std::vector<uint16_t>& type, const std::vector<uint16_t>& name,
               const std::string& data) {
  // The first 8 bytes are kept for the two sizes, which are filled in last because the header's
  // length depends on the type and name. An identifier for both gives 8 + 4 + 4 + 16 = 32 bytes.
  std::vector<uint8_t> header(8);
  for (uint16_t u : type) header.push_back((uint8_t)u), header.push_back((uint8_t)(u >> 8));
  for (uint16_t u : name) header.push_back((uint8_t)u), header.push_back((uint8_t)(u >> 8));
  while (header.size() % 4) header.push_back(0);
  header.resize(header.size() + 16, 0);  // version, flags, language, characteristics
  // The stored data size leaves out the padding, so a reader has to round up to 4 itself to reach
  // the next record.
  Put32(header, 0, (uint32_t)data.size());
  Put32(header, 4, (uint32_t)header.size());
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), data.begin(), data.end());
  while (file.size() % 4) file.push_back(0);
}

// A first unit of 0xFFFF marks a numeric type or name; Text writes the characters and a closing 0
// instead.
std::vector<uint16_t> Id(uint16_t id) { return {0xFFFF, id}; }
std::vector<uint16_t> Text(const char* text) {
  std::vector<uint16_t> u(text, text + strlen(text));
  u.push_back(0);
  return u;
}

TEST(CompiledResources, RecordsBecomeSortedTypesAndLeaves) {
  std::vector<uint8_t> file;
  // This record must leave no node behind: the numeric types counted below are 6 and 10 only.
  AddRecord(file, Id(0), Id(0), "");  // the leading empty record
  AddRecord(file, Id(10), Text("HELLO"), "abc");
  AddRecord(file, Text("ZK_FILE"), Id(3), "module");
  AddRecord(file, Id(10), Id(2), "two");
  // A record without data still makes its type and leaf. It comes after type 10 in the file but is
  // expected before it, as identifiers are sorted in ascending order.
  AddRecord(file, Id(6), Id(1), "");
  AddRecord(file, Id(10), Text("ABC"), "first");
  ResNode root;
  ASSERT_TRUE(zkhost::ParseCompiledResources(file.data(), file.size(), root));
  ASSERT_EQ(root.Named.size(), 1u);
  EXPECT_EQ(root.Named[0].NameText, "ZK_FILE");
  ASSERT_EQ(root.Ids.size(), 2u);
  EXPECT_EQ(root.Ids[0].NameID, 6u);
  const ResNode& rcdata = root.Ids[1];
  EXPECT_EQ(rcdata.NameID, 10u);
  ASSERT_EQ(rcdata.Named.size(), 2u);
  EXPECT_EQ(rcdata.Named[0].NameText, "ABC");
  EXPECT_EQ(rcdata.Named[1].NameText, "HELLO");
  EXPECT_EQ(std::string(rcdata.Named[1].Data.begin(), rcdata.Named[1].Data.end()), "abc");
  ASSERT_EQ(rcdata.Ids.size(), 1u);
  EXPECT_EQ(rcdata.Ids[0].NameID, 2u);
  EXPECT_FALSE(rcdata.Ids[0].IsDir);
}

TEST(CompiledResources, RecordsRunningPastTheFileAreRefused) {
  std::vector<uint8_t> file;
  AddRecord(file, Id(0), Id(0), "");
  AddRecord(file, Id(10), Id(1), "payload");
  // The 7 bytes of "payload" are padded to 8, so removing a single byte would cost only padding.
  // Removing 4 leaves 4 of the 7 data bytes.
  std::vector<uint8_t> cut(file.begin(), file.end() - 4);
  ResNode root;
  EXPECT_FALSE(zkhost::ParseCompiledResources(cut.data(), cut.size(), root));
  std::vector<uint8_t> unterminated = file;
  // The second record starts at 32, behind the empty one. Its header now claims 12 bytes, of which
  // 8 are the sizes, so the text A, B fills the rest without a closing 0 and the parser must not
  // read on past the header.
  Put32(unterminated, 32 + 4, 12);  // the header ends inside the type text
  unterminated[32 + 8] = 'A';
  unterminated[32 + 9] = 0;
  unterminated[32 + 10] = 'B';
  unterminated[32 + 11] = 0;
  EXPECT_FALSE(zkhost::ParseCompiledResources(unterminated.data(), unterminated.size(), root));
}

}  // namespace

namespace {

// ---------------------------------------------------------------- image files

TEST(ResourceFiles, APEFileIsRewrittenInPlaceAndReadBack) {
  // A writable array, because mkstemp replaces the X characters with the name it chose; the later
  // calls open the file by that name.
  char pattern[] = "/tmp/zkres-XXXXXX";
  int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  PE image(Section(SampleTree(), PE::kRsrcVA), true);
  ASSERT_EQ(write(fd, image.Bytes.data(), image.Bytes.size()), (ssize_t)image.Bytes.size());
  close(fd);
  ResNode tree = BiggerTree();
  EXPECT_EQ(zkhost::WriteImageFileResources(pattern, tree, 0, 0), zkhost::kResOK);
  ResNode back;
  bool found = false;
  EXPECT_EQ(zkhost::ReadImageFileResources(pattern, back, found), zkhost::kResOK);
  EXPECT_TRUE(found);
  ExpectSameTree(back, tree);
  // Once the file is gone, both readers and the writer must report an open error, so the writer
  // does not create a missing file.
  unlink(pattern);
  EXPECT_EQ(zkhost::ReadImageFileResources(pattern, back, found), zkhost::kResOpenError);
  EXPECT_EQ(zkhost::WriteImageFileResources(pattern, tree, 0, 0), zkhost::kResOpenError);
  EXPECT_EQ(zkhost::ReadCompiledResourceFile(pattern, back), zkhost::kResOpenError);
}

}  // namespace
