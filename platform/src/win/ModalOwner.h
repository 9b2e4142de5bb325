// Layer-internal: the owner's side of a modal loop, shared by message
// boxes, dialog boxes, the common dialogs and the class library's modal
// dialogs.
//
// A modal window disables the top-level window of its owner while it runs.
// Disabling takes the focus away from that window and its children, and
// making the modal window may move it too, so the window that had the focus
// is remembered when the modal call begins: when the loop ends, the
// owner is enabled again before the modal window goes (so that activation
// moves back to it), and once the modal window is gone the remembered
// window gets the focus back, as Win32 does. It does not when it has gone,
// can no longer take the focus, or another top-level window has become the
// active one meanwhile.
#ifndef ZELK_PLATFORM_SRC_WIN_MODALOWNER_H
#define ZELK_PLATFORM_SRC_WIN_MODALOWNER_H

#include <windows.h>

namespace zk {
namespace win {

class ModalOwner {
 public:
  // Remembers the focus and the top-level window of `owner` (none for 0).
  explicit ModalOwner(HWND owner);
  // Whatever of EnableAgain and GiveFocusBack has not run yet.
  ~ModalOwner();
  ModalOwner(const ModalOwner&) = delete;
  ModalOwner& operator=(const ModalOwner&) = delete;

  // The owner's top-level window, 0 for none.
  HWND Root() const { return root_; }
  // Disables the top-level window while the loop runs, when it is enabled.
  void Disable();
  // Enables the top-level window again when the loop disabled it; call it
  // before the modal window is destroyed.
  void EnableAgain();
  // The remembered window gets the focus back; call it once the modal
  // window is gone.
  void GiveFocusBack();

 private:
  HWND root_ = 0;          // the owner's top-level window
  HWND focus_ = 0;         // the window that had the focus when the loop began
  bool reenable_ = false;  // the loop disabled root_ and has not enabled it yet
  bool focusDone_ = false;
};

}  // namespace win
}  // namespace zk

#endif
