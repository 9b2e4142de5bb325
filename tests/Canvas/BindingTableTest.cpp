// The whole binding table of drawlib: its 325 records in the fixed order of
// the groups, each group with its number of records and its class (or its
// functions, in their order), then the all-zero record. The table is the
// loaded module's (ordinal 3); the groups are this program's own copy of
// the records, so signatures are compared, not handler addresses.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "DrawBindings.h"
#include "DrawSupport.h"

using namespace drawtest;

namespace {

struct GroupShape {
  const char* name;
  std::vector<ZkBindingGroup> parts;  // the group's records, file by file
  int records;
  // Each record begins with prefixes[0], or for groups of functions with
  // its own prefix in order (the last prefix covers the rest of the group).
  std::vector<std::string> prefixes;
};

std::vector<GroupShape> Groups() {
  return {
      {"MHandle", {MHandleBindings()}, 2, {"MHandle::"}},
      {"Canvas",
       {CanvasBindings(), CanvasTextBindings(), CanvasMetaFileBindings(), CanvasPrinterBindings()},
       120,
       {"Canvas::"}},
      {"Region", {RegionBindings()}, 18, {"Region::"}},
      {"MBmp", {MBmpBindings()}, 38, {"MBmp::"}},
      {"MDirectBmp", {MDirectBmpBindings()}, 8, {"MDirectBmp::"}},
      {"MFont", {MFontBindings()}, 16, {"MFont::"}},
      {"BGColor", {BGColorBindings()}, 15, {"BGColor::"}},
      {"CreateNewBgPattern", {CreateNewBgPatternBindings()}, 1, {"CreateNewBgPattern("}},
      {"FGColor", {FGColorBindings()}, 14, {"FGColor::"}},
      {"MetaFile", {MetaFileBindings()}, 12, {"MetaFile::"}},
      {"Palette", {PaletteBindings()}, 5, {"Palette::"}},
      {"MPalette", {MPaletteBindings()}, 13, {"MPalette::"}},
      {"ColorRef", {ColorRefBindings()}, 10, {"ColorRef::"}},
      {"MIcon", {MIconBindings()}, 12 + 3, {"MIcon::"}},
      {"MCursor", {MCursorBindings()}, 14 + 3, {"MCursor::"}},
      {"stretching",
       {StretchBindings()},
       12,
       {"Stretch_Byte(", "Stretch_Word(", "Stretch_RGB(", "QStretch_Byte(", "QStretch_Word(", "QStretch_RGB(",
        "Stretch2To1_Byte(", "Stretch2To1_Word(", "Stretch2To1_RGB(", "Stretch2To21_Byte(", "Stretch2To21_Word(",
        "Stretch2To21_RGB("}},
      {"pixel widths",
       {PixelWidthBindings()},
       6,
       {"Byte3ToByte(", "ByteToByte3(", "ByteToByte3Ex(", "Byte2ToByte(", "ByteToByte2(", "WordToWord2("}},
      {"String pixels",
       {StringPixelBindings()},
       3,
       {"String::IsGrayDIBits(", "String::FindMin(", "String::FindMax("}},
  };
}

bool StartsWith(const char* text, const std::string& prefix) {
  return text && strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

TEST(BindingTableTest, EachGroupHasItsNumberOfRecords) {
  int total = 0;
  for (const GroupShape& g : Groups()) {
    int n = 0;
    for (const ZkBindingGroup& part : g.parts) n += part.Count;
    EXPECT_EQ(n, g.records) << g.name;
    total += n;
  }
  EXPECT_EQ(total, 325);
}

TEST(BindingTableTest, TheTableIsTheGroupsInTheirOrderThenTheNullRecord) {
  const CFuncDef* table = Table();
  size_t at = 0;
  for (const GroupShape& g : Groups()) {
    size_t inGroup = 0;
    for (const ZkBindingGroup& part : g.parts) {
      for (int i = 0; i < part.Count; ++i, ++at, ++inGroup) {
        ASSERT_NE(table[at].Signature, nullptr) << g.name << " record " << inGroup;
        EXPECT_NE(table[at].Handler, nullptr) << table[at].Signature;
        EXPECT_STREQ(table[at].Signature, part.Records[i].Signature) << g.name << " record " << inGroup;
        const std::string& prefix = g.prefixes[inGroup < g.prefixes.size() ? inGroup : g.prefixes.size() - 1];
        // The icon and cursor groups end with their three file functions.
        bool fileFunction = (g.name == std::string("MIcon") || g.name == std::string("MCursor")) &&
                            inGroup >= size_t(g.records - 3);
        if (!fileFunction)
          EXPECT_TRUE(StartsWith(table[at].Signature, prefix)) << g.name << ": " << table[at].Signature;
      }
    }
  }
  EXPECT_EQ(at, 325u);
  EXPECT_EQ(table[at].Handler, nullptr);
  EXPECT_EQ(table[at].Signature, nullptr);
}

TEST(BindingTableTest, TheIconAndCursorGroupsEndWithTheirFileFunctions) {
  const struct {
    ZkBindingGroup group;
    const char* functions[3];
  } cases[] = {
      {MIconBindings(), {"LoadMIcons(", "LoadMIconsFromBuffer(", "SaveMIcons("}},
      {MCursorBindings(), {"LoadMCursors(", "LoadMCursorsFromBuffer(", "SaveMCursors("}},
  };
  for (const auto& c : cases) {
    ASSERT_GE(c.group.Count, 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(StartsWith(c.group.Records[c.group.Count - 3 + i].Signature, c.functions[i]))
          << c.group.Records[c.group.Count - 3 + i].Signature;
  }
}

}  // namespace
