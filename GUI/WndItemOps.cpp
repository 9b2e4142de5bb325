// Item operations of a script window: descriptions, values, removal and
// replacement of items.
#include "WndItemOps.h"

#include <string.h>

#include <string>

#include "CONTROL.h"
#include "GUICORE.h"
#include "Processor.h"
#include "SBAR.h"
#include "Tooltip.h"
#include "WND.h"
#include "WndItems.h"
#include "ZObject.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

bool IsWindowBarItem(int32_t id) { return id == kHorzScrollBarItem || id == kVertScrollBarItem; }

int WindowBarOf(int32_t id) { return id == kHorzScrollBarItem ? SB_HORZ : SB_VERT; }

// The window is open; GUI error 0 otherwise.
bool IsOpen(GWnd& window) { return CheckGUIWindow(&window); }

// The child with the id; null after GUI error 11.
HWND ItemWindow(GWnd& window, int32_t id) {
  HWND child = ::GetDlgItem(window.m_hWnd, id);
  if (!child) GUIErrorUndefinedItem(__LINE__, __FILE__, id);
  return child;
}

// The control part of the item; null after GUI error 11 or 12.
GControl* ItemPart(GWnd& window, int32_t id) {
  HWND child = ItemWindow(window, id);
  if (!child) return nullptr;
  GControl* part = GetControlPart(window, CWnd::FromHandle(child));
  if (!part) GUIErrorWrongItemType(__LINE__, __FILE__, id);
  return part;
}

// The tool tip, then the window; a control object goes with its window.
void DestroyItem(GWnd& window, HWND child, int32_t id) {
  GControlToolTip tip(window.m_hWnd, id);
  if (tip.IsExist()) tip.Delete();
  if (CWnd* object = CWnd::FromHandlePermanent(child)) {
    object->DestroyWindow();
  } else {
    ::DestroyWindow(child);
  }
}

// The id the description names: its ID member as a number or a
// symbolic name, 0 when it has none.
int32_t DescribedID(Variable& description) {
  Variable* member = GUIMember(description, "ID");
  if (!member || GUIDesignated(*member).GetType() == ZV_EMPTY) return 0;
  return GetIDArg(*member);
}

}  // namespace

bool GetItemRsc(GWnd& window, Variable& out, int32_t id) {
  const ErrorMark mark;
  out.Clear();
  if (!IsOpen(window)) return false;
  if (IsWindowBarItem(id)) {
    Processor* processor = GUIProcessor();
    if (!processor) return false;
    GWndScrollBar bar(window, WindowBarOf(id));
    processor->MakeInstance(out, bar.GetFrmClassName(), nullptr, 0);
    if (out.GetType() == ZV_EMPTY) return false;
    bar.GetRsc(out);
    return !mark.Failed();
  }
  HWND child = ItemWindow(window, id);
  if (!child) return false;
  return GetItemDescription(window, out, CWnd::FromHandle(child));
}

bool GetItem(GWnd& window, Variable& out, int32_t id) {
  const ErrorMark mark;
  out.Clear();
  if (!IsOpen(window)) return false;
  if (IsWindowBarItem(id)) {
    GWndScrollBar bar(window, WindowBarOf(id));
    bar.GetValue(out);
    return !mark.Failed();
  }
  GControl* part = ItemPart(window, id);
  if (!part) return false;
  part->GetValue(out);
  return !mark.Failed();
}

bool SetItem(GWnd& window, Variable& value) {
  const ErrorMark mark;
  Variable& items = const_cast<Variable&>(GUIDesignated(value));
  if (items.GetType() != ZV_VECTOR || items.GetDim() < 2 ||
      GUIDesignated(items.GetArray()[0]).GetType() != ZV_INT) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return false;
  }
  if (!IsOpen(window)) return false;
  const int32_t id = GUIDesignated(items.GetArray()[0]).GetLong();
  if (IsWindowBarItem(id)) {
    GWndScrollBar bar(window, WindowBarOf(id));
    bar.SetValue(value);
    return !mark.Failed();
  }
  GControl* part = ItemPart(window, id);
  if (!part) return false;
  // The part may go with its window while it takes the value (a template
  // button given an image is built again): nothing of it is touched after.
  part->SetValue(value);
  return !mark.Failed();
}

bool RemoveItem(GWnd& window, int32_t id) {
  if (!IsOpen(window)) return false;
  HWND child = ItemWindow(window, id);
  if (!child) return false;
  DestroyItem(window, child, id);
  return true;
}

bool ReplaceItem(GWnd& window, Variable& description) {
  const ErrorMark mark;
  if (!IsOpen(window)) return false;
  const int32_t id = DescribedID(description);
  if (mark.Failed()) return false;
  HWND old = ::GetDlgItem(window.m_hWnd, id);
  if (!old) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return false;
  }
  // A description no control is made from would leave the item removed
  // and nothing in its place: it is refused before anything changes.
  const std::string described = ItemDescriptionClass(description);
  if (described.empty() || (described != "FrmCustomControl" && !FindItemMaker(described.c_str()))) {
    GUIErrorWrongItemType(__LINE__, __FILE__, id);
    return false;
  }
  // The script objects of a control of the same description class follow
  // the item to its new control.
  // Those of a control of another class lose their control altogether:
  // they report no associated object, as objects never joined do, rather
  // than an item gone with its window, since the item is still there.
  Variable kept, dropped;
  bool noControl = false;
  if (GControl* part = GetControlPart(window, CWnd::FromHandle(old))) {
    const char* oldClass = part->GetFrmClassName();
    part->GetScriptObjects(oldClass && described == oldClass ? kept : dropped);
  } else {
    noControl = true;
  }
  HWND before = ::GetWindow(old, GW_HWNDPREV);
  DestroyItem(window, old, id);
  GControl* made = CreateItemAfter(window, description, before ? CWnd::FromHandle(before) : nullptr);
  HWND now = made && made->GetWnd() ? made->GetWnd()->GetSafeHwnd() : HWND(0);
  if (now) {
    for (int32_t i = 0; i < kept.GetDim(); ++i) made->JoinScriptObject(&kept.GetArray()[i]);
    window.Glue().ReplaceWindow(old, now);
  }
  for (int32_t i = 0; i < dropped.GetDim(); ++i)
    if (ZObject* object = dropped.GetArray()[i].GetZObject()) object->SetAssID(0);
  kept.Clear();
  dropped.Clear();
  // A child that was no GUI control is reported once the new control is
  // there: reported before, the pending error would keep it from being
  // made, and the item would be lost.
  if (noControl && !mark.Failed()) GUIErrorWrongItemType(__LINE__, __FILE__, id);
  return now != 0 && !mark.Failed();
}
