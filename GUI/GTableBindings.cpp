// The binding records of GTable.
#include "GuiBindings.h"

ZkBindingGroup GTableBindings() { return {nullptr, 0}; }
