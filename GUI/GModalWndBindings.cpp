// The binding records of GModalWnd.
#include "GuiBindings.h"

ZkBindingGroup GModalWndBindings() { return {nullptr, 0}; }
