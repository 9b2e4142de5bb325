// The binding records of GTaskbarIcon.
#include "GuiBindings.h"

ZkBindingGroup GTaskbarIconBindings() { return {nullptr, 0}; }
