/*
 * Builds the default light colours, sends a colour to GL_LIGHT0, and closes a scene's rendering
 * context when the scene is destroyed.
 */
#include "SceneContext.h"

#include <new>

#include "GlApi.h"

void LightColor::Send() const {
  GLfloat c[4];
  ToArray(c);
  Gl().glLightfv(GL_LIGHT0, param, c);
}

// With nothrow, a failed allocation leaves that colour null instead of throwing.
LightRecord::LightRecord(float red, float green, float blue, float alpha)
    : ambient(new (std::nothrow) LightColor(GL_AMBIENT, 0.2f * red, 0.2f * green, 0.2f * blue, alpha)),
      diffuse(new (std::nothrow) LightColor(GL_DIFFUSE, 0.8f * red, 0.8f * green, 0.8f * blue, alpha)),
      specular(new (std::nothrow) LightColor(GL_SPECULAR, 1.0f * red, 1.0f * green, 1.0f * blue, alpha)) {}

SceneContext::SceneContext() = default;

SceneContext::~SceneContext() {
  if (IsOpen()) CloseContext();
}
