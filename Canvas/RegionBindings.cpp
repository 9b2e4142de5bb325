// The binding records of the script class Region.
#include "DrawBindings.h"
#include "DrawFrame.h"

ZkBindingGroup RegionBindings() { return {nullptr, 0}; }
