// The binding records of the script class BGColor. Errors 43 name the class
// "BGColor"; ColorRef arguments arrive palette-relative.
#include "BGColor.h"
#include "DrawBindings.h"
#include "DrawFrame.h"

namespace {

const char kClass[] = "BGColor";

// The last step of every constructor handler: the new native brush is paired with the script
// object being constructed.
void Join(VarRegister* args, int count, void* context, BGColor* brush) {
  JoinDrawObject(Self(args, count), brush, context);
}

void NewDefault(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context, new BGColor());
}

void NewOfColor(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context, new BGColor(ColorFromObject(args[0])));
}

// The pattern number is checked by the BGColor constructor, so one outside the registry makes a
// solid brush.
void NewOfColorPattern(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context, new BGColor(ColorFromObject(args[0]), args[1].GetVar().GetLongNumb()));
}

// The source is the first argument, not the object itself. When it has no brush the handler
// returns before joining, and the new script object is left without one. The copy is built from
// the three values and not by the copy constructor, so the pattern number is checked against the
// registry once more.
void NewCopy(VarRegister&, VarRegister* args, int count, void* context) {
  BGColor* source = DrawPartner<BGColor>(args[0], kClass);
  if (!source) return;
  Join(args, count, context, new BGColor(source->GetColor(), source->GetForeground(), source->GetAttr()));
}

// The three numbers make one colour, which the brush uses as both its first and its second colour.
void NewOfNumbers(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context, new BGColor(ColorFromNumbers(args[0], args[1], args[2])));
}

// The first ColorRef colours the clear bits of the pattern, the second the set bits.
void NewOfTwoColors(VarRegister&, VarRegister* args, int count, void* context) {
  Join(args, count, context,
       new BGColor(ColorFromObject(args[0]), ColorFromObject(args[1]), args[2].GetVar().GetLongNumb()));
}

// The brushes' own destructor: unlike the shared one, an object without a
// brush reports error 43.
void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass);
  if (!brush) return;
  // BreakJoint works on the brush, so it has to run before the delete.
  brush->BreakJoint();
  delete brush;
}

// Without a brush the result register is left as it was; the same holds for the other handlers
// here that answer a value.
void GetColor(VarRegister& result, VarRegister* args, int count, void* context) {
  if (BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass)) ColorToResult(result, brush->GetColor(), context);
}

// Answers the number the brush kept: after SetAttr with a number outside the registry this is 100,
// not the number given.
void GetAttr(VarRegister& result, VarRegister* args, int count, void*) {
  if (BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass)) SetInt(result, brush->GetAttr());
}

void Reset(VarRegister&, VarRegister* args, int count, void*) {
  if (BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass)) brush->Reset();
}

// This handler and SetLineColor answer true; the other setters leave the result untouched.
void SetColor(VarRegister& result, VarRegister* args, int count, void*) {
  BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass);
  if (!brush) return;
  brush->SetColor(ColorFromObject(args[0]));
  SetBoolean(result, true);
}

void SetAttr(VarRegister&, VarRegister* args, int count, void*) {
  if (BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass)) brush->SetAttr(args[0].GetVar().GetLongNumb());
}

// The second colour stays. A brush made from red alone has red twice, so setting blue with a
// pattern here gives red set bits on blue.
void SetColorPattern(VarRegister&, VarRegister* args, int count, void*) {
  if (BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass))
    brush->SetBGColor(ColorFromObject(args[0]), args[1].GetVar().GetLongNumb());
}

void SetBothColorsPattern(VarRegister&, VarRegister* args, int count, void*) {
  if (BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass))
    brush->SetBGColors(ColorFromObject(args[0]), ColorFromObject(args[1]), args[2].GetVar().GetLongNumb());
}

// The one-colour form sets the pattern's line colour only.
void SetLineColor(VarRegister& result, VarRegister* args, int count, void*) {
  BGColor* brush = DrawPartner<BGColor>(Self(args, count), kClass);
  if (!brush) return;
  brush->SetForeground(ColorFromObject(args[0]));
  SetBoolean(result, true);
}

// Each signature has its own handler, so the handlers index args without looking at the count. The
// three SetBGColor forms differ only in their parameter lists: colour and pattern, both colours
// and pattern, or the second colour alone.
const CFuncDef kRecords[] = {
    {NewDefault, "BGColor::BGColor(void)"},
    {NewOfColor, "BGColor::BGColor(refer object ColorRef)"},
    {NewOfColorPattern, "BGColor::BGColor(refer object ColorRef, int)"},
    {NewCopy, "BGColor::BGColor(copy)"},
    {NewOfNumbers, "BGColor::BGColor(number, number, number)"},
    {NewOfTwoColors, "BGColor::BGColor(refer object ColorRef, refer object ColorRef, int)"},
    {Destroy, "BGColor::~BGColor(void)"},
    {GetColor, "BGColor::GetColor(void)"},
    {GetAttr, "BGColor::GetAttr(void)"},
    {Reset, "BGColor::Reset(void)"},
    {SetColor, "BGColor::SetColor(refer object ColorRef)"},
    {SetAttr, "BGColor::SetAttr(int)"},
    {SetColorPattern, "BGColor::SetBGColor(refer object ColorRef, int)"},
    {SetBothColorsPattern, "BGColor::SetBGColor(refer object ColorRef, refer object ColorRef, int)"},
    {SetLineColor, "BGColor::SetBGColor(refer object ColorRef)"},
};

}  // namespace

// The count is taken from the array's size, so a new record is included without further change.
ZkBindingGroup BGColorBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
