// A control's state outlives a destruction that happens inside one of the
// control's own messages: a parent told of a change may destroy the control
// while the control still has work to finish. Each message holds the state;
// WM_NCDESTROY only marks it dead, and the outermost message frees it.
#ifndef ZELK_PLATFORM_CONTROLS_CONTROLSTATE_H
#define ZELK_PLATFORM_CONTROLS_CONTROLSTATE_H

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

}  // namespace zk::controls

#endif
