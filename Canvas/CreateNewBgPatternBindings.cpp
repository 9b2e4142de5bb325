// The binding records of CreateNewBgPattern.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup CreateNewBgPatternBindings() { return {nullptr, 0}; }
