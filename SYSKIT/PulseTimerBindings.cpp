// The binding records of the pulse timers.
#include "ToolsBindings.h"

ZkBindingGroup PulseTimerBindings() { return ZkBindingGroup{nullptr, 0}; }
