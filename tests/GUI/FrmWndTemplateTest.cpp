// The dialog template of a description window, its class names and the
// fields read back from templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "FrmWndTemplate.h"

namespace zk::gui {
namespace {

// Tests the pure functions that turn window description flags into a dialog template and read one
// back. Small helpers spell out the expected bytes, so BuildWndTemplate is compared with a
// hand-written layout and ReadWndTemplateFields gets headers built without the code under test.
// One test then feeds a built template to the reader to tie both halves together. No window is
// opened, and the tests share no state.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  // The cast lets a caller write bytes above 127 as plain integers: 0xFF becomes the char with
  // that bit pattern.
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Widens each char with a zero high byte, which is right for ASCII text only. No terminator is
// added, so callers append the zero word themselves or leave it off to get a text that is cut
// short.
std::string Utf16(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    out.push_back(*p);
    out.push_back('\0');
  }
  return out;
}

struct StyleCase {
  const char* Name;
  WndTemplateFlags Flags;
  uint32_t Style;
};

// Starts from default flags and lets the callback set some. The parameter is a plain function
// pointer, so only lambdas without captures can be passed.
WndTemplateFlags With(void (*set)(WndTemplateFlags&)) {
  WndTemplateFlags f;
  set(f);
  return f;
}

// Without IsChild the window is a popup. Caption and resizable frame count only together with a
// border. The framed case adds up as popup 0x80000000, visible 0x10000000, clip siblings
// 0x04000000, caption 0x00C00000, system menu 0x00080000, thick frame 0x00040000 and DS_SETFONT
// 0x40.
TEST(FrmWndTemplate, StyleFollowsTheDescriptionFlags) {
  const StyleCase cases[] = {
      {"nothing set", {}, DS_SETFONT | WS_POPUP},
      {"child", With([](WndTemplateFlags& f) { f.IsChild = true; }), DS_SETFONT | WS_CHILD},
      {"caption without border", With([](WndTemplateFlags& f) { f.HasCaption = f.IsResizable = true; }),
       DS_SETFONT | WS_POPUP},
      {"border", With([](WndTemplateFlags& f) { f.HasBorder = true; }), DS_SETFONT | WS_POPUP | WS_BORDER},
      {"framed window",
       With([](WndTemplateFlags& f) {
         f.IsVisible = f.HasBorder = f.HasCaption = f.IsResizable = f.HasSysMenu = f.ToClipSiblings = true;
       }),
       0x94CC0040u},
      {"the rest",
       With([](WndTemplateFlags& f) {
         f.IsDisabled = f.HasMinButton = f.HasMaxButton = f.HasVScroll = f.HasHScroll = f.ToClipChildren = true;
       }),
       DS_SETFONT | WS_POPUP | WS_DISABLED | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL | WS_HSCROLL |
           WS_CLIPCHILDREN},
  };
  for (const StyleCase& c : cases) EXPECT_EQ(WndTemplateStyle(c.Flags), c.Style) << c.Name;
}

TEST(FrmWndTemplate, BytesAreHeaderMenuClassTitleAndFont) {
  // The 18 header bytes are the style with its low byte first, extended style, item count and four
  // position words. Then come an empty menu word, class name, empty title, point size and font
  // face.
  const std::string expected = Bytes({0x40, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
                               Bytes({0, 0}) + Utf16("ZELK_A") + Bytes({0, 0}) + Bytes({0, 0}) +
                               Bytes({8, 0}) + Utf16("MS") + Bytes({0, 0});
  EXPECT_EQ(BuildWndTemplate(0x80000040u, "ZELK_A", 8, "MS"), expected);
  // Without a class name the dialog class is used: one zero word.
  const std::string noClass = Bytes({0x40, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
                              Bytes({0, 0, 0, 0, 0, 0}) + Bytes({9, 0}) + Utf16("F") + Bytes({0, 0});
  EXPECT_EQ(BuildWndTemplate(0x80000040u, "", 9, "F"), noClass);
}

TEST(FrmWndTemplate, BuiltTemplateReadsBackAsADialogWithoutItems) {
  const std::string bytes = BuildWndTemplate(0x94CC0040u, "NOOWNDC_ZELK_Main", 8, "Microsoft Sans Serif");
  const WndTemplateFields fields =
      ReadWndTemplateFields(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(fields.Readable);
  EXPECT_EQ(fields.Style, 0x94CC0040u);
  EXPECT_EQ(fields.X, 0);
  EXPECT_EQ(fields.Y, 0);
  EXPECT_EQ(fields.MenuName, "");
  // The template consists of 16-bit units, so an odd size would mean a broken text or field.
  EXPECT_EQ(bytes.size() % 2, 0u);
}

// The own-DC bit 0x20 belongs to the registered window class, so windows without it need a class
// of another name. Without a description the plain name and 0x4028 are used.
TEST(FrmWndTemplate, ClassNameAndStyleByDescription) {
  struct Case {
    bool HasDescription, HasOwnDC;
    const char* Name;
    uint32_t Style;
  } cases[] = {
      {false, false, "ZELK_Main", 0x4028u},
      {true, true, "ZELK_Main", 0x4028u},
      {true, false, "NOOWNDC_ZELK_Main", 0x4008u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WndClassName("Main", c.HasDescription, c.HasOwnDC), c.Name);
    EXPECT_EQ(WndClassStyle(c.HasDescription, c.HasOwnDC), c.Style) << c.Name;
  }
}

// A classic header with the given position, then `rest`.
std::string Classic(int16_t x, int16_t y, const std::string& rest) {
  // Position words lie at offsets 10 and 12, low byte first: x = -5 is 0xFFFB and is stored as FB
  // FF.
  std::string out(18, '\0');
  out[0] = 0x40;
  out[10] = static_cast<char>(x & 0xFF);
  out[11] = static_cast<char>((x >> 8) & 0xFF);
  out[12] = static_cast<char>(y & 0xFF);
  out[13] = static_cast<char>((y >> 8) & 0xFF);
  return out + rest;
}

// A menu text counts only when its terminator is there. An ordinal, an unterminated text or a
// missing field falls back to the template name, yet the header stays readable. Seventeen bytes
// are one too few for a header. The ANSI case turns U+20AC into 0x80.
TEST(FrmWndTemplate, MenuNameAndPositionFromATemplate) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Readable;
    int16_t X, Y;
    const char* Menu;  // as the window uses it, with template name "Tpl"
  } cases[] = {
      {"menu by text", Classic(-5, 7, Utf16("MyMenu") + std::string(2, '\0')), true, -5, 7, "MyMenu"},
      {"no menu", Classic(3, 4, std::string(2, '\0')), true, 3, 4, "Tpl"},
      {"menu by ordinal", Classic(0, 0, Bytes({0xFF, 0xFF, 7, 0})), true, 0, 0, "Tpl"},
      {"menu text cut short", Classic(0, 0, Utf16("Cut")), true, 0, 0, "Tpl"},
      {"menu field missing", Classic(1, 2, ""), true, 1, 2, "Tpl"},
      {"header cut short", std::string(17, '\0'), false, 0, 0, "Tpl"},
      {"text in ANSI", Classic(0, 0, Bytes({0xE9, 0, 0xAC, 0x20, 0, 0})), true, 0, 0, "\xE9\x80"},
  };
  for (const Case& c : cases) {
    const WndTemplateFields f =
        ReadWndTemplateFields(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size());
    EXPECT_EQ(f.Readable, c.Readable) << c.Name;
    EXPECT_EQ(f.X, c.X) << c.Name;
    EXPECT_EQ(f.Y, c.Y) << c.Name;
    EXPECT_EQ(WndMenuName(f, "Tpl"), c.Menu) << c.Name;
  }
}

TEST(FrmWndTemplate, ExtendedTemplatesKeepTheirOwnLayout) {
  // version 1, 0xFFFF, help id, extended style, style, items, x, y, cx, cy
  std::string bytes = Bytes({1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0xCF, 0x84, 0, 0, 0xF6, 0xFF,
                             0x0C, 0, 10, 0, 10, 0});
  bytes += Utf16("M") + std::string(2, '\0');
  const WndTemplateFields f = ReadWndTemplateFields(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(f.Readable);
  // The extended header is longer, so the style is at offset 12 and the position at 18 and 20. F6
  // FF there reads as -10.
  EXPECT_EQ(f.Style, 0x84CF0040u);
  EXPECT_EQ(f.X, -10);
  EXPECT_EQ(f.Y, 12);
  EXPECT_EQ(f.MenuName, "M");
}

}  // namespace
}  // namespace zk::gui
