// The binding records of GTree.
#include "GuiBindings.h"

ZkBindingGroup GTreeBindings() { return {nullptr, 0}; }
