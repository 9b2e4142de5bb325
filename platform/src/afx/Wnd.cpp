// CWnd: the handle map, the library's window procedure, virtual message
// dispatch with reflection to children, the thread's main window and
// registered window classes.
#include <stdio.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../win/WindowSystem.h"
#include "platform/afxwin.h"

// Lets the free function JoinOnCreation set m_pfnSuper, the procedure that CWnd::DefWindowProc
// calls for whatever the object's handlers leave to the window's original class.
struct CWndAccess {
  static void SetSuper(CWnd* wnd, WNDPROC proc) { wnd->m_pfnSuper = proc; }
};

namespace {

// The message a CWnd is handling now, for Default().
struct CurrentMessage {
  CWnd* Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  // Default() stores its result here, so that OnWndMsg can return it even for handlers that are
  // void.
  LRESULT DefaultResult;
};

// A deque: handlers hold references to their entry while nested messages
// push and pop entries behind it, which must not move it.
thread_local std::deque<CurrentMessage> tMessages;
// Kept per thread, because the quit message sent when this window goes away ends only its own
// thread's loop.
thread_local CWnd* tMainWindow = nullptr;

// Guards PermanentMap, which all threads share. The mutex is not recursive, so the functions that
// take it release it before calling one another. It is not freed, so CWnd objects destroyed at
// program exit can still lock it.
std::mutex& MapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Holds plain pointers and owns none of the objects. An entry has to be removed before its object
// dies, which Detach and the destructor see to.
std::map<HWND, CWnd*>& PermanentMap() {
  static auto* map = new std::map<HWND, CWnd*>;
  return *map;
}

// Temporary objects for windows without one of their own, per thread.
thread_local std::map<HWND, std::unique_ptr<CWnd>>* tTemporary = nullptr;

// Made on the thread's first use. The same window can thus have a different temporary object in
// each thread.
std::map<HWND, std::unique_ptr<CWnd>>& TemporaryMap() {
  if (!tTemporary) tTemporary = new std::map<HWND, std::unique_ptr<CWnd>>;
  return *tTemporary;
}

void Join(CWnd* wnd, HWND hwnd) {
  std::lock_guard<std::mutex> hold(MapLock());
  PermanentMap()[hwnd] = wnd;
}

void Unjoin(HWND hwnd) {
  std::lock_guard<std::mutex> hold(MapLock());
  PermanentMap().erase(hwnd);
}

// Joins the window being created to the object and routes it through the
// library's procedure before its first message.
void JoinOnCreation(HWND hwnd, void* data) {
  CWnd* wnd = (CWnd*)data;
  // Has to come before the procedure is switched, since AfxWndProc finds the object through the
  // map.
  wnd->Attach(hwnd);
  WNDPROC old = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)(uintptr_t)AfxWndProc);
  // A window of a library class runs the default procedure underneath.
  CWndAccess::SetSuper(wnd, old == AfxWndProc ? nullptr : old);
}

// The coordinates are signed, as a captured mouse can be left of or above the window. An lParam of
// 0x0014FFFB gives x = -5 and y = 20.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The control window that a child's message to its parent names.
HWND ChildOfMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Zero for a window's own scroll bar, which has no control behind it.
      return (HWND)lParam;
    case WM_NOTIFY:
      return lParam ? ((const NMHDR*)(uintptr_t)lParam)->hwndFrom : 0;
    case WM_DRAWITEM: {
      // A menu's item names the menu, not a window.
      const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)(uintptr_t)lParam;
      return item && item->CtlType != ODT_MENU ? item->hwndItem : (HWND)0;
    }
    case WM_PARENTNOTIFY:
      // Only for creation and destruction does lParam hold a window handle. For mouse buttons it
      // holds a position, which must not be taken for one.
      return (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) ? (HWND)lParam : (HWND)0;
  }
  return 0;
}

}  // namespace

// ------------------------------------------------------------------ CWnd

CWnd::CWnd() : m_hWnd(0), m_pfnSuper(nullptr) {}

CWnd::~CWnd() {
  if (m_hWnd) {
    // An object that goes first takes its window with it.
    HWND hwnd = m_hWnd;
    // The map check keeps an object that merely refers to a window from destroying it. Messages
    // sent during this call reach only CWnd's own handlers, because the derived part of the object
    // is already destroyed; cleanup in a derived OnDestroy does not run on this path.
    if (IsWindow(hwnd) && FromHandlePermanent(hwnd) == this) ::DestroyWindow(hwnd);
    Unjoin(hwnd);
    m_hWnd = 0;
  }
  // Avoids a dangling main window pointer when the object dies without its window having gone
  // through WM_NCDESTROY.
  if (tMainWindow == this) tMainWindow = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> hold(MapLock());
  auto it = PermanentMap().find(hwnd);
  return it == PermanentMap().end() ? nullptr : it->second;
}

// Gives the permanent object if there is one, else a temporary one made on demand. A temporary
// pointer is good only until this thread calls DeleteTempMap, so it should not be stored.
// Temporary objects are not in the permanent map and so receive no messages.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  auto& temporary = TemporaryMap();
  auto it = temporary.find(hwnd);
  if (it != temporary.end()) return it->second.get();
  CWnd* wnd = new CWnd;
  wnd->m_hWnd = hwnd;
  temporary[hwnd].reset(wnd);
  return wnd;
}

// The handles are zeroed first because ~CWnd would otherwise call Unjoin, which removes a handle
// whichever object it belongs to. A permanent object attached after the temporary one was made
// would then stop getting messages.
void CWnd::DeleteTempMap() {
  auto& temporary = TemporaryMap();
  // Temporary objects never own their windows.
  for (auto& entry : temporary) entry.second->m_hWnd = 0;
  temporary.clear();
}

BOOL CWnd::Attach(HWND hwnd) {
  // Keeps the pairing one to one: an object has at most one window, and a window at most one
  // permanent object.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  m_hWnd = hwnd;
  Join(this, hwnd);
  return TRUE;
}

// Breaks the link without destroying the window or restoring its procedure. If AfxWndProc is still
// installed, it passes later messages to the system default.
HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (hwnd) Unjoin(hwnd);
  m_hWnd = 0;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Attaching first means that AfxWndProc can find the object from the first message it gets.
  if (!IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  WNDPROC old = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)(uintptr_t)AfxWndProc);
  if (!old) {
    Detach();
    return FALSE;
  }
  // AfxWndProc must not become its own super procedure: DefWindowProc would call it, it would
  // dispatch to this object again, and the calls would not end.
  if (old != AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND item = ::GetDlgItem(parent->m_hWnd, (int)id);
  return item && SubclassWindow(item);
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return 0;
  // The old procedure goes back before the object lets go, so the window has its own behaviour
  // again. With no super procedure there is nothing to put back.
  if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)(uintptr_t)m_pfnSuper);
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd) return FALSE;
  // The hook lets JoinOnCreation attach this object while the window is being made, so OnCreate
  // already runs on it. It is cleared right after the call, whether or not that succeeded, so that
  // later windows are not joined to this object.
  zk::win::SetCreationHook(JoinOnCreation, this);
  HWND hwnd = CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu, 0, param);
  zk::win::SetCreationHook(nullptr, nullptr);
  if (!hwnd) {
    // A window that failed in WM_NCCREATE or WM_CREATE is gone already.
    if (m_hWnd) Detach();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param) {
  // Turns the edges into a position and a size: left 10, top 20, right 110, bottom 70 becomes 100
  // wide and 50 high at (10, 20). For a child window the menu argument carries the control id.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : 0, (HMENU)id, param);
}

// On success the object is detached before this returns, through WM_NCDESTROY in AfxWndProc.
// PostNcDestroy may also have deleted it, so a caller must not assume that it still exists.
BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // FALSE from OnWndMsg means that nobody handled the message. Handlers that want the standard
  // behaviour call Default() themselves, so it must not run a second time here.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // CallWindowProcA is used because the old procedure may be a handle that only the system can
  // resolve, not a plain function address.
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Searches from the newest entry back, so it finds the innermost message this object is handling
// and passes over those of other windows. If the parent is in WM_SIZE and a child's handler calls
// the parent's Default(), the parent's WM_SIZE is found. The original parameters are used, not
// values a handler has changed. Returns 0 when the object is handling no message.
LRESULT CWnd::Default() {
  for (auto it = tMessages.rbegin(); it != tMessages.rend(); ++it)
    if (it->Window == this) {
      CurrentMessage& entry = *it;  // the iterator does not survive nested messages
      LRESULT result = DefWindowProc(entry.Message, entry.WParam, entry.LParam);
      entry.DefaultResult = result;
      return result;
    }
  return 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::PostNcDestroy() {}

// Called on the child's object with a message that was sent to its parent. TRUE claims the
// message, and the parent then does not handle it.
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::OnCmdMsg(UINT, int) { return FALSE; }

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND control = (HWND)lParam;
  if (control) {
    CWnd* child = FromHandlePermanent(control);
    LRESULT ignored = 0;
    // The child's answer is dropped, because OnWndMsg returns 1 for each command that was handled.
    if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
  }
  // The low word is the id and the high word the notification code: 0x030003E9 becomes id 1001
  // with code 768. Commands from a menu arrive here directly, as their lParam is zero.
  return OnCmdMsg(LOWORD(wParam), (int)HIWORD(wParam));
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* header = (const NMHDR*)(uintptr_t)lParam;
  if (header && header->hwndFrom) {
    // Only a permanent object is looked up, since a temporary one has no overrides that could
    // answer.
    CWnd* child = FromHandlePermanent(header->hwndFrom);
    if (child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
  }
  return FALSE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // By place, not by reference: handlers handle messages of their own,
  // which grow the list.
  const size_t at = tMessages.size() - 1;
  tMessages[at].DefaultResult = 0;
  // Read after the handler has returned. It gives what Default() stored, or 0 if the handler did
  // not call it.
  auto defaultResult = [at]() -> LRESULT { return at < tMessages.size() ? tMessages[at].DefaultResult : 0; };
  switch (message) {
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) {
        *result = 1;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      LRESULT answer = 0;
      if (OnNotify(wParam, lParam, &answer)) {
        *result = answer;
        return TRUE;
      }
      return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_PARENTNOTIFY: {
      // Reflection: the control that sent it gets the first word. A
      // measuring control is known by its id only.
      HWND control = ChildOfMessage(message, wParam, lParam);
      if (message == WM_MEASUREITEM && lParam) {
        const MEASUREITEMSTRUCT* item = (const MEASUREITEMSTRUCT*)(uintptr_t)lParam;
        // The id in the message is resolved among this window's children. A menu's item is left
        // out, since its size request names no control.
        if (item->CtlType != ODT_MENU) control = ::GetDlgItem(m_hWnd, (int)item->CtlID);
      }
      CWnd* child = control ? FromHandlePermanent(control) : nullptr;
      LRESULT answer = 0;
      // A window may be named in its own message, as a dialog is in WM_CTLCOLORDLG. The test
      // against this keeps it from being treated as its own child.
      if (child && child != this && child->OnChildNotify(message, wParam, lParam, &answer)) {
        *result = answer;
        return TRUE;
      }
      if (message == WM_HSCROLL) {
        // Reached when no child claimed the message. The control is zero if the window's own
        // scroll bar was moved.
        OnHScroll(LOWORD(wParam), HIWORD(wParam), control);
        *result = defaultResult();
        return TRUE;
      }
      if (message == WM_VSCROLL) {
        OnVScroll(LOWORD(wParam), HIWORD(wParam), control);
        *result = defaultResult();
        return TRUE;
      }
      // Sends unclaimed colour, drawing, measuring and parent messages on to DefWindowProc.
      return FALSE;
    }
    case WM_CREATE:
      *result = OnCreate((LPCREATESTRUCTA)(uintptr_t)lParam);
      // The handler's value is the answer here; -1 from OnCreate makes the system abandon the
      // window.
      return TRUE;
    // Cases that break share the ending below the switch, where the stored default result becomes
    // the answer. Cases that return set an answer of their own.
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_CLOSE: OnClose(); break;
    case WM_SIZE: OnSize((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam)); break;
    case WM_MOVE: OnMove((short)LOWORD(lParam), (short)HIWORD(lParam)); break;
    case WM_SIZING:
      // The handler adjusts the rectangle in place. The answer is TRUE whatever Default() gave,
      // which tells the system the message was processed.
      OnSizing((UINT)wParam, (LPRECT)(uintptr_t)lParam);
      *result = TRUE;
      return TRUE;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo((MINMAXINFO*)(uintptr_t)lParam); break;
    case WM_SHOWWINDOW: OnShowWindow((BOOL)wParam, (UINT)lParam); break;
    // The other window may belong to another program or have no object, so FromHandle may supply a
    // temporary one, or null for a zero handle.
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), FromHandle((HWND)lParam), HIWORD(wParam)); break;
    case WM_SETFOCUS: OnSetFocus(FromHandle((HWND)wParam)); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle((HWND)wParam)); break;
    case WM_TIMER: OnTimer(wParam); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND:
      *result = OnEraseBkgnd((HDC)wParam);
      return TRUE;
    // The low word of lParam is the repeat count, and the high word holds the scan code and key
    // flags.
    case WM_KEYDOWN: OnKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_KEYUP: OnKeyUp((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_CHAR: OnChar((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SYSKEYDOWN: OnSysKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_MOUSEMOVE: OnMouseMove((UINT)wParam, PointOf(lParam)); break;
    case WM_LBUTTONDOWN: OnLButtonDown((UINT)wParam, PointOf(lParam)); break;
    case WM_LBUTTONUP: OnLButtonUp((UINT)wParam, PointOf(lParam)); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk((UINT)wParam, PointOf(lParam)); break;
    case WM_RBUTTONDOWN: OnRButtonDown((UINT)wParam, PointOf(lParam)); break;
    case WM_RBUTTONUP: OnRButtonUp((UINT)wParam, PointOf(lParam)); break;
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(LOWORD(wParam), (short)HIWORD(wParam), PointOf(lParam));
      return TRUE;
    case WM_SETCURSOR:
      *result = OnSetCursor(FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    // A menu asked for by keyboard comes with the point (-1, -1), which an override must not take
    // for a real position.
    case WM_CONTEXTMENU: OnContextMenu(FromHandle((HWND)wParam), PointOf(lParam)); break;
    case WM_SYSCOMMAND: OnSysCommand((UINT)wParam, lParam); break;
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    default:
      return FALSE;
  }
  *result = defaultResult();
  return TRUE;
}

// These base handlers pass the current message to the super procedure or the system. An override
// that does not call its base, or Default(), suppresses that behaviour, and for the void handlers
// the message then answers 0.
int CWnd::OnCreate(LPCREATESTRUCTA) { return (int)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return (BOOL)Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnLButtonDblClk(UINT, POINT) { Default(); }
void CWnd::OnRButtonDown(UINT, POINT) { Default(); }
void CWnd::OnRButtonUp(UINT, POINT) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, POINT) { return (BOOL)Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnContextMenu(CWnd*, POINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnHScroll(UINT, UINT, HWND) { Default(); }
void CWnd::OnVScroll(UINT, UINT, HWND) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  // A null object becomes handle 0, which is HWND_TOP and puts the window at the top of the order
  // unless flags hold SWP_NOZORDER.
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : 0, x, y, cx, cy, flags);
}
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
int CWnd::GetWindowText(LPSTR out, int size) const { return ::GetWindowTextA(m_hWnd, out, size); }
// Like the other calls here that return a CWnd, this may give a temporary object, or null if there
// is no such window.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
DWORD CWnd::GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  // Removal comes first, so a bit in both masks ends up set. Style 0x50 with 0x10 removed and 0x01
  // added becomes 0x41.
  DWORD style = GetStyle(), changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)changed);
  // Nonzero flags such as SWP_FRAMECHANGED make the system apply the new style to the frame; size,
  // place and order stay as they are.
  if (flags) ::SetWindowPos(m_hWnd, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
// With a null proc the ticks arrive as WM_TIMER and end up in OnTimer.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : 0); }
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }

// ------------------------------------------------------------ free calls

extern "C" {

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  // Covers windows of a library class that have no object, and those whose object has been
  // detached.
  if (!wnd) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  // Pushed and popped around the dispatch, so nested messages stack up in call order. Default()
  // and OnWndMsg both depend on this entry.
  tMessages.push_back(CurrentMessage{wnd, message, wParam, lParam, 0});
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  tMessages.pop_back();
  if (message == WM_NCDESTROY) {
    // The window is gone: the object lets go of it, the thread's main
    // window ends the thread's loop, and the object may delete itself.
    bool main = tMainWindow == wnd;
    // Done only after WindowProc has returned, because the handlers and the super procedure still
    // need the handle for this last message.
    wnd->Detach();
    if (main) {
      tMainWindow = nullptr;
      PostQuitMessage(0);
    }
    // Has to be the last use of wnd, since an override may delete the object. The result is
    // already in a local.
    wnd->PostNcDestroy();
  }
  return result;
}

CWnd* AfxGetMainWnd(void) { return tMainWindow; }

// The object is not owned. When its window is destroyed, AfxWndProc clears this pointer and posts
// the quit message.
void AfxSetMainWnd(CWnd* wnd) { tMainWindow = wnd; }

LPCSTR AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex* lock = new std::mutex;
  static auto* names = new std::map<std::string, std::string>;
  char name[64];
  // The name is built from the arguments, so equal arguments share one class: style 3 with no
  // handles gives ZkWnd:3:0:0:0. The longest name has 41 characters and fits the buffer.
  snprintf(name, sizeof name, "ZkWnd:%x:%x:%x:%x", style, (unsigned)cursor, (unsigned)background, (unsigned)icon);
  // Held through the registration, so two threads asking for the same class do not both register
  // it.
  std::lock_guard<std::mutex> hold(*lock);
  auto it = names->find(name);
  if (it != names->end()) return it->second.c_str();
  WNDCLASSA wc = {};
  wc.style = style;
  wc.lpfnWndProc = AfxWndProc;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  // A class that exists already is accepted, as its name states the same settings. A failure is
  // not remembered, so the next call tries again.
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // Stores the name first and then returns the stored copy, because the local array ends with this
  // call. Entries are not removed, so the pointer stays valid.
  return (*names)[name] = name, (*names)[name].c_str();
}

BOOL AfxPreTranslateMessage(HWND stop, MSG* msg) {
  if (!msg) return FALSE;
  // Offers the message to the target window first and then to each parent, so the innermost object
  // decides first. For a popup, GetParent gives the owner, and the walk goes on there.
  for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    // Tested after the offer, so the stop window itself still gets its turn. If stop is not among
    // the parents, the walk ends at the top.
    if (hwnd == stop) break;
  }
  return FALSE;
}

}  // extern "C"
