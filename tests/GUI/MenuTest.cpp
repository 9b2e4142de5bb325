// Menus as scripts use them: items of an empty popup, item errors by id and
// by position, a menu inserted once and given back by RemoveItem, menus of
// the menu list and of resources, popups answered by the scripted choice,
// commands reaching the window, and the window's menu bar and context menu
// set by name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <windows.h>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// The tests drive menus through script text and check the results with Win32 calls on the real
// handles. Class W traces each command that reaches its window as "cmd id code ", so P->Out shows
// whether a command arrived. The one-letter globals are shared by all script texts of a test and
// keep their objects alive between calls.
class MenuTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkmenu"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\");"), 0) << P->Err;
    ASSERT_EQ(Run("class W : GWnd {};\n"
                  "new W::W(object String, object String) = <| param n, l; self->GWnd(n, l); |>;\n"
                  "new W::OnCmd(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \" \"; return 0; |>;\n"
                  "event 273, W::OnCmd;\n"
                  "global m = 0; global a = 0; global b = 0; global w = 0; global r = 0;\n"),
              0)
        << P->Err;
    P->ClearOutput();
  }
  // The globals are set to 0 while the processor still runs, so the script objects are released
  // through it, and the pump then handles messages left over from their windows. Answers nobody
  // used are dropped, or the next test's popup would take them.
  void TearDown() override {
    P->ClearErrorStatus();
    Run("m = 0; a = 0; b = 0; w = 0; r = 0;");
    ZkPumpMessages();
    ZkClearAnswers();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // ERR_WINDOW_MUST_BE_OPENED is the first of the GUI errors and the tests add offsets to it: 24
  // for a menu that is not found, 25 for an undefined item, 26 for a menu that cannot be inserted
  // because it already belongs elsewhere.
  int32_t Base() { return Eval("return ERR_WINDOW_MUST_BE_OPENED;"); }
  HWND Handle() { return static_cast<HWND>(Eval("return w->GetID();")); }
  // The traced output of the text, which must run without error.
  std::string Traced(const std::string& source) {
    // Old output is cleared first, so the result holds only what this text traced. A failing text
    // is reported together with its source, and the test goes on.
    P->ClearOutput();
    EXPECT_EQ(Run(source.c_str()), 0) << source << "\n" << P->Err;
    return P->Out;
  }
  // A menu description named `name` in the menu list, its elements made by
  // the script text (which appends to `d`).
  void AddMenuDescription(const char* name, const std::string& elements) {
    // The elements run after `d` is made and before it joins the list, so the text can set fields
    // of `d` itself as well as append items to it.
    ASSERT_EQ(Run(("new d = instance FrmMenu(); d.Name = \"" + std::string(name) + "\";\n" + elements +
                   "\nFrm().MenuList ,= d;")
                      .c_str()),
              0)
        << P->Err;
  }
};

// A script-side item description, appended to `d`; `more` sets further
// fields of `i`.
std::string Item(const char* text, int id, const char* more = "") {
  // The braces keep `i` inside its own block, so the texts of several items can be joined into one
  // script. `more` is placed ahead of the append, so its fields are set by the time the item joins
  // `d`.
  return std::string("{ new i = instance FrmMenuItem(); i.Text = \"") + text + "\"; i.ID = " + std::to_string(id) +
         "; " + more + " d ,= i; }\n";
}

// Position -1 means the end. After the second text the menu holds the blank item 101, "x" and a
// separator, so "x" has moved from 0 to 1. Looking for id 0 finds nothing, even with a separator
// present.
TEST_F(MenuTest, AnEmptyPopupTakesItemsAtTheEndAndBeforePositions) {
  EXPECT_EQ(Traced("m = instance GMenu(); m->InsertItem(-1, 100, \"x\");"
                   "trace m->FindItem(100), \" \", m->GetItemCount();"),
            "0 1");
  // An empty text is inserted as one blank; position 0 goes before "x".
  EXPECT_EQ(Traced("m->InsertItem(0, 101, \"\"); m->InsertSeparator(-1);"
                   "trace \"'\", m->GetItemStr(0), \"' \", m->FindItem(\"x\"), \" \", m->FindItem(101), \" \","
                   " m->GetItemCount(), \" \", m->IsItem(100), \" \", m->IsItem(5), \" \", typeof(m->FindItem(0));"),
            "' ' 1 0 3 TRUE FALSE empty");
  // Texts come back as WString in the wide mode.
  EXPECT_EQ(Traced("trace typeof(m->GetItemStr(1)), \" \"; m->EnableWString(TRUE);"
                   "trace typeof(m->GetItemStr(1)), \" \";"
                   "r = m->GetRsc(); trace typeof(r[1].Text);"),
            "String WString WString");
}

// Three items take the positions 0 to 2, so 3 is the first one outside. The -1 that InsertItem
// accepts as the end is an error for BreakItemByPos, and the message quotes it as given.
TEST_F(MenuTest, ItemErrorsNameTheIdOrThePosition) {
  ASSERT_EQ(Run("m = instance GMenu(); m->InsertItem(-1, 1, \"a\"); m->InsertItem(-1, 2, \"b\");"
                "m->InsertItem(-1, 3, \"c\");"),
            0);
  const struct {
    const char* call;
    const char* text;  // empty: no text
  } cases[] = {
      {"m->CheckItem(77, TRUE);", "ID = 77"},
      {"m->CheckItemByPos(9, TRUE);", "pos = 9"},
      {"m->EnableItem(78, FALSE);", "ID = 78"},
      {"m->EnableItemByPos(3, TRUE);", "pos = 3"},
      {"m->BreakItem(79, TRUE);", "ID = 79"},
      {"m->BreakItemByPos(-1, TRUE);", "pos = -1"},
      {"m->GetItemStr(3);", ""},
      {"m->RemoveItem(3);", ""},
  };
  for (const auto& c : cases) {
    P->ClearOutput();
    EXPECT_EQ(Run(c.call), Base() + 25) << c.call;
    // Calls that pass no detail give the message without colon and quotes, ending in two blanks.
    const std::string shown = *c.text ? std::string("Undefined menu item: '") + c.text + "'"
                                      : std::string("Undefined menu item  ");
    EXPECT_NE(P->Err.find(shown), std::string::npos) << c.call << P->Err;
  }
  // The failed RemoveItem must not have taken anything out.
  EXPECT_EQ(Eval("return m->GetItemCount();"), 3);
}

// Ids and positions differ on purpose: id 1 sits at position 0 and position 1 is the separator.
// EnableItem(1, TRUE) would miss the grayed item if it took its argument for a position. The break
// asked for on the separator must leave its state at MF_SEPARATOR alone.
TEST_F(MenuTest, StatesSetByIdAndByPositionAndSeparatorsLeftAlone) {
  ASSERT_EQ(Run("m = instance GMenu(); m->InsertItem(-1, 1, \"a\"); m->InsertSeparator(-1);"
                "m->InsertItem(-1, 2, \"b\");"
                "m->CheckItem(2, TRUE); m->EnableItemByPos(0, FALSE); m->BreakItemByPos(2, TRUE);"
                "m->BreakItemByPos(1, TRUE);"),
            0)
      << P->Err;
  HMENU menu = static_cast<HMENU>(Eval("return m->GetID();"));
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED | MF_MENUBARBREAK));
  ASSERT_EQ(Run("m->CheckItemByPos(2, FALSE); m->EnableItem(1, TRUE); m->BreakItem(2, FALSE);"), 0) << P->Err;
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), 0u);
}

TEST_F(MenuTest, AMenuIsInsertedOnceUntilItsItemIsRemoved) {
  ASSERT_EQ(Run("a = instance GMenu(); b = instance GMenu(); b->InsertItem(-1, 1, \"in\");"
                "a->InsertItem(-1, b, \"sub\");"),
            0)
      << P->Err;
  // The raw handles are kept because the checks below go on using them after the script object has
  // been released.
  HMENU outer = static_cast<HMENU>(Eval("return a->GetID();"));
  HMENU inner = static_cast<HMENU>(Eval("return b->GetID();"));
  EXPECT_EQ(GetSubMenu(outer, 0), inner);
  // Win32 returns -1 here for any item that opens a submenu, whatever id it carries.
  EXPECT_EQ(GetMenuItemID(outer, 0), static_cast<UINT>(-1));
  EXPECT_EQ(Run("a->InsertItem(-1, b, \"again\");"), Base() + 26);
  EXPECT_EQ(Eval("return a->GetItemCount();"), 1);
  // Removed, the submenu survives and is the object's again: it can be
  // inserted once more, with an id, and is destroyed with its own object.
  ASSERT_EQ(Run("a->RemoveItem(0); a->InsertItem(-1, 5, b, \"back\"); a->RemoveItem(0);"), 0) << P->Err;
  // Taking the item out must detach the submenu without destroying it, since its script object
  // still refers to the handle. Only releasing that object ends the menu.
  EXPECT_TRUE(IsMenu(inner));
  ASSERT_EQ(Run("b = 0;"), 0);
  EXPECT_FALSE(IsMenu(inner));
  // A menu never goes inside itself.
  EXPECT_EQ(Run("a->InsertItem(-1, a, \"self\");"), Base() + 25);
}

TEST_F(MenuTest, AnInsertedMenuItemKeepsTheGivenId) {
  ASSERT_EQ(Run("a = instance GMenu(); b = instance GMenu(); a->InsertItem(-1, 1, \"one\");"
                "a->InsertItem(0, 44, b, \"\");"),
            0)
      << P->Err;
  HMENU outer = static_cast<HMENU>(Eval("return a->GetID();"));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  // GetMenuItemID would answer -1 for an item with a submenu, so the id is read through MIIM_ID.
  // cbSize has to be set before the call.
  ASSERT_TRUE(GetMenuItemInfoA(outer, 0, TRUE, &info));
  EXPECT_EQ(info.wID, 44u);
  EXPECT_EQ(Traced("trace \"'\", a->GetItemStr(0), \"' \", a->FindItem(44);"), "' ' 0");
}

// The resource has three top entries: the submenu "Outer", a separator that reads back as an empty
// element, and item 32. Outer holds another submenu with "Deep", id 30, followed by item 31.
// Submenu entries have no id of their own and give -1 on both levels.
TEST_F(MenuTest, ResourceSubmenusReadBackMinusOneAtEveryDepth) {
  EXPECT_EQ(Traced("m = instance GMenu(\"Nested\", \"wndtestres\"); r = m->GetRsc();"
                   "trace typeof(r), \" \", r->Len(), \" \", typeof(r[0]), \" \", r[0].Text, \" \", r[0].ID, \" \","
                   " typeof(r[0][0]), \" \", r[0][0].ID, \" \", r[0][0][0].Text, \" \", r[0][0][0].ID, \" \","
                   " r[0][1].ID, \" \", typeof(r[1]), \" \", r[2].ID, \" \", r[2].IsChecked;"),
            "FrmMenu 3 FrmSubMenu Outer -1 FrmSubMenu -1 Deep 30 31 empty 32 FALSE");
  EXPECT_EQ(Run("a = instance GMenu(\"NoSuchMenu\", \"wndtestres\");"), Base() + 24);
}

TEST_F(MenuTest, MenusOfTheMenuListTakeTheirDescriptionsFlagsAndInlineMenus) {
  // Added first, so it is MenuList[0] and "Edit" is MenuList[1] in the script at the end of the
  // test. Its inline element names the menu itself, which would never end if the inclusion were
  // simply followed.
  AddMenuDescription("Shared", Item("Shared", 7) +
                                   "new n = instance FrmInlineMenu(); n.RscName = \"Shared\"; d ,= n;\n");
  AddMenuDescription("Edit", Item("Cut", 1, "i.IsChecked = TRUE;") + "new e; d ,= e;\n" +
                                 Item("Paste", 2, "i.IsDisabled = TRUE; i.IsBroken = TRUE;") +
                                 "new s = instance FrmSubMenu(); s.Text = \"More\"; new j = instance FrmMenuItem();"
                                 " j.Text = \"Deep\"; j.ID = 3; s ,= j; d ,= s;\n"
                                 "new n = instance FrmInlineMenu(); n.RscName = \"Shared\"; d ,= n;\n"
                                 "new x = instance FrmInlineMenu(); x.RscName = \"Missing\"; d ,= x;\n");
  // The run still returns 0, because an unknown inline menu only leaves a gap. Of the six elements
  // five become items: Cut, a separator from the empty element, Paste, the submenu and the one
  // item of "Shared".
  EXPECT_EQ(Run("m = instance GMenu(\"Edit\");"), 0) << P->Err;
  // The missing inline menu is a warning with its name.
  EXPECT_NE(P->Err.find("Missing"), std::string::npos) << P->Err;
  HMENU menu = static_cast<HMENU>(Eval("return m->GetID();"));
  ASSERT_EQ(GetMenuItemCount(menu), 5);
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED | MF_MENUBARBREAK));
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 3), 0), 3u);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 3, TRUE, &info));
  EXPECT_EQ(info.wID, static_cast<UINT>(-1));
  // The menu that includes itself gave its one item once.
  EXPECT_EQ(GetMenuItemID(menu, 4), 7u);
  // An inline description can also be inserted directly into a menu, and the self-including
  // "Shared" again gives just one item.
  EXPECT_EQ(Traced("a = instance GMenu(); new n = instance FrmInlineMenu(); n.RscName = \"Shared\";"
                   "a->InsertItem(-1, n); trace a->GetItemCount();"),
            "1");
  // The wide mode is the description's IsWString; an empty one is written
  // back as FALSE.
  EXPECT_EQ(Traced("Frm().MenuList[1].IsWString = TRUE; b = instance GMenu(\"Edit\"); r = instance GMenu(\"Shared\");"
                   "trace typeof(b->GetItemStr(0)), \" \", typeof(r->GetItemStr(0)), \" \", Frm().MenuList[0].IsWString;"),
            "WString String FALSE");
}

TEST_F(MenuTest, PopupAnswersTheScriptedChoiceAndLeavesTheBarAlone) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, "Static", "main", WS_POPUP, 0, 0, 10, 10, 0, 0));
  // Gives the application a main window other than the script window, for popups that are called
  // without a window of their own.
  AfxSetMainWnd(&main);
  ASSERT_EQ(Run("w = instance W(\"Plain\", \"wndtestres\"); w->Open(); m = instance GMenu(w);"), 0) << P->Err;
  HMENU bar = GetMenu(Handle());
  // The log is emptied here so that the comparison below sees exactly the two popups that follow.
  ZkClearUiLog();
  ZkQueueMenuAnswer(100);
  EXPECT_EQ(Eval("return m->Popup(5, 5);"), 100);
  // Each popup uses up one queued answer. An answer of 0 stands for a menu closed without a
  // choice, and Popup returns it as it is.
  ZkQueueMenuAnswer(0);
  EXPECT_EQ(Eval("return m->Popup(5, 5);"), 0);
  char log[512] = {};
  ZkGetUiLog(log, sizeof log);
  EXPECT_EQ(std::string(log), "menu style=0x00000182 answer=100\nmenu style=0x00000182 answer=0\n");
  // The window must still have the same bar with its single item 100, although its contents were
  // just shown as a popup.
  EXPECT_EQ(GetMenu(Handle()), bar);
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(GetMenuItemID(bar, 0), 100u);
  // A popup menu is tracked itself.
  ZkQueueMenuAnswer(9);
  EXPECT_EQ(Eval("a = instance GMenu(); a->InsertItem(-1, 9, \"nine\"); return a->Popup(1, 1);"), 9);
  ZkPumpMessages();
  // Without a window argument the choice is only returned. Had a command reached the window, OnCmd
  // would have traced it by now, since the queue has been pumped.
  EXPECT_EQ(P->Out, "");
  // `main` is a local object, so the application must let go of it before it is destroyed.
  AfxSetMainWnd(nullptr);
  main.DestroyWindow();
}

// With a window as third argument the choice is delivered to it as a command, with code 0. The
// queue is pumped before the output is read, so a posted command has arrived by then.
TEST_F(MenuTest, ChosenCommandsReachTheWindowAs273) {
  ASSERT_EQ(Run("w = instance W(\"Plain\", \"wndtestres\"); w->Open(); m = instance GMenu(w);"), 0) << P->Err;
  ZkQueueMenuAnswer(100);
  P->ClearOutput();
  ASSERT_EQ(Run("m->Popup(5, 5, w);"), 0) << P->Err;
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "cmd 100 0 ");
  // The context menu on the right button's release.
  ZkQueueMenuAnswer(101);
  P->ClearOutput();
  // The right button's release makes the window show its own context menu, which takes the queued
  // 101 and sends it down the same path.
  SendMessageA(Handle(), WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "cmd 101 0 ");
}

TEST_F(MenuTest, TwoObjectsOfOneBarShareTheHandle) {
  ASSERT_EQ(Run("w = instance W(\"Menued\", \"wndtestres\"); w->Open(); a = instance GMenu(w);"
                "b = instance GMenu(w); m = instance GMenu(0, a);"),
            0)
      << P->Err;
  // GetID gives the script a 32-bit number, so the handle is cut to the same size before it is
  // compared.
  const int32_t bar = static_cast<int32_t>(reinterpret_cast<uintptr_t>(GetMenu(Handle())));
  EXPECT_EQ(Eval("return a->GetID();"), bar);
  EXPECT_EQ(Eval("return b->GetID();"), bar);
  // Neither the bar nor its submenu can go into another menu; the bar's
  // objects leave it to the window.
  EXPECT_EQ(Run("r = instance GMenu(); r->InsertItem(-1, a, \"bar\");"), Base() + 26);
  EXPECT_EQ(Run("r->InsertItem(-1, m, \"sub\");"), Base() + 26);
  ASSERT_EQ(Run("a = 0; b = 0; m = 0;"), 0);
  // Three objects referring to the bar or its submenu are gone, and the window's menu must still
  // exist.
  EXPECT_TRUE(IsMenu(GetMenu(Handle())));
  // `r` is an empty popup, so there is no submenu at position 3 to wrap, and this counts as a menu
  // not found.
  EXPECT_EQ(Run("a = instance GMenu(3, r);"), Base() + 24);
}

TEST_F(MenuTest, SetMenuKeepsTheClientSizeAndAnUnknownNameKeepsTheBar) {
  ASSERT_EQ(Run("w = instance W(\"Red\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  RECT before;
  // The client size is taken without a bar. Adding one would normally shrink the client area by
  // the bar's height, so equal sizes afterwards mean that the window itself was enlarged.
  GetClientRect(Handle(), &before);
  EXPECT_EQ(Eval("return w->HasMenu() == FALSE;"), 1);
  ASSERT_EQ(Run("w->SetMenu(\"MainBar\", \"wndtestres\");"), 0) << P->Err;
  HMENU bar = GetMenu(Handle());
  ASSERT_NE(bar, HMENU(0));
  RECT after;
  GetClientRect(Handle(), &after);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(Eval("return w->HasMenu();"), 1);
  // With a single name the menu is looked for without a resource library. The lookup has to fail
  // before the old bar is touched, as the next check shows.
  EXPECT_EQ(Run("w->SetMenu(\"NoSuchMenu\");"), Base() + 24);
  EXPECT_EQ(GetMenu(Handle()), bar);
  // A closed window takes the bar of the remembered names when it opens.
  ASSERT_EQ(Run("w->Close(); w->SetMenu(\"Plain\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  EXPECT_EQ(GetMenuItemID(GetMenu(Handle()), 0), 100u);
  // The bar's objects take the text mode of the bar's description.
  AddMenuDescription("Wide", Item("Wide", 5) + "d.IsWString = TRUE;\n");
  // SetMenu with one name finds the description in the menu list, and an object made for the bar
  // afterwards returns texts in the mode that description asks for.
  EXPECT_EQ(Traced("w->SetMenu(\"Wide\"); a = instance GMenu(w); trace typeof(a->GetItemStr(0));"), "WString");
}

TEST_F(MenuTest, ContextMenusOfTheWindow) {
  ASSERT_EQ(Run("w = instance W(\"Plain\", \"wndtestres\");"), 0) << P->Err;
  // A closed window has neither menu to wrap.
  EXPECT_EQ(Run("m = instance GContextMenu(w);"), Base() + 0);
  // An offset of 0 is ERR_WINDOW_MUST_BE_OPENED itself: the window object exists but has not been
  // opened.
  EXPECT_EQ(Run("m = instance GMenu(w);"), Base() + 0);
  ASSERT_EQ(Run("w->Open();"), 0) << P->Err;
  // The window opens with a context menu whose first item is "Copy", while the one set next starts
  // with "Go", so the first text is enough to tell which menu is in place.
  EXPECT_EQ(Traced("m = instance GContextMenu(w); trace w->HasContextMenu(), \" \", m->GetItemStr(0);"),
            "TRUE Copy");
  // A new context menu replaces the old; an unknown name keeps it.
  EXPECT_EQ(Traced("w->SetContextMenu(\"Plain\", \"wndtestres\"); a = instance GContextMenu(w);"
                   "trace a->GetItemStr(0);"),
            "Go");
  EXPECT_EQ(Run("w->SetContextMenu(\"NoSuchMenu\");"), Base() + 24);
  EXPECT_EQ(Traced("b = instance GContextMenu(w); trace b->GetItemStr(0);"), "Go");
  // A window without one: error 24, and the object has an empty popup.
  ASSERT_EQ(Run("w = 0; w = instance W(\"Red\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  EXPECT_EQ(Run("r = instance GContextMenu(w);"), Base() + 24);
  EXPECT_EQ(Run("r = instance GMenu(w);"), Base() + 24);
  // The failed constructor must not have given the window a context menu either.
  EXPECT_EQ(Eval("return w->HasContextMenu() == FALSE;"), 1);
}

TEST(MenuBindings, TheGroupsHaveTheirRecordsOnce) {
  const struct {
    ZkBindingGroup group;
    int count;
    const char* prefix;
  } groups[] = {
      {GMenuBindings(), 32, "GMenu::"},
      {GContextMenuBindings(), 1, "GContextMenu::"},
  };
  for (const auto& g : groups) {
    // The count is asserted before the loop runs, because the loop uses it to index the records.
    ASSERT_EQ(g.group.Count, g.count) << g.prefix;
    std::set<std::string> signatures;
    for (int i = 0; i < g.group.Count; ++i) {
      ASSERT_NE(g.group.Records[i].Handler, nullptr) << g.prefix << i;
      const std::string signature = g.group.Records[i].Signature;
      // Searching backwards from position 0 can only match at the very start, so this tests that
      // the signature begins with the prefix.
      EXPECT_EQ(signature.rfind(g.prefix, 0), 0u) << signature;
      // The insert reports false for a signature already in the set, which catches a method
      // registered twice.
      EXPECT_TRUE(signatures.insert(signature).second) << signature;
    }
  }
}

TEST(MenuBindings, TheWindowsMenuMethodsComeInTheGroupsOrder) {
  const char* const expected[] = {
      "GWnd::HasMenu(void)",        "GWnd::SetMenu(object String)",
      "GWnd::SetMenu(object String, object String)", "GWnd::HasContextMenu(void)",
      "GWnd::SetContextMenu(object String)", "GWnd::SetContextMenu(object String, object String)",
  };
  const ZkBindingGroup group = GWndLookBindings();
  // One pass over the group, in which `next` advances only on the signature expected at that
  // point. Other records may lie between, but one that comes too early is passed over and `next`
  // then never reaches 6. The loop also stops at 6, so it never reads past the end of `expected`.
  int next = 0;
  for (int i = 0; i < group.Count && next < 6; ++i)
    if (std::string(group.Records[i].Signature) == expected[next]) ++next;
  EXPECT_EQ(next, 6);
}

}  // namespace
