// CDialog: modeless and modal dialog objects, OnInitDialog, OnOK and
// OnCancel from the dialog manager's keys, the modal loop with the thread's
// message hook, and the resource module.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/afxwin.h"
#include "platform/testhooks.h"
#include "res/ResourceTemplates.h"

namespace {

// Makes CDialog objects from a small template built in memory and checks the order of their
// callbacks, their results and whether the owner window is enabled. TestDialog and the message
// hook append to this shared list, which SetUp clears. A modal test sets the dialog's fields
// first, then calls InitModalIndirect and DoModal; OnInitDialog posts a message that presses the
// chosen key once the modal loop fetches it. The last test stands apart and checks that a window's
// default result survives messages sent from inside its handler.
std::vector<std::string> gEvents;

// DLGC_WANTCHARS asks for characters but not for Enter or Esc, so those keys stay with the dialog
// manager even while this control has the focus.
LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_WANTCHARS;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct Template {
  std::vector<uint32_t> Words;
  Template() {
    zk::DialogTemplate tpl;
    tpl.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    tpl.Width = 100;
    tpl.Height = 60;
    tpl.Title = u"Object";
    zk::DialogItem item;
    item.Class = zk::NameOrOrdinal::Of(std::u16string(u"AFXTEDIT"));
    item.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    item.ID = 11;
    item.Width = 40;
    item.Height = 12;
    tpl.Items.push_back(item);
    std::vector<uint8_t> raw = zk::BuildDialogTemplate(tpl);
    // Win32 wants a template on a DWORD boundary, which a byte vector does not promise. The size
    // is rounded up to whole words, so 61 bytes would take 16 words, with zeros in the last 3
    // bytes.
    Words.assign((raw.size() + 3) / 4, 0);
    memcpy(Words.data(), raw.data(), raw.size());
  }
  // The pointer leads into Words, so it is good only as long as this object lives.
  LPCDLGTEMPLATEA Get() const { return (LPCDLGTEMPLATEA)Words.data(); }
};

class TestDialog : public CDialog {
 public:
  UINT KeyOnStart = 0;  // pressed once the loop runs
  // 0 leaves the dialog running; any other value becomes the result of DoModal.
  int EndInInit = 0;
  CWnd* Owner = nullptr;

  BOOL OnInitDialog() override {
    // The suffix appears only when Owner is set, so a test that leaves it null expects plain
    // "init" whatever the owner's state.
    gEvents.push_back(std::string("init") + (Owner && !Owner->IsWindowEnabled() ? " owner disabled" : ""));
    if (EndInInit) EndDialog(EndInInit);
    // Posted rather than sent: a sent message would press the key here, before initialisation is
    // over.
    if (KeyOnStart) PostMessage(WM_APP);
    return CDialog::OnInitDialog();
  }
  void OnOK() override {
    gEvents.push_back("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    gEvents.push_back("cancel");
    CDialog::OnCancel();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP) {
      ZkInjectKey(KeyOnStart, TRUE);
      ZkInjectKey(KeyOnStart, FALSE);
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// FALSE lets the message go on to the dialog; that is why "ok" can follow "hook key 13". Only the
// press is recorded, so the release adds no event.
BOOL CALLBACK RecordingHook(MSG* msg) {
  if (msg->message == WM_KEYDOWN) gEvents.push_back("hook key " + std::to_string(msg->wParam));
  return FALSE;
}

class AfxDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = EditProc;
    wc.lpszClassName = "AFXTEDIT";
    RegisterClassA(&wc);
    gEvents.clear();
    ZkResetInput();
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                300, 200, 0, 0));
  }
  void TearDown() override {
    // The hook and the main window are library state that outlives the fixture. The main window is
    // forgotten before owner_ is destroyed, since losing it posts WM_QUIT, which could end a later
    // test's loop.
    AfxSetPreTranslateHook(nullptr);
    AfxSetMainWnd(nullptr);
    owner_.DestroyWindow();
    ZkResetInput();
    ZkPumpMessages();
  }
  CWnd owner_;
  Template template_;
};

TEST_F(AfxDialogTest, DoModalRunsUntilEnterPressesOk) {
  TestDialog dialog;
  dialog.Owner = &owner_;
  dialog.KeyOnStart = VK_RETURN;
  ASSERT_TRUE(dialog.InitModalIndirect(template_.Get(), &owner_));
  AfxSetPreTranslateHook(RecordingHook);
  EXPECT_EQ(IDOK, dialog.DoModal());
  // The template has no buttons, so Enter falls back to IDOK. The order shows that the owner is
  // disabled before OnInitDialog and that the hook sees the key (VK_RETURN is 13) before the
  // dialog acts on it.
  EXPECT_EQ((std::vector<std::string>{"init owner disabled", "hook key 13", "ok"}), gEvents);
  EXPECT_TRUE(owner_.IsWindowEnabled());
  EXPECT_EQ(0u, dialog.m_hWnd);
  EXPECT_EQ(0u, FindWindowA("#32770", nullptr));
}

TEST_F(AfxDialogTest, EscCancelsAndTheMainWindowIsTheDefaultParent) {
  AfxSetMainWnd(&owner_);
  TestDialog dialog;
  dialog.Owner = &owner_;
  dialog.KeyOnStart = VK_ESCAPE;
  ASSERT_TRUE(dialog.InitModalIndirect(template_.Get()));
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  // No parent was passed, so the disabled owner in the first event is the proof that the main
  // window was used.
  EXPECT_EQ((std::vector<std::string>{"init owner disabled", "cancel"}), gEvents);
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(AfxDialogTest, EndDialogInOnInitDialogAnswersAtOnce) {
  TestDialog dialog;
  dialog.EndInInit = 7;
  dialog.InitModalIndirect(template_.Get(), &owner_);
  EXPECT_EQ(7, dialog.DoModal());
  // The dialog ended before its loop had anything to run, but the owner must still be enabled
  // again.
  EXPECT_TRUE(owner_.IsWindowEnabled());
  // Nothing to make a dialog from.
  TestDialog empty;
  EXPECT_EQ(-1, empty.DoModal());
}

TEST_F(AfxDialogTest, ModelessDialogsAreJoinedAndHideOnCancel) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(template_.Get(), &owner_));
  EXPECT_EQ(&dialog, CWnd::FromHandlePermanent(dialog.m_hWnd));
  EXPECT_EQ((std::vector<std::string>{"init"}), gEvents);
  dialog.ShowWindow(SW_SHOW);
  ::SetFocus(::GetDlgItem(dialog.m_hWnd, 11));
  ZkInjectKey(VK_ESCAPE, TRUE);
  ZkInjectKey(VK_ESCAPE, FALSE);
  MSG msg;
  // A message the dialog takes as keyboard navigation must not be dispatched as well. Here Esc
  // becomes OnCancel inside AfxPreTranslateMessage.
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
    if (!AfxPreTranslateMessage(dialog.m_hWnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  EXPECT_EQ((std::vector<std::string>{"init", "cancel"}), gEvents);
  // Without a modal loop to end, OnCancel only hides the window; the object stays joined to it
  // until DestroyWindow below.
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_FALSE(dialog.CreateIndirect(template_.Get()));  // joined already
  dialog.DestroyWindow();
  EXPECT_EQ(0u, dialog.m_hWnd);
}

TEST_F(AfxDialogTest, ResourceHandleAndMissingTemplates) {
  EXPECT_EQ(0u, AfxGetResourceHandle());
  // This made-up handle is only stored and read back. It is reset to 0 before the lookups below,
  // which should not go to it.
  AfxSetResourceHandle((HINSTANCE)0x1234);
  EXPECT_EQ((HINSTANCE)0x1234, AfxGetResourceHandle());
  AfxSetResourceHandle(0);
  TestDialog named;
  EXPECT_FALSE(named.Create("NO_SUCH_DIALOG", &owner_));
  EXPECT_EQ(0u, named.m_hWnd);
  CDialog byName("NO_SUCH_DIALOG", &owner_);
  // The constructor only notes the name, so a missing template first shows as -1 from DoModal.
  EXPECT_EQ(-1, byName.DoModal());
  EXPECT_TRUE(owner_.IsWindowEnabled());
}

}  // namespace

namespace {

// A handler that sends itself many messages before its default processing:
// the nested messages must not move the entry of the message it handles.
LRESULT CALLBACK MoveAnswersProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOVE) return 1234;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class Nesting : public CWnd {
 public:
  void OnMove(int x, int y) override {
    // These run one after another, each entering and leaving the window's dispatch while WM_MOVE
    // is still being handled. CWnd::OnMove then has to find the WM_MOVE entry intact.
    for (int i = 0; i < 64; ++i) SendMessage(WM_APP);
    CWnd::OnMove(x, y);
  }
};

TEST(AfxWndNesting, NestedMessagesKeepTheHandlersDefaultResult) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MoveAnswersProc;
  wc.lpszClassName = "AFXNEST";
  RegisterClassA(&wc);
  Nesting wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "AFXNEST", "nest", WS_POPUP, 0, 0, 50, 50, 0, 0));
  // DefWindowProcA would answer 0 for WM_MOVE, so 1234 shows that the class's procedure was
  // reached and its answer came back through OnMove.
  EXPECT_EQ(1234, wnd.SendMessage(WM_MOVE, 0, 0));
  wnd.DestroyWindow();
}

}  // namespace
