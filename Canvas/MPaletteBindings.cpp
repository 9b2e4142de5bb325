// The binding records of the script class MPalette.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup MPaletteBindings() { return {nullptr, 0}; }
