// The tree view's geometry and painting.
//
// A row is one item height tall. From the left: one indent column per
// level (plus one for the top level with TVS_LINESATROOT and lines or
// buttons), the last of which holds the item's button and line joint; then
// the state image (a check box with TVS_CHECKBOXES), the item's image, and
// the label: the text with 2 pixels on each side. Lines are grey, buttons
// 9 x 9 boxes with a minus or plus, the selection the highlight colours
// (only while focused, or always with TVS_SHOWSELALWAYS). The parent may
// recolour each item through NM_CUSTOMDRAW.
#include <algorithm>

#include "controls/CommonControlLook.h"
#include "controls/TreeView.h"

namespace zk::controls::tree {
namespace {

// Flattens the nested items into a list of visible rows, works out the rectangles of each row's
// parts and draws them. BuildRows fills s.rows from the expanded items; RowOf, PartsOf and Paint
// then work on that list, so it has to be rebuilt after items are added, removed, expanded or
// collapsed. PartsOf supplies the rectangles Paint draws into. Label texts and child counts may be
// asked of the parent window while all this runs, and its code may change the tree, so Paint looks
// its item up again after such questions.
const int kLabelPad = 2;
const int kIconGap = 3;
const int kCheckBox = 13;
const COLORREF kLineColor = RGB(128, 128, 128);

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

int RootColumn(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  return (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)) ? 1 : 0;
}

// The x where an item's content starts, which is also the right edge of its button column. With an
// indent of 19, a root column and level 2 it is (2 + 1) * 19 = 57.
int ContentLeft(HWND hwnd, const State& s, int level) { return (level + RootColumn(hwnd)) * s.indent; }

void AddRows(State& s, Handle parent, int level) {
  auto found = s.items.find(parent);
  if (found == s.items.end()) return;
  for (Handle h : found->second.children) {
    s.rows.push_back({h, level});
    const Item& child = s.items[h];
    // Descending right after the item is pushed puts its children directly below it; children of a
    // collapsed item get no row.
    if (child.state & TVIS_EXPANDED) AddRows(s, h, level + 1);
  }
}

// Compares with the last child of the parent, so no search through the siblings is needed. For a
// top-level item the parent is the kRoot entry, which must exist in s.items.
bool HasNextSibling(State& s, const Item& item) {
  auto parent = s.items.find(item.parent);
  if (parent == s.items.end()) return false;
  const auto& list = parent->second.children;
  return !list.empty() && list.back() != item.self;
}

void DrawCheckBox(HDC hdc, int left, int mid, bool checked) {
  // The box is 13 pixels tall with its middle on mid: for mid 50 it runs from 44 up to, but not
  // including, 57.
  RECT box{left, mid - kCheckBox / 2, left + kCheckBox, mid - kCheckBox / 2 + kCheckBox};
  zk::controls::FillSolid(hdc, box, GetSysColor(COLOR_WINDOW));
  zk::controls::SunkenEdge(hdc, box);
  if (!checked) return;
  // A check mark of 7 columns, 3 pixels tall each.
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  int x0 = box.left + 3, y0 = box.top + 5;
  for (int i = 0; i < 7; ++i) {
    // The column tops lie 0, 1, 2, 3, 2, 1, 0 pixels below y0, which makes a V with its lowest
    // point in the middle column.
    int y = i < 3 ? y0 + i : y0 + 4 - i + 2;
    zk::controls::FillSolid(hdc, {x0 + i, y, x0 + i + 1, y + 3}, ink);
  }
}

void DrawButton(HDC hdc, int centerX, int mid, bool expanded) {
  // The right and bottom edges are exclusive, hence + 5 against - 4 for 9 pixels centred on the
  // joint.
  RECT box{centerX - 4, mid - 4, centerX + 5, mid + 5};
  zk::controls::FillSolid(hdc, box, GetSysColor(COLOR_WINDOW));
  zk::controls::Ring(hdc, box, kLineColor, kLineColor);
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  zk::controls::FillSolid(hdc, {centerX - 2, mid, centerX + 3, mid + 1}, ink);
  if (!expanded) zk::controls::FillSolid(hdc, {centerX, mid - 2, centerX + 1, mid + 3}, ink);
}

void DrawLines(HWND hwnd, HDC hdc, State& s, const Row& row, const RECT& r) {
  int root = RootColumn(hwnd);
  int mid = (r.top + r.bottom) / 2;
  Item& item = s.items[row.item];
  // The lines of the ancestors that have siblings below.
  int level = row.level - 1;
  // Climbs the parents and levels in step. An ancestor's line crosses this row only if that
  // ancestor has a sibling further down. The column test skips a level 0 ancestor when there is no
  // root column, as it has no line to continue.
  for (Handle up = item.parent; up != kRoot && level >= 0; --level) {
    Item& a = s.items[up];
    if (level + root >= 1 && HasNextSibling(s, a)) {
      int x = ContentLeft(hwnd, s, level) - s.indent / 2;
      zk::controls::FillSolid(hdc, {x, r.top, x + 1, r.bottom}, kLineColor);
    }
    up = a.parent;
  }
  // A top-level row without a root column has no place for a joint.
  if (row.level + root < 1) return;
  int x = ContentLeft(hwnd, s, row.level) - s.indent / 2;
  // Only the very first top-level item has nothing above to connect to, so its line starts at the
  // middle; a first child deeper down still joins its parent's row.
  bool first = item.parent == kRoot && !s.items[kRoot].children.empty() && s.items[kRoot].children.front() == item.self;
  int top = first ? mid : r.top;
  // The last sibling ends in an L, the others in a T. In a row from 32 to 48 the last one's line
  // covers 32 to 40 and stops.
  int bottom = HasNextSibling(s, item) ? r.bottom : mid + 1;
  zk::controls::FillSolid(hdc, {x, top, x + 1, bottom}, kLineColor);
  zk::controls::FillSolid(hdc, {x, mid, ContentLeft(hwnd, s, row.level), mid + 1}, kLineColor);
}

}  // namespace

// A height set in s.itemHeight wins. Otherwise the font height plus 3 is used, raised to the
// taller image list: a font of 13 gives 16, and 32 pixel images make it 32.
int ItemHeight(HWND hwnd, const State& s) {
  if (s.itemHeight > 0) return s.itemHeight;
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  TEXTMETRICA tm = {};
  GetTextMetricsA(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  int height = tm.tmHeight + 3;
  int cx = 0, cy = 0;
  if (s.normalImages && ImageList_GetIconSize(s.normalImages, &cx, &cy)) height = std::max(height, cy);
  if (s.stateImages && ImageList_GetIconSize(s.stateImages, &cx, &cy)) height = std::max(height, cy);
  return height;
}

// The root itself gets no row; its children start at level 0. Row indices obtained before this
// call may mean other items afterwards.
void BuildRows(HWND hwnd, State& s) {
  s.rows.clear();
  AddRows(s, kRoot, 0);
  (void)hwnd;
}

// Returns -1 for an item without a row, such as one below a collapsed parent.
int RowOf(const State& s, Handle h) {
  for (size_t i = 0; i < s.rows.size(); ++i)
    if (s.rows[i].item == h) return (int)i;
  return -1;
}

// Real children or a positive count answer at once; the parent is asked only for
// I_CHILDRENCALLBACK. Its answer is not stored, so it is asked again each time, and no answer
// leaves cChildren at 0, meaning no children.
bool HasChildren(HWND hwnd, State& s, Item& item) {
  if (!item.children.empty() || item.childrenCount > 0) return true;
  if (item.childrenCount != I_CHILDRENCALLBACK) return false;
  NMTVDISPINFOA info = {};
  info.item.mask = TVIF_CHILDREN;
  info.item.hItem = (HTREEITEM)item.self;
  info.item.state = item.state;
  info.item.lParam = item.param;
  zk::controls::NotifyParent(hwnd, TVN_GETDISPINFOA, &info.hdr);
  return info.item.cChildren > 0;
}

int ImageWidth(const State& s) {
  int cx = 0, cy = 0;
  if (!s.normalImages || !ImageList_GetIconSize(s.normalImages, &cx, &cy)) return 0;
  return cx;
}

// The width of a state image list takes precedence and gets no gap; the drawn check box takes 13 +
// 3 = 16. Zero means there is no such column.
int StateImageWidth(HWND hwnd, const State& s) {
  int cx = 0, cy = 0;
  if (s.stateImages && ImageList_GetIconSize(s.stateImages, &cx, &cy)) return cx;
  return (StyleOf(hwnd) & TVS_CHECKBOXES) ? kCheckBox + kIconGap : 0;
}

int LevelOffset(HWND hwnd, int level, const State& s) { return ContentLeft(hwnd, s, level); }

// The caller owns the returned font and must delete it. On failure the result is 0, and the
// callers here use the normal font instead.
HFONT BoldFont(HFONT base) {
  LOGFONTA lf = {};
  if (!GetObjectA(zk::controls::FontOrDefault(base), sizeof lf, &lf)) return 0;
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&lf);
}

std::string DisplayText(HWND hwnd, State& s, Item& item) {
  if (!item.textCallback) return item.text;
  NMTVDISPINFOA info = {};
  char buffer[260] = "";
  info.item.mask = TVIF_TEXT;
  info.item.hItem = (HTREEITEM)item.self;
  info.item.state = item.state;
  info.item.lParam = item.param;
  info.item.pszText = buffer;
  info.item.cchTextMax = (int)sizeof buffer;
  zk::controls::NotifyParent(hwnd, TVN_GETDISPINFOA, &info.hdr);
  // Ends the text even if the parent filled all 260 bytes.
  buffer[sizeof buffer - 1] = 0;
  // The parent may point at a text of its own instead of filling the buffer.
  if (info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKA) return std::string(info.item.pszText).substr(0, 1024);
  return buffer;
  (void)s;
}

int LabelWidth(HWND hwnd, const State& s, const Item& item) {
  State& state = const_cast<State&>(s);
  std::string text = DisplayText(hwnd, state, const_cast<Item&>(item));
  HDC hdc = GetDC(hwnd);
  // Bold text is usually wider, so it must be measured in the font Paint draws it with, or the
  // label rectangle would not fit.
  HFONT bold = (item.state & TVIS_BOLD) ? BoldFont(s.font) : 0;
  HGDIOBJ old = SelectObject(hdc, bold ? bold : zk::controls::FontOrDefault(s.font));
  SIZE size = {};
  GetTextExtentPoint32A(hdc, text.c_str(), (int)text.size(), &size);
  SelectObject(hdc, old);
  // The old font is selected back first, because a font must not be deleted while a DC still has
  // it selected.
  if (bold) DeleteObject(bold);
  ReleaseDC(hwnd, hdc);
  return size.cx + 2 * kLabelPad;
}

// Gives client coordinates; rowIndex must be a valid index into s.rows. Parts the row does not
// have stay empty, which callers detect by right not being greater than left.
RowParts PartsOf(HWND hwnd, State& s, int rowIndex) {
  RowParts p = {};
  RECT client;
  GetClientRect(hwnd, &client);
  int h = ItemHeight(hwnd, s);
  const Row& row = s.rows[(size_t)rowIndex];
  Item& item = s.items[row.item];
  // With a row height of 16 and topRow 3, row 5 starts at 32; rows scrolled off above get a
  // negative top.
  int top = (rowIndex - s.topRow) * h;
  p.row = RECT{0, top, client.right, top + h};
  // Example with indent 19, a root column, level 1, check boxes and 16 pixel images: content
  // starts at 38, the button takes 19 to 38, the check box 38 to 54, the image 54 to 70, and the
  // label starts at 73.
  int x = ContentLeft(hwnd, s, row.level);
  if (row.level + RootColumn(hwnd) >= 1 && (StyleOf(hwnd) & TVS_HASBUTTONS) && HasChildren(hwnd, s, item))
    p.button = RECT{x - s.indent, top, x, top + h};
  int stateWidth = StateImageWidth(hwnd, s);
  if (stateWidth && (item.state & TVIS_STATEIMAGEMASK)) p.stateIcon = RECT{x, top, x + stateWidth, top + h};
  // The width is skipped even if this item shows no state image, so that labels of one level line
  // up.
  x += stateWidth;
  int imageWidth = ImageWidth(s);
  if (imageWidth) {
    p.icon = RECT{x, top, x + imageWidth, top + h};
    x += imageWidth + kIconGap;
  }
  p.label = RECT{x, top, x + LabelWidth(hwnd, s, item), top + h};
  return p;
}

void Paint(HWND hwnd, State& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  COLORREF back = s.backColor != CLR_INVALID ? s.backColor : GetSysColor(COLOR_WINDOW);
  COLORREF fore = s.textColor != CLR_INVALID ? s.textColor : GetSysColor(COLOR_WINDOWTEXT);
  zk::controls::FillSolid(hdc, client, back);
  HFONT font = zk::controls::FontOrDefault(s.font);
  HFONT bold = BoldFont(s.font);
  HGDIOBJ oldFont = SelectObject(hdc, font);

  NMCUSTOMDRAW pre = {};
  pre.dwDrawStage = CDDS_PREPAINT;
  pre.hdc = hdc;
  pre.rc = client;
  // This answer steers the whole paint: whether rows are drawn at all, whether the parent is asked
  // for each item, and whether it is told at the end.
  LRESULT asked = zk::controls::NotifyParent(hwnd, NM_CUSTOMDRAW, &pre.hdr);
  DWORD style = StyleOf(hwnd);
  int h = ItemHeight(hwnd, s);
  // The rows may change while the parent answers; paint from a copy.
  std::vector<Row> rows = s.rows;
  for (int r = s.topRow; !(asked & CDRF_SKIPDEFAULT) && r < (int)rows.size(); ++r) {
    // A partly visible last row is still drawn: with rows of 16 and a client height of 40, the one
    // at 32 is painted and the one at 48 ends the loop.
    if ((r - s.topRow) * h >= client.bottom) break;
    // PartsOf reads the live list, so painting ends as soon as that list no longer has the same
    // item at this index.
    if (r >= (int)s.rows.size() || s.rows[(size_t)r].item != rows[(size_t)r].item) break;
    const Row row = rows[(size_t)r];
    Item* item = Find(s, row.item);
    if (!item) break;
    RowParts parts = PartsOf(hwnd, s, r);
    bool selected = (item->self == s.selected && (s.focused || (style & TVS_SHOWSELALWAYS))) ||
                    (item->state & TVIS_DROPHILITED);
    NMTVCUSTOMDRAW cd = {};
    // These are only proposals: the parent may overwrite both colours in cd during the
    // notification, and the label is drawn with what is left there.
    cd.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fore;
    cd.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : back;
    cd.iLevel = row.level;
    LRESULT itemAnswer = 0;
    if (asked & CDRF_NOTIFYITEMDRAW) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.hdc = hdc;
      cd.nmcd.rc = parts.row;
      cd.nmcd.dwItemSpec = (DWORD_PTR)item->self;
      cd.nmcd.uItemState = (item->self == s.selected ? CDIS_SELECTED : 0) |
                           (item->self == s.selected && s.focused ? CDIS_FOCUS : 0);
      cd.nmcd.lItemlParam = item->param;
      itemAnswer = zk::controls::NotifyParent(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
      // The parent may have deleted the item while answering, so the old pointer must not be used
      // again.
      if (!(item = Find(s, row.item))) break;
    }
    if (itemAnswer & CDRF_SKIPDEFAULT) continue;
    int mid = (parts.row.top + parts.row.bottom) / 2;
    if (style & TVS_HASLINES) DrawLines(hwnd, hdc, s, row, parts.row);
    // Comes after the lines, so that the filled box covers the joint beneath it.
    if (parts.button.right > parts.button.left)
      DrawButton(hdc, (parts.button.left + parts.button.right) / 2, mid, (item->state & TVIS_EXPANDED) != 0);
    // The state image number sits in bits 12 to 15: 0x2000 gives 2, the checked box, and 0 means
    // no state image.
    UINT stateImage = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    if (stateImage && parts.stateIcon.right > parts.stateIcon.left) {
      int cx = 0, cy = 0;
      if (s.stateImages && ImageList_GetIconSize(s.stateImages, &cx, &cy))
        ImageList_Draw(s.stateImages, (int)stateImage, hdc, parts.stateIcon.left, mid - cy / 2, ILD_TRANSPARENT);
      else
        DrawCheckBox(hdc, parts.stateIcon.left, mid, stateImage == 2);
    }
    if (parts.icon.right > parts.icon.left && s.normalImages) {
      int index = item->self == s.selected ? item->selectedImage : item->image;
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s.normalImages, &cx, &cy);
      // An index outside the list draws nothing, but the label keeps its place since the column is
      // already reserved.
      if (index >= 0 && index < ImageList_GetImageCount(s.normalImages))
        ImageList_Draw(s.normalImages, index, hdc, parts.icon.left, mid - cy / 2, ILD_TRANSPARENT);
    }
    if (item->self == s.editItem && s.edit) continue;  // the editor covers the label
    std::string text = DisplayText(hwnd, s, *item);
    if (!(item = Find(s, row.item))) break;
    // The client area already has the back colour, so only a different label background needs
    // filling.
    if (cd.clrTextBk != back) zk::controls::FillSolid(hdc, parts.label, cd.clrTextBk);
    SelectObject(hdc, (item->state & TVIS_BOLD) && bold ? bold : font);
    SetTextColor(hdc, cd.clrText);
    SetBkMode(hdc, TRANSPARENT);
    RECT textRect{parts.label.left + kLabelPad, parts.label.top, parts.label.right, parts.label.bottom};
    DrawTextA(hdc, text.c_str(), (int)text.size(), &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item->self == s.selected && s.focused) DrawFocusRect(hdc, &parts.label);
  }
  if (asked & CDRF_NOTIFYPOSTPAINT) {
    // Copying pre gives the closing notice the same DC and rectangle as the opening one.
    NMCUSTOMDRAW post = pre;
    post.dwDrawStage = CDDS_POSTPAINT;
    zk::controls::NotifyParent(hwnd, NM_CUSTOMDRAW, &post.hdr);
  }
  SelectObject(hdc, oldFont);
  // Possible only now that the DC has its first font back.
  if (bold) DeleteObject(bold);
  EndPaint(hwnd, &ps);
}

}  // namespace zk::controls::tree
