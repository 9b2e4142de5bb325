// The OglColor script class: an RGBA colour of four floats.
#include "Render3dFrame.h"
#include "Scene3DBindings.h"

ZkBindingGroup OglColorBindings() { return {nullptr, 0}; }
