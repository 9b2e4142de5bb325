// Binding records of MIcon and the ICO file functions.
#include "DrawBindings.h"

ZkBindingGroup MIconBindings() { return {nullptr, 0}; }
