// The class library's drag and drop: a data source's global blocks handed
// out as copies and freed once, a drop target's callbacks in client
// coordinates with the data readable, and the standard drop source's rule.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "controls/ParentWindowSupport.h"
#include "platform/afxoledrag.h"
#include "platform/testhooks.h"

namespace {

// Puts global memory blocks into a data source, reads them back as copies and carries them through
// a simulated drag to a child window. Blocks are made from strings and turned back by size, so
// zeros inside them survive. A block given to CacheGlobalData belongs to the source from then on,
// while one fetched from a data object belongs to the caller. DoDragDrop does not return until the
// drag ends, so the drop source injects the mouse input from its own callback, and the target
// records what it hears for comparison afterwards.
HGLOBAL Block(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, bytes.size());
  memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

std::string BytesOf(HGLOBAL h) {
  // The length comes from GlobalSize, not from a terminator, because a CF_HDROP list holds zeros
  // between its names. The block stays the caller's to free.
  std::string out((const char*)GlobalLock(h), GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

TEST(AfxOleDataSource, GivesCopiesOfItsBlocksAndFreesThemOnce) {
  COleDataSource source;
  HGLOBAL block = Block("C:\\a.txt\0\0");
  source.CacheGlobalData(CF_HDROP, block);
  IDataObject* data = source.GetDataObject();

  FORMATETC asked = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&asked), S_OK);
  STGMEDIUM medium = {};
  ASSERT_EQ(data->GetData(&asked, &medium), S_OK);
  // A different handle with equal bytes: the caller may release its medium without touching the
  // source's block.
  EXPECT_NE(medium.hGlobal, block);
  EXPECT_EQ(BytesOf(medium.hGlobal), BytesOf(block));
  ReleaseStgMedium(&medium);

  // Each row departs from the accepted request in one field, namely format, medium or aspect, so
  // each error can be tied to its cause.
  const struct {
    FORMATETC format;
    HRESULT answer;
  } refused[] = {
      {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
      {{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_TYMED},
      {{CF_HDROP, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
  };
  for (const auto& r : refused) {
    FORMATETC f = r.format;
    EXPECT_EQ(data->QueryGetData(&f), r.answer) << f.cfFormat << " " << f.tymed;
    EXPECT_EQ(data->GetData(&f, &medium), r.answer);
  }

  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC listed[2] = {};
  ULONG got = 0;
  // Two were asked for and one exists, so Next fills one entry, reports a count of 1 and answers
  // S_FALSE.
  EXPECT_EQ(formats->Next(2, listed, &got), S_FALSE);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(listed[0].cfFormat, CF_HDROP);
  formats->Release();
  data->Release();

  // A format cached again frees the old block; Empty frees the rest once.
  HGLOBAL second = Block("C:\\b.txt\0\0");
  source.CacheGlobalData(CF_HDROP, second);
  // GlobalSize answers 0 for a handle that is no longer valid, which is how the test sees that the
  // block was freed.
  EXPECT_EQ(GlobalSize(block), 0u);
  source.Empty();
  EXPECT_EQ(GlobalSize(second), 0u);
  EXPECT_EQ(source.GetDataObject()->QueryGetData(&asked), DV_E_FORMATETC);
}

TEST(AfxOleDropSource, GoesOnWhileAButtonIsHeld) {
  COleDropSource source;
  // Shift alone is not a button, so it counts as a release and drops. Escape outranks a held
  // button: TRUE with MK_LBUTTON cancels.
  const struct {
    BOOL escape;
    DWORD keys;
    SCODE answer;
  } cases[] = {
      {FALSE, MK_LBUTTON, S_OK},           {FALSE, MK_RBUTTON | MK_SHIFT, S_OK},
      {FALSE, MK_SHIFT, DRAGDROP_S_DROP},  {FALSE, 0, DRAGDROP_S_DROP},
      {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
  };
  for (const auto& c : cases) EXPECT_EQ(source.QueryContinueDrag(c.escape, c.keys), c.answer) << c.keys;
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

// Takes file drops: copy, or move with Shift; records what it heard.
class FileDropTarget : public COleDropTarget {
 public:
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, POINT p) override {
    heard.push_back("enter " + std::to_string(p.x) + "," + std::to_string(p.y));
    return Wanted(data, keys);
  }
  // Not recorded, since the number of calls depends on how often the drag loop turns.
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, POINT) override { return Wanted(data, keys); }
  void OnDragLeave(CWnd*) override { heard.push_back("leave"); }
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, POINT p) override {
    // GetGlobalData hands over a block of the target's own, hence the GlobalFree below; null means
    // the format was not there and leaves dropped empty.
    HGLOBAL files = data->GetGlobalData(CF_HDROP);
    dropped = files ? BytesOf(files) : std::string();
    if (files) GlobalFree(files);
    heard.push_back("drop " + std::to_string(effect) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
    droppedOn = wnd ? wnd->m_hWnd : 0;
    return TRUE;
  }
  std::vector<std::string> heard;
  std::string dropped;
  HWND droppedOn = 0;

 private:
  // Enter and over both ask here, so the effect follows Shift during the drag. Data without
  // CF_HDROP is refused whatever the keys.
  static DROPEFFECT Wanted(COleDataObject* data, DWORD keys) {
    if (!data->IsDataAvailable(CF_HDROP)) return DROPEFFECT_NONE;
    return (keys & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  }
};

// Releases the button as soon as the drag asks whether to go on.
class ReleasingSource : public COleDropSource {
 public:
  // Injects one input per call, so the move is queued before the release. The first call with the
  // button down moves the mouse, the next releases the button, and once the keys show it up the
  // base class answers DRAGDROP_S_DROP.
  SCODE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (keys & MK_LBUTTON) {
      if (moveTo.x >= 0) {
        ZkInjectMouseMove(moveTo.x, moveTo.y);
        moveTo.x = -1;
      } else {
        ZkInjectMouseButton(VK_LBUTTON, FALSE);
      }
      return S_OK;
    }
    return COleDropSource::QueryContinueDrag(escape, keys);
  }
  // A negative x means that no move is waiting.
  POINT moveTo{-1, -1};
};

TEST(AfxOleDropTarget, HearsTheDragInClientCoordinatesAndReadsTheDrop) {
  controltest::RegisterParentClass("AfxOleDragParent", DefWindowProcA);
  HWND parent = 0;
  controltest::OpenActiveParent("AfxOleDragParent", &parent);
  CWnd view;
  ASSERT_TRUE(view.CreateEx(0, "AfxOleDragParent", "", WS_CHILD | WS_VISIBLE, 50, 40, 100, 100, parent, 0));
  {
    // Lives in an inner block so that its destructor runs while the window still exists; only then
    // can the check after the block tell a revoked target from a destroyed window.
    FileDropTarget target;
    ASSERT_TRUE(target.Register(&view));
    EXPECT_FALSE(target.Register(&view));  // once
    EXPECT_EQ(target.GetRegisteredWindow(), view.m_hWnd);

    COleDataSource source;
    // The explicit length keeps the zeros: 6 + 1 + 6 + 1 + 1 = 15. Without it the string would end
    // after "/tmp/a".
    const std::string files("/tmp/a\0/tmp/b\0\0", 15);
    source.CacheGlobalData(CF_HDROP, Block(files));
    ZkInjectMouseMove(60, 50);
    // The button must be down before DoDragDrop, or the first query would already answer a drop.
    // Shift goes down too, so that the target chooses a move.
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkPumpMessages();
    ZkInjectKey(VK_SHIFT, TRUE);
    ZkPumpMessages();
    ReleasingSource releasing;
    releasing.moveTo = POINT{70, 65};
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL, nullptr, &releasing),
              DROPEFFECT_MOVE);
    // The view lies at 50,40, so the mouse at 60,50 is 10,10 in client coordinates and 70,65 is
    // 20,25. The 2 is DROPEFFECT_MOVE. A drop ends the drag without a "leave".
    EXPECT_EQ(target.heard, (std::vector<std::string>{"enter 10,10", "drop 2 at 20,25"}));
    EXPECT_EQ(target.dropped, files);
    EXPECT_EQ(target.droppedOn, view.m_hWnd);
    // Key state is shared by the whole process, so Shift is let go before other tests run.
    ZkInjectKey(VK_SHIFT, FALSE);
    ZkPumpMessages();
  }
  // The target revoked itself as it went.
  EXPECT_EQ(RevokeDragDrop(view.m_hWnd), DRAGDROP_E_NOTREGISTERED);
  view.DestroyWindow();
  controltest::CloseActiveParent(parent);
}

}  // namespace
