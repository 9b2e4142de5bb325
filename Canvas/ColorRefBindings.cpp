// The binding records of the script record ColorRef: its constructors, the
// component accessors and the filter. The handlers work on the object's
// clrf member alone; they make no object checks (a value without the
// member gets the run time's missing-member error and is left as it was).
#include "ColorMath.h"
#include "DrawBindings.h"
#include "DrawFrame.h"

namespace {

// The clrf member of the method's object. A value without one gets error 6
// and the run time's scratch value, so a write to it changes nothing.
Variable* Clrf(VarRegister* args, int count) { return &Self(args, count).GetVar()("clrf"); }

uint32_t ClrfValue(Variable& field) { return static_cast<uint32_t>(field.GetLongNumb()); }
void SetClrf(Variable& field, uint32_t colour) { field = static_cast<int>(colour); }

uint32_t NumberOf(VarRegister& reg) { return static_cast<uint32_t>(reg.GetVar().GetLongNumb()); }
uint32_t CharOf(VarRegister& reg) { return reg.GetVar().GetCharNumb(); }

void ColorRefEmpty(VarRegister&, VarRegister* args, int count, void*) {
  if (Variable* clrf = Clrf(args, count)) SetClrf(*clrf, 0);
}

void ColorRefOfNumbers(VarRegister&, VarRegister* args, int count, void*) {
  uint32_t colour = drawlib::PackRgb(NumberOf(args[0]) & 255, NumberOf(args[1]) & 255, NumberOf(args[2]) & 255);
  if (Variable* clrf = Clrf(args, count)) SetClrf(*clrf, colour);
}

void ColorRefSetRGB(VarRegister&, VarRegister* args, int count, void*) {
  uint32_t colour = drawlib::PackRgb(CharOf(args[0]), CharOf(args[1]), CharOf(args[2]));
  if (Variable* clrf = Clrf(args, count)) SetClrf(*clrf, colour);
}

void Component(VarRegister& result, VarRegister* args, int count, int shift) {
  if (Variable* clrf = Clrf(args, count))
    ResultTarget(result) = static_cast<unsigned char>(ClrfValue(*clrf) >> shift & 255);
}

void ColorRefGetR(VarRegister& result, VarRegister* args, int count, void*) { Component(result, args, count, 0); }
void ColorRefGetG(VarRegister& result, VarRegister* args, int count, void*) { Component(result, args, count, 8); }
void ColorRefGetB(VarRegister& result, VarRegister* args, int count, void*) { Component(result, args, count, 16); }

// The value is not masked: one above 255 or below 0 reaches the higher
// components too, as it always has.
void SetComponent(VarRegister* args, int count, int shift) {
  uint32_t v = NumberOf(args[0]);
  if (Variable* clrf = Clrf(args, count)) SetClrf(*clrf, (ClrfValue(*clrf) & ~(0xFFu << shift)) | (v << shift));
}

void ColorRefSetR(VarRegister&, VarRegister* args, int count, void*) { SetComponent(args, count, 0); }
void ColorRefSetG(VarRegister&, VarRegister* args, int count, void*) { SetComponent(args, count, 8); }
void ColorRefSetB(VarRegister&, VarRegister* args, int count, void*) { SetComponent(args, count, 16); }

void ColorRefFilter(VarRegister&, VarRegister* args, int count, void*) {
  float fr = args[0].GetVar().GetFloatNumb(), fg = args[1].GetVar().GetFloatNumb(),
        fb = args[2].GetVar().GetFloatNumb();
  if (Variable* clrf = Clrf(args, count)) SetClrf(*clrf, drawlib::FilterColour(ClrfValue(*clrf), fr, fg, fb));
}

const CFuncDef kRecords[] = {
    {ColorRefEmpty, "ColorRef::ColorRef(void)"},
    {ColorRefOfNumbers, "ColorRef::ColorRef(number, number, number)"},
    {ColorRefSetRGB, "ColorRef::SetRGB(number, number, number)"},
    {ColorRefGetR, "ColorRef::GetR(void)"},
    {ColorRefGetG, "ColorRef::GetG(void)"},
    {ColorRefGetB, "ColorRef::GetB(void)"},
    {ColorRefSetR, "ColorRef::SetR(number)"},
    {ColorRefSetG, "ColorRef::SetG(number)"},
    {ColorRefSetB, "ColorRef::SetB(number)"},
    {ColorRefFilter, "ColorRef::Filter(number, number, number)"},
};

}  // namespace

ZkBindingGroup ColorRefBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
