// Binding records of the pixel-width conversion functions.
#include "DrawBindings.h"

ZkBindingGroup PixelWidthBindings() { return {nullptr, 0}; }
