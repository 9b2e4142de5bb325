// Binding records of MCursor and the CUR file functions.
#include "DrawBindings.h"

ZkBindingGroup MCursorBindings() { return {nullptr, 0}; }
