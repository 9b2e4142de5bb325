// The description side of controls: style, wide mode, colours and rectangle
// from a description, the write-back, the missing value, the three GControl
// methods, the owner-drawn window base and the window-procedure guard.
#include <gtest/gtest.h>

#include <string>

#include "CONTROL.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "ProcessorHarness.h"
#include "guictrl.h"

namespace {

// Checks how a control deals with its description and its script object, using a bare GUIControl
// subclass that adds nothing. The fixture opens a visible parent with one child window and makes
// three script globals: d the control's description, w the window's description and c the GControl
// object. The tests hand these to the control's methods directly, then compare the control, the
// script fields or the processor's error status. That status outlasts a call, so it is cleared
// between checks. A test that joins c to the control also undoes the joint before teardown deletes
// the control.
class TestControl : public GUIControl {};

class ControlBaseTest : public ProcessorFixture<> {
 protected:
  // The base fixture comes first because Run and P are needed right below.
  void SetUp() override {
    ProcessorFixture::SetUp();
    GUIForgetCachedFunctions();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");"
                  "global d, w, c; d = instance FrmControl(); w = instance FrmWnd(); c = instance GControl();"),
              0)
        << P->Err;
    Parent = new CWnd;
    ASSERT_TRUE(Parent->CreateEx(0, GUIControlClassName(), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, 0, 0));
    Control = new TestControl;
    // The last four numbers are x, y, width and height: 5 + 35 gives the right edge 40 and 6 + 24
    // the bottom edge 30 that the write-back test expects. The menu argument of a child window is
    // its id, 42.
    ASSERT_TRUE(Control->CreateEx(0, GUIControlClassName(), "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 6, 35, 24,
                                  Parent->GetSafeHwnd(), static_cast<HMENU>(42)));
  }
  void TearDown() override {
    // The fixture owns both objects. A control outlives its window, as one test destroys the
    // window and goes on using the object, so each delete must follow here, child before parent.
    Control->DestroyWindow();
    delete Control;
    Parent->DestroyWindow();
    delete Parent;
    GUIForgetCachedFunctions();
    ProcessorFixture::TearDown();
  }
  // The name must belong to a global that a script has already declared, since the pointer is
  // dereferenced at once.
  Variable& Global(const char* name) { return *P->GetGlobalVar(name); }
  // Calls a GControl handler on the global c; the result in Answer.
  uint16_t Call(const char* signature, VarRegister* extra = nullptr, int extras = 0) {
    // The handler is found by the exact text of its signature, so a changed spelling in the
    // binding table ends in the failure below and 0xFFFF, not in a wrong call.
    const ZkBindingGroup group = GControlBindings();
    for (int i = 0; i < group.Count; ++i) {
      if (std::string(group.Records[i].Signature) != signature) continue;
      VarRegister args[4];
      for (int k = 0; k < extras; ++k) args[k].GetVar() = extra[k].GetVar();
      // The object itself goes last, after its arguments. With three extras c sits in args[3] and
      // the count is 4, so three extras are the most this array can take.
      args[extras].PointTo(&Global("c"));
      Answer.ClearVar();
      P->ClearErrorStatus();
      group.Records[i].Handler(Answer, args, extras + 1, P);
      // Only the copied arguments are cleared; the last register merely points at c.
      for (int k = 0; k < extras; ++k) args[k].Clear();
      // The code is taken before the status is cleared, so the caller gets it and the next call
      // still starts from zero.
      const uint16_t code = Error();
      P->ClearErrorStatus();
      return code;
    }
    ADD_FAILURE() << signature;
    return 0xFFFF;
  }
  // The GUI errors are numbered from a base that scripts read as this constant; a GUI_ number is
  // added to it to get the code to expect.
  int32_t Base() { return Eval("return ERR_WINDOW_MUST_BE_OPENED;"); }

  CWnd* Parent = nullptr;
  TestControl* Control = nullptr;
  // Holds the result of the latest Call only, as each one clears it before running the handler.
  VarRegister Answer;
};

TEST_F(ControlBaseTest, StyleFromTheFourFlags) {
  const struct {
    const char* set;
    DWORD style;
    uint16_t error;
  } cases[] = {
      {"", WS_CHILD, 0},
      {"d.IsVisible = TRUE;", WS_CHILD | WS_VISIBLE, 0},
      {"d.IsVisible = TRUE; d.IsDisabled = TRUE; d.IsTabStop = TRUE; d.IsGroupStart = TRUE;",
       WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP, 0},
      {"d.IsVisible = FALSE; d.IsTabStop = TRUE;", WS_CHILD | WS_TABSTOP, 0},
      // A number is no boolean: error 73, the control is made hidden, the
      // other fields still count.
      {"d.IsVisible = 1; d.IsGroupStart = TRUE;", WS_CHILD | WS_GROUP, ERR_MUST_BE_BOOLEAN},
  };
  for (const auto& c : cases) {
    // A new description in each round keeps the fields of one case out of the next.
    ASSERT_EQ(Run((std::string("d = instance FrmControl();") + c.set).c_str()), 0) << P->Err;
    P->ClearErrorStatus();
    EXPECT_EQ(Control->GetRscStyle(Global("d")), c.style) << c.set;
    EXPECT_EQ(Error(), c.error) << c.set;
    P->ClearErrorStatus();
  }
}

TEST_F(ControlBaseTest, WideModeFromIsWString) {
  // The value is pasted behind "d.IsWString = ", so the first row becomes two statements: it
  // stores 0 and then copies the unset Font field over it. The empty field gives mode 2, which
  // differs from FALSE with mode 0.
  const struct {
    const char* value;
    int mode;
    uint16_t error;
  } cases[] = {{"0; d.IsWString = d.Font", 2, 0}, {"TRUE", 1, 0}, {"FALSE", 0, 0}, {"\"yes\"", 0, ERR_MUST_BE_BOOLEAN}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("d = instance FrmControl(); d.IsWString = ") + c.value + ";").c_str()), 0) << P->Err;
    P->ClearErrorStatus();
    Control->SetRsc(Global("d"));
    EXPECT_EQ(Control->GetWideMode(), c.mode) << c.value;
    EXPECT_EQ(Error(), c.error) << c.value;
    P->ClearErrorStatus();
  }
  // The part keeps its own copy of the description.
  EXPECT_EQ(Control->GetRscValue().GetType(), ZV_OBJECT);
}

TEST_F(ControlBaseTest, ColoursAndRectangle) {
  ASSERT_EQ(Run("w.FgColor = instance ColorRef(0x112233); w.BgColor = instance ColorRef(0x445566);"
                "d.left = 1; d.top = 2; d.right = 30.7; d.bottom = 40;"),
            0)
      << P->Err;
  // Without colours of its own the control takes the window's foreground
  // colour; the background is never inherited.
  Control->SetRscColors(Global("d"), Global("w"));
  EXPECT_EQ(Control->GetFgColor(), 0x112233u);
  EXPECT_EQ(Control->GetBgColor(), kNoColor);
  EXPECT_EQ(Control->GetBgBrush(), HBRUSH(0));

  ASSERT_EQ(Run("d.FgColor = instance ColorRef(0x0000FF); d.BgColor = instance ColorRef(0x00FF00);"), 0) << P->Err;
  // The same control is coloured a second time: its own 0x0000FF must now win over the 0x112233 it
  // took from w before.
  Control->SetRscColors(Global("d"), Global("w"));
  EXPECT_EQ(Control->GetFgColor(), 0x0000FFu);
  EXPECT_EQ(Control->GetBgColor(), 0x00FF00u);
  EXPECT_NE(Control->GetBgBrush(), HBRUSH(0));

  RECT rect;
  Control->GetRscRect(rect, Global("d"));
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  // The field holds 30.7; the fraction is dropped, as rounding would give 31.
  EXPECT_EQ(rect.right, 30);
  EXPECT_EQ(rect.bottom, 40);
}

TEST_F(ControlBaseTest, TheWriteBackDescribesTheLiveControl) {
  // The control has never seen this description, so the colour, the wide mode and the tool tip are
  // stale values that the write-back must empty.
  ASSERT_EQ(Run("d.FgColor = instance ColorRef(1); d.IsWString = TRUE; d.ToolTip = \"old\";"), 0) << P->Err;
  Control->GetRsc(Global("d"));
  EXPECT_EQ(Error(), 0) << P->Err;
  const struct {
    const char* expression;
    int32_t value;
  } cases[] = {
      {"d.left", 5},
      {"d.top", 6},
      {"d.right", 40},
      {"d.bottom", 30},
      {"d.ID", 42},
      {"d.IsVisible == TRUE", 1},
      {"d.IsDisabled == FALSE", 1},
      {"d.IsTabStop == TRUE", 1},
      {"d.IsGroupStart == FALSE", 1},
      // Colours never set, the window's font, the owning window's wide
      // mode and no tool: all emptied.
      {"typeof(d.FgColor) == \"empty\"", 1},
      {"typeof(d.BgColor) == \"empty\"", 1},
      {"typeof(d.Font) == \"empty\"", 1},
      {"typeof(d.IsWString) == \"empty\"", 1},
      {"typeof(d.ToolTip) == \"empty\"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(std::string("return ") + c.expression + ";"), c.value) << c.expression;

  Control->SetBgColorRef(0x00804020);
  ASSERT_EQ(Run("d.IsWString = FALSE;"), 0);
  // The mode has to reach the control through SetRsc first; only then does GetRsc write FALSE back
  // instead of emptying the field as above.
  Control->SetRsc(Global("d"));
  Control->GetRsc(Global("d"));
  EXPECT_EQ(Eval("return d.BgColor.clrf;"), 0x00804020);
  EXPECT_EQ(Eval("return d.IsWString == FALSE;"), 1);
}

TEST_F(ControlBaseTest, AControlWithoutAValueRefusesBoth) {
  Variable value;
  P->ClearErrorStatus();
  // TestControl overrides neither method, so both calls reach the versions it inherits.
  Control->GetValue(value);
  EXPECT_EQ(Error(), ERR_WRONG_PARAMETERS);
  P->ClearErrorStatus();
  Control->SetValue(value);
  EXPECT_EQ(Error(), ERR_WRONG_PARAMETERS);
  P->ClearErrorStatus();
}

TEST_F(ControlBaseTest, TheThreeScriptMethods) {
  // Not joined yet: error 43.
  EXPECT_EQ(Call("GControl::GetID(void)"), ERR_ABSENT_ASSOCIATED_OBJECT);

  Control->JoinScriptObject(&Global("c"));
  EXPECT_EQ(Call("GControl::GetID(void)"), 0);
  EXPECT_EQ(Answer.GetVar().GetLongNumb(), 42);
  // The parent is no script window: the answer stays empty.
  EXPECT_EQ(Call("GControl::GetParent(void)"), 0);
  EXPECT_EQ(Answer.GetVar().GetType(), ZV_EMPTY);

  VarRegister args[3];
  args[0].GetVar() = static_cast<int32_t>(0);
  args[1].GetVar() = static_cast<int32_t>(42);
  args[2].GetVar() = static_cast<int32_t>(5);
  // No handler of the script class for the id: -1.
  EXPECT_EQ(Call("GControl::OnCommand(refer object GWnd, int, int)", args, 3), 0);
  EXPECT_EQ(Answer.GetVar().GetLongNumb(), -1);
  // With one (message 42 + 0x10000), its answer.
  ASSERT_EQ(Run("new GControl::Pressed(any, int, int) = <| param w, id, code; return id * 10 + code; |>;"
                "event 65578, GControl::Pressed;"),
            0)
      << P->Err;
  // The arguments can be used again because Call clears only its own copies.
  EXPECT_EQ(Call("GControl::OnCommand(refer object GWnd, int, int)", args, 3), 0);
  // The handler got id 42 and code 5: 42 * 10 + 5 = 425. Event 65578 is 65536 + 42, so it is
  // chosen by the control's id and not by the code.
  EXPECT_EQ(Answer.GetVar().GetLongNumb(), 425);

  // The window gone: GUI error 0.
  const int32_t base = Base();
  // The joint still stands here, so the handler finds the control but no window, which is a
  // different error from the 43 of an object that was never joined.
  Control->DestroyWindow();
  EXPECT_EQ(Call("GControl::GetID(void)"), base + GUI_WINDOW_MUST_BE_OPENED);
  Control->BreakJoint();
}

TEST_F(ControlBaseTest, TheScriptObjectsOfAControlAreThoseJoinedToItsWindow) {
  Control->JoinScriptObject(&Global("c"));
  Variable objects;
  Control->GetScriptObjects(objects);
  ASSERT_EQ(objects.GetDim(), 1);
  // The same object must come back, not a copy of it.
  EXPECT_EQ(objects.GetArray()[0].GetZObject(), Global("c").GetZObject());
  objects.Clear();
  Control->BreakJoint();
  Control->GetScriptObjects(objects);
  EXPECT_EQ(objects.GetDim(), 0);
}

TEST_F(ControlBaseTest, TheOwnerDrawnBaseKeepsItsFontAndIsAStaticItem) {
  HWND hwnd = Control->GetSafeHwnd();
  EXPECT_EQ(::SendMessageA(hwnd, WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(::SendMessageA(hwnd, WM_SETFONT, 0x1234, 1), 0);
  // The number is no real font; it only shows that the handle is kept and handed back as it was
  // given.
  EXPECT_EQ(::SendMessageA(hwnd, WM_GETFONT, 0, 0), 0x1234);
  EXPECT_EQ(::SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
}

TEST_F(ControlBaseTest, NotifyParentSendsTheCommandWithCodeAndId) {
  struct Recorder : CWnd {
    WPARAM w = 0;
    LPARAM l = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_COMMAND) {
        w = wParam;
        l = lParam;
        // Answering here instead of passing the command on shows that NotifyParent returns the
        // parent's own answer.
        return 77;
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } recorder;
  ASSERT_TRUE(recorder.CreateEx(0, GUIControlClassName(), "r", WS_POPUP, 0, 0, 50, 50, 0, 0));
  TestControl child;
  ASSERT_TRUE(child.CreateEx(0, GUIControlClassName(), "", WS_CHILD, 0, 0, 10, 10, recorder.GetSafeHwnd(),
                             static_cast<HMENU>(7)));
  EXPECT_EQ(child.NotifyParent(3), 77);
  // The id is in the low word and the code in the high word: 3 * 65536 + 7.
  EXPECT_EQ(recorder.w, MAKEWPARAM(7, 3));
  EXPECT_EQ(recorder.l, static_cast<LPARAM>(child.GetSafeHwnd()));
  child.DestroyWindow();
  recorder.DestroyWindow();
}

// An exception of the string template inside a window message is reported
// as error 81 with its message, and the message gets the fallback answer.
TEST_F(ControlBaseTest, AnExceptionStopsAtTheWindowProcedure) {
  P->ClearErrorStatus();
  const LRESULT answer =
      GUIGuardMessage([]() -> LRESULT { throw class_exception(class_exception::OUT_OF_MEMORY); }, -5);
  EXPECT_EQ(answer, -5);
  EXPECT_EQ(Error(), ERR_CPP_ERROR);
  EXPECT_STREQ(P->GetErrorEx(), "out of memory");
  P->ClearErrorStatus();
}

}  // namespace

namespace {

// The destructor shared by the list, combo, edit, table and tree classes:
// the script object forgets the control, which stays with its window.
TEST_F(ControlBaseTest, TheDetachingDestructorLeavesTheControlAlive) {
  Control->JoinScriptObject(&Global("c"));
  // A count of exactly one also requires that no earlier test has left a joined control in the
  // shared list.
  ASSERT_EQ(GZelkAss::Lists[GZA_CONTROL].GetnItems(), 1);
  VarRegister self;
  self.PointTo(&Global("c"));
  VarRegister result;
  GUIDetachControlHandler(result, &self, 1, P);
  // The joint is undone on both sides and in the list, while the window stays for TearDown to
  // destroy.
  EXPECT_EQ(Global("c").GetZObject()->GetAssID(), 0);
  EXPECT_EQ(Control->GetObjectID(), 0);
  EXPECT_EQ(GZelkAss::Lists[GZA_CONTROL].GetnItems(), 0);
  EXPECT_NE(Control->GetSafeHwnd(), HWND(0));
  EXPECT_EQ(Error(), 0);
}

// Every copy constructor of the GUI classes: objects are not passed by
// value.
TEST_F(ControlBaseTest, CopyingAGuiObjectIsErrorFortyOne) {
  VarRegister self, result;
  self.PointTo(&Global("c"));
  P->ClearErrorStatus();
  GUICopyConstructorHandler(result, &self, 1, P);
  EXPECT_EQ(Error(), ERR_OBJECT_SEND_BY_VALUE);
  P->ClearErrorStatus();
}

}  // namespace
