// The binding records of FrmWnd (GetDecorSize).
#include "GUIFUNC.h"
#include "GuiBindings.h"

namespace {

const CFuncDef kRecords[] = {
    {zk::gui::GetDecorSizeHandler, "FrmWnd::GetDecorSize(void)"},
};

}  // namespace

ZkBindingGroup FrmWndBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
