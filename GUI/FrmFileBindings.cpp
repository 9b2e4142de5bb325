// The binding records of FrmFile (MapBmpData, two overloads).
#include "GUIFUNC.h"
#include "GuiBindings.h"

namespace {

const CFuncDef kRecords[] = {
    {zk::gui::MapBmpDataHandler, "FrmFile::MapBmpData(void)"},
    {zk::gui::MapBmpDataHandler, "FrmFile::MapBmpData(refer object ColorRef)"},
};

}  // namespace

ZkBindingGroup FrmFileBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
