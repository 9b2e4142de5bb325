// The one input queue: keys and mouse from the presenter or the test hooks,
// key state, character translation with a fixed US layout, hit testing,
// double clicks, activation, focus, capture, the caret and the shared
// system cursors and icons.
//
// An injected event is routed at once to the thread of its window: keys to
// the focus window (with none, to the active window as system keys), the
// mouse to the capture window or else to the window under it. Mouse events
// are hit-tested by that thread when it reaches them, with the lock
// released: WM_NCHITTEST, WM_MOUSEACTIVATE on a press into an inactive
// window, WM_SETCURSOR, then the client or non-client message. The key
// state that GetKeyState reports moves with the input messages a thread
// takes; GetAsyncKeyState follows the injection.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "../HandleTable.h"
#include "Presenter.h"
#include "ScriptedAnswers.h"
#include "WindowSystem.h"
#include "platform/testhooks.h"
#include "platform/wingdi.h"

namespace zk {
namespace win {

namespace {

// The key last taken by this thread, for TranslateMessage.
struct LastKey {
  // TranslateMessage compares these first four fields with the message it is given, and uses Char
  // when all four match.
  HWND Window = 0;
  UINT Message = 0;
  LPARAM LParam = 0;
  DWORD Time = 0;
  // Zero means the event brought no character of its own, so the layout table decides.
  WCHAR Char = 0;
};
// TakeInput writes it on the thread that takes the event, so a key taken by one thread does not
// affect another's translation.
thread_local LastKey tLastKey;

// Extended separates keys that share a scan code, such as Home and numpad 7 (both 0x47), and
// becomes bit 24 of a key message's lParam. Table order matters: MapVirtualKeyA takes the first
// plain match, so 0x1D gives VK_CONTROL and not VK_LCONTROL.
struct ScanCode {
  UINT Vk;
  BYTE Scan;
  bool Extended;
};

// Set-1 scan codes of a US keyboard.
const ScanCode kScanCodes[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false},
    {'4', 0x05, false}, {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false},
    {'8', 0x09, false}, {'9', 0x0A, false}, {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false}, {VK_TAB, 0x0F, false}, {'Q', 0x10, false},
    {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false}, {'T', 0x14, false},
    {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {VK_LCONTROL, 0x1D, false}, {VK_RCONTROL, 0x1D, true},
    {'A', 0x1E, false}, {'S', 0x1F, false}, {'D', 0x20, false}, {'F', 0x21, false},
    {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false}, {'K', 0x25, false},
    {'L', 0x26, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false}, {VK_OEM_3, 0x29, false},
    {VK_SHIFT, 0x2A, false}, {VK_LSHIFT, 0x2A, false}, {VK_OEM_5, 0x2B, false}, {'Z', 0x2C, false},
    {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},
    {'N', 0x31, false}, {'M', 0x32, false}, {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false},
    {VK_OEM_2, 0x35, false}, {VK_DIVIDE, 0x35, true}, {VK_RSHIFT, 0x36, false}, {VK_MULTIPLY, 0x37, false},
    {VK_MENU, 0x38, false}, {VK_LMENU, 0x38, false}, {VK_RMENU, 0x38, true}, {VK_SPACE, 0x39, false},
    {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false}, {VK_F2, 0x3C, false}, {VK_F3, 0x3D, false},
    {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false}, {VK_F6, 0x40, false}, {VK_F7, 0x41, false},
    {VK_F8, 0x42, false}, {VK_F9, 0x43, false}, {VK_F10, 0x44, false}, {VK_NUMLOCK, 0x45, false},
    {VK_SCROLL, 0x46, false}, {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false}, {VK_NUMPAD9, 0x49, false},
    {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false},
    {VK_NUMPAD6, 0x4D, false}, {VK_ADD, 0x4E, false}, {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false},
    {VK_NUMPAD3, 0x51, false}, {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false}, {VK_F11, 0x57, false},
    {VK_F12, 0x58, false}, {VK_HOME, 0x47, true}, {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true},
    {VK_LEFT, 0x4B, true}, {VK_RIGHT, 0x4D, true}, {VK_END, 0x4F, true}, {VK_DOWN, 0x50, true},
    {VK_NEXT, 0x51, true}, {VK_INSERT, 0x52, true}, {VK_DELETE, 0x53, true}, {VK_LWIN, 0x5B, true},
    {VK_RWIN, 0x5C, true}, {VK_APPS, 0x5D, true},
};

// Gives null for a key that the table lacks; both callers then report scan code 0.
const ScanCode* FindScan(UINT vk) {
  for (const ScanCode& code : kScanCodes)
    if (code.Vk == vk) return &code;
  return nullptr;
}

// LayoutChar looks this table up by key and VkKeyScanA by character. The latter takes the first
// row that fits, so '1' gives the digit key rather than the numpad, and '*' gives Shift+8 rather
// than VK_MULTIPLY.
struct LayoutKey {
  UINT Vk;
  char Plain;
  char Shifted;
};

// The characters of the US layout besides letters.
const LayoutKey kLayout[] = {
    {'1', '1', '!'}, {'2', '2', '@'}, {'3', '3', '#'}, {'4', '4', '$'}, {'5', '5', '%'},
    {'6', '6', '^'}, {'7', '7', '&'}, {'8', '8', '*'}, {'9', '9', '('}, {'0', '0', ')'},
    {VK_SPACE, ' ', ' '}, {VK_RETURN, '\r', '\r'}, {VK_BACK, '\b', '\b'}, {VK_TAB, '\t', '\t'},
    {VK_ESCAPE, 0x1B, 0x1B}, {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'},
    {VK_OEM_4, '[', '{'}, {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'},
    {VK_NUMPAD0, '0', '0'}, {VK_NUMPAD1, '1', '1'}, {VK_NUMPAD2, '2', '2'}, {VK_NUMPAD3, '3', '3'},
    {VK_NUMPAD4, '4', '4'}, {VK_NUMPAD5, '5', '5'}, {VK_NUMPAD6, '6', '6'}, {VK_NUMPAD7, '7', '7'},
    {VK_NUMPAD8, '8', '8'}, {VK_NUMPAD9, '9', '9'}, {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'},
    {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'}, {VK_DIVIDE, '/', '/'},
};

// In a key state byte, bit 0x80 means pressed and bit 0x01 is the toggle, as in the arrays of
// GetKeyboardState.
bool Down(const BYTE* keys, UINT vk) { return (keys[vk] & 0x80) != 0; }

// The character a key gives in the US layout with the given key state, or 0.
WCHAR LayoutChar(UINT vk, const BYTE* keys) {
  bool shift = Down(keys, VK_SHIFT), ctrl = Down(keys, VK_CONTROL), alt = Down(keys, VK_MENU);
  bool caps = (keys[VK_CAPITAL] & 1) != 0;
  // This layout has no AltGr characters, so Ctrl and Alt together type nothing.
  if (ctrl && alt) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives its control code whatever Shift and Caps Lock say: Ctrl+C is 'C' -
    // 'A' + 1 = 3.
    if (ctrl) return (WCHAR)(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other out. With just one of them on, 'A' stays 65; with both
    // or neither it becomes 97, 'a'.
    return (WCHAR)((shift != caps) ? vk : vk + 32);
  }
  // Apart from letters, just these keys have a character with Ctrl. Ctrl+1, for one, yields 0, and
  // TranslateMessage then posts nothing.
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 0x1B;
      case VK_OEM_5: return 0x1C;
      case VK_OEM_6: return 0x1D;
      case VK_RETURN: return 0x0A;
      case VK_BACK: return 0x7F;
      case VK_SPACE: return ' ';
      default: return 0;
    }
  }
  // Caps Lock plays no part here; Shift alone picks the column.
  for (const LayoutKey& key : kLayout)
    if (key.Vk == vk) return (WCHAR)(BYTE)(shift ? key.Shifted : key.Plain);
  return 0;
}

// A key's generic and sided names change together.
void SetKey(BYTE* keys, UINT vk, bool down) {
  auto one = [&](UINT k) {
    if (down) {
      // A repeated press finds the key already down and leaves the toggle alone, so holding Caps
      // Lock does not make it flicker.
      if (!(keys[k] & 0x80)) keys[k] ^= 1;  // the toggle flips on each press
      keys[k] |= 0x80;
    } else {
      keys[k] &= (BYTE)~0x80;
    }
  };
  one(vk);
  auto pair = [&](UINT generic, UINT left, UINT right) {
    if (vk == left || vk == right) {
      // This runs after one(vk), so both sides are up to date. With both Shift keys held,
      // releasing the left one leaves VK_SHIFT down because the right one still is.
      bool any = Down(keys, left) || Down(keys, right);
      if (any) keys[generic] |= 0x80; else keys[generic] &= (BYTE)~0x80;
    } else if (vk == generic) {
      // An event that names just the generic key counts as the left one.
      one(left);
    }
  };
  pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  pair(VK_MENU, VK_LMENU, VK_RMENU);
}

// Builds the MK_ flags of a mouse message's wParam from a 256-byte key state.
WPARAM MouseKeys(const BYTE* keys) {
  WPARAM flags = 0;
  if (Down(keys, VK_LBUTTON)) flags |= MK_LBUTTON;
  if (Down(keys, VK_RBUTTON)) flags |= MK_RBUTTON;
  if (Down(keys, VK_MBUTTON)) flags |= MK_MBUTTON;
  if (Down(keys, VK_SHIFT)) flags |= MK_SHIFT;
  if (Down(keys, VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// The window of the point for the mouse: the capture, else the one under it.
bool Passed(const std::vector<HWND>* passed, HWND hwnd) {
  // A null list means that nothing has been passed over, which is the ordinary first search.
  if (!passed) return false;
  for (HWND p : *passed)
    if (p == hwnd) return true;
  return false;
}

// Goes from the top-level windows down to the deepest visible child at a screen point. The caller
// holds the lock. Given a list, it ignores the capture and skips the listed children, so CookMouse
// can look beneath transparent ones. Answers 0 when no window takes the mouse there.
HWND MouseTarget(POINT pt, const std::vector<HWND>* passed = nullptr) {
  if (!passed && S().Capture && FindWindowRecord(S().Capture)) return S().Capture;
  for (HWND top : S().TopLevels) {
    Window* window = FindWindowRecord(top);
    if (!window || !(window->Style & WS_VISIBLE) || window->Destroying) continue;
    RECT rect = ScreenRect(*window);
    // Right and bottom edges lie outside: a window from 0 to 100 contains x = 99 but not 100.
    if (pt.x < rect.left || pt.x >= rect.right || pt.y < rect.top || pt.y >= rect.bottom) continue;
    // From here on the search stays within this top-level window; those after it in the list are
    // not considered, even if the answer turns out to be 0.
    Window* at = window;
    for (;;) {
      RECT client = ScreenClientRect(*at);
      // A point on the frame belongs to the window itself, so its children are not searched.
      if (pt.x < client.left || pt.x >= client.right || pt.y < client.top || pt.y >= client.bottom) break;
      Window* next = nullptr;
      for (HWND child : at->Children) {
        Window* c = FindWindowRecord(child);
        if (!c || !(c->Style & WS_VISIBLE) || (c->ExStyle & WS_EX_TRANSPARENT) || Passed(passed, child)) continue;
        RECT r = ScreenRect(*c);
        if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) {
          next = c;
          break;
        }
      }
      if (!next) break;
      at = next;
    }
    // A disabled window takes no mouse input; neither do its children.
    for (Window* check = at; check; check = check->Parent && check->Parent != HWND_MESSAGE ? FindWindowRecord(check->Parent) : nullptr)
      if (check->Style & WS_DISABLED) return 0;
    return at->Handle;
  }
  return 0;
}

// The caller holds the lock. An event for a thread without a queue is discarded.
void EnqueueOn(DWORD thread, InputEvent event) {
  std::shared_ptr<Queue> queue = FindQueue(thread);
  if (!queue) return;
  // The serial identifies the event after CookMouse has released the lock, when a reference into
  // the queue could be stale.
  event.Serial = S().NextInputSerial++;
  // Moves that nobody has seen yet fold into one, as they do on Win32.
  if (event.Mouse && event.Msg.message == WM_MOUSEMOVE && !queue->Input.empty()) {
    // Looking at just the newest entry keeps the order: a move after a click does not merge with
    // one before it.
    InputEvent& last = queue->Input.back();
    if (last.Mouse && !last.Cooked && last.Msg.message == WM_MOUSEMOVE) {
      // The replacement has its own serial. If CookMouse was working on the old move, its lookup
      // by serial fails and it returns false, leaving the new move uncooked.
      last = event;
      WakeQueue(*queue);
      return;
    }
  }
  queue->Input.push_back(event);
  WakeQueue(*queue);
}

void Enqueue(HWND target, InputEvent event) {
  Window* window = FindWindowRecord(target);
  // An event for a window that no longer exists is silently lost.
  if (window) EnqueueOn(window->ThreadID, event);
}

// Shared by moves, which pass a vk of 0, and by button events. The event carries screen
// coordinates until CookMouse rewrites it.
void InjectMouse(UINT message, UINT vk, bool down) {
  Hold hold(S().Lock);
  // The state changes before MouseKeys reads it, so a left press carries MK_LBUTTON in its wParam
  // and the release does not.
  if (vk) SetKey(S().AsyncKeys, vk, down);
  POINT pt = S().Cursor;
  // The window is found again when the event is taken (a capture may have
  // begun meanwhile); here only its thread is chosen: the window's, else
  // that of the last mouse event, else the active window's.
  HWND target = MouseTarget(pt);
  Window* window = FindWindowRecord(target);
  if (!window) window = FindWindowRecord(S().Active);
  DWORD thread = window ? window->ThreadID : S().LastMouseThread;
  // Remembered just when a window was hit, so a later event over empty space still has a thread to
  // go to.
  if (target) S().LastMouseThread = thread;
  InputEvent event;
  event.Mouse = true;
  event.Vk = vk;
  event.Down = down;
  event.Msg = MakeMessage(target, message, MouseKeys(S().AsyncKeys), MAKELPARAM(pt.x, pt.y));
  EnqueueOn(thread, event);
}

// The pointer is good just while the lock is held and the queue stays unchanged; look the event up
// again after each unlock.
InputEvent* FindEvent(Queue& queue, uint64_t serial) {
  for (InputEvent& event : queue.Input)
    if (event.Serial == serial) return &event;
  return nullptr;
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// Two presses make a double click within the time and 4 pixels each way.
bool PairsWithLastClick(HWND hwnd, UINT vk, DWORD time, POINT pt) {
  ClickState& last = S().LastClick;
  // The unsigned difference of the times stays right when the millisecond clock wraps to zero.
  bool pairs = last.Armed && last.Window == hwnd && last.Vk == vk && time - last.Time <= S().DoubleClickTime &&
               abs(pt.x - last.Pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
               abs(pt.y - last.Pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  if (pairs) {
    // Disarming keeps a third quick press from pairing with the second: presses 1 and 2 make a
    // double click, and 3 starts afresh, to pair with 4.
    last.Armed = false;
  } else {
    // A press that does not pair becomes the possible first half of the next double click.
    last = ClickState{hwnd, vk, time, pt, true};
  }
  return pairs;
}

}  // namespace

// Turns a raw mouse event into the message its window should get. Called with the lock held, it
// releases it around messages to window procedures and holds it again on return. True means the
// event in the queue was rewritten; false means it was dropped or is no longer there.
bool CookMouse(Hold& hold, const std::shared_ptr<Queue>& queue, InputEvent& first) {
  // What is needed from the event is copied now, because the reference may not survive the queue's
  // changes while the lock is released.
  uint64_t serial = first.Serial;
  UINT message = first.Msg.message;
  POINT pt = first.Msg.pt;
  HWND hwnd = MouseTarget(pt);
  Window* target = FindWindowRecord(hwnd);
  if (target && target->ThreadID != queue->ThreadID) hwnd = 0;  // another thread's window now
  first.Msg.hwnd = hwnd;
  // Marks the event as dropped rather than erasing it. The lock must be held, and the event is
  // found by serial because it may have gone.
  auto drop = [&]() {
    if (InputEvent* event = FindEvent(*queue, serial)) {
      event->Cooked = true;
      event->Dropped = true;
    }
    return false;
  };
  Window* window = FindWindowRecord(hwnd);
  if (!window) return drop();
  int hit = HTCLIENT;
  // A capturing window skips hit testing, activation and WM_SETCURSOR. Its hit stays HTCLIENT, so
  // it receives client messages even for points outside it.
  if (S().Capture != hwnd) {
    // Window procedures may call back into this code or wait on other threads, so the lock must
    // not be held across Send.
    hold.unlock();
    hit = (int)Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    // A window transparent to the mouse hands it to the window under it:
    // a sibling further down, else its parent (of the same thread).
    std::vector<HWND> passed;
    // Each round adds one window to the list, and 64 rounds is the limit. If nothing else is found
    // below, the hit stays HTTRANSPARENT and the event is dropped further down.
    while (hit == HTTRANSPARENT && passed.size() < 64) {
      hold.lock();
      passed.push_back(hwnd);
      HWND under = MouseTarget(pt, &passed);
      Window* found = FindWindowRecord(under);
      // MouseTarget skips listed children but not top-level windows, so it can return one already
      // asked; without this test the loop would ask it again and again.
      if (!found || found->ThreadID != queue->ThreadID || Passed(&passed, under)) {
        hold.unlock();
        break;
      }
      hwnd = under;
      hold.unlock();
      hit = (int)Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    }
    if (IsButtonDown(message)) {
      HWND top = GetAncestor(hwnd, GA_ROOT);
      if (top && top != GetForegroundWindow() && IsWindowEnabled(top)) {
        LRESULT answer = Send(hwnd, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(hit, message));
        if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) {
          // SWP_NOACTIVATE leaves this call to raise the window, while the activation itself is
          // left to Activate, which reports WA_CLICKACTIVE.
          SetWindowPosImpl(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
          Activate(top, WA_CLICKACTIVE);
        }
        // The "eat" answers swallow the press: no button message and no WM_SETCURSOR follow,
        // whether or not the window was activated.
        if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) {
          hold.lock();
          return drop();
        }
      }
    }
    Send(hwnd, WM_SETCURSOR, (WPARAM)hwnd, MAKELPARAM(hit, message));
    hold.lock();
    if (hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT) return drop();
  }
  // The handlers above ran without the lock and may have destroyed the window or emptied the
  // queue, so both are looked up anew.
  InputEvent* event = FindEvent(*queue, serial);
  window = FindWindowRecord(hwnd);
  if (!event) return false;
  if (!window) return drop();
  event->Msg.hwnd = hwnd;
  // The && keeps moves and releases away from PairsWithLastClick, which would otherwise record
  // them as clicks.
  bool dbl = IsButtonDown(message) && PairsWithLastClick(hwnd, event->Vk, event->Msg.time, pt);
  if (hit == HTCLIENT) {
    POINT origin = ClientOrigin(*window);
    // The distance is 2 for all three buttons: 0x0201 becomes 0x0203, 0x0204 becomes 0x0206. A
    // class without CS_DBLCLKS gets a second ordinary press instead.
    if (dbl && (window->Class->Style & CS_DBLCLKS)) message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    event->Msg.message = message;
    // Client messages use client coordinates: a screen point (130, 90) with the origin at (100,
    // 60) becomes (30, 30).
    event->Msg.lParam = MAKELPARAM(pt.x - origin.x, pt.y - origin.y);
  } else {
    // Outside the client area the double click does not depend on CS_DBLCLKS.
    if (dbl) message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    // The non-client messages run parallel to the client ones, so a shift suffices: WM_LBUTTONDOWN
    // 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN. The hit code replaces the MK_ flags,
    // and the coordinates stay those of the screen.
    event->Msg.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    event->Msg.wParam = (WPARAM)hit;
    event->Msg.lParam = MAKELPARAM(pt.x, pt.y);
  }
  event->Cooked = true;
  return true;
}

// Brings the key state of GetKeyState up to this event, so a program sees the keys as they were at
// the message it handles, not as later injections left them. It takes no lock itself; the caller
// must hold it.
void TakeInput(const InputEvent& event) {
  if (event.Vk) SetKey(S().SyncKeys, event.Vk, event.Down);
  if (!event.Mouse && event.Vk) tLastKey = LastKey{event.Msg.hwnd, event.Msg.message, event.Msg.lParam, event.Msg.time, event.Char};
}

// Clears each input role the window holds, without sending it any message. It takes no lock
// itself, so the caller must hold it.
void ForgetInputWindow(HWND hwnd) {
  if (S().Active == hwnd) S().Active = 0;
  if (S().Focus == hwnd) S().Focus = 0;
  if (S().Capture == hwnd) S().Capture = 0;
  if (S().Caret.Owner == hwnd) S().Caret = CaretState();
  if (S().LastClick.Window == hwnd) S().LastClick.Armed = false;
}

// Moves the activation in the order old window out, state changed, new window in. The lock covers
// just the reads and writes of state, since each Send runs a window procedure. A zero hwnd leaves
// no window active.
void Activate(HWND hwnd, int how) {
  HWND old;
  {
    Hold hold(S().Lock);
    old = S().Active;
    if (old == hwnd) return;
    if (hwnd && !FindWindowRecord(hwnd)) return;
  }
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), (LPARAM)hwnd);
  }
  {
    Hold hold(S().Lock);
    // The old window's handlers may have destroyed the new one, so it is checked again before it
    // is recorded.
    S().Active = FindWindowRecord(hwnd) ? hwnd : 0;
    S().Caret.PhaseStart = NowMs();
  }
  if (hwnd && IsWindow(hwnd)) {
    Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), (LPARAM)old);
  }
  // The focus stays only inside the active window.
  HWND focus;
  {
    Hold hold(S().Lock);
    focus = S().Focus;
  }
  // The focus was read again because a WM_ACTIVATE handler may have moved it. SetFocus(0) skips
  // its own activation step, so this does not lead back into Activate.
  if (focus && (!hwnd || (focus != hwnd && !IsChild(hwnd, focus)))) SetFocus(0);
  RefreshCaret();  // the caret shows only in the active window
}

// Picks the owner if it can be activated, else the first usable window in the top-level list. With
// none, Activate(0) leaves nothing active.
void ActivateNextAfter(HWND hwnd) {
  HWND next = 0;
  {
    Hold hold(S().Lock);
    auto usable = [&](HWND candidate) {
      Window* w = FindWindowRecord(candidate);
      return w && candidate != hwnd && !w->Destroying && (w->Style & WS_VISIBLE) && !(w->Style & WS_DISABLED) &&
             !(w->ExStyle & WS_EX_NOACTIVATE);
    };
    Window* window = FindWindowRecord(hwnd);
    if (window && window->Owner && usable(window->Owner)) next = window->Owner;
    for (HWND top : S().TopLevels) {
      if (next) break;
      if (usable(top)) next = top;
    }
  }
  Activate(next, WA_ACTIVE);
}

}  // namespace win
}  // namespace zk

using namespace zk;
using namespace zk::win;

extern "C" {

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
    // Key releases count as translated although they post no character; messages that are not keys
    // answer FALSE.
    return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  }
  Hold hold(S().Lock);
  WCHAR c = 0;
  const LastKey& last = tLastKey;
  // The injected character is used just for the very key message it came with. A message that
  // differs in window, lParam or time goes through the layout.
  if (last.Char && last.Window == msg->hwnd && last.Message == msg->message && last.LParam == msg->lParam &&
      last.Time == msg->time)
    c = last.Char;
  else
    c = LayoutChar((UINT)msg->wParam, S().SyncKeys);
  // A key without a character, such as F1, still counts as translated.
  if (!c) return TRUE;
  Window* window = FindWindowRecord(msg->hwnd);
  // If the window is gone or the message had none, the character goes to the calling thread's own
  // queue.
  std::shared_ptr<Queue> queue = window ? FindQueue(window->ThreadID) : OwnQueue();
  if (!queue) return TRUE;
  QueuedMessage queued;
  queued.Msg = *msg;
  queued.Msg.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  queued.Msg.wParam = c;
  queued.Wide = true;
  // The character comes next, before anything posted earlier.
  queue->Posted.push_front(queued);
  WakeQueue(*queue);
  return TRUE;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old;
  {
    Hold hold(S().Lock);
    old = S().Active;
    Window* window = FindWindowRecord(hwnd);
    if (hwnd && !window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A child cannot be active, so its top-level window is activated in its place.
    if (window && window->Parent) hwnd = RootOf(hwnd);
  }
  if (hwnd && hwnd != old) SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Activate(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow(void) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(S().Active);
  // Reports the active window just to its own thread, whereas GetForegroundWindow reports it to
  // any caller.
  return window && window->ThreadID == GetCurrentThreadId() ? S().Active : 0;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow(void) {
  Hold hold(S().Lock);
  return S().Active;
}

// Activates the target's top-level window first if needed, then sends WM_KILLFOCUS, records the
// focus and sends WM_SETFOCUS. Zero takes the focus away without touching the activation.
HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    Hold hold(S().Lock);
    old = S().Focus;
    if (hwnd && !FindWindowRecord(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  if (hwnd) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != GetForegroundWindow()) {
      SetActiveWindow(root);
      Hold hold(S().Lock);
      // Handlers run during the activation may have moved the focus, so the old value is read
      // afresh.
      old = S().Focus;
    }
    // A window inside a minimised one does not get the focus, though the activation above stands.
    if (IsIconic(root)) return old;
  }
  if (old == hwnd) return old;
  if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  {
    Hold hold(S().Lock);
    // The WM_KILLFOCUS handler may have destroyed the target; then no window has the focus.
    S().Focus = FindWindowRecord(hwnd) ? hwnd : 0;
  }
  if (hwnd && IsWindow(hwnd)) Send(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

HWND GetFocus(void) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(S().Focus);
  return window && window->ThreadID == GetCurrentThreadId() ? S().Focus : 0;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    Hold hold(S().Lock);
    if (!FindWindowRecord(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    old = S().Capture;
    S().Capture = hwnd;
  }
  // Sent after the new capture is in place and the lock released. Capturing the same window again
  // sends nothing.
  if (old && old != hwnd && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
  return old;
}

BOOL ReleaseCapture(void) {
  HWND old;
  {
    Hold hold(S().Lock);
    old = S().Capture;
    S().Capture = 0;
  }
  if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture(void) {
  Hold hold(S().Lock);
  return S().Capture;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  Hold hold(S().Lock);
  BYTE state = S().SyncKeys[vk];
  // The high bit makes the SHORT negative while the key is down, and bit 0 is the toggle: a held
  // Caps Lock that is on gives 0x8001.
  return (SHORT)(((state & 0x80) ? 0x8000 : 0) | (state & 1));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  Hold hold(S().Lock);
  return (SHORT)((S().AsyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(PBYTE out) {
  if (!out) return FALSE;
  Hold hold(S().Lock);
  // The caller's buffer must have room for 256 bytes.
  memcpy(out, S().SyncKeys, 256);
  return TRUE;
}

UINT MapVirtualKeyA(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC: {
      const ScanCode* scan = FindScan(code);
      return scan ? scan->Scan : 0;
    }
    case MAPVK_VSC_TO_VK:
      for (const ScanCode& scan : kScanCodes)
        if (scan.Scan == code && !scan.Extended) return scan.Vk;
      return 0;
    case MAPVK_VK_TO_CHAR: {
      BYTE keys[256] = {};
      return LayoutChar(code, keys);
    }
  }
  return 0;
}

int ToAscii(UINT vk, UINT, const BYTE* keys, LPWORD out, UINT) {
  if (!keys || !out) return 0;
  WCHAR c = LayoutChar(vk, keys);
  if (!c) return 0;
  *out = c;
  return 1;
}

SHORT VkKeyScanA(CHAR ch) {
  BYTE c = (BYTE)ch;
  // The low byte is the key and the high byte the modifiers, 1 for Shift and 2 for Ctrl: 'a' gives
  // 0x041, 'A' gives 0x141 and character 3 gives 0x243.
  if (c >= 'a' && c <= 'z') return (SHORT)(c - 32);
  if (c >= 'A' && c <= 'Z') return (SHORT)(0x100 | c);
  if (c >= 1 && c <= 26) return (SHORT)(0x200 | (c + 'A' - 1));
  for (const LayoutKey& key : kLayout) {
    if ((BYTE)key.Plain == c) return (SHORT)key.Vk;
    if ((BYTE)key.Shifted == c) return (SHORT)(0x100 | key.Vk);
  }
  return -1;
}

UINT GetDoubleClickTime(void) {
  Hold hold(S().Lock);
  return S().DoubleClickTime;
}

BOOL SetDoubleClickTime(UINT ms) {
  Hold hold(S().Lock);
  // Zero restores the default of 500 milliseconds.
  S().DoubleClickTime = ms ? ms : 500;
  return TRUE;
}

BOOL GetCursorPos(LPPOINT out) {
  if (!out) return FALSE;
  Hold hold(S().Lock);
  *out = S().Cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Takes the route of an injected move, so the clip rectangle applies and a WM_MOUSEMOVE is
  // queued.
  ZkInjectMouseMove(x, y);
  return TRUE;
}

// LoadCursor and LoadIcon are the drawing layer's (gdi/IconsLoad.cpp).

HCURSOR SetCursor(HCURSOR cursor) {
  Hold hold(S().Lock);
  HCURSOR old = S().CurrentCursor;
  S().CurrentCursor = cursor;
  if (cursor != old) PresenterNotify();
  return old;
}

HCURSOR GetCursor(void) {
  Hold hold(S().Lock);
  return S().CurrentCursor;
}

int ShowCursor(BOOL show) {
  Hold hold(S().Lock);
  return show ? ++S().CursorCount : --S().CursorCount;
}

namespace {
// Both variables are guarded by the window system's lock; gClip means something just while
// gClipped is true.
RECT gClip = {0, 0, 0, 0};
bool gClipped = false;
}  // namespace

BOOL ClipCursor(const RECT* rect) {
  // Stores the limit without moving the cursor; ZkInjectMouseMove applies it at the next move.
  // Null lifts it.
  Hold hold(S().Lock);
  gClipped = rect != nullptr;
  if (rect) gClip = *rect;
  return TRUE;
}

BOOL GetClipCursor(LPRECT out) {
  if (!out) return FALSE;
  Hold hold(S().Lock);
  *out = gClipped ? gClip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return TRUE;
}

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  // A bitmap caret takes the bitmap's size.
  BITMAP image = {};
  // On Win32 the value 1 asks for a grey caret and is no real bitmap handle, so it must not be
  // queried for a size.
  if (bitmap && bitmap != (HBITMAP)1 && GetObjectA(bitmap, sizeof image, &image)) {
    width = image.bmWidth;
    height = image.bmHeight;
  }
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window || window->ThreadID != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    CaretState caret;
    caret.Owner = hwnd;
    caret.Bitmap = bitmap;
    // A zero size means the thickness of a window border, as on Win32.
    caret.Width = width ? width : GetSystemMetrics(SM_CXBORDER);
    caret.Height = height ? height : GetSystemMetrics(SM_CYBORDER);
    caret.PhaseStart = NowMs();
    // The system has a single caret, so this replaces whichever one existed, even another
    // window's.
    S().Caret = caret;
  }
  RefreshCaret();  // an old caret goes from the screen
  return TRUE;
}

BOOL DestroyCaret(void) {
  {
    Hold hold(S().Lock);
    if (!S().Caret.Owner) return FALSE;
    S().Caret = CaretState();
  }
  RefreshCaret();
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  {
    Hold hold(S().Lock);
    CaretState& caret = S().Caret;
    // A zero hwnd stands for whichever window owns the caret. Showing one that is not hidden fails
    // and keeps the count from going below zero.
    if (!caret.Owner || (hwnd && hwnd != caret.Owner) || caret.HideCount == 0) return FALSE;
    // Hides add up: after two calls of HideCaret it takes two of ShowCaret. The last one restarts
    // the blink phase.
    if (--caret.HideCount == 0) caret.PhaseStart = NowMs();
  }
  RefreshCaret();
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  {
    Hold hold(S().Lock);
    CaretState& caret = S().Caret;
    if (!caret.Owner || (hwnd && hwnd != caret.Owner)) return FALSE;
    caret.HideCount++;
  }
  RefreshCaret();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  {
    Hold hold(S().Lock);
    CaretState& caret = S().Caret;
    if (!caret.Owner) return FALSE;
    caret.Pos = POINT{x, y};
    // A moved caret shows at once and blinks from there.
    caret.PhaseStart = NowMs();
  }
  RefreshCaret();
  return TRUE;
}

BOOL GetCaretPos(LPPOINT out) {
  if (!out) return FALSE;
  Hold hold(S().Lock);
  *out = S().Caret.Pos;
  return TRUE;
}

UINT GetCaretBlinkTime(void) {
  Hold hold(S().Lock);
  return S().CaretBlink;
}

BOOL SetCaretBlinkTime(UINT ms) {
  {
    Hold hold(S().Lock);
    S().CaretBlink = ms;
  }
  RefreshCaret();
  return TRUE;
}

// Without a user nobody hears it, so a test can see the beep in the UI log.
BOOL MessageBeep(UINT uType) {
  if (!UserPresent()) {
    // The line needs 22 characters at most, with newline and terminator, so it fits.
    char line[40];
    snprintf(line, sizeof line, "beep type=0x%08X\n", uType);
    LogUiLine(line);
  }
  return TRUE;
}

// ------------------------------------------------------------- test hooks

void ZkInjectKey(UINT vk, BOOL down) { ZkInjectKeyChar(vk, down, 0); }

// Records the key as down or up at once, then queues a key message for the focus window or,
// without one, the active window. A nonzero character overrides the layout in TranslateMessage.
void ZkInjectKeyChar(UINT vk, BOOL down, WCHAR character) {
  if (vk == 0 || vk > 255) return;
  Hold hold(S().Lock);
  BYTE* keys = S().AsyncKeys;
  // The earlier state must be read before SetKey changes it: wasDown marks a repeat, and Alt and
  // Ctrl are judged as they were before this key.
  bool wasDown = Down(keys, vk);
  bool alt = Down(keys, VK_MENU), ctrl = Down(keys, VK_CONTROL);
  bool isAlt = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
  SetKey(keys, vk, down != 0);
  HWND target = S().Focus && FindWindowRecord(S().Focus) ? S().Focus : 0;
  bool noFocus = !target;
  if (noFocus) target = S().Active && FindWindowRecord(S().Active) ? S().Active : 0;
  // With no window to receive it, the key still counts in GetAsyncKeyState.
  if (!target) return;
  // For Alt itself the context bit follows its own press or release; for other keys it tells
  // whether Alt is held.
  bool context = isAlt ? down != 0 : alt;
  // System messages are for keys without a focus window, for F10, and for Alt or keys pressed with
  // it, unless Ctrl is held too.
  bool system = noFocus || vk == VK_F10 || (isAlt ? !ctrl : (alt && !ctrl));
  const ScanCode* scan = FindScan(vk);
  // Repeat count 1, scan code from bit 16, extended bit 24, context bit 29, previous state bit 30
  // and release bit 31. A first press of Left (0x4B, extended) gives 0x014B0001, and its release
  // 0xC14B0001.
  DWORD lParam = 1u | ((DWORD)(scan ? scan->Scan : 0) << 16) | (scan && scan->Extended ? 1u << 24 : 0) |
                 (context ? 1u << 29 : 0) | (down ? (wasDown ? 1u << 30 : 0) : (3u << 30));
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  InputEvent event;
  event.Vk = vk;
  event.Down = down != 0;
  event.Char = character;
  event.Msg = MakeMessage(target, message, vk, (LPARAM)lParam);
  Enqueue(target, event);
}

void ZkInjectMouseMove(int x, int y) {
  {
    Hold hold(S().Lock);
    if (gClipped) {
      // The right and bottom edges are exclusive: a clip from 0 to 100 stops the cursor at 99.
      x = std::max<int>(gClip.left, std::min<int>(x, gClip.right - 1));
      y = std::max<int>(gClip.top, std::min<int>(y, gClip.bottom - 1));
    }
    S().Cursor = POINT{x, y};
  }
  InjectMouse(WM_MOUSEMOVE, 0, false);
}

void ZkInjectMouseButton(UINT button, BOOL down) {
  UINT message;
  switch (button) {
    case VK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case VK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case VK_MBUTTON: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
  }
  InjectMouse(message, button, down != 0);
}

void ZkInjectMouseWheel(int delta) {
  Hold hold(S().Lock);
  // The wheel goes by the focus, else the active window, and not by what lies under the cursor.
  HWND target = S().Focus && FindWindowRecord(S().Focus) ? S().Focus : S().Active;
  if (!FindWindowRecord(target)) return;
  InputEvent event;
  POINT pt = S().Cursor;
  event.Msg = MakeMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(S().AsyncKeys), delta), MAKELPARAM(pt.x, pt.y));
  Enqueue(target, event);
}

void ZkResetInput(void) {
  Hold hold(S().Lock);
  memset(S().AsyncKeys, 0, sizeof S().AsyncKeys);
  memset(S().SyncKeys, 0, sizeof S().SyncKeys);
  S().LastClick = ClickState();
  S().Cursor = POINT{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
  // Pending events go too; if taken later they would put old key changes into the cleared state.
  // Focus, activation, capture and the clip rectangle stay as they are.
  for (auto& entry : S().Queues) entry.second->Input.clear();
}

BOOL ZkCaretShown(void) {
  Hold hold(S().Lock);
  return CaretVisibleNow();
}

}  // extern "C"
