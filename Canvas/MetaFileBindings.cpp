// Binding records of the MetaFile script class.
#include "DrawBindings.h"

ZkBindingGroup MetaFileBindings() { return {nullptr, 0}; }
