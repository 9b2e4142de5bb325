// The binding records of ZEdit.
#include "GuiBindings.h"

ZkBindingGroup ZEditBindings() { return {nullptr, 0}; }
