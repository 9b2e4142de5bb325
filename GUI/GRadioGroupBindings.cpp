// The binding records of GRadioGroup.
#include "GuiBindings.h"

ZkBindingGroup GRadioGroupBindings() { return {nullptr, 0}; }
