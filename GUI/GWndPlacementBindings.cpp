// The binding records of GWnd that serve placement, size, visibility, focus and input.
#include "GuiBindings.h"

ZkBindingGroup GWndPlacementBindings() { return {nullptr, 0}; }
