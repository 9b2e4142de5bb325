// The binding records of AudioFormat and AudioIn.
#include "MediaBindings.h"

ZkBindingGroup AudioInBindings() { return {nullptr, 0}; }
