// The binding records of GWnd that serve its items: descriptions read
// back, items inserted, removed and replaced, values got and set, the
// order, visibility and enabled state of items, and their handles. The
// ids 65537 and 65538 stand for the window's own scroll bars where a
// method takes them.
#include "CONTROL.h"
#include "FrmWND.h"
#include "GUICORE.h"
#include "GWndScriptArgs.h"
#include "GuiBindings.h"
#include "SBAR.h"
#include "WND.h"
#include "WndItemOps.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

// GetLongNumb converts the value, so this does not insist on an integer as the list handlers do
// with their ZV_INT test.
int32_t IntArg(VarRegister& reg) { return reg.GetVar().GetLongNumb(); }

// Asked before any child lookup, because these two ids name bars drawn by the window itself and
// not child windows.
bool IsWindowBar(int32_t id) { return id == kHorzScrollBarItem || id == kVertScrollBarItem; }
// Every id but the horizontal one gives SB_VERT, so this holds only for an id that IsWindowBar has
// accepted.
int BarOf(int32_t id) { return id == kHorzScrollBarItem ? SB_HORZ : SB_VERT; }

// The child with the id; 0 after GUI error 11.
HWND ChildOf(GWnd& wnd, int32_t id) {
  // GetDlgItem looks at the window's direct children only. The error is raised here, so callers
  // just stop on 0 and report nothing themselves.
  HWND child = ::GetDlgItem(wnd.m_hWnd, id);
  if (!child) GUIErrorUndefinedItem(__LINE__, __FILE__, id);
  return child;
}

// Follows the reference but does not check the type. Callers test IsVector themselves before they
// touch GetDim or GetArray.
Variable& VectorArg(VarRegister& reg) { return GUIDesignated(reg.GetVar()); }

void GetRsc(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  Variable description;
  // The result register is filled on success only; after a failure it stays as it came in.
  if (NewWndDescription(*wnd, description)) result.GetVar().Move(description);
}

void GetItemRscOf(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  Variable description;
  if (GetItemRsc(*wnd, description, IntArg(args[0]))) result.GetVar().Move(description);
}

void InsertItem(VarRegister&, VarRegister* args, int count, void*) {
  // A null answer ends the handler before the other arguments are read. The last text is the
  // script method's own name and has to match the record.
  GWnd* wnd = QueuedGWndOf(args, count, "InsertItem");
  if (!wnd) return;
  CreateItem(*wnd, GUIDesignated(args[0].GetVar()), IntArg(args[1]));
}

void RemoveItemOf(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "RemoveItem")) RemoveItem(*wnd, IntArg(args[0]));
}

void ReplaceItemOf(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "ReplaceItem")) ReplaceItem(*wnd, GUIDesignated(args[0].GetVar()));
}

void GetItemOf(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  Variable value;
  if (GetItem(*wnd, value, IntArg(args[0]))) result.GetVar().Move(value);
}

// Element i of the result is the value of item i of the argument; the
// elements from the first error on stay empty.
void GetItems(VarRegister& result, VarRegister* args, int count, void*) {
  // Taken before anything else, so that an error raised in a nested call also ends the loop below.
  const ErrorMark mark;
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  Variable& ids = VectorArg(args[0]);
  if (!ids.IsVector()) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  Variable values;
  values.Init(ZV_VECTOR, static_cast<int32_t>(0));
  // Sized in full at once, so the result has one element for each id even if the loop ends early.
  // With ids [5, 7, "x", 9] and items 5 and 7 readable, the result has four elements and the last
  // two are empty.
  values.SetDim(ids.GetDim());
  for (int32_t i = 0; i < ids.GetDim() && !mark.Failed(); ++i) {
    const Variable& id = GUIDesignated(ids.GetArray()[i]);
    // An element must be a true integer; nothing is converted. The break, rather than a return,
    // lets the values read so far still reach the result.
    if (id.GetType() != ZV_INT) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      break;
    }
    Variable value;
    // A false answer only leaves this element empty. Whether the loop goes on depends on the error
    // mark, not on this answer.
    if (GetItem(*wnd, value, id.GetLong())) values.GetArray()[i].Move(value);
  }
  result.GetVar().Move(values);
}

void SetItemOf(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = QueuedGWndOf(args, count, "SetItem")) SetItem(*wnd, args[0].GetVar());
}

void SetItems(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetItems");
  if (!wnd) return;
  Variable& list = VectorArg(args[0]);
  if (!list.IsVector()) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  for (int32_t i = 0; i < list.GetDim(); ++i) {
    Variable& element = list.GetArray()[i];
    // The test looks through a reference, but SetItem below gets the element itself, in the same
    // form as the single argument of SetItemOf. Items set before a bad element stay set.
    if (!GUIDesignated(element).IsVector()) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      return;
    }
    if (!SetItem(*wnd, element)) return;
  }
}

void IsItem(VarRegister& result, VarRegister* args, int count, void*) {
  // Asks GetDlgItem directly instead of ChildOf, because a missing item is a normal answer here
  // and not GUI error 11.
  if (GWnd* wnd = OpenGWndOf(args[count - 1]))
    result.SetBool(::GetDlgItem(wnd->m_hWnd, IntArg(args[0])) ? 1 : 0);
}

// The listed items one after another in z-order (and so in tab order)
// after the position; the items before an error stay moved.
void SetItemOrder(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "SetItemOrder");
  if (!wnd) return;
  Variable& list = VectorArg(args[0]);
  const int32_t position = IntArg(args[1]);
  // Zero means that no window comes before the first listed item; it reaches SetZOrderAfter as a
  // null pointer. That is the case for kFirstItem and for a window without children.
  HWND after = 0;
  if (position == kAfterLastItem) {
    HWND first = ::GetWindow(wnd->m_hWnd, GW_CHILD);
    after = first ? ::GetWindow(first, GW_HWNDLAST) : 0;
  } else if (position != kFirstItem) {
    // Any other position is the id of the item to follow. If there is none, ChildOf has reported
    // it and nothing has moved.
    after = ChildOf(*wnd, position);
    if (!after) return;
  }
  // A list that is no vector counts as empty: nothing moves and no error is raised.
  const int32_t n = list.IsVector() ? list.GetDim() : 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t id = GUIDesignated(list.GetArray()[i]).GetLongNumb();
    HWND child = ChildOf(*wnd, id);
    if (!child) return;
    GControl* part = GetControlPart(*wnd, CWnd::FromHandle(child));
    if (!part) {
      GUIErrorWrongItemType(__LINE__, __FILE__, id);
      return;
    }
    part->SetZOrderAfter(after ? CWnd::FromHandle(after) : nullptr);
    // Each moved item becomes the anchor of the next. With position 10 and the list [20, 30], item
    // 20 goes after 10 and then 30 after 20, giving 10, 20, 30. Without this step 30 would land
    // between 10 and 20.
    after = child;
  }
}

void ShowOrHideItem(VarRegister* args, int count, const char* name, bool show) {
  GWnd* wnd = QueuedGWndOf(args, count, name);
  if (!wnd) return;
  const int32_t id = IntArg(args[0]);
  // The bars must branch off here, since ChildOf looks for a child window with the id.
  if (IsWindowBar(id)) {
    ::ShowScrollBar(wnd->m_hWnd, BarOf(id), show ? TRUE : FALSE);
    return;
  }
  if (HWND child = ChildOf(*wnd, id)) ::ShowWindow(child, show ? SW_SHOW : SW_HIDE);
}

void ShowItem(VarRegister&, VarRegister* args, int count, void*) { ShowOrHideItem(args, count, "ShowItem", true); }
void HideItem(VarRegister&, VarRegister* args, int count, void*) { ShowOrHideItem(args, count, "HideItem", false); }

void IsItemVisible(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  HWND child = ChildOf(*wnd, IntArg(args[0]));
  // IsWindowVisible also looks at the parents, so a shown item in a hidden window answers FALSE. A
  // missing item gives FALSE as well, after GUI error 11.
  result.SetBool(child && ::IsWindowVisible(child) ? 1 : 0);
}

// False after an error. The window's own bars are enabled through a
// scroll-bar part only when the window has the bar's style.
bool EnableOne(GWnd& wnd, int32_t id, bool enable) {
  if (IsWindowBar(id)) {
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(wnd.m_hWnd, GWL_STYLE));
    // A bar the window does not have is passed over and still counts as success, so EnableItems
    // carries on with the next id.
    if (style & (id == kHorzScrollBarItem ? WS_HSCROLL : WS_VSCROLL)) GWndScrollBar(wnd, BarOf(id)).Enable(enable);
    return true;
  }
  HWND child = ChildOf(wnd, id);
  if (!child) return false;
  ::EnableWindow(child, enable ? TRUE : FALSE);
  return true;
}

void EnableItem(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "EnableItem");
  if (!wnd) return;
  const bool enable = GWndBoolArg(args[1]);
  EnableOne(*wnd, IntArg(args[0]), enable);
}

void EnableItems(VarRegister&, VarRegister* args, int count, void*) {
  // The mark also covers the reading of the flag: if GWndBoolArg raises an error, the loop ends
  // before the first item is touched.
  const ErrorMark mark;
  GWnd* wnd = QueuedGWndOf(args, count, "EnableItems");
  if (!wnd) return;
  Variable& list = VectorArg(args[0]);
  if (!list.IsVector()) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  const bool enable = GWndBoolArg(args[1]);
  for (int32_t i = 0; i < list.GetDim() && !mark.Failed(); ++i) {
    const Variable& id = GUIDesignated(list.GetArray()[i]);
    if (id.GetType() != ZV_INT) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      return;
    }
    // Stops at the first missing item; the items before it keep their new state.
    if (!EnableOne(*wnd, id.GetLong(), enable)) return;
  }
}

void Enable(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = QueuedGWndOf(args, count, "Enable");
  if (!wnd) return;
  ::EnableWindow(wnd->m_hWnd, GWndBoolArg(args[0]) ? TRUE : FALSE);
}

void GetItemID(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  // The answer is the child's window handle as an integer, not its control id; it is 0 after GUI
  // error 11.
  result = static_cast<int>(ChildOf(*wnd, IntArg(args[0])));
}

// A handler finds its script arguments from args[0] on, in the order of the signature, and the
// window's object last at args[count - 1]. A change to a signature therefore needs the same change
// in its handler.
const CFuncDef kRecords[] = {
    {GetRsc, "GWnd::GetRsc(void)"},
    {GetItemRscOf, "GWnd::GetItemRsc(int)"},
    {InsertItem, "GWnd::InsertItem(refer object FrmControl, int)"},
    {RemoveItemOf, "GWnd::RemoveItem(int)"},
    {ReplaceItemOf, "GWnd::ReplaceItem(refer object FrmControl)"},
    {GetItemOf, "GWnd::GetItem(int)"},
    {GetItems, "GWnd::GetItems(refer object Vector)"},
    {SetItemOf, "GWnd::SetItem(refer object Vector)"},
    {SetItems, "GWnd::SetItems(refer object Vector)"},
    {IsItem, "GWnd::IsItem(int)"},
    {SetItemOrder, "GWnd::SetItemOrder(refer object Vector, int)"},
    {ShowItem, "GWnd::ShowItem(int)"},
    {HideItem, "GWnd::HideItem(int)"},
    {IsItemVisible, "GWnd::IsItemVisible(int)"},
    {EnableItem, "GWnd::EnableItem(int, boolean)"},
    {EnableItems, "GWnd::EnableItems(refer object Vector, boolean)"},
    {Enable, "GWnd::Enable(boolean)"},
    {GetItemID, "GWnd::GetItemID(int)"},
};

}  // namespace

// The group points into the static table, which lives as long as the program. The count comes from
// the array's size, so a new record needs no change here.
ZkBindingGroup GWndItemBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
