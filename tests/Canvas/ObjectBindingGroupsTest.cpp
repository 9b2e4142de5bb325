// The binding groups of Region, MFont, Palette, MPalette and ColorRef: their
// record counts, their signatures in order, and the records that share a
// handler.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "DrawBindings.h"
#include "DrawFrame.h"

namespace {

// Walks the records from index 0 to Count - 1 and turns each signature into a std::string, so the
// comparisons below work on text and not on pointers. The order is kept: a record that is added,
// dropped or moved makes the resulting vector differ from the expected one.
std::vector<std::string> Signatures(ZkBindingGroup group) {
  std::vector<std::string> texts;
  for (int i = 0; i < group.Count; ++i) texts.push_back(group.Records[i].Signature);
  return texts;
}

TEST(ObjectBindingGroupsTest, SignaturesInTheirOrder) {
  // Position is part of the expectation. Index 2 is the destructor here, and SharedHandlers below
  // reads that record by number, so an insertion near the front has to be followed there too.
  const std::vector<std::string> region = {
      "Region::Region(void)", "Region::Region(copy)", "Region::~Region(void)",
      "Region::Polygon(refer object Vector)", "Region::Rect(refer object RECT)",
      "Region::Round(refer object RECT, number, number)", "Region::Ellipse(refer object RECT)",
      "Region::GetRect(void)", "Region::MoveTo(number, number)", "Region::IsInRegion(refer object POINT)",
      "Region::IsInRegion(refer object RECT)", "Region::Copy(refer object Region)", "Region::Reset(void)",
      "Region::==(refer object Region)", "Region::-(refer object Region)", "Region::&(refer object Region)",
      "Region::|(refer object Region)", "Region::^(refer object Region)"};
  // Sixteen records. Indexes 1 to 3 are the forms that start with a String, and index 6 is the
  // destructor; SharedHandlers relies on both places.
  const std::vector<std::string> font = {
      "MFont::MFont(void)", "MFont::MFont(refer object String, number, int)",
      "MFont::MFont(refer object String, number, int, int)",
      "MFont::MFont(refer object String, number, int, int, int)", "MFont::MFont(copy)", "MFont::MFont(int)",
      "MFont::~MFont(void)", "MFont::GetName(void)", "MFont::GetSize(void)",
      "MFont::GetSizeForCurrentMode(void)", "MFont::ToCurrentMode(void)", "MFont::SetSystemMode(void)",
      "MFont::GetAngle(void)", "MFont::GetAttr(void)", "MFont::GetCharSet(void)", "MFont::ScaleFont(int)"};
  // This list has neither a copy constructor nor a destructor, unlike those of Region, MFont and
  // MPalette, so there is no destruction handler to look for in this group.
  const std::vector<std::string> palette = {
      "Palette::Palette(void)", "Palette::Palette(refer object String, int)", "Palette::Palette(int)",
      "Palette::GetColor(int)", "Palette::SetColor(int, refer object ColorRef)"};
  const std::vector<std::string> mpalette = {
      "MPalette::MPalette(void)", "MPalette::MPalette(int)", "MPalette::MPalette(refer object String, int)",
      "MPalette::MPalette(refer object Palette)", "MPalette::MPalette(refer object Vector)",
      "MPalette::MPalette(copy)", "MPalette::~MPalette(void)", "MPalette::SetColors(int, refer object Vector)",
      "MPalette::SetColors(int, refer object ColorRef)", "MPalette::GetRGB(int)",
      "MPalette::GetIndex(refer object ColorRef)", "MPalette::GetNumColors(void)",
      "MPalette::GetRGBPalette(void)"};
  const std::vector<std::string> colorRef = {
      "ColorRef::ColorRef(void)", "ColorRef::ColorRef(number, number, number)",
      "ColorRef::SetRGB(number, number, number)", "ColorRef::GetR(void)", "ColorRef::GetG(void)",
      "ColorRef::GetB(void)", "ColorRef::SetR(number)", "ColorRef::SetG(number)", "ColorRef::SetB(number)",
      "ColorRef::Filter(number, number, number)"};
  EXPECT_EQ(Signatures(RegionBindings()), region);
  EXPECT_EQ(Signatures(MFontBindings()), font);
  EXPECT_EQ(Signatures(PaletteBindings()), palette);
  EXPECT_EQ(Signatures(MPaletteBindings()), mpalette);
  EXPECT_EQ(Signatures(ColorRefBindings()), colorRef);
}

// Fourteen handlers for sixteen MFont records: the three name forms share
// one; the destructors are the shared destruction handler.
TEST(ObjectBindingGroupsTest, SharedHandlers) {
  ZkBindingGroup font = MFontBindings();
  EXPECT_EQ(font.Records[1].Handler, font.Records[2].Handler);
  EXPECT_EQ(font.Records[1].Handler, font.Records[3].Handler);
  // Collects each handler once by a linear search. Sixteen records, of which three share one
  // handler, leave 16 - 2 = 14, so the count also proves that no other two MFont records share
  // one.
  std::vector<ZelkHandler> distinct;
  for (int i = 0; i < font.Count; ++i) {
    bool seen = false;
    for (ZelkHandler h : distinct) seen = seen || h == font.Records[i].Handler;
    if (!seen) distinct.push_back(font.Records[i].Handler);
  }
  EXPECT_EQ(distinct.size(), 14u);
  // The indexes 6, 2 and 6 are the places of the destructors in the signature lists above.
  EXPECT_EQ(font.Records[6].Handler, &DestroyDrawObject);
  EXPECT_EQ(RegionBindings().Records[2].Handler, &DestroyDrawObject);
  EXPECT_EQ(MPaletteBindings().Records[6].Handler, &DestroyDrawObject);
  // MFont is left out because its String forms share a handler on purpose. Starting j at i + 1
  // compares each pair once and never a record with itself. Groups are not compared with each
  // other, since Region and MPalette both use DestroyDrawObject. A failure prints the signature of
  // the earlier record of the pair.
  for (ZkBindingGroup g : {RegionBindings(), PaletteBindings(), MPaletteBindings(), ColorRefBindings()})
    for (int i = 0; i < g.Count; ++i)
      for (int j = i + 1; j < g.Count; ++j) EXPECT_NE(g.Records[i].Handler, g.Records[j].Handler) << g.Records[i].Signature;
}

}  // namespace
