// The binding group of the service control of NTShell.
#include "ShellBindings.h"

ZkBindingGroup ShellServiceBindings() { return ZkBindingGroup{nullptr, 0}; }
