// The binding records of GOpenDialog: the constructors of the open-file
// dialog; the rest of its methods are those of GFileDialog.
#include "GUICORE.h"
#include "GuiBindings.h"
#include "STDDLG.h"

namespace {

void Construct(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 4) ConstructFileDialog(false, args, count, nullptr);
}

void ConstructOwned(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 5) ConstructFileDialog(false, args, count, &args[3]);
}

const CFuncDef kRecords[] = {
    {Construct, "GOpenDialog::GOpenDialog(object BaseString, refer object BaseString, refer object BaseString)"},
    {ConstructOwned,
     "GOpenDialog::GOpenDialog(object BaseString, refer object BaseString, refer object BaseString, refer object GWnd)"},
};

}  // namespace

ZkBindingGroup GOpenDialogBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
