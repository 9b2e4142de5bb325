// The binding records of FrmWnd (GetDecorSize).
#include "GuiBindings.h"

ZkBindingGroup FrmWndBindings() { return {nullptr, 0}; }
