// The owner's side of a modal loop: see ModalOwner.h.
#include "ModalOwner.h"

namespace zk {
namespace win {

ModalOwner::ModalOwner(HWND owner) {
  focus_ = GetFocus();
  root_ = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : 0;
}

void ModalOwner::Disable() {
  if (!reenable_ && root_ && IsWindowEnabled(root_)) {
    EnableWindow(root_, FALSE);
    reenable_ = true;
  }
}

ModalOwner::~ModalOwner() {
  EnableAgain();
  GiveFocusBack();
}

void ModalOwner::EnableAgain() {
  if (!reenable_) return;
  reenable_ = false;
  if (IsWindow(root_)) EnableWindow(root_, TRUE);
}

void ModalOwner::GiveFocusBack() {
  if (focusDone_) return;
  focusDone_ = true;
  if (!focus_ || !IsWindow(focus_) || !IsWindowVisible(focus_)) return;
  HWND top = GetAncestor(focus_, GA_ROOT);
  // Neither the window nor one of its parents may be disabled.
  for (HWND w = focus_; w; w = w == top ? 0 : GetParent(w))
    if (!IsWindowEnabled(w)) return;
  HWND active = GetActiveWindow();
  if (active && active != top) return;
  if (GetFocus() != focus_) SetFocus(focus_);
}

}  // namespace win
}  // namespace zk
