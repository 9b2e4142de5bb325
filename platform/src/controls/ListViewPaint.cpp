// The list view's geometry and painting.
//
// Report rows are one row height tall (the font height + 3, or the small
// or state image height if larger: 16 for the stock font) under the header;
// an item's row holds the state image, the small image and the label, which
// ends with the first column; the sub-items follow in their columns, text 6
// pixels in from each side. The small-icon and list views place the same
// three parts in grid cells of one row height and a fixed width (the icons
// + 4 + 18 widths of "W", or LVM_SETCOLUMNWIDTH's width in the list view);
// the icon view centres the large image in a cell of max(75, image + 43) x
// (image + font height + 12) with the label below it. Labels that do not
// fit are shortened and end with "...".
//
// With LVS_OWNERDRAWFIXED the report view draws nothing of its rows: the
// parent gets WM_DRAWITEM (ODT_LISTVIEW) for every row shown.
#include <algorithm>

#include "controls/CommonControlLook.h"
#include "controls/ListView.h"

namespace zk::controls::listview {
namespace {

// PartsOf adds this pad on both sides of the measured text and DrawItem takes it off again, so a
// label with enough room is not shortened. Both places must use the same value.
const int kLabelPad = 2;
const int kCellChars = 18;
const int kCellMargin = 4;
const int kSubItemPad = 6;

int StateImageWidth(const State& s) { return IconSize(s.stateImages).cx; }

int SmallImageWidth(const State& s) { return IconSize(s.smallImages).cx; }

// A drop target is lit whatever has the focus. A selected item is lit only while the list has the
// focus, with LVS_SHOWSELALWAYS, or while a label edit window exists.
bool Highlighted(HWND hwnd, const State& s, const Item& item) {
  if (item.state & LVIS_DROPHILITED) return true;
  if (!(item.state & LVIS_SELECTED)) return false;
  return s.focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS) || s.edit;
}

// The text cut to `width` pixels, ending with "..." when it had to be cut.
std::string Fitted(HDC hdc, const std::string& text, int width) {
  SIZE size = {};
  GetTextExtentPoint32A(hdc, text.c_str(), (int)text.size(), &size);
  if (size.cx <= width) return text;
  // Each pass drops one more character before the dots: "abc" is tried as "ab...", "a..." and
  // "...". If even the dots alone are too wide, the result is empty.
  for (size_t n = text.size(); n > 0; --n) {
    std::string cut = text.substr(0, n - 1) + "...";
    GetTextExtentPoint32A(hdc, cut.c_str(), (int)cut.size(), &size);
    if (size.cx <= width) return cut;
  }
  return std::string();
}

void DrawCellText(HDC hdc, const std::string& text, RECT r, int fmt) {
  // A column 12 pixels wide or less has no room left once kSubItemPad is taken off both sides, so
  // its cell stays blank.
  if (r.right <= r.left) return;
  std::string shown = Fitted(hdc, text, r.right - r.left);
  UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
               : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                             : DT_LEFT;
  // DT_NOPREFIX makes an ampersand in the text show as itself instead of underlining the next
  // character.
  DrawTextA(hdc, shown.c_str(), (int)shown.size(), &r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void DrawImage(HIMAGELIST list, int index, HDC hdc, const RECT& r) {
  // A missing list, an index outside it, or a part that PartsOf gave no width is skipped without
  // drawing.
  if (!list || index < 0 || index >= ImageList_GetImageCount(list) || r.right <= r.left) return;
  SIZE size = IconSize(list);
  ImageList_Draw(list, index, hdc, r.left, (r.top + r.bottom - size.cy) / 2, ILD_TRANSPARENT);
}

// The first and last index that can show in the item area.
void VisibleRange(HWND hwnd, State& s, int* first, int* last) {
  int count = (int)s.items.size();
  RECT area = ItemArea(hwnd, s);
  int height = std::max(0, (int)(area.bottom - area.top));
  int width = std::max(0, (int)(area.right - area.left));
  if (ViewOf(hwnd) == LVS_REPORT) {
    // Rows cut by either edge count as visible. With 16-pixel rows, an origin of 20 and a height
    // of 100, the range is 20 / 16 = 1 to 120 / 16 = 7. With no items, the last index becomes -1
    // and the loop in Paint does not run.
    int row = RowHeight(hwnd, s);
    *first = s.origin / row;
    *last = (s.origin + height) / row;
  } else {
    // Grids work in whole lines along the scrolled axis. With 4 cells per line, an extent of 16,
    // an origin of 20 and 100 pixels shown, the range is 1 * 4 = 4 to (7 + 1) * 4 - 1 = 31.
    SIZE cell = CellSize(hwnd, s);
    int perLine = CellsPerLine(hwnd, s);
    int extent = ColumnsAcross(hwnd) ? (int)cell.cx : (int)cell.cy;
    int shown = ColumnsAcross(hwnd) ? width : height;
    *first = (s.origin / extent) * perLine;
    *last = ((s.origin + shown) / extent + 1) * perLine - 1;
  }
  *first = std::max(0, *first);
  *last = std::min(count - 1, *last);
}

// The parent runs inside SendMessageA and may change the items, so the item reference is not used
// after the call. Paint checks the generation before it goes on to the next row.
void OwnerDrawRow(HWND hwnd, State& s, HDC hdc, int index) {
  ItemParts parts = PartsOf(hwnd, s, index);
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_LISTVIEW;
  dis.CtlID = (UINT)GetDlgCtrlID(hwnd);
  dis.itemID = (UINT)index;
  dis.itemAction = ODA_DRAWENTIRE;
  const Item& item = s.items[(size_t)index];
  if (item.state & LVIS_SELECTED) dis.itemState |= ODS_SELECTED;
  if ((item.state & LVIS_FOCUSED) && s.focused) dis.itemState |= ODS_FOCUS;
  dis.hwndItem = hwnd;
  dis.hDC = hdc;
  dis.rcItem = parts.bounds;
  dis.itemData = (ULONG_PTR)item.param;
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
}

void DrawItem(HWND hwnd, State& s, HDC hdc, int index, COLORREF back, COLORREF fore) {
  unsigned generation = s.generation;
  ItemParts parts = PartsOf(hwnd, s, index);
  int image = ItemImage(hwnd, s, index);
  std::string label = CellText(hwnd, s, index, 0);
  // The image, the text and, in the grid views, PartsOf may all have asked the parent. If the
  // items changed meanwhile, the index may name another item or none, so nothing is drawn.
  if (s.generation != generation || index >= (int)s.items.size()) return;
  // A copy, because the sub-item loop below can hand control to the parent again, and a reference
  // into the vector could then dangle.
  const Item item = s.items[(size_t)index];
  UINT view = ViewOf(hwnd);
  bool lit = Highlighted(hwnd, s, item);
  bool fullRow = view == LVS_REPORT && (s.exStyle & LVS_EX_FULLROWSELECT);
  // Without the focus a selected item gets the button face colour and keeps its normal text
  // colour; a drop target uses the full highlight colours either way.
  COLORREF litBack = s.focused || (item.state & LVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
  COLORREF litText = s.focused || (item.state & LVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fore;

  UINT stateImage = (item.state & LVIS_STATEIMAGEMASK) >> 12;
  if (stateImage) DrawImage(s.stateImages, (int)stateImage, hdc, parts.stateIcon);
  DrawImage(view == LVS_ICON ? s.normalImages : s.smallImages, image, hdc, parts.icon);

  RECT litRect = parts.label;
  // Full-row highlighting starts at the label, so the images stay outside it, and runs to the end
  // of the row bounds, past the last column if the area is wider.
  if (fullRow) litRect = RECT{parts.label.left, parts.bounds.top, parts.bounds.right, parts.bounds.bottom};
  // While this item's label is being edited, its highlight, label text and focus rectangle are
  // left out; its images and sub-items are still drawn.
  bool editing = s.edit && s.editItem == index;
  if (lit && !editing) zk::controls::FillSolid(hdc, litRect, litBack);
  else if (s.textBackColor != CLR_INVALID && s.textBackColor != CLR_NONE && s.textBackColor != back)
    zk::controls::FillSolid(hdc, parts.label, s.textBackColor);
  SetBkMode(hdc, TRANSPARENT);
  if (!editing) {
    SetTextColor(hdc, lit ? litText : fore);
    RECT text{parts.label.left + kLabelPad, parts.label.top, parts.label.right - kLabelPad, parts.label.bottom};
    int fmt = view == LVS_ICON ? LVCFMT_CENTER : LVCFMT_LEFT;
    DrawCellText(hdc, label, text, fmt);
  }
  if (view == LVS_REPORT) {
    // Column 0 is already drawn as the label. The text is looked up by the column's subItem, not
    // its position, so the two may differ.
    for (size_t c = 1; c < s.columns.size(); ++c) {
      const Column column = s.columns[c];
      std::string text = CellText(hwnd, s, index, column.subItem);
      if (s.generation != generation) return;
      int left = ColumnLeft(s, (int)c) - s.originX;
      RECT r{left + kSubItemPad, parts.bounds.top, left + column.width - kSubItemPad, parts.bounds.bottom};
      // Without full-row selection the highlight ends with the label, so sub-items keep the normal
      // colour to stay readable on the plain background.
      SetTextColor(hdc, lit && fullRow ? litText : fore);
      DrawCellText(hdc, text, r, column.fmt);
    }
  }
  if ((item.state & LVIS_FOCUSED) && s.focused && !editing) DrawFocusRect(hdc, fullRow ? &litRect : &parts.label);
}

}  // namespace

// The measured height is cached even through a const State. Zero means not measured, so code that
// changes the font must reset it. The minimum of 1 keeps a failed measurement from being repeated
// on every call.
int FontHeight(HWND hwnd, const State& s) {
  if (s.fontHeight > 0) return s.fontHeight;
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  TEXTMETRICA tm = {};
  GetTextMetricsA(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  const_cast<State&>(s).fontHeight = std::max(1, (int)tm.tmHeight);
  return s.fontHeight;
}

// Measures with the same font that Paint selects; otherwise label rectangles would not match the
// drawn text.
int TextWidth(HWND hwnd, const State& s, const std::string& text) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  SIZE size = {};
  GetTextExtentPoint32A(hdc, text.c_str(), (int)text.size(), &size);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return size.cx;
}

SIZE IconSize(HIMAGELIST list) {
  int cx = 0, cy = 0;
  // A size of 0 x 0 lets layout sums simply add nothing for a missing image list.
  if (!list || !ImageList_GetIconSize(list, &cx, &cy)) return SIZE{0, 0};
  return SIZE{cx, cy};
}

int HeaderHeight(HWND hwnd, const State& s) {
  if (ViewOf(hwnd) != LVS_REPORT || !s.header || (StyleOf(hwnd) & LVS_NOCOLUMNHEADER)) return 0;
  RECT r;
  GetWindowRect(s.header, &r);
  return r.bottom - r.top;
}

// A font height of 13 gives 16, and 32-pixel small images raise that to 32. The result is at least
// 4, so VisibleRange can divide by it.
int RowHeight(HWND hwnd, const State& s) {
  int height = FontHeight(hwnd, s) + 3;
  height = std::max(height, (int)IconSize(s.smallImages).cy);
  height = std::max(height, (int)IconSize(s.stateImages).cy);
  return height;
}

RECT ItemArea(HWND hwnd, const State& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  // If the window is shorter than the header, the area becomes empty rather than upside down.
  client.top = std::min(client.bottom, client.top + HeaderHeight(hwnd, s));
  return client;
}

// This also decides which axis s.origin scrolls. An arrangement set in the state wins over the
// style's alignment bits.
bool ColumnsAcross(HWND hwnd) {
  UINT view = ViewOf(hwnd);
  if (view == LVS_LIST) return true;
  if (view == LVS_REPORT) return false;
  const State* s = StateOf(hwnd);
  if (s && s->arranged == LVA_ALIGNLEFT) return true;
  if (s && s->arranged == LVA_ALIGNTOP) return false;
  return (StyleOf(hwnd) & LVS_ALIGNMASK) == LVS_ALIGNLEFT;
}

SIZE CellSize(HWND hwnd, State& s) { return CellSizeOf(hwnd, s, ViewOf(hwnd)); }

SIZE CellSizeOf(HWND hwnd, State& s, UINT view) {
  if (view == LVS_ICON) {
    SIZE icon = IconSize(s.normalImages);
    // PartsOf assumes the same 32 x 32 when there are no large images, and the two must agree.
    // With a font height of 13 the cell is then 75 x 57.
    if (icon.cx == 0) icon = SIZE{32, 32};
    return SIZE{std::max(75, (int)icon.cx + 43), icon.cy + FontHeight(hwnd, s) + 12};
  }
  int row = RowHeight(hwnd, s);
  if (view == LVS_LIST && s.listWidth > 0) return SIZE{s.listWidth, row};
  int width = StateImageWidth(s) + SmallImageWidth(s) + kCellMargin + kCellChars * TextWidth(hwnd, s, "W");
  return SIZE{width, row};
}

// Counts whole cells only, 300 / 75 = 4, but at least one, because PartsOf, ContentSize and
// VisibleRange divide or multiply by it.
int CellsPerLine(HWND hwnd, State& s) {
  RECT area = ItemArea(hwnd, s);
  SIZE cell = CellSize(hwnd, s);
  if (ColumnsAcross(hwnd)) return std::max(1, (int)(area.bottom - area.top) / std::max(1, (int)cell.cy));
  return std::max(1, (int)(area.right - area.left) / std::max(1, (int)cell.cx));
}

// Passing the number of columns gives the total width, which ContentSize and PartsOf rely on.
int ColumnLeft(const State& s, int column) {
  int x = 0;
  for (int i = 0; i < column && i < (int)s.columns.size(); ++i) x += s.columns[(size_t)i].width;
  return x;
}

SIZE ContentSize(HWND hwnd, State& s) {
  int count = (int)s.items.size();
  if (ViewOf(hwnd) == LVS_REPORT) return SIZE{ColumnLeft(s, (int)s.columns.size()), count * RowHeight(hwnd, s)};
  SIZE cell = CellSize(hwnd, s);
  int perLine = CellsPerLine(hwnd, s);
  // Rounds up, so a partly filled line counts: 10 items at 4 per line take 13 / 4 = 3 lines, and
  // no items take none.
  int lines = (count + perLine - 1) / perLine;
  if (ColumnsAcross(hwnd)) return SIZE{lines * cell.cx, std::min(count, perLine) * cell.cy};
  return SIZE{std::min(count, perLine) * cell.cx, lines * cell.cy};
}

// In the grid views this needs the label text and so may call the parent, which can change the
// items; callers that go on using the index must compare the generation. The report branch does
// not ask for text.
ItemParts PartsOf(HWND hwnd, State& s, int index) {
  ItemParts p = {};
  RECT area = ItemArea(hwnd, s);
  UINT view = ViewOf(hwnd);
  int stateWidth = StateImageWidth(s);
  if (view == LVS_REPORT) {
    int row = RowHeight(hwnd, s);
    int top = area.top + index * row - s.origin;
    int left = -s.originX;
    int right = std::max(left + ColumnLeft(s, (int)s.columns.size()), (int)area.right);
    p.bounds = RECT{left, top, right, top + row};
    int x = left;
    // Indent is counted in small-image widths: 2 levels of 16 pixels shift the images and label by
    // 32. Without small images it has no effect.
    if (index >= 0 && index < (int)s.items.size()) x += s.items[(size_t)index].indent * SmallImageWidth(s);
    p.stateIcon = RECT{x, top, x + stateWidth, top + row};
    x += stateWidth;
    p.icon = RECT{x, top, x + SmallImageWidth(s), top + row};
    int firstRight = left + (s.columns.empty() ? right - left : s.columns[0].width);
    // If the first column is narrower than the images, the label gets zero width instead of a
    // negative one.
    p.label = RECT{p.icon.right, top, std::max((int)p.icon.right, firstRight), top + row};
    return p;
  }
  SIZE cell = CellSize(hwnd, s);
  int perLine = CellsPerLine(hwnd, s);
  int line = index / perLine, place = index % perLine;
  int x, y;
  if (ColumnsAcross(hwnd)) {
    x = area.left + line * cell.cx - s.origin;
    y = area.top + place * cell.cy;
  } else {
    x = area.left + place * cell.cx;
    y = area.top + line * cell.cy - s.origin;
  }
  std::string text = index >= 0 && index < (int)s.items.size() ? CellText(hwnd, s, index, 0) : std::string();
  int textWidth = TextWidth(hwnd, s, text) + 2 * kLabelPad;
  if (view == LVS_ICON) {
    SIZE icon = IconSize(s.normalImages);
    if (icon.cx == 0) icon = SIZE{32, 32};
    int iconLeft = x + (cell.cx - icon.cx) / 2;
    p.icon = RECT{iconLeft, y + 2, iconLeft + icon.cx, y + 2 + icon.cy};
    p.stateIcon = RECT{iconLeft - stateWidth, p.icon.bottom - IconSize(s.stateImages).cy, iconLeft, p.icon.bottom};
    // The cap leaves a pixel free on each side of the cell, so long labels of neighbours do not
    // touch.
    int width = std::min(textWidth, (int)cell.cx - 2);
    int labelLeft = x + (cell.cx - width) / 2;
    int fontHeight = FontHeight(hwnd, s);
    p.label = RECT{labelLeft, p.icon.bottom + 2, labelLeft + width, p.icon.bottom + 4 + fontHeight};
    p.bounds = RECT{x, y, x + cell.cx, p.label.bottom};
    return p;
  }
  p.stateIcon = RECT{x, y, x + stateWidth, y + cell.cy};
  p.icon = RECT{x + stateWidth, y, x + stateWidth + SmallImageWidth(s), y + cell.cy};
  int cellRight = x + cell.cx - kCellMargin;
  // The label hugs its text but stops kCellMargin short of the next cell. The bounds end with it,
  // so they can be narrower than the cell.
  p.label = RECT{p.icon.right, y, std::max((int)p.icon.right, std::min((int)p.icon.right + textWidth, cellRight)),
                 y + cell.cy};
  p.bounds = RECT{x, y, p.label.right, y + cell.cy};
  return p;
}

void Paint(HWND hwnd, State& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  COLORREF back = s.backColor != CLR_INVALID && s.backColor != CLR_NONE ? s.backColor : GetSysColor(COLOR_WINDOW);
  COLORREF fore = s.textColor != CLR_INVALID ? s.textColor : GetSysColor(COLOR_WINDOWTEXT);
  // The header is a child of its own; only the area below it is ours.
  RECT area = ItemArea(hwnd, s);
  // Without this clip, a first row that is partly scrolled off would draw over the header.
  IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
  zk::controls::FillSolid(hdc, area, back);
  HGDIOBJ oldFont = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  int first = 0, last = -1;
  VisibleRange(hwnd, s, &first, &last);
  bool ownerDraw = ViewOf(hwnd) == LVS_REPORT && (StyleOf(hwnd) & LVS_OWNERDRAWFIXED);
  unsigned generation = s.generation;
  // The range was computed for the old items, so painting stops as soon as a callback changes
  // them.
  for (int i = first; i <= last && s.generation == generation && i < (int)s.items.size(); ++i) {
    if (ownerDraw)
      OwnerDrawRow(hwnd, s, hdc, i);
    else
      DrawItem(hwnd, s, hdc, i, back, fore);
    // An owner-drawing parent may leave its own font in the DC, so ours is selected again before
    // the next row.
    SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  }
  SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

}  // namespace zk::controls::listview
