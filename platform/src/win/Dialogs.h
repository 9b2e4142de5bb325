// Layer-internal: what the dialog manager's files share about a dialog.
//
// The manager's state of a dialog lives in a map of Dialogs.cpp, keyed by
// the window, from just after the dialog window is made until its
// WM_NCDESTROY. The lock of that map is its own (never the window system's)
// and is never held while a window procedure runs.
#ifndef ZELK_PLATFORM_SRC_WIN_DIALOGS_H
#define ZELK_PLATFORM_SRC_WIN_DIALOGS_H

#include <windows.h>

#include <vector>

namespace zk {
namespace win {

// Whether the window is a dialog the manager made (and still knows).
bool IsDialogWindow(HWND hwnd);

// The dialog's controls in tab order: its children in z-order, each child
// with WS_EX_CONTROLPARENT replaced by its own controls, recursively.
std::vector<HWND> DialogControls(HWND dialog);

// Whether the control can take the focus through the dialog manager: it and
// its parents up to (not with) the dialog have WS_VISIBLE and are enabled.
bool ControlReachable(HWND dialog, HWND control);

// The id Enter presses: the default button's (DM_GETDEFID), else IDOK.
UINT DefaultCommand(HWND dialog);

// A modal loop that ran dry with no user to answer: runs the UI script's
// next input step, else presses the next scripted "dialog ID" command, else
// (once per dialog, *cancelled) presses IDCANCEL, printing the caption on
// standard error. Answers whether it did anything. Lock not held.
bool AnswerIdleDialog(HWND dialog, bool* cancelled);

}  // namespace win
}  // namespace zk

#endif
