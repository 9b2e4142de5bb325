// The binding records of the process list and its records.
#include "ToolsBindings.h"

ZkBindingGroup ProcessBindings() { return ZkBindingGroup{nullptr, 0}; }
