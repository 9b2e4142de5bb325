// The table control: what its description gives and gets back, the lines,
// columns and entries scripts change, the geometry of lines and the
// header, the scroll bars and the wheel, column widths, and the pixels it
// paints (grid, selections, the dither, images, shortened texts, the
// focus rectangle).
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "FrmWND.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "TABLE.h"
#include "WND.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

const int kHeaderHeight = 20;  // LineHeight + 2
const int kLineHeight = 18;    // the font's 13 rows + 5

// A table's client pixels, row by row.
struct Pixels {
  // Rows follow one another without padding, so pixel (x, y) sits at y * width + x; Paint() fills
  // the vector in just that order. Nothing checks the range: x past the right edge reads the next
  // row, and a y outside the table reads outside the vector.
  int width = 0, height = 0;
  std::vector<COLORREF> at;
  COLORREF operator()(int x, int y) const { return at[static_cast<size_t>(y * width + x)]; }
};

// Each test gets a fresh script processor and ini file. The script globals d, t, v and h and the
// C++ members refer to the same window: Open() builds it from a script description, then tests
// reach it through the returned GTable or through t.
class TableTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  // The ini file has to exist before the processor fixture starts. The script then defines what
  // the tests share: Host, the window class behind h; the globals d, t and v, which carry values
  // between script and C++; and Bump, which leaves its trace in hit so a test can tell whether it
  // ran.
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zktable"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\"); Zelk->Load(\"basemod\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(void) = <| |>;\n"
                  "global h = instance Host(); global d, t, v, hit = 0;\n"
                  "global Bump = <| hit = 1; return 2; |>;"),
              0)
        << P->Err;
    // The scripts' numbers for GUI errors lie at an offset known only at run time. This constant
    // gives the offset, and Gui() adds a C++ code to it, so the tests compare with the number a
    // script really leaves.
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    P->ClearOutput();
  }
  // The pending error goes first so that the cleaning script starts without it. The wheel setting
  // is system-wide and one test changes it, so three lines a notch is put back for whoever runs
  // next. The window is deleted while h is still set; only then are the script's references
  // dropped and the remaining messages pumped.
  void TearDown() override {
    P->ClearErrorStatus();
    SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    Run("h = 0; t = 0; v = 0;");
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // A new window "TablesN" with one table of id 5 at (10, 10), `width` x
  // `height`, its description members set by the script text `members`
  // (the description is `e`); `t` is joined to it.
  GTable* Open(const char* members, int width = 200, int height = 100, bool made = true) {
    char source[4096];
    snprintf(source, sizeof source,
             "d = instance FrmWnd(); d.Name = \"Tables%d\"; d.Type = \"popup\"; d.IsVisible = TRUE;"
             " d.left = 0; d.top = 0; d.right = 400; d.bottom = 300;"
             " { new e = instance FrmTable(); e.ID = 5; e.IsVisible = TRUE; e->SetRect(10, 10, %d, %d); %s d ,= e; }"
             " Frm().WndList ,= d;",
             ++Opened, 10 + width, 10 + height, members);
    if (Run(source) != 0) {
      ADD_FAILURE() << P->Err;
      return nullptr;
    }
    P->ClearOutput();
    char name[32];
    snprintf(name, sizeof name, "Tables%d", Opened);
    // Only one window lives at a time: the earlier one is deleted here, so a GTable pointer from a
    // previous Open() must not be used after the next one.
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = new GWnd(name, nullptr, "", false);
    Wnd->JoinScript(*P->GetGlobalVar("h"));
    Wnd->Open();
    if (!IsWindow(Wnd->m_hWnd)) {
      ADD_FAILURE() << P->Err;
      return nullptr;
    }
    // With `made` false the script object t is not created, since joining it to an item that
    // failed to appear would itself be an error. The caller then expects a null pointer.
    if (!made) return Table();
    if (Run("t = instance GTable(5, h);") != 0) ADD_FAILURE() << P->Err;
    return Table();
  }
  HWND Item() { return Wnd ? GetDlgItem(Wnd->m_hWnd, 5) : 0; }
  // The cast gives null both when no permanent object belongs to the handle and when the object is
  // not a GTable, so tests check the result before using it.
  GTable* Table() { return dynamic_cast<GTable*>(CWnd::FromHandlePermanent(Item())); }
  // The window's description is a vector of its items' descriptions. Open() puts exactly one in
  // it, so index 0 is the table's.
  Variable& Description() { return Wnd->Description()[0]; }
  // Runs a script text and answers the error code it left (0 for none),
  // clearing it.
  uint16_t Taken(const char* source) {
    // Output is cleared before the run and not after it, so the message of this very call is still
    // in P->Err when the test looks at it. The code is copied out before the status is cleared, as
    // clearing would lose it.
    P->ClearOutput();
    const uint16_t code = static_cast<uint16_t>(Run(source));
    P->ClearErrorStatus();
    return code;
  }
  uint16_t Gui(int32_t code) const { return static_cast<uint16_t>(GuiBase + code); }
  // The result goes through the global v, so whatever a test kept there is overwritten. Failures
  // come back as marker texts, which differ from the empty text of an empty cell and show up
  // plainly in a failed comparison.
  std::string Text(const char* expression) {
    std::string script = std::string("v = ") + expression + ";";
    if (Run(script.c_str()) != 0) return "<error>";
    Variable& value = *P->GetGlobalVar("v");
    return value.IsString() ? value.GetData() : "<not text>";
  }
  // The table painted now; its client pixels.
  Pixels Paint() {
    // The whole client area is invalidated and UpdateWindow paints it at once, without waiting for
    // the message loop, so the pixels read below belong to the table's present state. It also
    // leaves no update region behind, which the repaint test relies on.
    Pixels p;
    HWND item = Item();
    InvalidateRect(item, nullptr, FALSE);
    UpdateWindow(item);
    RECT client;
    GetClientRect(item, &client);
    p.width = client.right;
    p.height = client.bottom;
    HDC dc = GetDC(item);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.at.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    ReleaseDC(item, dc);
    return p;
  }

  int32_t GuiBase = 0;
  int Opened = 0;
  GWnd* Wnd = nullptr;
};

const COLORREF kWindow = 0xFFFFFF;  // COLOR_WINDOW, the table's background
COLORREF Sys(int index) { return GetSysColor(index) & 0xFFFFFF; }

// ---------------------------------------------------------------- registration

TEST(TableRegistration, TableDescriptionsMakeTables) { EXPECT_EQ(FindItemMaker("FrmTable"), &GTable::Make); }

// The set catches a signature bound twice, because insert() reports false for a text it already
// holds. The fixed count of 48 means that adding or removing a binding must be matched here.
TEST(TableBindings, EveryRecordIsBoundOnce) {
  const ZkBindingGroup group = GTableBindings();
  ASSERT_EQ(group.Count, 48);
  std::set<std::string> signatures;
  for (int i = 0; i < group.Count; ++i) {
    ASSERT_NE(group.Records[i].Handler, nullptr) << i;
    const std::string signature = group.Records[i].Signature;
    EXPECT_EQ(signature.compare(0, 8, "GTable::"), 0) << signature;
    EXPECT_TRUE(signatures.insert(signature).second) << signature;
  }
  EXPECT_EQ(signatures.count("GTable::NormalizeColumns(...)"), 1u);
  EXPECT_EQ(signatures.count("GTable::SetImageList(object Vector, object String)"), 1u);
  EXPECT_EQ(signatures.count("GTable::GetEntryRect(int, int)"), 1u);
}

// ---------------------------------------------------------------- description

TEST_F(TableTest, EmptyFlagsAreWrittenIntoTheDescriptionFirst) {
  // Nothing is set on the description, so each value found was written by the creation itself. The
  // test looks at both sides: the description fields, which must be booleans and not numbers, and
  // the flags of the table object.
  GTable* table = Open("");
  ASSERT_NE(table, nullptr);
  const struct {
    const char* name;
    int value;
  } defaults[] = {{"IsInputReturn", 1}, {"IsInputTab", 0}, {"ToStretchImage", 1}, {"ToDitherSel", 0},
                  {"IsColumnRescale", 0}};
  for (const auto& d : defaults) {
    Variable* field = GUIMember(Description(), d.name);
    ASSERT_NE(field, nullptr) << d.name;
    EXPECT_EQ(field->GetType(), ZV_BOOLEAN) << d.name;
    EXPECT_EQ(field->GetLong(), d.value) << d.name;
  }
  EXPECT_EQ(table->IsInputReturn, 1);
  EXPECT_EQ(table->ToStretchImage, 1);
  EXPECT_EQ(table->HasGrid, 0);
}

TEST_F(TableTest, ExtendedSelectionIsReadOnlyWithMultipleSelection) {
  // An extended flag left out counts as TRUE once multiple selection is on, and an explicit FALSE
  // is respected. Without multiple selection even an explicit TRUE gives 0.
  const struct {
    const char* members;
    int multi, extended;
  } cases[] = {
      {"e.IsMultiSelect = TRUE;", 1, 1},
      {"e.IsMultiSelect = TRUE; e.IsExSelect = FALSE;", 1, 0},
      {"e.IsExSelect = TRUE;", 0, 0},
  };
  for (const auto& c : cases) {
    GTable* table = Open(c.members);
    ASSERT_NE(table, nullptr) << c.members;
    EXPECT_EQ(table->IsMultiSelect, c.multi) << c.members;
    EXPECT_EQ(table->IsExSelect, c.extended) << c.members;
  }
}

TEST_F(TableTest, CreationFillsTheTableAndReadBackGivesStateZeroAndNoImageList) {
  // Column 0 has no third value in Props, so it takes the description's State, 2; column 1 brings
  // its own 0x201. An ImageList that is the number 7 is no list of names and leaves the table
  // without images.
  GTable* table =
      Open("e.HasHeader = TRUE; e.LineCount = 3; e.ColumnCount = 2; e.State = 2; e.GridColor = instance ColorRef(0x123456);"
           " e.Props = << << \"A\", 40 >>, << \"B\", 30, 0x201 >> >>; e.ImageList = 7;");
  ASSERT_NE(table, nullptr) << P->Err;
  EXPECT_EQ(table->LineCount(), 3);
  EXPECT_EQ(table->ColumnCount(), 2);
  EXPECT_EQ(table->ColumnState(0), 2);
  EXPECT_EQ(table->ColumnState(1), 0x201);
  EXPECT_EQ(table->GridColor, 0x123456);
  EXPECT_EQ(table->ImageList, 0u);
  // State and ImageList start with other values here, so the zero and the empty value checked
  // below must have been written by GetRsc() and are not just what a new description holds.
  ASSERT_EQ(Run("v = instance FrmTable(); v.State = 9; v.ImageList = << \"X\" >>;"), 0) << P->Err;
  Variable& back = *P->GetGlobalVar("v");
  table->GetRsc(back);
  EXPECT_EQ(GUIMember(back, "State")->GetType(), ZV_INT);
  EXPECT_EQ(GUIMember(back, "State")->GetLong(), 0);
  EXPECT_EQ(GUIMember(back, "ImageList")->GetType(), ZV_EMPTY);
  EXPECT_EQ(GUIMember(back, "LineCount")->GetLong(), 3);
  EXPECT_EQ(GUIMember(back, "HasHeader")->GetLong(), 1);
  // The script builds its vector from v and then stores it in v, so the description is gone
  // afterwards. That is why the checks on it come before this line.
  EXPECT_EQ(Run("v = << v.Props[1][0], v.Props[1][1], v.Props[1][2], v.GridColor.clrf >>;"), 0) << P->Err;
  Variable& props = *P->GetGlobalVar("v");
  EXPECT_STREQ(props.GetArray()[0].GetData(), "B");
  EXPECT_EQ(props.GetArray()[1].GetLong(), 30);
  EXPECT_EQ(props.GetArray()[2].GetLong(), 0x201);
  EXPECT_EQ(props.GetArray()[3].GetLong(), 0x123456);
}

// The State of a description is read as a whole-number expression; a text
// that would call a script function is refused without running it.
TEST_F(TableTest, StateTextIsANumberExpressionThatNeverRunsCode) {
  // The text is worked out once and serves both columns; column 1 is checked to show that it
  // reaches further than the first.
  GTable* table = Open("e.ColumnCount = 2; e.State = \"1 + 1\";");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ColumnState(1), 2);
  // The error pending after the creation steps takes the table away.
  P->ClearOutput();
  // `made` is false because no table is left to join. Bump would have set hit to 1, so the 0 read
  // below proves the function did not run; the error alone would not prove that.
  EXPECT_EQ(Open("e.ColumnCount = 1; e.State = \"Bump()\";", 200, 100, false), nullptr);
  EXPECT_NE(P->Err.find("Error #3"), std::string::npos) << P->Err;
  EXPECT_EQ(Eval("return hit;"), 0);
}

// Deleted with its window alive, the table takes its windows along once;
// closed from outside, it deletes itself and its script object reports
// the item gone.
TEST_F(TableTest, TheTableAndItsWindowsGoTogether) {
  GTable* table = Open("e.HasHeader = TRUE; e.LineCount = 1; e.ColumnCount = 1;");
  ASSERT_NE(table, nullptr);
  // The handles are copied first, since the members holding them vanish with the object. The
  // header and the tooltip are windows of their own, so each is checked separately.
  const HWND item = Item(), header = table->Header.m_hWnd, tip = table->ToolTip.m_hWnd;
  delete table;
  EXPECT_FALSE(IsWindow(item));
  EXPECT_FALSE(IsWindow(header));
  EXPECT_FALSE(IsWindow(tip));
  ASSERT_NE(Open("e.LineCount = 1; e.ColumnCount = 1;"), nullptr);
  // This time the window is destroyed behind the object's back. The script object t outlives it,
  // and a call through it must end in an error instead of reaching a deleted table.
  DestroyWindow(Item());
  EXPECT_EQ(Taken("t->GetLineCount();"), Gui(GUI_UNDEFINED_ITEM));
}

// ---------------------------------------------------------------- data

TEST_F(TableTest, InsertLinesAppendsAtTheCountAndRefusesPastIt) {
  ASSERT_NE(Open("e.LineCount = 5; e.ColumnCount = 1;"), nullptr);
  const struct {
    const char* call;
    uint16_t error;
    int32_t lines;
  } cases[] = {
      {"t->InsertLines(6, 2);", Gui(GUI_OUT_OF_TABLE), 5},
      {"t->InsertLines(5, 2);", 0, 7},
      {"t->InsertLines(8, 2);", Gui(GUI_OUT_OF_TABLE), 7},
      {"t->InsertLines(-1, 0);", 0, 7},
      {"t->InsertLines(0, 1);", 0, 8},
      {"t->RemoveLines(7, 2);", Gui(GUI_OUT_OF_TABLE), 8},
      {"t->RemoveLines(6, 2);", 0, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Taken(c.call), c.error) << c.call << P->Err;
    EXPECT_EQ(Eval("return t->GetLineCount();"), c.lines) << c.call;
  }
}

TEST_F(TableTest, SetLinesFillsABlockOrOneRunAndARunPastTheEndWritesNothing) {
  ASSERT_NE(Open("e.LineCount = 3; e.ColumnCount = 3;"), nullptr);
  // A vector of vectors is a block, one inner vector for each line. A flat vector is a single run:
  // SetLines goes to the right from its cell, SetColumns downwards, so "g" lands in (1, 2) and "h"
  // in (2, 2).
  EXPECT_EQ(Taken("t->SetLines(0, 0, << << \"a\", \"b\" >>, << \"c\", \"d\" >> >>);"), 0) << P->Err;
  EXPECT_EQ(Taken("t->SetLines(2, 1, << \"e\", \"f\" >>);"), 0) << P->Err;
  EXPECT_EQ(Taken("t->SetColumns(1, 2, << \"g\", \"h\" >>);"), 0) << P->Err;
  // Past the last column: (2, 2) keeps its "h".
  EXPECT_EQ(Taken("t->SetLines(2, 2, << \"x\", \"y\" >>);"), Gui(GUI_OUT_OF_TABLE));
  const char* expected[3][3] = {{"a", "b", ""}, {"c", "d", "g"}, {"", "e", "h"}};
  for (int l = 0; l < 3; ++l)
    for (int c = 0; c < 3; ++c) {
      const std::string call = "t->GetEntry(" + std::to_string(l) + ", " + std::to_string(c) + ")";
      EXPECT_EQ(Text(call.c_str()), expected[l][c]) << call;
    }
}

// After a change only the cells it touched wait for painting: their inner
// rectangle, one pixel wider in a report table without grid.
TEST_F(TableTest, AChangedEntryRepaintsOnlyItsCell) {
  const struct {
    const char* members;
    const char* change;
    RECT update;
  } cases[] = {
      {"", "t->SetEntry(1, 1, \"x\");", {20, 19, 39, 36}},
      {"", "t->SetBgColor(0, -1, instance ColorRef(0xFF));", {1, 1, 59, 18}},
      {"e.IsReport = TRUE;", "t->SetFgColor(-1, 2, instance ColorRef(0xFF));", {40, 1, 60, 36}},
  };
  for (const auto& c : cases) {
    const std::string members = std::string(c.members) + " e.LineCount = 2; e.ColumnCount = 3;";
    ASSERT_NE(Open(members.c_str()), nullptr);
    // Painting first empties the update region. Without it the whole new window would still be
    // waiting and the rectangle of the change could not be told apart.
    Paint();
    ASSERT_EQ(Run(c.change), 0) << P->Err;
    RECT update = {0, 0, 0, 0};
    EXPECT_TRUE(GetUpdateRect(Item(), &update, FALSE)) << c.change;
    EXPECT_EQ(update.left, c.update.left) << c.change;
    EXPECT_EQ(update.top, c.update.top) << c.change;
    EXPECT_EQ(update.right, c.update.right) << c.change;
    EXPECT_EQ(update.bottom, c.update.bottom) << c.change;
  }
}

TEST_F(TableTest, EveryNewCellIsACopyOfTheDefaultEntry) {
  GTable* table = Open("e.LineCount = 2; e.ColumnCount = 2;");
  ASSERT_NE(table, nullptr);
  // One cell gets a colour and another an image. The neighbours and DefaultEntry must stay empty,
  // which would fail if cells shared one vector instead of each holding a copy.
  EXPECT_EQ(Taken("t->SetFgColor(0, 1, instance ColorRef(0xFF)); t->SetImage(1, 0, 3);"), 0) << P->Err;
  EXPECT_EQ(table->Entry(0, 1)->GetArray()[kEntryFgColor].GetLong(), 0xFF);
  EXPECT_EQ(table->Entry(0, 0)->GetArray()[kEntryFgColor].GetType(), ZV_EMPTY);
  EXPECT_EQ(table->Entry(1, 1)->GetArray()[kEntryFgColor].GetType(), ZV_EMPTY);
  EXPECT_EQ(table->DefaultEntry.GetArray()[kEntryImage].GetType(), ZV_EMPTY);
  EXPECT_EQ(table->Entry(1, 0)->GetArray()[kEntryImage].GetLong(), 3);
  EXPECT_EQ(Taken("t->SetBgColor(-1, 1, 5);"), ERR_WRONG_PARAMETERS);
  EXPECT_EQ(Taken("t->SetImage(2, 0, 1);"), Gui(GUI_OUT_OF_TABLE));
}

TEST_F(TableTest, AllAlignmentsAboveTwoAreRefusedForEveryColumn) {
  GTable* table = Open("e.ColumnCount = 3; e.State = 0x10;");
  ASSERT_NE(table, nullptr);
  // Index -1 addresses every column, so the value must be refused before any column is touched;
  // the loop below checks that all three still have the 0x10 from the description.
  EXPECT_EQ(Taken("t->SetColumnState(-1, 3);"), ERR_WRONG_PARAMETERS);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(table->ColumnState(c), 0x10) << c;
  EXPECT_EQ(Taken("t->SetColumnState(1, 0x202);"), 0);
  EXPECT_EQ(Eval("return t->GetColumnState(1);"), 0x202);
  EXPECT_EQ(Taken("t->GetColumnState(3);"), Gui(GUI_OUT_OF_TABLE));
}

TEST_F(TableTest, ANewValueOfLinesKeepsTheOldWidthsAndClearsTheTitles) {
  GTable* table = Open("e.ColumnCount = 2; e.Props = << << \"A\", 50 >>, << \"B\", 60 >> >>;");
  ASSERT_NE(table, nullptr);
  // The new value has two lines of unequal length. The longest sets the column count, 3, and the
  // missing cells of the shorter line become empty. Columns 0 and 1 keep 50 and 60, and the added
  // one gets the default of 20.
  ASSERT_EQ(Run("v = << 0, << << \"1\", \"2\", \"3\" >>, << \"4\" >> >> >>;"), 0);
  table->SetValue(*P->GetGlobalVar("v"));
  EXPECT_EQ(table->LineCount(), 2);
  ASSERT_EQ(table->ColumnCount(), 3);
  EXPECT_EQ(Eval("return t->GetColumnWidth(0);"), 50);
  EXPECT_EQ(Eval("return t->GetColumnWidth(1);"), 60);
  EXPECT_EQ(Eval("return t->GetColumnWidth(2);"), 20);
  EXPECT_EQ(Text("t->GetColumnTitle(0)"), "");
  EXPECT_EQ(Text("t->GetEntry(0, 2)"), "3");
  EXPECT_EQ(Text("t->GetEntry(1, 1)"), "");
  EXPECT_EQ(Eval("v = t->FindLine(0, \"4\"); return v;"), 1);
  EXPECT_EQ(Eval("return typeof(t->FindLine(<< << 0, \"1\" >>, << 2, \"x\" >> >>)) == \"empty\";"), 1);
}

// ---------------------------------------------------------------- geometry

TEST_F(TableTest, LinesAreTheFontsHeightPlusFiveUnderAHeaderTwoTaller) {
  GTable* table = Open("e.HasHeader = TRUE; e.HasHScroll = TRUE; e.LineCount = 2; e.ColumnCount = 20;");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->LineHeight, kLineHeight);
  EXPECT_EQ(table->HeaderHeight(), kHeaderHeight);
  // Twenty columns of 20 pixels are 400 wide in a client of 200, so an offset of 30 is possible.
  // The header window moves left by it and grows by the same amount, so that its right end still
  // meets the client's right edge.
  table->SetScrollX(30);
  RECT header;
  GetWindowRect(table->Header.m_hWnd, &header);
  POINT origin = {0, 0};
  ClientToScreen(Item(), &origin);
  EXPECT_EQ(header.left - origin.x, -30);
  EXPECT_EQ(header.top - origin.y, 0);
  EXPECT_EQ(header.right - header.left, 30 + table->ClientWidth());
  EXPECT_EQ(header.bottom - header.top, kHeaderHeight);
  // The rectangle of an entry, in client coordinates: column 1 of line 1.
  ASSERT_EQ(Run("v = t->GetEntryRect(1, 1); v = << v.left, v.top, v.right, v.bottom >>;"), 0) << P->Err;
  Variable& r = *P->GetGlobalVar("v");
  EXPECT_EQ(r.GetArray()[0].GetLong(), 20 - 30);
  EXPECT_EQ(r.GetArray()[1].GetLong(), kHeaderHeight + kLineHeight + 1);
  EXPECT_EQ(r.GetArray()[2].GetLong(), 40 - 30 - 1);
  EXPECT_EQ(r.GetArray()[3].GetLong(), kHeaderHeight + 2 * kLineHeight);
  // A line above the first one shown lies above the body.
  table->SetTopLine(1);
  EXPECT_EQ(Eval("v = t->GetEntryRect(0, 1); return v.top;"), kHeaderHeight - kLineHeight + 1);
}

TEST_F(TableTest, BarsWithoutRoomAreDisabledWithARangeOfOne) {
  // Two lines and two columns fit easily. The bars are expected to stay but with both arrows
  // disabled, and their range is 0 to 1, not empty.
  GTable* table = Open("e.HasVScroll = TRUE; e.HasHScroll = TRUE; e.LineCount = 2; e.ColumnCount = 2;");
  ASSERT_NE(table, nullptr);
  for (int bar : {SB_VERT, SB_HORZ}) {
    int low = -1, high = -1;
    GetScrollRange(Item(), bar, &low, &high);
    EXPECT_EQ(low, 0) << bar;
    EXPECT_EQ(high, 1) << bar;
    UINT arrows = 0;
    ASSERT_TRUE(ZkScrollBarDisabled(Item(), bar, &arrows));
    EXPECT_EQ(arrows, ESB_DISABLE_BOTH) << bar;
  }
  EXPECT_EQ(Taken("t->InsertLines(-1, 20);"), 0);
  const int32_t room = table->GetVisLineCount();
  int low = -1, high = -1;
  GetScrollRange(Item(), SB_VERT, &low, &high);
  // The highest position is the first top line that shows the last line: 22 lines less those that
  // fit. The flag variable starts at 9 so that the 0 checked below must come from the call.
  EXPECT_EQ(high, 22 - room);
  UINT arrows = 9;
  ASSERT_TRUE(ZkScrollBarDisabled(Item(), SB_VERT, &arrows));
  EXPECT_EQ(arrows, 0u);
}

TEST_F(TableTest, TheWheelScrollsLinesOrPixelsAndKeepsWhatIsLeftOver) {
  GTable* table = Open("e.HasVScroll = TRUE; e.LineCount = 40; e.ColumnCount = 20;");
  ASSERT_NE(table, nullptr);
  HWND item = Item();
  // Three lines for a notch of 120 make 40 units a line. The first 20 moves nothing but is kept,
  // and the second completes a line, from 10 to 9. Likewise -39 waits for the final -1, which
  // brings the top back to 10.
  table->SetTopLine(10);
  const struct {
    int delta;
    int32_t top;
  } lines[] = {{120, 7}, {-120, 10}, {20, 10}, {20, 9}, {-39, 9}, {-1, 10}};
  for (const auto& c : lines) {
    EXPECT_EQ(SendMessageA(item, WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), 0), 1);
    EXPECT_EQ(table->TopLine, c.top) << c.delta;
  }
  // No vertical room: the columns move, 30 pixels a notch.
  GTable* wide = Open("e.HasHScroll = TRUE; e.LineCount = 1; e.ColumnCount = 30;");
  ASSERT_NE(wide, nullptr);
  item = Item();
  EXPECT_EQ(SendMessageA(item, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0), 1);
  EXPECT_EQ(wide->ScrollX, 30);
  // Thirty pixels a notch make 4 units a pixel, so -3 only adds to the remainder and the next -1
  // moves the columns from 30 to 31.
  EXPECT_EQ(SendMessageA(item, WM_MOUSEWHEEL, MAKEWPARAM(0, -3), 0), 1);
  EXPECT_EQ(wide->ScrollX, 30);
  EXPECT_EQ(SendMessageA(item, WM_MOUSEWHEEL, MAKEWPARAM(0, -1), 0), 1);
  EXPECT_EQ(wide->ScrollX, 31);
  // Settings that leave no step scroll nothing.
  for (UINT n : {0u, 13u}) {
    SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, n, nullptr, 0);
    EXPECT_EQ(SendMessageA(item, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0), 0) << n;
    EXPECT_EQ(wide->ScrollX, 31) << n;
  }
}

TEST_F(TableTest, NormalizeColumnsSharesTheRestAndRefusesWhenNothingIsLeft) {
  GTable* table = Open("e.ColumnCount = 3; e.Props = << << \"\", 10 >>, << \"\", 30 >>, << \"\", 60 >> >>;");
  ASSERT_NE(table, nullptr);
  // With every column listed as fixed, none is free to take up the rest of the client. The refused
  // call must leave the widths alone, hence the look at column 2.
  EXPECT_EQ(Taken("t->NormalizeColumns(0, 1, 2);"), Gui(GUI_TOO_WIDE_COLUMNS));
  EXPECT_EQ(Eval("return t->GetColumnWidth(2);"), 60);
  EXPECT_EQ(Taken("t->NormalizeColumns(3);"), Gui(GUI_OUT_OF_TABLE));
  EXPECT_EQ(Taken("t->NormalizeColumns(\"0\");"), ERR_WRONG_PARAMETERS);
  // Client 200; the listed columns keep their widths, the others share the
  // rest in proportion (multiplied first), and the last free one takes
  // what is left.
  const struct {
    // Column 0 listed twice counts once, so 190 pixels remain and not 180. Divisions drop the
    // fraction, which is why the last free column is computed as a remainder: the total then comes
    // to exactly 200.
    const char* call;
    int32_t widths[3];
  } cases[] = {
      {"t->NormalizeColumns(0, 0);", {10, 63, 127}},  // 30 * 190 / 90, then 60 + 200 - 133
      {"t->NormalizeColumns();", {20, 60, 120}},      // 10 * 200 / 100, 30 * 200 / 100, 60 + 200 - 140
      {"t->NormalizeColumns(2);", {35, 105, 60}},     // 10 * 140 / 40, then 30 + 200 - 125
  };
  for (const auto& c : cases) {
    // Each case needs the starting widths 10, 30 and 60 again, because a successful call changes
    // them.
    GTable* fresh = Open("e.ColumnCount = 3; e.Props = << << \"\", 10 >>, << \"\", 30 >>, << \"\", 60 >> >>;");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Taken(c.call), 0) << c.call << P->Err;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh->Header.ItemWidth(i), c.widths[i]) << c.call << " " << i;
    EXPECT_EQ(fresh->GetTotalWidth(), 200) << c.call;
  }
}

TEST_F(TableTest, RescaledColumnsComeBackExactlyAfterGrowingAndShrinking) {
  GTable* table =
      Open("e.IsColumnRescale = TRUE; e.ColumnCount = 3; e.Props = << << \"\", 33 >>, << \"\", 47 >>, << \"\", 71 >> >>;");
  ASSERT_NE(table, nullptr);
  // From 200 to 300 pixels the widths become 49.5, 70.5 and 106.5 and lose their fractions.
  // Scaling those rounded widths back would give 32, 46 and 70, so the exact return below holds
  // only if the table scales from the widths it began with.
  SetWindowPos(Item(), 0, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(table->Header.ItemWidth(0), 49);
  EXPECT_EQ(table->Header.ItemWidth(1), 70);
  EXPECT_EQ(table->Header.ItemWidth(2), 106);
  SetWindowPos(Item(), 0, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(table->Header.ItemWidth(0), 33);
  EXPECT_EQ(table->Header.ItemWidth(1), 47);
  EXPECT_EQ(table->Header.ItemWidth(2), 71);
}

TEST_F(TableTest, RemovingTheLastLinesAtTheBottomPullsTheViewUp) {
  GTable* table = Open("e.HasVScroll = TRUE; e.LineCount = 30; e.ColumnCount = 1;");
  ASSERT_NE(table, nullptr);
  const int32_t room = table->GetVisLineCount();
  table->SetTopLine(table->GetMaxTopLine());
  EXPECT_EQ(table->TopLine, 30 - room);
  EXPECT_EQ(Taken("t->RemoveLines(25, 5);"), 0);
  EXPECT_EQ(table->TopLine, 25 - room);
  EXPECT_EQ(GetScrollPos(Item(), SB_VERT), 25 - room);
}

// The header asks the table before a divider moves; a description read
// back (IsColumnTrack a boolean) allows it as the number 1 does.
TEST_F(TableTest, ADividerDragStartsOnlyWhenColumnsMayBeTrackedAndItsEndSetsTheEdges) {
  const struct {
    const char* members;
    LRESULT refused;
  } cases[] = {{"e.IsColumnTrack = 0;", 1}, {"e.IsColumnTrack = 1;", 0}, {"e.IsColumnTrack = TRUE;", 0}};
  for (const auto& c : cases) {
    const std::string members = std::string(c.members) + " e.HasHeader = TRUE; e.LineCount = 1; e.ColumnCount = 2;";
    GTable* table = Open(members.c_str());
    ASSERT_NE(table, nullptr) << c.members << P->Err;
    // The structure is cleared, so iItem is 0 and both notices speak of the first divider. The
    // answer to the first one follows Win32: nonzero stops the drag before it begins.
    NMHEADERA notice;
    memset(&notice, 0, sizeof notice);
    notice.hdr.hwndFrom = table->Header.m_hWnd;
    notice.hdr.idFrom = 1;
    notice.hdr.code = HDN_BEGINTRACKA;
    EXPECT_EQ(SendMessageA(Item(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notice)), c.refused) << c.members;
    HDITEMA item;
    memset(&item, 0, sizeof item);
    item.mask = HDI_WIDTH;
    item.cxy = 55;
    // The end notice carries the new width, 55, so the edges become 0, 55 and 75: the second
    // column keeps its 20 pixels and moves. This holds in all three cases, since the end is sent
    // whatever the answer to the beginning was.
    notice.hdr.code = HDN_ENDTRACKA;
    notice.pitem = &item;
    SendMessageA(Item(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notice));
    EXPECT_EQ(table->Header.ColumnEdges, (std::vector<int32_t>{0, 55, 75})) << c.members;
  }
}

// Twenty 20-pixel columns in a 200-pixel client: the offset runs from 0 to
// 200. Making the first or the last cell visible goes to an end and no
// further, and columns that come to fit take the offset back to 0.
TEST_F(TableTest, MakingACellVisibleScrollsNoFurtherThanTheColumnsReach) {
  GTable* table = Open("e.HasHScroll = TRUE; e.LineCount = 1; e.ColumnCount = 20;");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetMaxScrollX(), 200);
  // Each case starts from the offset the one before left. Going left, the view stops 2 pixels
  // before the column: 10 * 20 - 2 = 198, and column 0 is held at 0. Going right it stops one
  // pixel past it: 260 + 1 - 200 = 61 for column 12, while column 19 is held at 200. Column 5 is
  // already in view at 61 and moves nothing.
  const struct {
    int32_t column, scrollX;
  } cases[] = {{19, 200}, {10, 198}, {0, 0}, {12, 61}, {5, 61}, {2, 38}};
  for (const auto& c : cases) {
    table->EnsureVisible(0, c.column);
    EXPECT_EQ(table->ScrollX, c.scrollX) << c.column;
    EXPECT_EQ(GetScrollPos(Item(), SB_HORZ), c.scrollX) << c.column;
  }
  table->SetScrollX(150);
  // Twenty columns of 5 pixels need only 100 of the client's 200, so no offset is left to keep.
  for (int c = 0; c < 20; ++c) table->SetColumnWidth(c, 5);
  EXPECT_EQ(table->ScrollX, 0);
}

// The caret in a removed block goes to the first line after it, at most
// to the new last line.
TEST_F(TableTest, RemovedLinesTakeTheCaretToTheLineAfterThem) {
  GTable* table = Open("e.LineCount = 12; e.ColumnCount = 2;");
  ASSERT_NE(table, nullptr);
  const struct {
    int32_t caret;
    const char* call;
    int32_t after;
  } cases[] = {{5, "t->RemoveLines(4, 3);", 4}, {6, "t->RemoveLines(0, 2);", 4}, {1, "t->RemoveLines(2, 1);", 1},
               {5, "t->RemoveLines(4, 2);", 3}};
  for (const auto& c : cases) {
    table->MoveCaret(c.caret, 1);
    EXPECT_EQ(Taken(c.call), 0) << c.call;
    EXPECT_EQ(table->CaretLine, c.after) << c.call;
    EXPECT_EQ(table->CaretColumn, 1) << c.call;
  }
  EXPECT_EQ(table->LineCount(), 4);
}

TEST_F(TableTest, AMissingImageLeavesNoImagesAndNamesItself) {
  GTable* table = Open("e.LineCount = 1; e.ColumnCount = 1;");
  ASSERT_NE(table, nullptr);
  // Table and header share the images, so a failed load must leave both without a list. Taken()
  // keeps the message, which is how the missing name can be looked for below.
  EXPECT_EQ(Taken("t->SetImageList(<< \"NoSuchImage27\" >>);"), Gui(GUI_CANT_LOAD_RES));
  EXPECT_NE(P->Err.find("NoSuchImage27"), std::string::npos) << P->Err;
  EXPECT_EQ(table->ImageList, 0u);
  EXPECT_EQ(table->Header.GetImageList(), 0u);
}

// ---------------------------------------------------------------- painting

// The pixels that differ from the expected image: "x,y got/want" of the
// first few, so that a failure shows where.
template <class Want>
std::string Differences(const Pixels& p, Want want) {
  // The counter rises only for pixels that differ, because the comparison comes first in the
  // condition; the first five are written out and the others just counted. The colours are
  // COLORREF values, so the six digits read blue, green, red.
  std::string out;
  int count = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p(x, y) != want(x, y) && count++ < 5) {
        char line[64];
        snprintf(line, sizeof line, "%d,%d %06X/%06X ", x, y, p(x, y), want(x, y));
        out += line;
      }
  if (count > 5) out += "and " + std::to_string(count - 5) + " more";
  return out;
}

TEST_F(TableTest, ATableWithoutLinesOrColumnsIsBackgroundOnly) {
  // A grid needs both lines and columns: the tables with only one of them must not draw a single
  // edge, though HasGrid is set.
  for (const char* members : {"", "e.ColumnCount = 3; e.HasGrid = TRUE;", "e.LineCount = 3; e.HasGrid = TRUE;"}) {
    ASSERT_NE(Open(members), nullptr) << members;
    EXPECT_EQ(Differences(Paint(), [](int, int) { return kWindow; }), "") << members;
  }
}

// Two lines of two 20-pixel columns: lines on rows 0, 18 and 36 up to the
// total width, columns on 0, 19 and 39 down to the last line.
TEST_F(TableTest, TheGridLiesOnTheEdgesInItsColourAndTheRestIsBackground) {
  const struct {
    const char* members;
    COLORREF grid;
  } cases[] = {
      {"e.HasGrid = TRUE;", Sys(COLOR_BTNSHADOW)},
      {"e.HasGrid = TRUE; e.GridColor = instance ColorRef(0x0000FF);", 0x0000FF},
      {"e.HasGrid = FALSE;", kWindow},
  };
  for (const auto& c : cases) {
    const std::string members = std::string(c.members) + " e.LineCount = 2; e.ColumnCount = 2;";
    ASSERT_NE(Open(members.c_str()), nullptr) << c.members;
    // The lines stop at x = 39 and the columns at y = 36, the outermost edges themselves, so the
    // grid closes at its corner and does not run on into the empty part of the client.
    auto want = [&](int x, int y) {
      const bool row = (y == 0 || y == 18 || y == 36) && x < 40;
      const bool column = (x == 0 || x == 19 || x == 39) && y < 37;
      return row || column ? c.grid : kWindow;
    };
    EXPECT_EQ(Differences(Paint(), want), "") << c.members;
  }
}

TEST_F(TableTest, SelectedEntriesAreHighlightAndReportLinesWithoutGridOnePixelWider) {
  const COLORREF highlight = Sys(COLOR_HIGHLIGHT), shadow = Sys(COLOR_BTNSHADOW);
  // The value marks cell (0, 1). A report table widens this to the whole line; the plain one shows
  // only column 1. Without a grid the highlight also covers pixels 19 and 39, where grid lines
  // would be, so the line has no gaps. The bounds of -1 match no pixel, as x is never negative.
  const struct {
    const char* members;
    const char* selection;
    COLORREF grid;
    int firstLeft, firstRight, secondLeft, secondRight;  // the highlighted columns of line 0, -1: none
  } cases[] = {
      {"e.HasGrid = FALSE; e.IsReport = TRUE;", "v = << 0, 0, 1 >>;", kWindow, 1, 19, 20, 39},
      {"e.HasGrid = TRUE; e.IsReport = TRUE;", "v = << 0, 0, 1 >>;", shadow, 1, 18, 20, 38},
      {"e.HasGrid = FALSE;", "v = << 0, 0, 1 >>;", kWindow, -1, -1, 20, 38},
  };
  for (const auto& c : cases) {
    const std::string members = std::string(c.members) + " e.LineCount = 2; e.ColumnCount = 2;";
    GTable* table = Open(members.c_str());
    ASSERT_NE(table, nullptr) << c.members;
    ASSERT_EQ(Run(c.selection), 0);
    table->SetValue(*P->GetGlobalVar("v"));
    auto want = [&](int x, int y) {
      if (y >= 1 && y <= 17 && ((x >= c.firstLeft && x <= c.firstRight) || (x >= c.secondLeft && x <= c.secondRight)))
        return highlight;
      const bool row = (y == 0 || y == 18 || y == 36) && x < 40;
      const bool column = (x == 0 || x == 19 || x == 39) && y < 37;
      return row || column ? c.grid : kWindow;
    };
    EXPECT_EQ(Differences(Paint(), want), "") << c.members;
  }
}

// The dither's rows, most significant bit leftmost: 1 is the entry's own
// background, 0 the highlight colour (its complement when the two are
// equal).
TEST_F(TableTest, ADitheredSelectionIsTheEightByEightPatternOverTheEntrysBackground) {
  const uint8_t kRows[8] = {0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77};
  const COLORREF highlight = Sys(COLOR_HIGHLIGHT);
  const struct {
    const char* members;
    COLORREF background;
    COLORREF zero, one;  // the pixels of the pattern's bits; equal: plain
  } cases[] = {
      {"e.ToDitherSel = TRUE;", 0x00FF00, highlight, 0x00FF00},
      {"e.ToDitherSel = TRUE;", highlight, ~highlight & 0xFFFFFF, highlight},
      {"e.ToDitherSel = FALSE;", 0x00FF00, highlight, highlight},
  };
  for (const auto& c : cases) {
    const std::string members = std::string(c.members) + " e.HasGrid = TRUE; e.LineCount = 1; e.ColumnCount = 1;";
    GTable* table = Open(members.c_str());
    ASSERT_NE(table, nullptr);
    const std::string colour = "t->SetBgColor(0, 0, instance ColorRef(" + std::to_string(c.background) + "));";
    ASSERT_EQ(Run(colour.c_str()), 0) << P->Err;
    ASSERT_EQ(Run("v = << 0, 0, 0 >>;"), 0);
    table->SetValue(*P->GetGlobalVar("v"));
    const Pixels p = Paint();
    std::string wrong;
    for (int y = 1; y <= 17; ++y)
      for (int x = 1; x <= 18; ++x) {
        // The pattern is fixed to the client's origin and not to the cell: y & 7 picks the row and
        // 7 - (x & 7) the bit, so the cell's first pixel, at x = 1, uses bit 6. A dither starting
        // at the cell's corner would come out shifted.
        const bool one = (kRows[y & 7] >> (7 - (x & 7))) & 1;
        if (p(x, y) != (one ? c.one : c.zero) && wrong.size() < 80)
          wrong += std::to_string(x) + "," + std::to_string(y) + " ";
      }
    EXPECT_EQ(wrong, "") << c.members << " " << c.background;
  }
}

// Column x of the test image has its own colour.
COLORREF Stripe(int x) { return RGB(10 + 10 * x, 40, 200); }

// The caller owns the icon and destroys it. CreateIconIndirect copies both bitmaps, so they are
// deleted here, and the old bitmap is selected back first because a bitmap should not be in a DC
// while it is used for the icon. The black mask makes every pixel opaque.
HICON StripeIcon(int size) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, colour);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) SetPixel(dc, x, y, Stripe(x));
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  SelectObject(dc, mask);
  PatBlt(dc, 0, 0, size, size, BLACKNESS);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  ICONINFO info = {TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

// Three 1-line cells with the image: 10 pixels wide centred and at the
// right (narrower than the 17-pixel image), and 40 wide at the left.
TEST_F(TableTest, ImagesNarrowerCellsShowTheirMiddleOrRightPart) {
  GTable* table = Open("e.HasGrid = TRUE; e.LineCount = 1; e.ColumnCount = 3;");
  ASSERT_NE(table, nullptr);
  HICON icon = StripeIcon(kLineHeight);
  ASSERT_NE(icon, 0u);
  // The table finds its images by name, so the script adds an object named "Stripe" to the icon
  // list whose GetID answers the handle, passed in as a decimal number. SetImage with column -1
  // then gives image 0 to all three cells of the line.
  const std::string script =
      "class TIcon { Name; Locale; LibName; H; }; new TIcon::TIcon(void) = <| |>;"
      " new TIcon::GetIcon(void) = <| return self; |>; new TIcon::GetID(void) = <| return .H; |>;"
      " v = instance TIcon(); v.Name = \"Stripe\"; v.H = " +
      std::to_string(static_cast<int32_t>(icon)) +
      "; Frm().IconList ,= v;"
      " t->SetImageList(<< \"Stripe\" >>); t->SetColumnState(0, 0x100); t->SetColumnState(1, 0x200);"
      " t->SetColumnWidth(0, 10); t->SetColumnWidth(1, 10); t->SetColumnWidth(2, 40); t->SetImage(0, -1, 0);";
  ASSERT_EQ(Run(script.c_str()), 0) << P->Err;
  ASSERT_EQ(table->ImageCount(), 1);
  const Pixels p = Paint();
  std::string wrong;
  // Cell 0 shows 8 pixels inside, so the centred image starts at column (17 - 8) / 2 = 4. Cell 1
  // shows 9, and an image kept at the right starts at 17 - 9 = 8. The wide cell shows all 17 from
  // column 0.
  const struct {
    int left, right, source;  // cell pixels [left, right] show image columns from source on
  } parts[] = {{1, 8, 4}, {10, 18, 8}, {20, 36, 0}};
  for (const auto& part : parts)
    for (int y = 1; y <= 17; ++y)
      for (int x = part.left; x <= part.right; ++x)
        if (p(x, y) != Stripe(x - part.left + part.source) && wrong.size() < 80)
          wrong += std::to_string(x) + "," + std::to_string(y) + " ";
  EXPECT_EQ(wrong, "");
  // The grid between them stays, and the wide cell is background beside
  // the image.
  EXPECT_EQ(p(9, 5), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(p(19, 5), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(p(37, 5), kWindow);
  DestroyIcon(icon);
}

// The texts the cells draw, with the left and right of their boxes.
struct Drawn {
  std::string text;
  int left, right;
};
// The log holds other text calls too, and only DrawText entries are taken. The characters are
// narrowed one by one, which is enough for the plain ASCII texts used here.
std::vector<Drawn> DrawnTexts() {
  std::vector<Drawn> out;
  for (UINT i = 0; i < ZkTextLogCount(); ++i) {
    ZkTextLogEntry entry;
    if (!ZkTextLogGet(i, &entry) || strcmp(entry.call, "DrawText") != 0) continue;
    std::string text;
    for (const WCHAR* at = entry.text; *at; ++at) text += static_cast<char>(*at);
    out.push_back({text, static_cast<int>(entry.box.left), static_cast<int>(entry.box.right)});
  }
  return out;
}

// One 60-pixel column: its text goes between 7 and 54; a shortened one
// may use the right margin up to 59 and starts at the left.
TEST_F(TableTest, TextsShowTheirFirstLineAndAShortenedOneIsLeftAligned) {
  // Each character is 6 pixels wide. Seven take 42 of the 47 between 7 and 54 and fit; eight need
  // 48 and are shortened. "ab" takes 12: at the right it starts at 54 - 12 = 42, centred at (7 +
  // 54 - 12) / 2 = 24.
  const struct {
    const char* text;
    int state;
    const char* shown;
    int left, right;
  } cases[] = {
      {"abcdefghijklmnop", 2, "abcd...", 7, 49},
      {"abcdefghijklmnop", 1, "abcd...", 7, 49},
      {"ab", 2, "ab", 42, 54},
      {"ab", 1, "ab", 24, 36},
      {"one\r\ntwo", 0, "one", 7, 25},
      {"one\ntwo", 0, "one", 7, 25},
      {"abcdefgh", 0, "abcd...", 7, 49},
      {"abcdefg", 0, "abcdefg", 7, 49},
  };
  for (const auto& c : cases) {
    ASSERT_NE(Open("e.LineCount = 1; e.ColumnCount = 1;"), nullptr);
    const std::string script = "t->SetColumnWidth(0, 60); t->SetColumnState(0, " + std::to_string(c.state) +
                               "); t->SetEntry(0, 0, \"" + (strchr(c.text, '\n') ? std::string() : c.text) + "\");";
    ASSERT_EQ(Run(script.c_str()), 0) << P->Err;
    // A text with a line break is set directly from C++, so that the break need not pass through a
    // string literal in the script; the script has stored an empty text there first.
    if (strchr(c.text, '\n')) {
      Variable text;
      text = c.text;
      Table()->SetEntryText(0, 0, text);
    }
    // The log is started just before painting so that it holds only this paint, and it is read
    // before the second reset. Subtracting the item's place within the window turns the logged
    // boxes into the table's client coordinates.
    ZkTextLogReset(TRUE);
    Paint();
    // The log gives the window's surface coordinates.
    RECT window;
    GetWindowRect(Wnd->m_hWnd, &window);
    POINT origin = {0, 0};
    ClientToScreen(Item(), &origin);
    std::vector<Drawn> drawn = DrawnTexts();
    for (Drawn& d : drawn) {
      d.left -= origin.x - window.left;
      d.right -= origin.x - window.left;
    }
    ZkTextLogReset(FALSE);
    ASSERT_EQ(drawn.size(), 1u) << c.text;
    EXPECT_EQ(drawn[0].text, c.shown) << c.text;
    EXPECT_EQ(drawn[0].left, c.left) << c.text;
    EXPECT_EQ(drawn[0].right, c.right) << c.text;
  }
}

// The header's titles take the control's colours: the button face without
// colours of its own, else the description's background (which the body
// takes too).
TEST_F(TableTest, TheHeaderTakesTheControlsBackgroundColour) {
  const struct {
    const char* members;
    COLORREF header, body;
  } cases[] = {
      {"", Sys(COLOR_BTNFACE), kWindow},
      {"e.BgColor = instance ColorRef(0x00FFFF);", 0x00FFFF, 0x00FFFF},
  };
  for (const auto& c : cases) {
    const std::string members = std::string(c.members) + " e.HasHeader = TRUE; e.LineCount = 1; e.ColumnCount = 2;";
    GTable* table = Open(members.c_str());
    ASSERT_NE(table, nullptr) << c.members;
    const Pixels body = Paint();
    // The columns end at 40 and the single line at 38, so this point lies outside every cell and
    // shows the table's bare background. The header is a window of its own and has to be repainted
    // and read through its own DC.
    EXPECT_EQ(body(100, 60), c.body) << c.members;
    HWND header = table->Header.m_hWnd;
    InvalidateRect(header, nullptr, TRUE);
    UpdateWindow(header);
    HDC dc = GetDC(header);
    EXPECT_EQ(GetPixel(dc, 10, 9) & 0xFFFFFF, c.header) << c.members;
    ReleaseDC(header, dc);
  }
}

// The colours the text of cell (0, 0) is drawn in: its pixels that are not
// the background.
std::set<COLORREF> TextColours(const Pixels& p) {
  // The ranges are the inside of a 60-pixel cell. The set is compared with a single colour below,
  // so one pixel of any other shade fails the test.
  std::set<COLORREF> seen;
  for (int y = 1; y <= 17; ++y)
    for (int x = 1; x <= 58; ++x)
      if (p(x, y) != kWindow) seen.insert(p(x, y));
  return seen;
}

TEST_F(TableTest, ATextTakesItsOwnColourAndGreyInADisabledTable) {
  GTable* table = Open("e.LineCount = 1; e.ColumnCount = 1;");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Run("t->SetColumnWidth(0, 60); t->SetEntry(0, 0, \"MWM\"); t->SetFgColor(0, 0, instance ColorRef(0xFF));"), 0)
      << P->Err;
  EXPECT_EQ(TextColours(Paint()), (std::set<COLORREF>{0x0000FF}));
  // The grey must win over the red the entry still carries. The table also passes its state on to
  // the header window, which exists here although the description asks for no header, and enables
  // it again with itself.
  EnableWindow(Item(), FALSE);
  EXPECT_FALSE(IsWindowEnabled(table->Header.m_hWnd));
  EXPECT_EQ(TextColours(Paint()), (std::set<COLORREF>{Sys(COLOR_GRAYTEXT)}));
  EnableWindow(Item(), TRUE);
  EXPECT_TRUE(IsWindowEnabled(table->Header.m_hWnd));
}

// The caret cell (0, 1) gets a dotted frame on its inner rectangle, 20 to
// 38 by 1 to 17, only while the table has the focus.
TEST_F(TableTest, TheCaretCellHasAFocusRectangleWhileTheTableHasTheFocus) {
  GTable* table = Open("e.LineCount = 2; e.ColumnCount = 2;");
  ASSERT_NE(table, nullptr);
  table->MoveCaret(0, 1);
  // The caret is already on its cell, but without the focus the picture must be plain background.
  // This check has to come before SetFocus().
  EXPECT_EQ(Differences(Paint(), [](int, int) { return kWindow; }), "");
  SetFocus(Item());
  ASSERT_EQ(GetFocus(), Item());
  auto want = [](int x, int y) {
    const bool frame = (x >= 20 && x <= 38 && (y == 1 || y == 17)) || (y >= 1 && y <= 17 && (x == 20 || x == 38));
    // The dots follow the client coordinates: pixels whose x + y is even are black. The corner
    // (20, 1) gives 21 and stays white, and (21, 1) is the first dot.
    return frame && (x + y) % 2 == 0 ? 0x000000 : kWindow;
  };
  EXPECT_EQ(Differences(Paint(), want), "");
}

}  // namespace
