// The standard buttons inside a dialog made from a template: the dialog
// manager's arrow keys move through an automatic radio group and check as
// they go, Space and a mnemonic click a check box, and DM_SETDEFID moves
// the default push button style.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <vector>

#include "platform/testhooks.h"
#include "res/ResourceTemplates.h"

namespace {

// SetUp empties the list before it creates the dialog, so a WM_COMMAND sent during creation would
// also show up in the exact comparisons the tests make.
std::vector<WPARAM> gCommands;  // WM_COMMAND wParam the dialog procedure got

// Answering TRUE to WM_INITDIALOG leaves the initial focus to the dialog manager; the tests that
// depend on focus then set it themselves.
INT_PTR CALLBACK RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    gCommands.push_back(wParam);
    return TRUE;
  }
  return FALSE;
}

// The items share one column and one size, so callers vary the class, title, y and id, and pass
// just the style bits beyond WS_CHILD and WS_VISIBLE.
zk::DialogItem Item(uint16_t cls, const char16_t* title, uint32_t style, int16_t y, uint32_t id) {
  zk::DialogItem item;
  item.Class = zk::NameOrOrdinal::Of(cls);
  item.Title = zk::NameOrOrdinal::Of(std::u16string(title));
  item.Style = WS_CHILD | WS_VISIBLE | style;
  item.X = 10;
  item.Y = y;
  item.Width = 80;
  item.Height = 12;
  item.ID = id;
  return item;
}

class DialogButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCommands.clear();
    ZkResetInput();
    zk::DialogTemplate tpl;
    tpl.Style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    tpl.Width = 150;
    tpl.Height = 150;
    const uint16_t button = zk::kClassButton;
    // Order and WS_GROUP define the groups: one runs from an item with WS_GROUP up to the next
    // item that has it. Radios 10, 11 and 12 form a group because the check box 20 starts another;
    // without that bit the arrow keys would not wrap from 12 back to 10.
    tpl.Items = {
        Item(button, u"OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 5, IDOK),
        Item(button, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 20, IDCANCEL),
        Item(button, u"One", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 35, 10),
        Item(button, u"Two", BS_AUTORADIOBUTTON, 50, 11),
        Item(button, u"Three", BS_AUTORADIOBUTTON, 65, 12),
        Item(button, u"&Box", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 80, 20),
        Item(zk::kClassStatic, u"Label", SS_LEFT | WS_GROUP, 95, 30),
    };
    std::vector<uint8_t> raw = zk::BuildDialogTemplate(tpl);
    // A dialog template must start on a DWORD boundary, which a byte vector does not promise, so
    // the bytes are copied into 32-bit words. The size is rounded up: 10 bytes give (10 + 3) / 4 =
    // 3 words, with zeros as padding.
    words_.assign((raw.size() + 3) / 4, 0);
    memcpy(words_.data(), raw.data(), raw.size());
    dialog_ = CreateDialogIndirectParamA(0, (LPCDLGTEMPLATEA)words_.data(), 0, RecordingProc, 0);
    ASSERT_NE(dialog_, (HWND)0);
    Pump();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp failed, and then dialog_ is 0 and IsWindow
    // skips the destruction.
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    ZkResetInput();
    ZkPumpMessages();
  }
  // IsDialogMessageA has to see a message first, since it implements the arrow keys and mnemonics.
  // What it handles must not be dispatched a second time.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dialog_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  void Press(UINT vk) {
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
    Pump();
  }
  LRESULT Check(int id) { return SendDlgItemMessageA(dialog_, id, BM_GETCHECK, 0, 0); }
  HWND dialog_ = 0;
  std::vector<uint32_t> words_;
};

TEST_F(DialogButtonsTest, ArrowKeysMoveThroughTheRadioGroupCheckingAsTheyGo) {
  SetFocus(GetDlgItem(dialog_, 10));
  Press(VK_DOWN);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, 11));
  struct Expect {
    int id;
    LRESULT check;
  } afterDown[] = {{10, BST_UNCHECKED}, {11, BST_CHECKED}, {12, BST_UNCHECKED}};
  for (const Expect& e : afterDown) EXPECT_EQ(Check(e.id), e.check) << e.id;
  Press(VK_DOWN);
  // From 11 the two presses go to 12 and then to 10.
  Press(VK_DOWN);  // wraps round to the group's first radio
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, 10));
  Expect afterWrap[] = {{10, BST_CHECKED}, {11, BST_UNCHECKED}, {12, BST_UNCHECKED}};
  for (const Expect& e : afterWrap) EXPECT_EQ(Check(e.id), e.check) << e.id;
  // The full list is compared, so it also shows that the initial SetFocus on radio 10 sent no
  // click.
  std::vector<WPARAM> clicks = {MAKEWPARAM(11, BN_CLICKED), MAKEWPARAM(12, BN_CLICKED), MAKEWPARAM(10, BN_CLICKED)};
  EXPECT_EQ(gCommands, clicks);
}

TEST_F(DialogButtonsTest, SpaceOnTheFocusedCheckBoxClicksIt) {
  SetFocus(GetDlgItem(dialog_, 20));
  Press(VK_SPACE);
  EXPECT_EQ(Check(20), BST_CHECKED);
  EXPECT_EQ(gCommands, std::vector<WPARAM>{MAKEWPARAM(20, BN_CLICKED)});
}

// A plain B without Alt is enough here because the focused OK button does not ask for characters
// in its WM_GETDLGCODE answer; a focused edit control would keep the key.
TEST_F(DialogButtonsTest, AMnemonicFocusesAndClicksItsCheckBox) {
  SetFocus(GetDlgItem(dialog_, IDOK));
  Press('B');
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, 20));
  EXPECT_EQ(Check(20), BST_CHECKED);
  EXPECT_EQ(gCommands, std::vector<WPARAM>{MAKEWPARAM(20, BN_CLICKED)});
}

TEST_F(DialogButtonsTest, TheDefaultButtonAnswersItsCodeAndMovesWithSetDefId) {
  EXPECT_EQ(SendDlgItemMessageA(dialog_, IDOK, WM_GETDLGCODE, 0, 0), (LRESULT)(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
  SendMessageA(dialog_, DM_SETDEFID, IDCANCEL, 0);
  // The button kind is a number in the low style bits, not a set of flags, so it is cut out with
  // BS_TYPEMASK before it is compared.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog_, IDOK), GWL_STYLE) & BS_TYPEMASK, (LONG)BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog_, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, (LONG)BS_DEFPUSHBUTTON);
  // Tab stops skip the label; the static answers as one.
  EXPECT_EQ(SendDlgItemMessageA(dialog_, 30, WM_GETDLGCODE, 0, 0), (LRESULT)DLGC_STATIC);
}

}  // namespace
