// The binding records of GTimePicker.
#include "GuiBindings.h"

ZkBindingGroup GTimePickerBindings() { return {nullptr, 0}; }
