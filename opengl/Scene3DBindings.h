// The binding groups of render3d's table, one function per group, each
// defined in the file of its concern. The module (Render3dModule.cpp)
// concatenates them in the table's fixed order:
//   Scene3D:   frame and rendering context, view and transforms, lights,
//              fog and switches, display lists and selection, primitives,
//              solids, NURBS, bitmaps (128 records)
//   OglColor:  13 records
//   OglMaterial: 20 records
// A group that is not written yet answers {nullptr, 0}.
#pragma once

#include "ZelkExtension.h"

ZkBindingGroup Scene3DFrameBindings();      // Scene3DFrame.cpp: object, rendering context (18)
ZkBindingGroup Scene3DViewBindings();       // Scene3DView.cpp: viewport, viewer, matrices (17)
ZkBindingGroup Scene3DLightBindings();      // Scene3DLight.cpp: light, fog, switches (38)
ZkBindingGroup Scene3DListBindings();       // Scene3DLists.cpp: display lists, selection
ZkBindingGroup Scene3DPrimitiveBindings();  // Scene3DPrimitives.cpp: primitives from vectors
ZkBindingGroup Scene3DSolidBindings();      // Scene3DSolids.cpp: quadrics, boxes, tori
ZkBindingGroup Scene3DNurbsBindings();      // Scene3DNurbs.cpp: NURBS curves and surfaces
ZkBindingGroup Scene3DBitmapBindings();     // Scene3DBitmaps.cpp: bitmaps in the scene
ZkBindingGroup OglColorBindings();          // OglColor.cpp (13)
ZkBindingGroup OglMaterialBindings();       // OglMaterial.cpp (20)

// The number of records of each group when complete, in table order; the
// tests hold the table to them.
const int kScene3DRecords = 128;
const int kOglColorRecords = 13;
const int kOglMaterialRecords = 20;
