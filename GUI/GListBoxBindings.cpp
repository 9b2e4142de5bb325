// The binding records of GListBox.
#include "GuiBindings.h"

ZkBindingGroup GListBoxBindings() { return {nullptr, 0}; }
