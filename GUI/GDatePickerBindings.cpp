// The binding records of GDatePicker.
#include "GuiBindings.h"

ZkBindingGroup GDatePickerBindings() { return {nullptr, 0}; }
