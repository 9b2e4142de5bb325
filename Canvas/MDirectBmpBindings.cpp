// Binding records of the direct-access bitmap MDirectBmp.
#include "DrawBindings.h"

ZkBindingGroup MDirectBmpBindings() { return {nullptr, 0}; }
