// Script windows: construction, opening, initialisation, closing and
// deletion.
#include "WND.h"

#include "FrmWndTemplate.h"
#include "GUICORE.h"
#include "Interpreter.h"
#include "Processor.h"
#include "WndItems.h"
#include "WndResources.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

const char kDefaultTemplate[] = "GUI_DEFAULT_WINDOW";

// The thread's main window, as a CWnd, or null.
CWnd* ThreadMainWindow() { return GuiThreadMainWindow(); }

// The error word of the processor, set aside while a window initialises,
// as an event handler's call sets it aside: an error its opener left
// pending would otherwise keep the window's own hooks from running and
// make it close itself at once. The opener's word comes back afterwards;
// when the opener had no error pending, one the initialisation reported
// stays pending for it, as the first error of the call.
class ErrorWordAside {
 public:
  ErrorWordAside() : m_processor(GUIProcessor()) {
    if (!m_processor) return;
    m_saved = m_processor->GetErrorStatus();
    m_processor->ClearErrorStatus();
  }
  ~ErrorWordAside() {
    if (!m_processor) return;
    const uint32_t initialisation = m_processor->GetErrorStatus();
    // A pending error of the opener wins outright and drops what the initialisation reported;
    // otherwise the two words are combined, so a new error survives.
    m_processor->SetErrorStatus((m_saved & kErrorPending) ? m_saved : (m_saved | initialisation));
  }
  ErrorWordAside(const ErrorWordAside&) = delete;
  ErrorWordAside& operator=(const ErrorWordAside&) = delete;

 private:
  Processor* m_processor;  // the processor the window's scripts run on; null without one
  uint32_t m_saved = 0;    // its error word when the initialisation began
};

}  // namespace

GWnd::GWnd(const std::string& templateName, CWnd* parent, const std::string& libName, bool modal)
    : m_templateName(templateName), m_libraryName(libName), m_parent(parent), m_modal(modal) {
  InitNames(templateName, libName);
  // The queue has to be a vector from the start, because QueueCall appends to it before the window
  // is open.
  m_queue.Init(ZV_VECTOR, static_cast<int32_t>(0));
  TakeResources();
  EnterLiveWindows(this);
}

GWnd::~GWnd() {
  LeaveLiveWindows(this);
  // Set before the window is destroyed, so that OnDestroy skips saving the placement and a
  // DeleteFromScript called by a closing hook returns at once. The joint is broken only
  // afterwards, while the hooks run by the destruction can still reach the script object.
  m_deletion = 2;
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  BreakJoint();
  ReleaseResources();
}

void GWnd::JoinScript(Variable& object) {
  Join(&object, nullptr);
  // The ID outlives the joint: hooks run with remembered set, such as CanClose and Cleanup, find
  // the object through it after BreakJoint.
  m_rememberedID = GetObjectID();
  if (!m_rememberedID) return;
  Variable* own = GetZelkObject();
  if (!own) return;
  (*own)("TemplateName").Init(ZV_STRING, m_templateName.c_str());
  (*own)("LibName").Init(ZV_STRING, m_libraryName.c_str());
}

Variable* GWnd::ScriptObject(bool remembered) {
  if (GetObjectID()) return GetZelkObject();
  if (!remembered || !m_rememberedID) return nullptr;
  Processor* processor = GUIProcessor();
  return processor ? processor->GetObject(m_rememberedID) : nullptr;
}

// Answers -1 and leaves result untouched when there is no script object or processor; otherwise it
// passes on the code of RunMethodAsIs. Callers that must tell a refusal from a hook that did not
// run check this code. The registers are saved around the call because a hook can run in the
// middle of other script code.
int GWnd::RunHook(const char* name, VarRegister* args, int count, VarRegister& result, bool remembered) {
  Variable* object = ScriptObject(remembered);
  Processor* processor = GUIProcessor();
  if (!object || !processor) return -1;
  processor->SaveRegister();
  const int answer = processor->RunMethodAsIs(result, name, args, count, *object);
  processor->RestoreRegister();
  return answer;
}

// A child-style window needs a parent of its own: the thread's main
// window, which the dialog takes when none is given, is none. The window
// library refuses a child without parent before its first message, so the
// description's style is judged before the dialog is made, and again when
// the window is created.
bool GWnd::CanCreateWithStyle(uint32_t style, CWnd* parent) {
  if ((style & WS_CHILD) && (!parent || parent == ThreadMainWindow())) {
    GUI_ERROR(GUI_CANT_OPEN_WINDOW, "child-style window without parent window");
    return false;
  }
  return true;
}

bool GWnd::CanOpen() {
  if (!CanCreateWithStyle(GetStyle(), m_parent)) return false;
  if (!ScriptObject()) return false;
  VarRegister result;
  RunHook("CanOpen", nullptr, 0, result);
  Processor* processor = GUIProcessor();
  if (processor && (processor->GetStatus() & kStatusEnd)) return false;
  const Variable& answer = result.GetVar();
  // Only a boolean true opens the window; a number such as 1, or no answer at all, refuses.
  return answer.GetType() == ZV_BOOLEAN && answer.IsTrue();
}

// Answers the dialog's code for a modal window, or -1 when that dialog could not be run. A
// modeless window gives 0 whether or not it was created, as does an opening refused before the
// template is used.
int GWnd::Open() {
  if (m_hWnd) return 0;
  GWnd* parentWnd = dynamic_cast<GWnd*>(m_parent);
  if (m_parent && !m_parent->m_hWnd) {
    GUI_ERROR(GUI_WINDOW_MUST_BE_OPENED, "parent window");
    return 0;
  }
  (void)parentWnd;
  HMODULE module = GetModuleFromName(m_libraryName);
  // A null module is accepted only with an empty library name; a named library that is not found
  // ends the opening here.
  if (!module && !m_libraryName.empty()) {
    GUI_ERROR(GUI_CANT_OPEN_WINDOW, m_templateName.c_str());
    return 0;
  }
  HINSTANCE previous = AfxGetResourceHandle();
  // The template is looked up through this handle, which is shared state, so both the modeless and
  // the modal way out below put the previous one back.
  AfxSetResourceHandle(module);
  std::string name = m_templateName;
  if (name.empty()) {
    AfxSetResourceHandle(GetGUIInstance());
    name = kDefaultTemplate;
  }
  int answer = 0;
  if (!m_modal) {
    if (CreateModeless(name, m_parent) == FALSE) GUI_ERROR(GUI_CANT_OPEN_WINDOW, m_templateName.c_str());
    AfxSetResourceHandle(previous);
    return 0;
  }
  m_modalTemplate = name;
  // The modal loop runs on this object: a deletion asked for meanwhile
  // waits until the loop is over.
  Retain();
  answer = RunModal(m_modalTemplate, m_parent);
  AfxSetResourceHandle(previous);
  if (answer == -1) GUI_ERROR(GUI_CANT_OPEN_WINDOW, m_templateName.c_str());
  // This may delete the object, so it comes after the last use of a member, and only the local
  // answer is read afterwards.
  Release();
  return answer;
}

int GWnd::OnCreate(LPCREATESTRUCTA lpCreateStruct) {
  // The same object can be opened again after its window has closed, so what the last closing left
  // behind is reset here. A stale m_closing would make CanClose refuse, and a stale m_cleanedUp
  // would make Close do nothing.
  m_bordersHidden = false;
  m_closing = false;
  m_cleanedUp = false;
  m_notInPreTranslate = true;
  m_initialised = false;
  m_placementLoaded = false;
  m_wheelV = m_wheelH = 0;
  m_vScrollEnabled = m_hScrollEnabled = true;
  m_inputFlags = 0;
  if (GFrmWnd::OnCreate(lpCreateStruct) == -1) return -1;
  return CanOpen() ? 0 : -1;
}

void GWnd::PlaceFromDescription() {
  const ErrorMark mark;
  if (!HasDescription()) return;
  Variable& d = Description();
  const char* names[4] = {"left", "top", "right", "bottom"};
  int32_t edge[4];
  for (int i = 0; i < 4; ++i) {
    Variable& v = d(names[i]);
    // The edges are applied together or not at all: one that is not a number leaves the window
    // where it is.
    if (!v.IsNumber()) return;
    edge[i] = v.GetLongNumb();
  }
  if (mark.Failed()) return;
  RECT r = {edge[0], edge[1], edge[2], edge[3]};
  // A popup's edges count from the parent's client area. With that area's corner at (100, 50),
  // left 10 and top 20 become 110 and 70.
  if ((GetStyle() & WS_POPUP) && dynamic_cast<GFrmWnd*>(m_parent) && m_parent->m_hWnd) {
    POINT origin = {0, 0};
    m_parent->ClientToScreen(&origin);
    OffsetRect(&r, origin.x, origin.y);
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ::GetWindowPlacement(m_hWnd, &placement);
  placement.rcNormalPosition = r;
  placement.showCmd = (GetStyle() & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE;
  ::SetWindowPlacement(m_hWnd, &placement);
}

void GWnd::ApplyDescription() { InitItems(); }

void GWnd::AddCustomControl(int32_t id, CWnd* control) { m_customControlList.emplace_back(id, control); }

CWnd* GWnd::ListedCustomControl(int32_t id) const {
  // Searched from the back, so the control added last wins when an ID is listed twice.
  for (auto at = m_customControlList.rbegin(); at != m_customControlList.rend(); ++at)
    if (at->first == id) return at->second;
  return nullptr;
}

void GWnd::RemoveCustomControl(const CWnd* control) {
  for (auto at = m_customControlList.begin(); at != m_customControlList.end();)
    at = at->second == control ? m_customControlList.erase(at) : at + 1;
}

// Removes all queued messages of this kind and dispatches just the last: of three queued WM_MOVE
// messages, the handlers see the third. With none queued, nothing is dispatched.
void GWnd::CollapsePending(UINT message) {
  MSG msg, last;
  bool any = false;
  while (PeekMessageA(&msg, m_hWnd, message, message, PM_REMOVE)) {
    last = msg;
    any = true;
  }
  if (any) DispatchMessageA(&last);
}

BOOL GWnd::OnInitDialog() {
  BOOL answer;
  {
    // The inner block ends before the placement is loaded below, so the opener's error word is
    // already back for that hook.
    ErrorWordAside aside;
    answer = Initialise();
  }
  // A modal window has to be shown even when neither template nor description calls it visible, in
  // which case Initialise has not loaded a placement.
  if (m_modal && !m_placementLoaded) LoadPlacement(true);
  return answer;
}

// The order matters: size and position come first, then the items, the saved placement, the queued
// calls and the control filters. Setup runs last, so the script finds the controls in place and
// the queued calls done.
BOOL GWnd::Initialise() {
  m_focusSet = false;
  // The first size: a fixed border becomes a sizing frame of the same
  // client size, whose sizing is refused by the hit test.
  RECT outer;
  GetWindowRect(&outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const DWORD style = GetStyle();
  if ((style & WS_BORDER) && !(style & (WS_THICKFRAME | DS_MODALFRAME))) {
    m_bordersHidden = true;
    ModifyStyle(0, WS_THICKFRAME, SWP_FRAMECHANGED);
    // The window grows by the difference of the frames on both sides. With a frame of 4, a border
    // of 1 and a width of 200, it becomes 200 + 2 * 3 = 206, and the client width stays 198.
    SetWindowPos(nullptr, 0, 0, width + 2 * (GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXBORDER)),
                 height + 2 * (GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYBORDER)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  }
  PlaceFromDescription();
  ApplyMenuAndIcon();
  if (m_parent && m_parent == ThreadMainWindow()) {
    // The template gives its position in dialog units, which MapDialogRect turns into pixels using
    // this dialog's font.
    RECT at = {TemplateFields().X, TemplateFields().Y, 0, 0};
    MapDialogRect(m_hWnd, &at);
    SetWindowPos(nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ApplyDescription();
  // The template's style: the dialog manager shows a visible template
  // only after this.
  bool visible = (TemplateFields().Style & WS_VISIBLE) != 0;
  if (HasDescription()) visible = visible || DescriptionFlag(Description(), "IsVisible");
  if (visible) LoadPlacement(true);
  RunDeferredCalls();
  CreateControlFilters(*this, ScriptObject());
  m_initialised = true;
  CollapsePending(WM_MOVE);
  CollapsePending(WM_SIZE);
  VarRegister ignored;
  RunHook("Setup", nullptr, 0, ignored);
  // The close is posted, not done here, because the dialog manager still uses the window after
  // this function returns.
  if (GetErrorStatus()) PostMessage(zk::gui::kCloseSelf);
  // FALSE tells the dialog manager to leave the focus alone; TRUE lets it choose the first
  // control.
  return m_focusSet ? FALSE : TRUE;
}

int32_t GWnd::PlacementMode() {
  GUIData* data = GuiData();
  if (!data) return 0;
  Variable& modes = data->PlacementModes();
  if (!modes.IsVector() || modes.GetDim() == 0) return 0;
  Variable name;
  name.Init(ZV_STRING, m_templateName.c_str());
  // Element 0 is the mode for windows not listed; the others are pairs of template name and mode.
  // With {1, {"A", 2}}, template A gets 2 and any other template gets 1.
  for (int32_t i = 1; i < modes.GetDim(); ++i) {
    Variable& pair = modes[i];
    if (pair.IsVector() && pair.GetDim() >= 2 && pair[0].Equal(name)) return pair[1].GetLongNumb();
  }
  return modes[0].GetLongNumb();
}

void GWnd::LoadPlacement(bool show) {
  if (!ScriptObject()) return;
  const bool before = m_placementLoaded;
  // The flag is raised before the hook runs, so a nested load sees it set. On a first load the
  // hook's boolean then decides whether it stays, and with it whether OnDestroy saves the
  // placement; later loads leave it set.
  m_placementLoaded = true;
  VarRegister args[2];
  args[0] = static_cast<int>(PlacementMode());
  args[1].SetBool(show ? 1 : 0);
  VarRegister result;
  RunHook("_LoadPlacement", args, 2, result);
  if (before) {
    m_placementLoaded = true;
    return;
  }
  const Variable& answer = result.GetVar();
  if (answer.GetType() == ZV_BOOLEAN) {
    m_placementLoaded = answer.IsTrue() != 0;
  } else {
    ZelkError(ERR_MUST_BE_BOOLEAN, "_LoadPlacement");
    m_placementLoaded = false;
  }
}

void GWnd::SavePlacement(bool show) {
  VarRegister args[2];
  args[0] = static_cast<int>(PlacementMode());
  args[1].SetBool(show ? 1 : 0);
  VarRegister ignored;
  RunHook("_SavePlacement", args, 2, ignored, true);
}

// Appends a pair of method name and argument vector, the shape RunDeferredCalls unpacks. The last
// register is not stored: a count of 3 queues args[0] and args[1].
void GWnd::QueueCall(const char* name, VarRegister* args, int count) {
  Variable arguments;
  arguments.Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (int i = 0; i + 1 < count; ++i) {
    Variable copy;
    copy = args[i].GetVar();
    arguments.vMoveAppend(copy);
  }
  Variable pair;
  pair.Init(ZV_VECTOR, static_cast<int32_t>(0));
  Variable method;
  method.Init(ZV_STRING, name);
  pair.vMoveAppend(method);
  pair.vMoveAppend(arguments);
  m_queue.vMoveAppend(pair);
}

void GWnd::RunDeferredCalls() {
  if (ScriptObject() && m_queue.IsVector()) {
    // The queue is taken first: a call made while it runs queues nothing
    // (the window is open), and a window closed meanwhile starts afresh.
    Variable queue;
    queue.Move(m_queue);
    m_queue.Init(ZV_VECTOR, static_cast<int32_t>(0));
    for (int32_t i = 0; i < queue.GetDim(); ++i) {
      Variable& pair = queue[i];
      if (!pair.IsVector() || pair.GetDim() < 2) continue;
      Variable& arguments = pair[1];
      const int n = arguments.IsVector() ? arguments.GetDim() : 0;
      std::vector<VarRegister> regs(static_cast<size_t>(n));
      for (int a = 0; a < n; ++a) regs[a].GetVar() = arguments[a];
      VarRegister ignored;
      RunHook(pair[0].GetData(), n ? regs.data() : nullptr, n, ignored);
    }
    return;
  }
  // Without a script object there is nothing to run the calls on, so they are dropped.
  m_queue.Init(ZV_VECTOR, static_cast<int32_t>(0));
}

bool GWnd::CanClose() {
  if (m_closing) return false;
  // Blocks a second request while the hook runs, and stays set once closing is agreed. Only a hook
  // that ran with code 0 and answered something other than true keeps the window open and clears
  // the flag; a gone script object, an ended processor or a failing hook lets it close.
  m_closing = true;
  if (!ScriptObject(true)) return true;
  VarRegister result;
  const int code = RunHook("CanClose", nullptr, 0, result, true);
  Processor* processor = GUIProcessor();
  if (processor && (processor->GetStatus() & kStatusEnd)) return true;
  const Variable& answer = result.GetVar();
  if (answer.GetType() == ZV_BOOLEAN && answer.IsTrue()) return true;
  if (code != 0) return true;
  m_closing = false;
  return false;
}

void GWnd::Close(int modalCode) {
  if (m_cleanedUp) return;
  if (m_modal) {
    // This only ends the loop; Open regains control when RunModal returns.
    EndModalLoop(modalCode);
    return;
  }
  if (m_hWnd && !DestroyWindow()) GUI_ERROR(GUI_CANT_CLOSE_WINDOW, m_templateName.c_str());
}

void GWnd::CloseRequest(int modalCode) {
  if (CanClose()) Close(modalCode);
}

void GWnd::OnOK() { CloseRequest(m_modal ? IDOK : IDCANCEL); }

void GWnd::OnCancel() { CloseRequest(IDCANCEL); }

void GWnd::OnClose() {
  VarRegister args[2];
  args[0] = IDCLOSE;
  args[1] = 0;
  VarRegister result;
  const int code = RunHook("OnCommand", args, 2, result);
  const Variable& answer = result.GetVar();
  // The window closes when the hook did not run properly or answered the number -1. Booleans are
  // excluded explicitly, and any other answer counts as handled and leaves the window open.
  if (code != 0 || (answer.IsNumber() && answer.GetType() != ZV_BOOLEAN && answer.GetLongNumb() == -1))
    CloseRequest(IDCANCEL);
}

void GWnd::OnDestroy() {
  MSG msg;
  // Commands still queued would be lost with the window, so they are delivered while it exists.
  while (PeekMessageA(&msg, m_hWnd, zk::gui::kPostedCommand, zk::gui::kPostedCommand, PM_REMOVE))
    DispatchMessageA(&msg);
  // A window destroyed without a close request still gets its CanClose hook, but the answer can no
  // longer stop anything.
  if (!m_closing) CanClose();
  if (m_deletion == 0) {
    if (m_placementLoaded) SavePlacement(true);
    ForgetTaskbarIcons();
  }
  GFrmWnd::OnDestroy();
}

void GWnd::OnNcDestroy() {
  if (!m_cleanedUp) {
    // Set before the hook, so a Close called from Cleanup returns at once and the hook runs once
    // per opening.
    m_cleanedUp = true;
    VarRegister ignored;
    RunHook("Cleanup", nullptr, 0, ignored, true);
  }
  ForgetGlobalAccel();
  GFrmWnd::OnNcDestroy();
}

void GWnd::PostNcDestroy() {
  if (m_deleteAfterNcDestroy) delete this;
}

// Deletes at once when nothing holds the object. While a modal loop holds it, the deletion is only
// marked as 1, the script object is let go, and the matching Release finishes the work.
void GWnd::DeleteFromScript() {
  if (m_deletion != 0) return;
  if (m_hWnd && !m_cleanedUp) Close(IDCANCEL);
  if (m_hold == 0) {
    m_deletion = 2;
    delete this;
    return;
  }
  m_deletion = 1;
  BreakJoint();
}

void GWnd::Release() {
  // Only the last release goes on, and only when a deletion was asked for meanwhile.
  if (--m_hold > 0 || m_deletion != 1) return;
  m_deletion = 2;
  // The window's last message is still on its way out of the window
  // library, which reaches the object once more after it.
  if (m_hWnd && !m_cleanedUp) {
    // Destroying the window leads to PostNcDestroy, which deletes the object, so no member may be
    // touched after the call.
    m_deleteAfterNcDestroy = true;
    ::DestroyWindow(m_hWnd);
    return;
  }
  m_deleteAfterNcDestroy = true;
  // With the window gone the object is deleted here; if its last messages are still under way,
  // PostNcDestroy does it.
  if (!m_hWnd) {
    delete this;
  }
}

GWnd* GWndOf(VarRegister& object) {
  ZelkAss* joined = ZkJoinedPartner(object, "GWnd");
  if (!joined) return nullptr;
  GWnd* wnd = dynamic_cast<GWnd*>(joined);
  // The object is joined to a partner, but one that is not a GWnd, so the error is reported here.
  if (!wnd) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "GWnd");
  return wnd;
}

// As GWndOf, but also reports an error and answers null for a window that is not open, so callers
// can use the window handle of a non-null answer.
GWnd* OpenGWndOf(VarRegister& object) {
  GWnd* wnd = GWndOf(object);
  if (wnd && !wnd->m_hWnd) {
    GUI_ERROR(GUI_WINDOW_MUST_BE_OPENED, nullptr);
    return nullptr;
  }
  return wnd;
}
