// The binding records of GSaveDialog: the constructors of the save-file
// dialog; the rest of its methods are those of GFileDialog.
#include <new>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "STDDLG.h"

namespace {

// Default extension, initial file name, filter and, when `window` is not
// null, the owner.
void Build(VarRegister* args, int count, VarRegister* window) {
  const HWND owner = DialogOwnerArgument(window);
  GFileDialog* part = new (std::nothrow) GFileDialog(true, owner, DialogTextArgument(args[0]),
                                                     DialogTextArgument(args[1]), DialogTextArgument(args[2]));
  if (!part) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  JoinDialogPart(part, args[count - 1]);
}

void Construct(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 4) Build(args, count, nullptr);
}

void ConstructOwned(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 5) Build(args, count, &args[3]);
}

const CFuncDef kRecords[] = {
    {Construct, "GSaveDialog::GSaveDialog(object BaseString, refer object BaseString, refer object BaseString)"},
    {ConstructOwned,
     "GSaveDialog::GSaveDialog(object BaseString, refer object BaseString, refer object BaseString, refer object GWnd)"},
};

}  // namespace

ZkBindingGroup GSaveDialogBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
