// The binding records of the global GUI functions (MessageBox to
// EnableProcessClose). Frm() is here first: the window descriptions are
// found through it.
#include "GUICORE.h"
#include "GuiBindings.h"

namespace {

// A reference to the process-wide Frm value, so that a script that changes
// the answer's members changes the one Frm object.
void FrmHandler(VarRegister& result, VarRegister*, int, void*) {
  GUIData* data = GuiData();
  if (!data) return;
  result.PointTo(&data->FrmObject());
  result.SetRef();
}

const CFuncDef kRecords[] = {
    {FrmHandler, "Frm(void)"},
};

}  // namespace

ZkBindingGroup GlobalFunctionBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
