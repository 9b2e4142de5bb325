// The Scene3D records of this group; not written yet.
#include "Scene3DBindings.h"

ZkBindingGroup Scene3DBitmapBindings() { return {nullptr, 0}; }
