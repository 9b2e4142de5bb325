// The binding records of GControlToolTip.
#include "GuiBindings.h"

ZkBindingGroup GControlToolTipBindings() { return {nullptr, 0}; }
