// The native material and the OglMaterial script class.
#include "OglMaterial.h"

#include <new>

#include "GlApi.h"
#include "Render3dFrame.h"
#include "Scene3DBindings.h"

namespace {

// Indexed by the numeric value of MaterialPart, so the order here and in that enum must change
// together.
const GLenum kParams[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};

// The back's specular, for example, is 4 + 2 = slot 6. The constructor that takes four colours
// fills the array with the same formula, face * 4 + part.
int SlotOf(bool front, MaterialPart part) { return (front ? 0 : 4) + static_cast<int>(part); }

}  // namespace

// Changes the state of the current OpenGL context, so one must be current when this runs.
void MaterialColor::Apply() const {
  GLfloat c[4];
  ToArray(c);
  Gl().glMaterialfv(face, param, c);
}

// The default grey 0.7 gives ambient 0.28 and diffuse 0.63. Alpha is handed on unscaled to all
// four parts, so a translucent colour makes the white highlight and the black emission translucent
// too.
MaterialRecord::MaterialRecord(const GlColor& color)
    : MaterialRecord(GlColor(0.4f * color.r, 0.4f * color.g, 0.4f * color.b, color.a),
                     GlColor(0.9f * color.r, 0.9f * color.g, 0.9f * color.b, color.a),
                     GlColor(1.0f, 1.0f, 1.0f, color.a), GlColor(0.0f, 0.0f, 0.0f, color.a)) {}

MaterialRecord::MaterialRecord(const GlColor& ambient, const GlColor& diffuse, const GlColor& specular,
                               const GlColor& emission) {
  // The pointers refer to the caller's colours and last just for this constructor; each
  // MaterialColor is built from the colour's value, once per face.
  const GlColor* given[4] = {&ambient, &diffuse, &specular, &emission};
  for (int face = 0; face < 2; ++face)
    for (int part = 0; part < 4; ++part)
      colors[face * 4 + part].reset(
          new (std::nothrow) MaterialColor(kParams[part], face == 0 ? GL_FRONT : GL_BACK, *given[part]));
}

// The base is default constructed instead of copied, so the copy does not take over the source's
// join to a script object. Slots that are null in the source stay null here.
MaterialRecord::MaterialRecord(const MaterialRecord& other)
    : ZelkAss(), frontShininess(other.frontShininess), backShininess(other.backShininess) {
  for (int i = 0; i < 8; ++i)
    if (other.colors[i]) colors[i].reset(new (std::nothrow) MaterialColor(*other.colors[i]));
}

// The record keeps ownership: callers must not delete the result or hold it longer than the record
// lives. It is null when the allocation of that slot failed.
MaterialColor* MaterialRecord::ColorOf(bool front, MaterialPart part) const {
  return colors[SlotOf(front, part)].get();
}

// An existing slot is changed in place, so its param and face stay as built and pointers from
// ColorOf remain valid. A missing slot is allocated again, and if that fails too it stays null
// without an error.
void MaterialRecord::SetColor(bool front, MaterialPart part, const GlColor& color) {
  std::unique_ptr<MaterialColor>& slot = colors[SlotOf(front, part)];
  if (!slot)
    slot.reset(new (std::nothrow) MaterialColor(kParams[static_cast<int>(part)], front ? GL_FRONT : GL_BACK, color));
  else
    slot->SetComponents(color);
}

// A null slot is skipped, which leaves OpenGL with whatever value that face and parameter had
// before, possibly from the material applied last.
void MaterialRecord::Apply() const {
  for (const std::unique_ptr<MaterialColor>& c : colors)
    if (c) c->Apply();
  Gl().glMaterialf(GL_FRONT, GL_SHININESS, frontShininess);
  Gl().glMaterialf(GL_BACK, GL_SHININESS, backShininess);
}

// ---- the OglMaterial script class
//
// The setters' face selector follows the given colour (or four numbers):
// without one both faces are set; with one it must be a boolean, true the
// front, false the back; anything else is error 73 and the back face. A
// colour followed by more than one argument takes the first of them as
// the selector, like four numbers followed by several.

namespace {

const char kClass[] = "OglMaterial";

MaterialRecord* Own(VarRegister* args, int count) { return PartnerOf<MaterialRecord>(Self(args, count), kClass); }

GlColor FromNumbers(VarRegister* args) {
  return GlColor(FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]), FloatArg(args[3]));
}

// Calls set(front) for the faces the selector at `selector` chooses
// (both when the call has no argument there).
template <class F>
void ForFaces(VarRegister* args, int count, int selector, F set) {
  // The last register is the object itself and does not count as an argument. Four numbers alone
  // give count = 5 and given = 4, so selector 4 is absent and both faces are set; a fifth argument
  // makes given 5 and args[4] is read.
  const int given = count - 1;
  if (given <= selector) {
    set(true);
    set(false);
  } else {
    set(BoolArg(args[selector]));
  }
}

void NewDefault(VarRegister&, VarRegister* args, int count, void* context) {
  JoinPartner(Self(args, count), new (std::nothrow) MaterialRecord, context);
}

void NewOfNumbers(VarRegister&, VarRegister* args, int count, void* context) {
  JoinPartner(Self(args, count), new (std::nothrow) MaterialRecord(FromNumbers(args)), context);
}

// All four colours are looked up before anything is built. The first one that is missing ends the
// call with its error already reported, and the new object is left without a material.
void NewOfColors(VarRegister&, VarRegister* args, int count, void* context) {
  GlColor* colors[4];
  for (int i = 0; i < 4; ++i) {
    colors[i] = ColorArgument(args[i]);
    if (!colors[i]) return;
  }
  JoinPartner(Self(args, count), new (std::nothrow) MaterialRecord(*colors[0], *colors[1], *colors[2], *colors[3]),
              context);
}

// The copy constructor clones the colours, so later setters on either object do not show in the
// other.
void NewCopy(VarRegister&, VarRegister* args, int count, void* context) {
  MaterialRecord* source = PartnerOf<MaterialRecord>(args[0], kClass);
  if (source) JoinPartner(Self(args, count), new (std::nothrow) MaterialRecord(*source), context);
}

void Destroy(VarRegister&, VarRegister* args, int count, void*) { DestroyPartner(Self(args, count)); }

void SetColor(VarRegister&, VarRegister* args, int count, void*) {
  MaterialRecord* own = Own(args, count);
  if (!own) return;
  // Read once, so both faces get the same values when the lambda runs twice.
  const GlColor c = FromNumbers(args);
  ForFaces(args, count, 4, [&](bool front) {
    own->SetColor(front, MaterialPart::Ambient, GlColor(0.4f * c.r, 0.4f * c.g, 0.4f * c.b, c.a));
    own->SetColor(front, MaterialPart::Diffuse, GlColor(0.9f * c.r, 0.9f * c.g, 0.9f * c.b, c.a));
    // Specular takes the given colour itself here, while the constructor from one colour uses
    // white. After SetColor(1, 0, 0, 1) the highlight is therefore red. Shininess is left alone.
    own->SetColor(front, MaterialPart::Specular, c);
    own->SetColor(front, MaterialPart::Emission, GlColor(0.0f, 0.0f, 0.0f, c.a));
  });
}

// Part is fixed at compile time by the entry in kRecords. The four numbers fill args[0] to
// args[3], which puts the face selector at index 4.
template <MaterialPart Part>
void SetPartNumbers(VarRegister&, VarRegister* args, int count, void*) {
  MaterialRecord* own = Own(args, count);
  if (!own) return;
  const GlColor c = FromNumbers(args);
  ForFaces(args, count, 4, [&](bool front) { own->SetColor(front, Part, c); });
}

// The colour object takes one register, so the selector is at index 1. Its components are copied
// into the material, and later changes to the OglColor object do not reach it.
template <MaterialPart Part>
void SetPartColor(VarRegister&, VarRegister* args, int count, void*) {
  MaterialRecord* own = Own(args, count);
  if (!own) return;
  GlColor* color = ColorArgument(args[0]);
  if (!color) return;
  const GlColor c = *color;
  ForFaces(args, count, 1, [&](bool front) { own->SetColor(front, Part, c); });
}

void SetShininess(VarRegister&, VarRegister* args, int count, void*) {
  MaterialRecord* own = Own(args, count);
  if (!own) return;
  const float shininess = FloatArg(args[0]);
  // The conditional yields the member itself, not its value, so the assignment writes into the
  // chosen face's field.
  ForFaces(args, count, 1, [&](bool front) { (front ? own->frontShininess : own->backShininess) = shininess; });
}

// The script receives a new OglColor object, so changing it does not change the material. A
// selector that is not a boolean reports error 73 and reads the back face.
template <MaterialPart Part>
void GetPart(VarRegister& result, VarRegister* args, int count, void* context) {
  MaterialRecord* own = Own(args, count);
  if (!own) return;
  const MaterialColor* c = own->ColorOf(BoolArg(args[0]), Part);
  Variable& target = ResultTarget(result);
  // Cleared before the new object is made, so the result is empty and not stale if MakeOglColor
  // finds no processor.
  target.Clear();
  // An absent slot is answered with a default GlColor instead of an error.
  MakeOglColor(context, target, c ? static_cast<const GlColor&>(*c) : GlColor());
}

void GetShininess(VarRegister& result, VarRegister* args, int count, void*) {
  MaterialRecord* own = Own(args, count);
  if (!own) return;
  SetFloatResult(result, BoolArg(args[0]) ? own->frontShininess : own->backShininess);
}

// The trailing "..." admits the optional face selector that ForFaces looks for. The getters
// declare a boolean instead, so they can read args[0] without checking the count.
const CFuncDef kRecords[] = {
    {NewDefault, "OglMaterial::OglMaterial(void)"},
    {NewOfNumbers, "OglMaterial::OglMaterial(number, number, number, number)"},
    {NewOfColors,
     "OglMaterial::OglMaterial(refer object OglColor, refer object OglColor, refer object OglColor, refer object "
     "OglColor)"},
    {NewCopy, "OglMaterial::OglMaterial(copy)"},
    {Destroy, "OglMaterial::~OglMaterial(void)"},
    {SetColor, "OglMaterial::SetColor(number, number, number, number, ...)"},
    {SetPartNumbers<MaterialPart::Diffuse>, "OglMaterial::SetDiffuse(number, number, number, number, ...)"},
    {SetPartColor<MaterialPart::Diffuse>, "OglMaterial::SetDiffuse(refer object OglColor, ...)"},
    {SetPartNumbers<MaterialPart::Specular>, "OglMaterial::SetSpecular(number, number, number, number, ...)"},
    {SetPartColor<MaterialPart::Specular>, "OglMaterial::SetSpecular(refer object OglColor, ...)"},
    {SetPartNumbers<MaterialPart::Ambient>, "OglMaterial::SetAmbient(number, number, number, number, ...)"},
    {SetPartColor<MaterialPart::Ambient>, "OglMaterial::SetAmbient(refer object OglColor, ...)"},
    {SetPartNumbers<MaterialPart::Emission>, "OglMaterial::SetEmission(number, number, number, number, ...)"},
    {SetPartColor<MaterialPart::Emission>, "OglMaterial::SetEmission(refer object OglColor, ...)"},
    {SetShininess, "OglMaterial::SetShininess(number, ...)"},
    {GetPart<MaterialPart::Diffuse>, "OglMaterial::GetDiffuse(boolean)"},
    {GetPart<MaterialPart::Specular>, "OglMaterial::GetSpecular(boolean)"},
    {GetPart<MaterialPart::Ambient>, "OglMaterial::GetAmbient(boolean)"},
    {GetPart<MaterialPart::Emission>, "OglMaterial::GetEmission(boolean)"},
    {GetShininess, "OglMaterial::GetShininess(boolean)"},
};

}  // namespace

ZkBindingGroup OglMaterialBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
