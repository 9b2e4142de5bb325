// The binding records of GComboBox.
#include "GuiBindings.h"

ZkBindingGroup GComboBoxBindings() { return {nullptr, 0}; }
