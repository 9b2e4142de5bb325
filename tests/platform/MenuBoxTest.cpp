// Menus built by calls, the menu bar, popup tracking from scripted
// answers, and message boxes as modal windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/testhooks.h"
#include "platform/winmenu.h"

namespace {

// Runs menus and message boxes without a user: answers are queued, or loaded from a script, before
// the call that takes them. MenuOwnerProc notes the owner's messages in gSeen and gCommands, and
// the tests compare these with the order they expect. SetUp empties both lists, the answers and
// the log before it makes the owner window, so a test sees nothing of the one before. A choice
// posted as WM_COMMAND reaches gCommands only when messages are pumped.
std::vector<UINT> gSeen;
// Holds the whole wParam, so a match with 5 also proves a high word of 0, the mark of a command
// from a menu.
std::vector<WPARAM> gCommands;

LRESULT CALLBACK MenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only these messages are noted. The tests compare gSeen as a whole, so adding one here changes
  // what they must expect.
  if (message == WM_INITMENUPOPUP || message == WM_ENTERMENULOOP || message == WM_EXITMENULOOP ||
      message == WM_ENTERIDLE || message == WM_ENABLE)
    gSeen.push_back(message);
  if (message == WM_COMMAND) gCommands.push_back(wParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class MenuBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MenuOwnerProc;
    wc.lpszClassName = "MBOWNER";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    gSeen.clear();
    gCommands.clear();
    ZkClearAnswers();
    ZkClearUiLog();
    owner_ = CreateWindowExA(0, "MBOWNER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0, 0,
                             nullptr);
    ASSERT_NE(0u, owner_);
  }
  void TearDown() override {
    // A test may have closed the window itself. The pump then takes what is left in the queue, so
    // that the next test does not find it.
    if (IsWindow(owner_)) DestroyWindow(owner_);
    ZkPumpMessages();
    ZkClearAnswers();
  }
  // File (10 Open, 11 Save greyed, Recent > (20 One, 21 Two)), Edit (30 Cut).
  HMENU MakeBar() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    HMENU edit = CreatePopupMenu();
    AppendMenuA(recent, MF_STRING, 20, "One");
    AppendMenuA(recent, MF_STRING, 21, "Two");
    AppendMenuA(file, MF_STRING, 10, "&Open");
    AppendMenuA(file, MF_STRING | MF_GRAYED, 11, "&Save");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    // With MF_POPUP the id argument carries the submenu's handle. The submenu then belongs to the
    // item and is destroyed with the bar.
    AppendMenuA(file, MF_POPUP, (UINT_PTR)recent, "Recent");
    AppendMenuA(edit, MF_STRING, 30, "Cu&t");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
    return bar;
  }
  HWND owner_ = 0;
};

// The steps build on each other: item 12 goes in before 11, becomes 13 and is removed, which puts
// Recent back at position 3 for the last part.
TEST_F(MenuBoxTest, ItemsStatesAndSearchesByCommand) {
  HMENU bar = MakeBar();
  ASSERT_TRUE(IsMenu(bar));
  EXPECT_EQ(2, GetMenuItemCount(bar));
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(4, GetMenuItemCount(file));
  EXPECT_EQ(10u, GetMenuItemID(file, 0));
  EXPECT_EQ((UINT)-1, GetMenuItemID(file, 3));  // a submenu has no command
  char text[32];
  // By command, the search goes into submenus depth first.
  EXPECT_EQ(3, GetMenuStringA(bar, 21, text, sizeof text, MF_BYCOMMAND));
  EXPECT_STREQ("Two", text);
  EXPECT_EQ((UINT)MF_GRAYED, GetMenuState(bar, 11, MF_BYCOMMAND));
  EXPECT_EQ((UINT)MF_SEPARATOR, GetMenuState(file, 2, MF_BYPOSITION));
  // For a popup the high byte of the state is its item count: two items give 2 << 8, or 0x200,
  // beside MF_POPUP.
  EXPECT_EQ((UINT)(MF_POPUP | (2 << 8)), GetMenuState(file, 3, MF_BYPOSITION));
  EXPECT_EQ((UINT)-1, GetMenuState(bar, 99, MF_BYCOMMAND));
  // EnableMenuItem and CheckMenuItem return the state before the change, or -1 for an unknown
  // item, so the new state is read back separately.
  EXPECT_EQ(MF_GRAYED, EnableMenuItem(bar, 11, MF_ENABLED));
  EXPECT_EQ(0u, GetMenuState(bar, 11, MF_BYCOMMAND));
  EXPECT_EQ((DWORD)MF_UNCHECKED, CheckMenuItem(bar, 30, MF_CHECKED));
  EXPECT_EQ((UINT)MF_CHECKED, GetMenuState(bar, 30, MF_BYCOMMAND));
  EXPECT_EQ(-1, EnableMenuItem(bar, 99, MF_GRAYED));
  // Insert before a command, modify, remove and delete.
  ASSERT_TRUE(InsertMenuA(bar, 11, MF_BYCOMMAND | MF_STRING, 12, "Close"));
  EXPECT_EQ(12u, GetMenuItemID(file, 1));
  ASSERT_TRUE(ModifyMenuA(bar, 12, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 13, "Quit"));
  EXPECT_EQ(4, GetMenuStringA(bar, 13, text, sizeof text, MF_BYCOMMAND));
  EXPECT_STREQ("Quit", text);
  EXPECT_TRUE(RemoveMenu(bar, 13, MF_BYCOMMAND));
  EXPECT_FALSE(RemoveMenu(bar, 13, MF_BYCOMMAND));
  // The handle is taken while the item still exists. DeleteMenu destroys the submenu too, where
  // RemoveMenu would only detach it.
  HMENU recent = GetSubMenu(file, 3);
  EXPECT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(recent));  // deleted with its item
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(DestroyMenu(bar));
}

TEST_F(MenuBoxTest, MenuItemInfoReadsAndWritesFields) {
  HMENU menu = CreatePopupMenu();
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA;
  info.wID = 40;
  info.fState = MFS_CHECKED | MFS_DEFAULT;
  info.dwItemData = 0xABCD;
  info.dwTypeData = (LPSTR) "Print...";
  ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &info));
  MENUITEMINFOA out = {};
  out.cbSize = sizeof out;
  out.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA | MIIM_FTYPE;
  // Room for four characters and the terminator. cch goes in as the buffer's size and comes back
  // as the length copied, 4.
  char buffer[5];
  out.dwTypeData = buffer;
  out.cch = sizeof buffer;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 40, FALSE, &out));
  EXPECT_EQ(40u, out.wID);
  EXPECT_EQ((UINT)(MFS_CHECKED | MFS_DEFAULT), out.fState);
  EXPECT_EQ(0xABCDu, out.dwItemData);
  EXPECT_STREQ("Prin", buffer);  // cut to the buffer
  EXPECT_EQ(4u, out.cch);
  EXPECT_EQ(40u, GetMenuDefaultItem(menu, FALSE, 0));
  MENUITEMINFOA change = {};
  change.cbSize = sizeof change;
  change.fMask = MIIM_STATE;
  change.fState = MFS_GRAYED;
  // The state is replaced as a whole, so the checked and default bits from the insertion are gone
  // afterwards.
  ASSERT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &change));
  EXPECT_EQ((UINT)MFS_GRAYED, GetMenuState(menu, 40, MF_BYCOMMAND));
  // cbSize tells the call which fields it may touch, so a size that fits no form of the structure
  // is refused.
  out.cbSize = 3;
  EXPECT_FALSE(GetMenuItemInfoA(menu, 40, FALSE, &out));
  DestroyMenu(menu);
}

TEST_F(MenuBoxTest, TheMenuBarTakesItsHeightFromTheClientArea) {
  RECT before, after;
  GetClientRect(owner_, &before);
  HMENU bar = MakeBar();
  ASSERT_TRUE(SetMenu(owner_, bar));
  EXPECT_EQ(bar, GetMenu(owner_));
  GetClientRect(owner_, &after);
  EXPECT_EQ(before.bottom - 19, after.bottom);
  // Hit tests take screen points. The window's top is at 10, its frame is 4 and its caption 19, so
  // the bar covers 33 to 51 and the point at 38 is inside it.
  EXPECT_EQ(HTMENU, (int)SendMessageA(owner_, WM_NCHITTEST, 0, MAKELPARAM(60, 10 + 4 + 19 + 5)));
  SetMenu(owner_, 0);
  GetClientRect(owner_, &after);
  EXPECT_EQ(before.bottom, after.bottom);
  DestroyMenu(bar);
}

TEST_F(MenuBoxTest, PopupsAreAnsweredFromTheScriptedQueue) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 5, "Five");
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 6, "Six");
  ZkQueueMenuAnswer(5);
  EXPECT_EQ(5, TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
  EXPECT_EQ((std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}), gSeen);
  // A greyed choice is no choice; nothing queued cancels.
  ZkQueueMenuAnswer(6);
  EXPECT_EQ(0, TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
  EXPECT_EQ(0, TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner_, nullptr));
  // Without TPM_RETURNCMD the choice comes as WM_COMMAND.
  ZkQueueMenuAnswer(5);
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner_, nullptr));
  ZkPumpMessages();
  EXPECT_EQ((std::vector<WPARAM>{5}), gCommands);
  DestroyMenu(menu);
}

TEST_F(MenuBoxTest, BoxesAnswerFromTheQueueDisableTheOwnerAndLog) {
  ZkQueueBoxAnswer(IDNO);
  EXPECT_EQ(IDNO, MessageBoxA(owner_, "Save changes?", "Editor", MB_YESNOCANCEL | MB_ICONQUESTION));
  // The owner was disabled while the box ran, given WM_ENTERIDLE, and
  // enabled again.
  EXPECT_EQ((std::vector<UINT>{WM_ENABLE, WM_ENTERIDLE, WM_ENABLE}), gSeen);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(owner_, GetActiveWindow());
  char log[256];
  ZkGetUiLog(log, sizeof log);
  // The style is MB_YESNOCANCEL, 3, with MB_ICONQUESTION, 0x20; the answer is IDNO, 7.
  EXPECT_STREQ("box caption=\"Editor\" text=\"Save changes?\" style=0x00000023 answer=7\n", log);
  // An answer that is no button of the box leaves the default button.
  ZkQueueBoxAnswer(IDYES);
  ::testing::internal::CaptureStderr();
  // IDYES does not fit an OK/Cancel box, so the box counts as unanswered: it takes its second
  // button and prints its caption and text.
  EXPECT_EQ(IDCANCEL, MessageBoxA(0, "Really?", "Q", MB_OKCANCEL | MB_DEFBUTTON2));
  EXPECT_EQ("Q\nReally?\n", ::testing::internal::GetCapturedStderr());
}

TEST_F(MenuBoxTest, AnUnansweredBoxTakesItsDefaultAndPrintsCaptionAndText) {
  struct Case {
    UINT Type;
    int Answer;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
               {MB_YESNO | MB_DEFBUTTON4, IDYES},  // no fourth button: the first
               {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY}};
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.Answer, MessageBoxA(0, "Line 1\nLine 2", "Caption", c.Type));
    EXPECT_EQ("Caption\nLine 1\nLine 2\n", ::testing::internal::GetCapturedStderr());
  }
  EXPECT_EQ(0, MessageBoxA(0, "x", "y", 0x0F));  // no such button set
}

TEST_F(MenuBoxTest, ABoxKeepsServingSendsAndRepostsQuit) {
  HWND target = owner_;
  // A send from another thread blocks until this thread handles it. If the box did not serve
  // sends, the join below would wait forever.
  std::thread sender([target] { SendMessageA(target, WM_COMMAND, 77, 0); });
  // Let the send arrive before the box runs its loop.
  Sleep(50);
  PostQuitMessage(4);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(IDOK, MessageBoxA(owner_, "t", "c", MB_OK));
  ::testing::internal::GetCapturedStderr();
  sender.join();
  EXPECT_EQ((std::vector<WPARAM>{77}), gCommands);
  MSG msg;
  // The quit message ended the box's loop, but it was meant for the program's own loop. It must
  // come back with its exit code, 4, or that loop would go on.
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ((UINT)WM_QUIT, msg.message);
  EXPECT_EQ(4u, msg.wParam);
}

TEST_F(MenuBoxTest, UiScriptsQueueAnswersAndReportBadLines) {
  char path[] = "/tmp/zkuiscriptXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char script[] = "# answers\nanswer CANCEL\n\nmenu 5\nanswer 6\nbogus 1\nanswer MAYBE\n";
  ASSERT_EQ((ssize_t)(sizeof script - 1), write(fd, script, sizeof script - 1));
  close(fd);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(2, ZkLoadUiScript(path));
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(path) + "(6): unknown step \"bogus\"\n" + path + "(7): unknown answer \"MAYBE\"\n", errors);
  // The script has the menu answer between the two box answers, yet both boxes run first here: a
  // box takes the next box answer and leaves the menu's alone. An answer may be a name or a
  // number, 6 being IDYES.
  EXPECT_EQ(IDCANCEL, MessageBoxA(0, "a", "b", MB_OKCANCEL));
  EXPECT_EQ(IDYES, MessageBoxA(0, "a", "b", MB_YESNO));
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 5, "Five");
  EXPECT_EQ(5, TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
  DestroyMenu(menu);
  EXPECT_EQ(-1, ZkLoadUiScript("/nonexistent/zk-ui-script"));
  unlink(path);
}

TEST_F(MenuBoxTest, InputStepsRunWhenTheThreadWaits) {
  char path[] = "/tmp/zkuistepsXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The window is named by its class, and case does not matter: "mbowner" finds "MBOWNER". The
  // last two lines are wrong on purpose.
  const char script[] = "key A down\nkey A up\nclick 60 100\nclose mbowner\nkey Q sideways\nmove 1\n";
  ASSERT_EQ((ssize_t)(sizeof script - 1), write(fd, script, sizeof script - 1));
  close(fd);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(2, ZkLoadUiScript(path));
  EXPECT_EQ(std::string(path) + "(5): a key step needs down or up\n" + path + "(6): a move step needs a point X Y\n",
            ::testing::internal::GetCapturedStderr());
  // The file can go before a single step has run, because loading has already read them.
  unlink(path);
  std::vector<UINT> seen;
  MSG msg;
  // Nothing posts WM_QUIT here. The loop ends when WM_CLOSE has destroyed the window, and IsWindow
  // is asked first so that GetMessageA does not wait for input that will not come.
  while (IsWindow(owner_) && GetMessageA(&msg, 0, 0, 0)) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR || msg.message == WM_LBUTTONDOWN ||
        msg.message == WM_CLOSE)
      seen.push_back(msg.message);
    // Makes the WM_CHAR expected below out of the WM_KEYDOWN; without it the key press would leave
    // only one entry.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, WM_CLOSE}), seen);
  EXPECT_FALSE(IsWindow(owner_));
}

}  // namespace
