// Binding records of the Canvas text-output records (OutText, GetStringRect).
#include "DrawBindings.h"

ZkBindingGroup CanvasTextBindings() { return {nullptr, 0}; }
