// The binding group of the shutdown, network messages, privileges and accounts of NTShell.
#include "ShellBindings.h"

ZkBindingGroup ShellAccountBindings() { return ZkBindingGroup{nullptr, 0}; }
