// The binding records of the global GUI functions (MessageBox to EnableProcessClose).
#include "GuiBindings.h"

ZkBindingGroup GlobalFunctionBindings() { return {nullptr, 0}; }
