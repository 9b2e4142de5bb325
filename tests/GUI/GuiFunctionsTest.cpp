// The global GUI functions: message boxes and what the six boxes hand to
// the script library, the wait cursor, key state, placement modes, bitmaps
// by name, system colours, the main-window functions' argument checks, the
// decoration size of a description and the grey recolouring of bitmap file
// images (also on damaged headers).
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "BmpFileGreys.h"
#include "GUICORE.h"
#include "GUIFUNC.h"
#include "GuiBindings.h"
#include "Interpreter.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

using zk::gui::RecolourBmpFileGreys;

// ---------------------------------------------------------------- bitmap file images

void Put32(std::string& s, size_t at, uint32_t v) {
  // Writes the low byte first and in place, so 40 becomes 28 00 00 00. The string must already
  // reach beyond at + 3.
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// A bitmap file: headers, `table` entries of 4 bytes (blue, green, red, 0)
// and then `pixels`; the bits offset points right after the table.
std::string BmpFile(uint16_t bits, int32_t width, int32_t height, uint32_t used,
                    const std::vector<COLORREF>& table, const std::string& pixels, uint32_t compression = 0) {
  // 14 bytes of file header and 40 of information header, all zero until the fields are set.
  std::string s(14 + 40, '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(s, 14, 40);
  Put32(s, 18, static_cast<uint32_t>(width));
  // A negative height is stored as its bit pattern: -2 becomes 0xFFFFFFFE.
  Put32(s, 22, static_cast<uint32_t>(height));
  Put16(s, 26, 1);
  Put16(s, 28, bits);
  Put32(s, 30, compression);
  // The number of colours in use; 0 leaves it to the depth to say how long the table is.
  Put32(s, 46, used);
  for (COLORREF c : table) {
    s += static_cast<char>(GetBValue(c));
    s += static_cast<char>(GetGValue(c));
    s += static_cast<char>(GetRValue(c));
    s += '\0';
  }
  // This must come after the table and before the pixels, when the size is just the offset of the
  // bits: with six entries 54 + 24 = 78.
  Put32(s, 10, static_cast<uint32_t>(s.size()));
  s += pixels;
  Put32(s, 2, static_cast<uint32_t>(s.size()));
  return s;
}

// Entries are stored blue, green, red. The casts keep a byte such as 192 from turning negative
// before RGB puts the colour together.
COLORREF TableEntry(const std::string& file, int i) {
  const size_t at = 14 + 40 + static_cast<size_t>(i) * 4;
  return RGB(static_cast<uint8_t>(file[at + 2]), static_cast<uint8_t>(file[at + 1]), static_cast<uint8_t>(file[at]));
}

// Takes the file by value, so the caller's image stays as it was and can serve as the reference.
// The success flag is passed out only on request.
std::string Recoloured(std::string file, COLORREF colour, bool* ok = nullptr) {
  const bool done = RecolourBmpFileGreys(reinterpret_cast<uint8_t*>(&file[0]), file.size(), colour);
  if (ok) *ok = done;
  return file;
}

// Three different channel values, so that a swapped byte order would be noticed.
const COLORREF kTarget = RGB(0x12, 0x34, 0x56);

// Every channel must lie between 185 and 199. The third entry just fits with 185 and 199, while a
// single channel of 184 or 200 is enough to keep an entry.
TEST(BmpFileGreys, ColourTableEntriesWithin7Of192AreReplaced) {
  const std::vector<COLORREF> table = {RGB(192, 192, 192), RGB(200, 200, 200), RGB(185, 199, 192),
                                       RGB(184, 192, 192), RGB(192, 192, 200), RGB(0, 0, 0)};
  const std::string file = Recoloured(BmpFile(8, 1, 1, 6, table, std::string(4, '\0')), kTarget);
  const COLORREF expected[] = {kTarget, RGB(200, 200, 200), kTarget, RGB(184, 192, 192), RGB(192, 192, 200), 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TableEntry(file, i), expected[i]) << i;
}

TEST(BmpFileGreys, WhatTheTableHoldsByDepthAndCount) {
  // All four entries are grey, so the number replaced shows how long the code takes the table to
  // be.
  const std::vector<COLORREF> four(4, RGB(192, 192, 192));
  const struct {
    uint16_t bits;
    uint32_t used;
    int replaced;  // of the four entries
  } cases[] = {
      {1, 0, 2},   // two entries for one bit
      {4, 3, 3},   // the count given
      {16, 0, 0},  // no table without a count
      {16, 2, 2},
      {32, 4, 0},  // other depths keep their table
  };
  for (const auto& c : cases) {
    // The table of 2^4 entries would reach beyond four: a 4-bit case gives
    // its count.
    const std::string file = Recoloured(BmpFile(c.bits, 1, 1, c.used, four, std::string(4, '\0')), kTarget);
    // Entries up to the expected count change and those behind it must keep their grey.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(TableEntry(file, i), i < c.replaced ? kTarget : RGB(192, 192, 192)) << c.bits << " " << i;
  }
}

TEST(BmpFileGreys, Rows24AreRecolouredUpToTheirPadding) {
  // Two rows of two pixels: 6 bytes and 2 of padding each.
  std::string pixels;
  // Rows are padded to a multiple of four bytes, so two pixels take 8 bytes. Grey padding would
  // reveal a loop that runs over the whole row instead of its 6 pixel bytes.
  for (int row = 0; row < 2; ++row) {
    pixels += std::string("\xC0\xC0\xC0", 3);
    pixels += std::string("\x10\x20\x30", 3);
    pixels += std::string("\xC0\xC0", 2);  // padding that looks grey
  }
  const std::string source = BmpFile(24, 2, 2, 0, {}, pixels);
  const std::string file = Recoloured(source, kTarget);
  const size_t bits = 14 + 40;
  for (int row = 0; row < 2; ++row) {
    const size_t at = bits + static_cast<size_t>(row) * 8;
    // The target colour appears as blue, green, red: 56 34 12.
    EXPECT_EQ(file.substr(at, 3), std::string("\x56\x34\x12", 3)) << row;
    // The second pixel and the two padding bytes, five in all, must be the source bytes.
    EXPECT_EQ(file.substr(at + 3, 5), source.substr(at + 3, 5)) << row;
  }
  // A negative height, a compressed image and the colour 192 itself leave
  // the image as it was.
  const std::string unchanged[] = {BmpFile(24, 2, -2, 0, {}, pixels), BmpFile(24, 2, 2, 0, {}, pixels, 1)};
  for (const std::string& image : unchanged) EXPECT_EQ(Recoloured(image, kTarget), image);
  EXPECT_EQ(Recoloured(source, RGB(192, 192, 192)), source);
}

TEST(BmpFileGreys, HeadersThatPromiseMoreThanTheBytesChangeNothing) {
  // Exactly two padded rows of 8 bytes, so a height of 3 already needs 24 and runs past the end.
  std::string pixels(16, '\xC0');
  const std::string good = BmpFile(24, 2, 2, 0, {}, pixels);
  // Each damage overwrites one 32-bit header field: offset 10 is the start of the bits, 14 the
  // header size, 18 the width and 22 the height.
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  } damages[] = {
      {"bits offset beyond the end", 10, 0x7FFFFFF0u},
      {"bits inside the headers", 10, 20},
      {"height beyond the rows", 22, 3},
      {"huge height", 22, 0x7FFFFFFFu},
      {"huge width", 18, 0x7FFFFFFFu},
      {"information header beyond the end", 14, 0x10000},
      {"information header too short", 14, 12},
  };
  for (const Damage& d : damages) {
    // A fresh copy each time, so that the damages do not add up.
    std::string file = good;
    Put32(file, d.at, d.value);
    bool ok = true;
    // The file must come back exactly as damaged: the refusal happens before any pixel is changed.
    EXPECT_EQ(Recoloured(file, kTarget, &ok), file) << d.what;
    EXPECT_FALSE(ok) << d.what;
  }
  std::string table = BmpFile(8, 1, 1, 2, {RGB(192, 192, 192), RGB(192, 192, 192)}, "");
  // This count times four bytes no longer fits in 32 bits, so a size check done in that width
  // would wrap to a small value.
  Put32(table, 46, 0xFFFFFFFFu);
  bool ok = true;
  EXPECT_EQ(Recoloured(table, kTarget, &ok), table);
  EXPECT_FALSE(ok);
  // Twenty bytes are less than the 54 of the two headers.
  EXPECT_FALSE(RecolourBmpFileGreys(reinterpret_cast<uint8_t*>(&table[0]), 20, kTarget));
}

// ---------------------------------------------------------------- decisions without script

TEST(GuiFunctions, TheOwnerOfABox) {
  // The handles are made-up numbers, as the function only chooses between them. Task-modal
  // (0x2000) and system-modal (0x1000) boxes belong to the main window even if another one is
  // given, and so does a box without a given window.
  const HWND main = static_cast<HWND>(0x100), given = static_cast<HWND>(0x200);
  const struct {
    UINT style;
    HWND given;
    HWND owner;
  } cases[] = {
      {0x30, given, given},
      {0x2030, given, main},  // task-modal
      {0x1030, given, main},  // system-modal
      {0x30, 0, main},
  };
  for (const auto& c : cases) EXPECT_EQ(zk::gui::MessageBoxOwner(c.style, main, c.given), c.owner) << c.style;
}

TEST(GuiFunctions, TheGroupsHoldTheirRecordsOnce) {
  const struct {
    ZkBindingGroup group;
    int count;
    const char* first;
  } groups[] = {
      {GlobalFunctionBindings(), 26, "Frm(void)"},
      {FrmWndBindings(), 1, "FrmWnd::GetDecorSize(void)"},
      {FrmFileBindings(), 2, "FrmFile::MapBmpData(void)"},
  };
  for (const auto& g : groups) {
    // An assertion, because the next line reads the first record.
    ASSERT_EQ(g.group.Count, g.count) << g.first;
    EXPECT_EQ(std::string(g.group.Records[0].Signature), g.first);
    // The insert fails on a signature seen before, so a function bound twice in a group is caught.
    std::set<std::string> signatures;
    for (int i = 0; i < g.group.Count; ++i) {
      ASSERT_NE(g.group.Records[i].Handler, nullptr) << i;
      EXPECT_TRUE(signatures.insert(g.group.Records[i].Signature).second) << g.group.Records[i].Signature;
    }
  }
}

// ---------------------------------------------------------------- through scripts

class GuiFunctionsScriptTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkguifunc"));
    ProcessorFixture::SetUp();
    // Functions cached for an earlier processor must not be used with the new one.
    GUIForgetCachedFunctions();
    // Queued answers and the log do not belong to a fixture, so leftovers of an earlier test are
    // removed first.
    ZkClearAnswers();
    ZkClearUiLog();
    // Host is a window class with an empty constructor, and h is the script object that OpenWindow
    // joins. The description d goes into the window list under the name "Funcs", which is the name
    // the GWnd is created with.
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Frm\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(void) = <| |>;\n"
                  "global h = instance Host(); global v, f;\n"
                  "global d = instance FrmWnd(); d.Name = \"Funcs\"; d.Type = \"popup\"; d.IsVisible = TRUE;"
                  " d.left = 0; d.top = 0; d.right = 100; d.bottom = 80; Frm().WndList ,= d;"),
              0)
        << P->Err;
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    P->ClearOutput();
  }
  // Script values are dropped first, then the native window is deleted while h is still there, and
  // h follows. Messages left over from this are pumped before the processor goes away.
  void TearDown() override {
    P->ClearErrorStatus();
    Run("v = 0; f = 0;");
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    Run("h = 0;");
    ZkPumpMessages();
    ZkClearAnswers();
    ZkResetInput();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // The window is joined to h before it opens. Scripts can pass h as an open window only after
  // this call.
  void OpenWindow() {
    Wnd = new GWnd("Funcs", nullptr, "", false);
    Wnd->JoinScript(*P->GetGlobalVar("h"));
    Wnd->Open();
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  }
  // Output is cleared before the run and the error status after it, so every call starts fresh
  // while the code is still returned. P->Err stays readable for the caller.
  int Code(const std::string& source) {
    P->ClearOutput();
    const int code = Run(source.c_str());
    P->ClearErrorStatus();
    return code;
  }
  // Gives everything the script traced, without separators: two booleans come back as "TRUEFALSE".
  std::string Trace(const std::string& source) {
    EXPECT_EQ(Code(source), 0) << source << ": " << P->Err;
    return P->Out;
  }
  std::string UiLog() {
    char log[2048] = {0};
    ZkGetUiLog(log, sizeof log);
    return log;
  }

  int32_t GuiBase = 0;
  GWnd* Wnd = nullptr;
};

TEST_F(GuiFunctionsScriptTest, MessageBoxShowsCaptionTextAndStyle) {
  // The answer is queued before the call, since no user is there to press a button. IDNO is the 7
  // that the script then traces.
  ZkQueueBoxAnswer(IDNO);
  EXPECT_EQ(Trace("trace MessageBox(\"Caption\", \"Text\", 0x24);"), "7");
  EXPECT_NE(UiLog().find("box caption=\"Caption\" text=\"Text\" style=0x00000024 answer=7"), std::string::npos)
      << UiLog();
  // A window passed as the fourth argument must be open, so the second box has to wait for this.
  OpenWindow();
  ZkQueueBoxAnswer(IDOK);
  EXPECT_EQ(Trace("trace MessageBox(\"C\", \"T\", 0x2000, h);"), "1");
}

// Too many arguments, and an owner that is a number or a description, give core errors. The joined
// but unopened h gives the GUI base itself, as its code is 0. The window is left closed here for
// that last case.
TEST_F(GuiFunctionsScriptTest, MessageBoxArgumentErrorsShowNoBox) {
  const struct {
    const char* source;
    int code;  // relative to the GUI base when gui
    bool gui;
  } cases[] = {
      {"MessageBox(\"C\", \"T\", 0, h, 5);", 37, false},
      {"MessageBox(\"C\", \"T\", 0, 5);", 3, false},
      {"MessageBox(\"C\", \"T\", 0, d);", 3, false},
      {"MessageBox(\"C\", \"T\", 0, h);", 0, true},  // not open
  };
  for (const auto& c : cases) EXPECT_EQ(Code(c.source), c.gui ? GuiBase + c.code : c.code) << c.source;
  EXPECT_EQ(UiLog().find("box "), std::string::npos) << UiLog();
}

// With both library functions replaced by a tracer, the output shows the argument count, the style
// and then the arguments as handed on. Arguments come as pointers and are followed.
// ErrorBox("text") passes 2 values, style 48 and the text, and returns 41; the asking boxes go
// through _BaseBox2 and return 42.
TEST_F(GuiFunctionsScriptTest, TheBoxesHandTheirStyleAndTheArgumentsOn) {
  // The test's library functions show what they are given.
  ASSERT_EQ(Code("global show = <| param a; trace a->Len(), \":\";"
                 " for (new i = 0; i < a->Len(); i += 1) {"
                 "   if (typeof(a[i]) != \"pointer\") trace \" \", a[i];"
                 "   else if (typeof(*(a[i])) == \"Host\") trace \" Host\";"
                 "   else trace \" \", *(a[i]); }"
                 " return 41; |>;"
                 " _BaseBox1 = <| parest a; return show(a); |>;"
                 " _BaseBox2 = <| parest a; trace \"ask \"; return show(a) + 1; |>;"
                 " global x = \"caption\";"),
            0)
      << P->Err;
  const struct {
    const char* call;
    const char* out;
  } cases[] = {
      {"ErrorBox(\"text\")", "2: 48 text=41"},
      {"InformationBox(\"text\", x)", "3: 64 text caption=41"},
      {"StopBox(\"text\", x, 7)", "4: 16 text caption 7=41"},
      {"ConfirmationBox(\"text\", x, h)", "ask 4: 35 text caption Host=42"},
      {"QuestionBox(\"text\")", "ask 2: 36 text=42"},
      {"AbortBox(\"text\")", "ask 2: 2 text=42"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Trace(std::string("v = ") + c.call + "; trace \"=\", v;"), c.out) << c.call;
  // The caption variable was passed on by pointer and must still hold its text afterwards.
  EXPECT_EQ(Trace("trace x;"), "caption");
}

// Here the real library functions run. The boxes take the text first and the caption second, and a
// missing caption is shown as an empty one.
TEST_F(GuiFunctionsScriptTest, TheLibraryShowsTheBoxesWithTheirStyle) {
  const struct {
    const char* call;
    int answer;
    const char* logged;
  } cases[] = {
      {"ErrorBox(\"Disk full\", \"Saving\")", IDOK, "caption=\"Saving\" text=\"Disk full\" style=0x00000030 answer=1"},
      {"ConfirmationBox(\"Save?\")", IDCANCEL, "caption=\"\" text=\"Save?\" style=0x00000023 answer=2"},
      {"AbortBox(\"Failed\", \"Copy\")", IDRETRY, "caption=\"Copy\" text=\"Failed\" style=0x00000002 answer=4"},
  };
  for (const auto& c : cases) {
    ZkClearUiLog();
    ZkQueueBoxAnswer(c.answer);
    EXPECT_EQ(Trace(std::string("trace ") + c.call + ";"), std::to_string(c.answer)) << c.call;
    EXPECT_NE(UiLog().find(c.logged), std::string::npos) << UiLog();
  }
}

TEST_F(GuiFunctionsScriptTest, TheWaitCursorStaysUntilTheLastEnd) {
  HCURSOR before = LoadCursorA(0, IDC_ARROW);
  // Sets a known cursor, so that the loop can tell whether the last End brings it back.
  SetCursor(before);
  const struct {
    const char* call;
    const char* waiting;
  } steps[] = {
      {"BeginWaitCursor();", "TRUE"}, {"BeginWaitCursor();", "TRUE"}, {"EndWaitCursor();", "TRUE"},
      {"EndWaitCursor();", "FALSE"},  {"EndWaitCursor();", "FALSE"},
  };
  // Begins and ends are counted: after two begins the first end still waits and the second
  // restores the arrow. An extra end changes nothing.
  for (const auto& s : steps) {
    EXPECT_EQ(Trace(std::string(s.call) + " trace IsWaitCursor();"), s.waiting) << s.call;
    EXPECT_EQ(GetCursor(), std::string(s.waiting) == "TRUE" ? LoadCursorA(0, IDC_WAIT) : before) << s.call;
  }
}

TEST_F(GuiFunctionsScriptTest, GetKeyStateIsTrueOnlyWhileTheKeyIsHeld) {
  EXPECT_EQ(Trace("trace GetKeyState(65);"), "FALSE");
  // An injected key reaches the key state only when messages are pumped. Key 66 was never pressed
  // and serves as the counter-check.
  ZkInjectKey('A', TRUE);
  ZkPumpMessages();
  EXPECT_EQ(Trace("trace GetKeyState(65), GetKeyState(66);"), "TRUEFALSE");
  ZkInjectKey('A', FALSE);
  ZkPumpMessages();
  EXPECT_EQ(Trace("trace GetKeyState(65);"), "FALSE");
}

TEST_F(GuiFunctionsScriptTest, PlacementModesKeepADefaultAndOnePairPerName) {
  GUIData* data = GuiData();
  ASSERT_NE(data, nullptr);
  // Renders the table as text: the bare default mode first, then name=mode for each pair.
  auto table = [&]() {
    std::string out;
    Variable& modes = data->PlacementModes();
    for (int32_t i = 0; i < modes.GetDim(); ++i) {
      Variable& e = modes[i];
      out += i ? " " : "";
      out += e.IsVector() ? std::string(e[0].GetData()) + "=" + std::to_string(e[1].GetLongNumb())
                          : std::to_string(e.GetLongNumb());
    }
    return out;
  };
  // The steps build on each other. One mode applies to the names after it, and a known name is
  // updated instead of added. In the last step "Next" is stored before the 5, found where a name
  // is due, ends the call with an error, so "Last" is not reached.
  const struct {
    const char* call;
    int code;
    const char* table;
  } steps[] = {
      {"StoreWndPlacement(1);", 0, "1"},
      {"StoreWndPlacement(2, \"Main\");", 0, "1 Main=2"},
      {"StoreWndPlacement(3, \"Main\", \"Other\");", 0, "1 Main=3 Other=3"},
      {"StoreWndPlacement(4, \"Next\", 5, \"Last\");", 3, "1 Main=3 Other=3 Next=4"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Code(s.call), s.code) << s.call;
    EXPECT_EQ(table(), s.table) << s.call;
  }
}

TEST_F(GuiFunctionsScriptTest, BitmapsByNameAndTheirArguments) {
  const struct {
    const char* call;
    int code;
    bool gui;
  } cases[] = {
      {"v = BmpFromResource(\"HATCH2\", \"a\", \"b\");", 3, false},
      {"v = BmpFromResource(\"HATCH2\", 5);", 3, false},
      {"v = BmpFromResource(\"HATCH2\", \"winkit.dll\", instance ColorRef(1, 2, 3), 4);", 3, false},
      {"v = BmpFromResource(\"NO_SUCH_BITMAP\", \"winkit.dll\");", GUI_CANT_LOAD_RES, true},
  };
  for (const auto& c : cases) {
    // v is reset to 0 first, so its type still being int proves that a failed call assigned
    // nothing.
    EXPECT_EQ(Code(std::string("v = 0; ") + c.call), c.gui ? GuiBase + c.code : c.code) << c.call;
    EXPECT_EQ(Trace("trace typeof(v);"), "int") << c.call;
  }
  // Without a file name the lookup also fails, and the message must name the bitmap.
  EXPECT_EQ(Code("v = BmpFromResource(\"NO_SUCH_BITMAP\");"), GuiBase + GUI_CANT_LOAD_RES);
  EXPECT_NE(P->Err.find("NO_SUCH_BITMAP"), std::string::npos) << P->Err;
  EXPECT_EQ(Trace("v = BmpFromResource(\"HATCH2\", \"winkit.dll\", instance ColorRef(1, 2, 3)); trace typeof(v);"),
            "MBmp");
}

TEST_F(GuiFunctionsScriptTest, MapBmpDataCopiesAndRecolours) {
  const std::string image = BmpFile(8, 1, 1, 2, {RGB(192, 192, 192), RGB(200, 200, 200)}, std::string(4, '\0'));
  ASSERT_EQ(Code("f = instance FrmFile();"), 0) << P->Err;
  Variable* file = P->GetGlobalVar("f");
  ASSERT_NE(file, nullptr);
  Variable* data = GUIMember(*file, "Data");
  ASSERT_NE(data, nullptr);
  // The length is given explicitly because a bitmap contains zero bytes, which would end the data
  // early if it were taken as a C string.
  data->Init(ZV_STRING, static_cast<int32_t>(image.size()));
  memcpy(data->GetData(), image.data(), image.size());
  auto bytes = [](Variable* value) { return std::string(value->GetData(), static_cast<size_t>(value->GetLen())); };
  ASSERT_EQ(Code("v = f->MapBmpData(instance ColorRef(0x12, 0x34, 0x56));"), 0) << P->Err;
  const std::string mapped = bytes(P->GetGlobalVar("v"));
  EXPECT_EQ(TableEntry(mapped, 0), kTarget);
  EXPECT_EQ(TableEntry(mapped, 1), RGB(200, 200, 200));
  // The object's own data must be unchanged, since the recolouring works on a copy.
  EXPECT_EQ(bytes(GUIMember(*P->GetGlobalVar("f"), "Data")), image);
  // Without a colour: the button face.
  ASSERT_EQ(Code("v = f->MapBmpData();"), 0) << P->Err;
  EXPECT_EQ(TableEntry(bytes(P->GetGlobalVar("v")), 0), GetSysColor(COLOR_BTNFACE));
  // Replacing grey with the same grey gives back the original bytes.
  ASSERT_EQ(Code("v = f->MapBmpData(instance ColorRef(192, 192, 192));"), 0) << P->Err;
  EXPECT_EQ(bytes(P->GetGlobalVar("v")), image);
}

TEST_F(GuiFunctionsScriptTest, TheDecorationOfADescription) {
  // Expected sizes are built from the metrics of the running system, not from fixed pixels. A
  // border counts on both sides, a caption adds height only if there is a border, and scroll bars
  // count even without one. A number where a boolean is due ends the script with error 73.
  const GUIDecorMetricsData& m = GUIDecorMetrics();
  const struct {
    const char* fields;
    int code;
    int width, height;
  } cases[] = {
      {"", 0, 0, 0},
      {"v.HasBorder = TRUE;", 0, 2 * m.FrameWidth, 2 * m.FrameHeight},
      {"v.HasBorder = TRUE; v.Caption = \"c\";", 0, 2 * m.FrameWidth, 2 * m.FrameHeight + m.CaptionHeight},
      {"v.HasBorder = FALSE; v.Caption = \"c\"; v.HasVScroll = TRUE; v.HasHScroll = TRUE;", 0, m.VScrollWidth,
       m.HScrollHeight},
      {"v.HasBorder = 1; v.Caption = \"c\"; v.HasVScroll = TRUE;", 73, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string source = std::string("v = instance FrmWnd(); ") + c.fields + " f = v->GetDecorSize();";
    EXPECT_EQ(Code(source), c.code) << c.fields;
    if (c.code) continue;  // the script stopped before the answer was kept
    EXPECT_EQ(Trace("trace f[0], \" \", f[1];"), std::to_string(c.width) + " " + std::to_string(c.height))
        << c.fields;
  }
}

TEST_F(GuiFunctionsScriptTest, SmallQueriesAndTheirChecks) {
  OpenWindow();
  // Scripts handle a window handle as a plain number, so it can be written into the source text.
  const std::string handle = std::to_string(static_cast<int>(Wnd->m_hWnd));
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  EXPECT_EQ(Trace("trace IsWndOpen(" + handle + "), IsWndOpen(0);"), "TRUEFALSE");
  EXPECT_EQ(Trace("v = GetScreenSize(); trace v[0], \" \", v[1];"),
            std::to_string(desktop.right - desktop.left) + " " + std::to_string(desktop.bottom - desktop.top));
  // Rectangles and depths must describe the same number of monitors, and the first depth is that
  // of the screen.
  EXPECT_EQ(Trace("v = GetMonitorRects(); trace typeof(v[0]), \" \", v->Len() == GetMonitorDepths()->Len(),"
                  " \" \", GetMonitorDepths()[0] == GetScreenDepth();"),
            "RECT TRUE TRUE");
  EXPECT_EQ(Trace("v = GetSysColor(5); trace typeof(v), \" \", v.clrf;"),
            "ColorRef " + std::to_string(static_cast<int>(GetSysColor(5))));
  // The close flag is read after every call and carries over from one to the next. FALSE clears it
  // and TRUE sets it again, so the refused call at the end must leave it at 1. An unknown process
  // id is no error.
  const struct {
    const char* call;
    int code;
    int closeEnabled;
  } cases[] = {
      {"BringProcessToTop(\"x\");", 3, 1},
      {"BringProcessToTop(1, 2);", 3, 1},
      {"BringProcessToTop(); BringProcessToTop(99999);", 0, 1},
      {"EnableProcessClose(FALSE);", 0, 0},
      {"EnableProcessClose(TRUE);", 0, 1},
      {"EnableProcessClose(1);", 3, 1},  // the binding takes booleans only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Code(c.call), c.code) << c.call;
    EXPECT_EQ(GuiData()->IsProcessCloseEnabled(), c.closeEnabled) << c.call;
  }
}

}  // namespace
