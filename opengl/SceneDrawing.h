// What the drawing handlers of a scene share (primitives, solids, NURBS,
// bitmaps, lists and selection): whether a scene can be drawn on, the
// polygon mode of the wired switch, positions given as three numbers or a
// POINT3 record, and the result values they build.
//
// Every drawing call goes through the module's GL table (Gl()), so the
// tests that put a recorder in its place see each call in order.
#pragma once

#include <stdint.h>

#include "GlApi.h"
#include "OglMaterial.h"
#include "Render3dFrame.h"
#include "SceneContext.h"
#include "VarRegister.h"
#include "Variable.h"

namespace render3d {

// Drawing needs a rendering context and a device context.
inline bool Drawable(const SceneContext& scene) { return scene.IsOpen() && scene.IsBound(); }

// glPolygonMode for both faces: lines while the wired switch is on.
void ApplyPolygonMode(const SceneContext& scene);

// x, y and z of a position argument: a POINT3 record (or any instance with
// those members), followed through a pointer or reference.
void ReadPosition(Variable& record, float out[3]);

}  // namespace render3d
