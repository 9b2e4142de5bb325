// The binding records of GWnd that serve menus, icons, cursors, accelerators,
// fonts, colours, the caption and painting.
#include "GuiBindings.h"

ZkBindingGroup GWndLookBindings() { return {nullptr, 0}; }
