// Font fields to LOGFONT and back.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "FontMath.h"

namespace {

using namespace drawlib;

// Checks the arithmetic between a font's own fields (size in points, attribute bits, angle in
// degrees) and the Windows LOGFONT structure. Heights and sizes are converted in both directions,
// a structure is built from fields, and attributes and angle are read back out of one. Face names
// are copied into a fixed field with guard bytes behind it. The resolution is a plain argument, so
// no test here needs a device context.
TEST(FontMathTest, HeightsAndSizes) {
  // Size 10 gives 10 * 96 / 72 = 13.33, so -13, and at 120 it gives 16.67, so -17: the result is
  // rounded, not truncated.
  struct Case {
    int32_t size, ppi;
    LONG height;
  } cases[] = {{10, 96, -13}, {10, 120, -17}, {8, 96, -11}, {12, 96, -16}, {0, 96, 0}, {-10, 96, 13}};
  for (const Case& c : cases) EXPECT_EQ(FontHeightForSize(c.size, c.ppi), c.height) << c.size << "@" << c.ppi;
  // The way back takes no resolution and reckons with 96: 17 * 72 / 96 = 12.75 gives 13, although
  // -17 was size 10 at 120.
  struct Back {
    LONG height;
    int32_t size;
  } back[] = {{-16, 12}, {16, 12}, {-13, 10}, {-17, 13}, {0, 0}, {INT32_MIN, 1610612735}};
  for (const Back& b : back) EXPECT_EQ(FontSizeFromHeight(b.height), b.size) << b.height;
}

TEST(FontMathTest, LogFontOfTheFields) {
  char face[LF_FACESIZE];
  CopyFaceName(face, "Serif");
  LOGFONTA lf;
  // The fill makes a field that BuildLogFont leaves unset show up as non-zero.
  memset(&lf, 0x5A, sizeof lf);
  BuildLogFont(lf, face, 10, kFontBold | kFontItalic, 45, 2, 96);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_EQ(lf.lfEscapement, 450);
  EXPECT_EQ(lf.lfOrientation, 450);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfCharSet, 2);
  EXPECT_EQ(lf.lfOutPrecision, 0);
  EXPECT_EQ(lf.lfQuality, 0);
  EXPECT_STREQ(lf.lfFaceName, "Serif");
  // The structure is not refilled, so this call must overwrite the bold and italic left by the
  // first.
  BuildLogFont(lf, face, 10, kFontUnderline | kFontStrikeOut, 0, 0, 120);
  EXPECT_EQ(lf.lfHeight, -17);
  EXPECT_EQ(lf.lfWeight, 0);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 1);
}

TEST(FontMathTest, AttributesAndAngleOfALogFont) {
  struct Case {
    LONG weight;
    BYTE italic, underline, strike;
    LONG orientation, escapement;
    int32_t attr, angle;
  } cases[] = {
      {700, 0, 0, 0, 0, 0, kFontBold, 0},
      {800, 0, 0, 0, 0, 0, kFontNormal, 0},  // only exactly 700 is bold
      {400, 1, 2, 3, 0, 0, kFontItalic | kFontUnderline | kFontStrikeOut, 0},
      {0, 0, 0, 0, 905, 0, kFontNormal, 90},  // tenths, truncated
      {0, 0, 0, 0, -905, 0, kFontNormal, -90},
      {0, 0, 0, 0, 0, 900, kFontNormal, 0},  // the escapement does not count
  };
  for (const Case& c : cases) {
    LOGFONTA lf = {};
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    lf.lfUnderline = c.underline;
    lf.lfStrikeOut = c.strike;
    lf.lfOrientation = c.orientation;
    lf.lfEscapement = c.escapement;
    EXPECT_EQ(FontAttrFromLogFont(lf), c.attr) << c.weight;
    EXPECT_EQ(FontAngleFromLogFont(lf), c.angle) << c.orientation;
  }
}

// A face name longer than the field is cut to 31 characters and stays
// terminated; nothing past the 32 bytes is written.
TEST(FontMathTest, LongFaceNameIsCutToTheField) {
  struct Guarded {
    char field[LF_FACESIZE];
    char guard[8];
  } g;
  memset(&g, 0x5A, sizeof g);
  std::string longName(40, 'x');
  CopyFaceName(g.field, longName.c_str());
  EXPECT_EQ(std::string(g.field), std::string(31, 'x'));
  for (char c : g.guard) EXPECT_EQ(c, 0x5A);
  CopyFaceName(g.field, nullptr);
  EXPECT_STREQ(g.field, "");
  CopyFaceName(g.field, "Mono");
  EXPECT_STREQ(g.field, "Mono");
  // These bytes held the long name's characters, so stale ones would show here.
  for (int i = 4; i < LF_FACESIZE; ++i) EXPECT_EQ(g.field[i], 0) << i;
}

}  // namespace
