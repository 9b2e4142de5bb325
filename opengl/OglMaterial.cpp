// The native material and the OglMaterial script class.
#include "OglMaterial.h"

#include <new>

#include "GlApi.h"
#include "Render3dFrame.h"
#include "Scene3DBindings.h"

namespace {

const GLenum kParams[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};

int SlotOf(bool front, MaterialPart part) { return (front ? 0 : 4) + static_cast<int>(part); }

}  // namespace

void MaterialColor::Apply() const {
  GLfloat c[4];
  ToArray(c);
  Gl().glMaterialfv(face, param, c);
}

MaterialRecord::MaterialRecord(const GlColor& color)
    : MaterialRecord(GlColor(0.4f * color.r, 0.4f * color.g, 0.4f * color.b, color.a),
                     GlColor(0.9f * color.r, 0.9f * color.g, 0.9f * color.b, color.a),
                     GlColor(1.0f, 1.0f, 1.0f, color.a), GlColor(0.0f, 0.0f, 0.0f, color.a)) {}

MaterialRecord::MaterialRecord(const GlColor& ambient, const GlColor& diffuse, const GlColor& specular,
                               const GlColor& emission) {
  const GlColor* given[4] = {&ambient, &diffuse, &specular, &emission};
  for (int face = 0; face < 2; ++face)
    for (int part = 0; part < 4; ++part)
      colors[face * 4 + part].reset(
          new (std::nothrow) MaterialColor(kParams[part], face == 0 ? GL_FRONT : GL_BACK, *given[part]));
}

MaterialRecord::MaterialRecord(const MaterialRecord& other)
    : ZelkAss(), frontShininess(other.frontShininess), backShininess(other.backShininess) {
  for (int i = 0; i < 8; ++i)
    if (other.colors[i]) colors[i].reset(new (std::nothrow) MaterialColor(*other.colors[i]));
}

MaterialColor* MaterialRecord::ColorOf(bool front, MaterialPart part) const {
  return colors[SlotOf(front, part)].get();
}

void MaterialRecord::SetColor(bool front, MaterialPart part, const GlColor& color) {
  std::unique_ptr<MaterialColor>& slot = colors[SlotOf(front, part)];
  if (!slot)
    slot.reset(new (std::nothrow) MaterialColor(kParams[static_cast<int>(part)], front ? GL_FRONT : GL_BACK, color));
  else
    slot->SetComponents(color);
}

void MaterialRecord::Apply() const {
  for (const std::unique_ptr<MaterialColor>& c : colors)
    if (c) c->Apply();
  Gl().glMaterialf(GL_FRONT, GL_SHININESS, frontShininess);
  Gl().glMaterialf(GL_BACK, GL_SHININESS, backShininess);
}

ZkBindingGroup OglMaterialBindings() { return {nullptr, 0}; }
