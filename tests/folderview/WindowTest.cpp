// The control's window activated in the class library's container on a
// temporary folder mapped as drive D: the tool bar's up button, the layout
// of the panes and the splitter, the list columns, the current folder and
// the mask list, the settling of a burst of selection changes, the tool
// tips, the view menu and the fallback to the deepest existing folder.
#include <algorithm>

#include "ControlWindowSupport.h"
#include "PathText.h"
#include "resource.h"
#include "platform/afxctllist.h"
#include "platform/afxocc.h"
#include "platform/testhooks.h"

namespace fstest {
namespace {

// Nothing is pumped between SetDirPath and the check, so the button has to be right as soon as the
// call returns. The lower-case "d:\" shows that a root is recognised whatever its case.
TEST_F(Window, TheUpButtonIsOffOnlyAtADriveRoot) {
  Activate(0, u"D:\\");
  const struct {
    const char16_t* folder;
    bool enabled;
  } cases[] = {{u"D:\\", false}, {u"D:\\a", true}, {u"D:\\a\\b\\", true}, {u"d:\\", false}};
  for (const auto& c : cases) {
    control_->SetDirPath(c.folder);
    EXPECT_EQ(control_->ToolBar().IsButtonEnabled(ID_UP_ONE_LEVEL) != FALSE, c.enabled) << Ansi(c.folder);
  }
  // Up from D:\a\b\ twice reaches the root, and a third time stays there.
  control_->SetDirPath(u"D:\\a\\b\\");
  for (const char16_t* expected : {u"D:\\a\\", u"D:\\", u"D:\\"}) {
    control_->SendMessage(WM_COMMAND, ID_UP_ONE_LEVEL, 0);
    EXPECT_EQ(control_->GetDirPath(), expected);
  }
}

TEST_F(Window, ChildrenAreMadeWithTheirIdsAndStyles) {
  Activate(2, u"D:\\");
  // The whole style word is compared, so one bit too many fails the test just as a missing one
  // does.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(control_->ToolBar().m_hWnd, GWL_STYLE)) & 0xFFFFFFFFu,
            kToolBarStyle | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN);
  const struct {
    HWND window;
    int id;
  } children[] = {{control_->List().Window()->m_hWnd, 107}, {control_->ToolBar().m_hWnd, 122},
                  {control_->Tree().Window()->m_hWnd, 217}, {control_->BusyAnimation().m_hWnd, 106},
                  {control_->PathBox().m_hWnd, 215}};
  // The ids are written out as numbers instead of being taken from resource.h, so a changed
  // constant shows up here.
  for (const auto& c : children) EXPECT_EQ(GetDlgCtrlID(c.window), c.id);
  EXPECT_FALSE(IsWindowVisible(control_->BusyAnimation().m_hWnd));
  EXPECT_TRUE(IsWindowVisible(control_->SplitterBar().m_hWnd));
  EXPECT_TRUE(GetWindowLongA(control_->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The path box lists the drives and D:'s ancestors of the folder, which
  // is selected.
  control_->SetDirPath(u"D:\\a\\b");
  CPathComboBox& box = control_->PathBox();
  const int selected = box.GetCurSel();
  // Two ancestors stand before the folder, so an index below 2 would make the lookups at selected
  // - 1 and selected - 2 run off the front of the list.
  ASSERT_GE(selected, 2);
  EXPECT_EQ(box.GetLBText(selected), "D:\\a\\b\\");
  EXPECT_EQ(box.GetLBText(selected - 1), "D:\\a\\");
  EXPECT_EQ(box.GetLBText(selected - 2), "D:\\");
  // Depth counts the folders below the root: "D:\a\b\" has a and b, which makes 2.
  EXPECT_EQ(CPathComboBox::Depth("D:\\a\\b\\"), 2);
  // The stored entry ends with a backslash but the shown text drops it; with full paths off, only
  // the last part, "b", is left.
  EXPECT_EQ(box.ShownText(selected), "D:\\a\\b");
  control_->SetDrawFullPath(FALSE);
  EXPECT_EQ(box.ShownText(selected), "b");
}

TEST_F(Window, StateOneGivesThePathBoxTheWholeWidthAndTheTreeThePanes) {
  Activate(1, u"D:\\");
  RECT client;
  control_->GetClientRect(&client);
  const RECT box = Placed(control_->PathBox());
  EXPECT_EQ(box.left, 1);
  // One pixel stays free on each side: the box starts at 1 and ends at client.right - 1.
  EXPECT_EQ(box.right - box.left, client.right - 2);
  const RECT tree = Placed(*control_->Tree().Window());
  EXPECT_EQ(tree.left, 0);
  EXPECT_EQ(tree.right - tree.left, client.right);
  EXPECT_EQ(tree.bottom, client.bottom);
  EXPECT_FALSE(IsWindowVisible(control_->ToolBar().m_hWnd));
  EXPECT_FALSE(IsWindowVisible(control_->List().Window()->m_hWnd));

  // The flag is cleared first, so that the IsModified check below answers for the calls that
  // follow and not for the activation.
  control_->SetModifiedFlag(FALSE);
  control_->SetDirPath(u"d:\\a");
  control_->SetControlState(0);
  // The folder was set as "d:\a" while the control was in state 1. It comes back in upper case and
  // with its closing backslash after the switch to state 0.
  EXPECT_EQ(control_->GetDirPath(), u"D:\\A\\");
  EXPECT_TRUE(control_->IsModified());
  EXPECT_TRUE(IsWindowVisible(control_->ToolBar().m_hWnd));
  const RECT bar = Placed(control_->ToolBar());
  EXPECT_EQ(bar.right, client.right);
  // The tool bar sits flush with the right edge, and the path box stops one pixel short of it.
  EXPECT_EQ(Placed(control_->PathBox()).right, bar.left - 1);
}

TEST_F(Window, TheSplitterStopsAtEachEdge) {
  Activate(2, u"D:\\");
  RECT client;
  control_->GetClientRect(&client);
  const int splitter = control_->SplitterWidth();
  const RECT bar = Placed(control_->ToolBar());
  RECT boxClient;
  control_->PathBox().GetClientRect(&boxClient);
  // The splitter position is a fraction of this width, which is put together here from the path
  // box's client width, the tool bar's width and 2.
  const int paneWidth = boxClient.right + (bar.right - bar.left) + 2;
  const struct {
    int x;
    // Anything left of 1 stops at 1 and anything past the right end stops one splitter width
    // before it, while 150 lies between the two and is kept.
    int stop;
  } cases[] = {{-40, 1}, {0, 1}, {150, 150}, {client.right + 40, client.right - splitter}};
  control_->SetModifiedFlag(FALSE);
  for (const auto& c : cases) {
    POINT screen{c.x, 100};
    ::ClientToScreen(control_->m_hWnd, &screen);
    // SplitterDragStep takes no position, so the mouse has to be moved first, and in screen
    // coordinates.
    ZkInjectMouseMove(screen.x, screen.y);
    control_->SplitterDragStep();
    EXPECT_DOUBLE_EQ(control_->GetSplitterPosition(), double(c.stop) / paneWidth) << c.x;
    // The same truncation as in the layout is repeated here. Rounding aside, a stop of 150 with a
    // splitter 4 wide puts the bar at 148 and the list at 152.
    const int tree = int(paneWidth * control_->GetSplitterPosition()) - splitter / 2;
    EXPECT_EQ(Placed(control_->SplitterBar()).left, tree) << c.x;
    EXPECT_EQ(Placed(*control_->List().Window()).left, tree + splitter) << c.x;
  }
  // Moving the splitter does not count as a modification of the control.
  EXPECT_FALSE(control_->IsModified());
}

TEST_F(Window, LaterColumnWidthsStayWithinTheClient) {
  // Four columns of 0.4 and one of 0.3 ask for 190% of the width.
  control_->AddColumn(u"Owner", 0.3);
  control_->SetListViewState(1);
  Activate(0, u"D:\\");
  host_.MoveWindow(0, 0, 350, 250);
  RECT client;
  List().GetClientRect(&client);
  const int w = client.right;
  ASSERT_GT(w, 0);
  // A share is rounded to the nearest pixel. In a client 346 wide it is 138, so two columns take
  // 276, the third gets the remaining 70, and the last two get 0.
  const int share = int(w * 0.4 + 0.5);
  const int expected[] = {share, share, w - 2 * share, 0, 0};
  int sum = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(List().GetColumnWidth(i), expected[i]) << i;
    sum += List().GetColumnWidth(i);
  }
  EXPECT_LE(sum, w);
}

TEST_F(Window, TheCurrentFolderEndsWithABackslashAndOnlyTheTreeUpperCases) {
  Activate(0, u"D:\\");
  control_->SetDirPath(u"d:\\a");
  EXPECT_EQ(control_->GetDirPath(), u"d:\\a\\");
  // Finding the file shows that the list was really filled from the folder, not just that the path
  // was stored.
  EXPECT_GE(IndexOf("one.txt"), 0);
  // Back to the root first, so that the next call really changes the folder.
  control_->SetDirPath(u"d:\\");
  control_->SetCurrentFolder(u"d:\\a", false);
  EXPECT_EQ(control_->GetDirPath(), u"D:\\A\\");
  ASSERT_FALSE(events_.Of(kOnSelectedDir).empty());
  EXPECT_EQ(events_.Of(kOnSelectedDir).back().text, u"D:\\A\\");
}

TEST_F(Window, MasksAreCutAtTheSeparatorsAndJoinedWithCommas) {
  // Semicolons, spaces, brackets and bars all cut the text, and the empty piece between two commas
  // is dropped. A lone star, a name without a pattern and an empty text all become "*.*".
  const struct {
    const char16_t* given;
    const char16_t* kept;
  } cases[] = {{u"*.txt; *.doc", u"*.txt,*.doc"}, {u"*", u"*.*"},          {u"readme", u"*.*"},
               {u"(*.c|*.h)", u"*.c,*.h"},        {u"", u"*.*"},           {u"*.a,,*.b", u"*.a,*.b"}};
  Caller c(static_cast<IDispatch*>(control_));
  for (const auto& k : cases) {
    // The property is set through IDispatch before the control is activated, so the masks are put
    // in order without a window.
    ASSERT_EQ(c.PutText(kMaskPath, k.given), S_OK);
    EXPECT_EQ(c.GetText(kMaskPath), k.kept) << Ansi(k.given);
  }
  Activate(0, u"D:\\a\\");
  control_->SetMaskPath(u"*.txt");
  EXPECT_GE(IndexOf("one.txt"), 0);
  EXPECT_LT(IndexOf("three.doc"), 0);
}

TEST_F(Window, ABurstOfSelectionChangesSettlesIntoOneEventPair) {
  Activate(0, u"D:\\a\\");
  // With the virtual clock, time moves only by ZkAdvanceClock, so the result does not depend on
  // how fast the machine is.
  ZkUseVirtualClock(TRUE);
  events_.calls.clear();
  const int one = IndexOf("one.txt"), two = IndexOf("two.txt"), b = IndexOf("b");
  ASSERT_TRUE(one >= 0 && two >= 0 && b >= 0);
  // The rounds advance the clock by 15 in all, which is still too early for an event. The further
  // 40 brings exactly one for the whole burst.
  for (int round = 0; round < 3; ++round) {
    List().SetItemState(one, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(two, LVIS_SELECTED, LVIS_SELECTED);
    ZkAdvanceClock(5);
  }
  EXPECT_TRUE(events_.Of(kOnSelectedFiles).empty());
  ZkAdvanceClock(40);
  ASSERT_EQ(events_.Of(kOnSelectedFiles).size(), 1u);
  const std::u16string files = events_.Of(kOnSelectedFiles)[0].text;
  // Only the presence of both paths is checked; their order in the text is left open.
  EXPECT_NE(files.find(u"D:\\a\\one.txt"), std::u16string::npos);
  EXPECT_NE(files.find(u"D:\\a\\two.txt"), std::u16string::npos);
  EXPECT_EQ(control_->GetSelection(), files);

  // Only a folder selected: its path as the folders, no files.
  events_.calls.clear();
  // Index -1 addresses every item, so this clears the selection left by the first half of the
  // test.
  List().SetItemState(-1, 0, LVIS_SELECTED);
  List().SetItemState(b, LVIS_SELECTED, LVIS_SELECTED);
  ZkAdvanceClock(50);
  ASSERT_EQ(events_.Of(kOnSelectedDir).size(), 1u);
  EXPECT_EQ(events_.Of(kOnSelectedDir)[0].text, u"D:\\a\\b");
  ASSERT_EQ(events_.Of(kOnSelectedFiles).size(), 1u);
  // The files event comes here too, with an empty text, while GetSelection gives a single blank
  // rather than an empty string.
  EXPECT_EQ(events_.Of(kOnSelectedFiles)[0].text, u"");
  EXPECT_EQ(control_->GetSelection(), u" ");
}

TEST_F(Window, ToolTipsNameTheButtonsAndAskTheContainerForFiles) {
  Activate(0, u"D:\\a\\");
  const struct {
    UINT command;
    const char* text;
  } buttons[] = {{105, "Up One Level"}, {225, "Create New Folder"}, {226, "View Menu"}};
  for (const auto& b : buttons) {
    // This is the request a tool tip window would send. It is built by hand, so no tip has to
    // appear on the screen.
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = control_->ToolBar().GetToolTips();
    info.hdr.idFrom = b.command;
    info.hdr.code = TTN_GETDISPINFOA;
    control_->SendMessage(WM_NOTIFY, b.command, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, b.text);
  }

  const int file = IndexOf("one.txt"), folder = IndexOf("b");
  RECT r;
  const auto pointOf = [&](int item) {
    List().GetItemRect(item, &r, LVIR_LABEL);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The item's rectangle is in the list's coordinates, but OnToolHitTest expects the control's.
    MapWindowPoints(List().m_hWnd, control_->m_hWnd, &p, 1);
    return p;
  };
  TOOLINFOA info{};
  // An item answers with its index plus one, so item 3 would give 4.
  EXPECT_EQ(control_->OnToolHitTest(pointOf(file), &info), file + 1);
  EXPECT_STREQ(info.lpszText, "about D:\\a\\one.txt");
  EXPECT_EQ(events_.Of(kGetToolTip).size(), 1u);
  // The same item again is answered from the cache.
  control_->OnToolHitTest(pointOf(file), &info);
  EXPECT_EQ(events_.Of(kGetToolTip).size(), 1u);
  // Folders have no tip; the list's empty part is tool 1 without text.
  TOOLINFOA none{};
  EXPECT_EQ(control_->OnToolHitTest(pointOf(folder), &none), -1);
  RECT client;
  List().GetClientRect(&client);
  POINT empty{client.right - 2, client.bottom - 2};
  MapWindowPoints(List().m_hWnd, control_->m_hWnd, &empty, 1);
  EXPECT_EQ(control_->OnToolHitTest(empty, &none), 1);
  EXPECT_EQ(control_->OnToolHitTest(POINT{-5, -5}, &none), -1);
}

TEST_F(Window, TheViewMenuSetsTheListsViewAndReleasesItsButton) {
  Activate(0, u"D:\\a\\");
  // Each mode differs from the one before it, so a command that did nothing would be caught by the
  // next comparison.
  const struct {
    UINT command;
    SHORT mode;
  } cases[] = {{123, 0}, {59408, 2}, {59410, 3}, {124, 1}};
  for (const auto& c : cases) {
    // The answer must be queued before the command is sent, because the menu runs inside
    // SendMessage.
    ZkQueueMenuAnswer(c.command);
    // The button is pressed by hand here, as there is no click to do it; otherwise the release
    // checked below would prove nothing.
    control_->ToolBar().CheckButton(ID_VIEW_MENU, TRUE);
    control_->SendMessage(WM_COMMAND, ID_VIEW_MENU, 0);
    EXPECT_EQ(control_->GetListViewState(), c.mode) << c.command;
    EXPECT_EQ(control_->List().GetView(), c.mode);
    EXPECT_FALSE(control_->ToolBar().IsButtonChecked(ID_VIEW_MENU));
  }
}

TEST_F(Window, AFolderThatIsGoneGivesWayToItsDeepestExistingAncestor) {
  Activate(0, u"D:\\");
  // The second case names a file, which is not a folder either, so the folder that holds it is
  // shown.
  const struct {
    std::u16string given;
    const char16_t* shown;
  } cases[] = {{u"D:\\a\\gone\\deeper", u"D:\\a\\"}, {u"D:\\a\\one.txt", u"D:\\a\\"}, {u"D:\\nothing", u"D:\\"},
               // Longer than the old 260-character buffers.
               {u"D:\\a\\" + std::u16string(300, u'x') + u"\\y", u"D:\\a\\"}};
  for (const auto& c : cases) {
    control_->SetDirPath(c.given);
    EXPECT_EQ(control_->GetDirPath(), c.shown) << Ansi(c.given);
  }
  char log[4096] = {};
  // One byte less than the buffer is offered, so the zero it was filled with still ends the text.
  ZkGetUiLog(log, sizeof log - 1);
  EXPECT_STREQ(log, "");  // no box, and the file was not opened

  // A drive whose folder is missing: the "Error" box, then "c:\".
  ZkQueueBoxAnswer(IDOK);
  control_->SetDirPath(u"e:\\x\\");
  EXPECT_EQ(control_->GetDirPath(), u"c:\\");
  ZkGetUiLog(log, sizeof log - 1);
  const std::string shown = log;
  // Only the beginning of the message is compared; what follows "E: " is left open.
  EXPECT_NE(shown.find("box caption=\"Error\" text=\"E: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("style=0x00000010"), std::string::npos) << shown;
}

}  // namespace
}  // namespace fstest

namespace fstest {
namespace {

TEST(SplitterBarFace, BorderFaceAndHighlightHaveTheirColours) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made to match the screen, because one made to match the fresh memory DC would be
  // monochrome and lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 20);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  CSplitterBar::Paint(dc, RECT{0, 0, 8, 20});
  // The highlight is probed along the top row, at (1,1) and (6,1), and at the foot of the left
  // column, at (1,18). The face colour at (6,18) shows that it does not run round the opposite
  // corner.
  const struct {
    int x, y;
    COLORREF colour;
  } pixels[] = {{0, 0, RGB(85, 85, 85)},   {7, 19, RGB(85, 85, 85)},   {1, 18, RGB(255, 255, 255)},
                {1, 1, RGB(255, 255, 255)}, {6, 1, RGB(255, 255, 255)}, {4, 10, RGB(192, 192, 192)},
                {6, 18, RGB(192, 192, 192)}};
  for (const auto& p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(Window, EnteringAFolderSelectsItsParentEntryAndLeavingSelectsTheFolderLeft) {
  Activate(0, u"D:\\a\\");
  const int b = IndexOf("b");
  ASSERT_GE(b, 0);
  List().SetItemState(b, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(control_->ActivateListSelection());
  EXPECT_EQ(control_->GetDirPath(), u"D:\\a\\b\\");
  ASSERT_EQ(IndexOf("[..]"), 0);
  // With "[..]" selected on entry, activating the selection a second time leads straight back up.
  EXPECT_EQ(List().GetItemState(0, LVIS_SELECTED), UINT(LVIS_SELECTED));
  EXPECT_TRUE(control_->ActivateListSelection());
  EXPECT_EQ(control_->GetDirPath(), u"D:\\a\\");
  // The index is looked up again, because the list was refilled twice since b was first found.
  const int left = IndexOf("b");
  ASSERT_GE(left, 0);
  EXPECT_EQ(List().GetItemState(left, LVIS_SELECTED), UINT(LVIS_SELECTED));
  EXPECT_EQ(List().GetSelectedCount(), 1u);

  // A file goes to the container, unless the shell is to open it.
  List().SetItemState(-1, 0, LVIS_SELECTED);
  List().SetItemState(IndexOf("one.txt"), LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(control_->ActivateListSelection());
  ASSERT_EQ(events_.Of(kOnLDblclkList).size(), 1u);
  EXPECT_EQ(events_.Of(kOnLDblclkList)[0].text, u"D:\\a\\one.txt");
  control_->SetExecute(TRUE);
  EXPECT_FALSE(control_->ActivateListSelection());
}

TEST_F(Window, PathBoxEntriesAreIndentedByTheirDepth) {
  Activate(0, u"D:\\a\\b\\");
  CPathComboBox& box = control_->PathBox();
  const int icon = GetSystemMetrics(SM_CXSMICON);
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 18);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int depth = 0; depth <= 2; ++depth) {
    // The current entry is "D:\a\b\" at depth 2, so depth 0 lies two entries before it and depth 1
    // one before.
    const int index = box.GetCurSel() - (2 - depth);
    // Each entry is drawn twice: as a line of the dropped list, and as the closed box's own field.
    for (UINT face : {0u, UINT(ODS_COMBOBOXEDIT)}) {
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_COMBOBOX;
      item.itemID = UINT(index);
      item.itemState = face;
      item.hDC = dc;
      item.rcItem = RECT{0, 0, 300, 18};
      item.itemData = box.GetItemData(index);
      // The log is emptied before each drawing, so entry 0 is the text just drawn.
      ZkTextLogReset(TRUE);
      box.DrawItem(&item);
      ZkTextLogEntry entry;
      ASSERT_TRUE(ZkTextLogGet(0, &entry));
      // Only the dropped list is indented. With icons 16 wide, depth 2 puts the text at 32 + 16 +
      // 6 = 54 there, but at 22 in the closed box.
      const int indent = face ? 0 : depth * icon;
      EXPECT_EQ(entry.reference.x, indent + icon + 6) << depth << " " << face;
    }
  }
  ZkTextLogReset(FALSE);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  // The dropped list is wide enough for the widest entry and the box.
  RECT own;
  box.GetWindowRect(&own);
  EXPECT_GE(box.NeededDropWidth(), own.right - own.left + 5);
}

}  // namespace
}  // namespace fstest

namespace fstest {
namespace {

TEST_F(Window, TabMovesBetweenListAndTreeAndEnterOpensTheSelectedFolder) {
  Activate(2, u"D:\\a\\");
  HWND list = List().m_hWnd, tree = control_->Tree().Window()->m_hWnd;
  // Hands a key message straight to PreTranslateMessage and returns whether the control used it
  // up; nothing is dispatched afterwards.
  const auto key = [&](HWND to, UINT vk) {
    MSG msg{to, WM_KEYDOWN, vk, 0, 0, {0, 0}};
    return control_->PreTranslateMessage(&msg);
  };
  ::SetFocus(list);
  EXPECT_FALSE(key(list, VK_TAB));  // the key goes on its way
  EXPECT_EQ(GetFocus(), tree);
  EXPECT_TRUE(key(tree, VK_TAB));
  EXPECT_EQ(GetFocus(), list);

  List().SetItemState(IndexOf("b"), LVIS_SELECTED, LVIS_SELECTED);
  // Enter acts on the list's selection and is used up, unlike the Tab pressed there.
  EXPECT_TRUE(key(list, VK_RETURN));
  EXPECT_EQ(control_->GetDirPath(), u"D:\\a\\b\\");
}

}  // namespace
}  // namespace fstest

namespace fstest {
namespace {

TEST_F(Window, DraggingTheBarWithTheMouseMovesThePanes) {
  Activate(2, u"D:\\");
  const RECT before = Placed(control_->SplitterBar());
  // The press lands one pixel inside the bar, and the target lies 60 to the left of the bar's old
  // edge. Injected mouse positions are screen coordinates, so both points are converted.
  POINT on{before.left + 1, before.top + 10}, to{before.left - 60, before.top + 10};
  ::ClientToScreen(control_->m_hWnd, &on);
  ::ClientToScreen(control_->m_hWnd, &to);
  ZkInjectMouseMove(on.x, on.y);
  // Every injected step is pumped on its own, so that the press, the move and the release are
  // handled one after the other.
  ZkPumpMessages();
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkPumpMessages();
  ZkInjectMouseMove(to.x, to.y);
  ZkPumpMessages();
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  const RECT after = Placed(control_->SplitterBar());
  // The bar centres itself on the mouse. From 150 with a splitter 4 wide it should end near 150 -
  // 60 - 2 = 88, with one pixel allowed for rounding.
  EXPECT_NEAR(after.left, before.left - 60 - control_->SplitterWidth() / 2, 1);
  EXPECT_EQ(Placed(*control_->List().Window()).left, after.left + control_->SplitterWidth());
  // The release must also give up the mouse capture, or later mouse input would still go to the
  // bar.
  EXPECT_EQ(GetCapture(), HWND(0));
}

TEST_F(Window, TheDroppedPathListFitsItsWidestEntry) {
  const std::string deep = std::string(60, 'w');
  // The folder has to exist before the activation, since a missing one would give way to its
  // nearest existing ancestor.
  mkdir((drive_ / "a/" + deep).c_str(), 0755);
  Activate(0, u"D:\\a\\" + Wide(deep) + u"\\");
  CPathComboBox& box = control_->PathBox();
  HDC dc = GetDC(box.m_hWnd);
  // The text is measured in the box's own font, as another font would give a different width.
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)box.SendMessage(WM_GETFONT, 0, 0));
  const std::string shown = "D:\\a\\" + deep;
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, shown.c_str(), int(shown.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(box.m_hWnd, dc);
  RECT own;
  box.GetWindowRect(&own);
  // This guards the next check: the entry must need more room than the box itself has, or the
  // box's width would decide the result.
  ASSERT_GT(size.cx + 2 * 18 + 36, own.right - own.left);
  // A text 500 pixels wide would ask for 500 + 36 + 36 + 5 = 577.
  EXPECT_EQ(box.NeededDropWidth(), size.cx + 2 * 18 + 36 + 5);
  // The figure must also have reached the combo box, not just be what the method returns.
  EXPECT_EQ(box.SendMessage(CB_GETDROPPEDWIDTH, 0, 0), size.cx + 2 * 18 + 36 + 5);
}

}  // namespace
}  // namespace fstest

namespace fstest {
namespace {

TEST_F(Window, ColumnsAreMeasuredRenamedAddedAndItemsFound) {
  control_->SetListViewState(1);
  Activate(0, u"D:\\a\\");
  RECT client;
  List().GetClientRect(&client);
  List().SetColumnWidth(kColumnSize, client.right / 4);
  // MeasureColumn gives the width as a fraction of the client. The expected value divides the
  // truncated quarter again, since 86 of 346 is not exactly 0.25.
  EXPECT_DOUBLE_EQ(control_->MeasureColumn(kColumnSize), double(client.right / 4) / client.right);
  control_->SetColumnName(kColumnType, u"Kind", true);
  char header[32] = {};
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT;
  column.pszText = header;
  column.cchTextMax = sizeof header;
  ASSERT_TRUE(List().GetColumn(kColumnType, &column));
  EXPECT_STREQ(header, "Kind");
  control_->AddColumn(u"Owner", 0.25);
  // The new column is the fifth, index 4. Added to an active control it gets its full rounded
  // share, for example 88 of a client 350 wide.
  EXPECT_EQ(List().GetColumnWidth(4), int(client.right * 0.25 + 0.5));

  // "TW" finds "two.txt", so the beginning of a name is enough and case does not matter. "zz"
  // comes last, after a hit, to show that a miss clears the earlier selection.
  const struct {
    const char16_t* text;
    const char* found;  // null: none
  } finds[] = {{u"TW", "two.txt"}, {u"thr", "three.doc"}, {u"zz", nullptr}};
  for (const auto& f : finds) {
    EXPECT_EQ(control_->FindText(f.text) != FALSE, f.found != nullptr) << Ansi(f.text);
    if (!f.found) {
      EXPECT_EQ(List().GetSelectedCount(), 0u);
      continue;
    }
    EXPECT_EQ(List().GetSelectedCount(), 1u);
    EXPECT_EQ(List().GetItemState(IndexOf(f.found), LVIS_SELECTED), UINT(LVIS_SELECTED));
  }
}

}  // namespace
}  // namespace fstest
