// Dialogs made from templates: the order of their creation, dialog units,
// the item calls, the default button, tab order and the dialog manager's
// keys, and modal loops. The controls are small item classes of this file
// that answer WM_GETDLGCODE as buttons, edits, statics and radio buttons do.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/testhooks.h"
#include "platform/windlg.h"
#include "res/ResourceTemplates.h"

namespace {

// Builds dialog templates in memory, creates dialogs from them and checks messages, focus,
// geometry and results. Item and Template describe a dialog, Bytes serialises it, and Make or Run
// hands it to the modeless or modal call. ItemProc and the dialog procedures report back through
// globals such as gLog and gCommands, because a plain callback has no other way to reach the test;
// SetUp clears the shared ones. Keyboard tests inject keys and then pump the queue through
// IsDialogMessageA, so the dialog manager sees each message before it is dispatched.
std::vector<std::string> gLog;
// Off except around the calls whose message order is under test, so that focus changes and later
// dialogs add nothing to gLog.
bool gLogging = false;

// "NAME MESSAGE": the dialog is "dlg", an item its id.
std::string Who(HWND hwnd) {
  // A top-level dialog has no control id and answers 0, which is why 0 is read as the dialog. An
  // item with id 0 would be logged as "dlg" as well.
  int id = GetDlgCtrlID(hwnd);
  return id ? std::to_string(id) : std::string("dlg");
}

// Records just the four creation messages named below; others return before the push, so expected
// lists need not mention them.
void Note(HWND hwnd, UINT message) {
  if (!gLogging) return;
  const char* name = nullptr;
  switch (message) {
    case WM_CREATE: name = "WM_CREATE"; break;
    case WM_SETFONT: name = "WM_SETFONT"; break;
    case WM_INITDIALOG: name = "WM_INITDIALOG"; break;
    case WM_SETFOCUS: name = "WM_SETFOCUS"; break;
    default: return;
  }
  gLog.push_back(Who(hwnd) + " " + name);
}

// The item classes: what WM_GETDLGCODE answers, by class.
LRESULT CALLBACK ItemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Note(hwnd, message);
  char name[32];
  // One procedure serves all the registered item classes, so the class name decides how the window
  // answers.
  GetClassNameA(hwnd, name, sizeof name);
  std::string cls = name;
  switch (message) {
    case WM_GETDLGCODE:
      // The low four style bits hold the button type. Reading them on each query lets a later
      // BM_SETSTYLE change the answer between default and ordinary push button.
      if (cls == "TBUTTON")
        return DLGC_BUTTON | ((GetWindowLongA(hwnd, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                                         : DLGC_UNDEFPUSHBUTTON);
      if (cls == "TEDIT") return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (cls == "TSTATIC") return DLGC_STATIC;
      if (cls == "TRADIO") return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return 0;
    // The default-button mark is moved with this message. Just the type bits are replaced, so
    // WS_VISIBLE, WS_TABSTOP and the other style bits survive.
    case BM_SETSTYLE:
      SetWindowLongA(hwnd, GWL_STYLE, (GetWindowLongA(hwnd, GWL_STYLE) & ~0x0F) | (LONG)(wParam & 0x0F));
      return 0;
    // The check state lives in the window's user data and takes the value as sent, so
    // BST_INDETERMINATE is kept as well as checked and unchecked.
    case BM_SETCHECK:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)wParam);
      return 0;
    case BM_GETCHECK:
      return GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    // Tells the parent of the click, as a button does, but leaves the check state alone.
    // ArrowsMoveInsideAGroup relies on that.
    case BM_CLICK:
      SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), (LPARAM)hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Command ids in order of arrival. The notification code in the high word is dropped, so a click
// and a key that produce the same id look alike here.
std::vector<WORD> gCommands;
// The control named by wParam of WM_INITDIALOG: the one the dialog manager means to give the focus
// to.
HWND gInitFocus = 0;
// The value passed to the create call, which Make sets to 77.
LPARAM gInitParam = 0;

// Returns TRUE for WM_INITDIALOG, which lets the dialog manager set the focus itself. Commands are
// recorded without ending the dialog, so one dialog can take several key presses in a row.
INT_PTR CALLBACK RecordingDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Note(hwnd, message);
  if (message == WM_INITDIALOG) {
    gInitFocus = (HWND)wParam;
    gInitParam = lParam;
    return TRUE;
  }
  if (message == WM_COMMAND) {
    gCommands.push_back(LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Widens the class name byte by byte, which is enough for ASCII names. Items get WS_CHILD and a
// fixed 40 by 14 units, and by default all sit at 0,0: these tests go by keys and ids, not by
// mouse position.
zk::DialogItem Item(const char* cls, const char16_t* title, uint32_t id, uint32_t style, int16_t x = 0,
                    int16_t y = 0) {
  zk::DialogItem item;
  item.Class = zk::NameOrOrdinal::Of(std::u16string(cls, cls + strlen(cls)));
  item.Title = zk::NameOrOrdinal::Of(std::u16string(title));
  item.ID = id;
  item.Style = style | WS_CHILD;
  item.X = x;
  item.Y = y;
  item.Width = 40;
  item.Height = 14;
  return item;
}

// The default style has no WS_VISIBLE and no font is set; a test that needs either asks for it.
// DS_SETFONT in the style and HasFont go together, as the creation test shows.
zk::DialogTemplate Template(std::vector<zk::DialogItem> items, uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            bool extended = false) {
  zk::DialogTemplate tpl;
  tpl.Extended = extended;
  tpl.Style = style;
  tpl.X = 10;
  tpl.Y = 10;
  tpl.Width = 150;
  tpl.Height = 150;
  tpl.Title = u"Dialog";
  tpl.Items = std::move(items);
  return tpl;
}

// Template bytes, kept 4-byte aligned as templates are.
struct Bytes {
  std::vector<uint32_t> Words;
  explicit Bytes(const zk::DialogTemplate& tpl) {
    std::vector<uint8_t> raw = zk::BuildDialogTemplate(tpl);
    // Rounds the size up to whole words and zero-fills the tail: 61 bytes take (61 + 3) / 4 = 16
    // words, or 64 bytes. A vector of 32-bit words is what gives the alignment.
    Words.assign((raw.size() + 3) / 4, 0);
    memcpy(Words.data(), raw.data(), raw.size());
  }
  // Points into Words, so the Bytes object has to outlive the call that reads the template.
  LPCDLGTEMPLATEA Get() const { return (LPCDLGTEMPLATEA)Words.data(); }
};

// Tab stops on a control that has both bits; the tab test leaves out one or the other to see it
// skipped.
const uint32_t kVisibleStop = WS_VISIBLE | WS_TABSTOP;

class DialogTest : public ::testing::Test {
 protected:
  // Runs for the derived modal suite too. The result of RegisterClassA is not checked, so
  // registering a name a second time does not fail a test.
  static void SetUpTestSuite() {
    for (const char* name : {"TBUTTON", "TEDIT", "TSTATIC", "TRADIO", "TPANE"}) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = ItemProc;
      wc.lpszClassName = name;
      RegisterClassA(&wc);
    }
  }
  void SetUp() override {
    gLog.clear();
    gCommands.clear();
    gLogging = false;
    gInitFocus = 0;
    ZkResetInput();
  }
  void TearDown() override {
    // Comes first because a fatal assertion can leave a test while logging is still on, and
    // destroying the dialog should record nothing.
    gLogging = false;
    // A test may have destroyed its dialog already, or never have made one, so the handle is
    // checked before use.
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    ZkResetInput();
    ZkPumpMessages();
  }
  // The serialised template lives just for the length of the call. The handle replaces the
  // previous one in dialog_, and TearDown destroys that one alone, so a test that makes several
  // dialogs destroys the earlier ones itself.
  HWND Make(const zk::DialogTemplate& tpl, HWND owner = 0, DLGPROC proc = RecordingDialogProc) {
    Bytes bytes(tpl);
    dialog_ = CreateDialogIndirectParamA(0, bytes.Get(), owner, proc, 77);
    return dialog_;
  }
  // Dispatches what waits, the dialog manager first, as a modeless loop does.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      // A message the dialog manager takes has been dealt with already; translating and
      // dispatching it too would handle the key twice.
      if (!IsDialogMessageA(dialog_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  // Modifiers go down before the key and come up after it in reverse order, and the queue is
  // pumped once at the end. Press('A', false, true) gives Alt down, A down, A up, Alt up.
  void Press(UINT vk, bool shift = false, bool alt = false) {
    if (shift) ZkInjectKey(VK_SHIFT, TRUE);
    if (alt) ZkInjectKey(VK_MENU, TRUE);
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
    if (alt) ZkInjectKey(VK_MENU, FALSE);
    if (shift) ZkInjectKey(VK_SHIFT, FALSE);
    Pump();
  }
  HWND dialog_ = 0;
};

// The dialog gets its font before any item exists, each item gets it straight after its own
// creation, and WM_INITDIALOG comes when all items are there. The static has no WS_TABSTOP, so the
// focus goes to item 11, the first stop.
TEST_F(DialogTest, CreationSendsFontsItemsInOrderThenInitDialogThenFocus) {
  zk::DialogTemplate tpl = Template({Item("TSTATIC", u"Label", 10, WS_VISIBLE), Item("TEDIT", u"", 11, kVisibleStop),
                                     Item("TBUTTON", u"OK", 1, kVisibleStop)});
  tpl.Style |= DS_SETFONT;
  tpl.HasFont = true;
  tpl.PointSize = 8;
  tpl.FaceName = u"MS Shell Dlg";
  gLogging = true;
  ASSERT_NE(0u, Make(tpl));
  gLogging = false;
  std::vector<std::string> expected = {"dlg WM_SETFONT", "10 WM_CREATE",     "10 WM_SETFONT", "11 WM_CREATE",
                                       "11 WM_SETFONT",  "1 WM_CREATE",      "1 WM_SETFONT",  "dlg WM_INITDIALOG",
                                       "11 WM_SETFOCUS"};
  EXPECT_EQ(expected, gLog);
  EXPECT_EQ(GetDlgItem(dialog_, 11), gInitFocus);
  EXPECT_EQ(77, gInitParam);
  EXPECT_EQ(GetDlgItem(dialog_, 11), GetFocus());
  // The template has no WS_VISIBLE, so the dialog stays hidden even though one of its controls has
  // been given the focus.
  EXPECT_FALSE(IsWindowVisible(dialog_));
  // The dialog keeps the font it was made with and answers it.
  HFONT font = (HFONT)SendMessageA(dialog_, WM_GETFONT, 0, 0);
  EXPECT_NE(0u, font);
}

// The reverse of the test above on two points: no font in the template means no WM_SETFONT for
// dialog or item, and FALSE from WM_INITDIALOG means that the dialog manager does not set the
// focus.
TEST_F(DialogTest, WithoutAFontNoSetFontAndAFalseInitDialogLeavesTheFocus) {
  gLogging = true;
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 11, kVisibleStop)}), 0,
                     [](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
                       Note(hwnd, message);
                       return FALSE;
                     }));
  gLogging = false;
  EXPECT_EQ((std::vector<std::string>{"11 WM_CREATE", "dlg WM_INITDIALOG"}), gLog);
  EXPECT_NE(GetDlgItem(dialog_, 11), GetFocus());
}

// An activated dialog whose controls take no focus has the focus itself,
// so that Esc and Enter reach the dialog manager; one with a tab stop
// gives it to that control.
TEST_F(DialogTest, AnActivatedDialogWithoutAFocusableControlTakesTheFocus) {
  struct Case {
    const char* Name;
    std::vector<zk::DialogItem> Items;
    int FocusID;  // 0: the dialog itself
  } cases[] = {
      {"no items", {}, 0},
      {"a static only", {Item("TSTATIC", u"Label", 10, WS_VISIBLE)}, 0},
      {"an edit", {Item("TSTATIC", u"Label", 10, WS_VISIBLE), Item("TEDIT", u"", 11, kVisibleStop)}, 11},
  };
  for (const Case& c : cases) {
    gCommands.clear();
    ASSERT_NE(0u, Make(Template(c.Items, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE))) << c.Name;
    // The focus rule under test applies to an activated dialog, so activation is made certain
    // before the focus is looked at.
    ASSERT_EQ(dialog_, GetActiveWindow()) << c.Name;
    EXPECT_EQ(c.FocusID ? GetDlgItem(dialog_, c.FocusID) : dialog_, GetFocus()) << c.Name;
    Press(VK_ESCAPE);
    // None of these templates has a Cancel button, yet Esc still sends IDCANCEL.
    EXPECT_EQ(std::vector<WORD>{IDCANCEL}, gCommands) << c.Name;
    // Make overwrites dialog_ on the next round, so this dialog would otherwise stay alive and
    // could keep the activation.
    DestroyWindow(dialog_);
    dialog_ = 0;
  }
}

TEST_F(DialogTest, DialogUnitsAndTheDialogClass) {
  // A 150 x 150 template: a client area of 225 x 244.
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 11, kVisibleStop, 10, 10)}, WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                                                                  DS_MODALFRAME)));
  RECT client;
  GetClientRect(dialog_, &client);
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height. With the 6 by 13 base: 150 * 6 / 4 = 225, and 150 * 13 / 8 = 243.75, which rounds to
  // 244.
  EXPECT_EQ((RECT{0, 0, 225, 244}), client);
  RECT units = {10, 10, 50, 14};
  ASSERT_TRUE(MapDialogRect(dialog_, &units));
  // Each edge is converted by itself: 10 * 6 / 4 = 15, 10 * 13 / 8 = 16.25 gives 16, 50 * 6 / 4 =
  // 75, and 14 * 13 / 8 = 22.75 gives 23.
  EXPECT_EQ((RECT{15, 16, 75, 23}), units);
  EXPECT_EQ(MAKELONG(6, 13), GetDialogBaseUnits());
  // An item at (10,10) 40 x 14 units.
  RECT item;
  GetWindowRect(GetDlgItem(dialog_, 11), &item);
  // GetWindowRect answers in screen coordinates, so the corner is brought into the dialog's client
  // area before it is compared with template positions.
  POINT corner = {item.left, item.top};
  ScreenToClient(dialog_, &corner);
  EXPECT_EQ(15, corner.x);
  EXPECT_EQ(16, corner.y);
  // The size is converted apart from the position: 40 * 6 / 4 = 60 and 14 * 13 / 8 = 22.75,
  // rounded to 23.
  EXPECT_EQ(60, item.right - item.left);
  EXPECT_EQ(23, item.bottom - item.top);
  char name[16];
  GetClassNameA(dialog_, name, sizeof name);
  EXPECT_STREQ("#32770", name);
  EXPECT_EQ((DWORD)DLGWINDOWEXTRA, GetClassLongA(dialog_, GCL_CBWNDEXTRA));
  EXPECT_EQ(30, DLGWINDOWEXTRA);
  EXPECT_EQ((LONG_PTR)(uintptr_t)RecordingDialogProc, GetWindowLongPtrA(dialog_, DWLP_DLGPROC));
  SetWindowLongPtrA(dialog_, DWLP_USER, 1234);
  EXPECT_EQ(1234, GetWindowLongPtrA(dialog_, DWLP_USER));
  // DS_MODALFRAME in the template style turns up as an extended window style.
  EXPECT_TRUE(GetWindowLongA(dialog_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  RECT plain = {10, 10, 50, 14};
  // Dialog units belong to a dialog's font, so the call refuses a window that is an ordinary
  // control.
  EXPECT_FALSE(MapDialogRect(GetDlgItem(dialog_, 11), &plain));
}

// The GUI library's default window: 150 x 150 units at 0,0 in "MS Sans
// Serif" 8, one off-window static of id -1 and no text.
TEST_F(DialogTest, TheDefaultWindowTemplateHasA225By244ClientArea) {
  // The label is the layer's own "Static" control.
  zk::DialogTemplate tpl;
  tpl.Style = 0x84CF0040u;
  // Spells the literal out as named bits, so a wrong constant in the headers fails here and not in
  // the geometry below.
  ASSERT_EQ(WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                DS_SETFONT,
            tpl.Style);
  tpl.Width = 150;
  tpl.Height = 150;
  tpl.HasFont = true;
  tpl.PointSize = 8;
  tpl.FaceName = u"MS Sans Serif";
  zk::DialogItem label;
  label.Class = zk::NameOrOrdinal::Of((uint16_t)zk::kClassStatic);
  label.Title = zk::NameOrOrdinal::Of(std::u16string());
  label.ID = 0xFFFF;
  label.Style = WS_CHILD | WS_VISIBLE;
  label.X = -100;
  label.Y = -100;
  label.Width = 144;
  label.Height = 8;
  tpl.Items.push_back(label);
  ASSERT_NE(0u, Make(tpl));
  RECT client;
  GetClientRect(dialog_, &client);
  EXPECT_EQ((RECT{0, 0, 225, 244}), client);
  RECT units = {10, 10, 50, 14};
  ASSERT_TRUE(MapDialogRect(dialog_, &units));
  EXPECT_EQ((RECT{15, 16, 75, 23}), units);
  // The template's single item is the dialog's first child, so it is reached without going through
  // its id.
  HWND item = GetWindow(dialog_, GW_CHILD);
  ASSERT_NE(0u, item);
  char name[16];
  GetClassNameA(item, name, sizeof name);
  EXPECT_STREQ("Static", name);
  RECT rect;
  GetWindowRect(item, &rect);
  POINT corner = {rect.left, rect.top};
  ScreenToClient(dialog_, &corner);
  // Positions off the window scale like any other: -100 * 6 / 4 = -150.
  EXPECT_EQ(-150, corner.x);
  EXPECT_EQ(-163, corner.y);  // -162.5 rounds away from zero
  // 144 * 6 / 4 = 216 and 8 * 13 / 8 = 13, both exact.
  EXPECT_EQ(216, rect.right - rect.left);
  EXPECT_EQ(13, rect.bottom - rect.top);
}

// A plain template stores item ids in 16 bits, where 70000 would be cut to 70000 - 65536 = 4464.
// The extended form has 32 bits, so the full id has to come back from both lookups.
TEST_F(DialogTest, ExtendedTemplatesCarryWideIds) {
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"wide", 70000, kVisibleStop)}, WS_POPUP | WS_VISIBLE, true)));
  HWND item = GetDlgItem(dialog_, 70000);
  ASSERT_NE(0u, item);
  EXPECT_EQ(70000, GetDlgCtrlID(item));
  EXPECT_TRUE(IsWindowVisible(dialog_));
}

// A global because the dialog procedure is a lambda without captures.
std::u16string gWideText;

// The dialog is made with the W call, so text set through the A call has to reach its procedure as
// UTF-16: byte E9 becomes U+00E9. Reading it back through the A call gives the byte again.
TEST_F(DialogTest, AWideDialogProcedureGetsWideText) {
  gWideText.clear();
  Bytes bytes(Template({}));
  dialog_ = CreateDialogIndirectParamW(0, (LPCDLGTEMPLATEW)bytes.Get(), 0,
                                       [](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
                                         if (message == WM_SETTEXT) gWideText = (const char16_t*)lParam;
                                         return FALSE;
                                       },
                                       0);
  ASSERT_NE(0u, dialog_);
  ASSERT_TRUE(SetWindowTextA(dialog_, "Caf\xE9"));
  EXPECT_EQ(std::u16string(u"Caf\u00E9"), gWideText);
  char text[16];
  GetWindowTextA(dialog_, text, sizeof text);
  EXPECT_STREQ("Caf\xE9", text);
}

// An unregistered class makes the whole creation answer 0. With DS_NOFAILCREATE the failed item is
// left out and creation goes on, so item 6 exists while item 5 does not.
TEST_F(DialogTest, AnItemThatCannotBeMadeFailsTheDialogUnlessNoFailCreate) {
  zk::DialogTemplate tpl = Template({Item("NOSUCHCLASS", u"", 5, WS_VISIBLE), Item("TEDIT", u"", 6, kVisibleStop)});
  EXPECT_EQ(0u, Make(tpl));
  tpl.Style |= DS_NOFAILCREATE;
  ASSERT_NE(0u, Make(tpl));
  EXPECT_EQ(0u, GetDlgItem(dialog_, 5));
  EXPECT_NE(0u, GetDlgItem(dialog_, 6));
}

TEST_F(DialogTest, ItemTextNumbersAndChecks) {
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 11, kVisibleStop), Item("TRADIO", u"r1", 21, kVisibleStop),
                               Item("TRADIO", u"r2", 22, kVisibleStop), Item("TRADIO", u"r3", 23, kVisibleStop)})));
  // A number counts when the whole text is one, after leading blanks, and fits the asked type.
  // Unsigned stops at 4294967295 and refuses a minus sign; signed runs from -2147483648 to
  // 2147483647. Anything else gives 0 with Translated FALSE, which is how a failure is told from a
  // real zero.
  struct Case {
    const char* Text;
    BOOL Signed;
    UINT Value;
    BOOL Translated;
  } cases[] = {
      {"123", FALSE, 123, TRUE},
      {"  -45", TRUE, (UINT)-45, TRUE},
      {"-45", FALSE, 0, FALSE},
      {"12a", TRUE, 0, FALSE},
      {"", FALSE, 0, FALSE},
      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE},
      {"2147483648", TRUE, 0, FALSE},
      {"-2147483648", TRUE, 0x80000000u, TRUE},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetDlgItemTextA(dialog_, 11, c.Text));
    // Starts at a value that is neither TRUE nor FALSE, so the check fails if the call leaves the
    // flag unwritten.
    BOOL translated = 2;
    EXPECT_EQ(c.Value, GetDlgItemInt(dialog_, 11, &translated, c.Signed)) << c.Text;
    EXPECT_EQ(c.Translated, translated) << c.Text;
  }
  char text[32];
  ASSERT_TRUE(SetDlgItemInt(dialog_, 11, (UINT)-5, TRUE));
  EXPECT_EQ(2u, GetDlgItemTextA(dialog_, 11, text, sizeof text));
  EXPECT_STREQ("-5", text);
  SetDlgItemInt(dialog_, 11, 4000000000u, FALSE);
  GetDlgItemTextA(dialog_, 11, text, sizeof text);
  EXPECT_STREQ("4000000000", text);
  // For a missing item the call also empties the buffer, which still holds "4000000000" from the
  // step before.
  EXPECT_EQ(0u, GetDlgItemTextA(dialog_, 99, text, sizeof text));
  EXPECT_STREQ("", text);
  // Checks 22 and unchecks the rest of the range 21 to 23. The states are those ItemProc keeps for
  // BM_SETCHECK.
  ASSERT_TRUE(CheckRadioButton(dialog_, 21, 23, 22));
  EXPECT_EQ((UINT)BST_UNCHECKED, IsDlgButtonChecked(dialog_, 21));
  EXPECT_EQ((UINT)BST_CHECKED, IsDlgButtonChecked(dialog_, 22));
  ASSERT_TRUE(CheckDlgButton(dialog_, 23, BST_INDETERMINATE));
  EXPECT_EQ((UINT)BST_INDETERMINATE, IsDlgButtonChecked(dialog_, 23));
  EXPECT_EQ((LRESULT)BST_CHECKED, SendDlgItemMessageA(dialog_, 22, BM_GETCHECK, 0, 0));
  EXPECT_FALSE(CheckDlgButton(dialog_, 99, BST_CHECKED));
}

TEST_F(DialogTest, DefaultButtonIdFollowsSetDefId) {
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 11, kVisibleStop),
                               Item("TBUTTON", u"OK", 1, kVisibleStop | BS_DEFPUSHBUTTON),
                               Item("TBUTTON", u"Other", 5, kVisibleStop)})));
  // The low word is the id and the high word DC_HASDEFID, which says that there is a default
  // button. At first it is found through the BS_DEFPUSHBUTTON style of item 1.
  EXPECT_EQ(MAKELONG(1, DC_HASDEFID), SendMessageA(dialog_, DM_GETDEFID, 0, 0));
  EXPECT_TRUE(SendMessageA(dialog_, DM_SETDEFID, 5, 0));
  EXPECT_EQ(MAKELONG(5, DC_HASDEFID), SendMessageA(dialog_, DM_GETDEFID, 0, 0));
  // Setting the default id also moves the visible mark: the old button falls back to BS_PUSHBUTTON
  // and the new one takes BS_DEFPUSHBUTTON.
  EXPECT_EQ((LONG)BS_PUSHBUTTON, GetWindowLongA(GetDlgItem(dialog_, 1), GWL_STYLE) & 0x0F);
  EXPECT_EQ((LONG)BS_DEFPUSHBUTTON, GetWindowLongA(GetDlgItem(dialog_, 5), GWL_STYLE) & 0x0F);
}

TEST_F(DialogTest, NoDefaultButtonAnswersZero) {
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 11, kVisibleStop)})));
  // Without a default button the high word lacks DC_HASDEFID too, so the whole answer is 0.
  EXPECT_EQ(0, SendMessageA(dialog_, DM_GETDEFID, 0, 0));
}

// Stops: 1 A, 2 B disabled, 3 C hidden, 4 D without WS_TABSTOP, 5 E.
TEST_F(DialogTest, TabSkipsDisabledAndHiddenStopsAndWraps) {
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 1, kVisibleStop), Item("TEDIT", u"", 2, kVisibleStop | WS_DISABLED),
                               Item("TEDIT", u"", 3, WS_TABSTOP), Item("TEDIT", u"", 4, WS_VISIBLE),
                               Item("TEDIT", u"", 5, kVisibleStop)},
                              WS_POPUP | WS_CAPTION | WS_VISIBLE)));
  struct Case {
    int From;
    bool Back;
    // From 1 forward, 2, 3 and 4 are passed over and the focus lands on 5; one more step wraps to
    // 1. Item 4 is no stop itself, but a search can start there and finds 5 ahead and 1 behind.
    int To;
  } cases[] = {{1, false, 5}, {5, false, 1}, {1, true, 5}, {5, true, 1}, {4, false, 5}, {4, true, 1}};
  for (const Case& c : cases) {
    SetFocus(GetDlgItem(dialog_, c.From));
    Press(VK_TAB, c.Back);
    EXPECT_EQ(c.To, GetDlgCtrlID(GetFocus())) << c.From << (c.Back ? " back" : "");
  }
  // With no starting control the search gives the first stop going forward and the last one going
  // back.
  EXPECT_EQ(GetDlgItem(dialog_, 1), GetNextDlgTabItem(dialog_, 0, FALSE));
  EXPECT_EQ(GetDlgItem(dialog_, 5), GetNextDlgTabItem(dialog_, 0, TRUE));
}

TEST_F(DialogTest, TabDescendsIntoControlParents) {
  zk::DialogTemplate tpl = Template({Item("TEDIT", u"", 1, kVisibleStop), Item("TPANE", u"", 2, WS_VISIBLE),
                                     Item("TEDIT", u"", 5, kVisibleStop)},
                                    WS_POPUP | WS_VISIBLE);
  // This style makes Tab look among the pane's children. The pane has no WS_TABSTOP, so it does
  // not take the focus itself.
  tpl.Items[1].ExStyle = WS_EX_CONTROLPARENT;
  ASSERT_NE(0u, Make(tpl));
  HWND pane = GetDlgItem(dialog_, 2);
  // A template creates direct children of the dialog, so the controls inside the pane are added by
  // hand. Their handles are kept because they are children of the pane, not of the dialog.
  HWND inner3 = CreateWindowExA(0, "TEDIT", "", WS_CHILD | kVisibleStop, 0, 0, 10, 10, pane, (HMENU)3, 0, nullptr);
  HWND inner4 = CreateWindowExA(0, "TEDIT", "", WS_CHILD | kVisibleStop, 0, 0, 10, 10, pane, (HMENU)4, 0, nullptr);
  SetFocus(GetDlgItem(dialog_, 1));
  std::vector<HWND> order;
  for (int i = 0; i < 4; ++i) {
    Press(VK_TAB);
    order.push_back(GetFocus());
  }
  // Four presses from item 1 go into the pane, through both of its edits, out to item 5 and round
  // to 1.
  EXPECT_EQ((std::vector<HWND>{inner3, inner4, GetDlgItem(dialog_, 5), GetDlgItem(dialog_, 1)}), order);
}

TEST_F(DialogTest, ArrowsMoveInsideAGroup) {
  // A group runs from one WS_GROUP item up to the next, so 21, 22 and 23 belong together and the
  // edit 30 starts another group.
  ASSERT_NE(0u, Make(Template({Item("TRADIO", u"a", 21, kVisibleStop | WS_GROUP), Item("TRADIO", u"b", 22, WS_VISIBLE),
                               Item("TRADIO", u"c", 23, WS_VISIBLE), Item("TEDIT", u"", 30, kVisibleStop | WS_GROUP)},
                              WS_POPUP | WS_VISIBLE)));
  SetFocus(GetDlgItem(dialog_, 21));
  Press(VK_DOWN);
  EXPECT_EQ(22, GetDlgCtrlID(GetFocus()));
  EXPECT_EQ((UINT)BST_UNCHECKED, IsDlgButtonChecked(dialog_, 22));  // this item class checks nothing by itself
  EXPECT_EQ((std::vector<WORD>{22}), gCommands);                    // it was clicked
  // Two more presses go from 22 to 23 and then, at the end of the group, back to 21 instead of on
  // to 30. Up from 21 wraps the other way, to 23.
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(21, GetDlgCtrlID(GetFocus()));  // wrapped inside the group
  Press(VK_UP);
  EXPECT_EQ(23, GetDlgCtrlID(GetFocus()));
}

TEST_F(DialogTest, EnterAndEscPressTheDefaultAndCancel) {
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 11, kVisibleStop), Item("TBUTTON", u"OK", 1, kVisibleStop),
                               Item("TBUTTON", u"Cancel", 2, kVisibleStop), Item("TBUTTON", u"Five", 5, kVisibleStop)},
                              WS_POPUP | WS_VISIBLE)));
  SetFocus(GetDlgItem(dialog_, 11));
  // No button has the default style here, so Enter falls back to IDOK.
  Press(VK_RETURN);
  Press(VK_ESCAPE);
  EXPECT_EQ((std::vector<WORD>{IDOK, IDCANCEL}), gCommands);
  gCommands.clear();
  // From now on Enter in the edit gives 5 instead of IDOK.
  SendMessageA(dialog_, DM_SETDEFID, 5, 0);
  Press(VK_RETURN);
  // Enter on a push button with the focus presses that button.
  SetFocus(GetDlgItem(dialog_, 2));
  Press(VK_RETURN);
  EXPECT_EQ((std::vector<WORD>{5, IDCANCEL}), gCommands);
  // A disabled Cancel button is not pressed.
  gCommands.clear();
  // The focus leaves Cancel before that button is disabled, so Esc is pressed in an enabled
  // control.
  SetFocus(GetDlgItem(dialog_, 11));
  EnableWindow(GetDlgItem(dialog_, 2), FALSE);
  Press(VK_ESCAPE);
  EXPECT_TRUE(gCommands.empty());
}

TEST_F(DialogTest, MnemonicsFocusOrPress) {
  ASSERT_NE(0u, Make(Template({Item("TSTATIC", u"&Name", 10, WS_VISIBLE), Item("TEDIT", u"", 11, kVisibleStop),
                               Item("TBUTTON", u"&Apply", 7, kVisibleStop), Item("TBUTTON", u"R&&D", 8, kVisibleStop),
                               Item("TRADIO", u"&Radio", 9, kVisibleStop)},
                              WS_POPUP | WS_VISIBLE)));
  SetFocus(GetDlgItem(dialog_, 7));
  Press('N', false, true);
  // The mnemonic belongs to a static, which cannot take the focus, so it goes to the next control
  // that can: the edit.
  EXPECT_EQ(11, GetDlgCtrlID(GetFocus()));
  // The edit wants characters: a plain letter is its own; Alt+letter presses.
  Press('A');
  EXPECT_TRUE(gCommands.empty());
  Press('A', false, true);
  EXPECT_EQ((std::vector<WORD>{7}), gCommands);
  Press('D', false, true);  // "&&" is no mnemonic
  EXPECT_EQ((std::vector<WORD>{7}), gCommands);
  // From a button (no characters wanted) a plain letter works.
  SetFocus(GetDlgItem(dialog_, 7));
  Press('R');
  // A radio button is focused and clicked by its mnemonic, so command 9 follows the 7 from before.
  EXPECT_EQ(9, GetDlgCtrlID(GetFocus()));
  EXPECT_EQ((std::vector<WORD>{7, 9}), gCommands);
}

TEST_F(DialogTest, WantAllKeysKeepsEnterForTheControl) {
  // Static so that the window procedure, a lambda without captures, can reach it; it is emptied by
  // hand because it would keep its contents if the test were repeated.
  static std::vector<WPARAM> keys;
  keys.clear();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // Claims every key, so the dialog manager must neither press a default button for Enter nor
    // move the focus for Tab; both arrive as plain WM_KEYDOWN.
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (message == WM_KEYDOWN) keys.push_back(wParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "TGREEDY";
  RegisterClassA(&wc);
  ASSERT_NE(0u, Make(Template({Item("TGREEDY", u"", 11, kVisibleStop), Item("TEDIT", u"", 12, kVisibleStop)},
                              WS_POPUP | WS_VISIBLE)));
  SetFocus(GetDlgItem(dialog_, 11));
  Press(VK_RETURN);
  Press(VK_TAB);
  EXPECT_EQ((std::vector<WPARAM>{VK_RETURN, VK_TAB}), keys);
  EXPECT_TRUE(gCommands.empty());
  EXPECT_EQ(11, GetDlgCtrlID(GetFocus()));
}

TEST_F(DialogTest, CloseIsCancel) {
  ASSERT_NE(0u, Make(Template({Item("TEDIT", u"", 11, kVisibleStop)}, WS_POPUP | WS_VISIBLE)));
  SendMessageA(dialog_, WM_CLOSE, 0, 0);
  // Pumping before the check makes a posted command count as well as a sent one.
  Pump();
  EXPECT_EQ((std::vector<WORD>{IDCANCEL}), gCommands);
}

// ------------------------------------------------------------- modal loops

std::vector<std::string> gOwnerSeen;

// A modal loop sends WM_ENTERIDLE to the owner when its queue runs empty, with the dialog's handle
// in lParam. Ending the dialog from here lets a test run the loop to its idle point without any
// input. The log also notes whether the owner is disabled at that moment.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE) {
    gOwnerSeen.push_back("idle " + std::to_string(wParam) + (IsWindowEnabled(hwnd) ? " enabled" : " disabled"));
    EndDialog((HWND)lParam, 7);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ModalDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    // The base set-up resets the input state, so it runs before the owner window is created and
    // shown.
    DialogTest::SetUp();
    gOwnerSeen.clear();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "TOWNER";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "TOWNER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0, 0, nullptr);
    ASSERT_NE(0u, owner_);
  }
  void TearDown() override {
    // The owner goes first, so that the base tear-down pumps whatever its destruction leaves in
    // the queue.
    if (IsWindow(owner_)) DestroyWindow(owner_);
    DialogTest::TearDown();
  }
  // Blocks until the modal loop ends, so the local template bytes last long enough. dialog_ is not
  // set here; the modal call is responsible for its own window.
  INT_PTR Run(const zk::DialogTemplate& tpl, DLGPROC proc, HWND owner) {
    Bytes bytes(tpl);
    return DialogBoxIndirectParamA(0, bytes.Get(), owner, proc, 0);
  }
  HWND owner_ = 0;
};

TEST_F(ModalDialogTest, EndDialogAnswersItsResultAndTheOwnerComesBack) {
  INT_PTR result = Run(Template({Item("TEDIT", u"", 11, kVisibleStop)}), RecordingDialogProc, owner_);
  EXPECT_EQ(7, result);
  // wParam 0 is MSGF_DIALOGBOX. A single entry shows that the loop went idle once, with the owner
  // disabled, and that EndDialog stopped it there.
  EXPECT_EQ((std::vector<std::string>{"idle 0 disabled"}), gOwnerSeen);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  // No window of the dialog class is left once the call has returned.
  EXPECT_EQ(0u, FindWindowA("#32770", nullptr));
}

TEST_F(ModalDialogTest, KeysEndTheLoopThroughTheDialogProcedure) {
  struct Case {
    UINT Vk;
    INT_PTR Result;
  } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
  // Static so that the lambda, which captures nothing, can read the key of the current case.
  static UINT key;
  for (const Case& c : cases) {
    key = c.Vk;
    INT_PTR result = Run(Template({Item("TEDIT", u"", 11, kVisibleStop)}),
                         [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                           if (message == WM_INITDIALOG) {
                             SetFocus((HWND)wParam);
                             // The keys are injected before the loop starts and wait for it. FALSE
                             // is returned because the focus has been set by hand. The template
                             // has no buttons, so Enter arrives as IDOK and Esc as IDCANCEL.
                             ZkInjectKey(key, TRUE);
                             ZkInjectKey(key, FALSE);
                             return FALSE;
                           }
                           if (message == WM_COMMAND) return EndDialog(hwnd, LOWORD(wParam));
                           return FALSE;
                         },
                         0);
    EXPECT_EQ(c.Result, result);
  }
}

TEST_F(ModalDialogTest, DestructionEndsTheLoopAndAQuitIsPostedAgain) {
  INT_PTR result = Run(Template({}),
                       [](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
                         if (message == WM_INITDIALOG) PostMessageA(hwnd, WM_APP, 0, 0);
                         // Destroys the window without EndDialog, so no result has been set: the
                         // loop has to notice that its dialog is gone and answers 0.
                         if (message == WM_APP) DestroyWindow(hwnd);
                         return FALSE;
                       },
                       0);
  EXPECT_EQ(0, result);
  result = Run(Template({}),
               [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
                 if (message == WM_INITDIALOG) PostQuitMessage(3);
                 return FALSE;
               },
               owner_);
  EXPECT_EQ(0, result);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  MSG msg;
  // The loop took the WM_QUIT to end itself and has to put it back for the outer loop, with exit
  // code 3 intact. Removing it here also keeps it from the next test.
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ((UINT)WM_QUIT, msg.message);
  EXPECT_EQ(3u, msg.wParam);
}

TEST_F(ModalDialogTest, EndDialogInsideInitDialogNeverShows) {
  INT_PTR result = Run(Template({}, WS_POPUP | WS_VISIBLE),
                       [](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
                         Note(hwnd, message);
                         // The dialog is ended while it is still being created, before the loop
                         // starts, and the result 4 still has to come out of the call.
                         if (message == WM_INITDIALOG) EndDialog(hwnd, 4);
                         return FALSE;
                       },
                       0);
  EXPECT_EQ(4, result);
}

// Global because the dialog procedure starts the thread and the test joins it.
std::thread gSender;
LRESULT gSendAnswer = 0;

TEST_F(ModalDialogTest, SendsFromAnotherThreadIntoTheLoopReturn) {
  gSendAnswer = 0;
  INT_PTR result = Run(Template({}),
                       [](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
                         if (message == WM_INITDIALOG) {
                           // The send blocks the new thread until the dialog's thread handles the
                           // message, which happens in the modal loop. The handle is captured by
                           // value because this frame is gone by then.
                           gSender = std::thread([hwnd] { gSendAnswer = SendMessageA(hwnd, WM_APP + 1, 0, 0); });
                           return TRUE;
                         }
                         if (message == WM_APP + 1) {
                           // A dialog procedure returns just whether it handled a message; the
                           // answer for the sender goes through DWLP_MSGRESULT and counts because
                           // TRUE is returned.
                           SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 42);
                           EndDialog(hwnd, 5);
                           return TRUE;
                         }
                         return FALSE;
                       },
                       0);
  // Joining comes before gSendAnswer is read: the loop can end before the sending thread has
  // stored its answer.
  gSender.join();
  EXPECT_EQ(5, result);
  EXPECT_EQ(42, gSendAnswer);
}

// Ends the dialog with whatever command id arrives, so the id chosen by the script becomes the
// result of Run.
INT_PTR CALLBACK EndOnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) EndDialog(hwnd, LOWORD(wParam));
  return message == WM_INITDIALOG;
}

TEST_F(ModalDialogTest, WithoutAUserTheScriptAnswersElseTheDialogIsCancelled) {
  setenv("ZELK_DISPLAY", "headless", 1);
  ZkClearAnswers();
  ZkClearUiLog();
  // One queued answer serves one dialog. The second Run finds none, is cancelled and writes its
  // caption to stderr.
  ZkQueueDialogCommand(5);
  EXPECT_EQ(5, Run(Template({}), EndOnCommand, 0));
  testing::internal::CaptureStderr();
  EXPECT_EQ(IDCANCEL, Run(Template({}), EndOnCommand, 0));
  EXPECT_EQ("Dialog\n", testing::internal::GetCapturedStderr());
  // The UI script's form of the answer.
  char path[] = "/tmp/zkdlgXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // A step takes a number or a button name; YES stands for IDYES, which is 6. The third line has
  // neither, so it is reported with its line number and counted in the return value, while the two
  // good steps stay queued.
  const char script[] = "dialog 6\ndialog YES\ndialog x\n";
  ASSERT_EQ((ssize_t)strlen(script), write(fd, script, strlen(script)));
  close(fd);
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, ZkLoadUiScript(path));
  EXPECT_EQ(std::string(path) + "(3): a dialog step needs a command id\n", testing::internal::GetCapturedStderr());
  unlink(path);
  EXPECT_EQ(6, Run(Template({}), EndOnCommand, 0));
  EXPECT_EQ(IDYES, Run(Template({}), EndOnCommand, 0));
  char log[1024];
  ZkGetUiLog(log, sizeof log);
  // One line per dialog in the order run, with cancelling logged as answer 2. The style is the
  // template's 0x80C80000 with WS_VISIBLE, 0x10000000, added.
  EXPECT_EQ(
      "dialog caption=\"Dialog\" text=\"\" style=0x90C80000 answer=5\n"
      "dialog caption=\"Dialog\" text=\"\" style=0x90C80000 answer=2\n"
      "dialog caption=\"Dialog\" text=\"\" style=0x90C80000 answer=6\n"
      "dialog caption=\"Dialog\" text=\"\" style=0x90C80000 answer=6\n",
      std::string(log));
}

TEST_F(ModalDialogTest, AFailedDialogAnswersMinusOne) {
  // Creation fails on the unknown class before any loop runs. -1 keeps this apart from the 0 of a
  // destroyed dialog, and the owner must not be left disabled.
  EXPECT_EQ(-1, Run(Template({Item("NOSUCHCLASS", u"", 5, WS_VISIBLE)}), RecordingDialogProc, owner_));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
