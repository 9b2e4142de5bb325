// The binding records of the record class ColorRef.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup ColorRefBindings() { return {nullptr, 0}; }
