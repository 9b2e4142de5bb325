// The extension's frame as the loader sees it: the identification text,
// the error table, the binding table, and the reporters without an error
// base; and the named fields of the run time's shared GUI record.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "GUICORE.h"
#include "Interpreter.h"
#include "ProcessorHarness.h"
#include "platform/winlibrary.h"

namespace {

// Looks at the winkit library from outside, as its loader does: the exports are fetched by ordinal
// and cast to these signatures. Ordinal 2 copies the identification text, 3 gives the binding
// table and 4 the error table. Both tables are walked up to their null record and compared with
// full lists, so order and counts are part of what is checked. The remaining tests call the
// reporters without a processor and compare the shared GUI record's named accessors with its raw
// fields.
typedef char* (*IdentificationCall)(char*, int);
typedef const ZkErrorRecord* (*ErrorTableCall)();
typedef const CFuncDef* (*BindingTableCall)(Processor*);

HMODULE Library() {
  // The static loads the library once and it is never freed here, so table pointers from one call
  // stay valid for later ones.
  static HMODULE module = LoadLibraryA("winkit");
  return module;
}

template <class T>
T Ordinal(int n) {
  // The signature is not checked, so T must match the export behind the number.
  return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

const char kText[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12.a";

// Like strncpy, a large buffer is filled with zeros to its end (256 - 45 = 211), while a buffer of
// 45 or fewer gets no terminator. Size 46 is the smallest that ends in a zero.
TEST(GuiExports, IdentificationIsCopiedAsStrncpyDoes) {
  ASSERT_NE(Library(), HMODULE(0));
  ASSERT_EQ(strlen(kText), 45u);
  const struct {
    int size;
    size_t copied;  // characters of the text
    int zeros;      // zero bytes after them
  } cases[] = {{256, 45, 211}, {10, 10, 0}, {45, 45, 0}, {46, 45, 1}, {1, 1, 0}};
  for (const auto& c : cases) {
    // Filled with X and longer than the largest size, so that a byte written past the size shows
    // up.
    std::vector<char> buffer(300, 'X');
    EXPECT_EQ(Ordinal<IdentificationCall>(2)(buffer.data(), c.size), buffer.data());
    EXPECT_EQ(std::string(buffer.data(), c.copied), std::string(kText, c.copied)) << c.size;
    for (int i = 0; i < c.zeros; ++i) EXPECT_EQ(buffer[c.copied + i], 0) << c.size << " at " << i;
    EXPECT_EQ(buffer[c.size], 'X') << c.size;  // nothing past the size
  }
}

TEST(GuiExports, TenCharactersGiveTheFirstTenAndNoTerminator) {
  char buffer[12];
  memset(buffer, '#', sizeof buffer);
  Ordinal<IdentificationCall>(2)(buffer, 10);
  EXPECT_EQ(std::string(buffer, 10), "ZELK Suppo");
  EXPECT_EQ(buffer[10], '#');
}

TEST(GuiExports, ErrorTableHasTheThirtyOneRecordsInCodeOrder) {
  const ZkErrorRecord* table = Ordinal<ErrorTableCall>(4)();
  ASSERT_NE(table, nullptr);
  const struct {
    const char* name;
    const char* text;
  } expected[] = {
      {"WINDOW_MUST_BE_OPENED", "Window must be opened"},
      {"WINDOW_MUST_BE_CLOSED", "Window must be closed"},
      {"CANT_OPEN_WINDOW", "Can't open window"},
      {"CANT_CLOSE_WINDOW", "Can't close window"},
      {"UNKNOWN_EVENT", "Unknown event"},
      {"EVENT_IS_TOO_BIG", "Event is too big"},
      {"CANT_REGISTER_WNDCLASS", "Can't register Windows class"},
      {"CANT_LOAD_RES", "Can't load resource"},
      {"CANT_ADD_GLUE_PAIR", "Can't add glue pair"},
      {"CANT_REMOVE_GLUE_PAIR", "Can't remove glue pair"},
      {"CANT_ADJUST_GLUE_ITEMS", "Can't adjust glue items"},
      {"UNDEFINED_ITEM", "Undefined window item"},
      {"WRONG_TYPE_OF_ITEM", "Wrong type of window item"},
      {"CANT_ADD_ITEM", "Can't add window item"},
      {"MUST_BE_GROUP_START", "Window item must be group start"},
      {"OUT_OF_GROUP", "Out of group"},
      {"UNDEFINED_LBOX_ITEM", "Undefined listbox item"},
      {"OUT_OF_LBOX", "Out of listbox range"},
      {"LBOX_MUST_BE_MULTISEL", "Listbox must be multiple-selection"},
      {"OUT_OF_EDIT", "Out of edit"},
      {"OUT_OF_TABLE", "Out of table"},
      {"TABLE_MUST_BE_MULTISEL", "Table must be multiple-selection"},
      {"TOO_WIDE_COLUMNS", "Too wide columns listed on normalization"},
      {"OUT_OF_TREE", "Out of tree"},
      {"UNDEFINED_MENU", "Undefined menu"},
      {"UNDEFINED_MENU_ITEM", "Undefined menu item"},
      {"MENU_MAY_BE_INSERTED_ONCE", "Menu may be inserted once"},
      {"CARET_MAY_BE_ONLY_ONE", "Caret may be only one"},
      {"CANT_LOAD_RICHEDIT", "Can't load library supporting rich edit"},
      {"TOOLTIP_WND_CLOSED", "Window that tool tip was created for is closed"},
      {"UNDEFINED_TOOLTIP", "Undefined tool tip"},
  };
  // The loop below indexes both arrays up to 31, so a wrong count in the list must stop the test
  // first.
  ASSERT_EQ(sizeof expected / sizeof expected[0], 31u);
  for (uint16_t i = 0; i < 31; ++i) {
    EXPECT_EQ(table[i].Code, i);
    EXPECT_STREQ(table[i].Name, expected[i].name) << i;
    EXPECT_STREQ(table[i].Text, expected[i].text) << i;
  }
  // The end record has code 0, just like the first real record, so only its null pointers mark the
  // end.
  EXPECT_EQ(table[31].Code, 0);
  EXPECT_EQ(table[31].Text, nullptr);
  EXPECT_EQ(table[31].Name, nullptr);
  // Packed: the text pointer follows the code without a gap.
  EXPECT_EQ(sizeof(ZkErrorRecord), 10u);
}

TEST(GuiExports, BindingTableEndsWithTheNullRecordAndStaysTheSame) {
  // The table is given out without a processor, so a null one is passed.
  const CFuncDef* table = Ordinal<BindingTableCall>(3)(nullptr);
  ASSERT_NE(table, nullptr);
  size_t n = 0, internal = 0;
  // The loop ends only when both fields are null. A record with just one of them set therefore
  // enters the body and fails there, instead of passing for the end.
  while (table[n].Handler || table[n].Signature) {
    ASSERT_NE(table[n].Handler, nullptr) << n;
    ASSERT_NE(table[n].Signature, nullptr) << n;
    // The Frm library's placement and centring hooks stand on three records
    // of their own, named with an underscore, at the end of the table.
    for (const char* hook : {"GWnd::_ReadPlacement(", "GWnd::_WritePlacement(", "GWnd::_CenterInParent("})
      if (strncmp(table[n].Signature, hook, strlen(hook)) == 0) ++internal;
    ++n;
  }
  EXPECT_EQ(internal, 3u);
  EXPECT_EQ(n - internal, 442u);
  // A second call must return the same table, not a new one.
  EXPECT_EQ(Ordinal<BindingTableCall>(3)(nullptr), table);
}

// The groups of the table, in their order, with their record counts: the
// class before "::" (none for the global functions).
TEST(GuiExports, BindingTableHoldsEachClassGroupInOrder) {
  // The records add up to 445, the 442 public ones and the three hooks. The hooks form the second
  // GWnd group at the end.
  const struct {
    const char* group;
    size_t records;
  } expected[] = {
      {"GWnd", 125},        {"GModalWnd", 9},   {"GDragDropWnd", 1}, {"GRadioGroup", 8},  {"GControl", 3},
      {"GListBox", 23},     {"GComboBox", 25},  {"GEdit", 26},       {"ZEdit", 19},       {"GTable", 48},
      {"GTree", 30},        {"GDatePicker", 6}, {"GTimePicker", 6},  {"GMenu", 32},       {"GContextMenu", 1},
      {"GToolTip", 6},      {"GWndToolTip", 3}, {"GControlToolTip", 1}, {"GTaskbarIcon", 6}, {"GCaret", 7},
      {"GOpenDialog", 2},   {"GSaveDialog", 2}, {"GFileDialog", 7},  {"GFontDialog", 8},  {"GColorDialog", 7},
      {"FrmWnd", 1},        {"FrmFile", 2},     {"", 26},            {"Zelk", 2},         {"GWnd", 3},
  };
  const CFuncDef* table = Ordinal<BindingTableCall>(3)(nullptr);
  ASSERT_NE(table, nullptr);
  // Runs of equal names are collected in table order instead of being summed by name. A record
  // placed in the wrong group would split a run and change the number of entries.
  std::vector<std::pair<std::string, size_t>> runs;
  for (size_t n = 0; table[n].Handler || table[n].Signature; ++n) {
    const std::string signature = table[n].Signature;
    const size_t colons = signature.find("::");
    // A signature without "::" is a global function and gets the empty group name.
    const std::string group = colons == std::string::npos ? "" : signature.substr(0, colons);
    if (runs.empty() || runs.back().first != group) runs.push_back({group, 0});
    ++runs.back().second;
  }
  // The lengths must agree before the loop uses the run index on the expected list.
  ASSERT_EQ(runs.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, expected[i].group) << i;
    EXPECT_EQ(runs[i].second, expected[i].records) << expected[i].group;
  }
}

// Without a registered error base (no processor at all) an error is a
// debugger line with the code, line and file and without the text; a
// warning is a line with its code.
TEST(GuiReporters, WithoutAnErrorBaseOnlyTheDebuggerLineIsWritten) {
  ::testing::internal::CaptureStderr();
  GUIError(GUI_UNDEFINED_ITEM, 120, "WND.cpp", "ID = 5");
  GUIWarning(GUI_CANT_LOAD_RES, "HATCH");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "GUI Error: 11, at line 120 in file WND.cpp\r\nGUI Warning: 7\r\n");
}

// A new record allows process close and has no wait cursor running. The accessors are views of the
// raw arrays: a count of -3 is stored as the word 0xFFFFFFFD, and the three script values are
// compared by address to rule out copies.
TEST(GuiData, NamedFieldsAreTheWordsValuesAndFlagOfTheRecord) {
  GUIData data;
  EXPECT_EQ(data.IsProcessCloseEnabled(), 1);
  EXPECT_EQ(data.GetWaitCursorCount(), 0);
  data.SetGlobalAccelWnd(0x1111);
  data.SetGlobalAccelTable(0x2222);
  data.SetWaitCursorCount(-3);
  data.SetSavedCursor(0x4444);
  data.SetProcessCloseEnabled(0);
  EXPECT_EQ(data.Words[0], 0x1111u);
  EXPECT_EQ(data.Words[1], 0x2222u);
  EXPECT_EQ(data.Words[2], 0xFFFFFFFDu);
  EXPECT_EQ(data.Words[3], 0x4444u);
  EXPECT_EQ(data.Flag, 0u);
  EXPECT_EQ(&data.FrmObject(), &data.Values[0]);
  EXPECT_EQ(&data.FontTable(), &data.Values[1]);
  EXPECT_EQ(&data.PlacementModes(), &data.Values[2]);
  // The placement modes start with the default mode 0.
  ASSERT_EQ(data.PlacementModes().GetType(), ZV_VECTOR);
  EXPECT_EQ(data.PlacementModes().GetArray()[0].GetLongNumb(), 0);
}

}  // namespace
