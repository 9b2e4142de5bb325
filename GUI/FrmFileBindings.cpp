// The binding records of FrmFile (MapBmpData, two overloads).
#include "GuiBindings.h"

ZkBindingGroup FrmFileBindings() { return {nullptr, 0}; }
