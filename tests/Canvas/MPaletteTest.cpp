// The native palette: the screen palette on both screen depths, the empty
// one, palettes of colours and of pixels, copies, entries and the nearest
// index.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "MPalette.h"

namespace {

class MPaletteTest : public testing::Test {
 protected:
  void TearDown() override { ZkSetScreenMode(32, 96); }
};

// COLORREF order is 0x00BBGGRR, so 0x0000FF is red. These fill the last 20 entries, 236 to 255,
// both of the screen palette and of one computed from pixels.
const COLORREF kStaticsAt236[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                    0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                                    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

TEST_F(MPaletteTest, ScreenPaletteIsTheCubeThenTheStatics) {
  struct Case {
    int bpp;
    int32_t def;
  } cases[] = {{32, 1}, {8, 0}};  // a true-colour screen has no palette: the stand-in
  for (const Case& c : cases) {
    ZkSetScreenMode(c.bpp, 96);
    MPalette pal;
    ASSERT_TRUE(pal.IsHandle()) << c.bpp;
    EXPECT_EQ(pal.GetType(), TYPE_PALETTE);
    EXPECT_EQ(pal.GetNumColors(), 256) << c.bpp;
    EXPECT_EQ(pal.IsDef(), c.def) << c.bpp;
    EXPECT_EQ(pal.GetRGB(0), 0x000000u);
    // Red moves fastest: the index is red + 8 * green + 64 * blue, with steps of 0x20, 0x20 and
    // 0x40. Entry 235 is 3 + 8 * 5 + 64 * 3, hence 0xC0A060, and the cube is cut off there to
    // leave room for the statics.
    EXPECT_EQ(pal.GetRGB(1), 0x000020u);
    EXPECT_EQ(pal.GetRGB(8), 0x002000u);
    EXPECT_EQ(pal.GetRGB(64), 0x400000u);
    EXPECT_EQ(pal.GetRGB(235), 0xC0A060u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pal.GetRGB(236 + i), kStaticsAt236[i]) << i;
    // An index outside the palette gives 0, the same value as black, so a caller can't tell the
    // two apart from the result.
    EXPECT_EQ(pal.GetRGB(256), 0u);
    EXPECT_EQ(pal.GetRGB(-1), 0u);
  }
}

// Without memory for the entries the object has no palette, and nothing is
// reported.
TEST_F(MPaletteTest, NoMemoryLeavesNoPalette) {
  // Armed just before the constructor, so the palette's own allocation is the one that fails. It
  // is armed again below for the constructor that takes colours.
  ZkFailNthGlobalAlloc(1);
  MPalette screen;
  EXPECT_FALSE(screen.IsHandle());
  EXPECT_EQ(screen.GetRGB(0), 0u);
  const COLORREF colours[2] = {1, 2};
  ZkFailNthGlobalAlloc(1);
  MPalette two(colours, 2);
  EXPECT_FALSE(two.IsHandle());
  // Without a palette the search still answers 0, which is also a valid index; IsHandle is what
  // tells the difference.
  EXPECT_EQ(two.GetIndex(1), 0);
  MPalette after(colours, 2);  // the next allocation succeeds again
  EXPECT_EQ(after.GetRGB(1), 2u);
}

TEST_F(MPaletteTest, EmptyPaletteIsMarkedDefault) {
  MPalette pal(PAL_EMPTY);
  EXPECT_EQ(pal.GetNumColors(), 0);
  EXPECT_EQ(pal.IsDef(), 1);
  // The sevens show that nothing is written when there are no entries to give.
  COLORREF out[4] = {7, 7, 7, 7};
  EXPECT_EQ(pal.GetRGBPalette(out, 4), 0);
  EXPECT_EQ(out[0], 7u);
  EXPECT_EQ(pal.GetRGB(0), 0u);
}

TEST_F(MPaletteTest, ColoursEntriesAndTheNearestIndex) {
  const COLORREF colours[6] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0xFFFFFF};
  MPalette pal(colours, 6);
  EXPECT_EQ(pal.GetNumColors(), 6);
  EXPECT_EQ(pal.IsDef(), 0);
  EXPECT_EQ(pal.GetRGB(5), 0xFFFFFFu);
  EXPECT_EQ(pal.GetRGB(6), 0u);  // the count itself is outside
  COLORREF out[8] = {};
  // The result is the smaller of the buffer's size and the palette's count: 6 for room for 8, 2
  // for room for 2.
  EXPECT_EQ(pal.GetRGBPalette(out, 8), 6);
  EXPECT_EQ(std::vector<COLORREF>(out, out + 6), std::vector<COLORREF>(colours, colours + 6));
  EXPECT_EQ(pal.GetRGBPalette(out, 2), 2);
  // None of these is an exact entry. 0x707070 is 0x10 per channel from the grey at 4 and much
  // further from the rest. The last has 0x02 in its top byte, the PALETTERGB mark, which must not
  // count in the comparison.
  struct Near {
    COLORREF colour;
    int32_t index;
  } nears[] = {{0x0000F0, 1}, {0x707070, 4}, {0xF0F0F0, 5}, {0x020202, 0}, {0x02FF0000, 3}};
  for (const Near& n : nears) EXPECT_EQ(pal.GetIndex(n.colour), n.index) << std::hex << n.colour;
  const COLORREF two[2] = {0x123456, 0x654321};
  // Start 3, count 2: entries 3 and 4 change, while 5 and the palette's length stay as they were.
  pal.SetEntries(two, 3, 2);
  const COLORREF after[6] = {0x000000, 0x0000FF, 0x00FF00, 0x123456, 0x654321, 0xFFFFFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pal.GetRGB(i), after[i]) << i;
  EXPECT_EQ(pal.GetNumColors(), 6);
}

// Copies make palettes of their own: the source may die first, and the
// copy's handle is a different one.
TEST_F(MPaletteTest, CopiesOwnTheirPalettesAndKeepTheFlag) {
  MPalette* source = new MPalette(PAL_SCREEN);
  ASSERT_EQ(source->IsDef(), 1);
  MPalette copy(*source);
  // Starts with no colours, so the 256 entries checked later can only come from the assignment.
  MPalette assigned(PAL_EMPTY);
  assigned = *source;
  EXPECT_NE(copy.GetHandle(), source->GetHandle());
  EXPECT_NE(assigned.GetHandle(), source->GetHandle());
  delete source;
  for (MPalette* p : {&copy, &assigned}) {
    EXPECT_EQ(p->IsDef(), 1);
    EXPECT_EQ(p->GetNumColors(), 256);
    EXPECT_EQ(p->GetRGB(255), 0xFFFFFFu);
    EXPECT_EQ(GetObjectType(p->GetHandle()), static_cast<DWORD>(OBJ_PAL));
  }
  assigned = assigned;  // self-assignment keeps the palette
  EXPECT_EQ(assigned.GetRGB(255), 0xFFFFFFu);
}

TEST_F(MPaletteTest, FromALogPaletteOrAHandle) {
  // LOGPALETTE declares room for a single entry, so the second one is laid out directly behind it
  // and the count of 2 covers both.
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } lp = {{0x300, 2, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}}};
  MPalette made(&lp.head);
  EXPECT_EQ(made.GetNumColors(), 2);
  EXPECT_EQ(made.IsDef(), 0);
  // PALETTEENTRY stores red, green, blue, while COLORREF has red in the low byte, so {4, 5, 6}
  // reads as 0x060504.
  EXPECT_EQ(made.GetRGB(1), 0x060504u);
  MPalette none(static_cast<const LOGPALETTE*>(nullptr));
  EXPECT_FALSE(none.IsHandle());
  HPALETTE h = CreatePalette(&lp.head);
  {
    // The inner scope destroys this palette before the caller's handle is checked, so a
    // constructor that had merely adopted h would be caught.
    MPalette copied(h, CopyOfPaletteHandle{});
    EXPECT_NE(copied.GetHandle(), h);
    EXPECT_EQ(copied.GetRGB(0), 0x030201u);
  }
  EXPECT_EQ(GetObjectType(h), static_cast<DWORD>(OBJ_PAL));  // still the caller's
  DeleteObject(h);
}

TEST_F(MPaletteTest, PaletteOfOneColourPixels) {
  // DIB rows are padded to four bytes: three pixels take 9 bytes, rounded up to 12.
  const int w = 3, h = 2, stride = 12;
  std::vector<uint8_t> bits(stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bits[y * stride + 3 * x] = 0x30;  // blue
      bits[y * stride + 3 * x + 1] = 0x20;
      bits[y * stride + 3 * x + 2] = 0x10;
    }
  MPalette pal(bits.data(), w, h);
  ASSERT_EQ(pal.GetNumColors(), 256);
  EXPECT_EQ(pal.IsDef(), 0);
  for (int i = 0; i < 236; ++i) EXPECT_EQ(pal.GetRGB(i), 0x302010u) << i;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pal.GetRGB(236 + i), kStaticsAt236[i]) << i;
  MPalette empty(static_cast<const uint8_t*>(nullptr), 0, 4);  // no pixels: black boxes
  EXPECT_EQ(empty.GetNumColors(), 256);
  EXPECT_EQ(empty.GetRGB(100), 0u);
  EXPECT_EQ(empty.GetRGB(255), 0xFFFFFFu);
}

}  // namespace
