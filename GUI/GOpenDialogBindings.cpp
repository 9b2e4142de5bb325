// The binding records of GOpenDialog.
#include "GuiBindings.h"

ZkBindingGroup GOpenDialogBindings() { return {nullptr, 0}; }
