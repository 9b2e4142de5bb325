// The binding records of the dial-up client.
#include "ToolsBindings.h"

ZkBindingGroup RasBindings() { return ZkBindingGroup{nullptr, 0}; }
