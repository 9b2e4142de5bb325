/*
 * Treats a run of radio buttons as one control whose value is an index. The constructor finds and
 * checks the item that opens the group, and Members lists the radios from there. FirstChecked and
 * Select work on the list the caller passes in, so an index has a meaning only together with that
 * list.
 */
#include "RGROUP.h"

#include "FIXBUTN.h"
#include "GUICORE.h"
#include "WND.h"
#include "platform/afxwin.h"

GRadioGroup::GRadioGroup(GWnd* owner, int32_t id) : window(owner), firstItem(0) {
  if (!owner || !CheckGUIWindow(owner)) return;
  HWND item = ::GetDlgItem(owner->m_hWnd, id);
  if (!item) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return;
  }
  if (!(::GetWindowLongA(item, GWL_STYLE) & WS_GROUP)) {
    GUIErrorMustBeGroupStart(__LINE__, __FILE__, id);
    return;
  }
  firstItem = item;
}

bool GRadioGroup::Members(std::vector<HWND>& members) const {
  members.clear();
  if (!firstItem || !::IsWindow(firstItem)) {
    GUIError(GUI_UNDEFINED_ITEM, __LINE__, __FILE__, nullptr);
    return false;
  }
  for (HWND at = firstItem; at; at = ::GetWindow(at, GW_HWNDNEXT)) {
    // The first item carries WS_GROUP itself and is exempt; the next item with it opens another
    // group.
    if (at != firstItem && (::GetWindowLongA(at, GWL_STYLE) & WS_GROUP)) break;
    GFixButton* button = dynamic_cast<GFixButton*>(GControl::FromWnd(CWnd::FromHandlePermanent(at)));
    // Other controls in between take no index: radio, label, radio gives members 0 and 1.
    if (button && button->IsRadioNow()) members.push_back(at);
  }
  return true;
}

int32_t GRadioGroup::FirstChecked(const std::vector<HWND>& members) const {
  for (size_t i = 0; i < members.size(); ++i)
    if (::SendMessageA(members[i], BM_GETCHECK, 0, 0) != 0) return static_cast<int32_t>(i);
  return -1;
}

void GRadioGroup::Select(const std::vector<HWND>& members, int32_t n) const {
  // The index is checked before anything changes, so that a wrong one
  // leaves the current check as it is.
  if (n != -1 && (n < 0 || n >= static_cast<int32_t>(members.size()))) {
    GUIError(GUI_OUT_OF_GROUP, __LINE__, __FILE__, nullptr);
    return;
  }
  // With n = -1 this loop is the whole work.
  for (HWND member : members)
    if (::SendMessageA(member, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
      ::SendMessageA(member, BM_SETCHECK, BST_UNCHECKED, 0);
  if (n >= 0) ::SendMessageA(members[static_cast<size_t>(n)], BM_SETCHECK, BST_CHECKED, 0);
}
