// Drag and drop inside the process: the target table, and DoDragDrop's loop
// driven by scripted input the source plays step by step (moves between targets,
// a nested window finding its ancestor's target, Shift, Esc, releases over
// willing, unwilling and no targets).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../controls/ParentWindowSupport.h"
#include "platform/testhooks.h"
#include "platform/winoledrag.h"

namespace {

std::vector<std::string> g_log;

// Logs its callbacks as "NAME event x,y [shift]" and answers `answer`
// (MOVE in place of COPY when Shift is down).
class LogTarget final : public IDropTarget {
 public:
  LogTarget(const char* name, DWORD answer) : name_(name), answer_(answer) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDropTarget) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    EXPECT_NE(data, nullptr);
    return Answer("enter", keys, pt, effect);
  }
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override { return Answer("over", keys, pt, effect); }
  HRESULT DragLeave() override {
    g_log.push_back(name_ + " leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override { return Answer("drop", keys, pt, effect); }
  ULONG refs = 1;

 private:
  HRESULT Answer(const char* what, DWORD keys, POINTL pt, DWORD* effect) {
    g_log.push_back(name_ + " " + what + " " + std::to_string(pt.x) + "," + std::to_string(pt.y) +
                    ((keys & MK_SHIFT) ? " shift" : ""));
    DWORD wanted = (answer_ == DROPEFFECT_COPY && (keys & MK_SHIFT)) ? DROPEFFECT_MOVE : answer_;
    *effect &= wanted;
    return S_OK;
  }
  std::string name_;
  DWORD answer_;
};

// A data object that nobody reads here.
class NoData final : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// One scripted input step: a move to x, y, or a key (x = -1: Esc down,
// -2: Shift down), or the left button's release (x = -3).
struct Step {
  int x, y;
};

void Perform(const Step& step) {
  if (step.x == -1) ZkInjectKey(VK_ESCAPE, TRUE);
  else if (step.x == -2) ZkInjectKey(VK_SHIFT, TRUE);
  else if (step.x == -3) ZkInjectMouseButton(VK_LBUTTON, FALSE);
  else ZkInjectMouseMove(step.x, step.y);
}

// Drops when no button is held, cancels on Esc. Each time the loop asks
// it to go on, it plays the next step of its script, which the loop then
// takes as the user's input; a script that runs out cancels.
class Source final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    if (next >= script.size()) {
      ADD_FAILURE() << "the script ran out";
      return DRAGDROP_S_CANCEL;
    }
    Perform(script[next++]);
    return S_OK;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<Step> script;
  size_t next = 0;
  std::vector<DWORD> feedback;
};

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    controltest::RegisterParentClass("DragDropTestParent", DefWindowProcA);
    controltest::OpenActiveParent("DragDropTestParent", &parent_);
    left_ = Child(parent_, 0, 0, 100, 100);
    right_ = Child(parent_, 150, 0, 100, 100);
    inner_ = Child(right_, 10, 10, 50, 50);
    ASSERT_EQ(RegisterDragDrop(left_, &leftTarget_), S_OK);
    ASSERT_EQ(RegisterDragDrop(right_, &rightTarget_), S_OK);
  }
  void TearDown() override {
    RevokeDragDrop(left_);
    RevokeDragDrop(right_);
    controltest::CloseActiveParent(parent_);
  }
  static HWND Child(HWND parent, int x, int y, int cx, int cy) {
    return CreateWindowExA(0, "DragDropTestParent", "", WS_CHILD | WS_VISIBLE, x, y, cx, cy, parent, 0, 0, 0);
  }
  // The press that starts a drag, handled before the drag begins.
  void Press(int x, int y) {
    ZkInjectMouseMove(x, y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkPumpMessages();
  }
  HRESULT Drag(std::vector<Step> script, DWORD allowed, DWORD* effect) {
    source_ = Source();
    source_.script = std::move(script);
    return DoDragDrop(&data_, &source_, allowed, effect);
  }

  HWND parent_ = 0, left_ = 0, right_ = 0, inner_ = 0;
  LogTarget leftTarget_{"L", DROPEFFECT_COPY};
  LogTarget rightTarget_{"R", DROPEFFECT_NONE};
  NoData data_;
  Source source_;
};

TEST_F(DragDropTest, TheTargetUnderThePointerFollowsTheMouseAndTakesTheDrop) {
  Press(10, 10);
  DWORD effect = 99;
  // The inner window at 170, 20 has no target: its parent's answers.
  EXPECT_EQ(Drag({{20, 20}, {170, 20}, {30, 40}, {-3, 0}}, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL,
                 &effect),
            DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(g_log, (std::vector<std::string>{"L enter 10,10", "L over 20,20", "L leave", "R enter 170,20",
                                             "R leave", "L enter 30,40", "L over 30,40", "L drop 30,40"}));
  EXPECT_EQ(source_.feedback, (std::vector<DWORD>{1, 1, 0, 1, 1}));
  // The windows under the pointer saw no mouse input while it ran.
  EXPECT_EQ(GetCapture(), (HWND)0);
}

TEST_F(DragDropTest, HowADragEnds) {
  struct Case {
    const char* what;
    std::vector<Step> script;
    HRESULT result;
    DWORD effect;
    std::string last;
  } cases[] = {
      {"Shift moves", {{-2, 0}, {40, 40}, {-3, 0}}, DRAGDROP_S_DROP, DROPEFFECT_MOVE, "L drop 40,40 shift"},
      {"Esc cancels", {{40, 40}, {-1, 0}}, DRAGDROP_S_CANCEL, DROPEFFECT_NONE, "L leave"},
      {"an unwilling target", {{200, 80}, {-3, 0}}, DRAGDROP_S_DROP, DROPEFFECT_NONE, "R leave"},
      {"no target", {{120, 150}, {-3, 0}}, DRAGDROP_S_DROP, DROPEFFECT_NONE, "L leave"},
  };
  for (const Case& c : cases) {
    g_log.clear();
    ZkResetInput();
    SetActiveWindow(parent_);
    Press(10, 10);
    DWORD effect = 99;
    EXPECT_EQ(Drag(c.script, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), c.result) << c.what;
    EXPECT_EQ(effect, c.effect) << c.what;
    ASSERT_FALSE(g_log.empty()) << c.what;
    EXPECT_EQ(g_log.back(), c.last) << c.what;
    ZkInjectKey(VK_SHIFT, FALSE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    ZkPumpMessages();
  }
  // Effects the source does not allow are never taken.
  g_log.clear();
  Press(10, 10);
  DWORD effect = 99;
  EXPECT_EQ(Drag({{-3, 0}}, DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(g_log.back(), "L leave");
}

TEST_F(DragDropTest, RegistrationRules) {
  LogTarget other("O", DROPEFFECT_COPY);
  EXPECT_EQ(RegisterDragDrop(left_, &other), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RegisterDragDrop((HWND)0x7FFF0, &other), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(inner_, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(inner_), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(other.refs, 1u);

  // The table holds a reference until the target is revoked, or until its
  // window is found gone.
  ASSERT_EQ(RegisterDragDrop(inner_, &other), S_OK);
  EXPECT_EQ(other.refs, 2u);
  EXPECT_EQ(RevokeDragDrop(inner_), S_OK);
  EXPECT_EQ(other.refs, 1u);
  HWND brief = Child(parent_, 0, 120, 10, 10);
  ASSERT_EQ(RegisterDragDrop(brief, &other), S_OK);
  DestroyWindow(brief);
  ASSERT_EQ(RegisterDragDrop(inner_, &other), S_OK);  // the sweep lets the gone window's reference go
  EXPECT_EQ(other.refs, 2u);
  EXPECT_EQ(RevokeDragDrop(inner_), S_OK);

  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(nullptr, &source_, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

// A drag started while one runs on the thread is refused.
class NestingTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    Source inner;
    inner.script = {{-3, 0}};
    DWORD nested = 99;
    nestedResult = DoDragDrop(data, &inner, DROPEFFECT_COPY, &nested);
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return S_OK; }
  HRESULT nestedResult = S_OK;
};

TEST_F(DragDropTest, ADragInsideADragIsRefused) {
  NestingTarget nesting;
  ASSERT_EQ(RegisterDragDrop(inner_, &nesting), S_OK);
  Press(170, 20);
  DWORD effect = 99;
  EXPECT_EQ(Drag({{-3, 0}}, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(nesting.nestedResult, E_UNEXPECTED);
  EXPECT_EQ(RevokeDragDrop(inner_), S_OK);
}

}  // namespace
