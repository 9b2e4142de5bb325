// The binding records of GFontDialog: a font chosen from an initial face,
// size and style; the choice as [face, points, style, colour, character
// set].
#include <new>

#include "CONTROL.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "STDDLG.h"

namespace {

// The constructors read the initial face, size and style from the arguments, build a GFontDialog
// part and join it to the script object. Later calls reach the part through that object, the last
// argument. SelectColor and SelectCharSet adjust the part before Open runs it. Open then gathers
// the choice from the part into one five-element vector, for which it needs the script processor
// to make the colour object.
const char kClass[] = "GFontDialog";

// Face name, size in points, style bits and, when `window` is not null,
// the owner.
void Build(VarRegister* args, int count, VarRegister* window) {
  const HWND owner = DialogOwnerArgument(window);
  const Variable& face = GUIDesignated(args[0].GetVar());
  const double points = GUIDesignated(args[1].GetVar()).GetDoubleNumb();
  // A face that is not a string, or has no data, becomes an empty name, so the constructor does
  // not receive a null pointer.
  GFontDialog* part = new (std::nothrow) GFontDialog(
      owner, face.IsString() && face.GetData() ? face.GetData() : "", points, args[2].GetVar().GetLongNumb());
  if (!part) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  JoinDialogPart(part, args[count - 1]);
}

void Construct(VarRegister&, VarRegister* args, int count, void*) {
  // Four arguments are the three font values and the object itself; the owned form has five, with
  // the window at args[3] just before the object.
  if (count >= 4) Build(args, count, nullptr);
}

void ConstructOwned(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 5) Build(args, count, &args[3]);
}

GFontDialog* Quiet(VarRegister* args, int count) {
  if (count < 1) return nullptr;
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  return object ? dynamic_cast<GFontDialog*>(ZkPartnerOfObject(object)) : nullptr;
}

GFontDialog* Checked(VarRegister* args, int count) {
  return count > 0 ? ZkPartnerOf<GFontDialog>(args[count - 1], kClass) : nullptr;
}

void SetCaption(VarRegister&, VarRegister* args, int count, void*) {
  if (GFontDialog* part = count >= 2 ? Quiet(args, count) : nullptr) part->SetCaption(DialogTextArgument(args[0]).c_str());
}

void SelectColor(VarRegister&, VarRegister* args, int count, void*) {
  GFontDialog* part = count >= 2 ? Checked(args, count) : nullptr;
  if (!part) return;
  // Without a clrf member in the argument the part keeps the colour it had.
  if (Variable* clrf = GUIMember(GUIDesignated(args[0].GetVar()), "clrf"))
    part->SelectColor(static_cast<COLORREF>(GUIDesignated(*clrf).GetLongNumb()));
}

void SelectCharSet(VarRegister&, VarRegister* args, int count, void*) {
  if (GFontDialog* part = count >= 2 ? Checked(args, count) : nullptr) part->SelectCharSet(args[0].GetVar().GetLongNumb());
}

void Open(VarRegister& result, VarRegister* args, int count, void*) {
  GFontDialog* part = Checked(args, count);
  // A false answer from the part's Open ends the call with the result untouched, so a script can
  // tell that no font was chosen.
  if (!part || !part->Open()) return;
  Processor* processor = GUIProcessor();
  if (!processor) return;
  VarRegister colour;
  colour = static_cast<int>(part->Color());
  Variable made;
  // The ColorRef is made before the result is touched, in a variable of its own, and is moved into
  // place further down.
  processor->MakeInstance(made, "ColorRef", &colour, 1);
  Variable& choice = result.GetTemp();
  choice.Clear();
  choice.Init(ZV_VECTOR, 5);
  // Elements 0 to 4 are written below without further checks, so the vector must have exactly the
  // five places asked for.
  if (choice.GetDim() != 5) return;
  Variable* at = choice.GetArray();
  // The order of the elements is what scripts index by, so it must not change: face, size, style
  // bits, colour object, character set.
  at[0] = part->Font().lfFaceName;
  at[1] = part->Points();
  at[2] = static_cast<int>(part->StyleBits());
  at[3].Move(made);
  at[4] = static_cast<int>(part->Font().lfCharSet);
}

const CFuncDef kRecords[] = {
    {Construct, "GFontDialog::GFontDialog(object String, number, int)"},
    {ConstructOwned, "GFontDialog::GFontDialog(object String, number, int, refer object GWnd)"},
    {GUICopyConstructorHandler, "GFontDialog::GFontDialog(copy)"},
    {GUIDeleteJoinedHandler, "GFontDialog::~GFontDialog(void)"},
    {SetCaption, "GFontDialog::SetCaption(refer object BaseString)"},
    {SelectColor, "GFontDialog::SelectColor(refer object ColorRef)"},
    {SelectCharSet, "GFontDialog::SelectCharSet(int)"},
    {Open, "GFontDialog::Open(void)"},
};

}  // namespace

// The group points at the static table, which outlives the call, and its count follows the array.
ZkBindingGroup GFontDialogBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
