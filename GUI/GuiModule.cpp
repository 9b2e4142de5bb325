// The extension's numbered exports: its identification text, its error
// table, its binding table and its load hook, which makes the script-side
// objects the windows need (the Frm object, the empty font table, the
// description scale factors).
//
// The binding table is the groups' records in their fixed order, ended by
// the null record, assembled on the first call of ordinal 3.
#include <vector>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "GuiLoadHook.h"
#include "HatchBrush.h"
#include "platform/winlibrary.h"

namespace {

const CFuncDef* BindingTable() {
  static std::vector<CFuncDef> table;
  if (table.empty()) {
    const std::initializer_list<ZkBindingGroup> groups = {
        GWndLifeBindings(),
        GWndItemBindings(),
        GWndPlacementBindings(),
        GWndLookBindings(),
        GModalWndBindings(),
        GDragDropWndBindings(),
        GRadioGroupBindings(),
        GControlBindings(),
        GListBoxBindings(),
        GComboBoxBindings(),
        GEditBindings(),
        ZEditBindings(),
        GTableBindings(),
        GTreeBindings(),
        GDatePickerBindings(),
        GTimePickerBindings(),
        GMenuBindings(),
        GContextMenuBindings(),
        GToolTipBindings(),
        GWndToolTipBindings(),
        GControlToolTipBindings(),
        GTaskbarIconBindings(),
        GCaretBindings(),
        GOpenDialogBindings(),
        GSaveDialogBindings(),
        GFileDialogBindings(),
        GFontDialogBindings(),
        GColorDialogBindings(),
        FrmWndBindings(),
        FrmFileBindings(),
        GlobalFunctionBindings(),
        ZelkResourceBindings(),
        GWndFrmSupportBindings(),
    };
    table.resize(static_cast<size_t>(ZkBindingCount(groups)) + 1);
    ZkAssembleBindings(table.data(), groups);
  }
  return table.data();
}

// The accelerator tables the library built go with it, and so does the
// checkerboard brush.
struct DetachCleanup {
  ~DetachCleanup() {
    GUIDestroyOwnAccels();
    GUIReleaseHatchBrush();
  }
} Cleanup;

}  // namespace

// The module handle, as the entry point of a Windows library keeps it.
extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return GetGUIInstance(); }

// A buffer no longer than the text gets no terminating zero (strncpy's
// rule); the loader terminates its own buffer.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  GetGUIInstance();
  return GUICopyIdentification(buffer, size);
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return GUIErrorTable(); }

// The classes are declared by the library module Frm, which loads this
// extension last, so nothing runs here.
ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(5)(Processor* processor) -> void { GUILoadHook(processor); }
