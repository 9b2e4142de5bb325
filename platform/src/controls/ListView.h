// The list view's state, shared by its message handling (ListView.cpp) and
// its geometry and painting (ListViewPaint.cpp).
//
// Items are a vector in display order; each keeps its sub-item texts in a
// vector that grows as columns get texts. Columns mirror the header child
// of the report view (the header draws and tracks them; the control keeps
// the widths it reports). Geometry is computed from the index and the view
// every time it is needed, never stored, so a style change or a sort can
// never leave an item at a stale place. `generation` counts the changes of
// the item vector, so that code that hands control to the parent (a
// comparator, a notification) can tell whether its indexes still hold.
#ifndef ZELK_PLATFORM_CONTROLS_LISTVIEW_H
#define ZELK_PLATFORM_CONTROLS_LISTVIEW_H

#include <commctrl.h>

#include <string>
#include <vector>

#include "controls/ControlState.h"
#include "platform/ctllistview.h"

namespace zk::controls::listview {

struct SubItem {
  std::string text;
  bool callback = false;
};

struct Item {
  std::vector<SubItem> texts;  // [0] is the item's own text
  UINT state = 0;              // LVIS_ bits
  int image = 0;               // I_IMAGECALLBACK asks the parent
  LPARAM param = 0;
  int indent = 0;
};

struct Column {
  std::string text;
  int fmt = LVCFMT_LEFT;
  int width = 0;
  int subItem = 0;
};

struct State : zk::controls::HeldState {
  std::vector<Item> items;
  std::vector<Column> columns;
  unsigned generation = 0;
  HWND header = 0;
  HFONT font = 0;
  HIMAGELIST normalImages = 0, smallImages = 0, stateImages = 0;
  COLORREF backColor = CLR_INVALID;  // CLR_INVALID: the system window colour
  COLORREF textColor = CLR_INVALID;
  COLORREF textBackColor = CLR_INVALID;
  DWORD exStyle = 0;
  UINT callbackMask = 0;
  int origin = 0;  // pixels scrolled: x in the list view and LVS_ALIGNLEFT grids, y otherwise
  int originX = 0;  // the report view's horizontal scroll
  int listWidth = 0;  // LVM_SETCOLUMNWIDTH in the list view; 0: the default cell
  bool updatingBars = false;
  bool stale = false;   // items came or went since the scroll bars were set
  int fontHeight = 0;   // measured once per font
  int arranged = LVA_DEFAULT;  // LVM_ARRANGE's LVA_ALIGNLEFT or LVA_ALIGNTOP until the style changes
  int selectionMark = -1;
  bool focused = false;
  // Label editing.
  HWND edit = 0;
  int editItem = -1;
  WNDPROC editProc = nullptr;
  bool ending = false;
  int pendingEdit = -1;  // a click on the focused, selected label starts an edit later
  // Press and drag.
  bool pressed = false;
  POINT pressPoint = {};
  int pressItem = -1;
  UINT pressButton = 0;
};

State* StateOf(HWND hwnd);
DWORD StyleOf(HWND hwnd);
UINT ViewOf(HWND hwnd);  // LVS_ICON, LVS_REPORT, LVS_SMALLICON or LVS_LIST

// The text of one cell: the stored text or the parent's LVN_GETDISPINFO
// answer. `index` must be valid; the answer may have changed the items.
std::string CellText(HWND hwnd, State& s, int index, int subItem);
// The item's image, asking the parent for I_IMAGECALLBACK.
int ItemImage(HWND hwnd, State& s, int index);

// Geometry.
int FontHeight(HWND hwnd, const State& s);
int TextWidth(HWND hwnd, const State& s, const std::string& text);
int HeaderHeight(HWND hwnd, const State& s);  // 0 outside the report view or without a header
int RowHeight(HWND hwnd, const State& s);     // report, list and small-icon rows
SIZE IconSize(HIMAGELIST list);                // 0 x 0 without a list
SIZE CellSize(HWND hwnd, State& s);            // one grid cell of the current view
SIZE CellSizeOf(HWND hwnd, State& s, UINT view);
RECT ItemArea(HWND hwnd, const State& s);      // the client area below the header
bool ColumnsAcross(HWND hwnd);                 // grid cells run down first, then across
int CellsPerLine(HWND hwnd, State& s);         // cells per row (or column, when across)

struct ItemParts {
  RECT bounds;
  RECT stateIcon;
  RECT icon;
  RECT label;
};
ItemParts PartsOf(HWND hwnd, State& s, int index);
// The extent of every item, unscrolled, in the item area's coordinates.
SIZE ContentSize(HWND hwnd, State& s);
int ColumnLeft(const State& s, int column);  // unscrolled

void Paint(HWND hwnd, State& s);

}  // namespace zk::controls::listview

#endif
