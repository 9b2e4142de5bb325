// The binding records of GControl.
#include "GuiBindings.h"

ZkBindingGroup GControlBindings() { return {nullptr, 0}; }
