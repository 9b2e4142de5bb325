// The resource-script compiler: each statement compiled and read back with
// the platform layer's readers, field by field; the known layouts byte by
// byte; bad scripts reported as "FILE(LINE): message" with nothing made; and
// zkpack's resources command on a real image.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ResourceScript.h"
#include "TestFiles.h"
#include "res/ResourceTemplates.h"

namespace {

using Files = std::map<std::string, std::string>;

// Holds what one Compile call gave, so that a test can check success, the message and the items
// together. Neither form of Find looks at the language, and both return the first match. A test
// with the same block in two languages therefore has to search Items itself, as the string-table
// test does.
struct Compiled {
  bool Ok = false;
  std::string Error;
  std::vector<zk::ResourceItem> Items;

  // The one item of that type and name (a text or an identifier).
  const zk::ResourceItem* Find(uint32_t type, const std::string& name, uint32_t id = 0) const {
    // Name and NameID must both match. An item named by text is found with id 0, and a numbered
    // one needs an empty name, as in Find(5, "", 200).
    for (const zk::ResourceItem& item : Items)
      if (item.TypeID == type && item.Name == name && item.NameID == id) return &item;
    // The pointer points into Items, so it is good only while this Compiled lives and Items is not
    // changed.
    return nullptr;
  }
  const zk::ResourceItem* Find(const std::string& type, const std::string& name) const {
    for (const zk::ResourceItem& item : Items)
      if (item.Type == type && item.Name == name) return &item;
    return nullptr;
  }
};

// Compiles a script held in memory under the name app.rc, which is why the expected messages begin
// with that name. The map stands in for the disk. Keys are compared exactly, so a header wanted
// through the include folder must be listed with it, as "inc/shared.h" is.
Compiled Compile(const std::string& script, const Files& files = {}) {
  zk::ResourceScriptOptions options;
  options.IncludeFolders = {"inc"};
  // The map is captured by value, so the reader held in the options does not depend on the
  // caller's map. Returning false is how a file is reported as missing, and it leads to messages
  // such as "cannot open file missing.ico".
  options.ReadFile = [files](const std::string& path, std::string& bytes) {
    auto found = files.find(path);
    if (found == files.end()) return false;
    bytes = found->second;
    return true;
  };
  Compiled c;
  c.Ok = zk::CompileResourceScriptText("app.rc", script, options, c.Items, c.Error);
  return c;
}

// Writes each word low byte first, so 0x84CF becomes CF 84. A 32-bit value is given as two words
// with the low one first: style 0x84CF0040 is written 0x0040, 0x84CF. Negative numbers need a
// uint16_t cast, because a braced list does not allow narrowing.
std::vector<uint8_t> Le(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) {
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(w >> 8));
  }
  return out;
}

// Writes the code units low byte first and then a zero unit. An empty text thus still gives two
// bytes, which is how the expected templates spell an empty title.
std::vector<uint8_t> Utf16(const std::u16string& text, bool terminated = true) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  if (terminated) out.insert(out.end(), {0, 0});
  return out;
}

// Joins the parts with no padding between them. Where a layout needs alignment, the expected bytes
// must hold an explicit Le({0}).
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Finds a dialog by its text name only; one named by a number must be looked up and parsed in the
// test itself. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value. After a failure the caller gets a default template and goes on.
zk::DialogTemplate Dialog(const Compiled& c, const std::string& name) {
  zk::DialogTemplate d;
  const zk::ResourceItem* item = c.Find(5, name);
  EXPECT_NE(item, nullptr) << name;
  if (item) {
    EXPECT_TRUE(zk::ParseDialogTemplate(item->Data.data(), item->Data.size(), d)) << name;
  }
  return d;
}

// ---------------------------------------------------------------- dialogs

const char kDefaultWindow[] =
    "GUI_DEFAULT_WINDOW DIALOG 0, 0, 150, 150\n"
    "STYLE WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX\n"
    "FONT 8, \"MS Sans Serif\"\n"
    "BEGIN\n"
    "    LTEXT \"\", -1, -100, -100, 144, 8\n"
    "END\n";

// Compares the whole template, so padding and field order are covered as well as values. The head
// takes 18 bytes, menu, class and title 6, the point size 2 and the face name 14 units or 28
// bytes. That ends at 54, so one zero word brings the item to 56.
TEST(ResourceScript, ClassicDialogIsByteExact) {
  const Compiled c = Compile(kDefaultWindow);
  ASSERT_TRUE(c.Ok) << c.Error;
  ASSERT_EQ(c.Items.size(), 1u);
  // The script has no LANGUAGE statement, so the item gets the default 0x409, US English.
  EXPECT_EQ(c.Items[0].Language, 0x409);
  const std::vector<uint8_t> expected = Cat({
      Le({0x0040, 0x84CF, 0, 0, 1, 0, 0, 150, 150}),  // style 0x84CF0040, exstyle, 1 item, x y cx cy
      Le({0, 0}), Utf16(u""),                         // no menu, dialog class, no title
      Le({8}), Utf16(u"MS Sans Serif"),               // the font, ending at 54
      Le({0}),                                        // the item on a 4-byte boundary
      Le({0x0000, 0x5002, 0, 0}),                     // WS_CHILD|WS_VISIBLE|WS_GROUP|SS_LEFT
      Le({uint16_t(-100), uint16_t(-100), 144, 8, 0xFFFF}),
      Le({0xFFFF, 0x0082, 0, 0}),                     // class Static, no title, no creation data
  });
  // The 0x40 in the style is DS_SETFONT, which the script never writes: the FONT statement adds
  // it.
  EXPECT_EQ(c.Items[0].Data, expected);
  const zk::DialogTemplate d = Dialog(c, "GUI_DEFAULT_WINDOW");
  EXPECT_EQ(d.Style, 0x84CF0040u);
  EXPECT_EQ(d.FaceName, u"MS Sans Serif");
  ASSERT_EQ(d.Items.size(), 1u);
  // The script's -1 reads back as 0xFFFF because the classic form keeps an item's id in 16 bits.
  // The coordinates are signed, so -100 comes back as it was written.
  EXPECT_EQ(d.Items[0].ID, 0xFFFFu);
  EXPECT_EQ(d.Items[0].X, -100);
}

// One control statement and the item it must give. The style is the final one: WS_CHILD and
// WS_VISIBLE (0x50000000), the statement's own defaults and the styles written in the script. When
// classOrdinal is 0, className must not be null, since a string is built from it.
struct ControlCase {
  const char* statement;
  uint16_t classOrdinal;  // 0: the class text below
  const char16_t* className;
  uint32_t style;
  uint32_t exStyle;
  uint32_t id;
  const char16_t* title;  // null: none
  // Looked at only when title is null. With both unset the item must have no title at all.
  uint16_t titleOrdinal;
};

// The table shows how defaults and written styles combine. RTEXT has 0x50020002 and SS_NOPREFIX
// adds 0x80, giving 0x50020082. NOT takes a default away: AUTOCHECKBOX would be 0x50010003, and
// NOT WS_TABSTOP leaves 0x50000003. CONTROL adds only WS_CHILD and WS_VISIBLE, so a tab stop must
// be written out there.
TEST(ResourceScript, ControlStatementsGiveTheirClassesAndStyles) {
  const ControlCase cases[] = {
      {"LTEXT \"Name:\", 10, 1, 2, 30, 8", 0x82, nullptr, 0x50020000, 0, 10, u"Name:", 0},
      {"CTEXT \"c\", 11, 1, 2, 30, 8", 0x82, nullptr, 0x50020001, 0, 11, u"c", 0},
      {"RTEXT \"r\", 12, 1, 2, 30, 8, SS_NOPREFIX", 0x82, nullptr, 0x50020082, 0, 12, u"r", 0},
      {"PUSHBUTTON \"&Go\", 13, 1, 2, 30, 8", 0x80, nullptr, 0x50010000, 0, 13, u"&Go", 0},
      {"DEFPUSHBUTTON \"OK\", IDOK, 1, 2, 30, 8", 0x80, nullptr, 0x50010001, 0, 1, u"OK", 0},
      {"CHECKBOX \"x\", 14, 1, 2, 3, 4", 0x80, nullptr, 0x50010002, 0, 14, u"x", 0},
      {"AUTOCHECKBOX \"x\", 15, 1, 2, 3, 4, NOT WS_TABSTOP", 0x80, nullptr, 0x50000003, 0, 15, u"x", 0},
      {"RADIOBUTTON \"x\", 16, 1, 2, 3, 4", 0x80, nullptr, 0x50000004, 0, 16, u"x", 0},
      {"AUTORADIOBUTTON \"x\", 17, 1, 2, 3, 4, WS_GROUP", 0x80, nullptr, 0x50020009, 0, 17, u"x", 0},
      {"STATE3 \"x\", 18, 1, 2, 3, 4", 0x80, nullptr, 0x50010005, 0, 18, u"x", 0},
      {"AUTO3STATE \"x\", 19, 1, 2, 3, 4", 0x80, nullptr, 0x50010006, 0, 19, u"x", 0},
      {"GROUPBOX \"Box\", 20, 1, 2, 3, 4", 0x80, nullptr, 0x50000007, 0, 20, u"Box", 0},
      {"PUSHBOX \"x\", 21, 1, 2, 3, 4", 0x80, nullptr, 0x5001000A, 0, 21, u"x", 0},
      {"EDITTEXT 22, 1, 2, 3, 4, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE", 0x81, nullptr, 0x50810080, 0x200, 22, nullptr, 0},
      {"LISTBOX 23, 1, 2, 3, 4, LBS_SORT | WS_VSCROLL", 0x83, nullptr, 0x50A00003, 0, 23, nullptr, 0},
      {"COMBOBOX 24, 1, 2, 3, 4, CBS_DROPDOWNLIST", 0x85, nullptr, 0x50010003, 0, 24, nullptr, 0},
      {"SCROLLBAR 25, 1, 2, 3, 4, SBS_VERT", 0x84, nullptr, 0x50000001, 0, 25, nullptr, 0},
      {"ICON 101, 26, 1, 2", 0x82, nullptr, 0x50000003, 0, 26, nullptr, 101},
      {"ICON AppIcon, 27, 1, 2, 0, 0, SS_CENTERIMAGE", 0x82, nullptr, 0x50000203, 0, 27, u"AppIcon", 0},
      {"CONTROL \"t\", 28, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 1, 2, 3, 4", 0x80, nullptr, 0x50010003, 0, 28,
       u"t", 0},
      {"CONTROL \"\", 29, \"MyGrid\", 0x1234, 1, 2, 3, 4, 0x20", 0, u"MyGrid", 0x50001234, 0x20, 29, nullptr, 0},
      {"CONTROL \"h\", 30, COMBOBOX, NOT WS_VISIBLE | CBS_SIMPLE, 1, 2, 3, 4", 0x85, nullptr, 0x40000001, 0, 30,
       u"h", 0},
  };
  for (const ControlCase& k : cases) {
    // Each statement stands alone in a dialog of its own, so Items[0] can only come from it. A new
    // case must use 1, 2 as its position, because the loop checks X and Y against those numbers
    // for the whole table.
    const std::string script = std::string("D DIALOG 0, 0, 10, 10\nBEGIN\n") + k.statement + "\nEND\n";
    const Compiled c = Compile(script);
    // An ASSERT ends the whole test at the first case that does not compile, while the EXPECTs
    // below go on to the next case. The statement is printed with each, as the line number alone
    // would not tell which case failed.
    ASSERT_TRUE(c.Ok) << k.statement << ": " << c.Error;
    const zk::DialogTemplate d = Dialog(c, "D");
    ASSERT_EQ(d.Items.size(), 1u) << k.statement;
    const zk::DialogItem& item = d.Items[0];
    if (k.classOrdinal)
      EXPECT_EQ(item.Class, zk::NameOrOrdinal::Of(k.classOrdinal)) << k.statement;
    else
      EXPECT_EQ(item.Class, zk::NameOrOrdinal::Of(std::u16string(k.className))) << k.statement;
    // Compared as a whole value rather than bit by bit, so a default that should not be there
    // fails too.
    EXPECT_EQ(item.Style, k.style) << k.statement;
    EXPECT_EQ(item.ExStyle, k.exStyle) << k.statement;
    EXPECT_EQ(item.ID, k.id) << k.statement;
    if (k.title)
      EXPECT_EQ(item.Title, zk::NameOrOrdinal::Of(std::u16string(k.title))) << k.statement;
    else if (k.titleOrdinal)
      EXPECT_EQ(item.Title, zk::NameOrOrdinal::Of(k.titleOrdinal)) << k.statement;
    else
      EXPECT_TRUE(item.Title.IsNone()) << k.statement;
    EXPECT_EQ(item.X, 1) << k.statement;
    EXPECT_EQ(item.Y, 2) << k.statement;
  }
}

// Sets each optional part of DIALOGEX to a value different from its default, so a field that is
// dropped or written in the wrong place shows up when it is read back.
TEST(ResourceScript, ExtendedDialogKeepsEveryField) {
  const Compiled c = Compile(
      "#define IDD_FIND 200\n"
      "IDD_FIND DIALOGEX 5, 6, 180, 60, 4321\n"
      "STYLE DS_MODALFRAME | WS_POPUP\n"
      "EXSTYLE WS_EX_TOOLWINDOW\n"
      "CAPTION \"Find\"\n"
      "CLASS \"FindClass\"\n"
      "MENU FINDMENU\n"
      "FONT 9, \"Tahoma\", 700, 1, 204\n"
      "BEGIN\n"
      "  EDITTEXT 0x12345, 1, 2, 100, 12, ES_AUTOHSCROLL, WS_EX_STATICEDGE, 77\n"
      "  CONTROL \"Go\", 2, \"BUTTON\", BS_DEFPUSHBUTTON, 110, 2, 40, 14\n"
      "  BEGIN 1, 2L, \"ab\" END\n"
      "END\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  // The name IDD_FIND is a macro for 200, so the dialog must be stored under the number and not
  // under the text. This is also why the Dialog helper cannot be used here.
  ASSERT_NE(c.Find(5, "", 200), nullptr);
  zk::DialogTemplate e;
  const zk::ResourceItem* item = c.Find(5, "", 200);
  ASSERT_TRUE(zk::ParseDialogTemplate(item->Data.data(), item->Data.size(), e));
  EXPECT_TRUE(e.Extended);
  EXPECT_EQ(e.HelpID, 4321u);
  // 0x80C00000 is WS_POPUP with WS_CAPTION. The default style also holds WS_SYSMENU (0x00080000);
  // its absence shows that nothing of the default is left once STYLE is given.
  EXPECT_EQ(e.Style, 0x80C00000u | DS_MODALFRAME | DS_SETFONT)
      << "STYLE replaces the default; CAPTION adds WS_CAPTION, FONT DS_SETFONT";
  EXPECT_EQ(e.ExStyle, 0x80u);
  EXPECT_EQ(e.Title, u"Find");
  EXPECT_EQ(e.Class, zk::NameOrOrdinal::Of(u"FindClass"));
  EXPECT_EQ(e.Menu, zk::NameOrOrdinal::Of(u"FINDMENU"));
  EXPECT_EQ(e.X, 5);
  EXPECT_EQ(e.Height, 60);
  EXPECT_EQ(e.PointSize, 9);
  EXPECT_EQ(e.Weight, 700);
  EXPECT_EQ(e.Italic, 1);
  EXPECT_EQ(e.CharSet, 204);
  EXPECT_EQ(e.FaceName, u"Tahoma");
  ASSERT_EQ(e.Items.size(), 2u);
  // 0x12345 does not fit in 16 bits, so a writer that used the classic item layout would give
  // 0x2345 here.
  EXPECT_EQ(e.Items[0].ID, 0x12345u) << "32-bit ids in the extended form";
  EXPECT_EQ(e.Items[0].ExStyle, 0x20000u);
  EXPECT_EQ(e.Items[0].HelpID, 77u);
  EXPECT_EQ(e.Items[1].Class, zk::NameOrOrdinal::Of(zk::kClassButton));
  // The class was written "BUTTON" as text and must still become the ordinal. The style lacks
  // WS_TABSTOP, unlike that of DEFPUSHBUTTON, which gives 0x50010001.
  EXPECT_EQ(e.Items[1].Style, 0x50000001u);
  // A plain number takes two bytes, one with L takes four, and a text is stored as single bytes
  // with no ending zero: 2 + 4 + 2 = 8 bytes.
  EXPECT_EQ(e.Items[1].CreationData, (std::vector<uint8_t>{1, 0, 2, 0, 0, 0, 'a', 'b'}));
}

// Without a FONT statement DS_SETFONT must stay out of the style, since that bit tells a reader
// that a point size and a face name follow. An empty item list is allowed for a dialog, while an
// empty menu is an error.
TEST(ResourceScript, DialogWithoutStyleHasTheDefault) {
  const Compiled c = Compile("D DIALOG 0, 0, 10, 10\nBEGIN\nEND\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::DialogTemplate d = Dialog(c, "D");
  EXPECT_EQ(d.Style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU
  EXPECT_FALSE(d.HasFont);
  EXPECT_TRUE(d.Items.empty());
}

// The classic head has no place for weight, italic and character set. They are accepted in the
// script but must not reach the bytes, or what follows the font would be read from the wrong
// place.
TEST(ResourceScript, ClassicDialogDropsTheExtendedFontFields) {
  const Compiled c = Compile("D DIALOG 0, 0, 10, 10\nFONT 8, \"Face\", 700, 1, 204\nBEGIN\nEND\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::DialogTemplate d = Dialog(c, "D");
  EXPECT_FALSE(d.Extended);
  EXPECT_EQ(d.PointSize, 8);
  EXPECT_EQ(d.FaceName, u"Face");
  EXPECT_EQ(d.Weight, 0);
  // The sum is 36: an 18-byte head, three empty words, the point size, and "Face" with its ending
  // zero in 5 units. The extended font fields would add 4 more bytes.
  EXPECT_EQ(c.Items[0].Data.size(), 18u + 6 + 2 + 10) << "head, menu, class, title, point size, face";
}

// ---------------------------------------------------------------- menus

TEST(ResourceScript, ClassicMenuIsByteExactAndReadsBack) {
  const Compiled c = Compile("EMPTY_MENU MENU\nBEGIN\n    MENUITEM \"Dummy\", 65535\nEND\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::ResourceItem* item = c.Find(4, "EMPTY_MENU");
  ASSERT_NE(item, nullptr);
  // The first two zeros are the menu head, then come the item's flags, id and text. MF_END marks
  // the last item of a level, and here the only item is the last one.
  EXPECT_EQ(item->Data, Cat({Le({0, 0, MF_END, 0xFFFF}), Utf16(u"Dummy")}));

  const Compiled m = Compile(
      "MAIN MENU\n"
      "BEGIN\n"
      "  POPUP \"&File\"\n"
      "  BEGIN\n"
      "    MENUITEM \"&Open\\tCtrl+O\", 100\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"&Save\", 101, CHECKED, GRAYED\n"
      "    MENUITEM \"E&xit\", 102 INACTIVE MENUBREAK\n"
      "  END\n"
      "  POPUP \"&Help\", HELP\n"
      "  BEGIN\n"
      "    MENUITEM \"&About\", 200, MENUBARBREAK\n"
      "  END\n"
      "END\n");
  ASSERT_TRUE(m.Ok) << m.Error;
  zk::MenuTemplate menu;
  const zk::ResourceItem* main = m.Find(4, "MAIN");
  ASSERT_TRUE(zk::ParseMenuTemplate(main->Data.data(), main->Data.size(), menu));
  EXPECT_FALSE(menu.Extended);
  ASSERT_EQ(menu.Items.size(), 2u);
  ASSERT_EQ(menu.Items[0].Items.size(), 4u);
  // The script itself holds a backslash and a t, since the C++ literal doubles the backslash. The
  // compiler must turn them into one tab character.
  EXPECT_EQ(menu.Items[0].Items[0].Text, u"&Open\tCtrl+O");
  EXPECT_EQ(menu.Items[0].Items[0].ID, 100u);
  EXPECT_EQ(menu.Items[0].Items[1].Type, uint32_t(MFT_SEPARATOR));
  // The options of this item are separated by commas and those of the next by blanks; both ways
  // must be accepted.
  EXPECT_EQ(menu.Items[0].Items[2].Flags, uint32_t(MF_CHECKED | MF_GRAYED));
  // INACTIVE is MF_DISABLED in the binary form. This is also the last item of its popup, and the
  // exact comparison shows that the reader does not pass MF_END on in Flags.
  EXPECT_EQ(menu.Items[0].Items[3].Flags, uint32_t(MF_DISABLED | MF_MENUBREAK));
  EXPECT_EQ(menu.Items[1].Flags, uint32_t(MF_HELP));
  EXPECT_EQ(menu.Items[1].Items[0].Flags, uint32_t(MF_MENUBARBREAK));
}

// Covers what only MENUEX has: an id and a help id on a popup, separate type and state fields, and
// fields that may be left out. The empty place in "MENUITEM \"\", , MFT_SEPARATOR" must be skipped
// without moving the type into the id.
TEST(ResourceScript, ExtendedMenuReadsBack) {
  const Compiled m = Compile(
      "5 MENUEX\n"
      "BEGIN\n"
      "  POPUP \"&View\", 50, MFT_STRING, MFS_ENABLED, 9\n"
      "  BEGIN\n"
      "    MENUITEM \"&Big\", 51, MFT_RADIOCHECK, MFS_CHECKED\n"
      "    MENUITEM \"\", , MFT_SEPARATOR\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"&Wide\", 0x10001\n"
      "  END\n"
      "  MENUITEM \"&Quit\"\n"
      "END\n");
  ASSERT_TRUE(m.Ok) << m.Error;
  zk::MenuTemplate menu;
  const zk::ResourceItem* item = m.Find(4, "", 5);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(zk::ParseMenuTemplate(item->Data.data(), item->Data.size(), menu));
  EXPECT_TRUE(menu.Extended);
  ASSERT_EQ(menu.Items.size(), 2u);
  EXPECT_TRUE(menu.Items[0].IsPopup);
  EXPECT_EQ(menu.Items[0].ID, 50u);
  EXPECT_EQ(menu.Items[0].HelpID, 9u);
  ASSERT_EQ(menu.Items[0].Items.size(), 4u);
  EXPECT_EQ(menu.Items[0].Items[0].Type, uint32_t(MFT_RADIOCHECK));
  EXPECT_EQ(menu.Items[0].Items[0].State, uint32_t(MFS_CHECKED));
  EXPECT_EQ(menu.Items[0].Items[1].Type, uint32_t(MFT_SEPARATOR));
  EXPECT_EQ(menu.Items[0].Items[2].Type, uint32_t(MFT_SEPARATOR));
  // Ids are 32 bits wide in the extended form; in 16 bits 0x10001 would come back as 1.
  EXPECT_EQ(menu.Items[0].Items[3].ID, 0x10001u);
  EXPECT_EQ(menu.Items[1].Text, u"&Quit");
  // An item with only a text is allowed in MENUEX and gets id 0. In a plain MENU a missing id is
  // an error.
  EXPECT_EQ(menu.Items[1].ID, 0u);
}

// ---------------------------------------------------------------- accelerators

TEST(ResourceScript, AcceleratorEntriesAreByteExact) {
  const Compiled c = Compile(
      "KEYS ACCELERATORS\n"
      "BEGIN\n"
      "  65, 1000, VIRTKEY, CONTROL, SHIFT\n"
      "  \"^C\", 1001\n"
      "  \"a\", 1002, VIRTKEY, ALT\n"
      "  \"q\", 1003, ASCII, NOINVERT\n"
      "  VK_F4, 1004, VIRTKEY, ALT\n"
      "END\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::ResourceItem* item = c.Find(9, "KEYS");
  ASSERT_NE(item, nullptr);
  // Each entry is four words: flags, key, command and padding; 0x80 marks the last one. "^C"
  // becomes 'C' - 0x40 = 3. "a" becomes 'A' because virtual keys for letters have the codes of the
  // capitals, while the ASCII entry keeps its small 'q'.
  EXPECT_EQ(item->Data, Le({FVIRTKEY | FCONTROL | FSHIFT, 65, 1000, 0,  //
                            0, 3, 1001, 0,                               //
                            FVIRTKEY | FALT, 'A', 1002, 0,               //
                            FNOINVERT, 'q', 1003, 0,                     //
                            0x80 | FVIRTKEY | FALT, 0x73, 1004, 0}));
}

// ---------------------------------------------------------------- string tables

TEST(ResourceScript, StringTablesFillSixteenStringBlocks) {
  const Compiled c = Compile(
      "#define IDS_A 1\n"
      "STRINGTABLE\nBEGIN\n  IDS_A, \"One\"\n  17 \"Seventeen \"\"quoted\"\"\"\nEND\n"
      "STRINGTABLE LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\nBEGIN\n  1, \"Eins\\x21\\n\"\nEND\n"
      "STRINGTABLE\nBEGIN\n  2, L\"Zwei\\x263A\"\nEND\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  // Four strings make three items: "One" and "Zwei" come from separate STRINGTABLE statements but
  // have the same block and language, so they must be merged. The LANGUAGE given on the second
  // table holds for that table only.
  ASSERT_EQ(c.Items.size(), 3u);
  struct Expected {
    uint32_t block;
    uint16_t language;
    int place;
    std::u16string text;
  };
  const Expected expected[] = {{1, 0x409, 1, u"One"},
                               {1, 0x409, 2, u"Zwei\u263A"},
                               {2, 0x409, 1, u"Seventeen \"quoted\""},
                               {1, 0x407, 1, u"Eins!\n"}};
  // Finds each block by number and language together, because block 1 exists in both 0x409 and
  // 0x407.
  for (const Expected& e : expected) {
    const zk::ResourceItem* found = nullptr;
    for (const zk::ResourceItem& item : c.Items)
      if (item.TypeID == 6 && item.NameID == e.block && item.Language == e.language) found = &item;
    ASSERT_NE(found, nullptr) << e.block << "/" << e.language;
    zk::StringBlock block;
    ASSERT_TRUE(zk::ParseStringBlock(found->Data.data(), found->Data.size(), block));
    EXPECT_EQ(block.Strings[e.place], e.text);
    EXPECT_EQ(block.Strings[0], u"");
  }
  const Compiled one = Compile("STRINGTABLE { 0, \"A\" }");
  ASSERT_TRUE(one.Ok) << one.Error;
  // A block always has sixteen entries, each a length in units followed by the text without an
  // ending zero. "A" takes two words, and the fifteen empty entries are one zero word each, which
  // makes the 30 bytes.
  std::vector<uint8_t> bytes = Cat({Le({1, 'A'}), std::vector<uint8_t>(30, 0)});
  EXPECT_EQ(one.Items[0].Data, bytes);
}

// ---------------------------------------------------------------- version information

TEST(ResourceScript, VersionInformationIsByteExact) {
  const Compiled c = Compile(
      "1 VERSIONINFO\n"
      "FILEVERSION 1,2,3,4\n"
      "PRODUCTVERSION 5,6\n"
      "FILEFLAGSMASK 0x3f\n"
      "FILEOS VOS_NT_WINDOWS32\n"
      "FILETYPE VFT_APP\n"
      "BEGIN\n"
      "  BLOCK \"StringFileInfo\"\n"
      "  BEGIN\n"
      "    BLOCK \"040904b0\"\n"
      "    BEGIN\n"
      "      VALUE \"A\", \"xy\"\n"
      "    END\n"
      "  END\n"
      "  BLOCK \"VarFileInfo\"\n"
      "  BEGIN\n"
      "    VALUE \"Translation\", 0x409, 1200\n"
      "  END\n"
      "END\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::ResourceItem* item = c.Find(16, "", 1);
  ASSERT_NE(item, nullptr);
  // Each node: length, value length, type (1 text), key, padding, value, children.
  const std::vector<uint8_t> value = Cat({Le({18, 3, 1}), Utf16(u"A"), Le({0}), Utf16(u"xy")});
  // The node's head and key take 6 + 18 = 24 bytes, which is already a multiple of 4, so no
  // padding word is needed. The child adds 18.
  const std::vector<uint8_t> table = Cat({Le({24 + 18, 0, 1}), Utf16(u"040904b0"), value});
  const std::vector<uint8_t> strings = Cat({Le({36 + 42, 0, 1}), Utf16(u"StringFileInfo"), table});
  // A binary value has type 0 and its length counted in bytes, 4 for two words. The text value
  // "xy" above counts units instead, 3 with the ending zero.
  const std::vector<uint8_t> translation =
      Cat({Le({32 + 4, 4, 0}), Utf16(u"Translation"), Le({0, 0x409, 1200})});
  const std::vector<uint8_t> vars = Cat({Le({32 + 36, 0, 1}), Utf16(u"VarFileInfo"), Le({0}), translation});
  // The 52 bytes of fixed information, each 32-bit field low word first. FILEVERSION 1,2,3,4 is
  // stored as the pairs 2,1 and 4,3. PRODUCTVERSION gives only 5,6, so its second pair is zero.
  const std::vector<uint8_t> fixed = Le({0x04BD, 0xFEEF, 0, 1, 2, 1, 4, 3, 6, 5, 0, 0, 0x3F, 0, 0, 0,
                                         4, 4, 1, 0, 0, 0, 0, 0, 0, 0});
  // The string part ends at 40 + 52 + 78 = 170, so a zero word moves the next child to 172. The
  // root's length counts those two bytes, but the length of the string part itself stays 78. The
  // whole is 240 bytes.
  const std::vector<uint8_t> root =
      Cat({Le({uint16_t(40 + 52 + 78 + 2 + 68), 52, 0}), Utf16(u"VS_VERSION_INFO"), Le({0}), fixed, strings,
           Le({0}), vars});
  EXPECT_EQ(item->Data, root);
}

// ---------------------------------------------------------------- images and data

// An icon or cursor file of one DIB image 16 x 16 (32 rows with the mask).
std::string ImageFile(uint16_t type, uint16_t planesOrX, uint16_t bitsOrY, uint16_t depth) {
  // A 40-byte header with four bytes of data after it, 44 in all. The planes field is 1 here
  // whatever the directory entry says, which lets a test tell the two sources apart.
  std::vector<uint8_t> dib = Le({40, 0, 16, 0, 32, 0, 1, depth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  dib.insert(dib.end(), {9, 8, 7, 6});
  // A 6-byte file head and one 16-byte entry, so the image begins at offset 22. 0x1010 holds width
  // and height, 16 each, in one word. The two words after the zero are planes and bit count for an
  // icon but the hot spot for a cursor.
  std::vector<uint8_t> file = Le({0, type, 1, 0x1010, 0, planesOrX, bitsOrY, uint16_t(dib.size()), 0, 22, 0});
  file.insert(file.end(), dib.begin(), dib.end());
  return std::string(file.begin(), file.end());
}

// One file is split into an image resource and a group that refers to it by id. Image ids are
// counted through the whole script, icons and cursors together: the icon gets 1 and the cursor 2,
// though their types differ.
TEST(ResourceScript, IconsAndCursorsBecomeImagesAndGroups) {
  Files files = {{"art/app.ico", ImageFile(1, 0, 0, 4)}, {"art/arrow.cur", ImageFile(2, 5, 7, 1)}};
  const Compiled c = Compile("AA_ZELK_ICON ICON \"art/app.ico\"\nARROW CURSOR \"art/arrow.cur\"\n", files);
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::ResourceItem* icon = c.Find(3, "", 1);
  ASSERT_NE(icon, nullptr);
  // The image resource is the file without its 22 bytes of directory; the group takes over what
  // those told.
  EXPECT_EQ(std::string(icon->Data.begin(), icon->Data.end()), files["art/app.ico"].substr(22));
  zk::GroupDirectory group;
  const zk::ResourceItem* icons = c.Find(14, "AA_ZELK_ICON");
  ASSERT_NE(icons, nullptr);
  ASSERT_TRUE(zk::ParseGroupDirectory(icons->Data.data(), icons->Data.size(), zk::kGroupIcon, group));
  ASSERT_EQ(group.Entries.size(), 1u);
  EXPECT_EQ(group.Entries[0].Width, 16);
  EXPECT_EQ(group.Entries[0].Height, 16);
  // The file's entry says 0 planes and 0 bits, so the 1 and the 4 below can only come from the
  // header of the image.
  EXPECT_EQ(group.Entries[0].Planes, 1) << "taken from the image";
  EXPECT_EQ(group.Entries[0].BitCount, 4);
  EXPECT_EQ(group.Entries[0].BytesInRes, 44u);
  EXPECT_EQ(group.Entries[0].ID, 1);

  const zk::ResourceItem* cursor = c.Find(1, "", 2);
  ASSERT_NE(cursor, nullptr);
  // A cursor's resource starts with the hot spot as two words, because its group has no field for
  // it. That makes it 44 + 4 = 48 bytes, and the group's byte count must include them.
  EXPECT_EQ(std::vector<uint8_t>(cursor->Data.begin(), cursor->Data.begin() + 4), Le({5, 7})) << "the hot spot";
  EXPECT_EQ(cursor->Data.size(), 48u);
  const zk::ResourceItem* cursors = c.Find(12, "ARROW");
  ASSERT_NE(cursors, nullptr);
  ASSERT_TRUE(zk::ParseGroupDirectory(cursors->Data.data(), cursors->Data.size(), zk::kGroupCursor, group));
  ASSERT_EQ(group.Entries.size(), 1u);
  EXPECT_EQ(group.Entries[0].Width, 16);
  // A cursor group keeps the height of the DIB, which counts the mask as well: 2 x 16 = 32. The
  // icon group above keeps the visible height, 16.
  EXPECT_EQ(group.Entries[0].Height, 32);
  EXPECT_EQ(group.Entries[0].BitCount, 1);
  EXPECT_EQ(group.Entries[0].BytesInRes, 48u);
  EXPECT_EQ(group.Entries[0].ID, 2);
}

// Checks how raw data is stored for known types, for types named by a text and for types given as
// a number. In "3 300 { 9 }" the name comes first, so 300 is the type.
TEST(ResourceScript, BitmapsDataAndNamedTypes) {
  std::string bmp = "BM" + std::string(12, '\0');
  const std::vector<uint8_t> info = Le({12, 0, 1, 1, 1, 1});
  bmp += std::string(info.begin(), info.end()) + "px";
  // The length is passed with the bytes because the text begins with a zero, which would otherwise
  // end it at once.
  Files files = {{"hatch.bmp", bmp}, {"blob.bin", std::string("\x00\x01\x02", 3)}};
  const Compiled c = Compile(
      "HATCH2 BITMAP \"hatch.bmp\"\n"
      "MAIN BGCOLOR BEGIN 255, 0, 0 END\n"
      "MAIN GLUE { 1, 2, 0x30, -1, 65535, 7 }\n"
      "7 RCDATA BEGIN 1L, \"ab\", L\"c\", 0x1234 END\n"
      "BLOB RCDATA \"blob.bin\"\n"
      "3 300 { 9 }\n",
      files);
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::ResourceItem* bitmap = c.Find(2, "HATCH2");
  ASSERT_NE(bitmap, nullptr);
  // The 14-byte file header is cut off; a bitmap resource begins with its info header.
  EXPECT_EQ(std::string(bitmap->Data.begin(), bitmap->Data.end()), bmp.substr(14));
  ASSERT_NE(c.Find("BGCOLOR", "MAIN"), nullptr);
  // Numbers are words even when they would fit in a byte, so three colour values take six bytes,
  // each followed by a zero byte.
  EXPECT_EQ(c.Find("BGCOLOR", "MAIN")->Data, (std::vector<uint8_t>{255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c.Find("GLUE", "MAIN")->Data, Le({1, 2, 0x30, 0xFFFF, 0xFFFF, 7}));
  ASSERT_NE(c.Find(10, "", 7), nullptr);
  // 1L gives four bytes, "ab" two, L"c" one 16-bit unit and 0x1234 two, low byte first. Texts get
  // no ending zero in raw data.
  EXPECT_EQ(c.Find(10, "", 7)->Data, (std::vector<uint8_t>{1, 0, 0, 0, 'a', 'b', 'c', 0, 0x34, 0x12}));
  EXPECT_EQ(c.Find(10, "BLOB")->Data, (std::vector<uint8_t>{0, 1, 2}));
  ASSERT_NE(c.Find(300, "", 3), nullptr);
  EXPECT_EQ(c.Find(300, "", 3)->Data, Le({9}));
}

// ---------------------------------------------------------------- the preprocessor

TEST(ResourceScript, ToolBarsListTheirButtonsWithZeroForSeparators) {
  const Compiled c = Compile(
      "#define ID_UP 105\n"
      "224 TOOLBAR 16, 15\n"
      "BEGIN\n"
      "  BUTTON ID_UP\n"
      "  SEPARATOR\n"
      "  BUTTON 225\n"
      "  BUTTON 226\n"
      "END\n");
  ASSERT_TRUE(c.Ok) << c.Error;
  const zk::ResourceItem* item = c.Find(241, "", 224);
  ASSERT_NE(item, nullptr);
  // The words are version 1, button width, button height, the number of entries and the entries.
  // The separator counts as one, so there are 4. As a separator is stored as 0, a button with id 0
  // could not be told from it, and the script below that has one must be refused.
  EXPECT_EQ(item->Data, Le({1, 16, 15, 4, 105, 0, 225, 226}));

  const struct {
    const char* script;
    const char* error;
  } bad[] = {
      {"T TOOLBAR 16\nBEGIN\nEND\n", "app.rc(2): expected ',', found 'BEGIN'"},
      {"T TOOLBAR 16, 15\nBEGIN\n  BUTTON 0\nEND\n", "app.rc(3): a tool-bar button needs a command id other than 0"},
      {"T TOOLBAR 16, 15\nBEGIN\n  MENUITEM 1\nEND\n", "app.rc(3): expected BUTTON or SEPARATOR, found 'MENUITEM'"},
      {"T TOOLBAR 16, 15\nBEGIN\n  BUTTON 1\n", "app.rc(3): expected END, found the end of the script"},
  };
  for (const auto& k : bad) {
    const Compiled failed = Compile(k.script);
    EXPECT_FALSE(failed.Ok) << k.script;
    EXPECT_EQ(failed.Error, k.error) << k.script;
  }
}

TEST(ResourceScript, PreprocessorDefinesIncludesAndConditions) {
  Files files = {
      {"resource.h", "#ifndef RESOURCE_H\n#define RESOURCE_H\n#define IDS_ONE 1 /* first */\n"
                     "#define IDS_TWO (IDS_ONE + 1) // second\n#endif\n"},
      {"inc/shared.h", "#define IDS_SHARED 0x10\n#include \"resource.h\"\n"},
  };
  // windows.h is not among the files and yet must not be reported as missing. resource.h is read
  // twice, once through shared.h, and its guard must hold back the second reading. The "#elif 1"
  // is true but has to be skipped, since the branch before it was taken.
  const Compiled c = Compile(
      "#include <windows.h>\n"
      "#include \"resource.h\"\n"
      "#include <shared.h>\n"
      "#define LONG_TEXT \"a\" \\\n"
      "   \n"
      "#if defined(IDS_TWO) && IDS_TWO == 2\n"
      "STRINGTABLE BEGIN IDS_TWO, LONG_TEXT END\n"
      "#elif 1\n"
      "STRINGTABLE BEGIN 5, \"wrong\" END\n"
      "#else\n"
      "#error never\n"
      "#endif\n"
      "#ifdef NOT_DEFINED\n"
      "this is not compiled\n"
      "#endif\n"
      "/* a comment\n"
      "   over lines */ STRINGTABLE BEGIN IDS_SHARED, \"s\" END\n",
      files);
  ASSERT_TRUE(c.Ok) << c.Error;
  ASSERT_EQ(c.Items.size(), 2u);
  zk::StringBlock block;
  ASSERT_TRUE(zk::ParseStringBlock(c.Items[0].Data.data(), c.Items[0].Data.size(), block));
  EXPECT_EQ(c.Items[0].NameID, 1u);
  // IDS_TWO is (1 + 1), so its string is at place 2 of block 1. The text comes from a macro whose
  // definition runs on to a second line after a backslash.
  EXPECT_EQ(block.Strings[2], u"a");
  // IDS_SHARED is 0x10, or 16, the first id of block 2.
  EXPECT_EQ(c.Items[1].NameID, 2u);
}

// In a branch that is left out, open quotes, unknown directives and #error must be passed over.
// Comments still count there: the "#endif" inside the comment must not end the #ifdef, or the
// #else after it would have no #if. In an include path a backslash is a plain character, so "\new"
// must not turn into a line break.
TEST(ResourceScript, LeftOutLinesNeedNotBeSoundAndIncludesKeepBackslashes) {
  Files files = {{"sub\\new\\ids.h", "#define IDS_X 3\n"}};
  const Compiled c = Compile(
      "#include \"sub\\new\\ids.h\"\n"
      "#if 0\n"
      "  it's not a script: @ \"unclosed\n"
      "#error don't stop here\n"
      "#bogus directive\n"
      "#endif\n"
      "#ifdef NOTHING /* a comment\n"
      "#endif over lines */\n"
      "#else\n"
      "STRINGTABLE BEGIN IDS_X, \"x\" END\n"
      "#endif\n",
      files);
  ASSERT_TRUE(c.Ok) << c.Error;
  ASSERT_EQ(c.Items.size(), 1u);
  const Compiled stopped = Compile("#ifndef NOTHING\n#error the build needs NOTHING\n#endif\n");
  EXPECT_EQ(stopped.Error, "app.rc(2): #error the build needs NOTHING");
}

TEST(ResourceScript, CodePagesOfTheScript) {
  const Compiled ansi = Compile("STRINGTABLE BEGIN 1, \"Caf\xe9 \x80\" END\n");
  const Compiled utf8 = Compile("#pragma code_page(65001)\nSTRINGTABLE BEGIN 1, \"Caf\xc3\xa9 \xe2\x82\xac\" END\n");
  const Compiled bom = Compile("\xEF\xBB\xBFSTRINGTABLE BEGIN 1, \"Caf\xc3\xa9 \xe2\x82\xac\" END\n");
  for (const Compiled* c : {&ansi, &utf8, &bom}) {
    ASSERT_TRUE(c->Ok) << c->Error;
    zk::StringBlock block;
    ASSERT_TRUE(zk::ParseStringBlock(c->Items[0].Data.data(), c->Items[0].Data.size(), block));
    EXPECT_EQ(block.Strings[1], u"Caf\u00e9 \u20ac");
  }
}

// ---------------------------------------------------------------- errors

struct ErrorCase {
  const char* script;
  const char* error;
};

// Each script has one error and the whole message is compared, file and line included. An error
// inside an included file must name that file, as the case of self.h does, and not app.rc.
TEST(ResourceScript, BadScriptsAreReportedWithFileAndLine) {
  const ErrorCase cases[] = {
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n  FOO 1\nEND\n", "app.rc(3): unknown control statement FOO"},
      {"D DIALOG 0, 0, 10\nBEGIN\nEND\n", "app.rc(2): expected ',', found 'BEGIN'"},
      {"D DIALOG 0, 0, 10, 10\nSTYLE WS_BOGUS\nBEGIN\nEND\n", "app.rc(2): undefined symbol WS_BOGUS"},
      {"D DIALOG 0, 0, 40000, 10\nBEGIN\nEND\n", "app.rc(1): coordinate out of range"},
      {"D DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"x\", 1, 0, 0, 1, 1\n", "app.rc(3): expected END, found the end of the script"},
      {"M MENU\nBEGIN\nEND\n", "app.rc(2): a menu needs at least one item"},
      {"M MENU\nBEGIN\n  MENUITEM \"a\"\nEND\n", "app.rc(4): expected ',', found 'END'"},
      {"K ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n", "app.rc(3): an accelerator key is one character"},
      {"K ACCELERATORS\nBEGIN\n  \"^C\", 1, VIRTKEY\nEND\n", "app.rc(3): a control character cannot be a virtual key"},
      {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", "app.rc(4): string id 1 defined twice"},
      {"STRINGTABLE\nBEGIN\n  1, \"open\nEND\n", "app.rc(3): string not closed"},
      {"X RCDATA { 1 }\nX RCDATA { 2 }\n", "app.rc(2): resource defined twice"},
      {"I ICON \"missing.ico\"\n", "app.rc(1): cannot open file missing.ico"},
      {"I ICON \"bad.ico\"\n", "app.rc(1): not an icon file"},
      {"#include \"nothere.h\"\n", "app.rc(1): cannot open include file nothere.h"},
      {"#if 1\nX RCDATA { 1 }\n", "app.rc(2): #if without #endif"},
      {"#endif\n", "app.rc(1): #endif without #if"},
      {"#define F(x) x\n", "app.rc(1): macros with parameters are not supported"},
      {"#frobnicate\n", "app.rc(1): unknown preprocessor directive #frobnicate"},
      {"#if 1 / 0\n#endif\n", "app.rc(1): division by zero in #if"},
      {"\n\nX RCDATA { 1 @ }\n", "app.rc(3): unexpected character @"},
      {"X RCDATA { 0x }\n", "app.rc(1): bad number"},
      {"0 RCDATA { 1 }\n", "app.rc(1): resource identifier out of range"},
      {"X\n", "app.rc(1): expected a resource type after the name"},
      {"#define A A B\n#define B A\nX RCDATA { A }\n", "app.rc(3): undefined symbol A"},
      {"#include \"self.h\"\n", "self.h(1): #include nested too deeply"},
  };
  // bad.ico has a valid head but with type 2, a cursor, so it tests the check of the type and not
  // a short file. self.h includes itself and must be stopped by the limit on depth.
  Files files = {{"bad.ico", std::string("\0\0\2\0\1\0", 6)}, {"self.h", "#include \"self.h\"\n"}};
  for (const ErrorCase& k : cases) {
    const Compiled c = Compile(k.script, files);
    EXPECT_FALSE(c.Ok) << k.script;
    EXPECT_EQ(c.Error, k.error) << k.script;
    // Also holds where an earlier statement was good: the first X RCDATA of the duplicate case
    // must not be left behind.
    EXPECT_TRUE(c.Items.empty()) << k.script;
  }
}

// The definitions themselves are small; only the use of M40 expands them. The limit must therefore
// work during the expansion, before memory or time runs out.
TEST(ResourceScript, RunawayMacrosAreStopped) {
  std::string script;
  // Each macro doubles the one before: 2^40 tokens if nothing stopped it.
  script += "#define M0 1,\n";
  for (int i = 1; i <= 40; i++) script += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" +
                                          std::to_string(i - 1) + "\n";
  script += "X RCDATA { M40 }\n";
  const Compiled c = Compile(script);
  EXPECT_FALSE(c.Ok);
  EXPECT_EQ(c.Error, "app.rc(42): the script expands to too many tokens");
}

// ---------------------------------------------------------------- zkpack

class ZkpackResourcesTest : public ::testing::Test {
 protected:
  // Runs zkpack through the shell, with the change of folder inside that shell so the test's own
  // folder stays as it is. Error output goes to a file that each run writes anew, and errors gets
  // its whole content. The result is -1 if the program did not exit by itself, which keeps a crash
  // apart from the exit status 1 of a refused script.
  int Run(const std::string& arguments, std::string& errors) {
    const std::string log = Folder / "errors.txt";
    const std::string command =
        "cd '" + Folder.Path() + "' && '" + ProgramFolder() + "zkpack' " + arguments + " 2>'" + log + "'";
    const int status = system(command.c_str());
    errors = ReadFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  TempFolder Folder;
};

// Works on a copy of a built library in the temporary folder. The copy is first given a string
// table, then offered a broken and a missing script, neither of which may change it or pass
// without a message.
TEST_F(ZkpackResourcesTest, CompilesIntoTheImageAndKeepsThePackedModules) {
  const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
  // Stops early if the library could not be read; an empty copy would only lead to less clear
  // failures later.
  ASSERT_GT(image.size(), 1000u);
  Folder.Write("lib.so", image);
  Folder.Write("app.rc", "#include \"ids.h\"\nSTRINGTABLE BEGIN IDS_HELLO, \"Hello\" END\n");
  Folder.Write("ids.h", "#define IDS_HELLO 42\n");
  std::string errors;
  ASSERT_EQ(Run("resources lib.so app.rc", errors), 0) << errors;
  EXPECT_EQ(errors, "");
  HMODULE module = LoadLibraryA((Folder / "lib.so").c_str());
  ASSERT_NE(module, 0u);
  char text[16] = {};
  // LoadStringA returns the length without the ending zero, 5 for "Hello". Id 42 lies at place 10
  // of block 3.
  EXPECT_EQ(LoadStringA(module, 42, text, sizeof text), 5);
  EXPECT_STREQ(text, "Hello");
  EXPECT_NE(FindResourceA(module, "PROJECT", "ZK_PROJECT"), 0u) << "the packed modules stay";
  EXPECT_TRUE(FreeLibrary(module));

  Folder.Write("bad.rc", "STRINGTABLE\nBEGIN\n  1 2\nEND\n");
  // Taken after the good run, so the comparison below shows that the image with its new resources
  // is kept byte for byte.
  const std::string before = ReadFile(Folder / "lib.so");
  EXPECT_EQ(Run("resources lib.so bad.rc", errors), 1);
  // The comma after a string's id may be left out, so "1 2" fails at the 2, where a string is due,
  // and not at a missing comma.
  EXPECT_EQ(errors, "bad.rc(3): expected a string, found '2'\n");
  EXPECT_EQ(ReadFile(Folder / "lib.so"), before) << "a bad script leaves the image as it was";
  EXPECT_EQ(Run("resources lib.so missing.rc", errors), 1);
  // A script that cannot be read has no line to point at, so this message has the file name alone.
  EXPECT_EQ(errors, "missing.rc: cannot be read\n");
}

}  // namespace

namespace {

// zkrestest.so: a container whose resources the build compiled from
// data/resources/test.rc with zelk_add_resources.
TEST(CompiledModuleResources, TheBuildCompiledTheScriptIntoTheModule) {
  // Reads the resources through the Windows calls of the platform layer, as a program would, where
  // the tests above look at the compiler's items directly. The name is given without its ending,
  // which LoadLibraryA has to supply.
  HMODULE module = LoadLibraryA("zkrestest");
  ASSERT_NE(module, 0u) << "zkrestest.so is built beside the tests";
  char text[64];
  EXPECT_EQ(LoadStringA(module, 7, text, sizeof text), 24);
  EXPECT_STREQ(text, "Hello from the resources");
  // Ids 7 and 23 are both at place 7, in blocks 1 and 2, so a wrong choice of block would return
  // the other text.
  EXPECT_EQ(LoadStringA(module, 23, text, sizeof text), 8);
  EXPECT_STREQ(text, "Good-bye");

  HRSRC found = FindResourceA(module, "GUI_DEFAULT_WINDOW", RT_DIALOG);
  ASSERT_NE(found, 0u);
  zk::DialogTemplate dialog;
  ASSERT_TRUE(zk::ParseDialogTemplate(static_cast<const uint8_t*>(LockResource(LoadResource(module, found))),
                                      SizeofResource(module, found), dialog));
  EXPECT_EQ(dialog.Style, 0x84CF0040u);
  EXPECT_EQ(dialog.Width, 150);
  ASSERT_EQ(dialog.Items.size(), 1u);

  found = FindResourceA(module, "GUI_DEFAULT_WINDOW", "BGCOLOR");
  ASSERT_NE(found, 0u);
  const uint8_t* colour = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  // The size is checked before the value is read: three words, whose low bytes are at 0, 2 and 4.
  ASSERT_EQ(SizeofResource(module, found), 6u);
  EXPECT_EQ(colour[0], 255);
  EXPECT_EQ(colour[2], 0);
  EXPECT_EQ(colour[4], 0);

  found = FindResourceA(module, "EMPTY_MENU", RT_MENU);
  ASSERT_NE(found, 0u);
  zk::MenuTemplate menu;
  ASSERT_TRUE(zk::ParseMenuTemplate(static_cast<const uint8_t*>(LockResource(LoadResource(module, found))),
                                    SizeofResource(module, found), menu));
  ASSERT_EQ(menu.Items.size(), 1u);
  EXPECT_EQ(menu.Items[0].ID, 65535u);
  EXPECT_EQ(menu.Items[0].Text, u"Dummy");

  HACCEL keys = LoadAcceleratorsA(module, MAKEINTRESOURCEA(300));
  ASSERT_NE(keys, 0u);
  ACCEL entry = {};
  ASSERT_EQ(CopyAcceleratorTableA(keys, &entry, 1), 1);
  EXPECT_EQ(entry.fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(entry.key, 'O');
  EXPECT_EQ(entry.cmd, 1001);

  found = FindResourceA(module, "AA_ZELK_ICON", RT_GROUP_ICON);
  ASSERT_NE(found, 0u);
  zk::GroupDirectory group;
  ASSERT_TRUE(zk::ParseGroupDirectory(static_cast<const uint8_t*>(LockResource(LoadResource(module, found))),
                                      SizeofResource(module, found), zk::kGroupIcon, group));
  ASSERT_EQ(group.Entries.size(), 1u);
  EXPECT_EQ(group.Entries[0].Width, 16);
  EXPECT_EQ(group.Entries[0].BitCount, 4);
  // Follows the group to its image the way an icon is loaded: the id in the entry is the name of
  // an RT_ICON resource. The size stored in the group must agree with that of the image found.
  HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(group.Entries[0].ID), RT_ICON);
  ASSERT_NE(image, 0u);
  EXPECT_EQ(SizeofResource(module, image), group.Entries[0].BytesInRes);
  EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1), RT_VERSION), 0u);
  EXPECT_NE(FindResourceA(module, "PROJECT", "ZK_PROJECT"), 0u) << "the packed modules stay";
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
