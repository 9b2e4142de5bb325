// The binding records of GMenu.
#include "GuiBindings.h"

ZkBindingGroup GMenuBindings() { return {nullptr, 0}; }
