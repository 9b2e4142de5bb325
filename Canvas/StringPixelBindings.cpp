// Binding records of the pixel methods added to String.
#include "DrawBindings.h"

ZkBindingGroup StringPixelBindings() { return {nullptr, 0}; }
