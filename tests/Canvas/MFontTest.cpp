// The native font: what GDI is asked for at 96 and 120 pixels per inch, the
// way back from a handle, the size conventions, scaling and copies.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "MFont.h"

namespace {

// Builds MFont objects by name, from a GDI handle and by copying, then reads back the LOGFONTA
// behind each handle to see what GDI was really asked for. The expected heights depend on the
// pixels per inch and on the font's system mode flag, so tests that need another resolution call
// ZkSetScreenMode before they make a font. That mode outlives the test, which is why the teardown
// puts back 32 bits and 96 pixels per inch. The handle tests also cover ownership: a font made
// from a handle or another font must hold its own.
class MFontTest : public testing::Test {
 protected:
  void TearDown() override { ZkSetScreenMode(32, 96); }
  // Reads the request back through the handle, so it shows what reached GDI and not what MFont
  // remembers. The structure is zeroed first, so a failed GetObjectA yields zeros besides the
  // failed expectation.
  static LOGFONTA Asked(const MFont& font) {
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    EXPECT_EQ(GetObjectA(font.GetHandle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
    return lf;
  }
};

// The stock font belongs to the system, so the object must report it as not owned, and its own
// fields stay empty or zero although the handle is usable.
TEST_F(MFontTest, DefaultFontIsTheBorrowedSystemFont) {
  MFont font;
  EXPECT_STREQ(font.GetName(), "");
  EXPECT_EQ(font.GetSize(), 0);
  EXPECT_EQ(font.GetAttr(), 0);
  EXPECT_EQ(font.GetAngle(), 0);
  EXPECT_EQ(font.GetCharSet(), 0);
  EXPECT_EQ(font.GetType(), TYPE_FONT);
  EXPECT_EQ(font.GetHandle(), GetStockObject(SYSTEM_FONT));
  EXPECT_FALSE(font.IsOwned());
}

TEST_F(MFontTest, HeightWeightAndItalicAsked) {
  struct Case {
    int ppi;
    bool systemMode;
    // Height is minus points * ppi / 72, rounded. Ten points give 13.33, so -13, at 96, and 16.67,
    // so -17, at 120. Only system mode follows the screen; without it 96 is used even on a 120
    // screen.
    LONG height;
  } cases[] = {{96, false, -13}, {120, false, -13}, {120, true, -17}, {96, true, -13}};
  for (const Case& c : cases) {
    ZkSetScreenMode(32, c.ppi);
    MFont font("Serif", 10, drawlib::kFontBold | drawlib::kFontItalic, 30, 0);
    if (c.systemMode) font.SetSystemMode();
    EXPECT_EQ(font.GetSystemMode(), c.systemMode ? 1 : 0);
    LOGFONTA lf = Asked(font);
    EXPECT_EQ(lf.lfHeight, c.height) << c.ppi << " " << c.systemMode;
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    // MFont takes whole degrees, while LOGFONT counts tenths, so 30 becomes 300 in both angle
    // fields.
    EXPECT_EQ(lf.lfEscapement, 300);
    EXPECT_EQ(lf.lfOrientation, 300);
    EXPECT_STREQ(lf.lfFaceName, "Serif");
    EXPECT_TRUE(font.IsOwned());
  }
}

TEST_F(MFontTest, CurrentModeAt120PixelsPerInch) {
  ZkSetScreenMode(32, 120);
  MFont font("Serif", 10, 0, 0);
  font.SetSystemMode();
  // The size that looks the same once the flag is gone: 10 * 96 / 120 = 8 points. ToCurrentMode
  // stores it and clears the flag, so the height is then worked out at 96.
  EXPECT_FLOAT_EQ(font.GetSizeForCurrentMode(), 8.0f);
  font.ToCurrentMode();
  EXPECT_EQ(font.GetSize(), 8);
  EXPECT_EQ(font.GetSystemMode(), 0);
  EXPECT_STREQ(font.GetName(), "Serif");
  EXPECT_EQ(Asked(font).lfHeight, -11);  // 8 points at 96
}

TEST_F(MFontTest, MadeFromAHandle) {
  // The way back runs at 96 pixels per inch: 16 * 72 / 96 = 12 points whatever the sign of the
  // height, and 13 gives 9.75, rounded to 10. Angles lose their tenths towards zero, 455 to 45 and
  // -905 to -90.
  struct Case {
    LONG height, weight, orientation;
    BYTE italic, underline, strike;
    int32_t size, attr, angle;
  } cases[] = {
      {-16, 700, 0, 0, 0, 0, 12, drawlib::kFontBold, 0},
      {-16, 800, 0, 0, 0, 0, 12, 0, 0},  // heavier is not bold
      {16, 400, 455, 1, 1, 1, 12, drawlib::kFontItalic | drawlib::kFontUnderline | drawlib::kFontStrikeOut, 45},
      {-13, 0, -905, 0, 0, 0, 10, 0, -90},
  };
  for (const Case& c : cases) {
    LOGFONTA lf = {};
    lf.lfHeight = c.height;
    lf.lfWeight = c.weight;
    lf.lfOrientation = c.orientation;
    // Left at zero so that the expected angles can only come from lfOrientation.
    lf.lfEscapement = 0;
    lf.lfItalic = c.italic;
    lf.lfUnderline = c.underline;
    lf.lfStrikeOut = c.strike;
    lf.lfCharSet = 2;
    strcpy(lf.lfFaceName, "Mono");
    HFONT given = CreateFontIndirectA(&lf);
    {
      MFont font(given);
      EXPECT_EQ(font.GetSize(), c.size) << c.height;
      EXPECT_EQ(font.GetAttr(), c.attr) << c.weight;
      EXPECT_EQ(font.GetAngle(), c.angle) << c.orientation;
      EXPECT_EQ(font.GetCharSet(), 2);
      EXPECT_STREQ(font.GetName(), "Mono");
      EXPECT_NE(font.GetHandle(), given);
      EXPECT_TRUE(font.IsOwned());
    }
    EXPECT_EQ(GetObjectType(given), static_cast<DWORD>(OBJ_FONT));  // the caller's still
    DeleteObject(given);
  }
}

TEST_F(MFontTest, ScaleFontChangesTheWidthOnly) {
  MFont font("Serif", 10, 0, 0);
  HDC screen = GetDC(0);
  HGDIOBJ old = SelectObject(screen, font.GetHandle());
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(screen, &tm));
  // The font has to leave the DC before ScaleFont replaces its handle, because GDI does not delete
  // a font that is still selected.
  SelectObject(screen, old);
  ReleaseDC(0, screen);
  // An average width of 1 would halve to 0, which GDI reads as the default width, and the scaling
  // could not be told apart from none.
  ASSERT_GT(tm.tmAveCharWidth, 1);
  font.ScaleFont(50);
  LOGFONTA lf = Asked(font);
  EXPECT_EQ(lf.lfWidth, tm.tmAveCharWidth * 50 / 100);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(font.GetSize(), 10);
  font.ToCurrentMode();  // a re-make drops the scaling
  EXPECT_EQ(Asked(font).lfWidth, 0);
}

TEST_F(MFontTest, CopiesAreInModeZeroAndOwnTheirHandles) {
  // At 120 a copy that kept the source's system mode would ask for -17, so the -13 below proves
  // that the flag was dropped.
  ZkSetScreenMode(32, 120);
  MFont* source = new MFont("Serif", 10, drawlib::kFontUnderline, 0);
  source->SetSystemMode();
  MFont copy(*source);
  MFont assigned("Other", 20, 0, 0);
  assigned = *source;
  EXPECT_NE(copy.GetHandle(), source->GetHandle());
  EXPECT_NE(assigned.GetHandle(), source->GetHandle());
  delete source;  // the copies' fonts stay
  for (MFont* f : {&copy, &assigned}) {
    EXPECT_EQ(f->GetSystemMode(), 0);
    EXPECT_STREQ(f->GetName(), "Serif");
    EXPECT_EQ(f->GetAttr(), drawlib::kFontUnderline);
    EXPECT_EQ(GetObjectType(f->GetHandle()), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(Asked(*f).lfHeight, -13);
  }
  assigned = assigned;
  EXPECT_STREQ(assigned.GetName(), "Serif");
  EXPECT_EQ(GetObjectType(assigned.GetHandle()), static_cast<DWORD>(OBJ_FONT));
}

TEST_F(MFontTest, EmptyNameMakesNoHandleAndLongNamesAreCut) {
  // With an empty name the other arguments are dropped too: size and bold read back as 0.
  MFont none("", 10, drawlib::kFontBold, 0);
  EXPECT_EQ(none.GetHandle(), 0u);
  EXPECT_EQ(none.GetSize(), 0);
  EXPECT_EQ(none.GetAttr(), 0);
  MFont nullName(nullptr, 10, 0, 0);
  EXPECT_EQ(nullName.GetHandle(), 0u);
  // LOGFONT's face name holds 32 characters with the terminator, so 31 of the 45 remain, in the
  // object as well as in the request.
  std::string longName(45, 'q');
  MFont font(longName.c_str(), 10, 0, 0);
  EXPECT_EQ(std::string(font.GetName()), std::string(31, 'q'));
  EXPECT_EQ(std::string(Asked(font).lfFaceName), std::string(31, 'q'));
}

}  // namespace
