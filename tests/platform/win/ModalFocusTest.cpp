// Where the focus goes when a modal window ends: the window that had the
// focus when the modal loop began gets it back once its owner is enabled
// again, for message boxes, dialog boxes, common dialogs and the class
// library's modal dialogs, owned by a top-level window or by a window
// nested inside one.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/afxwin.h"
#include "platform/testhooks.h"
#include "res/ResourceTemplates.h"

namespace {

// An empty dialog template, kept in 32-bit words for its alignment.
struct EmptyDialog {
  std::vector<uint32_t> Words;
  EmptyDialog() {
    zk::DialogTemplate tpl;
    tpl.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    tpl.Width = 100;
    tpl.Height = 60;
    tpl.Title = u"Modal";
    std::vector<uint8_t> raw = zk::BuildDialogTemplate(tpl);
    Words.assign((raw.size() + 3) / 4, 0);
    memcpy(Words.data(), raw.data(), raw.size());
  }
  LPCDLGTEMPLATEA Get() const { return (LPCDLGTEMPLATEA)Words.data(); }
};

// What the frame does while a modal window it owns waits (WM_ENTERIDLE).
std::function<void()> gWhileIdle;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && gWhileIdle) {
    std::function<void()> once = gWhileIdle;
    gWhileIdle = nullptr;
    once();
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK EndOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Each modal window, run owned by `owner` and answered by the scripted
// queue; answers what the modal call returned.
struct ModalKind {
  const char* Name;
  std::function<INT_PTR(HWND owner, const EmptyDialog& tpl)> Run;
};

const ModalKind kKinds[] = {
    {"message box",
     [](HWND owner, const EmptyDialog&) -> INT_PTR {
       ZkQueueBoxAnswer(IDOK);
       return MessageBoxA(owner, "text", "caption", MB_OKCANCEL);
     }},
    {"dialog box",
     [](HWND owner, const EmptyDialog& tpl) -> INT_PTR {
       ZkQueueDialogCommand(IDOK);
       return DialogBoxIndirectParamA(0, tpl.Get(), owner, EndOnCommand, 0);
     }},
    {"common dialog",
     [](HWND owner, const EmptyDialog&) -> INT_PTR {
       char file[260] = "";
       OPENFILENAMEA ofn = {};
       ofn.lStructSize = sizeof ofn;
       ofn.hwndOwner = owner;
       ofn.lpstrFile = file;
       ofn.nMaxFile = sizeof file;
       ZkQueueDialogAnswer("file /data/chosen.txt");
       return GetOpenFileNameA(&ofn) ? IDOK : IDCANCEL;
     }},
    {"class library dialog",
     [](HWND owner, const EmptyDialog& tpl) -> INT_PTR {
       CWnd parent;
       parent.Attach(owner);
       CDialog dialog;
       dialog.InitModalIndirect(tpl.Get(), &parent);
       ZkQueueDialogCommand(IDOK);
       INT_PTR result = dialog.DoModal();
       parent.Detach();
       return result;
     }},
};

class ModalFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkClearAnswers();
    ZkResetInput();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "MODALFOCUSFRAME";
    RegisterClassA(&wc);
    frame_ = CreateWindowExA(0, "MODALFOCUSFRAME", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0,
                             0, nullptr);
    ASSERT_NE(0u, frame_);
    panel_ = CreateWindowExA(0, "MODALFOCUSFRAME", "", WS_CHILD | WS_VISIBLE, 10, 10, 250, 150, frame_, 0, 0,
                             nullptr);
    ASSERT_NE(0u, panel_);
    ZkPumpMessages();
  }
  void TearDown() override {
    gWhileIdle = nullptr;
    DestroyWindow(frame_);
    ZkClearAnswers();
    ZkPumpMessages();
  }
  // Two edits in `parent`; the focus is put on the second one.
  HWND TwoEditsFocusOnSecond(HWND parent) {
    HWND first = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 5, 100, 20, parent,
                                 (HMENU)5, 0, nullptr);
    HWND second = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 40, 100, 20,
                                  parent, (HMENU)6, 0, nullptr);
    EXPECT_NE(0u, first);
    SetFocus(second);
    ZkPumpMessages();
    return second;
  }
  HWND frame_ = 0, panel_ = 0;
  EmptyDialog tpl_;
};

TEST_F(ModalFocusTest, TheFocusComesBackToTheWindowThatHadItWhenTheModalLoopBegan) {
  struct Owner {
    const char* Name;
    bool Nested;
  } owners[] = {{"top-level owner", false}, {"nested owner", true}};
  for (const Owner& owner : owners) {
    HWND parent = owner.Nested ? panel_ : frame_;
    HWND focused = TwoEditsFocusOnSecond(parent);
    ASSERT_EQ(focused, GetFocus()) << owner.Name;
    for (const ModalKind& kind : kKinds) {
      SetFocus(focused);
      EXPECT_EQ(IDOK, kind.Run(parent, tpl_)) << kind.Name << ", " << owner.Name;
      ZkPumpMessages();
      EXPECT_TRUE(IsWindowEnabled(frame_)) << kind.Name << ", " << owner.Name;
      EXPECT_EQ(frame_, GetActiveWindow()) << kind.Name << ", " << owner.Name;
      EXPECT_EQ(focused, GetFocus()) << kind.Name << ", " << owner.Name;
    }
  }
}

// A box without an owner disables nothing, and the focus still comes back
// to the window that had it.
TEST_F(ModalFocusTest, AnOwnerlessBoxGivesTheFocusBackToo) {
  HWND focused = TwoEditsFocusOnSecond(panel_);
  ZkQueueBoxAnswer(IDOK);
  EXPECT_EQ(IDOK, MessageBoxA(0, "text", "caption", MB_OKCANCEL));
  ZkPumpMessages();
  EXPECT_EQ(focused, GetFocus());
}

// The window that had the focus went, or can no longer take it, while the
// box ran: the owner keeps what its activation gave it.
TEST_F(ModalFocusTest, AFocusWindowThatWentOrWasDisabledMeanwhileIsNotGivenTheFocus) {
  const struct {
    const char* Name;
    bool Destroy;
  } cases[] = {{"destroyed", true}, {"disabled", false}};
  for (const auto& c : cases) {
    HWND focused = TwoEditsFocusOnSecond(frame_);
    bool ran = false;
    gWhileIdle = [&] {
      ran = true;
      if (c.Destroy)
        DestroyWindow(focused);
      else
        EnableWindow(focused, FALSE);
    };
    ZkQueueBoxAnswer(IDOK);
    EXPECT_EQ(IDOK, MessageBoxA(frame_, "text", "caption", MB_OK)) << c.Name;
    ZkPumpMessages();
    EXPECT_TRUE(ran) << c.Name;
    EXPECT_EQ(frame_, GetFocus()) << c.Name;
    if (!c.Destroy) DestroyWindow(focused);
  }
}

}  // namespace
