// The binding records of GWndToolTip.
#include "GuiBindings.h"

ZkBindingGroup GWndToolTipBindings() { return {nullptr, 0}; }
