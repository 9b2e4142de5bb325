// The item methods of GWnd as a script calls them: insertion by position,
// replacement keeping or dropping the script objects, values set and got
// (the window's own scroll bars included), the loops that stop at their
// first error, the order of items and the bars' enabled state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "EDIT.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// Fixture that opens a script window with known items and checks item methods against the real
// child controls. OpenItems builds the description, opens it as the global h and keeps the native
// window in Wnd. Most tests then run script source and compare child order, enabled state or
// traced values. Call goes round the script and invokes a bound handler directly, for results or
// arguments that a script could not show or pass.
class WndScriptItemsTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkwnditems"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(object String) = <| param n; self->GWnd(n); |>;\n"
                  "global h; global e; global r; global v;"),
              0)
        << P->Err;
    // GUI errors are checked as offsets from this constant, for example GuiBase + 11 for an item
    // id that does not exist; plain numbers such as 3 are not offset.
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
  }
  // The control object and then the window are released, and the messages pumped, before the
  // processor goes. The error status is cleared a second time because the clean-up itself may
  // leave an error behind.
  void TearDown() override {
    P->ClearErrorStatus();
    Run("e = 0; h = 0;");
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }

  // A description (by default "Items"): texts 5 and 7 around an edit 6;
  // `extra` adds members of the window description.
  void OpenItems(const char* extra = "", const char* name = "Items") {
    // The text in `extra` lands inside the description, after its size and before its items, so it
    // can set members of d. The items are appended in the order 5, 6, 7, which is the child order
    // the tests start from.
    const std::string script =
        std::string("{ new d = instance FrmWnd(); d.Name = \"") + name + "\"; d.Type = \"popup\";"
        " d.left = 0; d.top = 0; d.right = 200; d.bottom = 150; " +
        extra +
        " { new t = instance FrmText(); t.ID = 5; t.Text = \"first\"; t.IsVisible = TRUE;"
        "   t->SetRect(10, 10, 90, 30); d ,= t; }"
        " { new x = instance FrmEdit(); x.ID = 6; x.Text = \"old\"; x.IsVisible = TRUE;"
        "   x->SetRect(10, 40, 90, 60); d ,= x; }"
        " { new t = instance FrmText(); t.ID = 7; t.Text = \"last\"; t.IsVisible = TRUE;"
        "   t->SetRect(10, 70, 90, 90); d ,= t; }"
        " Frm().WndList ,= d; }"
        " h = instance Host(\"" + name + "\"); h->Open();";
    ASSERT_EQ(Run(script.c_str()), 0) << P->Err;
    // dynamic_cast gives null when the handle belongs to no window object or to another class, so
    // a wrong window is caught here.
    Wnd = dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(static_cast<HWND>(Eval("return h->GetID();"))));
    ASSERT_NE(Wnd, nullptr);
    P->ClearOutput();
  }
  HWND Item(int id) { return GetDlgItem(Wnd->m_hWnd, id); }
  // The ids of the window's children in z-order.
  std::vector<int> Order() {
    std::vector<int> ids;
    for (HWND at = GetWindow(Wnd->m_hWnd, GW_CHILD); at; at = GetWindow(at, GW_HWNDNEXT))
      ids.push_back(GetDlgCtrlID(at));
    return ids;
  }
  // Runs the handler bound to the signature with the arguments and the
  // object h; the result is left in `out`.
  void Call(const char* signature, std::vector<Variable*> arguments, Variable& out) {
    // The signature must match the record's text exactly, spaces included, or no handler is found.
    const ZkBindingGroup group = GWndItemBindings();
    ZelkHandler handler = nullptr;
    for (int i = 0; i < group.Count; ++i)
      if (std::string(group.Records[i].Signature) == signature) handler = group.Records[i].Handler;
    ASSERT_NE(handler, nullptr) << signature;
    // The handler expects the object after the arguments, so h goes into the last register.
    arguments.push_back(P->GetGlobalVar("h"));
    std::vector<VarRegister> regs(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
      // The registers refer to the caller's variables instead of holding values of their own, so
      // those variables must outlive the call.
      regs[i].PointTo(arguments[i]);
      regs[i].SetRef();
    }
    VarRegister result;
    handler(result, regs.data(), static_cast<int>(regs.size()), P);
    out.Clear();
    // The result may be an indirection, so it is followed to the value itself, and that is
    // assigned to `out` while the local result register still exists.
    out = *result.GetVar().FollowIndirect();
  }

  int32_t GuiBase = 0;
  GWnd* Wnd = nullptr;
};

// These totals change with every method added to or removed from a binding group.
TEST_F(WndScriptItemsTest, TheBindingGroupsHoldTheirRecords) {
  EXPECT_EQ(GWndItemBindings().Count, 18);
  EXPECT_EQ(GWndPlacementBindings().Count, 44);
}

// Position -1 puts the new control first, -2 puts it last, and an item id puts it right after that
// item. An unknown id gives the error and adds no control.
TEST_F(WndScriptItemsTest, InsertItemPlacesTheControlByPosition) {
  OpenItems();
  const struct {
    int position;
    std::vector<int> order;
    int error;  // GUI error above the base, -1 for none
  } cases[] = {
      {-1, {9, 5, 6, 7}, -1},
      {-2, {5, 6, 7, 9}, -1},
      {5, {5, 9, 6, 7}, -1},
      {99, {5, 6, 7}, 11},
  };
  for (const auto& c : cases) {
    P->ClearOutput();
    const std::string script =
        "{ new t = instance FrmText(); t.ID = 9; t.Text = \"new\"; t.IsVisible = TRUE; t->SetRect(100, 10, 150, 30);"
        " h->InsertItem(t, " + std::to_string(c.position) + "); }";
    const int error = Run(script.c_str());
    EXPECT_EQ(error, c.error < 0 ? 0 : GuiBase + c.error) << c.position << " " << P->Err;
    if (c.error >= 0) {
      EXPECT_NE(P->Err.find("ID = 99"), std::string::npos) << P->Err;
    }
    EXPECT_EQ(Order(), c.order) << c.position;
    P->ClearErrorStatus();
    // The inserted control is taken away again, so each case starts from 5, 6, 7.
    if (Item(9)) {
      ASSERT_EQ(Run("h->RemoveItem(9);"), 0) << P->Err;
    }
  }
}

TEST_F(WndScriptItemsTest, AReplacementOfTheSameClassKeepsTheScriptObjects) {
  OpenItems();
  // The script object e is made before the replacement. It reads the new control's text, and what
  // it sets is seen by GetItem(6), so it is now tied to the new control and not to the old one.
  ASSERT_EQ(Run("e = instance GEdit(6, h);"
                " r = instance FrmEdit(); r.ID = 6; r.Text = \"new\"; r.IsVisible = TRUE; r->SetRect(10, 40, 90, 60);"
                " h->ReplaceItem(r); trace e->GetText(); e->SetText(\"set\"); trace \" \", h->GetItem(6);"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "new set");
  EXPECT_EQ(Order(), std::vector<int>({5, 6, 7}));
}

TEST_F(WndScriptItemsTest, AReplacementOfAnotherClassLeavesTheScriptObjectsWithoutAControl) {
  OpenItems();
  // Here a text takes the place of the edit under the same id. The new control keeps the old one's
  // place in the order, but an edit object cannot serve a text, so e loses its control.
  ASSERT_EQ(Run("e = instance GEdit(6, h);"
                " r = instance FrmText(); r.ID = 6; r.Text = \"plain\"; r.IsVisible = TRUE; r->SetRect(10, 40, 90, 60);"
                " h->ReplaceItem(r);"),
            0)
      << P->Err;
  EXPECT_EQ(Order(), std::vector<int>({5, 6, 7}));
  // Both the control methods and the edit's own report the object as
  // without a control.
  EXPECT_EQ(Run("e->GetID();"), 43) << P->Err;
  P->ClearErrorStatus();
  EXPECT_EQ(Run("e->GetText();"), 43) << P->Err;
}

// The first element must be a numeric id followed by at least one value; otherwise the error is 3,
// before any item is looked up. The id 65538 stands for the window's own vertical bar, whose last
// value, 40, is read back as its position.
TEST_F(WndScriptItemsTest, SetItemRoutesTheVectorByItsFirstElement) {
  OpenItems();
  const struct {
    const char* vector;
    int error;  // 3, a GUI error above the base, or 0
    const char* text;
  } cases[] = {
      {"<< 6 >>", 3, nullptr},
      {"<< \"6\", \"x\" >>", 3, nullptr},
      {"<< 99, \"x\" >>", GuiBase + 11, "ID = 99"},
      {"<< 6, \"typed\" >>", 0, nullptr},
      // The window has no vertical bar: the value still reaches its part.
      {"<< 65538, 0, 100, 40 >>", 0, nullptr},
  };
  for (const auto& c : cases) {
    P->ClearOutput();
    P->ClearErrorStatus();
    EXPECT_EQ(Run((std::string("h->SetItem(") + c.vector + ");").c_str()), c.error) << c.vector << P->Err;
    if (c.text) {
      EXPECT_NE(P->Err.find(c.text), std::string::npos) << P->Err;
    }
  }
  EXPECT_EQ(GetScrollPos(Wnd->m_hWnd, SB_VERT), 40);
  P->ClearOutput();
  ASSERT_EQ(Run("trace h->GetItem(6), \" \", h->GetItem(65538);"), 0) << P->Err;
  EXPECT_EQ(P->Out, "typed 40");
}

TEST_F(WndScriptItemsTest, SetItemsStopsAtTheFirstError) {
  OpenItems();
  // The middle element is a number and not a vector. Item 5, set before it, keeps "one", while
  // item 6 after it still has "old": nothing is undone and nothing further is done.
  EXPECT_EQ(Run("h->SetItems(<< << 5, \"one\" >>, 7, << 6, \"two\" >> >>);"), 3) << P->Err;
  P->ClearErrorStatus();
  P->ClearOutput();
  ASSERT_EQ(Run("trace h->GetItem(5), \" \", h->GetItem(6);"), 0) << P->Err;
  EXPECT_EQ(P->Out, "one old");
}

TEST_F(WndScriptItemsTest, GetItemsLeavesTheElementsFromTheFirstErrorEmpty) {
  OpenItems();
  Variable& v = *P->GetGlobalVar("v");
  ASSERT_EQ(Run("v = << 5, \"x\", 7 >>;"), 0);
  Variable out;
  // Called directly so that the partly filled result can be examined after the error. It still has
  // one place for each id asked for.
  Call("GWnd::GetItems(refer object Vector)", {&v}, out);
  EXPECT_EQ(Error(), 3) << P->Err;
  ASSERT_EQ(out.GetType(), ZV_VECTOR);
  ASSERT_EQ(out.GetDim(), 3);
  EXPECT_STREQ(out.GetArray()[0].GetData(), "first");
  EXPECT_EQ(out.GetArray()[1].GetType(), ZV_EMPTY);
  EXPECT_EQ(out.GetArray()[2].GetType(), ZV_EMPTY);
  P->ClearErrorStatus();
  ASSERT_EQ(Run("v = << 7, 5 >>;"), 0);
  Call("GWnd::GetItems(refer object Vector)", {&v}, out);
  ASSERT_EQ(out.GetDim(), 2);
  EXPECT_STREQ(out.GetArray()[0].GetData(), "last");
  EXPECT_STREQ(out.GetArray()[1].GetData(), "first");
}

// The cases build on each other, each starting from the order the last one left. From 7, 5, 6 the
// vector 7, 5 after item 6 gives 6, 7, 5: the listed items follow the position in their listed
// order. An unknown position moves nothing.
TEST_F(WndScriptItemsTest, SetItemOrderMovesTheListedItemsAfterThePosition) {
  OpenItems();
  const struct {
    const char* call;
    std::vector<int> order;
    int error;  // GUI error above the base, -1 for none
  } cases[] = {
      {"<< >>, -1", {5, 6, 7}, -1},
      {"<< 7, 5 >>, -1", {7, 5, 6}, -1},
      {"<< 7, 5 >>, 6", {6, 7, 5}, -1},
      {"<< 5 >>, -2", {6, 7, 5}, -1},
      // The items before the error stay moved.
      {"<< 7, 99, 5 >>, -1", {7, 6, 5}, 11},
      {"<< 5 >>, 98", {7, 6, 5}, 11},
  };
  for (const auto& c : cases) {
    P->ClearErrorStatus();
    P->ClearOutput();
    EXPECT_EQ(Run((std::string("h->SetItemOrder(") + c.call + ");").c_str()), c.error < 0 ? 0 : GuiBase + c.error)
        << c.call << P->Err;
    EXPECT_EQ(Order(), c.order) << c.call;
  }
}

// The id 65537 stands for the horizontal bar. On a window without that bar the call succeeds but
// changes nothing, and the vertical bar is unaffected in both cases.
TEST_F(WndScriptItemsTest, TheWindowsBarsAreEnabledOnlyWhenTheWindowHasThem) {
  const struct {
    const char* name;
    const char* extra;
    bool enabledAfter;
  } cases[] = {{"Plain", "", true}, {"Scrolled", "d.HasHScroll = TRUE;", false}};
  for (const auto& c : cases) {
    OpenItems(c.extra, c.name);
    ASSERT_EQ(Run("h->EnableItem(65537, FALSE);"), 0) << P->Err;
    EXPECT_EQ(Wnd->IsScrollBarEnabled(SB_HORZ), c.enabledAfter) << c.extra;
    EXPECT_TRUE(Wnd->IsScrollBarEnabled(SB_VERT));
    // The window is released and its messages handled before the next case opens another one into
    // the same global.
    Run("h = 0;");
    ZkPumpMessages();
  }
}

TEST_F(WndScriptItemsTest, EnableItemsStopsAtTheFirstErrorAndEnableTakesBooleansOnly) {
  OpenItems();
  // Item 5 is already disabled when the string "6" stops the loop; 6 and 7 stay enabled.
  EXPECT_EQ(Run("h->EnableItems(<< 5, \"6\", 7 >>, FALSE);"), 3) << P->Err;
  EXPECT_FALSE(IsWindowEnabled(Item(5)));
  EXPECT_TRUE(IsWindowEnabled(Item(6)));
  EXPECT_TRUE(IsWindowEnabled(Item(7)));
  // The run time refuses a number for a boolean parameter before the
  // handler: the handler is called directly.
  P->ClearErrorStatus();
  Variable number;
  number = static_cast<int32_t>(1);
  Variable out;
  // The number 1 is not taken as TRUE: the handler reports error 73 and the window ends up
  // disabled, which is why it is enabled again below.
  Call("GWnd::Enable(boolean)", {&number}, out);
  EXPECT_EQ(Error(), 73) << P->Err;
  EXPECT_FALSE(IsWindowEnabled(Wnd->m_hWnd));
  P->ClearErrorStatus();
  ASSERT_EQ(Run("h->Enable(TRUE);"), 0) << P->Err;
  EXPECT_TRUE(IsWindowEnabled(Wnd->m_hWnd));
}

TEST_F(WndScriptItemsTest, ItemsOfAClosedWindowWaitForItToOpen) {
  // Neither item call reports an error while the window is closed, although the second one can no
  // longer succeed by the time it runs.
  ASSERT_EQ(Run("{ new d = instance FrmWnd(); d.Name = \"Later\"; d.Type = \"popup\";"
                " d.left = 0; d.top = 0; d.right = 100; d.bottom = 80;"
                " { new t = instance FrmText(); t.ID = 5; t.Text = \"a\"; t.IsVisible = TRUE; t->SetRect(1, 1, 50, 20); d ,= t; }"
                " Frm().WndList ,= d; }"
                " h = instance Host(\"Later\"); h->RemoveItem(5); h->HideItem(5);"),
            0)
      << P->Err;
  // Opening runs the queue in order: the removal, then the hiding, which
  // finds no item.
  EXPECT_EQ(Run("h->Open();"), GuiBase + 11) << P->Err;
  EXPECT_NE(P->Err.find("ID = 5"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  EXPECT_EQ(GetDlgItem(static_cast<HWND>(Eval("return h->GetID();")), 5), HWND(0));
  // The window is open in spite of the error, and the removal that ran first has taken effect.
  EXPECT_EQ(Run("h->GetItemID(5);"), GuiBase + 11);
}

}  // namespace
