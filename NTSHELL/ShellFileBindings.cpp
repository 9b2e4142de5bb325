// The binding group of the methods servicekit adds to File, Dir and IniFile.
#include "ShellBindings.h"

ZkBindingGroup ShellFileBindings() { return ZkBindingGroup{nullptr, 0}; }
