// The binding records of GEdit.
#include "GuiBindings.h"

ZkBindingGroup GEditBindings() { return {nullptr, 0}; }
