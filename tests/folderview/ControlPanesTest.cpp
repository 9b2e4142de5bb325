// The control with its real panes on real files: the tree's choice read by
// the list, the new-folder button, opening a file, a folder deleted while
// shown, the menus of both views and drops onto the list, also when the
// list goes in the middle of a drag.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "ControlWindowSupport.h"
#include "PathText.h"
#include "ViewDragDrop.h"
#include "resource.h"
#include "platform/afxctlcommon.h"

namespace fstest {
namespace {

// Pumps (on the real clock) until the condition holds, at most 15 s.
template <typename Condition>
bool PumpUntil(Condition condition) {
  // Bounded by the clock, not by rounds: on a loaded machine the watcher
  // threads are late and each round's sleep runs long.
  const DWORD start = GetTickCount();
  do {
    ZkPumpMessages();
    if (condition()) return true;
    Sleep(20);
  } while (GetTickCount() - start < 15000);
  return condition();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Panes : public Window {
 protected:
  bool Exists(const std::string& relative) {
    struct stat st;
    return stat((drive_ / relative).c_str(), &st) == 0;
  }
  CTreeCtrl& Tree() { return static_cast<CTreeCtrl&>(*control_->Tree().Window()); }
  // The middle of an entry's label, in screen coordinates.
  POINT LabelOf(int item) {
    RECT r{};
    List().GetItemRect(item, &r, LVIR_LABEL);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(List().m_hWnd, &p);
    return p;
  }
  void Select(const char* name) {
    List().SetItemState(-1, 0, LVIS_SELECTED);
    List().SetItemState(IndexOf(name), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Lets the selection settle into its events (timer 1, 10 ms).
  void Settle() {
    for (int i = 0; i < 10; ++i) {
      Sleep(15);
      ZkPumpMessages();
    }
  }
};

TEST_F(Panes, TheTreesUpperCasedChoiceIsReadAndReportedAsTheDiskSpellsIt) {
  Activate(2, u"D:\\");
  control_->Tree().SetCurrentPath(u"d:\\a");
  ASSERT_TRUE(PumpUntil([&] { return IndexOf("one.txt") >= 0; }));
  EXPECT_EQ(control_->GetDirPath(), u"D:\\A\\");
  EXPECT_EQ(events_.Of(kOnSelectedDir).back().text, u"D:\\A\\");
  EXPECT_EQ(Ansi(control_->Tree().GetCurrentPath()), "D:\\A");
  // The tree's texts are the shell's display names.
  HTREEITEM a = Tree().GetSelectedItem();
  EXPECT_EQ(Tree().GetItemText(a), "a");
  const std::string drive = Tree().GetItemText(Tree().GetParentItem(a));
  EXPECT_EQ(drive.substr(drive.size() - 5), " (D:)") << drive;
  Select("one.txt");
  Settle();
  ASSERT_FALSE(events_.Of(kOnSelectedFiles).empty());
  EXPECT_EQ(events_.Of(kOnSelectedFiles).back().text, u"D:\\a\\one.txt");
  EXPECT_EQ(control_->GetSelection(), u"D:\\a\\one.txt");
}

TEST_F(Panes, TheNewFolderButtonMakesAFolderShownSelectedWithItsNameInEdit) {
  Activate(0, u"D:\\a\\");
  for (const char* made : {"New Folder", "New Folder (2)"}) {
    control_->SendMessage(WM_COMMAND, ID_NEW_FOLDER, 0);
    EXPECT_TRUE(Exists(std::string("a/") + made)) << made;
    ASSERT_TRUE(PumpUntil([&] { return IndexOf(made) >= 0 && List().GetEditControl(); })) << made;
    EXPECT_EQ(List().GetItemState(IndexOf(made), LVIS_SELECTED), UINT(LVIS_SELECTED));
    EXPECT_TRUE(control_->List().IsEditingLabel());
    // Esc ends the edit without a rename.
    SendMessageA(List().GetEditControl(), WM_KEYDOWN, VK_ESCAPE, 0);
    ZkPumpMessages();
    EXPECT_TRUE(Exists(std::string("a/") + made));
  }
}

TEST_F(Panes, EnterOnAFileReportsItOrWithExecuteOpensIt) {
  const std::string record = drive_ / "launched";
  const char* before = getenv("ZELK_SHELL_RECORD");
  const std::string kept = before ? before : "";
  setenv("ZELK_SHELL_RECORD", record.c_str(), 1);
  Activate(0, u"D:\\a\\");
  const struct {
    BOOL execute;
    size_t reports;  // OnLDblclkList so far
    bool opened;
  } cases[] = {{FALSE, 1, false}, {TRUE, 1, true}};
  for (const auto& c : cases) {
    control_->SetExecute(c.execute);
    Select("one.txt");
    ::SetFocus(List().m_hWnd);
    MSG enter{List().m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(control_->PreTranslateMessage(&enter));
    ZkPumpMessages();
    EXPECT_EQ(events_.Of(kOnLDblclkList).size(), c.reports) << c.execute;
    EXPECT_EQ(ReadAll(record).find(drive_ / "a/one.txt") != std::string::npos, c.opened) << c.execute;
  }
  EXPECT_EQ(events_.Of(kOnLDblclkList).back().text, u"D:\\a\\one.txt");
  if (before)
    setenv("ZELK_SHELL_RECORD", kept.c_str(), 1);
  else
    unsetenv("ZELK_SHELL_RECORD");
}

TEST_F(Panes, TheShownFolderDeletedOutsideGivesWayToItsDeepestExistingAncestor) {
  mkdir((drive_ / "a/b/c").c_str(), 0755);
  Activate(0, u"D:\\a\\b\\c");
  ASSERT_EQ(control_->GetDirPath(), u"D:\\a\\b\\c\\");
  ASSERT_EQ(rmdir((drive_ / "a/b/c").c_str()), 0);
  ASSERT_EQ(rmdir((drive_ / "a/b").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return control_->GetDirPath() == u"D:\\a\\"; })) << Ansi(control_->GetDirPath());
  EXPECT_GE(IndexOf("one.txt"), 0);
}

TEST_F(Panes, TheListsMenuOffersTheContainersCaptionsFirstAndFiresTheChosenOne) {
  control_->SetMenuItems(u"Mail,Print");
  Activate(0, u"D:\\a\\");
  Select("one.txt");
  const POINT at = LabelOf(IndexOf("one.txt"));
  ZkInjectMouseMove(at.x, at.y);
  ZkPumpMessages();
  // The shell numbers a single file's items 1 to 6 (rename last): "Mail"
  // is 7 and stands second, below "Print".
  ZkQueueMenuAnswer(7);
  ZkInjectMouseButton(VK_RBUTTON, TRUE);
  ZkInjectMouseButton(VK_RBUTTON, FALSE);
  ZkPumpMessages();
  ASSERT_EQ(events_.Of(kOnExecUserAction).size(), 1u);
  EXPECT_EQ(events_.Of(kOnExecUserAction)[0].text, u"Mail");
  ZkClearAnswers();
}

TEST_F(Panes, TheTreesMenuExpandsAFolderInPlaceOfOpeningIt) {
  Activate(2, u"D:\\");
  control_->Tree().SetCurrentPath(u"D:\\a");
  ZkPumpMessages();
  HTREEITEM a = Tree().GetSelectedItem();
  ASSERT_TRUE(a);
  Tree().Expand(a, TVE_COLLAPSE);
  RECT r{};
  Tree().GetItemRect(a, &r, TRUE);
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ::ClientToScreen(Tree().m_hWnd, &at);
  ZkInjectMouseMove(at.x, at.y);
  ZkPumpMessages();
  ZkQueueMenuAnswer(1);  // the shell's "open", shown as "Expand"
  ZkInjectMouseButton(VK_RBUTTON, TRUE);
  ZkInjectMouseButton(VK_RBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_TRUE(Tree().GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED);
  ZkClearAnswers();
}

// Plays a drag over the points, then releases; `midway` runs once the
// pointer has reached the point of that index.
class ScriptedSource : public COleDropSource {
 public:
  SCODE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (keys & MK_LBUTTON) {
      if (next == midwayAt && midway) midway();
      if (next < moves.size()) {
        ZkInjectMouseMove(moves[next].x, moves[next].y);
        ++next;
      } else {
        ZkInjectMouseButton(VK_LBUTTON, FALSE);
      }
      return S_OK;
    }
    return COleDropSource::QueryContinueDrag(escape, keys);
  }
  std::vector<POINT> moves;
  size_t next = 0;
  size_t midwayAt = 0;
  std::function<void()> midway;
};

TEST_F(Panes, AFileDroppedOnAFolderOfEitherViewIsCopiedButNotOnceTheViewWentMidDrag) {
  Activate(2, u"D:\\a\\");
  SetActiveWindow(parent_.m_hWnd);
  HTREEITEM a = Tree().GetSelectedItem();
  ASSERT_EQ(Tree().GetItemText(a), "a");
  RECT label{};
  Tree().GetItemRect(a, &label, TRUE);
  POINT onTree{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
  ::ClientToScreen(Tree().m_hWnd, &onTree);
  const POINT onList = LabelOf(IndexOf("b"));
  const struct {
    POINT target;
    CWnd* view;        // destroyed mid-drag when set
    const char* copy;  // where the copy lands, null for nowhere
  } cases[] = {{onList, nullptr, "a/b/top.txt"}, {onTree, nullptr, "a/top.txt"}, {onTree, &Tree(), nullptr},
               {onList, &List(), nullptr}};
  for (const auto& c : cases) {
    unlink((drive_ / "a/b/top.txt").c_str());
    unlink((drive_ / "a/top.txt").c_str());
    ZkInjectMouseMove(c.target.x - 3, c.target.y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkPumpMessages();
    ScriptedSource script;
    script.moves = {POINT{c.target.x - 1, c.target.y}, c.target, POINT{c.target.x + 1, c.target.y}};
    script.midwayAt = 2;
    if (c.view) script.midway = [&] { ::DestroyWindow(c.view->m_hWnd); };
    COleDataSource source;
    EXPECT_EQ(folderscout::StartFileDrag(source, "D:\\top.txt", &script), c.copy ? DROPEFFECT_COPY : DROPEFFECT_NONE)
        << (c.copy ? c.copy : "gone");
    EXPECT_EQ(Exists("a/b/top.txt"), c.copy && std::string(c.copy) == "a/b/top.txt");
    EXPECT_EQ(Exists("a/top.txt"), c.copy && std::string(c.copy) == "a/top.txt");
    EXPECT_TRUE(Exists("top.txt"));
    ZkResetInput();
  }
}

// Presses at `from` and moves past the drag distance: the view starts its
// drag, whose loop then plays the UI steps: to `to`, and a click there that
// releases the button over it.
void DragWithTheMouse(POINT from, POINT to, const std::string& steps) {
  std::ofstream(steps) << "move " << to.x << " " << to.y << "\nclick " << to.x << " " << to.y << "\n";
  ASSERT_EQ(ZkLoadUiScript(steps.c_str()), 0);
  ZkInjectMouseMove(from.x, from.y);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkPumpMessages();
  ZkInjectMouseMove(from.x + 12, from.y);
  ZkPumpMessages();
  ZkResetInput();
}

TEST_F(Panes, DragsStartInEitherViewAndDropInTheOther) {
  Activate(2, u"D:\\a\\");
  SetActiveWindow(parent_.m_hWnd);
  const std::string steps = drive_ / "steps";
  // A file of the list onto the drive in the tree: copied to the drive.
  // (A press on a tree folder selects it, and the list follows, so the
  // tree's drags here end in the tree.)
  HTREEITEM a = Tree().GetSelectedItem();
  HTREEITEM drive = Tree().GetParentItem(a);
  ASSERT_TRUE(drive);
  RECT label{};
  Tree().GetItemRect(drive, &label, TRUE);
  POINT onDrive{label.left + 4, (label.top + label.bottom) / 2};
  ::ClientToScreen(Tree().m_hWnd, &onDrive);
  Select("one.txt");
  DragWithTheMouse(LabelOf(IndexOf("one.txt")), onDrive, steps);
  EXPECT_TRUE(Exists("one.txt"));
  EXPECT_TRUE(Exists("a/one.txt"));

  // A folder of the tree onto the drive in the tree: copied there.
  Tree().Expand(a, TVE_EXPAND);
  HTREEITEM b = Tree().GetChildItem(a);
  ASSERT_TRUE(b);
  Tree().GetItemRect(b, &label, TRUE);
  POINT onB{label.left + 3, (label.top + label.bottom) / 2};
  ::ClientToScreen(Tree().m_hWnd, &onB);
  DragWithTheMouse(onB, onDrive, steps);
  EXPECT_TRUE(Exists("b"));
  EXPECT_TRUE(Exists("a/b"));
}

}  // namespace
}  // namespace fstest
