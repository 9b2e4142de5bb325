// The binding records of GFontDialog.
#include "GuiBindings.h"

ZkBindingGroup GFontDialogBindings() { return {nullptr, 0}; }
