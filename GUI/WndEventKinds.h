// WndEventKinds: how a script window turns a window message into an event
// for its script object, and an event a script sends back into a message.
//
// Each message a window may deliver has a kind, a small number that says
// how wParam and lParam become the handler's integer arguments and how the
// same number of script arguments are packed again. The table is fixed:
// position and size messages, focus and paint, keys and timers, commands,
// scrolling, the mouse and its wheel, sizing and the taskbar notification.
// Codes from 1124 on are the scripts' own events: they need no kind, and
// those a script posts carry their arguments in the window's posted-event
// queue, marked by the wParam 19536.
//
// Scroll positions and the wheel are computed here too, on plain numbers,
// so that the window only reads and sets its bars.
//
// Nothing here reports an error itself: each routine answers an
// EventStatus that the window turns into the system's error.
#pragma once

#include <stdint.h>

namespace zk::gui {

// The first code of the scripts' own events, and the wParam that marks a
// posted one.
enum : uint32_t { kFirstUserEvent = 1124, kPostedEventMark = 19536, kLargestEventCode = 0xFFFF };

// The window's own messages.
enum : uint32_t {
  kPostedCommand = 1034,  // a command handled after the current message
  kCloseSelf = 1035,
  kTaskbarEvent = 1036,
  kTaskbarCallback = 1037,
};

enum class EventStatus {
  Ok,
  UnknownEvent,     // GUI error 4: the message has no kind
  EventTooBig,      // GUI error 5: a code above 0xFFFF
  InnerError,       // core error 2: a kind without translation
  WrongArgCount,    // core error 37
};

// The kind of a message, 0 when it has none.
int EventKindOf(uint32_t message);

// Arguments of a delivered event: every one an int.
struct EventArgs {
  int Count = 0;
  int32_t Values[3] = {0, 0, 0};
};

// The arguments of a message of kinds 2 to 10 (kind 1, scrolling, needs
// the bars: ScrollEventArgs). UnknownEvent for kind 0, InnerError for a
// kind outside the table; no arguments then.
EventStatus TranslateByKind(int kind, uint32_t wParam, uint32_t lParam, EventArgs& args);

// Packs script arguments into wParam and lParam by the kind; the two are
// left as they were unless the answer is Ok.
EventStatus PackByKind(int kind, const int32_t* args, int count, uint32_t& wParam, uint32_t& lParam);

// How a script's event code travels: a code above 0xFFFF is refused, one
// from 1124 on is posted with its arguments queued, any other is packed by
// its message's kind.
enum class EventRoute { Refused, Queued, Packed };
EventRoute RouteOfEventCode(uint32_t code);

// Scroll codes (the low word of a scroll message's wParam).
enum : int {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEnd = 8,
};

// A bar's state and the position a scroll code moves it to.
struct ScrollMove {
  int Position = 0;     // in: the bar's position; out: the new one
  bool Redraw = true;   // false for a thumb track
};

// The new position for the scroll code of `wParam` (the thumb position in
// its high word) over the range [min, max]; a page step of 0 is a tenth of
// the range. False when the code moves nothing the window should report
// (thumb position, top, bottom and unknown codes).
bool CalcScrollMove(uint32_t wParam, int min, int max, int lineStep, int pageStep, ScrollMove& move);

// The wheel: the delta is added to the remainder, which then gives whole
// steps of 120 / lines and keeps the rest. False (nothing changes) when
// the lines are 0 or above 120.
bool WheelSteps(int lines, int delta, int& remainder, int& steps);

}  // namespace zk::gui
