// The binding records of BGColor.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup BGColorBindings() { return {nullptr, 0}; }
