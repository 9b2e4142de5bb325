// The binding records of GColorDialog: a colour chosen from an initial
// one, answered as a new ColorRef.
#include <new>

#include "CONTROL.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "STDDLG.h"

namespace {

// A constructor handler makes a GColorDialog part and hands it to JoinDialogPart together with the
// script object. Later calls find that part again through the last argument, the object the method
// was called on. SelectColor and SetCaption prepare the part, Open runs it and builds the script
// value for the answer. The table at the end ties the handlers to their script signatures.
const char kClass[] = "GColorDialog";

// `count` includes the object itself, so the object being built is args[count - 1]: args[0] in the
// plain form, args[1] when an owner window comes first.
void Build(VarRegister* args, int count, VarRegister* window) {
  const HWND owner = DialogOwnerArgument(window);
  GColorDialog* part = new (std::nothrow) GColorDialog(owner);
  if (!part) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  JoinDialogPart(part, args[count - 1]);
}

void Construct(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 1) Build(args, count, nullptr);
}

void ConstructOwned(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 2) Build(args, count, &args[0]);
}

GColorDialog* Checked(VarRegister* args, int count) {
  return count > 0 ? ZkPartnerOf<GColorDialog>(args[count - 1], kClass) : nullptr;
}

void SetCaption(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 2) return;
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  auto* part = object ? dynamic_cast<GColorDialog*>(ZkPartnerOfObject(object)) : nullptr;
  if (part) part->SetCaption(DialogTextArgument(args[0]).c_str());
}

void SelectColor(VarRegister&, VarRegister* args, int count, void*) {
  GColorDialog* part = count >= 2 ? Checked(args, count) : nullptr;
  if (!part || !part->HasDialog()) return;
  // The colour is taken from the argument's clrf member; an argument without that member leaves
  // the part's colour as it was.
  if (Variable* clrf = GUIMember(GUIDesignated(args[0].GetVar()), "clrf"))
    part->SelectColor(static_cast<COLORREF>(GUIDesignated(*clrf).GetLongNumb()));
}

void Open(VarRegister& result, VarRegister* args, int count, void*) {
  GColorDialog* part = Checked(args, count);
  // When the part's Open answers false, the result is left untouched and no ColorRef is made.
  if (!part || !part->Open()) return;
  Processor* processor = GUIProcessor();
  if (!processor) return;
  VarRegister colour;
  // A COLORREF keeps red in its lowest byte, so pure red reaches the ColorRef constructor as 255
  // and pure blue as 16711680.
  colour = static_cast<int>(part->Color());
  processor->MakeInstance(result.GetTemp(), "ColorRef", &colour, 1);
}

const CFuncDef kRecords[] = {
    {Construct, "GColorDialog::GColorDialog(void)"},
    {ConstructOwned, "GColorDialog::GColorDialog(refer object GWnd)"},
    {GUICopyConstructorHandler, "GColorDialog::GColorDialog(copy)"},
    {GUIDeleteJoinedHandler, "GColorDialog::~GColorDialog(void)"},
    {SetCaption, "GColorDialog::SetCaption(refer object BaseString)"},
    {SelectColor, "GColorDialog::SelectColor(refer object ColorRef)"},
    {Open, "GColorDialog::Open(void)"},
};

}  // namespace

ZkBindingGroup GColorDialogBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
