// The binding records of GContextMenu.
#include "GuiBindings.h"

ZkBindingGroup GContextMenuBindings() { return {nullptr, 0}; }
