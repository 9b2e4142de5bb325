// GRadioGroup: the radio buttons of one dialog group as one control.
//
// The group has no window of its own; its native object is a bare control
// part that remembers the script window and the window of the group's
// first item. The members are found afresh on every call: from the first
// item along the window's child order up to the next window with
// WS_GROUP, the fix buttons and check boxes that are radios now.
#pragma once

#include <stdint.h>

#include <vector>

#include <windows.h>

#include "CONTROL.h"

class GWnd;

class GRadioGroup : public GControl {
 public:
  // The group of the item `id` on the window: GUI error 0 when the window
  // is not open, 11 when it has no such item, 14 when the item does not
  // start a group; the group then has no first item.
  GRadioGroup(GWnd* window, int32_t id);

  // The members in order; false after GUI error 11 (no text) when the
  // first item is gone.
  bool Members(std::vector<HWND>& members) const;
  // The index of the first checked member, -1 when none.
  int32_t FirstChecked(const std::vector<HWND>& members) const;
  // -1 unchecks every member; another n checks member n and unchecks the
  // others. An n that names no member is GUI error 15 and changes nothing.
  void Select(const std::vector<HWND>& members, int32_t n) const;

  HWND FirstItem() const { return firstItem; }

 private:
  GWnd* window;
  HWND firstItem;
};
