// The binding records of GToolTip.
#include "GuiBindings.h"

ZkBindingGroup GToolTipBindings() { return {nullptr, 0}; }
