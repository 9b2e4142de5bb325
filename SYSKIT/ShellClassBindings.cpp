// The binding records of the shell class and the methods systools adds to Dir and File.
#include "ToolsBindings.h"

ZkBindingGroup SysKitBindings() { return ZkBindingGroup{nullptr, 0}; }
ZkBindingGroup FileAdditionBindings() { return ZkBindingGroup{nullptr, 0}; }
