// The binding groups of the GUI extension's table, one function per group,
// each defined in a file of its own named after it (GWndItemBindings.cpp,
// GListBoxBindings.cpp, ...), so that each group's owner edits only that
// file. The module (GuiModule.cpp) concatenates them in this order, which
// is the table's fixed group order; the number after each is the group's
// full record count. A group not written yet answers {nullptr, 0}.
//
// The GWnd group is written in four files, one per concern, concatenated
// in the order below.
#pragma once

#include "ZelkExtension.h"

ZkBindingGroup GWndLifeBindings();          // GWnd (125 in all): life cycle and events
ZkBindingGroup GWndItemBindings();          // GWnd: items
ZkBindingGroup GWndPlacementBindings();     // GWnd: placement, size, visibility, focus and input
ZkBindingGroup GWndLookBindings();          // GWnd: menus, icons, cursors, accelerators, fonts, colours, caption, painting
ZkBindingGroup GModalWndBindings();         // GModalWnd: 9
ZkBindingGroup GDragDropWndBindings();      // GDragDropWnd: 1
ZkBindingGroup GRadioGroupBindings();       // GRadioGroup: 8
ZkBindingGroup GControlBindings();          // GControl: 3
ZkBindingGroup GListBoxBindings();          // GListBox: 23
ZkBindingGroup GComboBoxBindings();         // GComboBox: 25
ZkBindingGroup GEditBindings();             // GEdit: 26
ZkBindingGroup ZEditBindings();             // ZEdit: 19
ZkBindingGroup GTableBindings();            // GTable: 48
ZkBindingGroup GTreeBindings();             // GTree: 30
ZkBindingGroup GDatePickerBindings();       // GDatePicker: 6
ZkBindingGroup GTimePickerBindings();       // GTimePicker: 6
ZkBindingGroup GMenuBindings();             // GMenu: 32
ZkBindingGroup GContextMenuBindings();      // GContextMenu: 1
ZkBindingGroup GToolTipBindings();          // GToolTip: 6
ZkBindingGroup GWndToolTipBindings();       // GWndToolTip: 3
ZkBindingGroup GControlToolTipBindings();   // GControlToolTip: 1
ZkBindingGroup GTaskbarIconBindings();      // GTaskbarIcon: 6
ZkBindingGroup GCaretBindings();            // GCaret: 7
ZkBindingGroup GOpenDialogBindings();       // GOpenDialog: 2
ZkBindingGroup GSaveDialogBindings();       // GSaveDialog: 2
ZkBindingGroup GFileDialogBindings();       // GFileDialog: 7
ZkBindingGroup GFontDialogBindings();       // GFontDialog: 8
ZkBindingGroup GColorDialogBindings();      // GColorDialog: 7
ZkBindingGroup FrmWndBindings();            // FrmWnd: 1: GetDecorSize
ZkBindingGroup FrmFileBindings();           // FrmFile: 2: MapBmpData, two overloads
ZkBindingGroup GlobalFunctionBindings();    // global functions: 26: MessageBox to EnableProcessClose
ZkBindingGroup ZelkResourceBindings();      // Zelk: 2: LoadResourceDLL, FreeResourceDLL
ZkBindingGroup GWndFrmSupportBindings();    // GWnd: 3 internal: what the Frm library's placement hooks stand on

