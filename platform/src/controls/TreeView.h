// The tree view's state, shared by its message handling (TreeView.cpp) and
// its painting (TreeViewPaint.cpp).
//
// Items live in a map from handle to record; a handle is a number from a
// counter that never repeats, so a message with a stale or made-up handle
// finds nothing and fails instead of touching memory. Each record lists its
// children in order. The rows on screen are the items whose ancestors are
// all expanded, in depth-first order; they are recomputed whenever the
// shape changes (cheap for the sizes scripts make) rather than kept in step.
#ifndef ZELK_PLATFORM_CONTROLS_TREEVIEW_H
#define ZELK_PLATFORM_CONTROLS_TREEVIEW_H

#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

namespace zk::controls::tree {

typedef uintptr_t Handle;  // 0 is none; the root has kRoot

const Handle kRoot = (Handle)TVI_ROOT;

struct Item {
  Handle self = 0;
  Handle parent = 0;
  std::vector<Handle> children;
  std::string text;
  bool textCallback = false;
  UINT state = 0;       // TVIS_ bits, state image in the top nibble
  int image = 0;
  int selectedImage = 0;
  int childrenCount = 0;  // as set: 0, 1 or I_CHILDRENCALLBACK
  LPARAM param = 0;
};

struct Row {
  Handle item;
  int level;
};

struct State {
  std::map<Handle, Item> items;  // the root too
  Handle nextHandle = 0x1000;
  Handle selected = 0;
  Handle dropHighlight = 0;
  int topRow = 0;
  int indent = 19;
  int itemHeight = 0;   // 0: from the font
  HFONT font = 0;
  HIMAGELIST normalImages = 0;
  HIMAGELIST stateImages = 0;
  COLORREF textColor = CLR_INVALID;  // CLR_INVALID: the system colour
  COLORREF backColor = CLR_INVALID;
  bool focused = false;
  HWND edit = 0;        // the label editor while a label is edited
  Handle editItem = 0;
  WNDPROC editProc = nullptr;
  bool ending = false;  // inside the end of a label edit
  Handle pendingEdit = 0;  // a click on the selected label starts an edit later
  Handle dragItem = 0;     // pressed on its icon or label; a move past the drag distance drags it
  POINT dragStart = {0, 0};
  std::vector<Row> rows;
};

State* StateOf(HWND hwnd);
Item* Find(State& s, Handle h);        // nullptr for none, the root or a stale handle
void BuildRows(HWND hwnd, State& s);
int RowOf(const State& s, Handle h);   // -1 when not on a row
int ItemHeight(HWND hwnd, const State& s);
// Whether the item shows an expand button: real children, a count above 0,
// or a callback count the parent answers above 0.
bool HasChildren(HWND hwnd, State& s, Item& item);
int ImageWidth(const State& s);        // the normal image column, 0 without images
int StateImageWidth(HWND hwnd, const State& s);
int LevelOffset(HWND hwnd, int level, const State& s);  // left of an item's button column
int LabelWidth(HWND hwnd, const State& s, const Item& item);
// The parts of a row, in client coordinates.
struct RowParts {
  RECT row;
  RECT button;
  RECT stateIcon;
  RECT icon;
  RECT label;
};
RowParts PartsOf(HWND hwnd, State& s, int rowIndex);
std::string DisplayText(HWND hwnd, State& s, Item& item);
HFONT BoldFont(HFONT base);

void Paint(HWND hwnd, State& s);

}  // namespace zk::controls::tree

#endif
