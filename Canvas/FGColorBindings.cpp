// The binding records of the script class FGColor. Errors 43 name the class
// "FGColor"; ColorRef arguments arrive palette-relative, widths are read
// with the number conversion.
#include "DrawBindings.h"
#include "DrawFrame.h"
#include "FGColor.h"

namespace {

// DrawPartner receives this name along with each object it looks up.
const char kClass[] = "FGColor";

// Each constructor record ends here: the new pen, the script object from Self and the call's
// context go to JoinDrawObject together.
void Join(VarRegister* args, int count, void* context, FGColor* pen) { JoinDrawObject(Self(args, count), pen, context); }

// FG_ATTR has a fixed 32-bit base type, so the cast is defined for a number no constant names,
// such as 7.
FG_ATTR Style(VarRegister& reg) { return static_cast<FG_ATTR>(reg.GetVar().GetLongNumb()); }

void NewDefault(VarRegister&, VarRegister* args, int count, void* context) { Join(args, count, context, new FGColor()); }

void NewOfColor(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context, new FGColor(ColorFromObject(args[0])));
}

// (colour, width, style).
void NewOfColorWidthStyle(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context, new FGColor(ColorFromObject(args[0]), args[1].GetVar().GetLongNumb(), Style(args[2])));
}

void NewCopy(VarRegister&, VarRegister* args, int count, void* context) {
  // args[0] is the pen to copy, while Self is the object being built. Without a source pen nothing
  // is joined to the new object.
  FGColor* source = DrawPartner<FGColor>(args[0], kClass);
  if (!source) return;
  Join(args, count, context, new FGColor(source->GetColor(), source->GetWidth(), source->GetAttr()));
}

void NewOfNumbers(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context, new FGColor(ColorFromNumbers(args[0], args[1], args[2])));
}

// The pens' own destructor: an object without a pen reports error 43.
void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass);
  if (!pen) return;
  // The joint is broken while the pen still exists; the delete then runs ~FGColor, which tells the
  // watching contexts and frees the handle.
  pen->BreakJoint();
  delete pen;
}

void GetColor(VarRegister& result, VarRegister* args, int count, void* context) {
  // Without a pen the result register is left untouched, as in the other getters.
  if (FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass)) ColorToResult(result, pen->GetColor(), context);
}

void GetAttr(VarRegister& result, VarRegister* args, int count, void*) {
  if (FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass)) SetInt(result, pen->GetAttr());
}

void GetWidth(VarRegister& result, VarRegister* args, int count, void*) {
  if (FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass)) SetInt(result, pen->GetWidth());
}

void Reset(VarRegister&, VarRegister* args, int count, void*) {
  if (FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass)) pen->Reset();
}

void SetColor(VarRegister& result, VarRegister* args, int count, void*) {
  FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass);
  if (!pen) return;
  // Width and style survive, because SetColor passes the current ones on to SetFGColor with the
  // new colour.
  SetBoolean(result, pen->SetColor(ColorFromObject(args[0])));
}

void SetFGColor(VarRegister& result, VarRegister* args, int count, void*) {
  FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass);
  if (!pen) return;
  // Changing all three fields in one call rebuilds the pen once, where three separate setters
  // would rebuild it three times.
  SetBoolean(result, pen->SetFGColor(ColorFromObject(args[0]), args[1].GetVar().GetLongNumb(), Style(args[2])));
}

void SetAttr(VarRegister& result, VarRegister* args, int count, void*) {
  FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass);
  if (!pen) return;
  SetBoolean(result, pen->SetAttr(Style(args[0])));
}

void SetWidth(VarRegister& result, VarRegister* args, int count, void*) {
  FGColor* pen = DrawPartner<FGColor>(Self(args, count), kClass);
  if (!pen) return;
  SetBoolean(result, pen->SetWidth(args[0].GetVar().GetLongNumb()));
}

// The functions index args without testing count, so each signature must promise at least the
// arguments its function reads: three for SetFGColor, which uses args[0] to args[2].
const CFuncDef kRecords[] = {
    {NewDefault, "FGColor::FGColor(void)"},
    {NewOfColor, "FGColor::FGColor(refer object ColorRef)"},
    {NewOfColorWidthStyle, "FGColor::FGColor(refer object ColorRef, int, int)"},
    {NewCopy, "FGColor::FGColor(copy)"},
    {NewOfNumbers, "FGColor::FGColor(number, number, number)"},
    {Destroy, "FGColor::~FGColor(void)"},
    {GetColor, "FGColor::GetColor(void)"},
    {GetAttr, "FGColor::GetAttr(void)"},
    {GetWidth, "FGColor::GetWidth(void)"},
    {Reset, "FGColor::Reset(void)"},
    {SetColor, "FGColor::SetColor(refer object ColorRef)"},
    {SetFGColor, "FGColor::SetFGColor(refer object ColorRef, int, int)"},
    {SetAttr, "FGColor::SetAttr(int)"},
    {SetWidth, "FGColor::SetWidth(number)"},
};

}  // namespace

// The count follows the array, so a new record needs no second edit. The array is static, so the
// pointer stays valid after the return.
ZkBindingGroup FGColorBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
