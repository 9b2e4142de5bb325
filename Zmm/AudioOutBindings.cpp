// The binding records of AudioOut.
#include "MediaBindings.h"

ZkBindingGroup AudioOutBindings() { return {nullptr, 0}; }
