// The binding records of GSaveDialog: the constructors of the save-file
// dialog; the rest of its methods are those of GFileDialog.
#include "GUICORE.h"
#include "GuiBindings.h"
#include "STDDLG.h"

namespace {

void Construct(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 4) ConstructFileDialog(true, args, count, nullptr);
}

void ConstructOwned(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 5) ConstructFileDialog(true, args, count, &args[3]);
}

const CFuncDef kRecords[] = {
    {Construct, "GSaveDialog::GSaveDialog(object BaseString, refer object BaseString, refer object BaseString)"},
    {ConstructOwned,
     "GSaveDialog::GSaveDialog(object BaseString, refer object BaseString, refer object BaseString, refer object GWnd)"},
};

}  // namespace

ZkBindingGroup GSaveDialogBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
