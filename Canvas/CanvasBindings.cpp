// The binding records of the drawing context Canvas.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup CanvasBindings() { return {nullptr, 0}; }
