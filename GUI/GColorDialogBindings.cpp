// The binding records of GColorDialog.
#include "GuiBindings.h"

ZkBindingGroup GColorDialogBindings() { return {nullptr, 0}; }
