// The native state of render3d: the colour record, the records a scene
// owns (light colours, light, fog) and the scene context behind a Scene3D.
//
// Every colour is four 32-bit floats, never clamped: what a script gives
// reaches OpenGL as it is. A GlColor is also the native partner of an
// OglColor script object (joined through ZelkAss); the colours inside a
// scene are never joined, and copying a colour copies the four components
// only, never the join.
//
// The scene context keeps every value a Scene3D has, whether or not it is
// open, so that setters can be called in any state: a value is stored,
// and applied to OpenGL at once only while the scene is open (has its
// rendering context). The scene is bound while it has a device context.
// The routines that put stored state into OpenGL (viewport, viewer,
// projection, light, fog) are members here because opening, rebinding and
// the setters all use them; each is defined in the file of its concern
// (Scene3DView.cpp, Scene3DLight.cpp).
#pragma once

#include <stdint.h>
#include <windows.h>

#include <GL/gl.h>

#include <memory>

#include "ZelkJoin.h"
#include "platform/wingl.h"

// An RGBA colour; white when made without values.
class GlColor : public ZelkAss {
 public:
  GlColor() = default;
  GlColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  // The components only; the copy is not joined.
  GlColor(const GlColor& other) : ZelkAss(), r(other.r), g(other.g), b(other.b), a(other.a) {}
  GlColor& operator=(const GlColor& other) {
    SetComponents(other);
    return *this;
  }
  ~GlColor() override = default;

  void SetComponents(const GlColor& other) {
    r = other.r;
    g = other.g;
    b = other.b;
    a = other.a;
  }
  void Set(float red, float green, float blue, float alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
  }
  // The components in the order glLightfv, glMaterialfv and glFogfv take.
  void ToArray(GLfloat out[4]) const {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
  }

  float r = 1.0f;  // red, nominally 0..1
  float g = 1.0f;  // green
  float b = 1.0f;  // blue
  float a = 1.0f;  // alpha
};

// A colour of GL_LIGHT0 with the light parameter it is sent as.
class LightColor : public GlColor {
 public:
  LightColor(GLenum parameter, float red, float green, float blue, float alpha)
      : GlColor(red, green, blue, alpha), param(parameter) {}
  // glLightfv(GL_LIGHT0, param, components).
  void Send() const;

  GLenum param;  // GL_AMBIENT, GL_DIFFUSE or GL_SPECULAR
};

// The fog: its colour, density and mode.
class FogRecord : public GlColor {
 public:
  FogRecord() : GlColor(0.2f, 0.2f, 0.2f, 1.0f) {}

  float density = 0.01f;
  GLenum mode = GL_LINEAR;  // GL_LINEAR or GL_EXP2
};

// The single light GL_LIGHT0. Its three colours are owned and may be
// absent (a getter then answers white, sending skips them).
struct LightRecord {
  // ambient 0.2 x base, diffuse 0.8 x base, specular 1.0 x base, each with
  // the alpha; the scene builds it from white.
  LightRecord(float red, float green, float blue, float alpha);

  std::unique_ptr<LightColor> ambient;
  std::unique_ptr<LightColor> diffuse;
  std::unique_ptr<LightColor> specular;
  float position[4] = {100.0f, 100.0f, 2000.0f, 1.0f};  // x, y, z, w
  float spotCutoff = 180.0f;                             // GL_SPOT_CUTOFF, degrees
  int32_t twoSide = 0;                                   // GL_LIGHT_MODEL_TWO_SIDE
};

// The selection buffer's size in words.
const int kSelectionWords = 512;

// The native partner of a Scene3D script object.
class SceneContext : public ZelkAss {
 public:
  SceneContext();
  // Closes an open rendering context first (as Close does).
  ~SceneContext() override;

  bool IsOpen() const { return renderingContext != 0; }
  bool IsBound() const { return deviceContext != 0; }

  // ---- putting the stored state into OpenGL (current context)

  // glViewport from the viewport rectangle, in the client rectangle with
  // y turned to OpenGL's bottom-left origin.
  void ApplyViewport() const;
  // Model-view := identity, then gluLookAt with eye, centre and up.
  void ApplyViewer() const;
  // Projection := glFrustum of the clipping box; model-view mode after.
  void ApplyProjection() const;
  // Lighting on: GL_LIGHTING, GL_LIGHT0, no colour material, two-side.
  void LightingOn() const;
  // The light colours, then position, cut-off and spot direction under an
  // identity model-view.
  void SendLight() const;
  // The fog, spanning the clipping box's near and far.
  void ApplyFog() const;
  // The blend switch as the flag says.
  void ApplyBlend() const;

  // ---- the rendering context (Scene3DFrame.cpp)

  // Restores the previous contexts, deletes the rendering context and
  // forgets every handle; in every state.
  void CloseContext();
  // The initial OpenGL state of a newly opened scene.
  void SetupInitialState() const;

  int32_t doubleBuffer = 0;  // ask for a double-buffered format at the next Open
  int32_t wired = 0;         // polygons and solids drawn as lines
  int32_t outlinePatch = 1;  // NURBS surfaces drawn as patch outlines
  GlColor clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  float eye[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
  float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};  // normalised, w 1
  LightRecord light{1.0f, 1.0f, 1.0f, 1.0f};
  FogRecord fog;
  // left, right, top, bottom, near, far of the view volume.
  float clipping[6] = {-200.0f, 200.0f, -200.0f, 200.0f, -200.0f, 200.0f};
  // x1, x2, y1, y2 in client coordinates, y downward.
  float viewport[4] = {0.0f, 400.0f, 0.0f, 400.0f};
  int32_t smooth = 0;       // Gouraud shading
  int32_t smoothLine = 0;   // anti-aliased lines
  int32_t smoothPoint = 0;  // anti-aliased points
  int32_t blend = 0;        // blending
  HGLRC renderingContext = 0;          // set while open
  HDC deviceContext = 0;               // set while bound
  HDC previousDeviceContext = 0;       // current before Open, OpenBitmap, BindCanvas
  HGLRC previousRenderingContext = 0;  // likewise
  int32_t fogOn = 0;                   // fog switch
  int32_t lighting = 0;                // lighting switch
  RECT client{0, 0, 0, 0};             // the canvas's client area
  uint32_t selection[kSelectionWords] = {};  // hit records of selection mode
  int32_t selectionDepth = 0;                // BeginSelection calls not yet ended
  int32_t accelerator = 0;                   // ask for an accelerated format
  uint32_t pixelFormatFlags = 0;             // flags of the last Open or OpenBitmap
};
