// Drag and drop of the views on a temporary drive: the drop block's bytes,
// the list's and the tree's refusals and highlight, drops copying and with
// Shift moving (onto "[..]" into the parent), and the drop target's
// messages, also after its view went away in the middle of a drag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ViewDragDrop.h"
#include "ViewsTestSupport.h"
#include "platform/winfileop.h"

namespace {

using namespace folderscout;

std::string BytesOf(HGLOBAL h) {
  // The length comes from GlobalSize, since the block contains zeros that would end an ordinary C
  // string early.
  std::string out((const char*)GlobalLock(h), GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

// The caller owns the block and frees it with GlobalFree; the handlers below only read it.
HDROP Drop(const std::string& paths) { return (HDROP)MakeDropFilesBlock(paths, POINT{0, 0}); }

TEST(DropFilesBlock, HoldsTheHeaderAndTheZeroSeparatedPaths) {
  HGLOBAL block = MakeDropFilesBlock("C:\\a,C:\\bc", POINT{5, 7});
  // The length is given because the literal contains zeros. It adds up to 32: a header of 20 bytes
  // (the leading 0x14 is that offset), 5 for the first path with its zero, 6 for the second, and 1
  // to end the list. The 5 and 7 are the point passed in.
  const std::string expected("\x14\0\0\0\x05\0\0\0\x07\0\0\0\x01\0\0\0\0\0\0\0C:\\a\0C:\\bc\0\0", 32);
  EXPECT_EQ(BytesOf(block), expected);
  EXPECT_EQ(DroppedPaths((HDROP)block), (std::vector<std::string>{"C:\\a", "C:\\bc"}));
  GlobalFree(block);
}

TEST(DropFilesBlock, ReadsPathsLongerThanTheOldBufferLimit) {
  // The path has 403 characters, well above the 260 of MAX_PATH.
  const std::string longPath = "D:\\" + std::string(400, 'n');
  HDROP drop = Drop(longPath);
  EXPECT_EQ(DroppedPaths(drop), std::vector<std::string>{longPath});
  GlobalFree(drop);
}

class HighlightRecorder : public ListDropOwner {
 public:
  std::string CurrentFolder() override { return "D:\\src\\"; }
  bool IsFolderItem(int item) override { return item <= 1; }  // "[..]" and "dir"
  // Only the last state of each item is kept. An item that was never touched has no entry, which
  // differs from one that was lit and then cleared.
  void SetDropHighlight(int item, bool on) override { shown[item] = on; }
  std::map<int, bool> shown;
};

class ListDropTest : public viewstest::ViewsTest {
 protected:
  HighlightRecorder owner_;
};

TEST_F(ListDropTest, RefusesDropsOntoTheirOwnFolderAndFoldersOntoThemselves) {
  ListDropHandler handler(list_, parent_, &owner_);
  // A point below the last item, where a drop means the current folder.
  const POINT background = {100, 280};
  // A drop is aimed at the folder under the point, or at the current folder when there is a file
  // or nothing there. It is refused if the dropped path is that folder or already lies in it:
  // D:\src\a.txt on the background is aimed at D:\src, where it is, but D:\dest can go there.
  const struct {
    const char* paths;
    POINT at;
    BOOL answer;
    int highlight;
  } cases[] = {
      {"D:\\src\\a.txt", background, FALSE, -1},           // its own folder
      {"D:\\src\\a.txt", ListLabel(2), FALSE, -1},         // a file item is the folder too
      {"D:\\src\\a.txt,D:\\src\\b.txt", ListLabel(1), TRUE, 1},
      {"D:\\src\\dir", ListLabel(1), FALSE, -1},           // a folder onto itself
      {"D:\\src\\dir\\inner.txt", ListLabel(1), FALSE, -1},  // into where it is
      {"D:\\dest", background, TRUE, -1},
      {"D:\\src\\a.txt", ListLabel(0), TRUE, -1},           // "[..]": into the parent, no highlight
      {"D:\\dest", ListLabel(0), FALSE, -1},               // already in the parent
  };
  for (const auto& c : cases) {
    HDROP drop = Drop(c.paths);
    EXPECT_EQ(handler.DragOver(drop, c.at), c.answer) << c.paths << " at " << c.at.x << "," << c.at.y;
    EXPECT_EQ(handler.Highlight(), c.highlight) << c.paths;
    // Clears the highlight so that each row starts without one left over from the row before.
    handler.DragLeave();
    GlobalFree(drop);
  }
  // Item 0 is missing from the map: the accepted drop on "[..]" never asked for a highlight.
  EXPECT_EQ(owner_.shown, (std::map<int, bool>{{1, false}}));  // shown once, then cleared
}

TEST_F(ListDropTest, DropsCopyOntoAFolderMoveWithShiftAndGoToTheParentOnTheParentItem) {
  ListDropHandler handler(list_, parent_, &owner_);
  const std::string outside = root_ + "/dest/x.txt";
  WriteFile(outside, "x");

  HDROP drop = Drop("D:\\dest\\x.txt");
  // DropFiles is called without a DragOver before it, so it has to find the target from the point
  // itself. Item 1 is "dir", and a copy leaves the source in place.
  handler.DropFiles(FO_COPY, drop, ListLabel(1));
  EXPECT_TRUE(Exists("src/dir/x.txt"));
  EXPECT_TRUE(Exists("dest/x.txt"));
  // The same block is used again, which works because DropFiles does not free it. On "[..]" the
  // target is the parent of D:\src, the root of the drive.
  handler.DropFiles(FO_MOVE, drop, ListLabel(0));
  EXPECT_TRUE(Exists("x.txt"));
  EXPECT_FALSE(Exists("dest/x.txt"));
  GlobalFree(drop);

  // The file has moved, so the old block names a path that is gone and a new one is needed.
  drop = Drop("D:\\x.txt");
  handler.DropFiles(FO_MOVE, drop, POINT{100, 280});
  EXPECT_TRUE(Exists("src/x.txt"));
  EXPECT_FALSE(Exists("x.txt"));
  GlobalFree(drop);
}

class TreeDropTest : public viewstest::ViewsTest {};

TEST_F(TreeDropTest, TakesDropsOnALabelOtherThanTheDroppedFolderOrItsParent) {
  TreeDropHandler handler(tree_, parent_, &PathOf, &paths_);
  POINT offLabel = TreeLabel(destItem_);
  // Same row but to the right of the text: unlike the list's background, this is no target at all.
  offLabel.x = 190;
  // For D:\src\a.txt the "dest" label is a new place, while "src" is the folder it is already in;
  // D:\dest cannot go into itself. The last two points hit no label.
  const struct {
    const char* paths;
    POINT at;
    BOOL answer;
  } cases[] = {
      {"D:\\src\\a.txt", TreeLabel(destItem_), TRUE},
      {"D:\\src\\a.txt", TreeLabel(srcItem_), FALSE},
      {"D:\\dest", TreeLabel(destItem_), FALSE},
      {"D:\\src\\a.txt", offLabel, FALSE},
      {"D:\\src\\a.txt", POINT{100, 290}, FALSE},
  };
  for (const auto& c : cases) {
    HDROP drop = Drop(c.paths);
    EXPECT_EQ(handler.DragOver(drop, c.at), c.answer) << c.paths << " at " << c.at.x << "," << c.at.y;
    GlobalFree(drop);
  }

  HDROP drop = Drop("D:\\src\\a.txt");
  handler.DropFiles(FO_MOVE, drop, TreeLabel(destItem_));
  EXPECT_TRUE(Exists("dest/a.txt"));
  EXPECT_FALSE(Exists("src/a.txt"));
  GlobalFree(drop);
}

// A view that answers UM_DRAGOVER with what it was told and records the
// messages it got.
struct ViewRecord {
  std::vector<UINT> messages;
  std::vector<WPARAM> operations;
  LRESULT overAnswer = TRUE;
};
// A window procedure is a plain function without a fixture, so the current test's record is
// reached through this pointer. While it is null, messages get the default handling.
ViewRecord* g_view = nullptr;

LRESULT CALLBACK RecordingView(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_view && (message == UM_DRAGOVER || message == UM_DRAGLEAVE || message == UM_DROPFILES)) {
    g_view->messages.push_back(message);
    // The wParam of UM_DROPFILES carries the file operation, FO_COPY or FO_MOVE.
    if (message == UM_DROPFILES) g_view->operations.push_back(wParam);
    return message == UM_DRAGOVER ? g_view->overAnswer : 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class DropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window class stays registered for the whole process, and registering the name again would
    // fail, so the flag outlives the single test.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = RecordingView;
      wc.lpszClassName = "DropTargetTestView";
      RegisterClassA(&wc);
      registered = true;
    }
    g_view = &record_;
    view_ = CreateWindowExA(0, "DropTargetTestView", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    // The data source takes over the block, so the test does not free it.
    source_.CacheGlobalData(CF_HDROP, MakeDropFilesBlock("D:\\a.txt", POINT{0, 0}));
    data_ = source_.GetDataObject();
  }
  void TearDown() override {
    data_->Release();
    // A test may already have destroyed the view itself.
    if (IsWindow(view_)) DestroyWindow(view_);
    g_view = nullptr;
  }
  ViewRecord record_;
  HWND view_ = 0;
  COleDataSource source_;
  IDataObject* data_ = nullptr;
};

TEST_F(DropTargetTest, CopiesOrWithShiftMovesWhatTheViewTakes) {
  CShellDropTarget* target = CShellDropTarget::Create(view_);
  ASSERT_NE(target, nullptr);
  // Create has registered the target for the window already, which is why a second registration is
  // turned down.
  EXPECT_EQ(RegisterDragDrop(view_, target), DRAGDROP_E_ALREADYREGISTERED);
  const DWORD allowed = kFileDragEffects;
  const struct {
    DWORD keys;
    LRESULT viewAnswer;
    DWORD effect;
  } cases[] = {
      {MK_LBUTTON, TRUE, DROPEFFECT_COPY},
      {MK_LBUTTON | MK_SHIFT, TRUE, DROPEFFECT_MOVE},
      {MK_LBUTTON, FALSE, DROPEFFECT_NONE},
  };
  for (const auto& c : cases) {
    record_.overAnswer = c.viewAnswer;
    DWORD effect = allowed;
    target->DragEnter(data_, c.keys, POINTL{1, 1}, &effect);
    // DragEnter answers from the keys alone and does not ask the view. In the third row it still
    // says copy, although the view refuses in the DragOver that follows.
    EXPECT_EQ(effect, (c.keys & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
    // The effect is both input and output: it goes in as what the source allows and comes back as
    // the choice, so it must be reset before each call.
    effect = allowed;
    target->DragOver(c.keys, POINTL{2, 2}, &effect);
    EXPECT_EQ(effect, c.effect) << c.keys;
    target->DragLeave();
  }
  DWORD effect = allowed;
  // The view's answer is still FALSE from the last row, yet the drop is delivered: Drop does not
  // ask again but sends UM_DROPFILES with the operation that the keys give.
  target->Drop(data_, MK_SHIFT, POINTL{2, 2}, &effect);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_EQ(record_.operations, std::vector<WPARAM>{FO_MOVE});
  // Three rows give one UM_DRAGOVER and one UM_DRAGLEAVE each, and the final drop adds one
  // message. DragEnter adds none.
  EXPECT_EQ(record_.messages, (std::vector<UINT>{UM_DRAGOVER, UM_DRAGLEAVE, UM_DRAGOVER, UM_DRAGLEAVE, UM_DRAGOVER,
                                                 UM_DRAGLEAVE, UM_DROPFILES}));
  target->Detach();
}

TEST_F(DropTargetTest, OutlivesItsViewWhileADragHoldsIt) {
  CShellDropTarget* target = CShellDropTarget::Create(view_);
  ASSERT_NE(target, nullptr);
  target->AddRef();  // the drag's reference
  DWORD effect = kFileDragEffects;
  target->DragEnter(data_, MK_LBUTTON, POINTL{1, 1}, &effect);
  target->Detach();  // the view goes while the pointer is over it
  DestroyWindow(view_);
  effect = kFileDragEffects;
  // From here on the target has no view, so it must answer "none" itself and send nothing to the
  // destroyed window.
  target->DragOver(MK_LBUTTON, POINTL{2, 2}, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = kFileDragEffects;
  target->Drop(data_, MK_LBUTTON, POINTL{2, 2}, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(record_.messages, std::vector<UINT>{});
  // A count of 0 shows that Detach gave up the view's reference and that the drag's was the last.
  // The target must not be used after this.
  EXPECT_EQ(target->Release(), 0u);
}

}  // namespace

namespace {

// Plays a drag: moves to each point in turn while the button is held, then
// releases it.
class ScriptedSource : public COleDropSource {
 public:
  // The drag loop asks here repeatedly, and each call injects one step, so the loop can handle it
  // before the next. With two points, the first two calls move, the third releases the button, and
  // the fourth sees it up and lets the base class decide on the drop.
  SCODE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (keys & MK_LBUTTON) {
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
  // Never set back, so a script serves for one drag only.
  size_t next = 0;
};

folderscout::ListDropHandler* g_listHandler = nullptr;
WNDPROC g_listProc = nullptr;

LRESULT CALLBACK ListWithDrops(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_listHandler && (message == folderscout::UM_DRAGOVER || message == folderscout::UM_DRAGLEAVE ||
                        message == folderscout::UM_DROPFILES))
    return g_listHandler->OnMessage(message, wParam, lParam);
  // Everything but the three drag messages goes to the list's own procedure, which keeps it
  // working as a normal list view.
  return CallWindowProcA(g_listProc, hwnd, message, wParam, lParam);
}

class ListDragTest : public viewstest::ViewsTest {
 protected:
  void SetUp() override {
    viewstest::ViewsTest::SetUp();
    SetActiveWindow(parent_);
    handler_ = new folderscout::ListDropHandler(list_, parent_, &owner_);
    g_listHandler = handler_;
    // From here the list answers the drag messages through the handler, which therefore has to be
    // set before. The target comes last, as it passes drags on as these messages.
    g_listProc = (WNDPROC)SetWindowLongPtrA(list_, GWLP_WNDPROC, (LONG_PTR)ListWithDrops);
    target_ = folderscout::CShellDropTarget::Create(list_);
  }
  void TearDown() override {
    // The target goes first so that no further drag reaches the list. The global pointer is then
    // cleared before the handler is deleted, because the list keeps the replaced procedure until
    // the base destroys it.
    if (target_) target_->Detach();
    g_listHandler = nullptr;
    delete handler_;
    // DragSelection leaves Shift pressed, and the next test would turn its copies into moves.
    ZkInjectKey(VK_SHIFT, FALSE);
    ZkResetInput();
    viewstest::ViewsTest::TearDown();
  }
  // Drags the selection of the list from item 2's label to `to`.
  DROPEFFECT DragSelection(POINT to, bool shift) {
    const POINT from = ListLabel(2);
    ZkInjectMouseMove(from.x, from.y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    // The press is handled before Shift goes down, since a Shift click in a list view extends the
    // selection.
    ZkPumpMessages();
    if (shift) ZkInjectKey(VK_SHIFT, TRUE);
    ZkPumpMessages();
    ScriptedSource script;
    // The short first step takes the pointer away from where the button went down, so that the
    // drag begins before it reaches the target.
    script.moves = {POINT{from.x + 5, from.y + 5}, to};
    COleDataSource source;
    // The folder is given without its final backslash here and with it elsewhere; both forms must
    // lead to the right paths.
    return folderscout::StartFileDrag(source, folderscout::ListSelectionPaths(list_, "D:\\src"), &script);
  }
  void Select(int item) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    // Only adds to the selection; items selected earlier stay selected.
    SendMessageA(list_, LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&state);
  }
  HighlightRecorder owner_;
  folderscout::ListDropHandler* handler_ = nullptr;
  folderscout::CShellDropTarget* target_ = nullptr;
};

TEST_F(ListDragTest, SelectionDraggedOntoAFolderCopiesAndWithShiftMoves) {
  ASSERT_NE(target_, nullptr);
  Select(0);  // "[..]" is never dragged
  Select(2);
  EXPECT_EQ(folderscout::ListSelectionNames(list_), "a.txt");
  EXPECT_EQ(DragSelection(ListLabel(1), false), DROPEFFECT_COPY);
  EXPECT_TRUE(Exists("src/dir/a.txt"));
  EXPECT_TRUE(Exists("src/a.txt"));
  // A finished drop must also remove the highlight from the folder it landed on.
  EXPECT_EQ(handler_->Highlight(), -1);

  // a.txt at item 2 is still selected, so the second drag carries two files, and both must arrive
  // in the root of the drive.
  Select(3);
  EXPECT_EQ(DragSelection(ListLabel(0), true), DROPEFFECT_MOVE);
  EXPECT_TRUE(Exists("a.txt"));
  EXPECT_TRUE(Exists("b.txt"));
  EXPECT_FALSE(Exists("src/b.txt"));
}

TEST_F(ListDragTest, SelectionDroppedOnItsOwnFolderIsRefused) {
  ASSERT_NE(target_, nullptr);
  Select(2);
  EXPECT_EQ(DragSelection(POINT{100, 280}, false), DROPEFFECT_NONE);
  // Item 3 is a file, so a drop on it counts as one on the current folder, just like the
  // background.
  EXPECT_EQ(DragSelection(ListLabel(3), false), DROPEFFECT_NONE);
  EXPECT_TRUE(Exists("src/a.txt"));
}

TEST_F(TreeDropTest, DragsStartOnlyOnAFolderLabel) {
  TreeDropHandler handler(tree_, parent_, &PathOf, &paths_);
  EXPECT_EQ(handler.DragPathAt(TreeLabel(srcItem_)), "D:\\src");
  // The drive has a label too, but an empty path tells the caller that there is nothing to drag.
  EXPECT_EQ(handler.DragPathAt(TreeLabel(drive_)), "");
  EXPECT_EQ(handler.DragPathAt(POINT{100, 290}), "");
}

}  // namespace
