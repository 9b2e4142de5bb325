// The binding records of GDragDropWnd.
#include "GuiBindings.h"

ZkBindingGroup GDragDropWndBindings() { return {nullptr, 0}; }
