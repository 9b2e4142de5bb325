// The message hook over windows of the layer: script windows stand in as
// CWnd objects that implement the hook's window interface and record the
// keys their procedures receive.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "GuiHook.h"
#include "Tooltip.h"
#include "Interpreter.h"
#include "ProcessorHarness.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

std::vector<std::string> gLog;

// A tool-tip control that notes the mouse messages relayed to it.
class RecordingToolTips : public GToolTipCtrl {
 public:
  explicit RecordingToolTips(const char* name) : Name(name) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // For this message lParam points to the MSG being relayed, so the log shows the number of the
    // mouse message, such as 512 for WM_MOUSEMOVE, and not that of the relay itself.
    if (message == TTM_RELAYEVENT)
      gLog.push_back(Name + " relay " + std::to_string(reinterpret_cast<const MSG*>(lParam)->message));
    return GToolTipCtrl::WindowProc(message, wParam, lParam);
  }
  std::string Name;
};

// Plays the script window towards the hook. Its fields are the script's answers, set by a test
// before it offers a message. It shares its name with its tool-tip control, so "inner relay" and
// "inner down" come from the same window.
class ScriptWindowStandIn : public CWnd, public GuiHookWindow, public GuiToolTipHost {
 public:
  explicit ScriptWindowStandIn(const char* name) : Name(name), Tips(name) {}
  bool HookTranslateAccel(MSG* message) override {
    // A key that is not this window's accelerator is declined without a log entry, so an "accel"
    // entry proves a match and silence does not prove that the window was skipped.
    if (message->message != WM_KEYDOWN || message->wParam != AccelKey) return false;
    gLog.push_back(Name + " accel");
    // The window is gone before the answer is returned, so the caller gets its result from an
    // object whose window no longer exists.
    if (DestroyOnAccel) DestroyWindow();
    return Translates;
  }
  GToolTipCtrl& ToolTipControl() override { return Tips; }
  bool UsesWideStrings() const override { return false; }
  int32_t HookLastEventResult() const override { return Last; }
  bool HookIsTabWindow() const override { return TabWindow; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
      gLog.push_back(Name + (message == WM_KEYDOWN ? " down " : " up ") + std::to_string(wParam));
      // The key's answer is not the return value of this procedure; the hook fetches it afterwards
      // through HookLastEventResult. With -1 the key goes on to the next enclosing window, while 0
      // stops it there.
      Last = Answer;
      if (DestroyTarget) ::DestroyWindow(DestroyTarget);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

  std::string Name;
  UINT AccelKey = 0xFFFFFFFFu;  // no key
  bool Translates = true;
  bool DestroyOnAccel = false;
  RecordingToolTips Tips;
  int32_t Answer = -1;  // what the script's key handler answers
  int32_t Last = -1;
  bool TabWindow = false;
  HWND DestroyTarget = 0;
};

LRESULT CALLBACK Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Outer holds the items Before and After with the nested window Inner between them, and Inner
// holds the edits First and Last. A message offered to First therefore has two enclosing script
// windows, one offered to Before only Outer.
class Hook : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ZkResetInput();
    gLog.clear();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "HookTestScriptWindow";
    // The result is not checked: from the second test on the class name is already registered, the
    // call fails and the existing class serves.
    RegisterClassA(&wc);
    WNDCLASSA item = {};
    item.lpfnWndProc = Recorder;
    item.lpszClassName = "HookTestItem";
    RegisterClassA(&item);
    // The layer's edit control when it is there, else a stand-in of the
    // same class name.
    WNDCLASSA edit = {};
    if (!GetClassInfoA(0, "Edit", &edit)) {
      edit.lpfnWndProc = DefWindowProcA;
      edit.lpszClassName = "Edit";
      RegisterClassA(&edit);
    }
    // Siblings are tabbed through in the order they are created, so Before, Inner and After must
    // be made in this sequence for the Tab test to find its neighbours.
    ASSERT_TRUE(Outer.CreateEx(WS_EX_CONTROLPARENT, "HookTestScriptWindow", "outer", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                               200, 0, 0));
    Before = Item(Outer, 1, 0);
    // A nested script window is no control parent: the dialog manager of
    // the outer window does not tab through its items.
    ASSERT_TRUE(Inner.CreateEx(0, "HookTestScriptWindow", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                               30, 200, 100, Outer, (HMENU)2));
    After = Item(Outer, 3, 140);
    First = Edit(Inner, 11, 0);
    Last = Edit(Inner, 12, 30);
  }
  void TearDown() override {
    ZkResetInput();
    if (GUIData* data = Registry->GetGUIData()) data->SetWaitCursorCount(0);
    // Where an accelerator has already destroyed Inner, this is a second call. Both windows go
    // before the base fixture is taken down, the reverse of SetUp.
    Inner.DestroyWindow();
    Outer.DestroyWindow();
    ProcessorFixture::TearDown();
  }
  HWND Item(HWND parent, int id, int y) {
    return CreateWindowExA(0, "HookTestItem", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, y, 50, 20, parent,
                           (HMENU)(intptr_t)id, 0, nullptr);
  }
  HWND Edit(HWND parent, int id, int y, DWORD style = 0) {
    return CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, y, 80, 20, parent,
                           (HMENU)(intptr_t)id, 0, nullptr);
  }
  // Calls the hook directly and dispatches nothing, so whatever the log holds afterwards was
  // caused by the hook and not by normal delivery of the message.
  static int Offer(HWND to, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    MSG m = {to, message, wParam, lParam, 0, {0, 0}};
    return GUI_PreTranslateMessage(&m);
  }
  std::string LogText() {
    std::string all;
    for (const std::string& s : gLog) all += (all.empty() ? "" : "; ") + s;
    return all;
  }

  ScriptWindowStandIn Outer{"outer"};
  ScriptWindowStandIn Inner{"inner"};
  HWND Before = 0, After = 0, First = 0, Last = 0;
};

TEST(HookEditRules, KeysTheEditKeepsByModifierStyleAndDialogCode) {
  const GuiKeyModifiers none{false, false}, ctrl{true, false}, shift{false, true}, both{true, true};
  const DWORD multi = 0x0004, wantReturn = 0x1000;
  struct Case {
    UINT vk;
    GuiKeyModifiers modifiers;
    DWORD style;
    UINT code;
    bool kept;
  };
  // The rows come in pairs around a boundary. VK_F1 + 23 is the last function key and is passed on
  // with Shift, VK_F1 + 24 is beyond them and kept. Code 2 makes the edit keep a plain Tab but not
  // Ctrl+Tab, and Enter is kept with style 0x1000 but not with the multi-line style alone.
  const Case cases[] = {
      {'C', ctrl, 0, 0, true},       {'V', ctrl, 0, 0, true},         {'X', ctrl, 0, 0, true},
      {'A', ctrl, 0, 0, false},      {VK_HOME, ctrl, 0, 0, true},     {VK_END, ctrl, 0, 0, true},
      {VK_LEFT, ctrl, 0, 0, true},   {VK_DOWN, ctrl, 0, 0, true},     {VK_INSERT, ctrl, 0, 0, true},
      {VK_DELETE, ctrl, 0, 0, true}, {VK_SHIFT, ctrl, 0, 0, true},    {VK_CONTROL, ctrl, 0, 0, true},
      {VK_F5, ctrl, 0, 0, false},    {VK_TAB, ctrl, 0, 2, false},     {'C', both, 0, 0, true},
      {'A', shift, 0, 0, true},      {VK_ESCAPE, shift, 0, 0, true},  {VK_F1, shift, 0, 0, false},
      {VK_F1 + 23, shift, 0, 0, false}, {VK_F1 + 24, shift, 0, 0, true}, {VK_TAB, none, 0, 0, false},
      {VK_TAB, none, 0, 2, true},    {VK_RETURN, none, 0, 0, false},  {VK_RETURN, none, multi, 0, false},
      {VK_RETURN, none, wantReturn, 0, true}, {VK_PRIOR, none, 0, 0, false}, {VK_NEXT, none, multi, 0, true},
      {VK_ESCAPE, none, multi, 4, false}, {VK_INSERT, none, 0, 0, false}, {VK_F5, none, 0, 0, false},
      {'A', none, 0, 0, true},       {VK_DELETE, none, 0, 0, true},   {VK_LEFT, none, 0, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeepsKeyByEditRules(c.vk, c.modifiers, c.style, c.code), c.kept)
        << "vk " << c.vk << " ctrl " << c.modifiers.control << " shift " << c.modifiers.shift << " style " << c.style
        << " code " << c.code;
}

TEST_F(Hook, NoWindowIsNotConsumed) {
  EXPECT_EQ(Offer(0, WM_KEYDOWN, VK_F5), 0);
  EXPECT_EQ(GUI_PreTranslateMessage(nullptr), 0);
}

TEST_F(Hook, TheWaitCursorSwallowsKeysButNotTheMouse) {
  GUIData* data = Registry->GetGUIData();
  ASSERT_NE(data, nullptr);
  data->SetWaitCursorCount(1);
  EXPECT_EQ(Offer(First, WM_KEYDOWN, 'A'), 1);
  EXPECT_EQ(Offer(First, WM_CHAR, 'a'), 1);
  EXPECT_EQ(Offer(First, WM_MOUSEMOVE, 0), 0);
  // Swallowed keys do not even reach the script windows' procedures. The mouse move leaves no
  // entry either, since no tool-tip control has been created here.
  EXPECT_EQ(LogText(), "");
  data->SetWaitCursorCount(0);
  EXPECT_EQ(Offer(First, WM_KEYDOWN, 'A'), 0);
}

TEST_F(Hook, MouseMessagesGoToTheToolTipsOfTheNearestScriptWindowWithOne) {
  ASSERT_TRUE(Outer.Tips.EnsureCreated(Outer));
  struct Case {
    UINT message;
    const char* logged;
  };
  // Only Outer has a control yet, so the hook must pass over Inner to find it. The rows fix the
  // upper end of the relayed range: 0x209 (521) is relayed, 0x20A is not. Relaying never consumes
  // the message, hence the 0 for each row.
  const Case cases[] = {{WM_MOUSEMOVE, "outer relay 512"}, {WM_LBUTTONDOWN, "outer relay 513"},
                        {0x209, "outer relay 521"}, {0x20A, ""}, {WM_KEYDOWN, ""}};
  for (const Case& c : cases) {
    gLog.clear();
    EXPECT_EQ(Offer(First, c.message, 0), 0);
    EXPECT_EQ(LogText(), c.logged) << c.message;
  }
  // The inner window's own control is nearer.
  ASSERT_TRUE(Inner.Tips.EnsureCreated(Inner));
  gLog.clear();
  Offer(First, WM_MOUSEMOVE, 0);
  EXPECT_EQ(LogText(), "inner relay 512");
}

TEST_F(Hook, AcceleratorsOfTheEnclosingWindowsConsumeTheirKeys) {
  Outer.AccelKey = VK_F2;
  EXPECT_EQ(Offer(First, WM_KEYDOWN, VK_F2), 1);
  EXPECT_EQ(LogText(), "outer accel");
  // A command handler that answered -1: the accelerator does not consume
  // the key, which goes on to the key events.
  gLog.clear();
  Outer.Translates = false;
  EXPECT_EQ(Offer(First, WM_KEYDOWN, VK_F2), 0);
  EXPECT_EQ(LogText(), "outer accel; inner down 113; outer down 113");
}

TEST_F(Hook, AnAcceleratorThatTakesItsWindowAwayConsumesTheKey) {
  Inner.AccelKey = VK_F3;
  Inner.Translates = false;
  Inner.DestroyOnAccel = true;
  // Inner answers false, which alone would let the key go on to the key events. But First went
  // away together with its parent, so the hook must answer 1 and stop; the log shows no "down"
  // entry.
  EXPECT_EQ(Offer(First, WM_KEYDOWN, VK_F3), 1);
  EXPECT_EQ(LogText(), "inner accel");
}

TEST_F(Hook, KeysReachTheEnclosingScriptWindowsInnermostFirstUntilOneAnswers) {
  EXPECT_EQ(Offer(First, WM_KEYDOWN, VK_F5), 0);
  EXPECT_EQ(LogText(), "inner down 116; outer down 116");
  gLog.clear();
  Inner.Answer = 0;
  // An answer of 0 keeps the key from Outer but does not consume it: the hook still returns 0 and
  // the edit gets its key.
  EXPECT_EQ(Offer(First, WM_KEYUP, VK_F5), 0);
  EXPECT_EQ(LogText(), "inner up 116");
  // Characters are no key events.
  gLog.clear();
  EXPECT_EQ(Offer(First, WM_CHAR, 'a'), 0);
  EXPECT_EQ(LogText(), "");
}

TEST_F(Hook, KeysTheEditKeepsReachNoScriptWindow) {
  ZkInjectKey(VK_CONTROL, TRUE);
  EXPECT_EQ(Offer(First, WM_KEYDOWN, 'C'), 0);
  EXPECT_EQ(LogText(), "");
  // The same key in a window that is no edit goes to the script windows.
  EXPECT_EQ(Offer(Before, WM_KEYDOWN, 'C'), 0);
  EXPECT_EQ(LogText(), "outer down 67");
  // Control must be up again before Enter is offered, or the edit rules would judge Ctrl+Enter
  // instead.
  ZkInjectKey(VK_CONTROL, FALSE);
  // Enter in a multi-line edit without ES_WANTRETURN is not kept.
  gLog.clear();
  HWND multi = Edit(Inner, 13, 60, 0x0004);
  EXPECT_EQ(Offer(multi, WM_KEYDOWN, VK_RETURN), 0);
  EXPECT_EQ(LogText(), "inner down 13; outer down 13");
}

TEST_F(Hook, CtrlTabIsConsumedByATabWindow) {
  Outer.TabWindow = true;
  ZkInjectKey(VK_CONTROL, TRUE);
  EXPECT_EQ(Offer(Before, WM_KEYDOWN, VK_TAB), 1);
  ZkInjectKey(VK_CONTROL, FALSE);
  EXPECT_EQ(Offer(Before, WM_KEYUP, VK_TAB), 0);
}

TEST_F(Hook, AWindowDestroyedByTheKeyHandlerIsReportedConsumed) {
  Inner.DestroyTarget = First;
  // Inner's handler destroys the edit but answers -1, so Outer is still asked, as the log shows.
  // Only then does the missing target turn the usual 0 for F5 into 1, which keeps the caller from
  // passing on a message for a dead window.
  EXPECT_EQ(Offer(First, WM_KEYDOWN, VK_F5), 1);
  EXPECT_FALSE(IsWindow(First));
  EXPECT_EQ(LogText(), "inner down 116; outer down 116");
}

TEST_F(Hook, TabAtTheLastStopOfANestedWindowMovesToTheOuterNextStop) {
  SetFocus(Last);
  // Inner has no stop after Last, and the dialog manager does not lead out of it, so the hook
  // moves the focus itself and consumes the key.
  EXPECT_EQ(Offer(Last, WM_KEYDOWN, VK_TAB), 1);
  EXPECT_EQ(GetFocus(), After);
  // Inside the nested window the dialog manager moves on: not consumed.
  SetFocus(First);
  EXPECT_EQ(Offer(First, WM_KEYDOWN, VK_TAB), 0);
  EXPECT_EQ(GetFocus(), First);
  // Shift+Tab at the first stop moves backwards out of it.
  ZkInjectKey(VK_SHIFT, TRUE);
  EXPECT_EQ(Offer(First, WM_KEYDOWN, VK_TAB), 1);
  EXPECT_EQ(GetFocus(), Before);
  // Left down, Shift would turn the next offer into Shift+Tab.
  ZkInjectKey(VK_SHIFT, FALSE);
  // A window of the outer level itself is the dialog manager's.
  SetFocus(Before);
  EXPECT_EQ(Offer(Before, WM_KEYDOWN, VK_TAB), 0);
  EXPECT_EQ(GetFocus(), Before);
}

}  // namespace
