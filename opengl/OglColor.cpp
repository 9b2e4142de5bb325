// The OglColor script class: an RGBA colour of four floats, never clamped.
//
// A ColorRef's clrf is 0x00bbggrr; each byte becomes its component / 255
// and the top byte is ignored.
#include <new>

#include "Render3dFrame.h"
#include "Scene3DBindings.h"

namespace {

// Passed as the text of error 43 and as the class Scaled instantiates, so it must match the class
// name in kRecords.
const char kClass[] = "OglColor";

// For clrf 0x00FF8040 red is 0x40 = 64 / 255, about 0.251, green 0x80 = 128 / 255, about 0.502,
// and blue 0xFF gives 1. Alpha is passed as 1.
GlColor FromColorRef(Variable& colorRef) {
  const uint32_t c = static_cast<uint32_t>(colorRef("clrf").GetLongNumb());
  return GlColor(static_cast<float>(c & 255) / 255.0f, static_cast<float>((c & 0xFFFF) >> 8) / 255.0f,
                 static_cast<float>((c >> 16) & 255) / 255.0f, 1.0f);
}

// Reads four registers without looking at the count, so it suits handlers whose record in kRecords
// declares four numbers.
GlColor FromNumbers(VarRegister* args) {
  return GlColor(FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]), FloatArg(args[3]));
}

GlColor* Own(VarRegister* args, int count) { return PartnerOf<GlColor>(Self(args, count), kClass); }

void NewWhite(VarRegister&, VarRegister* args, int count, void* context) {
  JoinPartner(Self(args, count), new (std::nothrow) GlColor, context);
}

// Without a usable source PartnerOf has already reported error 40 or 43, and the new object gets
// no partner here.
void NewCopy(VarRegister&, VarRegister* args, int count, void* context) {
  GlColor* source = PartnerOf<GlColor>(args[0], kClass);
  if (source) JoinPartner(Self(args, count), new (std::nothrow) GlColor(*source), context);
}

void NewOfNumbers(VarRegister&, VarRegister* args, int count, void* context) {
  JoinPartner(Self(args, count), new (std::nothrow) GlColor(FromNumbers(args)), context);
}

void NewOfColorRef(VarRegister&, VarRegister* args, int count, void* context) {
  JoinPartner(Self(args, count), new (std::nothrow) GlColor(FromColorRef(args[0].GetVar())), context);
}

void Destroy(VarRegister&, VarRegister* args, int count, void*) { DestroyPartner(Self(args, count)); }

void SetFromColorRef(VarRegister&, VarRegister* args, int count, void*) {
  if (GlColor* own = Own(args, count)) own->SetComponents(FromColorRef(args[0].GetVar()));
}

void SetFromNumbers(VarRegister&, VarRegister* args, int count, void*) {
  if (GlColor* own = Own(args, count)) own->SetComponents(FromNumbers(args));
}

// The member pointer is a template argument, so one body gives kRecords a plain handler per
// component.
template <float GlColor::*Component>
void Get(VarRegister& result, VarRegister* args, int count, void*) {
  if (GlColor* own = Own(args, count)) SetFloatResult(result, own->*Component);
}

void Scaled(VarRegister& result, VarRegister* args, int count, void* context) {
  GlColor* own = Own(args, count);
  if (!own) return;
  const float k = FloatArg(args[0]);
  // Computed before the target is written, so the product would hold even if the result variable
  // stood for the operand. Alpha is copied unscaled.
  GlColor* scaled = new (std::nothrow) GlColor(own->r * k, own->g * k, own->b * k, own->a);
  Processor* processor = HandlerProcessor(context);
  // Until Join the new record belongs to this function, so the early exits delete it; deleting
  // null does nothing.
  if (!scaled || !processor) {
    delete scaled;
    return;
  }
  Variable& target = ResultTarget(result);
  processor->MakeInstance(target, kClass, nullptr, 0);
  ZObject* object = target.GetType() == ZV_OBJECT ? target.GetZObject() : nullptr;
  if (!object) {
    delete scaled;
    return;
  }
  // The instance may come with a partner from its own constructor; that one is unjoined and
  // deleted first so that the scaled record can take its place.
  if (ZelkAss* made = ZkPartnerOfObject(object)) {
    made->BreakJoint();
    delete made;
  }
  scaled->Join(&target, context);
}

// Changes the joined record itself and writes no result. Red 0.8 times 2 is stored as 1.6, and
// alpha stays as it was.
void ScaleInPlace(VarRegister&, VarRegister* args, int count, void*) {
  GlColor* own = Own(args, count);
  if (!own) return;
  const float k = FloatArg(args[0]);
  own->r *= k;
  own->g *= k;
  own->b *= k;
}

const CFuncDef kRecords[] = {
    {NewWhite, "OglColor::OglColor(void)"},
    {NewCopy, "OglColor::OglColor(copy)"},
    {NewOfNumbers, "OglColor::OglColor(number, number, number, number)"},
    {NewOfColorRef, "OglColor::OglColor(refer object ColorRef)"},
    {Destroy, "OglColor::~OglColor(void)"},
    {SetFromColorRef, "OglColor::SetColor(refer object ColorRef)"},
    {SetFromNumbers, "OglColor::SetColor(number, number, number, number)"},
    {Get<&GlColor::r>, "OglColor::GetRed(void)"},
    {Get<&GlColor::g>, "OglColor::GetGreen(void)"},
    {Get<&GlColor::b>, "OglColor::GetBlue(void)"},
    {Get<&GlColor::a>, "OglColor::GetAlpha(void)"},
    {Scaled, "OglColor::*(number)"},
    {ScaleInPlace, "OglColor::*=(number)"},
};

}  // namespace

ZkBindingGroup OglColorBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
