// The binding records of GCaret.
#include "GuiBindings.h"

ZkBindingGroup GCaretBindings() { return {nullptr, 0}; }
