// The default window procedure: text, non-client size and hit testing,
// system commands (close, minimise, maximise, restore, the move and size
// loops), caption buttons, cursors, activation, focus and the messages a
// child hands on to its parent.
//
// The move and size loops run inside the call, as on Win32: they take the
// capture, send WM_ENTERSIZEMOVE, follow the mouse (or the arrow keys, 8
// pixels a press) with WM_MOVING or WM_SIZING and SetWindowPos, end on the
// button's release or Enter, put the window back on Esc, and send
// WM_EXITSIZEMOVE. Other messages keep being dispatched meanwhile, so
// timers and sends go on during a drag.
#include <string.h>

#include <algorithm>

#include "Painting.h"
#include "Presenter.h"
#include "MenuTracking.h"
#include "WindowSystem.h"

namespace zk {
namespace win {

namespace {

const int kKeyStep = 8;

// Text is kept as UTF-16 whichever entry point was called: a narrow string is widened first, and a
// null lParam empties it. The lock goes when this returns, so a caller can repaint the caption
// without holding it.
LRESULT StoreText(HWND hwnd, LPARAM lParam, bool wide) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  if (!lParam)
    window->Text.clear();
  else
    window->Text = wide ? std::u16string((const WCHAR*)(uintptr_t)lParam) : Widen((const char*)(uintptr_t)lParam);
  return TRUE;
}

// The size counts characters with the terminator. For the text "Hello" and size 4, n is min(5, 3)
// = 3, so "Hel" and a zero are written and 3 is returned. A null buffer or size 0 is left before
// the subtraction, which would wrap at 0.
LRESULT CopyText(HWND hwnd, WPARAM size, LPARAM out, bool wide) {
  if (!out || size == 0) return 0;
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  size_t n = std::min<size_t>(window->Text.size(), size - 1);
  if (wide) {
    memcpy((WCHAR*)(uintptr_t)out, window->Text.data(), n * sizeof(WCHAR));
    ((WCHAR*)(uintptr_t)out)[n] = 0;
  } else {
    std::string text = Narrow(window->Text.substr(0, n));
    memcpy((char*)(uintptr_t)out, text.data(), n);
    ((char*)(uintptr_t)out)[n] = 0;
  }
  return (LRESULT)n;
}

// The rectangle is both input and output: it comes in as the window's and goes out as the
// client's. With calcRects set it is the first of the NCCALCSIZE_PARAMS rectangles, otherwise
// lParam points straight at it.
LRESULT CalcSize(HWND hwnd, WPARAM calcRects, LPARAM lParam) {
  if (!lParam) return 0;
  RECT* rect = calcRects ? &((NCCALCSIZE_PARAMS*)(uintptr_t)lParam)->rgrc[0] : (RECT*)(uintptr_t)lParam;
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  // A minimised window gets an empty client area at its top left corner.
  if (window->Style & WS_MINIMIZE) {
    *rect = RECT{rect->left, rect->top, rect->left, rect->top};
    return 0;
  }
  *rect = ClientFromWindow(window->Style, window->ExStyle, window->Menu != 0, *rect);
  return 0;
}

// Answers 0 unless the window has WS_CHILD and a parent that is not HWND_MESSAGE, so callers can
// use the result as the test for handing a message on. The handle is returned after the lock is
// let go, and the send to the parent happens without it.
HWND ParentOfChild(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window || !(window->Style & WS_CHILD) || !window->Parent || window->Parent == HWND_MESSAGE) return 0;
  return window->Parent;
}

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

// Follows the pressed button over a caption button; true when it is let go
// over the same one.
bool TrackCaptionButton(HWND hwnd, int hit) {
  // The capture brings in mouse messages from outside the window too. It is also the loop's stop
  // signal: once another window takes it, or it is released, the press counts as abandoned.
  SetCapture(hwnd);
  bool over = true;
  MSG msg;
  for (;;) {
    if (!IsWindow(hwnd) || GetCapture() != hwnd) return false;
    // GetMessage answers 0 for WM_QUIT, which this loop has now removed. It is posted again so
    // that the outer message loop ends as well.
    if (!GetMessageA(&msg, 0, 0, 0)) {
      PostQuitMessage((int)msg.wParam);
      return false;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      Hold hold(S().Lock);
      Window* window = FindWindowRecord(hwnd);
      // The hit test uses msg.pt, which is in screen coordinates for client and non-client
      // messages alike. What is returned is the value computed at the button's release; earlier
      // moves are overwritten.
      over = window && HitTest(*window, msg.pt) == hit;
      // Leaving the block destroys the hold, so the capture is released without the lock.
      if (msg.message == WM_LBUTTONUP) break;
      continue;
    }
    // Other mouse input is dropped while the button is down; timers, paints and keys are still
    // dispatched.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  return over;
}

UINT CommandOfButton(HWND hwnd, int hit) {
  switch (hit) {
    case HTCLOSE: return SC_CLOSE;
    case HTMINBUTTON: return SC_MINIMIZE;
    case HTMAXBUTTON: return IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
  }
  return 0;
}

// Turns a press on the frame into a WM_SYSCOMMAND sent to the window itself, so its own procedure
// sees the command first and can refuse it before SystemCommand acts.
LRESULT NonClientButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
  DWORD style = StyleOf(hwnd);
  switch ((int)hit) {
    case HTCAPTION:
      // The low four bits hold the hit code: 0xF010 | 2 gives 0xF012. Being nonzero, they tell
      // RunSizeMoveLoop to start from the point in lParam.
      if (!(style & WS_MAXIMIZE)) SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      return 0;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // The HT and WMSZ edge codes run in the same order, so a shift maps one to the other:
      // HTBOTTOMRIGHT, 17 - 10 + 1, gives WMSZ_BOTTOMRIGHT, 8, and the command 0xF008.
      if ((style & WS_THICKFRAME) && !(style & WS_MAXIMIZE))
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
      return 0;
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON:
      if (TrackCaptionButton(hwnd, (int)hit)) SendMessageA(hwnd, WM_SYSCOMMAND, CommandOfButton(hwnd, (int)hit), lParam);
      return 0;
    case HTSYSMENU:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lParam);
      return 0;
    case HTMENU:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lParam);
      return 0;
  }
  return 0;
}

LRESULT SystemCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  // The low four bits carry detail such as the sizing edge, so they are masked off to choose the
  // case: 0xF012 becomes SC_MOVE, 0xF010. The move and menu calls below get the whole command, as
  // they need that detail.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      // Sent as WM_CLOSE rather than destroying here, so the window can ask or refuse.
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_MAXIMIZE);
      return 0;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case SC_MOVE:
    case SC_SIZE:
      RunSizeMoveLoop(hwnd, (UINT)command, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
      TrackMenuBar(hwnd, (UINT)command, lParam);
      return 0;
  }
  return 0;
}

LRESULT SetCursorDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The parent is asked first, and a nonzero answer means it has set the cursor.
  if (HWND parent = ParentOfChild(hwnd))
    if (SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  // Hit codes are signed 16-bit values: HTERROR is -2, which arrives as 0xFFFE and would miss its
  // case without the cast.
  int hit = (SHORT)LOWORD(lParam);
  const char* name = IDC_ARROW;
  switch (hit) {
    case HTCLIENT: {
      HCURSOR cursor = (HCURSOR)GetClassLongPtrA(hwnd, GCLP_HCURSOR);
      if (cursor) SetCursor(cursor);
      // A class without a cursor leaves the current one alone and answers FALSE.
      return cursor != 0;
    }
    case HTERROR:
      if (HIWORD(lParam) == WM_LBUTTONDOWN) MessageBeep(0);
      return TRUE;
    case HTLEFT:
    case HTRIGHT: name = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: name = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: name = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: name = IDC_SIZENESW; break;
    default: break;
  }
  SetCursor(LoadCursorA(0, name));
  return TRUE;
}

// Edits the proposed size in place. Minimised and maximised windows are left alone, and so are
// popups and children without a sizing frame.
void ClampToTracking(HWND hwnd, WINDOWPOS* pos) {
  DWORD style = StyleOf(hwnd);
  if ((pos->flags & SWP_NOSIZE) || (style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
  if (!((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) return;
  MINMAXINFO info;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    DefaultMinMax(*window, &info);
  }
  // The defaults are filled in under the lock, but the message goes out after it is released,
  // since the window's handler may change the limits or call back in.
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)(uintptr_t)&info);
  // The minimum is applied last and so wins over a smaller maximum: asked 300 with maximum 100 and
  // minimum 120, the result is min(300, 100) = 100, then 120.
  pos->cx = std::max<int>(std::min<int>(pos->cx, info.ptMaxTrackSize.x), info.ptMinTrackSize.x);
  pos->cy = std::max<int>(std::min<int>(pos->cy, info.ptMaxTrackSize.y), info.ptMinTrackSize.y);
}

// WM_MOVE and WM_SIZE come from here, so a window that handles WM_WINDOWPOSCHANGED without passing
// it on does not get them from this procedure. The values are copied first, because the sends must
// run without the lock and a WM_MOVE handler may alter the window.
void PositionChanged(HWND hwnd, const WINDOWPOS* pos) {
  RECT client;
  POINT origin;
  DWORD style;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    client = window->Client;
    // Client is relative to the window's corner: a window at 100 with its client area starting at
    // 4 reports 104.
    origin = POINT{window->Rect.left + client.left, window->Rect.top + client.top};
    style = window->Style;
  }
  if (!(pos->flags & SWP_NOCLIENTMOVE)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!(pos->flags & SWP_NOCLIENTSIZE)) {
    WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  }
}

// Painting has first claim on every message; the switch sees what it leaves. The wide flag matters
// for the messages that carry text: WM_NCCREATE, WM_SETTEXT and WM_GETTEXT.
LRESULT DefProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  LRESULT painted;
  if (DefaultPainting(hwnd, message, wParam, lParam, &painted)) return painted;
  switch (message) {
    case kPresenterMessage:
      return HandlePresenterMessage(hwnd, wParam, lParam);
    case WM_NCCREATE:
      if (lParam) {
        const void* name = wide ? (const void*)((CREATESTRUCTW*)(uintptr_t)lParam)->lpszName
                                : (const void*)((CREATESTRUCTA*)(uintptr_t)lParam)->lpszName;
        // A name may be an ordinal instead of a pointer, and then there is no string to read.
        if (name && !IS_INTRESOURCE(name)) StoreText(hwnd, (LPARAM)(uintptr_t)name, wide);
      }
      return TRUE;
    case WM_NCCALCSIZE:
      return CalcSize(hwnd, wParam, lParam);
    case WM_NCHITTEST: {
      Hold hold(S().Lock);
      Window* window = FindWindowRecord(hwnd);
      return window ? HitTest(*window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) : HTNOWHERE;
    }
    case WM_SETTEXT: {
      LRESULT stored = StoreText(hwnd, lParam, wide);
      PaintNonClient(hwnd);  // the caption shows the new title
      return stored;
    }
    case WM_GETTEXT:
      return CopyText(hwnd, wParam, lParam, wide);
    // Counts UTF-16 units, without the terminator.
    case WM_GETTEXTLENGTH: {
      Hold hold(S().Lock);
      Window* window = FindWindowRecord(hwnd);
      return window ? (LRESULT)window->Text.size() : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      return SystemCommand(hwnd, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      return NonClientButtonDown(hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      // A quick second press on a caption button is a press like the first.
      if (wParam == HTCLOSE || wParam == HTMINBUTTON || wParam == HTMAXBUTTON)
        return NonClientButtonDown(hwnd, wParam, lParam);
      if (wParam == HTCAPTION && (StyleOf(hwnd) & WS_MAXIMIZEBOX))
        SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) || IsIconic(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == HTSYSMENU)
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    // WM_RBUTTONUP carries client coordinates and WM_CONTEXTMENU screen ones, hence the
    // conversion; the non-client message below already has screen coordinates.
    case WM_RBUTTONUP: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &pt);
      SendMessageA(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    case WM_NCRBUTTONUP:
      SendMessageA(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, lParam);
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      // Each parent's default handling repeats this, so the message climbs until a window handles
      // it or is no child. wParam is passed unchanged, so a context menu still names the window
      // that was clicked.
      if (HWND parent = ParentOfChild(hwnd)) return SendMessageA(parent, message, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is set while Alt is down. The close goes to the root window, so Alt+F4
      // works with the focus in a child.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND root = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(root ? root : hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      if (MenuKeyStartsTracking(message, wParam)) SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSKEYUP:
      if (MenuKeyStartsTracking(message, wParam)) SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSCHAR:
      // Alt+character opens the bar item of that mnemonic, Alt+Space the
      // window menu.
      if (lParam & (1 << 29))
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
      return 0;
    case WM_SETCURSOR:
      return SetCursorDefault(hwnd, wParam, lParam);
    case WM_MOUSEACTIVATE:
      if (HWND parent = ParentOfChild(hwnd)) {
        LRESULT answer = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (answer) return answer;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // A nonzero high word means the window is minimised, and it then gets no focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_WINDOWPOSCHANGING:
      if (lParam) ClampToTracking(hwnd, (WINDOWPOS*)(uintptr_t)lParam);
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (lParam) PositionChanged(hwnd, (const WINDOWPOS*)(uintptr_t)lParam);
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_CANCELMODE:
      // Releasing the capture also ends a running caption press or move and size loop, as both
      // check for it on each turn.
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETICON: {
      HICON old;
      {
        Hold hold(S().Lock);
        Window* window = FindWindowRecord(hwnd);
        if (!window) return 0;
        // Any value other than ICON_SMALL selects the big icon. The reference points into the
        // window record, so it is used inside the lock only, and the repaint follows after it.
        HICON& slot = wParam == ICON_SMALL ? window->IconSmall : window->IconBig;
        old = slot;
        slot = (HICON)lParam;
      }
      if (old != (HICON)lParam) PaintNonClient(hwnd);  // the caption shows the icon
      return (LRESULT)old;
    }
    case WM_GETICON: {
      Hold hold(S().Lock);
      Window* window = FindWindowRecord(hwnd);
      if (!window) return 0;
      return (LRESULT)(wParam == ICON_SMALL ? window->IconSmall : window->IconBig);
    }
    case WM_QUERYDRAGICON:
      return (LRESULT)GetClassLongPtrA(hwnd, GCLP_HICON);
  }
  return 0;
}

}  // namespace

// The low four bits of the command are the sizing edge, or a nonzero mark for a move begun with
// the mouse. When they are 0 the command came without a press point, so the cursor's position is
// taken as the start.
void RunSizeMoveLoop(HWND hwnd, UINT command, POINT start) {
  const bool move = (command & 0xFFF0) == SC_MOVE;
  int edge = move ? 0 : (int)(command & 0x0F);
  if (!move && edge == 0) edge = WMSZ_BOTTOMRIGHT;  // the keyboard sizes from the lower right corner
  if ((command & 0x0F) == 0) GetCursorPos(&start);
  RECT original;
  bool topLevel;
  MINMAXINFO info;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    original = window->Rect;
    topLevel = !window->Parent;
    DefaultMinMax(*window, &info);
  }
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)(uintptr_t)&info);
  SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  POINT at = start;
  bool cancelled = false;
  // Each step starts from the original rectangle and the total offset, not from the last result.
  // Changes made by a WM_MOVING or WM_SIZING handler therefore do not pile up, and an edge held at
  // a limit follows again once the pointer comes back.
  auto apply = [&]() {
    int dx = at.x - start.x, dy = at.y - start.y;
    RECT rect = original;
    if (move) {
      OffsetRect(&rect, dx, dy);
      SendMessageA(hwnd, WM_MOVING, 0, (LPARAM)(uintptr_t)&rect);
    } else {
      bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
      bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
      bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
      bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
      // The dragged edge gives way and the opposite one stays. With left 100, right 300 and
      // minimum width 120, a drag of 150 gives min(250, 180) = 180.
      if (left) rect.left = std::min(rect.left + dx, rect.right - (int)info.ptMinTrackSize.x);
      if (right) rect.right = std::max(rect.right + dx, rect.left + (int)info.ptMinTrackSize.x);
      if (top) rect.top = std::min(rect.top + dy, rect.bottom - (int)info.ptMinTrackSize.y);
      if (bottom) rect.bottom = std::max(rect.bottom + dy, rect.top + (int)info.ptMinTrackSize.y);
      // The maximum works the same way: with maximum width 250, a drag of -100 asks for left 0 and
      // gets max(0, 50) = 50. Coming second, it wins here if the two limits conflict.
      if (left) rect.left = std::max(rect.left, rect.right - (int)info.ptMaxTrackSize.x);
      if (right) rect.right = std::min(rect.right, rect.left + (int)info.ptMaxTrackSize.x);
      if (top) rect.top = std::max(rect.top, rect.bottom - (int)info.ptMaxTrackSize.y);
      if (bottom) rect.bottom = std::min(rect.bottom, rect.top + (int)info.ptMaxTrackSize.y);
      SendMessageA(hwnd, WM_SIZING, (WPARAM)edge, (LPARAM)(uintptr_t)&rect);
    }
    // The rectangle is read after the message, so the handler's changes take effect; for a move
    // only its position counts.
    SetWindowPosImpl(hwnd, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0));
  };
  (void)topLevel;
  MSG msg;
  for (;;) {
    // A handler may have destroyed the window or taken the capture. The loop then ends with the
    // window where it is, not put back.
    if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
    if (!GetMessageA(&msg, 0, 0, 0)) {
      PostQuitMessage((int)msg.wParam);
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      // The release is applied like a move, so the window ends at the point where the button came
      // up.
      at = msg.pt;
      apply();
      if (msg.message == WM_LBUTTONUP) break;
      continue;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      switch (msg.wParam) {
        case VK_RETURN: goto done;
        case VK_ESCAPE: cancelled = true; goto done;
        // Keys shift the tracked point and not the pointer, so the next mouse move replaces their
        // steps with the real position.
        case VK_LEFT: at.x -= kKeyStep; apply(); break;
        case VK_RIGHT: at.x += kKeyStep; apply(); break;
        case VK_UP: at.y -= kKeyStep; apply(); break;
        case VK_DOWN: at.y += kKeyStep; apply(); break;
      }
      continue;
    }
    // The remaining mouse and key messages are dropped, so typing does not reach the window during
    // the drag.
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
      continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
done:
  if (cancelled && IsWindow(hwnd))
    SetWindowPosImpl(hwnd, 0, original.left, original.top, original.right - original.left,
                     original.bottom - original.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Every way out of the loop passes here, WM_QUIT included, so a window that still exists gets a
  // WM_EXITSIZEMOVE for its WM_ENTERSIZEMOVE.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

// Text pointers in the message are read and written as narrow strings.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefProc(hwnd, message, wParam, lParam, false);
}

// Text pointers in the message are taken as UTF-16; all else is as in the narrow call.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefProc(hwnd, message, wParam, lParam, true);
}

}  // extern "C"
