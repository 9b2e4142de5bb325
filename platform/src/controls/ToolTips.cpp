// "tooltips_class32": a pop-up that shows the text of the tool under the
// pointer once the pointer has rested there.
//
// The owner hands its mouse messages in (TTM_RELAYEVENT). A move onto a
// tool starts the initial delay (timer kInitialTimer), or the shorter
// reshow delay while a tip was just up; when it runs out the tip asks for
// a callback text, tells the tool's window (TTN_SHOW, whose non-zero answer
// means "I placed it"), places itself under the pointer and starts the
// auto-pop delay. A button, a move off the tool, TTM_POP or the auto-pop
// hide it (TTN_POP); after a button or an auto-pop the same tool stays
// quiet until the pointer leaves it. Tracking tools ignore relayed input:
// TTM_TRACKACTIVATE shows and hides them at TTM_TRACKPOSITION's point.
//
// Every delay runs on the window layer's timers, so the virtual clock of
// tests drives them. Texts are kept as the A calls see them.
#include <commctrl.h>

#include <string>
#include <vector>

#include "controls/CommonControlLook.h"
#include "controls/ControlState.h"
#include "controls/StandardControls.h"

namespace {

using zk::controls::FreeState;
using zk::controls::NotifyParent;

// Used for the initial and the reshow delay alike; the two differ in the time given to SetTimer.
// Setting the same id again replaces a pending wait, which is how Relay restarts it.
const UINT_PTR kInitialTimer = 1;
const UINT_PTR kAutoPopTimer = 2;
const int kPointerDrop = 20;    // the tip's top below the pointer
const int kTextPad = 3;         // between the border and the text
// A text loaded from a resource ends at 1023 characters, because the terminating null takes one
// place of the buffer.
const int kMaxText = 1024;      // characters kept of one tool's text

// One registered tool, copied out of a caller's TOOLINFO by ApplyInfo. hwnd and id together are
// its key. With TTF_IDISHWND in flags the id is itself a window handle and the tool is that whole
// window, so ToolAt does not look at rect.
struct Tool {
  UINT flags = 0;
  HWND hwnd = 0;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = 0;
  // Set when the text has to be asked for through TTN_GETDISPINFOA; text is then empty.
  bool callback = false;
  std::string text;
  LPARAM param = 0;
};

// The state of one tooltip window, created at WM_NCCREATE. current and quietTool are indexes into
// tools, with -1 for none, so whatever removes an entry must shift them as RemoveTool does.
struct TipState {
  std::vector<Tool> tools;
  HFONT font = 0;
  bool active = true;
  int delays[4] = {0, 0, 0, 0};  // TTDT_ index; 0 slots unused
  // Where the flag is false, Delay works the value out and the number in delays is not looked at.
  bool customDelay[4] = {false, false, false, false};
  int maxWidth = -1;
  RECT margin{0, 0, 0, 0};
  COLORREF back = 0, fore = 0;
  bool customBack = false, customFore = false;
  // Stays set after Pop, so a later move over the same tool is not taken for an arrival on a new
  // one.
  int current = -1;       // tool the pointer is over (or the tracked tool)
  bool shown = false;
  int quietTool = -1;     // popped by a click or the auto-pop: stays down
  bool tracking = false;
  POINT trackPoint{0, 0};
  // The text the tip was last shown with. Paint draws this copy, so a repaint does not ask the
  // owner for a callback text again.
  std::string shownText;
};

// The pointer lives in the window's extra bytes at offset 0, which the class registration at the
// end of the file reserves. It is null until WM_NCCREATE stores it.
TipState* StateOf(HWND hwnd) { return (TipState*)GetWindowLongPtrA(hwnd, 0); }

// A delay that was not set is derived from the initial one, which itself defaults to the
// double-click time. With 500 ms that gives 500 initial, 100 reshow and 5000 auto-pop; if the
// initial delay alone is set to 200, the others become 40 and 2000.
int Delay(const TipState& s, int which) {
  if (s.customDelay[which]) return s.delays[which];
  int initial = s.customDelay[TTDT_INITIAL] ? s.delays[TTDT_INITIAL] : (int)GetDoubleClickTime();
  switch (which) {
    case TTDT_AUTOPOP: return initial * 10;
    case TTDT_RESHOW: return initial / 5;
    default: return initial;
  }
}

// The system colours are looked up at each call, so a colour nobody has set follows a later change
// of the system's.
COLORREF BackColor(const TipState& s) { return s.customBack ? s.back : GetSysColor(COLOR_INFOBK); }
COLORREF ForeColor(const TipState& s) { return s.customFore ? s.fore : GetSysColor(COLOR_INFOTEXT); }

bool SameTool(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

// The tool a TOOLINFO names: its hwnd and uId, as Win32 matches them.
template <typename Info>
int FindTool(const TipState& s, const Info* info) {
  if (!info) return -1;
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (SameTool(s.tools[i], info->hwnd, info->uId)) return (int)i;
  return -1;
}

// Turns the lpszText of a TOOLINFO into kept text. It may be null (empty text), the callback
// marker, a string resource id or a real string, and the kinds must be told apart before the
// pointer is read. The wide flag matters for a real string alone.
std::string TextFrom(const char* text, bool wide, bool* callback, HINSTANCE hinst) {
  *callback = false;
  if (!text) return std::string();
  // The marker is the pointer value -1, not an address, so it has to be caught before the code
  // below reads from it.
  if (text == (const char*)LPSTR_TEXTCALLBACKA) {
    *callback = true;
    return std::string();
  }
  // A pointer with nothing above its low 16 bits is a resource id in hinst. A failed load leaves
  // the text empty, and Show does not put up an empty tip.
  if (IS_INTRESOURCE(text)) {
    char buffer[kMaxText];
    int n = LoadStringA(hinst, (UINT)(uintptr_t)text, buffer, (int)sizeof buffer);
    return std::string(buffer, n > 0 ? (size_t)n : 0);
  }
  std::string out = wide ? zk::controls::Narrow((const WCHAR*)text) : std::string(text);
  if (out.size() > (size_t)kMaxText) out.resize((size_t)kMaxText);
  return out;
}

// Overwrites the whole tool, text and callback flag included, so a caller changing one field
// through TTM_SETTOOLINFO has to pass the others as well.
template <typename Info>
void ApplyInfo(Tool* tool, const Info& in, bool wide) {
  tool->flags = in.uFlags;
  tool->hwnd = in.hwnd;
  tool->id = in.uId;
  tool->rect = in.rect;
  tool->hinst = in.hinst;
  tool->text = TextFrom((const char*)in.lpszText, wide, &tool->callback, in.hinst);
  // lParam was added to TOOLINFO after its first layout. For a caller with the shorter structure
  // the field lies past its end, so it is not read.
  tool->param = in.cbSize >= TTTOOLINFOA_V1_SIZE + sizeof(LPARAM) ? in.lParam : 0;
}

// Fills a caller's TOOLINFO. The text is not copied: the caller's buffer
// has no stated size; TTM_GETTEXT gives the text into a sized buffer.
template <typename Info>
void FillInfo(const Tool& tool, Info* out) {
  out->uFlags = tool.flags;
  out->hwnd = tool.hwnd;
  out->uId = tool.id;
  out->rect = tool.rect;
  out->hinst = tool.hinst;
  if (tool.callback) out->lpszText = (decltype(out->lpszText))(intptr_t)-1;
  if (out->cbSize >= TTTOOLINFOA_V1_SIZE + sizeof(LPARAM)) out->lParam = tool.param;
}

// Goes up to the root first, since a tool usually sits in a child window while the active window
// is a top-level one.
bool TopLevelActive(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root && GetActiveWindow() == root;
}

// The tool under a screen point, found through the window the control
// itself reports there (TTM_WINDOWFROMPOINT, which an owner may answer).
int ToolAt(HWND tip, const TipState& s, POINT screen, HWND fallback) {
  HWND under = (HWND)SendMessageA(tip, TTM_WINDOWFROMPOINT, 0, (LPARAM)&screen);
  // When the tip itself, or no window, is at the point, the window that got the mouse message is
  // taken instead. Otherwise a tip lying over its tool would count as the pointer having left it.
  if (!under || under == tip) under = fallback;
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    // Tracking tools are shown by TTM_TRACKACTIVATE, not by the pointer, so one that overlaps an
    // ordinary tool must not hide it from this search.
    if (t.flags & TTF_TRACK) continue;
    // Such a tool covers its whole window, so the handle decides and rect is skipped. Where tools
    // overlap, the one added first wins.
    if (t.flags & TTF_IDISHWND) {
      if ((HWND)t.id == under) return (int)i;
      continue;
    }
    if (t.hwnd != under) continue;
    POINT p = screen;
    ScreenToClient(t.hwnd, &p);
    if (PtInRect(&t.rect, p)) return (int)i;
  }
  return -1;
}

// Notifications go to the tool's own window, not to the tip's parent. A tool without a living
// window gets 0, the same answer as an owner that does nothing.
LRESULT NotifyTool(HWND tip, const Tool& tool, UINT code, NMHDR* hdr) {
  HWND target = tool.hwnd;
  if (!target || !IsWindow(target)) return 0;
  return zk::controls::SendNotify(target, tip, tool.id, code, hdr);
}

// Returns the tool's text, asking its window when it is a callback text. The owner may answer with
// a resource id, a string pointer or the szText buffer. The notification can change the tool list,
// so the reference taken at the top must not be used after it.
std::string TextOf(HWND tip, TipState& s, int index) {
  Tool& tool = s.tools[(size_t)index];
  if (!tool.callback) return tool.text;
  NMTTDISPINFOA info = {};
  info.uFlags = tool.flags;
  info.lParam = tool.param;
  info.hinst = tool.hinst;
  NotifyTool(tip, tool, TTN_GETDISPINFOA, &info.hdr);
  std::string text;
  if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
    char buffer[kMaxText];
    int n = LoadStringA(info.hinst, (UINT)(uintptr_t)info.lpszText, buffer, (int)sizeof buffer);
    text.assign(buffer, n > 0 ? (size_t)n : 0);
  } else if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA) {
    // The pointer belongs to the owner, so the string is copied right away and cut to the same
    // limit as a stored text.
    text = std::string(info.lpszText).substr(0, (size_t)kMaxText);
  } else {
    // The owner may have filled the buffer to its last character, so the end is forced before it
    // is read as a string.
    info.szText[sizeof info.szText - 1] = 0;
    text = info.szText;
  }
  // The tool list may have changed during the notification.
  if (index < (int)s.tools.size() && (info.uFlags & TTF_DI_SETITEM)) {
    // TTF_DI_SETITEM asks the control to keep the answer: from here on the tool has a fixed text
    // and its window is not asked again.
    s.tools[(size_t)index].callback = false;
    s.tools[(size_t)index].text = text;
  }
  return text;
}

// Shared by Measure and Paint. If the two used different flags, the text could wrap or expand tabs
// differently from how it was measured and be cut off.
UINT TextFormat(HWND tip, const TipState& s) {
  UINT format = DT_EXPANDTABS | DT_LEFT | DT_TOP;
  if (GetWindowLongA(tip, GWL_STYLE) & TTS_NOPREFIX) format |= DT_NOPREFIX;
  format |= s.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
  return format;
}

// Gives the outer size of a tip for the text. With a maximum width the text wraps and grows
// downwards; without one it is a single line measured against a width of 4096.
SIZE Measure(HWND tip, const TipState& s, const std::string& text) {
  HDC hdc = GetDC(tip);
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  RECT r{0, 0, s.maxWidth >= 0 ? s.maxWidth : 4096, 0};
  DrawTextA(hdc, text.c_str(), (int)text.size(), &r, TextFormat(tip, s) | DT_CALCRECT);
  SelectObject(hdc, old);
  ReleaseDC(tip, hdc);
  // The 2 is a one-pixel border on both sides. Text of 100 by 13 with no margins gives a tip of
  // 108 by 21, and Paint insets its text by the same border, pad and margins, so the two must
  // change together.
  int extraX = 2 + 2 * kTextPad + s.margin.left + s.margin.right;
  int extraY = 2 + 2 * kTextPad + s.margin.top + s.margin.bottom;
  return SIZE{r.right - r.left + extraX, r.bottom - r.top + extraY};
}

void KillTimers(HWND tip) {
  KillTimer(tip, kInitialTimer);
  KillTimer(tip, kAutoPopTimer);
}

// Hides the tip and tells the current tool. The timers are stopped even when nothing is shown,
// which also cancels a tip that is still waiting. TTN_POP goes to s.current, so callers must pop
// before they change it.
void Pop(HWND tip, TipState& s) {
  KillTimers(tip);
  if (!s.shown) return;
  // Cleared before the window hides and the owner hears of it, so that a Pop called from within
  // the notification ends at the test above.
  s.shown = false;
  ShowWindow(tip, SW_HIDE);
  if (s.current >= 0 && s.current < (int)s.tools.size()) {
    NMHDR hdr = {};
    NotifyTool(tip, s.tools[(size_t)s.current], TTN_POP, &hdr);
  }
}

// Shows the tip for s.current. A tracked tip has its corner exactly at the given point and gets no
// auto-pop; any other is placed below the pointer or centred under its tool, then fitted to the
// screen.
void Show(HWND tip, TipState& s, POINT at, bool tracked) {
  if (s.current < 0 || s.current >= (int)s.tools.size()) return;
  std::string text = TextOf(tip, s, s.current);
  // Checked again because asking for the text may have let the owner delete tools.
  if (s.current < 0 || s.current >= (int)s.tools.size()) return;
  if (text.empty()) return;
  // Taken after TextOf, whose notification may have changed the vector and moved its entries.
  const Tool& tool = s.tools[(size_t)s.current];
  s.shownText = text;
  SIZE size = Measure(tip, s, text);
  int x = at.x, y = at.y;
  if (!tracked) {
    y += kPointerDrop;
    if (tool.flags & TTF_CENTERTIP) {
      RECT r = tool.rect;
      if (tool.flags & TTF_IDISHWND) GetClientRect((HWND)tool.id, &r);
      HWND in = (tool.flags & TTF_IDISHWND) ? (HWND)tool.id : tool.hwnd;
      POINT corner{r.left, r.bottom};
      ClientToScreen(in, &corner);
      // Centred below the tool: a tool 100 wide and a tip 60 wide start the tip 20 pixels right of
      // the tool's left edge. A tip wider than its tool gets a negative offset.
      x = corner.x + (r.right - r.left - size.cx) / 2;
      y = corner.y;
    }
    // Keep the tip on the screen.
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    if (x + size.cx > screenW) x = screenW - size.cx;
    // A tip too low flips above the pointer instead of sliding up beneath it. On a screen 768 high
    // with the pointer at 750 and a tip 21 high, 770 + 21 is too much, so the top becomes 729.
    if (y + size.cy > screenH) y = at.y - size.cy;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
  }
  // Position and size are set while the window is still hidden, so the owner finds the finished
  // rectangle during TTN_SHOW and can move it from there.
  SetWindowPos(tip, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
  NMHDR hdr = {};
  // Set before the notification, so that an owner who answers TTN_SHOW by popping the tip gets a
  // real Pop, which the test below then sees.
  s.shown = true;
  NotifyTool(tip, tool, TTN_SHOW, &hdr);  // a non-zero answer: the owner moved the tip itself
  if (!s.shown) return;  // popped while the owner heard of it
  // Shows the window without moving or sizing it, which keeps a place the owner chose during
  // TTN_SHOW. That is why the answer itself need not be looked at.
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, TRUE);
  if (!tracked) SetTimer(tip, kAutoPopTimer, (UINT)Delay(s, TTDT_AUTOPOP), nullptr);
}

// Follows the pointer through the relayed messages. It compares the tool now under the pointer
// with s.current, pops the tip when they differ, and starts the wait that ends in Show through
// WM_TIMER.
void Relay(HWND tip, TipState& s, const MSG* msg) {
  if (!msg || s.tracking) return;
  UINT m = msg->message;
  if (m < WM_MOUSEFIRST || m > WM_MBUTTONDBLCLK) return;
  // The casts to short keep the sign: while the mouse is captured, a point left of or above the
  // window has negative coordinates.
  POINT screen{(short)LOWORD(msg->lParam), (short)HIWORD(msg->lParam)};
  ClientToScreen(msg->hwnd, &screen);
  if (m != WM_MOUSEMOVE) {
    // Any button: the tip goes and the tool stays quiet until left.
    Pop(tip, s);
    s.quietTool = ToolAt(tip, s, screen, msg->hwnd);
    s.current = s.quietTool;
    return;
  }
  int tool = ToolAt(tip, s, screen, msg->hwnd);
  // The pointer is on something else, so the silence ends; coming back to the tool later starts a
  // normal wait.
  if (tool != s.quietTool) s.quietTool = -1;
  if (tool == s.current) {
    // There is nothing to do over no tool, while the tip is already up, or while the tool is
    // quiet. In the remaining case the timer below starts afresh, so the tip comes once the
    // pointer rests.
    if (tool < 0 || s.shown || tool == s.quietTool) return;
    // Resting on the same tool: restart the wait.
  }
  // Read before Pop clears it, since it chooses between the reshow and the initial delay.
  bool wasShown = s.shown;
  if (tool != s.current) Pop(tip, s);
  s.current = tool;
  KillTimer(tip, kInitialTimer);
  if (tool < 0 || !s.active || tool == s.quietTool) return;
  // Without TTS_ALWAYSTIP a tip appears only while the top-level window of the relayed message is
  // the active one.
  if (!(GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP) && !TopLevelActive(msg->hwnd)) return;
  SetTimer(tip, kInitialTimer, (UINT)Delay(s, wasShown ? TTDT_RESHOW : TTDT_INITIAL), nullptr);
}

// Removes a tool and keeps the stored indexes right. A current tool is popped while its entry
// still exists, so its window still gets TTN_POP; -1 from FindTool is ignored.
void RemoveTool(HWND tip, TipState& s, int index) {
  if (index < 0) return;
  if (index == s.current) {
    Pop(tip, s);
    s.current = -1;
    s.tracking = false;
  } else if (index < s.current) {
    // The entries behind the removed one move down: with current at 2, removing tool 0 makes it 1.
    --s.current;
  }
  if (index == s.quietTool) s.quietTool = -1;
  else if (index < s.quietTool) --s.quietTool;
  s.tools.erase(s.tools.begin() + index);
}

// Draws the whole client area, background included, which lets WM_ERASEBKGND do nothing.
void Paint(HWND tip, TipState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(tip, &ps);
  RECT client;
  GetClientRect(tip, &client);
  zk::controls::FillSolid(hdc, client, BackColor(s));
  zk::controls::Ring(hdc, client, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  SetTextColor(hdc, ForeColor(s));
  SetBkMode(hdc, TRANSPARENT);
  RECT text{client.left + 1 + kTextPad + s.margin.left, client.top + 1 + kTextPad + s.margin.top,
            client.right - 1 - kTextPad - s.margin.right, client.bottom - 1 - kTextPad - s.margin.bottom};
  DrawTextA(hdc, s.shownText.c_str(), (int)s.shownText.size(), &text, TextFormat(tip, s));
  SelectObject(hdc, old);
  EndPaint(tip, &ps);
}

// Handles the messages that carry a TOOLINFO. One template serves the A and W structures; wide
// tells how their text pointer is to be read. The tool is looked up once here, and an index of -1
// means it is not registered.
template <typename Info>
LRESULT ToolMessage(HWND tip, TipState& s, UINT message, Info* info, bool wide, WPARAM wParam) {
  if (!info) return 0;
  int index = FindTool(s, info);
  switch (message) {
    case TTM_ADDTOOLA:
    case TTM_ADDTOOLW: {
      if (index >= 0) return FALSE;  // one tool per window and id
      Tool tool;
      ApplyInfo(&tool, *info, wide);
      s.tools.push_back(tool);
      return TRUE;
    }
    case TTM_DELTOOLA:
    case TTM_DELTOOLW:
      RemoveTool(tip, s, index);
      return 0;
    case TTM_GETTOOLINFOA:
    case TTM_GETTOOLINFOW:
      if (index < 0) return FALSE;
      FillInfo(s.tools[(size_t)index], info);
      return TRUE;
    case TTM_SETTOOLINFOA:
    case TTM_SETTOOLINFOW:
      if (index < 0) return 0;
      ApplyInfo(&s.tools[(size_t)index], *info, wide);
      return 0;
    case TTM_NEWTOOLRECTA:
    case TTM_NEWTOOLRECTW:
      if (index >= 0) s.tools[(size_t)index].rect = info->rect;
      return 0;
    case TTM_UPDATETIPTEXTA:
    case TTM_UPDATETIPTEXTW: {
      if (index < 0) return 0;
      Tool& tool = s.tools[(size_t)index];
      // A null hinst keeps the earlier one, so a caller who gives a new resource id need not
      // repeat the module.
      if (info->hinst) tool.hinst = info->hinst;
      tool.text = TextFrom((const char*)info->lpszText, wide, &tool.callback, tool.hinst);
      // The tip is up for this very tool, so it is measured again and resized in place; any other
      // tool shows its new text the next time.
      if (s.shown && index == s.current) {
        s.shownText = TextOf(tip, s, index);
        SIZE size = Measure(tip, s, s.shownText);
        SetWindowPos(tip, 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(tip, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTEXTA:
    case TTM_GETTEXTW: {
      if (index < 0 || !info->lpszText) return 0;
      // A zero wParam stands for a caller that states no size; the buffer is then taken to hold 80
      // characters.
      int size = wParam ? (int)wParam : 80;
      std::string text = TextOf(tip, s, index);
      return zk::controls::CopyOut(text, info->lpszText, size, wide);
    }
    case TTM_TRACKACTIVATE: {
      if (index < 0) return 0;
      // Hides whatever is up first, while current still names the old tool, so that the right
      // window hears TTN_POP.
      Pop(tip, s);
      s.current = index;
      s.tracking = true;
      Show(tip, s, s.trackPoint, true);
      return 0;
    }
    default:
      return 0;
  }
}

// Creates the state on WM_NCCREATE and frees it on WM_NCDESTROY; messages that come earlier go to
// the default procedure. Pointer input arrives as TTM_RELAYEVENT and its delays end in WM_TIMER.
LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TipState* s = StateOf(hwnd);
  if (!s) {
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    s = new TipState;
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)s);
    // A tip is a pop-up above everything, never in the task list.
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    SetWindowLongA(hwnd, GWL_STYLE, (LONG)((style & ~(WS_CHILD | WS_VISIBLE | WS_BORDER)) | WS_POPUP));
    SetWindowLongA(hwnd, GWL_EXSTYLE, (LONG)((DWORD)GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
  }
  switch (message) {
    case WM_NCDESTROY:
      return FreeState(hwnd, s, message, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      // Lets mouse input through to the window beneath, so the tip does not take clicks meant for
      // the tool it covers.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_SETFONT:
      s->font = (HFONT)wParam;
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s->font;
    case WM_TIMER:
      if (wParam == kInitialTimer) {
        // Window timers repeat, so the wait is ended by hand. Otherwise Show would run again at
        // each interval.
        KillTimer(hwnd, kInitialTimer);
        if (s->active && s->current >= 0 && !s->tracking) {
          POINT at;
          // The place comes from the pointer now, not from the message that began the wait.
          GetCursorPos(&at);
          Show(hwnd, *s, at, false);
        }
      } else if (wParam == kAutoPopTimer) {
        int tool = s->current;
        Pop(hwnd, *s);
        // current still names the tool, so further moves over it find it quiet and start no timer.
        s->quietTool = tool;
      }
      return 0;
    case TTM_WINDOWFROMPOINT: {
      const POINT* p = (const POINT*)lParam;
      return p ? (LRESULT)WindowFromPoint(*p) : 0;
    }
    case TTM_RELAYEVENT:
      Relay(hwnd, *s, (const MSG*)lParam);
      return 0;
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      // Turning the control off also stops a pending wait through Pop. Turning it on again shows
      // nothing until the next relayed move.
      if (!s->active) Pop(hwnd, *s);
      return 0;
    case TTM_POP:
      Pop(hwnd, *s);
      return 0;
    case TTM_SETDELAYTIME: {
      int which = (int)wParam;
      // Read as a signed 16-bit number, so that -1 can mean going back to the derived value.
      int value = (short)LOWORD(lParam);
      if (which < 0 || which > TTDT_INITIAL) return 0;
      // Drops all three settings and, for a value of 0 or more, sets the initial delay alone so
      // that Delay scales the others from it: 200 gives 200, 40 and 2000, while -1 returns to the
      // double-click time.
      if (which == TTDT_AUTOMATIC) {
        for (int i = 1; i <= 3; ++i) s->customDelay[i] = false;
        if (value >= 0) {
          s->customDelay[TTDT_INITIAL] = true;
          s->delays[TTDT_INITIAL] = value;
        }
      } else {
        s->customDelay[which] = value >= 0;
        s->delays[which] = value >= 0 ? value : 0;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wParam >= 1 && wParam <= 3 ? Delay(*s, (int)wParam) : 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = s->maxWidth;
      // Any negative width is stored as -1, which means one line without wrapping.
      s->maxWidth = (int)lParam < 0 ? -1 : (int)lParam;
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->maxWidth;
    case TTM_SETMARGIN:
      if (lParam) s->margin = *(const RECT*)lParam;
      return 0;
    case TTM_GETMARGIN:
      if (lParam) *(RECT*)lParam = s->margin;
      return 0;
    case TTM_SETTIPBKCOLOR:
      s->back = (COLORREF)wParam;
      s->customBack = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      s->fore = (COLORREF)wParam;
      s->customFore = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return BackColor(*s);
    case TTM_GETTIPTEXTCOLOR:
      return ForeColor(*s);
    case TTM_TRACKPOSITION:
      // The coordinates are signed, as a monitor left of or above the main one has negative
      // positions. The point is kept while nothing is tracked and used by the next
      // TTM_TRACKACTIVATE.
      s->trackPoint = POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      if (s->tracking && s->shown)
        SetWindowPos(hwnd, 0, s->trackPoint.x, s->trackPoint.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_GETTOOLCOUNT:
      return (LRESULT)s->tools.size();
    case TTM_ENUMTOOLSA:
    case TTM_ENUMTOOLSW:
      if (wParam >= s->tools.size() || !lParam) return FALSE;
      if (message == TTM_ENUMTOOLSW)
        FillInfo(s->tools[wParam], (TOOLINFOW*)lParam);
      else
        FillInfo(s->tools[wParam], (TOOLINFOA*)lParam);
      return TRUE;
    case TTM_GETCURRENTTOOLA:
    case TTM_GETCURRENTTOOLW:
      // Answers for a tip that is up, not for a tool still waiting. With a null lParam the caller
      // just learns whether there is one.
      if (!s->shown || s->current < 0) return FALSE;
      if (lParam) {
        if (message == TTM_GETCURRENTTOOLW)
          FillInfo(s->tools[(size_t)s->current], (TOOLINFOW*)lParam);
        else
          FillInfo(s->tools[(size_t)s->current], (TOOLINFOA*)lParam);
      }
      return TRUE;
    case TTM_HITTESTA: {
      auto* hit = (TTHITTESTINFOA*)lParam;
      if (!hit) return FALSE;
      POINT screen = hit->pt;
      ClientToScreen(hit->hwnd, &screen);
      int index = -1;
      for (size_t i = 0; i < s->tools.size() && index < 0; ++i) {
        const Tool& t = s->tools[i];
        // Works in the client coordinates of the window the caller names and, unlike ToolAt, also
        // finds tracking tools. The first match ends the loop.
        if ((t.flags & TTF_IDISHWND) ? (HWND)t.id == hit->hwnd : (t.hwnd == hit->hwnd && PtInRect(&t.rect, hit->pt)))
          index = (int)i;
      }
      (void)screen;
      if (index < 0) return FALSE;
      FillInfo(s->tools[(size_t)index], &hit->ti);
      return TRUE;
    }
    case TTM_UPDATE:
      if (s->shown) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_ADDTOOLA:
    case TTM_DELTOOLA:
    case TTM_GETTOOLINFOA:
    case TTM_SETTOOLINFOA:
    case TTM_NEWTOOLRECTA:
    case TTM_UPDATETIPTEXTA:
    case TTM_GETTEXTA:
      return ToolMessage(hwnd, *s, message, (TOOLINFOA*)lParam, false, wParam);
    case TTM_TRACKACTIVATE:
      // Switching off uses the tool kept in current, so lParam is not needed. Pop comes before
      // current is cleared, because TTN_POP goes to that tool.
      if (!wParam) {
        if (s->tracking) {
          Pop(hwnd, *s);
          s->tracking = false;
          s->current = -1;
        }
        return 0;
      }
      return ToolMessage(hwnd, *s, message, (TOOLINFOA*)lParam, false, wParam);
    case TTM_ADDTOOLW:
    case TTM_DELTOOLW:
    case TTM_GETTOOLINFOW:
    case TTM_SETTOOLINFOW:
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW:
    case TTM_GETTEXTW:
      return ToolMessage(hwnd, *s, message, (TOOLINFOW*)lParam, true, wParam);
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Registers the class while static objects are initialised. The extra bytes, one pointer wide, are
// where StateOf finds the TipState.
const bool kToolTipsAdded = zk::controls::AddStandardClass(
    {TOOLTIPS_CLASSA, ToolTipProc, CS_SAVEBITS | CS_GLOBALCLASS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
