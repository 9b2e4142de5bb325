// Binding records of the MBmp script class.
#include "DrawBindings.h"

ZkBindingGroup MBmpBindings() { return {nullptr, 0}; }
