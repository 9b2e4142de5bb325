// The class library's window objects: the handle map, creation through the
// library's procedure, virtual message dispatch with Default(), reflection
// to children, subclassing, PreTranslateMessage, PostNcDestroy, the
// thread's main window and registered classes; CMenu.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

std::vector<std::string> gEvents;

class RecordingWnd : public CWnd {
 public:
  int CreateAnswer = 0;
  int OnCreate(LPCREATESTRUCTA cs) override {
    gEvents.push_back(std::string("create ") + (cs && cs->lpszName ? cs->lpszName : ""));
    if (CreateAnswer) return CreateAnswer;
    return CWnd::OnCreate(cs);
  }
  void OnSize(UINT type, int cx, int cy) override {
    gEvents.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    CWnd::OnSize(type, cx, cy);
  }
  BOOL OnCmdMsg(UINT id, int code) override {
    gEvents.push_back("command " + std::to_string(id) + " " + std::to_string(code));
    return TRUE;
  }
  void OnDestroy() override {
    gEvents.push_back("destroy");
    CWnd::OnDestroy();
  }
  void PostNcDestroy() override { gEvents.push_back("post"); }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_USER + 50) {
      gEvents.push_back("pretranslate");
      return TRUE;
    }
    return FALSE;
  }
};

// A child that takes its own commands.
class ReflectingWnd : public CWnd {
 public:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != WM_COMMAND || HIWORD(wParam) != 7) return FALSE;
    gEvents.push_back("reflected " + std::to_string(LOWORD(wParam)));
    *result = 0;
    return TRUE;
  }
};

class SelfDeletingWnd : public CWnd {
 public:
  static int Deleted;
  ~SelfDeletingWnd() override { ++Deleted; }
  void PostNcDestroy() override { delete this; }
};
int SelfDeletingWnd::Deleted = 0;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 60) return 60;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class SubclassingWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 61) return 61;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class AfxWndTest : public ::testing::Test {
 protected:
  void SetUp() override { gEvents.clear(); }
  void TearDown() override {
    ZkPumpMessages();
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    CWnd::DeleteTempMap();
  }
};

TEST_F(AfxWndTest, CreateExJoinsTheObjectBeforeTheFirstMessage) {
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(0, IDC_ARROW), 0, 0);
  ASSERT_NE(nullptr, cls);
  EXPECT_STREQ(cls, AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(0, IDC_ARROW), 0, 0));  // once
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, cls, "main", WS_OVERLAPPEDWINDOW, 0, 0, 208, 127, 0, 0));
  EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(wnd.m_hWnd));
  EXPECT_EQ(&wnd, CWnd::FromHandle(wnd.m_hWnd));
  EXPECT_EQ((std::vector<std::string>{"create main", "size 0 200x100"}), gEvents);
  // The default processing still runs underneath: the text was stored.
  char text[8];
  EXPECT_EQ(4, wnd.GetWindowText(text, sizeof text));
  HWND hwnd = wnd.m_hWnd;
  gEvents.clear();
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ((std::vector<std::string>{"destroy", "post"}), gEvents);
  EXPECT_EQ(0u, wnd.m_hWnd);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hwnd));
}

TEST_F(AfxWndTest, AnyClassCanBeCreatedThroughTheLibrary) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "AFXPLAIN";
  RegisterClassA(&wc);
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "AFXPLAIN", "plain", WS_POPUP, 0, 0, 10, 10, 0, 0));
  EXPECT_EQ(AfxWndProc, (WNDPROC)GetWindowLongPtrA(wnd.m_hWnd, GWLP_WNDPROC));
  EXPECT_EQ("create plain", gEvents.at(0));
  // Messages the object does not handle reach the class's procedure.
  EXPECT_EQ(60, wnd.SendMessage(WM_USER + 60));
  wnd.DestroyWindow();
  RecordingWnd refused;
  refused.CreateAnswer = -1;
  EXPECT_FALSE(refused.CreateEx(0, "AFXPLAIN", "no", WS_POPUP, 0, 0, 10, 10, 0, 0));
  EXPECT_EQ(0u, refused.m_hWnd);
}

TEST_F(AfxWndTest, CommandsAreOfferedToTheChildFirst) {
  LPCSTR cls = AfxRegisterWndClass(0, 0, 0, 0);
  RecordingWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, cls, "p", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0));
  ReflectingWnd child;
  ASSERT_TRUE(child.Create(cls, "c", WS_VISIBLE, RECT{0, 0, 20, 20}, &parent, 33));
  EXPECT_EQ(33, child.GetDlgCtrlID());
  EXPECT_EQ(&child, parent.GetDlgItem(33));
  gEvents.clear();
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(33, 7), (LPARAM)child.m_hWnd);   // the child takes it
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(33, 8), (LPARAM)child.m_hWnd);   // the child passes
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0), 0);                     // a menu command
  EXPECT_EQ((std::vector<std::string>{"reflected 33", "command 33 8", "command 101 0"}), gEvents);
  parent.DestroyWindow();
  EXPECT_EQ(0u, child.m_hWnd);  // destroyed with its parent
}

TEST_F(AfxWndTest, SubclassAttachDetachAndTemporaryObjects) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "AFXPLAIN2";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "AFXPLAIN2", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  CWnd* temporary = CWnd::FromHandle(hwnd);
  ASSERT_NE(nullptr, temporary);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hwnd));
  EXPECT_EQ(temporary, CWnd::FromHandle(hwnd));
  SubclassingWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  EXPECT_FALSE(wnd.SubclassWindow(hwnd));  // one object per window
  EXPECT_EQ(61, SendMessageA(hwnd, WM_USER + 61, 0, 0));
  EXPECT_EQ(60, SendMessageA(hwnd, WM_USER + 60, 0, 0));  // the old procedure underneath
  EXPECT_EQ(hwnd, wnd.UnsubclassWindow());
  EXPECT_EQ(PlainProc, (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
  EXPECT_EQ(0, SendMessageA(hwnd, WM_USER + 61, 0, 0));
  CWnd plain;
  ASSERT_TRUE(plain.Attach(hwnd));
  EXPECT_EQ(&plain, CWnd::FromHandle(hwnd));
  EXPECT_EQ(hwnd, plain.Detach());
  EXPECT_TRUE(IsWindow(hwnd));  // detaching leaves the window alone
  DestroyWindow(hwnd);
}

TEST_F(AfxWndTest, PreTranslateWalksUpAndSelfDeletionAndTheMainWindow) {
  LPCSTR cls = AfxRegisterWndClass(0, 0, 0, 0);
  RecordingWnd top;
  ASSERT_TRUE(top.CreateEx(0, cls, "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0));
  SelfDeletingWnd* child = new SelfDeletingWnd;
  ASSERT_TRUE(child->Create(cls, "c", 0, RECT{0, 0, 10, 10}, &top, 1));
  MSG msg = {};
  msg.hwnd = child->m_hWnd;
  msg.message = WM_USER + 50;
  gEvents.clear();
  EXPECT_TRUE(AfxPreTranslateMessage(top.m_hWnd, &msg));
  EXPECT_EQ((std::vector<std::string>{"pretranslate"}), gEvents);
  msg.message = WM_USER + 51;
  EXPECT_FALSE(AfxPreTranslateMessage(top.m_hWnd, &msg));
  AfxSetMainWnd(&top);
  EXPECT_EQ(&top, AfxGetMainWnd());
  SelfDeletingWnd::Deleted = 0;
  top.DestroyWindow();
  EXPECT_EQ(1, SelfDeletingWnd::Deleted);
  EXPECT_EQ(nullptr, AfxGetMainWnd());
  // Losing the main window ends the thread's loop.
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ((UINT)WM_QUIT, msg.message);
}

TEST_F(AfxWndTest, CMenuWrapsAMenuAndDestroysItWithItself) {
  HMENU handle;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_FALSE(menu.CreateMenu());  // already has one
    menu.AppendMenu(MF_STRING, 4, "Four");
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 5, "Five");
    menu.AppendMenu(MF_POPUP, (UINT_PTR)sub.Detach(), "More");
    EXPECT_EQ(2u, menu.GetMenuItemCount());
    EXPECT_EQ(5u, menu.GetSubMenu(1)->GetMenuItemID(0));
    EXPECT_EQ(0u, menu.EnableMenuItem(4, MF_GRAYED));  // it was enabled
    ZkQueueMenuAnswer(5);
    LPCSTR cls = AfxRegisterWndClass(0, 0, 0, 0);
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, cls, "o", WS_POPUP, 0, 0, 10, 10, 0, 0));
    EXPECT_EQ(5, menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner));
    handle = menu.m_hMenu;
    CMenu::DeleteTempMap();
  }
  EXPECT_FALSE(IsMenu(handle));
}

}  // namespace

namespace {

const UINT kNest = WM_USER + 1;

// The class's own procedure: message kNest with n > 0 sends itself n - 1
// and answers one more than that answer.
LRESULT CALLBACK NestingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNest) return wParam ? SendMessageA(hwnd, kNest, wParam - 1, 0) + 1 : 0;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Hands every kNest to the default processing, the class's procedure, so
// that each Default() runs while deeper messages are handled.
class DefaultingWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kNest) return Default() * 2 - (LRESULT)wParam;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

// Default() outlives the messages its default processing handles, however
// many there are (the sanitizer build once caught it writing to a list
// those messages had moved).
TEST_F(AfxWndTest, DefaultSurvivesNestedMessagesOfItsOwnWindow) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = NestingProc;
  wc.lpszClassName = "AFXNESTING";
  RegisterClassA(&wc);
  DefaultingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "AFXNESTING", "nest", WS_POPUP, 0, 0, 10, 10, 0, 0));
  // Each level answers 2 * (inner + 1) - n = n: the inner level's answer
  // is n - 1, and the innermost answers 0.
  EXPECT_EQ(wnd.SendMessage(kNest, 100, 0), 100);
  wnd.DestroyWindow();
}
