// The binding records of the script class Palette.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup PaletteBindings() { return {nullptr, 0}; }
