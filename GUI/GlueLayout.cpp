// The glue pairs of a window over its child windows.
#include "GlueLayout.h"

#include <algorithm>

namespace gui {

namespace {

// Keeps child windows placed relative to one another or to their parent's client area. Adding a
// pair stores both rectangles as a baseline and may raise the minimum client size. OnSize then
// runs passes in which Apply rereads both sides, has ApplyGlueRelation compute the new place and
// moves the control only if that differs. The minimum decides whether OnSize lays out at all, and
// OnGetMinMaxInfo turns it into a tracking size.
GlueRect FromRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool IsChildStyle(HWND hwnd) { return IsWindow(hwnd) && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// The control's restored rectangle in its parent's client coordinates.
GlueRect RestoredRect(HWND control) {
  WINDOWPLACEMENT placement = {};
  // GetWindowPlacement fails unless length is set beforehand.
  placement.length = sizeof placement;
  if (GetWindowPlacement(control, &placement)) return FromRect(placement.rcNormalPosition);
  RECT r = {0, 0, 0, 0};
  GetWindowRect(control, &r);
  MapWindowPoints(0, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return FromRect(r);
}

GlueRect ClientRect(HWND window) {
  RECT r = {0, 0, 0, 0};
  GetClientRect(window, &r);
  return FromRect(r);
}

}  // namespace

GlueRect GlueLayout::Read(const Side& side) { return side.client ? ClientRect(side.window) : RestoredRect(side.window); }

// Moves without repainting, then invalidates what the control covers; a
// negative size is made 0 and makes the write count as failed.
bool GlueLayout::Write(const Side& side, const GlueRect& rect) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  MoveWindow(side.window, rect.left, rect.top, std::max(width, 0), std::max(height, 0), FALSE);
  InvalidateRect(side.window, nullptr, TRUE);
  // A collapsed control never reads back as the rectangle asked for, so counting it as moved would
  // use up every pass. With left 50 and right 30 it is placed at 50 with width 0 and false is
  // returned.
  return width >= 0 && height >= 0;
}

bool GlueLayout::AddPair(int thisId, int thatId, uint16_t relation, bool proportional) {
  if (!IsWindow(window_)) return false;
  HWND self = GetDlgItem(window_, static_cast<int16_t>(thisId));
  if (!self) return false;
  HWND other = 0;
  if (static_cast<int16_t>(thatId) != -1) {
    other = GetDlgItem(window_, static_cast<int16_t>(thatId));
    // A missing child must stop here: passed on as 0, it would become a pair with the client area.
    if (!other) return false;
  }
  return AddPairOfWindows(self, other, relation, proportional);
}

bool GlueLayout::AddPairOfWindows(HWND thisWindow, HWND thatWindow, uint16_t relation, bool proportional) {
  if (!IsWindow(window_) || !IsChildStyle(thisWindow)) return false;
  if (thatWindow && !IsChildStyle(thatWindow)) return false;
  Pair pair;
  pair.self = {thisWindow, false, {}, {}};
  // A client side stores the window's own handle, so Read and the IsWindow test in Apply treat
  // both kinds of side alike.
  pair.other = thatWindow ? Side{thatWindow, false, {}, {}} : Side{window_, true, {}, {}};
  pair.self.initial = pair.self.current = Read(pair.self);
  pair.other.initial = pair.other.current = Read(pair.other);
  pair.relation = relation;
  pair.proportional = proportional;
  pairs_.push_back(pair);
  const GlueRect client = ClientRect(window_);
  // Each dimension grows by itself: pairs added at 400x300 and then at 350x320 leave a minimum of
  // 400x320.
  minWidth_ = std::max(minWidth_, static_cast<int>(client.right - client.left));
  minHeight_ = std::max(minHeight_, static_cast<int>(client.bottom - client.top));
  return true;
}

int GlueLayout::AddRecords(const uint8_t* bytes, size_t length, bool proportional) {
  int added = 0;
  for (const GlueRecord& r : ReadGlueRecords(bytes, length))
    if (AddPair(r.thisId, r.thatId, r.relation, proportional)) ++added;
  return added;
}

bool GlueLayout::RemovePair(HWND thisWindow, HWND thatWindow) {
  for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
    // The client flag is tested as well as the handle, because a client side also holds a real
    // window handle.
    const bool otherMatches = thatWindow ? (!it->other.client && it->other.window == thatWindow) : it->other.client;
    if (it->self.window == thisWindow && otherMatches) {
      pairs_.erase(it);
      return true;
    }
  }
  return false;
}

bool GlueLayout::ReplaceWindow(HWND oldWindow, HWND newWindow) {
  if (!IsWindow(window_) || !IsWindow(newWindow) || !IsChild(window_, newWindow)) return false;
  for (Pair& pair : pairs_) {
    // The stored baseline now applies to the new window, so the next layout moves it to where the
    // old one would have gone. The result is true even if no pair used the old window.
    if (pair.self.window == oldWindow) pair.self.window = newWindow;
    if (!pair.other.client && pair.other.window == oldWindow) pair.other.window = newWindow;
  }
  return true;
}

bool GlueLayout::Apply(Pair& pair) {
  if (!IsWindow(pair.self.window) || !IsWindow(pair.other.window)) return false;
  // Both sides are reread because earlier pairs in the same pass may have moved them.
  pair.self.current = Read(pair.self);
  pair.other.current = Read(pair.other);
  const GlueSides sides = {pair.self.initial, pair.self.current, pair.other.initial, pair.other.current};
  // For example, a fixed pair with relation 0x0A00 ties both horizontal edges to the client's
  // right edge. When that goes from 200 to 260, a control at 10..60 goes to 70..120.
  const GlueRect placed = ApplyGlueRelation(pair.relation, pair.proportional, sides);
  // An unchanged place counts as no move, which is what lets a layout settle.
  if (placed == pair.self.current) return false;
  return Write(pair.self, placed);
}

bool GlueLayout::LayoutPass() {
  bool moved = false;
  // Indexes, not iterators: a move may run code that adds pairs.
  for (size_t i = 0; i < pairs_.size(); ++i) {
    Pair& pair = pairs_[i];
    if (dragged_ && pair.self.window == dragged_) {
      // Taking a new baseline makes later layouts start from where the frame was dragged. Pairs
      // that have the frame as their other side still go through Apply and follow it.
      pair.self.initial = pair.self.current = Read(pair.self);
      pair.other.initial = pair.other.current = Read(pair.other);
      continue;
    }
    if (Apply(pair)) moved = true;
  }
  return moved;
}

GlueState GlueLayout::Layout() {
  // Settling takes a pass without moves, so a layout whose first pass moves something needs at
  // least two.
  for (int pass = 0; pass < kGlueMaxPasses; ++pass)
    if (!LayoutPass()) return kGlueSettled;
  return kGlueUnsettled;
}

void GlueLayout::OnSize(UINT type, int width, int height) {
  // Reset before the early returns, so that the state of an earlier layout does not linger.
  state_ = kGlueSettled;
  if (pairs_.empty() || type == SIZE_MINIMIZED || !IsWindow(window_)) return;
  const LONG style = GetWindowLongA(window_, GWL_STYLE);
  if (type == SIZE_RESTORED && !(style & WS_CHILD) && (width < minWidth_ || height < minHeight_)) {
    state_ = kGlueBelowMinimum;
    return;
  }
  state_ = Layout();
  InvalidateRect(window_, nullptr, TRUE);
  if (style & WS_CLIPCHILDREN) {
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (GetWindowLongA(child, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) SendMessageA(child, WM_NCPAINT, 1, 0);
  }
}

void GlueLayout::OnGetMinMaxInfo(MINMAXINFO* info) const {
  if (!info || pairs_.empty() || !IsWindow(window_)) return;
  RECT client = {0, 0, 0, 0}, outer = {0, 0, 0, 0};
  GetClientRect(window_, &client);
  // With an empty client area, outer minus client size would not give the frame's thickness.
  if (client.right <= client.left || client.bottom <= client.top) return;
  GetWindowRect(window_, &outer);
  // A minimum of 400 with an outer width of 516 around a client width of 500 gives 416.
  info->ptMinTrackSize.x = minWidth_ + (outer.right - outer.left) - (client.right - client.left);
  info->ptMinTrackSize.y = minHeight_ + (outer.bottom - outer.top) - (client.bottom - client.top);
}

BOOL MoveWindowClamped(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // The system limits are filled in first, so they hold where the window's handler leaves a field
  // alone. Only the minimum is applied to the move.
  MINMAXINFO info = {};
  info.ptMinTrackSize.x = GetSystemMetrics(SM_CXMINTRACK);
  info.ptMinTrackSize.y = GetSystemMetrics(SM_CYMINTRACK);
  info.ptMaxTrackSize.x = GetSystemMetrics(SM_CXMAXTRACK);
  info.ptMaxTrackSize.y = GetSystemMetrics(SM_CYMAXTRACK);
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return MoveWindow(window, x, y, std::max(width, static_cast<int>(info.ptMinTrackSize.x)),
                    std::max(height, static_cast<int>(info.ptMinTrackSize.y)), repaint);
}

bool LoadResourceBytes(HMODULE module, const char* name, const char* type, std::string& out) {
  out.clear();
  if (!name || !type) return false;
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  // The explicit size keeps null bytes inside the resource.
  out.assign(static_cast<const char*>(bytes), size);
  return true;
}

}  // namespace gui
