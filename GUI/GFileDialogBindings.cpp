// The binding records of GFileDialog.
#include "GuiBindings.h"

ZkBindingGroup GFileDialogBindings() { return {nullptr, 0}; }
