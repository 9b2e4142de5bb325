// What a script window takes by its template name: its menu and context
// menu names, the menu bar, its cursor, its accelerator table and the
// global one, the placement kept in the ini file and the centring of the
// Frm library's hooks, and the window methods EnableWString(int, any) and
// GDragDropWnd::IsTop.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "Interpreter.h"
#include "Owner.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "WndResources.h"
#include "WndClassNames.h"
#include "WndStoredPlacement.h"
#include "platform/testhooks.h"

namespace {

// Shared ground for the window tests. The script class W traces its command and key events into
// P->Out, so a test drives input and then compares one string. Tests keep their windows in the
// script globals w and c, which TearDown releases.
class WindowResourcesTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkwres"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\");"), 0) << P->Err;
    // Event 273 is WM_COMMAND and 256 is WM_KEYDOWN. OnCmd returns the member answer, so a test
    // chooses from script whether a command counts as handled (0) or declined (-1). OnKey takes 0
    // as its fixed answer.
    ASSERT_EQ(Run("class W : GWnd { answer; };\n"
                  "new W::W(void) = <| self->GWnd(); |>;\n"
                  "new W::W(object String) = <| param n; self->GWnd(n); |>;\n"
                  "new W::W(object String, object String) = <| param n, l; self->GWnd(n, l); |>;\n"
                  "new W::W(object String, int) = <| param n, h; self->GWnd(n, h); |>;\n"
                  "new W::OnCmd(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \" \"; return .answer; |>;\n"
                  "new W::OnKey(int) = <| param k; trace \"key \", k, \" \"; return 0; |>;\n"
                  "event 273, W::OnCmd; event 256, W::OnKey;\n"),
              0)
        << P->Err;
    // Anything traced while the libraries load is dropped, because tests compare P->Out as a
    // whole.
    P->ClearOutput();
  }
  // The order matters: the script globals are released while the processor still exists, the
  // messages this leaves behind are pumped, and after that the base class takes the processor
  // down.
  void TearDown() override {
    P->ClearErrorStatus();
    Run("w = 0; c = 0;");
    ZkPumpMessages();
    ZkResetInput();
    // The default placement mode goes back to 0, so a mode chosen by one test is not left in the
    // GUI data. The guards cover a SetUp that stopped before the data or its vector was there.
    if (GUIData* data = GuiData()) {
      if (data->PlacementModes().IsVector() && data->PlacementModes().GetDim() > 0)
        data->PlacementModes()[0] = static_cast<int32_t>(0);
    }
    ProcessorFixture::TearDown();
    RemoveIni();
    // The next test builds a processor of its own: its Frm::GetID is not this one.
    GUIForgetCachedFunctions();
  }
  // Element 0 of the mode vector is the default these tests rely on. The assertions leave this
  // helper and not the calling test, so after a failure here the test still runs on with the old
  // mode.
  void SetDefaultPlacementMode(int32_t mode) {
    GUIData* data = GuiData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->PlacementModes().IsVector());
    data->PlacementModes()[0] = mode;
  }
  // GUI errors are numbered upward from this script constant. Tests write them as an offset, such
  // as Base() + 11 for an item that does not exist, and Base() itself is the error for a window
  // that is not open.
  int32_t Base() { return Eval("return ERR_WINDOW_MUST_BE_OPENED;"); }
  // The handle comes back from script as a 32-bit integer. The static_cast compiles because the
  // platform layer's HWND is an integer type; with a pointer type it would not.
  HWND Handle(const char* name = "w") {
    return static_cast<HWND>(Eval(std::string("return ") + name + "->GetID();"));
  }
  // The window object behind an open window's handle.
  GWnd* WindowObject(HWND hwnd) { return static_cast<GWnd*>(CWnd::FromHandlePermanent(hwnd)); }
};

// The message loop of a host: the GUI's hook first.
void PumpThroughHook() {
  // GetModuleHandleA finds a module that is already loaded and loads nothing itself, so the GUI
  // library must be in the process before this is called.
  HMODULE winkit = GetModuleHandleA("winkit");
  auto hook = reinterpret_cast<int (*)(MSG*)>(GetProcAddress(winkit, "GUI_PreTranslateMessage"));
  ASSERT_NE(hook, nullptr);
  MSG msg;
  // PeekMessageA returns zero on an empty queue, so the loop handles what is waiting and ends,
  // where GetMessageA would block the test.
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    // A nonzero answer means the hook consumed the message. It is then neither translated nor
    // dispatched, which is why a key that became a command leaves no key trace.
    if (hook(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Shows the window and puts the focus on a control of it, as in a real
// window: keys then travel from the control up to the window.
void FocusAControlOf(HWND window) {
  // The window is shown before it gets the control, since a control of a hidden window is not
  // visible itself.
  ShowWindow(window, SW_SHOW);
  // For a child window the menu argument carries the control id, here 3.
  HWND button = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 2, 2, 30, 16, window,
                                static_cast<HMENU>(3), 0, nullptr);
  ASSERT_TRUE(IsWindow(button));
  SetFocus(button);
}

// Both events are only queued here; nothing is traced until the test pumps. The release adds no
// trace of its own because W listens to key-down alone.
void Press(UINT vk) {
  ZkInjectKey(vk, TRUE);
  ZkInjectKey(vk, FALSE);
}

// The item is looked up by position, so this also works for entries that open a submenu. The
// buffer starts empty, so a missing item gives an empty string, and text beyond 63 characters is
// cut.
std::string MenuText(HMENU menu, int position) {
  char text[64] = "";
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST_F(WindowResourcesTest, MenuAndContextMenuNamesFollowTheTemplate) {
  // MenuName answers a name whether or not such a menu exists: Red reports "Red" here, yet the
  // next test finds its window without a menu bar. HasContextMenu, by contrast, depends on the
  // resource being there, which is so for Plain alone.
  const struct {
    const char* name;
    const char* menu;
    const char* context;
    bool hasContext;
  } cases[] = {
      {"Menued", "MAINBAR", "CONTEXT_Menued", false},  // the template names its menu (upper-cased by the compiler)
      {"Plain", "Plain", "CONTEXT_Plain", true},       // it names none: the template's own name
      {"Red", "Red", "CONTEXT_Red", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("global w = instance W(\"") + c.name + "\", \"wndtestres\"); w->Open();").c_str()), 0)
        << c.name << P->Err;
    GWnd* wnd = WindowObject(Handle());
    ASSERT_NE(wnd, nullptr) << c.name;
    EXPECT_EQ(wnd->MenuName(), c.menu) << c.name;
    EXPECT_EQ(wnd->ContextMenuName(), c.context) << c.name;
    EXPECT_EQ(wnd->HasContextMenu(), c.hasContext) << c.name;
    // The window is released before the next round puts another one into the same global.
    ASSERT_EQ(Run("w = 0;"), 0);
  }
}

TEST_F(WindowResourcesTest, TheMenuOfTheNameBecomesTheMenuBarKeepingTheClientSize) {
  // Red has no menu, so its client area is the measure for the window with a menu bar below.
  ASSERT_EQ(Run("global w = instance W(\"Red\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  RECT plainClient;
  GetClientRect(Handle(), &plainClient);
  EXPECT_EQ(GetMenu(Handle()), HMENU(0));
  ASSERT_EQ(Run("w = 0; w = instance W(\"Menued\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  HWND hwnd = Handle();
  HMENU bar = GetMenu(hwnd);
  ASSERT_NE(bar, HMENU(0));
  EXPECT_EQ(MenuText(bar, 0), "File");
  // The item that opens a submenu has the command id -1.
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
  // The first entry inside the File submenu is an ordinary command, so it reports its own id, 8.
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 0), 0), 8u);
  // Both templates are 100 x 60 units: the menu bar did not take from the
  // client area.
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, plainClient.right);
  EXPECT_EQ(client.bottom, plainClient.bottom);
  ASSERT_EQ(Run("w = 0; w = instance W(\"Plain\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  ASSERT_NE(GetMenu(Handle()), HMENU(0));
  // Plain's template names no menu, so this bar was found under the template's own name.
  EXPECT_EQ(MenuText(GetMenu(Handle()), 0), "Go");
}

TEST_F(WindowResourcesTest, CursorNamesAreTheSystemCursorsWhateverTheirCase) {
  const struct {
    const char* name;
    LPCSTR cursor;
  } cases[] = {
      {"IBEAM", IDC_IBEAM},          {"wait", IDC_WAIT},        {"Cross", IDC_CROSS},
      {"4Arrows", IDC_SIZEALL},      {"2arrows_NESW", IDC_SIZENESW}, {"2arrows_ns", IDC_SIZENS},
      {"2ARROWS_NWSE", IDC_SIZENWSE}, {"2arrows_we", IDC_SIZEWE}, {"NoCircle", IDC_NO},
      {"arrow", IDC_ARROW},          {"Pointer", IDC_ARROW},    // no such cursor: the arrow
  };
  for (const auto& c : cases) {
    // The window's name doubles as the cursor's name; the description has no member for a cursor.
    // Each round therefore adds a description of its own to the list before opening the window.
    std::string describe = std::string("global d = instance FrmWnd(); d.Name = \"") + c.name +
                           "\"; d.Type = \"popup\"; d.HasBorder = TRUE; Frm().WndList ,= d;";
    ASSERT_EQ(Run(describe.c_str()), 0) << P->Err;
    ASSERT_EQ(Run((std::string("global w = instance W(\"") + c.name + "\"); w->Open();").c_str()), 0) << c.name << P->Err;
    HWND hwnd = Handle();
    GWnd* wnd = WindowObject(hwnd);
    ASSERT_NE(wnd, nullptr);
    // Handles can be compared directly because LoadCursorA gives the same shared handle each time
    // for a system cursor. Such a cursor must not be destroyed by the window, hence the check of
    // the shared flag that follows.
    EXPECT_EQ(wnd->Cursor(), LoadCursorA(0, c.cursor)) << c.name;
    EXPECT_TRUE(wnd->IsCursorShared()) << c.name;
    // The window shows it over its client area.
    SetCursor(0);
    // The low word of the last argument is the hit-test code and the high word the mouse message
    // that caused the request. The cursor was cleared just before, so a match below must come from
    // this message and not from an earlier round.
    SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(0, c.cursor)) << c.name;
    ASSERT_EQ(Run("w = 0;"), 0);
  }
}

TEST_F(WindowResourcesTest, TheWindowsAcceleratorTableTurnsKeysIntoCommands) {
  ASSERT_EQ(Run("global w = instance W(\"Keys\", \"wndtestres\"); w->Open(); w.answer = 0; w->AllowEvent(256);"), 0)
      << P->Err;
  HWND hwnd = Handle();
  ASSERT_NE(WindowObject(hwnd)->AccelTable(), HACCEL(0));
  FocusAControlOf(hwnd);
  // Showing the window and moving the focus may leave messages behind. They are drained, and the
  // output is cleared after that, so the comparisons see the injected keys alone.
  PumpThroughHook();
  P->ClearOutput();
  // F5: command 1234 from an accelerator (code 1); the key is consumed.
  Press(VK_F5);
  PumpThroughHook();
  EXPECT_EQ(P->Out, "cmd 1234 1 ");
  // Ctrl+K: command 1235.
  P->ClearOutput();
  ZkInjectKey(VK_CONTROL, TRUE);
  Press('K');
  ZkInjectKey(VK_CONTROL, FALSE);
  PumpThroughHook();
  // Ctrl going down is a key event of its own (17) that matches no entry, so it is traced first. K
  // then completes the combination and is consumed, so no "key 75" follows.
  EXPECT_EQ(P->Out, "key 17 cmd 1235 1 ");
  // A handler that declines (-1) leaves the key to the key events.
  ASSERT_EQ(Run("w.answer = -1;"), 0);
  P->ClearOutput();
  Press(VK_F5);
  PumpThroughHook();
  // The command handler still runs first and is traced; its -1 then lets the same F5 press go on
  // as key 116.
  EXPECT_EQ(P->Out, "cmd 1234 1 key 116 ");
  // A key of no entry is no command.
  P->ClearOutput();
  Press(VK_F7);
  PumpThroughHook();
  EXPECT_EQ(P->Out, "key 118 ");
}

TEST_F(WindowResourcesTest, TheGlobalTableBelongsToItsWindowUntilThatWindowGoes) {
  ASSERT_EQ(Run("global w = instance W(\"Red\", \"wndtestres\"); w->Open(); w.answer = 0;"), 0) << P->Err;
  HWND hwnd = Handle();
  GWnd* wnd = WindowObject(hwnd);
  GUIData* data = GuiData();
  ASSERT_NE(data, nullptr);
  // A table that cannot be found must leave the global state alone: the call answers false and no
  // window becomes the owner.
  EXPECT_FALSE(wnd->SetGlobalAccelTable("NoSuchTable", "wndtestres"));
  EXPECT_EQ(data->GetGlobalAccelWnd(), 0u);
  ASSERT_TRUE(wnd->SetGlobalAccelTable("GlobalKeys", "wndtestres"));
  // The owner is stored as the 32-bit value of a CWnd pointer. The cast to CWnd comes before the
  // conversion to an integer because a base class pointer need not have the same address as the
  // GWnd pointer.
  EXPECT_EQ(data->GetGlobalAccelWnd(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<CWnd*>(wnd))));
  EXPECT_NE(data->GetGlobalAccelTable(), 0u);
  FocusAControlOf(hwnd);
  PumpThroughHook();
  P->ClearOutput();
  Press(VK_F6);
  PumpThroughHook();
  EXPECT_EQ(P->Out, "cmd 2001 1 ");
  // Cleared, the table no longer translates; applied again, it does.
  GWnd::ClearGlobalAccel();
  EXPECT_EQ(data->GetGlobalAccelTable(), 0u);
  // The call takes no arguments, so the table has to come from what was remembered when it was
  // set. Clearing drops the table in use but not that memory.
  GWnd::ReapplyGlobalAccel();
  EXPECT_NE(data->GetGlobalAccelTable(), 0u);
  // The window goes: so do the table and its owner.
  ASSERT_EQ(Run("w->Close();"), 0) << P->Err;
  // Closing the window is enough; the script object w still exists at this point. Both values
  // return to 0 together, so no table is left that would send commands to a window that is gone.
  EXPECT_EQ(data->GetGlobalAccelWnd(), 0u);
  EXPECT_EQ(data->GetGlobalAccelTable(), 0u);
}

// The items of a description: its vector part, filled with `,=`.
TEST_F(WindowResourcesTest, AcceleratorDescriptionsBecomeEntries) {
  // The four items cover the forms a description may take: a plain number, a key written as an
  // expression ("40+2" gives 42), an id given by name and looked up in Frm().IDs (IDM_SAVE gives
  // 1001), and an item without any modifiers.
  ASSERT_EQ(Run("Frm().IDs = << << \"IDM_SAVE\", 1001 >> >>;"
                "global a = instance FrmAccel(); a.Name = \"Keys\";"
                "new i = instance FrmAccelItem(); i.Key = 65; i.Modifiers = << 17, 16 >>; i.ID = 7; a ,= i;"
                "i = instance FrmAccelItem(); i.Key = \"40+2\"; i.Modifiers = << 18 >>; i.ID = \"IDM_SAVE\"; a ,= i;"
                "i = instance FrmAccelItem(); i.Key = 112; i.Modifiers = << 99 >>; i.ID = 9; a ,= i;"
                "i = instance FrmAccelItem(); i.Key = 113; i.ID = 10; a ,= i;"),
            0)
      << P->Err;
  P->ClearOutput();
  // Appending with `,=` must fill the vector part and leave the named members alone, so the length
  // is 4 and Name is still readable.
  ASSERT_EQ(Run("trace typeof(a), \" \", a->Len(), \" \", a.Name;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "FrmAccel 4 Keys");
  std::vector<ACCEL> entries;
  ASSERT_TRUE(BuildAccelEntries(*P->GetGlobalVar("a"), entries)) << P->Err;
  // The modifiers are virtual key codes: 16 is Shift, 17 Ctrl and 18 Alt. The first item's << 17,
  // 16 >> becomes FCONTROL | FSHIFT, which with FVIRTKEY makes 8 + 4 + 1 = 13. FVIRTKEY is set in
  // each entry, so key is read as a virtual key and not as a character.
  const ACCEL expected[] = {
      {FVIRTKEY | FCONTROL | FSHIFT, 65, 7},
      {FVIRTKEY | FALT, 42, 1001},
      {FVIRTKEY, 112, 9},  // a modifier other than 16, 17, 18 adds nothing
      {FVIRTKEY, 113, 10},
  };
  // This must stop the test on a mismatch, since the loop indexes the expected array by the size
  // of the built vector.
  ASSERT_EQ(entries.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].fVirt, expected[i].fVirt) << i;
    EXPECT_EQ(entries[i].key, expected[i].key) << i;
    EXPECT_EQ(entries[i].cmd, expected[i].cmd) << i;
  }
}

TEST(StoredPlacementText, KeysLinesAndTheirRefusal) {
  // Characters that would upset an ini line are written as % and two upper-case hex digits: "=" is
  // 0x3D, so "a=b" becomes "a%3Db", and a newline becomes "%0A". An empty name still needs a key
  // and gets a lone "%".
  const struct {
    const char* name;
    const char* key;
  } keys[] = {
      {"Main", "Main"}, {"Main_2.x-y", "Main_2.x-y"}, {"a=b", "a%3Db"}, {"[S]\nx", "%5BS%5D%0Ax"},
      {"", "%"}, {"a b;c", "a%20b%3Bc"},
  };
  for (const auto& k : keys) EXPECT_EQ(zk::gui::PlacementKey(k.name), k.key) << k.name;

  zk::gui::StoredPlacement p;
  // The fields are written as left, top, right, bottom and show state. A negative left edge is
  // legal, as for a window partly off the screen or on a monitor to the left.
  p.Restored = {-20, 30, 400, 330};
  p.State = 3;
  EXPECT_EQ(zk::gui::FormatPlacement(p), "-20,30,400,330,3");
  zk::gui::StoredPlacement back;
  ASSERT_TRUE(zk::gui::ParsePlacement("-20,30,400,330,3", back));
  EXPECT_EQ(back.Restored.left, -20);
  EXPECT_EQ(back.Restored.top, 30);
  EXPECT_EQ(back.Restored.right, 400);
  EXPECT_EQ(back.Restored.bottom, 330);
  EXPECT_EQ(back.State, 3);
  // Refused are too few or too many fields, an empty field, letters, and blanks or other text
  // around the numbers. So are a right edge of 5 against a left of 10, a bottom equal to the top,
  // states outside 1 to 3, and a coordinate as large as 40000.
  const char* refused[] = {
      "",  "1,2,3,4",  "1,2,3,4,1,6", "10,10,5,20,1", "10,10,20,10,1", "1,2,3,4,0", "1,2,3,4,4",
      "a,2,3,4,1", "1,2,3,4,1x", "1,,3,4,1", "1,2,40000,4,1", " 1,2,3,4,1", "1,2,3,4,1 ",
  };
  for (const char* text : refused) EXPECT_FALSE(zk::gui::ParsePlacement(text, back)) << "'" << text << "'";
}

TEST_F(WindowResourcesTest, PlacementIsSavedAndLoadedByModeAcrossTwoOpens) {
  SetDefaultPlacementMode(2);
  // Nothing stored yet: the window stays, and its placement is kept when
  // it closes.
  ASSERT_EQ(Run("global w = instance W(\"Red\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  HWND hwnd = Handle();
  // The call takes a width and a height, but the ini line holds edges: 123 + 300 = 423 and 45 +
  // 200 = 245. The final 1 in the expected line is the normal show state.
  SetWindowPos(hwnd, 0, 123, 45, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(Run("w->Close();"), 0) << P->Err;
  EXPECT_NE(IniText().find("[WindowPlacement]"), std::string::npos) << IniText();
  EXPECT_NE(IniText().find("Red=123,45,423,245,1"), std::string::npos) << IniText();
  // The second open takes it back.
  ASSERT_EQ(Run("w->Open();"), 0) << P->Err;
  RECT r;
  GetWindowRect(Handle(), &r);
  EXPECT_EQ(r.left, 123);
  EXPECT_EQ(r.top, 45);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
}

TEST_F(WindowResourcesTest, TheModeSaysHowMuchOfTheStoredPlacementIsTaken) {
  // The template's own rectangle first.
  ASSERT_EQ(Run("global w = instance W(\"Red\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  RECT own;
  GetWindowRect(Handle(), &own);
  ASSERT_EQ(Run("w->Close();"), 0) << P->Err;
  // Each mode takes more of the stored line than the one before: 0 nothing, 1 the position, 2 also
  // the size, 3 also the show state. The stored edges give 327 - 77 = 250 and 216 - 66 = 150.
  const struct {
    int32_t mode;
    LONG left, top, width, height;
    bool zoomed;
  } cases[] = {
      {0, own.left, own.top, own.right - own.left, own.bottom - own.top, false},
      {1, 77, 66, own.right - own.left, own.bottom - own.top, false},
      {2, 77, 66, 250, 150, false},
      {3, 77, 66, 250, 150, true},
  };
  for (const auto& c : cases) {
    SetDefaultPlacementMode(c.mode);
    // The line is written afresh in each round because closing a window can store its placement
    // over it. Its last field, 3, is the maximized state, which must have no effect below mode 3.
    WritePrivateProfileStringA("WindowPlacement", "Red", "77,66,327,216,3", IniPath.c_str());
    ASSERT_EQ(Run("w->Open();"), 0) << P->Err;
    HWND hwnd = Handle();
    ZkPumpMessages();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd, &placement);
    // The restored rectangle is compared instead of the window rectangle: in mode 3 the window is
    // maximized, and its current rectangle would no longer show the stored position and size.
    const RECT& r = placement.rcNormalPosition;
    EXPECT_EQ(r.left, c.left) << c.mode;
    EXPECT_EQ(r.top, c.top) << c.mode;
    EXPECT_EQ(r.right - r.left, c.width) << c.mode;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.mode;
    EXPECT_EQ(IsZoomed(hwnd) != 0, c.zoomed) << c.mode;
    ASSERT_EQ(Run("w->Close();"), 0) << P->Err;
  }
}

TEST_F(WindowResourcesTest, CenterPlacesTheWindowInItsParent) {
  ASSERT_EQ(Run("global d = instance FrmWnd(); d.Name = \"Kid\"; d.Type = \"child\"; d.IsVisible = TRUE;"
                "d.left = 0; d.top = 0; d.right = 60; d.bottom = 40; Frm().WndList ,= d;"
                "global w = instance W(); w->Open(); global c = instance W(\"Kid\", w->GetID()); c->Open();"),
            0)
      << P->Err;
  HWND parent = Handle();
  HWND child = Handle("c");
  RECT area, own;
  GetClientRect(parent, &area);
  GetWindowRect(child, &own);
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  ASSERT_EQ(Run("c->_Center();"), 0) << P->Err;
  GetWindowRect(child, &own);
  POINT at = {own.left, own.top};
  // GetWindowRect answers in screen coordinates, while a child is centred in its parent's client
  // area, so the corner is converted before comparing.
  ScreenToClient(parent, &at);
  EXPECT_EQ(at.x, (area.right - width) / 2);
  EXPECT_EQ(at.y, (area.bottom - height) / 2);
  EXPECT_EQ(own.right - own.left, width);
  // A window without parent: the screen's work area.
  ASSERT_EQ(Run("w->_Center();"), 0) << P->Err;
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  GetWindowRect(parent, &own);
  // The work area need not start at 0, for example with a taskbar at the left or top, so its own
  // corner is added to half of the free space.
  EXPECT_EQ(own.left, work.left + (work.right - work.left - (own.right - own.left)) / 2);
  EXPECT_EQ(own.top, work.top + (work.bottom - work.top - (own.bottom - own.top)) / 2);
}

TEST_F(WindowResourcesTest, EnableWStringOfAnItemIsQueuedAndChecksTheItem) {
  // Closed: queued without a word; the call runs when the window opens.
  ASSERT_EQ(Run("global w = instance W(); w->EnableWString(77, TRUE);"), 0) << P->Err;
  // The queued call finds no item 77 when it finally runs, so its error comes out of Open. The
  // window is nevertheless open afterwards, as the check below shows.
  EXPECT_EQ(Run("w->Open();"), Base() + 11);
  EXPECT_NE(P->Err.find("ID = 77"), std::string::npos) << P->Err;
  EXPECT_EQ(Eval("return w->IsOpen();"), 1);
  // Open: an item that does not exist, and a child that is no GUI control.
  P->ClearErrorStatus();
  EXPECT_EQ(Run("w->EnableWString(78, TRUE);"), Base() + 11);
  EXPECT_NE(P->Err.find("ID = 78"), std::string::npos) << P->Err;
  // A plain Win32 button exists as a window but has no GUI control object behind it. That gives a
  // different error, offset 12 instead of 11.
  HWND button = CreateWindowExA(0, "Button", "b", WS_CHILD, 2, 2, 30, 16, Handle(), static_cast<HMENU>(7), 0, nullptr);
  ASSERT_TRUE(IsWindow(button));
  P->ClearErrorStatus();
  EXPECT_EQ(Run("w->EnableWString(7, FALSE);"), Base() + 12);
  EXPECT_NE(P->Err.find("ID = 7"), std::string::npos) << P->Err;
}

TEST(DragDropTop, TheWindowUnderThePointOrOneBelowItThatHoldsIt) {
  // The window covers x from 100 up to but not including 300, and y from 100 up to 250. The points
  // below are chosen against these edges.
  HWND self = CreateWindowExA(0, "Static", "self", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, 0, 0, 0, nullptr);
  HWND child = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, self, 0, 0, nullptr);
  HWND above = CreateWindowExA(WS_EX_TOPMOST, "Static", "above", WS_POPUP | WS_VISIBLE, 150, 150, 20, 20, 0, 0, 0,
                               nullptr);
  HWND other = CreateWindowExA(0, "Static", "other", WS_POPUP | WS_VISIBLE, 500, 100, 50, 50, 0, 0, 0, nullptr);
  ASSERT_TRUE(IsWindow(self) && IsWindow(child) && IsWindow(above) && IsWindow(other));
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const struct {
    POINT point;
    bool top;
  } cases[] = {
      {{250, 200}, true},   // over the window itself
      {{115, 115}, true},   // over its child
      {{155, 155}, true},   // over a small window above it, inside it
      {{100, 100}, true},   // left and top are inside
      {{520, 120}, false},  // over another window
      {{2000, 2000}, false},  // over nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsTopAtPoint(self, c.point), c.top) << c.point.x << "," << c.point.y;
  // A window above that reaches past this one: the point beside it.
  SetWindowPos(above, 0, 290, 150, 40, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  // The upper window now spans x from 290 to 330, while the lower one ends at 300. Point 310 lies
  // in the upper window alone, and 295 lies in both, so only the second counts.
  EXPECT_FALSE(IsTopAtPoint(self, POINT{310, 155}));
  EXPECT_TRUE(IsTopAtPoint(self, POINT{295, 155}));
  // Destroying the parent destroys its child too, so the child is not in the list.
  for (HWND h : {other, above, self}) DestroyWindow(h);
}

TEST_F(WindowResourcesTest, IsTopNeedsAnOpenWindowAndAnswersABoolean) {
  ASSERT_EQ(Run("Zelk->Load(\"basemod\"); class D : GDragDropWnd {}; new D::D(void) = <| self->GWnd(); |>;"
                "global w = instance D(); global p = instance POINT(); p.x = 0; p.y = 0;"),
            0)
      << P->Err;
  // The call on a closed window fails with an error instead of answering false, so a script can
  // tell the two apart.
  EXPECT_EQ(Run("w->IsTop(p);"), Base());
  P->ClearErrorStatus();
  ASSERT_EQ(Run("w->Open();"), 0) << P->Err;
  HWND hwnd = Handle();
  ShowWindow(hwnd, SW_SHOW);
  RECT r;
  GetWindowRect(hwnd, &r);
  // The point is halfway across and 3 pixels above the bottom edge. The bottom value itself would
  // already be outside, because a rectangle's right and bottom edges are exclusive.
  const std::string at = "p.x = " + std::to_string((r.left + r.right) / 2) + "; p.y = " +
                         std::to_string(r.bottom - 3) + ";";
  EXPECT_EQ(Eval(at + " return w->IsTop(p) == TRUE;"), 1) << P->Err;
  EXPECT_EQ(Eval("p.x = -5000; p.y = -5000; return w->IsTop(p) == FALSE;"), 1) << P->Err;
}

}  // namespace

namespace {

TEST_F(WindowResourcesTest, RegisteredClassNamesAreListedOnce) {
  // The same name is opened three times, twice by one object and once by another while the first
  // is still open. Neither reopening nor a second window may add a second entry.
  ASSERT_EQ(Run("global d = instance FrmWnd(); d.Name = \"Listed\"; d.Type = \"popup\"; Frm().WndList ,= d;"
                "global w = instance W(\"Listed\"); w->Open(); w->Close(); w->Open();"
                "global c = instance W(\"Listed\"); c->Open();"),
            0)
      << P->Err;
  Variable* names = GUIRegisteredClassNames();
  ASSERT_NE(names, nullptr);
  ASSERT_TRUE(names->IsVector());
  int listed = 0;
  for (int32_t i = 0; i < names->GetDim(); ++i)
    if (std::string((*names)[i].GetData()) == "NOOWNDC_ZELK_Listed") ++listed;
  EXPECT_EQ(listed, 1);
}

TEST(ThreadMainWindow, TheHostsMainWindowOnItsThread) {
  // Before a host sets a main window the answer must be null, so this test needs the thread to
  // have none when it starts.
  EXPECT_EQ(GuiThreadMainWindow(), nullptr);
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, "Static", "main", WS_POPUP, 0, 0, 10, 10, 0, 0));
  AfxSetMainWnd(&main);
  EXPECT_EQ(GuiThreadMainWindow(), &main);
  // The object is local to this test. The thread's pointer is reset before it goes, or later tests
  // would find a dangling main window.
  AfxSetMainWnd(nullptr);
  main.DestroyWindow();
}

}  // namespace

namespace {

// The window's live state into a new description, kept in the global r.
void WriteBack(Processor* p, HWND hwnd) {
  // FromHandlePermanent answers with the object already attached to the handle, or null when there
  // is none. The cast is unchecked, so the handle must belong to a GFrmWnd.
  GFrmWnd* window = static_cast<GFrmWnd*>(CWnd::FromHandlePermanent(hwnd));
  ASSERT_NE(window, nullptr);
  Variable made;
  ASSERT_TRUE(NewWndDescription(*window, made));
  // The script must have declared the global r beforehand; the tests that use this helper do so in
  // their first script.
  Variable* r = p->GetGlobalVar("r");
  ASSERT_NE(r, nullptr);
  r->Move(made);
}

TEST_F(WindowResourcesTest, AWindowWritesItsStateIntoANewDescription) {
  ASSERT_EQ(Run("global r; global d = instance FrmWnd(); d.Name = \"Pop\"; d.Type = \"popup\"; d.HasBorder = TRUE;"
                "d.Caption = \"Hello\"; d.IsResizable = TRUE; d.HasSysMenu = TRUE;"
                "d.left = 10; d.top = 20; d.right = 210; d.bottom = 120; Frm().WndList ,= d;"
                "global w = instance W(\"Pop\"); w->Open();"),
            0)
      << P->Err;
  WriteBack(P, Handle());
  // Each check is a script expression evaluated on r. Members the description left out come back
  // with definite values: flags as FALSE and colours as ColorRef objects, while the font stays
  // empty.
  const struct {
    const char* check;
  } cases[] = {
      {"typeof(r) == \"FrmWnd\""},
      {"r.left == 10 && r.top == 20 && r.right == 210 && r.bottom == 120"},
      {"r.Name == \"Pop\" && r.Locale == \"\" && r.LibName == \"\""},
      {"r.Type == \"popup\" && r.HasBorder == TRUE && r.Caption == \"Hello\" && r.IsResizable == TRUE"},
      {"r.HasSysMenu == TRUE && r.HasMinButton == FALSE && r.HasMaxButton == FALSE"},
      {"r.IsVisible == FALSE && r.IsDisabled == FALSE && r.IsWString == FALSE"},
      {"r.HasVScroll == FALSE && r.HasHScroll == FALSE && r.ToClipChildren == FALSE && r.ToClipSiblings == FALSE"},
      {"r.HasOwnDC == FALSE && typeof(r.Font) == \"empty\""},
      {"typeof(r.FgColor) == \"ColorRef\" && typeof(r.BgColor) == \"ColorRef\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(std::string("return ") + c.check + ";"), 1) << c.check << P->Err;
}

TEST_F(WindowResourcesTest, ABorderWithoutCaptionBarStillGivesTheWindowText) {
  ASSERT_EQ(Run("global r; global d = instance FrmWnd(); d.Name = \"Boxed\"; d.Type = \"popup\"; d.HasBorder = TRUE;"
                "Frm().WndList ,= d; global w = instance W(\"Boxed\"); w->Open();"),
            0)
      << P->Err;
  HWND hwnd = Handle();
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. Masking with it and finding WS_BORDER alone
  // shows that there is a border but no caption bar.
  ASSERT_EQ(static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_CAPTION, static_cast<uint32_t>(WS_BORDER));
  // The text is changed after opening and the description never had a caption, so "typed" in the
  // result can only come from the live window.
  SetWindowTextA(hwnd, "typed");
  WriteBack(P, hwnd);
  EXPECT_EQ(Eval("return r.Caption == \"typed\" && r.HasBorder == TRUE;"), 1) << P->Err;
}

}  // namespace

namespace {

TEST_F(WindowResourcesTest, BitmapsComeFromADescriptionElseFromTheModule) {
  ASSERT_EQ(Run("global b; class BmpDesc { Name; Locale; LibName; };"
                "new BmpDesc::GetBmp(refer object ColorRef) = <| param c; return c.clrf + 1; |>;"
                "new e = instance BmpDesc(); e.Name = \"Swatch\"; Frm().BmpList ,= e;"),
            0)
      << P->Err;
  Variable* b = P->GetGlobalVar("b");
  ASSERT_NE(b, nullptr);
  // A description answers through its GetBmp with the background colour.
  Variable made;
  ASSERT_TRUE(GetBmpFromList(made, "Swatch", "", RGB(1, 2, 3)));
  b->Move(made);
  EXPECT_EQ(Eval("return b;"), static_cast<int32_t>(RGB(1, 2, 3)) + 1) << P->Err;
  // None of the name: the library's bitmap, as 24-bit rows.
  ASSERT_TRUE(GetBmpFromList(made, "EXPAND_EDIT_BUTTON", "winkit.dll", RGB(10, 20, 30))) << P->Err;
  b->Move(made);
  EXPECT_EQ(Eval("return typeof(b) == \"MBmp\" && b->GetWidth() == 4 && b->GetHeight() == 7;"), 1) << P->Err;
  // A name found neither in the list nor in the module makes the call answer false and leaves the
  // result empty.
  EXPECT_FALSE(GetBmpFromList(made, "NO_SUCH_BITMAP", "winkit.dll", RGB(10, 20, 30)));
  EXPECT_EQ(made.GetType(), ZV_EMPTY);
}

}  // namespace

namespace {

TEST_F(WindowResourcesTest, ResourcesAreTakenAgainAfterTheModuleChanged) {
  ASSERT_EQ(Run("global w = instance W(\"Plain\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  HWND hwnd = Handle();
  GWnd* wnd = WindowObject(hwnd);
  HMENU before = GetMenu(hwnd);
  ASSERT_NE(before, HMENU(0));
  RECT client;
  GetClientRect(hwnd, &client);
  // The reload must replace the menu bar, not add to it: the checks below want a new handle, the
  // old menu destroyed, and the client height unchanged although the bar was exchanged.
  wnd->ReloadResources();
  HMENU after = GetMenu(hwnd);
  ASSERT_NE(after, HMENU(0));
  EXPECT_NE(after, before);
  EXPECT_FALSE(IsMenu(before));
  EXPECT_EQ(MenuText(after, 0), "Go");
  RECT again;
  GetClientRect(hwnd, &again);
  EXPECT_EQ(again.bottom, client.bottom);
  EXPECT_EQ(wnd->MenuName(), "Plain");
  EXPECT_TRUE(wnd->HasContextMenu());
}

}  // namespace
