// The binding records of GWnd that serve placement, size, visibility,
// focus and input: positions and sizes of the window, its restored
// rectangle, its client area and its items; showing, hiding and the
// z-order; points converted; the keyboard focus, the mouse cursor and its
// capture; the glue pairs of the window's layout.
#include "CONTROL.h"
#include "GUICORE.h"
#include "GWndScriptArgs.h"
#include "GuiBindings.h"
#include "Processor.h"
#include "WND.h"
#include "WndPlacement.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

using namespace zk::gui;

// Parameters declared as number are read here too, not just int ones, so they reach Win32 as
// 32-bit integers.
int32_t IntArg(VarRegister& reg) { return reg.GetVar().GetLongNumb(); }

// The child with the id; 0 after GUI error 11.
HWND ChildOf(GWnd& wnd, int32_t id) {
  // GetDlgItem searches direct children only, so a control nested inside another child window
  // counts as undefined.
  HWND child = ::GetDlgItem(wnd.m_hWnd, id);
  if (!child) GUIErrorUndefinedItem(__LINE__, __FILE__, id);
  return child;
}

// ---- reading where things are

void GetPos(VarRegister& result, VarRegister* args, int count, void*) {
  // The object the method is called on follows the script's own arguments, so it is args[count -
  // 1]: GetPos() comes with count 1, GetItemPos(5) with count 2 and the ID in args[0]. When
  // OpenGWndOf gives null, the result is left as it was.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) {
    const RECT r = ScriptWindowRect(wnd->m_hWnd);
    SetPairResult(result, r.left, r.top);
  }
}

void GetRestorePos(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) {
    const RECT r = RestoredRect(wnd->m_hWnd);
    SetPairResult(result, r.left, r.top);
  }
}

// Adds the client offset that SetClientPos subtracts: window corner (100, 50) and offset (8, 31)
// give (108, 81).
void GetClientPos(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) {
    const RECT r = ScriptWindowRect(wnd->m_hWnd);
    const POINT offset = ClientOffset(wnd->m_hWnd);
    SetPairResult(result, r.left + offset.x, r.top + offset.y);
  }
}

void GetItemPos(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  // The null test must come before ChildOf, which takes a reference and reads the window's handle
  // through it.
  HWND child = wnd ? ChildOf(*wnd, IntArg(args[0])) : 0;
  if (!child) return;
  const RECT r = RestoredRect(child);
  SetPairResult(result, r.left, r.top);
}

void GetSize(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) {
    const RECT r = ScriptWindowRect(wnd->m_hWnd);
    SetPairResult(result, r.right - r.left, r.bottom - r.top);
  }
}

void GetRestoreSize(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) {
    const RECT r = RestoredRect(wnd->m_hWnd);
    SetPairResult(result, r.right - r.left, r.bottom - r.top);
  }
}

void GetClientSize(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) {
    const SIZE size = ClientSize(wnd->m_hWnd);
    SetPairResult(result, size.cx, size.cy);
  }
}

void GetItemSize(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  HWND child = wnd ? ChildOf(*wnd, IntArg(args[0])) : 0;
  if (!child) return;
  // Zeroed first, so that a failing GetWindowRect gives the size [0, 0] rather than stray values.
  RECT r{};
  ::GetWindowRect(child, &r);
  SetPairResult(result, r.right - r.left, r.bottom - r.top);
}

// ---- moving and sizing

void SetPos(VarRegister&, VarRegister* args, int count, void*) {
  // The name has to be the script method's name as listed in kRecords, because a closed window
  // queues the call under it. A null answer means that an error was raised or that the call now
  // waits; either way the arguments are not read here.
  GWnd* wnd = QueuedGWndOf(args, count, "SetPos");
  if (!wnd) return;
  // The current rectangle is read so that the old width and height can be passed on with the new
  // position; SetSize does the reverse and passes on left and top.
  const RECT r = ScriptWindowRect(wnd->m_hWnd);
  wnd->MoveWithinMinimum(IntArg(args[0]), IntArg(args[1]), r.right - r.left, r.bottom - r.top);
}

void SetRestorePos(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "SetRestorePos"))
    SetRestoredPos(wnd->m_hWnd, IntArg(args[0]), IntArg(args[1]));
}

void SetClientPos(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetClientPos");
  if (!wnd) return;
  const RECT r = ScriptWindowRect(wnd->m_hWnd);
  const POINT offset = ClientOffset(wnd->m_hWnd);
  // The arguments name the client corner but the move takes the window corner, so the offset comes
  // off: client (108, 81) with offset (8, 31) moves the window to (100, 50).
  wnd->MoveWithinMinimum(IntArg(args[0]) - offset.x, IntArg(args[1]) - offset.y, r.right - r.left, r.bottom - r.top);
}

void SetItemPos(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetItemPos");
  HWND child = wnd ? ChildOf(*wnd, IntArg(args[0])) : 0;
  if (!child) return;
  const RECT r = ScriptWindowRect(child);
  const int x = IntArg(args[1]), y = IntArg(args[2]);
  // The far edges are the new corner plus the old extent: x = 50 with an old span from 10 to 90
  // gives right = 50 + 90 - 10 = 130, still 80 wide.
  MoveItem(child, RECT{x, y, x + r.right - r.left, y + r.bottom - r.top});
}

void SetSize(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetSize");
  if (!wnd) return;
  const RECT r = ScriptWindowRect(wnd->m_hWnd);
  wnd->MoveWithinMinimum(r.left, r.top, IntArg(args[0]), IntArg(args[1]));
}

void SetRestoreSize(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "SetRestoreSize"))
    SetRestoredSize(wnd->m_hWnd, IntArg(args[0]), IntArg(args[1]));
}

void SetClientSizeOf(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "SetClientSize")) SetClientSize(*wnd, IntArg(args[0]), IntArg(args[1]));
}

void SetItemSize(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetItemSize");
  HWND child = wnd ? ChildOf(*wnd, IntArg(args[0])) : 0;
  if (!child) return;
  const RECT r = RestoredRect(child);
  // The corner stays and the far edges follow the size: corner (20, 30) with size 100 by 25
  // becomes {20, 30, 120, 55}.
  MoveItem(child, RECT{r.left, r.top, r.left + IntArg(args[1]), r.top + IntArg(args[2])});
}

void GetRect(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "GetRect")) SetRectResult(result, ScriptWindowRect(wnd->m_hWnd));
}

void SetRect(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetRect");
  if (!wnd) return;
  const RECT r = RectArg(args[0]);
  // The object holds edges while the move takes a size: {10, 20, 110, 70} becomes position (10,
  // 20) and size 100 by 50.
  wnd->MoveWithinMinimum(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void GetItemRect(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "GetItemRect");
  HWND child = wnd ? ChildOf(*wnd, IntArg(args[0])) : 0;
  if (child) SetRectResult(result, RestoredRect(child));
}

void SetItemRect(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetItemRect");
  HWND child = wnd ? ChildOf(*wnd, IntArg(args[0])) : 0;
  if (child) MoveItem(child, RectArg(args[1]));
}

// The script class library says how a window is centred.
void Center(VarRegister& result, VarRegister* args, int count, void*) {
  // Queued as _Center, so the deferred call names the script method itself and not this binding.
  // The window pointer serves only as a test, since the script method does the work and fills the
  // result.
  if (!QueuedGWndOf(args, count, "_Center")) return;
  Processor* processor = GUIProcessor();
  Variable& object = args[count - 1].GetVar();
  if (processor) processor->RunMethodAsIs(result, "_Center", nullptr, 0, object);
}

void ClientToScreen(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  // The argument is copied into a local POINT and the answer is a new object, so the script's own
  // POINT keeps its values. The leading :: on the next call picks the Win32 function; without it
  // the name would find this handler.
  POINT p = PointArg(args[0]);
  ::ClientToScreen(wnd->m_hWnd, &p);
  SetPointResult(result, p);
}

void ScreenToClient(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  POINT p = PointArg(args[0]);
  ::ScreenToClient(wnd->m_hWnd, &p);
  SetPointResult(result, p);
}

void SetZPosOf(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetZPos");
  // A closed window has been queued before this point, so the error reports a false answer from
  // SetZPos for an open one.
  if (wnd && !SetZPos(wnd->m_hWnd, IntArg(args[0]))) GUI_ERROR(GUI_WINDOW_MUST_BE_OPENED, nullptr);
}

// ---- showing

void ShowAs(VarRegister* args, int count, const char* name, int command) {
  // The common part of Show, Minimize, Maximize and Restore. The name is what a closed window
  // queues and the command is what an open one carries out, so both must stand for the same
  // method.
  if (GWnd* wnd = QueuedGWndOf(args, count, name)) wnd->ShowFromScript(command);
}

void Show(VarRegister&, VarRegister* args, int count, void*) { ShowAs(args, count, "Show", SW_SHOW); }
void Minimize(VarRegister&, VarRegister* args, int count, void*) { ShowAs(args, count, "Minimize", SW_SHOWMINNOACTIVE); }
void Maximize(VarRegister&, VarRegister* args, int count, void*) { ShowAs(args, count, "Maximize", SW_SHOWMAXIMIZED); }
void Restore(VarRegister&, VarRegister* args, int count, void*) { ShowAs(args, count, "Restore", SW_RESTORE); }

void Hide(VarRegister&, VarRegister* args, int count, void*) {
  // Goes straight to Win32 instead of through ShowFromScript. Hiding does not destroy the window,
  // so its handle stays valid and Show can bring it back.
  if (GWnd* wnd = QueuedGWndOf(args, count, "Hide")) ::ShowWindow(wnd->m_hWnd, SW_HIDE);
}

void BringToTop(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) ::BringWindowToTop(wnd->m_hWnd);
}

void IsVisible(VarRegister& result, VarRegister* args, int count, void*) {
  // IsWindowVisible looks at the visible style of the window and its parents, so a window wholly
  // covered by others still answers true.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result.SetBool(::IsWindowVisible(wnd->m_hWnd) ? 1 : 0);
}

void IsMinimized(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result.SetBool(::IsIconic(wnd->m_hWnd) ? 1 : 0);
}

void IsMaximized(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result.SetBool(::IsZoomed(wnd->m_hWnd) ? 1 : 0);
}

// ---- focus and input

void GetFocus(VarRegister& result, VarRegister* args, int count, void*) {
  // The object need only pass CheckGUIObject and may be closed, because the answer is whichever
  // script window FocusScriptWindow names, not a property of this one.
  if (CheckGUIObject(GWndOf(args[count - 1]))) SetWindowObjectResult(result, FocusScriptWindow());
}

void SetFocus(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) wnd->TakeFocusFromScript(false);
}

void GetItemFocus(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  int32_t id = 0;
  // The ID means something only when ItemFocusID returns true; otherwise the result stays unset,
  // so the initial 0 is not handed out as an ID.
  if (wnd && ItemFocusID(wnd->m_hWnd, id)) result = static_cast<int>(id);
}

void SetItemFocus(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetItemFocus");
  HWND child = wnd ? ChildOf(*wnd, IntArg(args[0])) : 0;
  if (child) wnd->GiveItemFocusFromScript(child);
}

void GetCursorPos(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  // Win32 reports the cursor in screen coordinates, hence the conversion. The answer is relative
  // to the client area and is negative when the cursor is left of it or above it.
  POINT p{};
  ::GetCursorPos(&p);
  ::ScreenToClient(wnd->m_hWnd, &p);
  SetPairResult(result, p.x, p.y);
}

void SetCursorPos(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetCursorPos");
  if (!wnd) return;
  // Win32's SetCursorPos takes screen coordinates, so the client point is converted first: with
  // the client corner at screen (300, 200), the arguments 10 and 5 put the cursor at (310, 205).
  POINT p = {IntArg(args[0]), IntArg(args[1])};
  ::ClientToScreen(wnd->m_hWnd, &p);
  ::SetCursorPos(p.x, p.y);
}

void CaptureInput(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "CaptureInput");
  if (!wnd) return;
  HWND before = ::SetCapture(wnd->m_hWnd);
  // SetCapture returns the previous holder, or null. FromHandlePermanent finds only handles that
  // already have a CWnd and makes no temporary one, and the cast gives null for a CWnd that is not
  // a GWnd. In each of these null cases the result stays unset.
  if (before) SetWindowObjectResult(result, dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(before)));
}

void ReleaseInput(VarRegister&, VarRegister* args, int count, void*) {
  // ReleaseCapture takes no window: it frees the mouse from whichever window of the calling thread
  // holds it, so the object need not be open or be the holder.
  if (CheckGUIObject(GWndOf(args[count - 1]))) ::ReleaseCapture();
}

// ---- glue pairs

void AddGluePair(VarRegister&, VarRegister* args, int count, void*) {
  // AddGluePair(1, 2, 3) arrives with count 4 and the object in args[3]; a flag raises the count
  // to 5 and takes that place. Testing the count first keeps the object from being read as a
  // boolean.
  GWnd* wnd = QueuedGWndOf(args, count, "AddGluePair");
  if (!wnd) return;
  // The object is the last argument; a fourth one before it is the
  // proportional flag.
  const bool proportional = count > 4 && GWndBoolArg(args[3]);
  // Has to come before AddPair, so that the layout knows the window's present handle when the pair
  // is added.
  wnd->Glue().SetWindow(wnd->m_hWnd);
  if (!wnd->Glue().AddPair(IntArg(args[0]), IntArg(args[1]), static_cast<uint16_t>(IntArg(args[2])), proportional))
    GUI_ERROR(GUI_CANT_ADD_GLUE_PAIR, nullptr);
}

void RemoveGluePair(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "RemoveGluePair");
  if (!wnd) return;
  const int32_t thatID = IntArg(args[1]);
  HWND self = ::GetDlgItem(wnd->m_hWnd, IntArg(args[0]));
  HWND that = thatID == -1 ? HWND(0) : ::GetDlgItem(wnd->m_hWnd, thatID);
  // A null second handle can mean -1, for no second item, or an ID that was not found. Testing
  // thatID tells them apart; otherwise a wrong second ID would ask for the pair without a second
  // item. The && chain also skips RemovePair when the first item is missing.
  const bool found = self && (thatID == -1 || that) && wnd->Glue().RemovePair(self, that);
  if (!found) GUI_ERROR(GUI_CANT_REMOVE_GLUE_PAIR, nullptr);
}

void RemoveGluePairs(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "RemoveGluePairs")) wnd->Glue().RemoveAllPairs();
}

// Each row ties a handler to the signature scripts call. The handlers rely on it for the place of
// their arguments: SetItemPos takes the ID from args[0] and the numbers from args[1] and args[2].
// Change a signature and its handler together.
const CFuncDef kRecords[] = {
    {GetPos, "GWnd::GetPos(void)"},
    {GetRestorePos, "GWnd::GetRestorePos(void)"},
    {GetClientPos, "GWnd::GetClientPos(void)"},
    {GetItemPos, "GWnd::GetItemPos(int)"},
    {GetSize, "GWnd::GetSize(void)"},
    {GetRestoreSize, "GWnd::GetRestoreSize(void)"},
    {GetClientSize, "GWnd::GetClientSize(void)"},
    {GetItemSize, "GWnd::GetItemSize(int)"},
    {SetPos, "GWnd::SetPos(number, number)"},
    {SetRestorePos, "GWnd::SetRestorePos(number, number)"},
    {SetClientPos, "GWnd::SetClientPos(number, number)"},
    {SetItemPos, "GWnd::SetItemPos(int, number, number)"},
    {SetSize, "GWnd::SetSize(number, number)"},
    {SetRestoreSize, "GWnd::SetRestoreSize(number, number)"},
    {SetClientSizeOf, "GWnd::SetClientSize(number, number)"},
    {SetItemSize, "GWnd::SetItemSize(int, number, number)"},
    {GetRect, "GWnd::GetRect(void)"},
    {SetRect, "GWnd::SetRect(refer object RECT)"},
    {GetItemRect, "GWnd::GetItemRect(int)"},
    {SetItemRect, "GWnd::SetItemRect(int, refer object RECT)"},
    {Center, "GWnd::Center(void)"},
    {ClientToScreen, "GWnd::ClientToScreen(refer object POINT)"},
    {ScreenToClient, "GWnd::ScreenToClient(refer object POINT)"},
    {SetZPosOf, "GWnd::SetZPos(int)"},
    {Show, "GWnd::Show(void)"},
    {Hide, "GWnd::Hide(void)"},
    {Minimize, "GWnd::Minimize(void)"},
    {Maximize, "GWnd::Maximize(void)"},
    {Restore, "GWnd::Restore(void)"},
    {BringToTop, "GWnd::BringToTop(void)"},
    {IsVisible, "GWnd::IsVisible(void)"},
    {IsMinimized, "GWnd::IsMinimized(void)"},
    {IsMaximized, "GWnd::IsMaximized(void)"},
    {GetFocus, "GWnd::GetFocus(void)"},
    {SetFocus, "GWnd::SetFocus(void)"},
    {GetItemFocus, "GWnd::GetItemFocus(void)"},
    {SetItemFocus, "GWnd::SetItemFocus(int)"},
    {GetCursorPos, "GWnd::GetCursorPos(void)"},
    {SetCursorPos, "GWnd::SetCursorPos(number, number)"},
    {CaptureInput, "GWnd::CaptureInput(void)"},
    {ReleaseInput, "GWnd::ReleaseInput(void)"},
    {AddGluePair, "GWnd::AddGluePair(int, int, int, ...)"},
    {RemoveGluePair, "GWnd::RemoveGluePair(int, int)"},
    {RemoveGluePairs, "GWnd::RemoveGluePairs(void)"},
};

}  // namespace

// The count is worked out from the array, so a new row needs no change here. The group refers to
// kRecords, which has static storage and so outlives the call.
ZkBindingGroup GWndPlacementBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
