// The binding records of FGColor.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup FGColorBindings() { return {nullptr, 0}; }
