// Script windows: the window procedure, events for the script object, and
// the messages the window answers itself.
#include <vector>

#include "GUICORE.h"
#include "GuiString.h"
#include "Processor.h"
#include "WND.h"
#include "WndGuard.h"
#include "ZelkError.h"

using namespace zk::gui;

namespace {

// Reports what a translation or packing answered.
void ReportEventStatus(EventStatus status) {
  // Ok raises nothing, so TranslateEvent can pass every status here without testing it first. GUI
  // errors go through GUI_ERROR, while an inner error or a wrong argument count is raised as a
  // core error.
  switch (status) {
    case EventStatus::Ok: break;
    case EventStatus::UnknownEvent: GUI_ERROR(GUI_UNKNOWN_EVENT, nullptr); break;
    case EventStatus::EventTooBig: GUI_ERROR(GUI_EVENT_IS_TOO_BIG, nullptr); break;
    case EventStatus::InnerError: ZelkError(ERR_INNER_ERROR); break;
    case EventStatus::WrongArgCount: ZelkError(ERR_WRONG_PARAMETER_NUMBER); break;
  }
}

// The array is made even when there are no values, because RunEvent takes null arguments to mean
// that there is nothing to deliver to. The caller owns it and frees it with delete[].
VarRegister* IntArgs(const EventArgs& values) {
  VarRegister* args = new VarRegister[3];
  for (int i = 0; i < values.Count; ++i) args[i] = static_cast<int>(values.Values[i]);
  return args;
}

}  // namespace

void GWnd::AllowEvent(uint32_t message, bool allow) {
  // These messages need no entry in the set: Dispatch delivers them whether or not they were
  // allowed.
  if (message >= kFirstUserEvent) return;
  if (EventKindOf(message) == 0) {
    GUI_ERROR(GUI_UNKNOWN_EVENT, nullptr);
    return;
  }
  if (allow) m_allowed.insert(message);
  else m_allowed.erase(message);
}

// The route of the code decides how the arguments travel: refused, kept in m_posted with only a
// mark in the message, or packed into wParam and lParam by the kind of the message. TranslateEvent
// is the reverse step on arrival.
uint32_t GWnd::EncodeEvent(uint32_t code, VarRegister* args, int count, WPARAM& wParam, LPARAM& lParam) {
  switch (RouteOfEventCode(code)) {
    case EventRoute::Refused:
      GUI_ERROR(GUI_EVENT_IS_TOO_BIG, nullptr);
      return 0;
    case EventRoute::Queued: {
      Variable arguments;
      arguments.Init(ZV_VECTOR, static_cast<int32_t>(0));
      for (int i = 0; i < count; ++i) {
        Variable copy;
        copy = args[i].GetVar();
        arguments.vMoveAppend(copy);
      }
      m_posted.emplace_back();
      m_posted.back().Move(arguments);
      wParam = kPostedEventMark;
      lParam = 0;
      return code;
    }
    case EventRoute::Packed:
      break;
  }
  // A negative count gives an empty vector instead of being converted to a huge size.
  std::vector<int32_t> values(static_cast<size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) values[i] = args[i].GetVar().GetLongNumb();
  uint32_t w = 0, l = 0;
  const EventStatus status = PackByKind(EventKindOf(code), values.data(), count, w, l);
  if (status != EventStatus::Ok) {
    ReportEventStatus(status);
    // A wrong argument count is reported but still answers the code, with wParam and lParam left
    // as the caller had them. Other failures answer 0.
    return status == EventStatus::WrongArgCount ? code : 0;
  }
  wParam = w;
  lParam = static_cast<LPARAM>(l);
  return code;
}

void GWnd::RunCommandMap(VarRegister& result, VarRegister* args, int count) {
  Variable* object = ScriptObject();
  Processor* processor = GUIProcessor();
  // Set before any early return, so a missing object, no arguments or an unhandled message all
  // answer -1.
  result = -1;
  if (!object || !processor || count < 1) return;
  // The first argument is the command id; id 5, for example, looks up message 65541.
  const int32_t message = args[0].GetVar().GetLongNumb() + 0x10000;
  VarRegister answer;
  if (processor->RunMessage(answer, message, args, count, *object) == kMessageHandled)
    result.GetVar() = answer.GetVar();
}

// Answers the event code to run, or -1 when nothing is to be delivered. The argument array is
// allocated here and passes to SendWndEvent, which deletes it.
int GWnd::TranslateEvent(UINT message, WPARAM wParam, LPARAM lParam, VarRegister*& args, int& count) {
  args = nullptr;
  count = 0;
  if (message >= kFirstUserEvent) {
    if (wParam == kPostedEventMark && !m_posted.empty()) {
      Variable& oldest = m_posted.front();
      count = oldest.GetDim();
      args = new VarRegister[count > 0 ? count : 1];
      for (int i = 0; i < count; ++i) args[i].GetVar() = oldest[i];
      m_posted.pop_front();
    } else {
      // One unused register with a count of 0: the event has no arguments, but the pointer must
      // not be null or RunEvent would drop the event.
      args = new VarRegister[1];
    }
    return static_cast<int>(message);
  }
  const int kind = EventKindOf(message);
  if (kind == 1) {
    int code = -1;
    if (!ScrollEvent(message, wParam, lParam, args, count, code)) return -1;
    return code;
  }
  EventArgs values;
  const EventStatus status = TranslateByKind(kind, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam), values);
  ReportEventStatus(status);
  args = IntArgs(values);
  count = values.Count;
  if (status == EventStatus::UnknownEvent) return 0;
  return static_cast<int>(message);
}

bool GWnd::ScrollEvent(UINT message, WPARAM wParam, LPARAM lParam, VarRegister*& args, int& count, int& code) {
  // A non-zero lParam is the handle of a scroll-bar control; zero means one of the window's own
  // bars, and the message then tells which.
  HWND bar = static_cast<HWND>(lParam);
  HWND owner = bar ? bar : m_hWnd;
  const int which = bar ? SB_CTL : (message == WM_VSCROLL ? SB_VERT : SB_HORZ);
  int min = 0, max = 0;
  ::GetScrollRange(owner, which, &min, &max);
  ScrollMove move;
  move.Position = ::GetScrollPos(owner, which);
  // Without a move nothing has been allocated yet, and the event is dropped. Otherwise the bar is
  // set first, so the handler gets the new position and not the old one.
  if (!CalcScrollMove(static_cast<uint32_t>(wParam), min, max, 1, 0, move)) return false;
  ::SetScrollPos(owner, which, move.Position, move.Redraw);
  args = new VarRegister[3];
  // A scroll-bar control reports as a WM_COMMAND event with [control id, scroll code, position].
  // The window's own bars keep their message and pass [scroll code, position].
  if (bar) {
    args[0] = ::GetDlgCtrlID(bar);
    args[1] = static_cast<int>(LOWORD(wParam));
    args[2] = move.Position;
    count = 3;
    code = WM_COMMAND;
  } else {
    args[0] = static_cast<int>(LOWORD(wParam));
    args[1] = move.Position;
    count = 2;
    code = static_cast<int>(message);
  }
  return true;
}

void GWnd::RunEvent(int code, VarRegister* args, int count) {
  Processor* processor = GUIProcessor();
  const int32_t key = GetObjectID();
  if (!key || !args || !processor) {
    m_lastEventCode = kMessageNoObject;
    return;
  }
  VarRegister result;
  m_lastEventCode = processor->Interrupt(key, code, result, args, count);
  if (m_lastEventCode == kMessageHandled && !(processor->GetStatus() & kStatusEnd)) {
    const Variable& answer = result.GetVar();
    // An answer that is no integer counts as 0, which differs from -1 and so still replaces the
    // default processing.
    m_lastEventResult = answer.GetType() == ZV_INT ? answer.GetLong() : 0;
  }
}

void GWnd::SendWndEvent(UINT message, WPARAM wParam, LPARAM lParam) {
  VarRegister* args = nullptr;
  int count = 0;
  const int code = TranslateEvent(message, wParam, lParam, args, count);
  // With -1 no handler runs and m_lastEventCode keeps the value Dispatch gave it, so the default
  // processing goes on.
  if (code != -1) RunEvent(code, args, count);
  delete[] args;
}

LRESULT GWnd::PostedCommand(WPARAM wParam, LPARAM lParam) {
  SendWndEvent(WM_COMMAND, wParam, lParam);
  if (m_lastEventCode == kMessageHandled && m_lastEventResult != -1) return m_lastEventResult;
  // The handler may have destroyed the window, and OnCommand must not run without one.
  if (!m_hWnd) return 0;
  return OnCommand(wParam, lParam);
}

LRESULT GWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // No exception of the GUI's templates may leave through the window
  // library: it is reported like one that leaves a bound method.
  Retain();
  const LRESULT answer = GuardWindowMessage([&] { return Dispatch(message, wParam, lParam); });
  // Release may delete this object, so the answer is held in a local and no member is touched
  // afterwards.
  Release();
  return answer;
}

LRESULT GWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // Cleared for each message, or the answer to an earlier event would be taken as the answer to
  // this one.
  m_lastEventCode = 2;
  switch (message) {
    case WM_MOVE:
    case WM_SIZE:
      // Before initialisation the message is posted again to be handled later. Afterwards the
      // frame processes it first and the script hears of it second, so the handler's answer cannot
      // replace the default processing.
      if (m_initialised) {
        GFrmWnd::WindowProc(message, wParam, lParam);
        if (IsAllowed(message)) SendWndEvent(message, wParam, lParam);
      } else {
        PostMessage(message, wParam, lParam);
      }
      m_lastEventCode = 0;
      m_lastEventResult = 0;
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      HWND captured = ::GetCapture();
      // While another script window holds the mouse capture, the key goes to that window's
      // handlers instead of this one's.
      GWnd* holder = captured && captured != m_hWnd ? dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(captured)) : nullptr;
      if (holder) {
        holder->SendMessage(message, wParam, lParam);
      } else if (m_notInPreTranslate && IsAllowed(message)) {
        SendWndEvent(message, wParam, lParam);
      }
      break;
    }
    case WM_COMMAND: {
      LRESULT taken = 0;
      if (CommandTakenByControl(wParam, lParam, taken)) return taken;
      // OK and Cancel in a child window are also passed on to a parent frame, after this window's
      // own handler has run.
      if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && (GetStyle() & WS_CHILD)) {
        SendWndEvent(WM_COMMAND, wParam, lParam);
        if (dynamic_cast<GFrmWnd*>(GetParent())) GetParent()->SendMessage(WM_COMMAND, wParam, 0);
      } else {
        SendWndEvent(WM_COMMAND, wParam, lParam);
      }
      break;
    }
    case WM_SIZING:
      if (IsAllowed(message)) SizingEvent(wParam, reinterpret_cast<RECT*>(lParam));
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Sent without asking IsAllowed, as for WM_COMMAND, because ScrollEvent also has to move the
      // bar.
      SendWndEvent(message, wParam, lParam);
      break;
    case kTaskbarCallback:
      // Posted, so that the handler runs after the callback has returned.
      PostMessage(kTaskbarEvent, wParam, lParam);
      break;
    case kPostedCommand:
      return PostedCommand(wParam, lParam);
    case kCloseSelf:
      Close(IDCANCEL);
      return 0;
    case WM_GETDLGCODE:
      return (m_inputFlags & 1) ? DLGC_WANTTAB : 0;
    default:
      if (IsAllowed(message) || message >= kFirstUserEvent) SendWndEvent(message, wParam, lParam);
      break;
  }
  if (m_lastEventCode == 0 && m_lastEventResult != -1) return m_lastEventResult;
  // A handler that closed the window leaves no handle for the default processing.
  if (!m_hWnd) return 0;
  LRESULT own = 0;
  if (FrameMessage(message, wParam, lParam, own)) return own;
  return GFrmWnd::WindowProc(message, wParam, lParam);
}

BOOL GWnd::PreTranslateMessage(MSG* pMsg) {
  Retain();
  // Key messages that reach Dispatch while this flag is down are not delivered as events.
  m_notInPreTranslate = false;
  const BOOL taken = GFrmWnd::PreTranslateMessage(pMsg);
  m_notInPreTranslate = true;
  Release();
  return taken;
}

BOOL GWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Only a menu or accelerator command has a zero lParam; a control with the same id takes the
  // normal route.
  if (id == IDCLOSE && lParam == 0) {
    CloseRequest(IDCANCEL);
    return TRUE;
  }
  const BOOL routed = GFrmWnd::OnCommand(wParam, lParam);
  DeliverToControlObjects(wParam, lParam);
  return routed;
}

BOOL GWnd::OnMouseWheel(UINT, short zDelta, POINT) {
  const DWORD style = GetStyle();
  const bool vertical = (style & WS_VSCROLL) && m_vScrollEnabled;
  // The horizontal bar is used only when the vertical one is missing or disabled.
  const bool horizontal = !vertical && (style & WS_HSCROLL) && m_hScrollEnabled;
  if (!vertical && !horizontal) return FALSE;
  UINT lines = 0;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int steps = 0;
  // Each direction keeps its own remainder between messages, so small wheel movements add up.
  int& remainder = vertical ? m_wheelV : m_wheelH;
  if (!WheelSteps(static_cast<int>(lines), zDelta, remainder, steps)) return FALSE;
  const int bar = vertical ? SB_VERT : SB_HORZ;
  int min = 0, max = 0;
  ::GetScrollRange(m_hWnd, bar, &min, &max);
  int position = ::GetScrollPos(m_hWnd, bar) - steps;
  // Kept within the range: at position 2 of 0 to 100, 3 steps give -1, which becomes 0.
  position = position < min ? min : (position > max ? max : position);
  ::SetScrollPos(m_hWnd, bar, position, TRUE);
  // Sent as a thumb drag, so the script gets the wheel through ScrollEvent like any other
  // scrolling.
  SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, position), 0);
  return TRUE;
}

void GWnd::OnPaint() {
  // The empty pair validates the update region; without it Windows would keep sending WM_PAINT.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
}
