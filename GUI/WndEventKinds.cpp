// The event-kind table and the translations of both directions.
#include "WndEventKinds.h"

#include <algorithm>

namespace zk::gui {

namespace {

// Converts between window messages and integer event arguments through small kind numbers, and
// does the scroll and wheel arithmetic. EventKindOf gives the kind by which TranslateByKind
// unpacks wParam and lParam and PackByKind builds them. RouteOfEventCode tells whether a code is
// to be packed at all. Nothing is kept between calls: scroll position and wheel remainder belong
// to the caller, and failures come back as a status or false.
struct KindRange {
  uint32_t First, Last;
  int Kind;
};

// Sorted by message.
const KindRange kKinds[] = {
    {3, 3, 4},       // WM_MOVE
    {5, 5, 6},       // WM_SIZE
    {6, 6, 7},       // WM_ACTIVATE
    {7, 8, 2},       // WM_SETFOCUS, WM_KILLFOCUS
    {15, 15, 2},     // WM_PAINT
    {256, 257, 3},   // WM_KEYDOWN, WM_KEYUP
    {273, 273, 9},   // WM_COMMAND
    {275, 275, 3},   // WM_TIMER
    {276, 277, 1},   // WM_HSCROLL, WM_VSCROLL
    {512, 518, 4},   // WM_MOUSEMOVE .. WM_RBUTTONDBLCLK
    {522, 522, 8},   // WM_MOUSEWHEEL
    {532, 532, 2},   // WM_SIZING
    {1036, 1036, 10} // the taskbar notification
};

// How many script arguments each kind packs (index = kind, 1 to 10).
const int kPackedCount[] = {0, 2, 0, 1, 2, 2, 3, 1, 1, 2, 1};

int32_t LowSigned(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int32_t HighSigned(uint32_t v) { return static_cast<int16_t>(v >> 16); }
int32_t LowUnsigned(uint32_t v) { return static_cast<int32_t>(v & 0xFFFF); }
int32_t HighUnsigned(uint32_t v) { return static_cast<int32_t>(v >> 16); }

}  // namespace

int EventKindOf(uint32_t message) {
  for (const KindRange& r : kKinds)
    if (message >= r.First && message <= r.Last) return r.Kind;
  return 0;
}

EventStatus TranslateByKind(int kind, uint32_t wParam, uint32_t lParam, EventArgs& args) {
  args = EventArgs();
  auto put = [&args](int32_t v) { args.Values[args.Count++] = v; };
  switch (kind) {
    case 0:
      return EventStatus::UnknownEvent;
    case 2:
      return EventStatus::Ok;
    case 3:
      put(static_cast<int32_t>(wParam));
      return EventStatus::Ok;
    case 4:
      put(LowSigned(lParam));
      put(HighSigned(lParam));
      return EventStatus::Ok;
    case 5:
      put(static_cast<int32_t>(wParam));
      put(HighUnsigned(lParam));
      return EventStatus::Ok;
    case 6:
      put(static_cast<int32_t>(wParam));
      put(LowUnsigned(lParam));
      put(HighUnsigned(lParam));
      return EventStatus::Ok;
    case 7:
      put(LowUnsigned(wParam));
      return EventStatus::Ok;
    case 8:
      put(HighSigned(wParam));
      return EventStatus::Ok;
    case 9:
      put(LowUnsigned(wParam));
      put(HighUnsigned(wParam));
      return EventStatus::Ok;
    case 10:
      put(static_cast<int32_t>(lParam));
      return EventStatus::Ok;
    // Kind 1 ends here too, since its arguments need the scroll bar and not just the message.
    default:
      return EventStatus::InnerError;
  }
}

EventStatus PackByKind(int kind, const int32_t* args, int count, uint32_t& wParam, uint32_t& lParam) {
  if (kind == 0) return EventStatus::UnknownEvent;
  if (kind < 1 || kind > 10) return EventStatus::InnerError;
  // Checked before any packing, so u(i) stays within the array; kind 2 takes no arguments and
  // accepts a null one.
  if (count != kPackedCount[kind] || (count > 0 && !args)) return EventStatus::WrongArgCount;
  const auto u = [args](int i) { return static_cast<uint32_t>(args[i]); };
  switch (kind) {
    case 1: wParam = u(0); lParam = u(1) & 0xFFFF; break;
    case 2: wParam = 0; lParam = 0; break;
    case 3: wParam = u(0); lParam = 0; break;
    // The mask keeps a negative x out of the high word: x = -5, y = 10 packs to 0x000AFFFB, which
    // TranslateByKind reads back as -5 and 10.
    case 4: wParam = 0; lParam = (u(1) << 16) | (u(0) & 0xFFFF); break;
    case 5: wParam = u(0); lParam = u(1) << 16; break;
    case 6: wParam = u(0); lParam = (u(2) << 16) | (u(1) & 0xFFFF); break;
    case 7: wParam = u(0) & 0xFFFF; lParam = 0; break;
    case 8: wParam = u(0) << 16; lParam = 0; break;
    case 9: wParam = (u(1) << 16) | (u(0) & 0xFFFF); lParam = 0; break;
    case 10: wParam = 0; lParam = u(0); break;
  }
  return EventStatus::Ok;
}

EventRoute RouteOfEventCode(uint32_t code) {
  if (code > kLargestEventCode) return EventRoute::Refused;
  if (code >= kFirstUserEvent) return EventRoute::Queued;
  return EventRoute::Packed;
}

bool CalcScrollMove(uint32_t wParam, int min, int max, int lineStep, int pageStep, ScrollMove& move) {
  const int code = static_cast<int>(wParam & 0xFFFF);
  // A range under 10 still gives 0 here (5 / 10), and a page then jumps to min or max.
  if (pageStep == 0) pageStep = (max - min) / 10;
  int position = move.Position;
  switch (code) {
    case kScrollLineUp: position -= lineStep; break;
    case kScrollLineDown: position += lineStep; break;
    case kScrollPageUp: position = pageStep ? position - pageStep : min; break;
    case kScrollPageDown: position = pageStep ? position + pageStep : max; break;
    case kScrollEnd: break;
    case kScrollThumbTrack:
      // The tracked position is taken as it is: the bar follows the thumb.
      move.Position = HighUnsigned(wParam);
      move.Redraw = false;
      return true;
    default:
      return false;
  }
  // The scroll-end code arrives with its position unchanged but is clamped and redrawn as well.
  move.Position = std::min(std::max(position, min), max);
  move.Redraw = true;
  return true;
}

bool WheelSteps(int lines, int delta, int& remainder, int& steps) {
  // Above 120 lines the unit would be 0 and the division below would fail.
  if (lines <= 0 || lines > 120) return false;
  const int unit = 120 / lines;
  remainder += delta;
  // With 3 lines the unit is 40: a delta of -50 gives -1 step and leaves -10 for the next call.
  steps = remainder / unit;
  remainder %= unit;
  return true;
}

}  // namespace zk::gui
