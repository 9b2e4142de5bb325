// The binding records of GWnd that serve its items.
#include "GuiBindings.h"

ZkBindingGroup GWndItemBindings() { return {nullptr, 0}; }
