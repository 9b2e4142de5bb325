// The binding records of the synchronisation objects.
#include "ToolsBindings.h"

ZkBindingGroup SyncBindings() { return ZkBindingGroup{nullptr, 0}; }
