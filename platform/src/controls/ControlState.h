// A control's state outlives a destruction that happens inside one of the
// control's own messages: a parent told of a change may destroy the control
// while the control still has work to finish. Each message holds the state;
// WM_NCDESTROY only marks it dead, and the outermost message frees it.
#ifndef ZELK_PLATFORM_CONTROLS_CONTROLSTATE_H
#define ZELK_PLATFORM_CONTROLS_CONTROLSTATE_H

#include <windows.h>

namespace zk::controls {

// The fields a state needs for StateHold.
struct HeldState {
  int Depth = 0;      // messages of the control being handled now
  bool Dead = false;  // the window is gone; free when Depth reaches 0
};

template <class State>
class StateHold {
 public:
  explicit StateHold(State* state) : State_(state) { ++State_->Depth; }
  ~StateHold() {
    if (--State_->Depth == 0 && State_->Dead) delete State_;
  }
  StateHold(const StateHold&) = delete;
  StateHold& operator=(const StateHold&) = delete;

 private:
  State* State_;
};

// WM_NCDESTROY of a control that owns its state outright (no message of
// its own can outlive the window): unhooks and frees the state, then the
// default processing.
template <class State>
LRESULT FreeState(HWND hwnd, State* state, UINT message, WPARAM wParam, LPARAM lParam) {
  SetWindowLongPtrA(hwnd, 0, 0);
  delete state;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The window procedure of a control whose state hangs on its window's
// first extra bytes: WM_NCCREATE makes the state, a message that comes
// before it or after WM_NCDESTROY gets the default processing, and every
// other message goes to Handle with the state held while it runs.
template <class State, LRESULT (*Handle)(HWND, State&, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK HeldStateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR) new State());
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  State* state = (State*)GetWindowLongPtrA(hwnd, 0);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  StateHold<State> hold(state);
  return Handle(hwnd, *state, message, wParam, lParam);
}

}  // namespace zk::controls

#endif
