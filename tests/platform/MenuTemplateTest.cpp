// Menus from templates and resources, the window menu, and popup menus
// tracked with injected keys and clicks.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "WindowTestSupport.h"
#include "platform/testhooks.h"
#include "platform/winmenu.h"
#include "platform/winresource.h"
#include "platform/zkwindowsurface.h"
#include "res/ResourceTemplates.h"

namespace {

// One line per item, nested items indented: "id type state text".
void Describe(HMENU menu, const std::string& indent, std::vector<std::string>* out) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[64] = {0};
    // A fresh structure for each item, because the call writes the copied length into cch; used
    // again, it would leave less room for the next text.
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfoA(menu, (UINT)i, TRUE, &info));
    char line[160];
    snprintf(line, sizeof line, "%s%u 0x%X 0x%X %s", indent.c_str(), info.wID, info.fType, info.fState, text);
    out->push_back(line);
    // Going down right after the popup's own line keeps its items below it, two spaces further in
    // for each level.
    if (info.hSubMenu) Describe(info.hSubMenu, indent + "  ", out);
  }
}

// The lines are gathered through a parameter because ASSERT_TRUE can only stand in a function that
// returns void.
std::vector<std::string> Describe(HMENU menu) {
  std::vector<std::string> out;
  Describe(menu, "", &out);
  return out;
}

// Fills Flags as well as Type and State, so that the same item can go into a classic or an
// extended template.
zk::MenuItem Item(uint32_t id, const std::u16string& text, uint32_t flags = 0) {
  zk::MenuItem item;
  item.ID = id;
  item.Text = text;
  item.Flags = flags;
  item.Type = flags & (MFT_MENUBREAK | MFT_MENUBARBREAK | MFT_SEPARATOR);
  // MF_GRAYED is 1 but MFS_GRAYED is 3, so this bit is translated. MF_CHECKED has the same value,
  // 8, in both and passes through.
  item.State = ((flags & MF_GRAYED) ? MFS_GRAYED : 0) | (flags & MF_CHECKED);
  return item;
}

zk::MenuItem Popup(const std::u16string& text, std::vector<zk::MenuItem> items) {
  zk::MenuItem item;
  item.Text = text;
  item.IsPopup = true;
  item.Items = std::move(items);
  return item;
}

// &File (&Open 10, &Save 11 greyed, separator, &Recent > (&One 20 checked)),
// &Help (&About 30).
zk::MenuTemplate SampleMenu(bool extended) {
  zk::MenuTemplate menu;
  menu.Extended = extended;
  zk::MenuItem separator;
  // A classic template marks a separator by an item with no flags, id or text, while the extended
  // form names the type. Both must load as type 0x800.
  if (extended) separator.Type = MFT_SEPARATOR;
  menu.Items = {Popup(u"&File", {Item(10, u"&Open"), Item(11, u"&Save", MF_GRAYED), separator,
                                 Popup(u"&Recent", {Item(20, u"&One", MF_CHECKED)})}),
                Popup(u"&Help", {Item(30, u"&About")})};
  return menu;
}

// Each line is id, type, state and text. A greyed item shows state 0x3, a checked one 0x8 and the
// separator type 0x800; popups show id 0.
const std::vector<std::string> kSampleDescription = {
    "0 0x0 0x0 &File",   "  10 0x0 0x0 &Open", "  11 0x0 0x3 &Save", "  0 0x800 0x0 ",
    "  0 0x0 0x0 &Recent", "    20 0x0 0x8 &One", "0 0x0 0x0 &Help",     "  30 0x0 0x0 &About",
};

TEST(MenuFromTemplate, BothTemplateFormsMakeTheSameMenus) {
  for (bool extended : {false, true}) {
    std::vector<uint8_t> bytes = zk::BuildMenuTemplate(SampleMenu(extended));
    HMENU bar = LoadMenuIndirectW(bytes.data());
    ASSERT_NE(0u, bar) << extended;
    EXPECT_EQ(kSampleDescription, Describe(bar)) << extended;
    // The top level is a bar, each popup a popup menu; destroying the bar
    // destroys them.
    HMENU file = GetSubMenu(bar, 0);
    // Both handles are fetched while the bar exists, since a destroyed bar can no longer be asked
    // for its submenus.
    HMENU recent = GetSubMenu(file, 3);
    EXPECT_TRUE(IsMenu(recent));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_FALSE(IsMenu(recent));
  }
}

TEST(MenuFromTemplate, AnUnknownVersionInMemoryMakesNoMenu) {
  // The first word is the version: 0 is the classic form and 1 the extended one, so 2 is neither.
  const uint8_t bytes[] = {2, 0, 0, 0, 0, 0, 0, 0};
  SetLastError(0);
  EXPECT_EQ(0u, LoadMenuIndirectA(bytes));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

// Cut and damaged templates as a module carries them: a resource has a
// size, and nothing behind it is read.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
  // drop must not be larger than the template: the subtraction is unsigned and would wrap to a
  // huge size.
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Name is also the name under which the menu is stored in the module, so it must differ from the
// other cases and from MAIN_MENU.
struct DamagedCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

// Called by SetUp to store the cases and again by the test to go through them, so each call must
// give the same names in the same templates.
std::vector<DamagedCase> DamagedMenus() {
  std::vector<uint8_t> classic = zk::BuildMenuTemplate(SampleMenu(false));
  std::vector<uint8_t> extended = zk::BuildMenuTemplate(SampleMenu(true));
  std::vector<uint8_t> deep;  // popups nested far deeper than any menu
  zk::MenuItem inner = Item(1, u"x");
  // Each pass wraps the menu so far in one more popup, which leaves the item "x" under 40 of them.
  for (int i = 0; i < 40; ++i) inner = Popup(u"p", {inner});
  zk::MenuTemplate tower;
  tower.Items = {inner};
  deep = zk::BuildMenuTemplate(tower);
  return {
      {"CUT_TEXT", Cut(classic, 3)},
      {"CUT_ITEM", Cut(extended, 8)},
      {"NO_END", Cut(classic, 2)},
      {"VERSION", {2, 0, 0, 0, 0, 0}},
      {"DEEP", deep},
  };
}

// Copies zktestlib.so into a folder of its own, writes sample and damaged menus into the copy as
// resources and loads it, so that LoadMenu works on a real module while the built library stays as
// it is. Both good menus describe the same items, one in each template form.
class MenuResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
    ASSERT_GT(image.size(), 1000u) << "zktestlib.so is built beside the tests";
    Folder.Write("menus.so", image);
    zk::ResourceItem item;
    item.TypeID = 4;  // RT_MENU
    item.Name = "MAIN_MENU";
    item.Language = 0x409;
    item.Data = zk::BuildMenuTemplate(SampleMenu(false));
    zk::ResourceItem numbered = item;
    // Without a name the resource is known by its number, 7, which the test asks for with
    // MAKEINTRESOURCEA.
    numbered.Name.clear();
    numbered.NameID = 7;
    numbered.Data = zk::BuildMenuTemplate(SampleMenu(true));
    std::vector<zk::ResourceItem> items = {item, numbered};
    for (const DamagedCase& c : DamagedMenus()) {
      zk::ResourceItem damaged = item;
      damaged.Name = c.Name;
      damaged.Data = c.Bytes;
      items.push_back(damaged);
    }
    const std::vector<uint8_t> section = zk::BuildResourceSection(items);
    const std::string path = Folder / "menus.so";
    // The resources must be in the file before LoadLibraryA opens it. The length is passed along
    // because the section is binary data.
    ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    Module = LoadLibraryA(path.c_str());
    ASSERT_NE(Module, 0u);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp has failed, and then Module may still be 0.
    if (Module) FreeLibrary(Module);
  }
  TempFolder Folder;
  HMODULE Module = 0;
};

TEST_F(MenuResourceTest, LoadMenuReadsTheModulesMenus) {
  HMENU byName = LoadMenuA(Module, "MAIN_MENU");
  HMENU wide = LoadMenuW(Module, (LPCWSTR)u"MAIN_MENU");
  HMENU byNumber = LoadMenuA(Module, MAKEINTRESOURCEA(7));
  for (HMENU menu : {byName, wide, byNumber}) {
    ASSERT_NE(0u, menu);
    EXPECT_EQ(kSampleDescription, Describe(menu));
    DestroyMenu(menu);
  }
  EXPECT_NE(byName, wide);  // each load makes its own menu
  EXPECT_EQ(0u, LoadMenuA(Module, "NO_SUCH"));
}

TEST_F(MenuResourceTest, DamagedMenusAreRefused) {
  for (const DamagedCase& c : DamagedMenus()) {
    SetLastError(0);
    // Every damaged menu must fail as a whole: a handle to the items read before the damage would
    // not do.
    EXPECT_EQ(0u, LoadMenuA(Module, c.Name)) << c.Name;
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError()) << c.Name;
  }
}

// ---------------------------------------------------------------- tracking

std::vector<std::string> gSeen;

// Notes each menu message as a line of text and still hands it to DefWindowProcA, which opens the
// window menu and carries out the system commands. Keeping a message back would change what the
// tests see.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  char line[96];
  switch (message) {
    case WM_ENTERMENULOOP: gSeen.push_back("enter " + std::to_string(wParam)); break;
    case WM_EXITMENULOOP: gSeen.push_back("exit " + std::to_string(wParam)); break;
    case WM_INITMENU: gSeen.push_back("init"); break;
    case WM_INITMENUPOPUP:
      // The low word is the popup's position in its parent, the high word 1 for a window menu.
      snprintf(line, sizeof line, "popup %d %d", (int)LOWORD(lParam), (int)HIWORD(lParam));
      gSeen.push_back(line);
      break;
    case WM_UNINITMENUPOPUP: gSeen.push_back("close"); break;
    case WM_MENUSELECT:
      snprintf(line, sizeof line, "select %u 0x%04X", (unsigned)LOWORD(wParam), (unsigned)HIWORD(wParam));
      gSeen.push_back(line);
      break;
    case WM_MENUCHAR:
      snprintf(line, sizeof line, "char %c 0x%04X", (char)LOWORD(wParam), (unsigned)HIWORD(wParam));
      gSeen.push_back(line);
      break;
    case WM_COMMAND:
      gSeen.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam for itself, so they are masked off before the
      // command is compared.
      snprintf(line, sizeof line, "syscommand 0x%04X", (unsigned)(wParam & 0xFFF0));
      gSeen.push_back(line);
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// New 10, Open 11 greyed, separator, More > (Alpha 20, Beta 21), Exit 12.
class PopupTrackingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "PTOWNER";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    // Set before the window is created, so that it is made on the headless display whatever the
    // environment said before.
    setenv("ZELK_DISPLAY", "headless", 1);
    ZkResetInput();
    ZkClearAnswers();
    owner_ = CreateWindowExA(0, "PTOWNER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 400, 300, 0, 0, 0,
                             nullptr);
    ASSERT_NE(0u, owner_);
    SetFocus(owner_);
    more_ = CreatePopupMenu();
    AppendMenuA(more_, MF_STRING, 20, "&Alpha");
    AppendMenuA(more_, MF_STRING, 21, "&Beta");
    menu_ = CreatePopupMenu();
    AppendMenuA(menu_, MF_STRING, 10, "&New");
    AppendMenuA(menu_, MF_STRING | MF_GRAYED, 11, "&Open");
    AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu_, MF_POPUP, (UINT_PTR)more_, "&More");
    AppendMenuA(menu_, MF_STRING, 12, "E&xit");
    // Handles what creating and focusing the window left in the queue. The list is cleared only
    // after that, so it starts with the test's own messages.
    ZkPumpMessages();
    gSeen.clear();
  }
  void TearDown() override {
    // more_ hangs on an item of menu_ and is destroyed with it, so it needs no call of its own.
    DestroyMenu(menu_);
    if (IsWindow(owner_)) DestroyWindow(owner_);
    ZkResetInput();
    ZkPumpMessages();
  }
  // Only queues the key. The tests inject all their input first and then start tracking, which
  // takes it from the queue in order.
  void Tap(UINT vk) {
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
  }
  void Click(int x, int y) {
    // The move comes first because a button press carries no position: it counts where the pointer
    // stands. The point is in screen coordinates.
    ZkInjectMouseMove(x, y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
  }
  // Compares from the start of the line, so "command" does not also pick up "syscommand".
  std::vector<std::string> Seen(const char* prefix) {
    std::vector<std::string> out;
    for (const std::string& s : gSeen)
      if (s.compare(0, strlen(prefix), prefix) == 0) out.push_back(s);
    return out;
  }
  HWND owner_ = 0;
  HMENU menu_ = 0, more_ = 0;
};

TEST_F(PopupTrackingTest, KeysChooseAndTheOwnerHearsEachStep) {
  Tap(VK_DOWN);
  Tap(VK_RETURN);
  EXPECT_EQ(10, TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr));
  // 1 in enter and exit marks a popup tracked by a call; the window menu gives 0. The state 0x0080
  // is MF_HILITE, and item 0 with 0xFFFF says that the menu has closed.
  std::vector<std::string> expected = {
      "enter 1", "popup 0 0", "select 10 0x0080", "select 0 0xFFFF", "close", "exit 1",
  };
  EXPECT_EQ(expected, gSeen);
  ZkPumpMessages();
  EXPECT_TRUE(Seen("command").empty());  // TPM_RETURNCMD posts nothing
}

TEST_F(PopupTrackingTest, KeyPathsTable) {
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;
    int Answer;  // with TPM_RETURNCMD
  } cases[] = {
      {"up wraps to Exit", {VK_UP, VK_RETURN}, 12},
      {"down skips the separator into More, right opens it", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN},
       21},
      {"left closes the submenu, not the popup", {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 12},
      {"left and right at the outer level do nothing", {VK_LEFT, VK_RIGHT, VK_DOWN, VK_RETURN}, 10},
      {"a greyed item stays open, esc cancels", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
      {"esc in the submenu closes it only", {VK_UP, VK_UP, VK_RETURN, VK_ESCAPE, VK_DOWN, VK_RETURN}, 12},
      {"mnemonics", {'M', 'B'}, 21},
      {"nothing chosen when input runs out", {VK_DOWN}, 0},
  };
  // The rows are New, Open, separator, More, Exit. In the second case Down reaches New, the greyed
  // Open and then More; Right opens the submenu with Alpha selected, so one more Down gives Beta,
  // 21.
  for (const Case& c : cases) {
    for (UINT key : c.Keys) Tap(key);
    EXPECT_EQ(c.Answer, TrackPopupMenuEx(menu_, TPM_RETURNCMD, 100, 100, owner_, nullptr)) << c.Name;
    // Drops keys the menu did not take, which would otherwise be played into the next case.
    ZkResetInput();
    ZkPumpMessages();
  }
}

TEST_F(PopupTrackingTest, ClicksChooseWhereThePopupStands) {
  // Each item 19 pixels high below a frame of 3, the separator 8; the
  // texts are short, so the popup is the narrowest one: 60 + 2 * 3 pixels.
  struct Case {
    const char* Name;
    UINT Flags;
    POINT At;
    POINT Click;  // relative to the popup's corner
    int Answer;
  } cases[] = {
      {"left top", TPM_LEFTALIGN, {100, 100}, {20, 3 + 9}, 10},
      {"exit", TPM_LEFTALIGN, {100, 100}, {20, 3 + 19 + 19 + 8 + 19 + 9}, 12},
      {"greyed, then outside", TPM_LEFTALIGN, {100, 100}, {20, 3 + 19 + 9}, 0},
      {"right bottom", TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {300, 300}, {20, 3 + 9}, 10},
      {"centre", TPM_CENTERALIGN | TPM_VCENTERALIGN, {300, 300}, {60, 3 + 19 + 19 + 8 + 19 + 9}, 12},
      {"moved onto the screen", TPM_LEFTALIGN, {1020, 760}, {20, 3 + 9}, 10},
  };
  // The four items and the separator give 3 + 76 + 8 + 3 = 90 for the height.
  const int width = 66, height = 3 + 19 * 4 + 8 + 3;
  for (const Case& c : cases) {
    // Works out where the popup must stand, since the click is queued before it opens. Centred at
    // 300, 300 the corner is 300 - 33 = 267 and 300 - 45 = 255.
    POINT corner = c.At;
    if (c.Flags & TPM_RIGHTALIGN) corner.x -= width;
    if (c.Flags & TPM_CENTERALIGN) corner.x -= width / 2;
    if (c.Flags & TPM_BOTTOMALIGN) corner.y -= height;
    if (c.Flags & TPM_VCENTERALIGN) corner.y -= height / 2;
    // The popup is moved to fit a screen of 1024 by 768: asked for at 1020, 760 it stands at 958,
    // 678.
    corner.x = std::min(corner.x, (LONG)(1024 - width));
    corner.y = std::min(corner.y, (LONG)(768 - height));
    Click(corner.x + c.Click.x, corner.y + c.Click.y);
    // The press on the greyed item leaves the popup open, so this case needs a second one to end
    // it.
    if (!c.Answer) Click(5, 5);  // a press outside every menu cancels
    EXPECT_EQ(c.Answer, TrackPopupMenu(menu_, TPM_RETURNCMD | c.Flags, c.At.x, c.At.y, 0, owner_, nullptr))
        << c.Name;
    ZkResetInput();
    ZkPumpMessages();
  }
}

TEST_F(PopupTrackingTest, WithoutReturnCmdTheChoiceIsPostedAsACommand) {
  Tap(VK_UP);
  Tap(VK_RETURN);
  EXPECT_TRUE(TrackPopupMenu(menu_, 0, 100, 100, 0, owner_, nullptr));
  // The command is posted and not sent, so it waits in the queue until the pump below; a sent one
  // would be in the list by now.
  EXPECT_TRUE(Seen("command").empty());
  ZkPumpMessages();
  EXPECT_EQ((std::vector<std::string>{"command 12 0"}), Seen("command"));
  // Cancelled: TRUE all the same, and no command.
  gSeen.clear();
  Tap(VK_ESCAPE);
  EXPECT_TRUE(TrackPopupMenu(menu_, 0, 100, 100, 0, owner_, nullptr));
  ZkPumpMessages();
  EXPECT_TRUE(Seen("command").empty());
}

TEST_F(PopupTrackingTest, NoNotifyTellsTheOwnerNothing) {
  Tap(VK_DOWN);
  Tap(VK_RETURN);
  EXPECT_EQ(10, TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, 0, owner_, nullptr));
  // Not even enter and exit are told, yet the choice is still returned.
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(PopupTrackingTest, MenuCharNamesTheKindOfMenuOpen) {
  // No item has Q as its mnemonic, so the owner is asked with WM_MENUCHAR. The menu stays open
  // after it, and Escape closes it.
  Tap('Q');
  Tap(VK_ESCAPE);
  EXPECT_EQ(0, TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr));
  EXPECT_EQ((std::vector<std::string>{"char q 0x0010"}), Seen("char"));  // MF_POPUP
  // On the menu bar the high word is 0; in the window menu MF_SYSMENU.
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)CreatePopupMenu(), "&File");
  // The bar now belongs to the window and goes with it in TearDown, together with its empty popup.
  SetMenu(owner_, bar);
  gSeen.clear();
  ZkInjectKey(VK_MENU, TRUE);
  Tap('Q');
  ZkInjectKey(VK_MENU, FALSE);
  ZkPumpMessages();
  ZkInjectKey(VK_MENU, TRUE);
  Tap(VK_SPACE);
  // Alt is let go before the Q, so the key goes to the open window menu and not to the bar as
  // Alt+Q.
  ZkInjectKey(VK_MENU, FALSE);
  Tap('Q');
  Tap(VK_ESCAPE);
  ZkPumpMessages();
  EXPECT_EQ((std::vector<std::string>{"char q 0x0000", "char q 0x2000"}), Seen("char"));
}

TEST_F(PopupTrackingTest, EndMenuEndsTracking) {
  // Static because a function of a local class cannot reach the test's ordinary variables. It is
  // set to 0 by assignment, so a repeated run starts afresh.
  static int idles;
  idles = 0;
  struct Local {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_ENTERIDLE && wParam == MSGF_MENU && ++idles == 1) EndMenu();
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  };
  // Local::Proc takes the place of OwnerProc and does not call it, so gSeen gets nothing from here
  // on.
  SetWindowLongPtrA(owner_, GWLP_WNDPROC, (LONG_PTR)&Local::Proc);
  Tap(VK_DOWN);
  // EndMenu ends the loop before the input after the first idle is taken.
  EXPECT_EQ(0, TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 100, 0, owner_, nullptr));
  EXPECT_EQ(1, idles);
}

uint32_t PixelAt(HWND top, int x, int y) {
  // A value to recognise if nothing is read; starting from 0 would look like a black pixel.
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

TEST_F(PopupTrackingTest, AnOpenPopupIsAWindowOfItsOwnAboveTheOthers) {
  // Filled in while the popup is open. Its window is gone once TrackPopupMenu returns, so the test
  // could not look at it afterwards.
  struct Look {
    bool Found = false, Visible = false, Topmost = false, OwnerActive = false;
    RECT Rect = {0, 0, 0, 0};
    uint32_t Selected = 0, Other = 0, Separator = 0;
    int Idles = 0;
  };
  static Look look;
  look = Look();
  struct Local {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      // Looks only at the first idle, when the Down key has already selected New.
      if (message == WM_ENTERIDLE && wParam == MSGF_MENU && ++look.Idles == 1) {
        HWND popup = FindWindowA("#32768", nullptr);
        look.Found = popup != 0;
        look.Visible = IsWindowVisible(popup) != FALSE;
        look.Topmost = (GetWindowLongA(popup, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        look.OwnerActive = GetActiveWindow() == hwnd;
        GetWindowRect(popup, &look.Rect);
        // Rows: New (selected), Open, the separator's upper line at 3 + 38 + 3.
        look.Selected = PixelAt(popup, 10, 3 + 2);
        look.Other = PixelAt(popup, 10, 3 + 19 + 2);
        look.Separator = PixelAt(popup, 10, 3 + 38 + 3);
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  };
  SetWindowLongPtrA(owner_, GWLP_WNDPROC, (LONG_PTR)&Local::Proc);
  Tap(VK_DOWN);
  EXPECT_EQ(0, TrackPopupMenu(menu_, TPM_RETURNCMD, 100, 120, 0, owner_, nullptr));
  EXPECT_TRUE(look.Found);
  EXPECT_TRUE(look.Visible);
  EXPECT_TRUE(look.Topmost);
  EXPECT_TRUE(look.OwnerActive) << "showing a popup activates nothing";
  // From 100, 120 the popup reaches 66 to the right and 90 down.
  EXPECT_EQ((RECT{100, 120, 166, 210}), look.Rect);
  // The surface has red in bits 16 to 23, while a COLORREF has it in the lowest byte, so the parts
  // are put in order before comparing.
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(look.Selected >> 16, (look.Selected >> 8) & 0xFF, look.Selected & 0xFF));
  EXPECT_EQ(GetSysColor(COLOR_MENU), RGB(look.Other >> 16, (look.Other >> 8) & 0xFF, look.Other & 0xFF));
  EXPECT_EQ(GetSysColor(COLOR_3DSHADOW),
            RGB(look.Separator >> 16, (look.Separator >> 8) & 0xFF, look.Separator & 0xFF));
  // Gone when tracking ends.
  EXPECT_EQ(0u, FindWindowA("#32768", nullptr));
}

TEST_F(PopupTrackingTest, AnAcceleratorWidensThePopup) {
  // The window menu: "&Close\tAlt+F4" is 5 characters, 30, and 6 more, 18:
  // 5 * 6 + 30 + 6 * 6 + 18 = 114, wider than "Ma&ximize" (8 * 6 + 30),
  // and the frame of 3 on each side.
  static RECT rect;
  rect = RECT{0, 0, 0, 0};
  struct Local {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      // rect.right is 0 until the first idle has filled it, so the window is measured once.
      if (message == WM_ENTERIDLE && wParam == MSGF_MENU && rect.right == 0)
        GetWindowRect(FindWindowA("#32768", nullptr), &rect);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  };
  SetWindowLongPtrA(owner_, GWLP_WNDPROC, (LONG_PTR)&Local::Proc);
  ZkInjectKey(VK_MENU, TRUE);
  Tap(VK_SPACE);
  ZkInjectKey(VK_MENU, FALSE);
  // The window menu opens inside this pump and ends by itself when the queued input runs out.
  ZkPumpMessages();
  EXPECT_EQ(120, rect.right - rect.left);
}

// ---------------------------------------------------------------- window menu

TEST_F(PopupTrackingTest, TheWindowMenuIsTheWindowsOwn) {
  HMENU menu = GetSystemMenu(owner_, FALSE);
  ASSERT_NE(0u, menu);
  EXPECT_EQ(menu, GetSystemMenu(owner_, FALSE));
  // The ids are the SC_ commands in decimal, 61728 being 0xF120, SC_RESTORE. State 0x1000 is
  // MFS_DEFAULT on Close. Nothing is greyed yet; that happens when the menu is opened.
  EXPECT_EQ((std::vector<std::string>{"61728 0x0 0x0 &Restore", "61456 0x0 0x0 &Move", "61440 0x0 0x0 &Size",
                                      "61472 0x0 0x0 Mi&nimize", "61488 0x0 0x0 Ma&ximize", "0 0x800 0x0 ",
                                      "61536 0x0 0x1000 &Close\tAlt+F4"}),
            Describe(menu));
  // Changes stay until the window's menu is reverted.
  AppendMenuA(menu, MF_STRING, 0x100, "&Extra");
  EXPECT_EQ(8, GetMenuItemCount(GetSystemMenu(owner_, FALSE)));
  // Reverting returns 0 and destroys the changed menu, so a handle taken earlier must not be used
  // again. The next call makes a new one with the seven standard items.
  EXPECT_EQ(0u, GetSystemMenu(owner_, TRUE));
  EXPECT_FALSE(IsMenu(menu));
  HMENU fresh = GetSystemMenu(owner_, FALSE);
  EXPECT_EQ(7, GetMenuItemCount(fresh));
  // It goes with the window.
  DestroyWindow(owner_);
  EXPECT_FALSE(IsMenu(fresh));
  // A dialog frame gets Move and Close; no WS_SYSMENU, no menu.
  HWND dialog = CreateWindowExA(0, "PTOWNER", "d", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME, 0, 0, 100, 100,
                                0, 0, 0, nullptr);
  EXPECT_EQ((std::vector<std::string>{"61456 0x0 0x0 &Move", "0 0x800 0x0 ", "61536 0x0 0x1000 &Close\tAlt+F4"}),
            Describe(GetSystemMenu(dialog, FALSE)));
  HWND bare = CreateWindowExA(0, "PTOWNER", "b", WS_POPUP | WS_CAPTION, 0, 0, 100, 100, 0, 0, 0, nullptr);
  EXPECT_EQ(0u, GetSystemMenu(bare, FALSE));
  DestroyWindow(dialog);
  DestroyWindow(bare);
}

TEST_F(PopupTrackingTest, AltSpaceOpensTheWindowMenuGreyedByState) {
  // Normal window: Restore greyed and selected first; Down walks to
  // Maximize, which Enter chooses.
  ZkInjectKey(VK_MENU, TRUE);
  Tap(VK_SPACE);
  ZkInjectKey(VK_MENU, FALSE);
  for (int i = 0; i < 4; ++i) Tap(VK_DOWN);
  Tap(VK_RETURN);
  ZkPumpMessages();
  std::vector<std::string> expected = {
      "syscommand 0xF100",  // SC_KEYMENU
      "enter 0",
      "init",
      "popup 0 1",            // a window menu
      "select 61728 0x0081",  // Restore: greyed, highlighted
      "select 61456 0x0080",  // Move
      "select 61440 0x0080",  // Size
      "select 61472 0x0080",  // Minimize
      "select 61488 0x0080",  // Maximize
      "select 0 0xFFFF",
      "close",
      "exit 0",
      "syscommand 0xF030",  // SC_MAXIMIZE, posted
  };
  // Only the beginning is compared, because maximising may add more lines. The size is asserted
  // first so that the end of the range below stays within the list.
  ASSERT_GE(gSeen.size(), expected.size());
  EXPECT_EQ(expected, std::vector<std::string>(gSeen.begin(), gSeen.begin() + (long)expected.size()));
  EXPECT_TRUE(IsZoomed(owner_));
  ZkResetInput();
  ZkPumpMessages();
  // Its mnemonics choose: on the maximised window Maximize is greyed and
  // chooses nothing, Restore restores, then Maximize maximises again.
  struct Case {
    UINT Key;
    UINT Command;  // 0: nothing chosen
    BOOL ZoomedAfter;
  } cases[] = {{'X', 0, TRUE}, {'R', SC_RESTORE, FALSE}, {'X', SC_MAXIMIZE, TRUE}};
  // The cases must run in this order: each one starts from the window state the one before left,
  // beginning with the maximised window from above.
  for (const Case& c : cases) {
    gSeen.clear();
    ZkInjectKey(VK_MENU, TRUE);
    Tap(VK_SPACE);
    ZkInjectKey(VK_MENU, FALSE);
    Tap(c.Key);
    Tap(VK_ESCAPE);  // ends a menu the mnemonic left open
    ZkPumpMessages();
    char line[32];
    snprintf(line, sizeof line, "syscommand 0x%04X", c.Command ? c.Command : SC_KEYMENU);
    // Opening the menu is itself a system command, SC_KEYMENU, so the list is not empty and that
    // line stays last when nothing is chosen.
    EXPECT_EQ(line, Seen("syscommand").back()) << (char)c.Key;
    EXPECT_EQ(c.ZoomedAfter, IsZoomed(owner_)) << (char)c.Key;
    ZkResetInput();
    ZkPumpMessages();
  }
}

TEST_F(PopupTrackingTest, APressOnTheCaptionIconOpensTheWindowMenu) {
  RECT rect;
  GetWindowRect(owner_, &rect);
  // The icon's place: the caption's left end inside the frame of 4. The
  // menu opens below the caption: Close is its seventh row.
  POINT icon = {rect.left + 4 + 8, rect.top + 4 + 9};
  EXPECT_EQ(HTSYSMENU, (int)SendMessageA(owner_, WM_NCHITTEST, 0, MAKELPARAM(icon.x, icon.y)));
  Click(icon.x, icon.y);
  int menuTop = rect.top + 4 + 19;
  // Five rows of 19 and the separator of 8 lie above Close, and 9 more reach its middle. With the
  // window's top at 40 the menu starts at 63 and the click is at 63 + 3 + 95 + 8 + 9 = 178.
  Click(rect.left + 4 + 20, menuTop + 3 + 19 * 5 + 8 + 9);
  ZkPumpMessages();
  EXPECT_EQ("syscommand 0xF060", Seen("syscommand").back());  // SC_CLOSE
  EXPECT_FALSE(IsWindow(owner_));
}

}  // namespace
