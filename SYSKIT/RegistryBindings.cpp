// The binding records of the registry keys and named shared memory.
#include "ToolsBindings.h"

ZkBindingGroup RegKeyBindings() { return ZkBindingGroup{nullptr, 0}; }
ZkBindingGroup SharedMemBindings() { return ZkBindingGroup{nullptr, 0}; }
