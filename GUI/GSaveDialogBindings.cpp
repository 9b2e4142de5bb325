// The binding records of GSaveDialog.
#include "GuiBindings.h"

ZkBindingGroup GSaveDialogBindings() { return {nullptr, 0}; }
