// Binding records of the pixel-string stretching functions.
#include "DrawBindings.h"

ZkBindingGroup StretchBindings() { return {nullptr, 0}; }
