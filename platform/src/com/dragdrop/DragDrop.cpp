// Drag and drop inside the process: the table of registered drop targets
// and DoDragDrop's modal loop.
//
// The loop captures the mouse with a hidden window of its own, so the
// windows under the pointer see no mouse messages while a drag runs; it
// takes every message of the thread, follows the mouse and the Shift, Ctrl
// and Esc keys from the messages themselves (so scripted input in a queue
// drives it exactly as a user does) and dispatches everything else
// (painting, timers). The key state starts as GetKeyState says, which is
// the state of the messages taken so far: a drag starts inside the handling
// of the press that began it.
//
// A target's window may go without RevokeDragDrop: the table holds the
// target until its window is found gone, and then lets it go.
#include <windows.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/winoledrag.h"

namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::map<HWND, IDropTarget*>& Table() {
  static std::map<HWND, IDropTarget*> table;
  return table;
}

// Releases the targets of windows that are gone; call without the lock.
void SweepGoneWindows() {
  std::vector<IDropTarget*> gone;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    for (auto it = Table().begin(); it != Table().end();) {
      if (!IsWindow(it->first)) {
        gone.push_back(it->second);
        it = Table().erase(it);
      } else {
        ++it;
      }
    }
  }
  for (IDropTarget* t : gone) t->Release();
}

// The target of the window at a screen point or of its nearest ancestor
// with one, with a reference for the caller; null when there is none.
IDropTarget* TargetAt(POINT screen, HWND* window) {
  *window = 0;
  HWND hwnd = WindowFromPoint(screen);
  std::lock_guard<std::mutex> hold(TableLock());
  for (; hwnd; hwnd = GetParent(hwnd)) {
    auto found = Table().find(hwnd);
    if (found != Table().end()) {
      *window = hwnd;
      found->second->AddRef();
      return found->second;
    }
  }
  return nullptr;
}

thread_local bool t_dragging = false;

LRESULT CALLBACK TrackerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeTracker() {
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TrackerProc;
    wc.lpszClassName = "ZelkDragTracker";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "ZelkDragTracker", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

DWORD KeyStateNow() {
  DWORD state = 0;
  if (GetKeyState(VK_LBUTTON) < 0) state |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) state |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) state |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) state |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) state |= MK_CONTROL;
  return state;
}

class DragLoop {
 public:
  DragLoop(IDataObject* data, IDropSource* source, DWORD allowed)
      : data_(data), source_(source), allowed_(allowed) {}
  ~DragLoop() { LeaveTarget(); }

  HRESULT Run(DWORD* effect) {
    keys_ = KeyStateNow();
    GetCursorPos(&pointer_);
    HWND tracker = MakeTracker();
    if (tracker) SetCapture(tracker);
    Track();
    HRESULT result = S_OK;
    while (true) {
      result = source_->QueryContinueDrag(escape_ ? TRUE : FALSE, keys_);
      if (result == DRAGDROP_S_DROP || result == DRAGDROP_S_CANCEL) break;
      if (result != S_OK) {
        result = DRAGDROP_S_CANCEL;
        break;
      }
      escape_ = false;
      MSG msg;
      BOOL got = GetMessageA(&msg, 0, 0, 0);
      if (got <= 0) {
        if (got == 0) PostQuitMessage((int)msg.wParam);
        result = DRAGDROP_S_CANCEL;
        break;
      }
      Take(msg);
    }
    if (result == DRAGDROP_S_DROP && target_ && effect_ != DROPEFFECT_NONE) {
      DWORD taken = allowed_;
      POINTL pt{pointer_.x, pointer_.y};
      IDropTarget* target = target_;
      target_ = nullptr;
      if (FAILED(target->Drop(data_, keys_, pt, &taken))) taken = DROPEFFECT_NONE;
      target->Release();
      *effect = taken & allowed_;
    } else {
      LeaveTarget();
      *effect = DROPEFFECT_NONE;
      if (result != DRAGDROP_S_DROP) result = DRAGDROP_S_CANCEL;
    }
    if (tracker) {
      if (GetCapture() == tracker) ReleaseCapture();
      DestroyWindow(tracker);
    }
    return result;
  }

 private:
  void Take(const MSG& msg) {
    UINT m = msg.message;
    if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) {
      POINT p{(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
      ClientToScreen(msg.hwnd, &p);
      pointer_ = p;
      keys_ = (DWORD)msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
      Track();
      return;
    }
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
      bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
      DWORD bit = msg.wParam == VK_SHIFT ? MK_SHIFT : msg.wParam == VK_CONTROL ? MK_CONTROL : 0;
      if (msg.wParam == VK_ESCAPE && down) escape_ = true;
      if (bit) {
        keys_ = down ? keys_ | bit : keys_ & ~bit;
        Track();
      }
      return;
    }
    if (m == WM_CHAR || m == WM_SYSCHAR) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }

  // The target under the pointer hears of the pointer and the keys.
  void Track() {
    HWND window = 0;
    IDropTarget* under = TargetAt(pointer_, &window);
    POINTL pt{pointer_.x, pointer_.y};
    DWORD effect = allowed_;
    if (under && window == window_) {
      under->Release();
      if (FAILED(target_->DragOver(keys_, pt, &effect))) effect = DROPEFFECT_NONE;
    } else {
      LeaveTarget();
      if (under) {
        target_ = under;
        window_ = window;
        if (FAILED(target_->DragEnter(data_, keys_, pt, &effect))) effect = DROPEFFECT_NONE;
      } else {
        effect = DROPEFFECT_NONE;
      }
    }
    effect_ = effect & (allowed_ | DROPEFFECT_SCROLL);
    source_->GiveFeedback(effect_);
  }

  void LeaveTarget() {
    if (!target_) return;
    IDropTarget* target = target_;
    target_ = nullptr;
    window_ = 0;
    target->DragLeave();
    target->Release();
  }

  IDataObject* data_;
  IDropSource* source_;
  DWORD allowed_;
  DWORD keys_ = 0;
  POINT pointer_{0, 0};
  bool escape_ = false;
  IDropTarget* target_ = nullptr;
  HWND window_ = 0;
  DWORD effect_ = DROPEFFECT_NONE;
};

}  // namespace

extern "C" HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget) {
  if (!pDropTarget) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  SweepGoneWindows();
  std::lock_guard<std::mutex> hold(TableLock());
  if (Table().count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
  pDropTarget->AddRef();
  Table()[hwnd] = pDropTarget;
  return S_OK;
}

extern "C" HRESULT RevokeDragDrop(HWND hwnd) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    auto found = Table().find(hwnd);
    if (found == Table().end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target = found->second;
    Table().erase(found);
  }
  target->Release();
  return S_OK;
}

extern "C" HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects,
                              DWORD* pdwEffect) {
  if (!pDataObj || !pDropSource || !pdwEffect) return E_INVALIDARG;
  *pdwEffect = DROPEFFECT_NONE;
  if (t_dragging) return E_UNEXPECTED;
  SweepGoneWindows();
  t_dragging = true;
  HRESULT result;
  {
    DragLoop loop(pDataObj, pDropSource, dwOKEffects);
    result = loop.Run(pdwEffect);
  }
  t_dragging = false;
  return result;
}
