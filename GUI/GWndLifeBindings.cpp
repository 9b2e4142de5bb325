// The binding records of GWnd that serve the life cycle and the events.
#include "GuiBindings.h"

ZkBindingGroup GWndLifeBindings() { return {nullptr, 0}; }
