// The binding records of the help files.
#include "ToolsBindings.h"

ZkBindingGroup HelpBindings() { return ZkBindingGroup{nullptr, 0}; }
