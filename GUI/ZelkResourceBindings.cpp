// The binding records of Zelk (LoadResourceDLL, FreeResourceDLL).
#include "GuiBindings.h"

ZkBindingGroup ZelkResourceBindings() { return {nullptr, 0}; }
