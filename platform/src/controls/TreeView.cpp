// "SysTreeView32": items, selection, expansion, label editing and input.
//
// Selections and expansions are offered first (TVN_SELCHANGING,
// TVN_ITEMEXPANDING: a non-zero answer refuses) and reported after
// (TVN_SELCHANGED, TVN_ITEMEXPANDED). An item is expanded only when it has
// real children once its parent has heard TVN_ITEMEXPANDING, so a parent
// that fills children on demand does it there, and a parent that shows a
// button without children decides itself what a click means (NM_CLICK).
// A label is edited in a child "Edit" window over the label; Enter keeps
// the text, Esc or losing the focus ends it as the Win32 control does
// (Esc cancels, the focus keeps), and TVN_ENDLABELEDIT's answer decides
// whether the new text is taken.
#include "controls/TreeView.h"

#include <algorithm>
#include <cstdlib>

#include "controls/CommonControlLook.h"
#include "controls/ControlState.h"
#include "controls/StandardControls.h"

namespace zk::controls::tree {
namespace {

// The few edit-control names the label editor needs; the edit control's
// own header defines the same values.
#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080u
#endif
#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1u
#endif
#ifndef EN_KILLFOCUS
#define EN_KILLFOCUS 0x0200u
#endif

// Runs from the button's release to the opening of the label editor. It lasts the double-click
// time, so that a second click can still turn the pair into a double click.
const UINT_PTR kEditTimer = 1;
const int kEditId = 1;  // the label editor's control id
// The longest label kept, applied when an item is set and when an edit is taken over.
const int kMaxText = 1024;

// Copies an item into a notification structure. Apart from the text, the fields are filled
// whatever the mask says; mask only tells the receiver which ones to read, and a caller that sends
// text sets pszText itself.
void FillItem(HWND hwnd, State& s, Item& item, TVITEMA* out, UINT mask) {
  out->mask = mask | TVIF_HANDLE;
  out->hItem = (HTREEITEM)item.self;
  out->state = item.state;
  out->stateMask = 0xFFFFu;
  out->iImage = item.image;
  out->iSelectedImage = item.selectedImage;
  out->cChildren = item.childrenCount;
  out->lParam = item.param;
  (void)hwnd;
  (void)s;
}

LRESULT Notify(HWND hwnd, UINT code, NMHDR* hdr) { return zk::controls::NotifyParent(hwnd, code, hdr); }

// Sends a tree notification and returns the parent's answer. A null item leaves its half of the
// structure zero. The parent may insert, delete or select during the call, so callers must find
// their items again by handle afterwards.
LRESULT NotifyTree(HWND hwnd, State& s, UINT code, UINT action, Item* oldItem, Item* newItem) {
  NMTREEVIEWA nm = {};
  nm.action = action;
  if (oldItem) FillItem(hwnd, s, *oldItem, &nm.itemOld, TVIF_STATE | TVIF_PARAM);
  if (newItem) FillItem(hwnd, s, *newItem, &nm.itemNew, TVIF_STATE | TVIF_PARAM);
  // The position belonging to the message being handled is in screen coordinates, signed for
  // monitors left of or above the main one, and is converted to the tree's own.
  DWORD pos = GetMessagePos();
  nm.ptDrag = POINT{(short)LOWORD(pos), (short)HIWORD(pos)};
  ScreenToClient(hwnd, &nm.ptDrag);
  return Notify(hwnd, code, &nm.hdr);
}

void Redraw(HWND hwnd, State& s) {
  BuildRows(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Counts rows that fit completely: a client height of 105 with rows of 16 gives 6.
int VisibleCount(HWND hwnd, const State& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  int h = ItemHeight(hwnd, s);
  return h > 0 ? (client.bottom - client.top) / h : 0;
}

// Brings topRow into range and sets the scroll bar to match. Callers may therefore store any
// topRow first and rely on this to clamp it.
void UpdateScrollBar(HWND hwnd, State& s) {
  int visible = VisibleCount(hwnd, s);
  int rows = (int)s.rows.size();
  // The last full page limits scrolling: 20 rows with 6 visible give 14. The bar agrees, because
  // with nMax 19 and a page of 6 its highest position is 19 - 6 + 1 = 14.
  int maxTop = std::max(0, rows - visible);
  if (s.topRow > maxTop) s.topRow = maxTop;
  if (s.topRow < 0) s.topRow = 0;
  bool need = rows > visible && visible > 0;
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = need ? rows - 1 : 0;
  si.nPage = need ? (UINT)visible : 0;
  si.nPos = need ? s.topRow : 0;
  bool shown = (GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL) != 0;
  // Showing or hiding the bar changes the client area and so brings a WM_SIZE that leads back
  // here. Acting only on a difference keeps that from repeating.
  if (need != shown) ShowScrollBar(hwnd, SB_VERT, need);
  if (need) SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// To be called after any change to items, expansion or row height. The rows come first, because
// the scroll bar is computed from their number.
void Reshape(HWND hwnd, State& s) {
  Redraw(hwnd, s);
  UpdateScrollBar(hwnd, s);
}

// Accepts a row out of range, as the scrolling code passes it, and repaints only if the clamped
// result differs from the old one.
void SetTopRow(HWND hwnd, State& s, int row) {
  int old = s.topRow;
  s.topRow = row;
  UpdateScrollBar(hwnd, s);
  if (s.topRow != old) InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls just as far as needed. With 6 visible rows from row 10 on, asking for row 20 makes 15
// the top row, so 20 becomes the last one. An item inside a closed branch has no row and is left
// alone.
void ScrollIntoView(HWND hwnd, State& s, Handle h) {
  int row = RowOf(s, h);
  if (row < 0) return;
  int visible = std::max(1, VisibleCount(hwnd, s));
  if (row < s.topRow)
    SetTopRow(hwnd, s, row);
  else if (row >= s.topRow + visible)
    SetTopRow(hwnd, s, row - visible + 1);
}

// Climbs from h through its parents. The walk ends at a top-level item, because Find gives null
// for the root. An item is not its own ancestor.
bool IsAncestor(State& s, Handle ancestor, Handle h) {
  for (Item* it = Find(s, h); it; it = Find(s, it->parent))
    if (it->parent == ancestor) return true;
  return false;
}

// Declared early because Select and Expand call each other: selecting opens the ancestors, and
// closing a branch may move the selection.
bool Expand(HWND hwnd, State& s, Item& item, UINT code, UINT action);

// Moves the selection to h, or clears it when h is 0. Returns false if h is unknown, if the parent
// refuses, or if h vanished while the parent was asked. Pointers are fetched again by handle after
// each step that notifies.
bool Select(HWND hwnd, State& s, Handle h, UINT action) {
  // Selecting the same item again brings it into view but sends no notifications.
  if (h == s.selected) {
    if (h) ScrollIntoView(hwnd, s, h);
    return true;
  }
  Item* next = h ? Find(s, h) : nullptr;
  if (h && !next) return false;
  Item* old = Find(s, s.selected);
  Handle before = s.selected;
  if (NotifyTree(hwnd, s, TVN_SELCHANGING, action, old, next)) return false;
  // The notification may have deleted either item.
  old = Find(s, before);
  // The new item is checked once more, so that the selection is not set to an item the parent has
  // just deleted.
  next = h ? Find(s, h) : nullptr;
  if (h && !next) return false;
  if (old) old->state &= ~TVIS_SELECTED;
  if (next) next->state |= TVIS_SELECTED;
  s.selected = h;
  // The selection is always on a row: its ancestors open.
  if (next) {
    // Gathered from the inside out and opened in reverse, outermost first. Handles are kept, not
    // pointers, since each Expand notifies the parent and the items may change in between.
    std::vector<Handle> closed;
    for (Item* up = Find(s, next->parent); up; up = Find(s, up->parent))
      if (!(up->state & TVIS_EXPANDED)) closed.push_back(up->self);
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
      if (Item* up = Find(s, *it)) Expand(hwnd, s, *up, TVE_EXPAND, TVC_UNKNOWN);
  }
  // The rows have to be current before ScrollIntoView can find the item among them.
  Reshape(hwnd, s);
  if (h) ScrollIntoView(hwnd, s, h);
  // Opening the ancestors may have changed the tree again, so both items are fetched anew for the
  // final report.
  old = Find(s, before);
  next = h ? Find(s, h) : nullptr;
  NotifyTree(hwnd, s, TVN_SELCHANGED, action, old, next);
  return true;
}

// Opens, closes or toggles an item. Opening succeeds at once for an open item, while closing a
// closed one returns false. The handle is saved first, because target may be gone after any call
// that notifies.
bool Expand(HWND hwnd, State& s, Item& target, UINT code, UINT action) {
  Handle h = target.self;
  // The low two bits hold the action; the rest of code are extra flags such as TVE_COLLAPSERESET.
  UINT what = code & 0x3u;
  bool expanded = (target.state & TVIS_EXPANDED) != 0;
  if (what == TVE_TOGGLE) what = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (what == TVE_EXPAND) {
    if (expanded) return true;
    if (!HasChildren(hwnd, s, target)) return false;
    Item* asked = Find(s, h);  // the parent was asked; the item may be gone
    if (!asked) return false;
    if (NotifyTree(hwnd, s, TVN_ITEMEXPANDING, TVE_EXPAND, nullptr, asked)) return false;
    Item* item = Find(s, h);
    // Tested after TVN_ITEMEXPANDING, not before it, since that is where a parent adds children on
    // demand.
    if (!item || item->children.empty()) return false;  // nothing came to show
    item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    Reshape(hwnd, s);
    if ((item = Find(s, h))) NotifyTree(hwnd, s, TVN_ITEMEXPANDED, TVE_EXPAND, nullptr, item);
    return true;
  }
  if (what != TVE_COLLAPSE) return false;
  if (!expanded) {
    if (code & TVE_COLLAPSERESET) target.state &= ~TVIS_EXPANDEDONCE;
    return false;
  }
  if (NotifyTree(hwnd, s, TVN_ITEMEXPANDING, TVE_COLLAPSE, nullptr, &target)) return false;
  // Asked for again because the parent may have deleted the item while hearing that it is about to
  // close.
  Item* item = Find(s, h);
  if (!item) return false;
  item->state &= ~TVIS_EXPANDED;
  if (code & TVE_COLLAPSERESET) item->state &= ~TVIS_EXPANDEDONCE;
  Reshape(hwnd, s);
  // A selection inside the closed branch moves up to it.
  if (s.selected && IsAncestor(s, h, s.selected)) Select(hwnd, s, h, action);
  if ((item = Find(s, h))) NotifyTree(hwnd, s, TVN_ITEMEXPANDED, TVE_COLLAPSE, nullptr, item);
  return true;
}

// Copies just the fields the caller's mask names and leaves the others as they are. It sends no
// notification and does not redraw, so its callers follow it with Reshape.
template <typename TvItem>
void ApplyItem(Item& item, const TvItem& in, bool wide) {
  if (in.mask & TVIF_TEXT) {
    // The pointer value -1 marks a text the parent supplies on demand, so it is compared and not
    // read. Such an item stores an empty text, and so does one with a null pointer.
    item.textCallback = in.pszText == (decltype(in.pszText))(intptr_t)-1;
    if (item.textCallback || !in.pszText)
      item.text.clear();
    else
      item.text = wide ? zk::controls::Narrow((const WCHAR*)in.pszText) : std::string((const char*)in.pszText);
    if (item.text.size() > (size_t)kMaxText) item.text.resize((size_t)kMaxText);
  }
  if (in.mask & TVIF_STATE) {
    // Selection is the control's own; the state bits are set through it.
    UINT mask = in.stateMask & ~(UINT)TVIS_SELECTED;
    // Only the masked bits change: a state of 0x1020 with the mask 0xF000 and the new state 0x2000
    // becomes 0x2020, so the expanded bit 0x20 survives.
    item.state = (item.state & ~mask) | (in.state & mask);
  }
  if (in.mask & TVIF_IMAGE) item.image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) item.selectedImage = in.iSelectedImage;
  if (in.mask & TVIF_CHILDREN) item.childrenCount = in.cChildren;
  if (in.mask & TVIF_PARAM) item.param = in.lParam;
}

// Answers the fields in the caller's mask and fails if the item does not exist.
template <typename TvItem>
BOOL ReadItem(HWND hwnd, State& s, TvItem* out, bool wide) {
  Item* item = Find(s, (Handle)out->hItem);
  if (!item) return FALSE;
  if (out->mask & TVIF_TEXT) {
    std::string text = DisplayText(hwnd, s, *item);
    // Getting the text of a callback item can reach the parent, which may delete the item, so it
    // is looked up again before its other fields are read.
    if ((item = Find(s, (Handle)out->hItem)) == nullptr) return FALSE;
    if (out->pszText && out->pszText != (decltype(out->pszText))(intptr_t)-1)
      zk::controls::CopyOut(text, out->pszText, out->cchTextMax, wide);
  }
  if (out->mask & TVIF_STATE) out->state = item->state & out->stateMask;
  if (out->mask & TVIF_IMAGE) out->iImage = item->image;
  if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = item->selectedImage;
  if (out->mask & TVIF_CHILDREN) out->cChildren = item->childrenCount;
  if (out->mask & TVIF_PARAM) out->lParam = item->param;
  return TRUE;
}

// Orders texts by bytes with A to Z folded to lower case: "Apple" equals "apple", and "ab" comes
// before "abc". Letters beyond ASCII are not folded.
int CompareFolded(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Read as unsigned, so that bytes from 0x80 up sort after the ASCII letters instead of before
    // them.
    int x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Unlike Find, this gives the hidden root record for 0 or kRoot, so top-level items can be handled
// like the children of any other item.
Item* ParentRecord(State& s, Handle parent) {
  if (parent == 0 || parent == kRoot) return &s.items[kRoot];
  return Find(s, parent);
}

// Adds an item and returns its handle, or 0 if the parent or the item to insert after is not
// found. The new item is filled completely before it is linked, so a failure leaves the tree as it
// was.
template <typename Insert>
LRESULT InsertItem(HWND hwnd, State& s, const Insert* in, bool wide) {
  if (!in) return 0;
  Item* parent = ParentRecord(s, (Handle)in->hParent);
  if (!parent) return 0;
  Handle after = (Handle)in->hInsertAfter;
  Item item;
  item.self = s.nextHandle++;
  item.parent = parent->self;
  ApplyItem(item, in->item, wide);
  std::vector<Handle>& list = parent->children;
  size_t at = list.size();
  if (after == (Handle)TVI_FIRST) {
    at = 0;
  } else if (after == (Handle)TVI_SORT) {
    // Goes before the first sibling with a greater text, so equal texts keep their order of
    // insertion: "Banana" between "apple" and "pear" lands at 1. This relies on the siblings being
    // sorted already; callback items compare as empty texts.
    at = 0;
    while (at < list.size()) {
      const Item* other = Find(s, list[at]);
      if (other && CompareFolded(other->text, item.text) > 0) break;
      ++at;
    }
  } else if (after != (Handle)TVI_LAST && after != 0) {
    auto found = std::find(list.begin(), list.end(), after);
    if (found == list.end()) return 0;  // not a child of this parent
    at = (size_t)(found - list.begin()) + 1;
  }
  if ((GetWindowLongA(hwnd, GWL_STYLE) & TVS_CHECKBOXES) && !(item.state & TVIS_STATEIMAGEMASK))
    item.state |= INDEXTOSTATEIMAGEMASK(1);
  Handle h = item.self;
  // Linked in two places: the parent's list holds the order and s.items holds the record. Both
  // must be in place before Reshape looks at the tree.
  list.insert(list.begin() + (long)at, h);
  s.items[h] = item;
  Reshape(hwnd, s);
  return (LRESULT)h;
}

// Lists a branch with the children ahead of their parent. DeleteItem reports in this order, so a
// parent item is still there while its children are announced. The root itself is left out.
void CollectSubtree(State& s, Handle h, std::vector<Handle>* out) {
  Item* item = h == kRoot ? &s.items[kRoot] : Find(s, h);
  if (!item) return;
  for (Handle child : item->children) CollectSubtree(s, child, out);
  if (h != kRoot) out->push_back(h);
}

// Declared early because deleting an item has to end an edit of its label first.
void EndEdit(HWND hwnd, State& s, bool cancel);

// Deletes a whole branch, or all items for 0 or the root. The steps depend on their order: end the
// edit, choose the next selection while the siblings are still linked, notify while the records
// exist, then unlink and erase.
BOOL DeleteItem(HWND hwnd, State& s, Handle h) {
  if (h == 0) h = kRoot;
  if (h != kRoot && !Find(s, h)) return FALSE;
  std::vector<Handle> doomed;
  CollectSubtree(s, h, &doomed);
  // The edit is cancelled while its item still exists, because EndEdit sends TVN_ENDLABELEDIT only
  // for an item it can find.
  if (s.editItem && std::find(doomed.begin(), doomed.end(), s.editItem) != doomed.end()) EndEdit(hwnd, s, true);
  // Where the selection goes when it is deleted: the next sibling, else
  // the previous one, else the parent.
  Handle newSelection = s.selected;
  if (s.selected && std::find(doomed.begin(), doomed.end(), s.selected) != doomed.end()) {
    // The choice is made around the top of the deleted branch, even if the selection lay deeper.
    // Among A, B and C, deleting B gives C and deleting C gives B; an only child gives its parent.
    newSelection = 0;
    if (h != kRoot) {
      Item* top = Find(s, h);
      Item* parent = top ? ParentRecord(s, top->parent) : nullptr;
      if (parent) {
        auto& list = parent->children;
        auto at = std::find(list.begin(), list.end(), h);
        if (at != list.end() && at + 1 != list.end())
          newSelection = *(at + 1);
        else if (at != list.end() && at != list.begin())
          newSelection = *(at - 1);
        else if (parent->self != kRoot)
          newSelection = parent->self;
      }
    }
  }
  for (Handle d : doomed) {
    // An earlier notification in this loop may have led the parent to delete items itself, so each
    // one is looked up anew.
    Item* item = Find(s, d);
    if (!item) continue;
    NotifyTree(hwnd, s, TVN_DELETEITEM, 0, item, nullptr);
  }
  // Unlink the top of the branch, then forget every record.
  if (h == kRoot) {
    s.items[kRoot].children.clear();
  } else if (Item* top = Find(s, h)) {
    if (Item* parent = ParentRecord(s, top->parent)) {
      auto& list = parent->children;
      list.erase(std::remove(list.begin(), list.end(), h), list.end());
    }
  }
  for (Handle d : doomed) s.items.erase(d);
  // Handles kept elsewhere in the state are cleared if their item went, so that nothing acts on
  // them later.
  if (s.dropHighlight && !Find(s, s.dropHighlight)) s.dropHighlight = 0;
  if (s.pendingEdit && !Find(s, s.pendingEdit)) s.pendingEdit = 0;
  bool selectionGone = s.selected && !Find(s, s.selected);
  // Cleared before Reshape and Select, so that Select starts from no selection and does not report
  // the deleted item as the old one.
  if (selectionGone) s.selected = 0;
  Reshape(hwnd, s);
  if (selectionGone && newSelection && Find(s, newSelection)) Select(hwnd, s, newSelection, TVC_UNKNOWN);
  return TRUE;
}

// Follows one relation from an item and returns 0 where there is none. The codes in the first
// switch need no existing item; the second switch needs one, as every relation in it starts from
// h.
Handle NextItem(HWND hwnd, State& s, UINT code, Handle h) {
  switch (code) {
    case TVGN_ROOT: {
      auto& top = s.items[kRoot].children;
      return top.empty() ? 0 : top.front();
    }
    case TVGN_CARET: return s.selected;
    case TVGN_DROPHILITE: return s.dropHighlight;
    // The visible codes refer to rows, which also exist for items scrolled out of view; only this
    // one depends on the scroll position.
    case TVGN_FIRSTVISIBLE: return s.topRow < (int)s.rows.size() ? s.rows[(size_t)s.topRow].item : 0;
    case TVGN_LASTVISIBLE: return s.rows.empty() ? 0 : s.rows.back().item;
    case TVGN_CHILD: {
      // For 0 or the root this gives the first top-level item, the same as TVGN_ROOT.
      Item* item = (h == 0 || h == kRoot) ? &s.items[kRoot] : Find(s, h);
      return item && !item->children.empty() ? item->children.front() : 0;
    }
    default: break;
  }
  Item* item = Find(s, h);
  if (!item) return 0;
  switch (code) {
    // The root record is internal, so a top-level item reports no parent.
    case TVGN_PARENT: return item->parent == kRoot ? 0 : item->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      Item* parent = ParentRecord(s, item->parent);
      if (!parent) return 0;
      auto& list = parent->children;
      auto at = std::find(list.begin(), list.end(), h);
      if (at == list.end()) return 0;
      if (code == TVGN_NEXT) return at + 1 == list.end() ? 0 : *(at + 1);
      return at == list.begin() ? 0 : *(at - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // Steps along the rows, so from the last child of an open branch it goes on to whatever
      // follows that branch.
      int row = RowOf(s, h);
      if (row < 0) return 0;
      row += code == TVGN_NEXTVISIBLE ? 1 : -1;
      return row >= 0 && row < (int)s.rows.size() ? s.rows[(size_t)row].item : 0;
    }
    default: return 0;
  }
  (void)hwnd;
}

// Fills in the item and the part of its row at a client point. Outside the client area the
// direction flags can combine, for example above and to the left, and no item is given.
void HitTest(HWND hwnd, State& s, TVHITTESTINFO* info) {
  RECT client;
  GetClientRect(hwnd, &client);
  POINT p = info->pt;
  info->hItem = 0;
  info->flags = 0;
  if (p.y < 0) info->flags |= TVHT_ABOVE;
  if (p.y >= client.bottom) info->flags |= TVHT_BELOW;
  if (p.x < 0) info->flags |= TVHT_TOLEFT;
  if (p.x >= client.right) info->flags |= TVHT_TORIGHT;
  if (info->flags) return;
  int h = ItemHeight(hwnd, s);
  // With topRow 3 and rows of 16, y = 40 gives row 3 + 2 = 5. A row height of zero falls back to
  // the top row instead of dividing by it.
  int row = s.topRow + (h > 0 ? p.y / h : 0);
  if (row < 0 || row >= (int)s.rows.size()) {
    info->flags = TVHT_NOWHERE;
    return;
  }
  RowParts parts = PartsOf(hwnd, s, row);
  info->hItem = (HTREEITEM)s.rows[(size_t)row].item;
  // The small parts are tested first and the first hit wins; indent and right are what remains on
  // either side of the label.
  if (PtInRect(&parts.button, p))
    info->flags = TVHT_ONITEMBUTTON;
  else if (PtInRect(&parts.stateIcon, p))
    info->flags = TVHT_ONITEMSTATEICON;
  else if (PtInRect(&parts.icon, p))
    info->flags = TVHT_ONITEMICON;
  else if (PtInRect(&parts.label, p))
    info->flags = TVHT_ONITEMLABEL;
  else if (p.x < parts.label.left)
    info->flags = TVHT_ONITEMINDENT;
  else
    info->flags = TVHT_ONITEMRIGHT;
}

// ---- Label editing --------------------------------------------------------

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND tree = GetParent(edit);
  State* s = tree ? StateOf(tree) : nullptr;
  // The editor's original procedure is kept in the tree's state and is valid only while s.edit is
  // this window. Outside that time messages go to the default procedure.
  WNDPROC base = s && s->edit == edit ? s->editProc : nullptr;
  if (!base) return DefWindowProcA(edit, message, wParam, lParam);
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    // wParam tells TVM_ENDEDITLABELNOW whether to cancel: 0 for Enter, 1 for Esc. The call
    // destroys this window, so nothing may be passed on to it afterwards.
    SendMessageA(tree, TVM_ENDEDITLABELNOW, wParam == VK_ESCAPE, 0);
    return 0;
  }
  // The characters belonging to Enter and Esc are swallowed as well, so the edit control does not
  // get them.
  if (message == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
  // Claims all keys, because a dialog would otherwise take Enter and Esc for its default and
  // cancel buttons.
  if (message == WM_GETDLGCODE) return CallWindowProcA(base, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
  return CallWindowProcA(base, edit, message, wParam, lParam);
}

// Opens the editor over an item's label and returns its window, or 0 if the item has no row, the
// window cannot be created or the parent refuses. An edit already running is finished first and
// its text offered to the parent.
HWND BeginEdit(HWND hwnd, State& s, Handle h) {
  if (s.edit) EndEdit(hwnd, s, false);
  Item* item = Find(s, h);
  if (!item) return 0;
  ScrollIntoView(hwnd, s, h);
  int row = RowOf(s, h);
  // ScrollIntoView does not open closed ancestors, so an item inside a closed branch has no place
  // for an editor.
  if (row < 0) return 0;
  RowParts parts = PartsOf(hwnd, s, row);
  RECT client;
  GetClientRect(hwnd, &client);
  // Leaves 40 pixels to type in beyond the label and makes the editor at least 60 wide, within the
  // client area: a label from 50 to 80 gives a right edge of 120, one from 50 to 60 gives 110.
  int right = std::max(parts.label.right + 40, parts.label.left + 60);
  if (right > client.right) right = client.right;
  std::string text = DisplayText(hwnd, s, *item);
  // The editor exists, hidden, while the parent hears TVN_BEGINLABELEDIT,
  // so that it can take the editor over (TVM_GETEDITCONTROL) or limit it.
  HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE);
  HWND edit = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, parts.label.left,
                              parts.label.top, right - parts.label.left, parts.label.bottom - parts.label.top,
                              hwnd, (HMENU)(intptr_t)kEditId, instance, nullptr);
  if (!edit) return 0;
  s.edit = edit;
  s.editItem = h;
  // EditProc works only if s.edit is already this window, so the handle is stored first and the
  // old procedure kept for it to call.
  s.editProc = (WNDPROC)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)EditProc);
  SendMessageA(edit, WM_SETFONT, (WPARAM)zk::controls::FontOrDefault(s.font), 0);
  NMTVDISPINFOA info = {};
  FillItem(hwnd, s, *item, &info.item, TVIF_TEXT | TVIF_STATE | TVIF_PARAM);
  info.item.pszText = (LPSTR)text.c_str();
  info.item.cchTextMax = (int)text.size() + 1;
  const bool refused = Notify(hwnd, TVN_BEGINLABELEDIT, &info.hdr) != 0;
  // The parent may have ended the edit, deleted the item or the tree.
  if (!IsWindow(hwnd) || s.edit != edit) return 0;
  if (refused || !Find(s, h)) {
    // The editor goes without an end notification: no edit began.
    SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)s.editProc);
    // The fields are cleared before the window is destroyed, so that a focus message it sends
    // while going does not start EndEdit.
    s.edit = 0;
    s.editItem = 0;
    s.editProc = nullptr;
    DestroyWindow(edit);
    return 0;
  }
  SendMessageA(edit, EM_SETSEL, 0, -1);
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  return edit;
}

// Finishes the edit: reads the text, asks the parent, stores the text if it agrees, and only then
// takes the editor down. Enter, Esc, loss of focus, a click in the tree, deletion and destruction
// all end here.
void EndEdit(HWND hwnd, State& s, bool cancel) {
  // Both the notification and the removal of the window can take the focus from the editor, and
  // the EN_KILLFOCUS that follows leads back here; ending stops that second run.
  if (!s.edit || s.ending) return;
  s.ending = true;
  HWND edit = s.edit;
  Handle h = s.editItem;
  std::string text;
  int length = GetWindowTextLengthA(edit);
  if (length > 0) {
    std::vector<char> buffer((size_t)length + 1);
    GetWindowTextA(edit, buffer.data(), length + 1);
    text.assign(buffer.data());
  }
  if (Item* item = Find(s, h)) {
    NMTVDISPINFOA info = {};
    FillItem(hwnd, s, *item, &info.item, TVIF_TEXT | TVIF_STATE | TVIF_PARAM);
    // A null text tells the parent that the edit was cancelled; an emptied label arrives as a
    // valid pointer to an empty string.
    info.item.pszText = cancel ? nullptr : (LPSTR)text.c_str();
    info.item.cchTextMax = cancel ? 0 : (int)text.size() + 1;
    LRESULT keep = Notify(hwnd, TVN_ENDLABELEDIT, &info.hdr);
    if (keep && !cancel) {
      // Fetched again, as the parent may have deleted the item while answering. An accepted text
      // also ends the callback state, or the typed text would not be the one in use.
      if ((item = Find(s, h))) {
        item->text = text.substr(0, (size_t)kMaxText);
        item->textCallback = false;
      }
    }
  }
  // Asked before the window goes. The tree takes the focus only if the editor still had it; when
  // the user has moved to another window, the focus stays there.
  bool hadFocus = GetFocus() == edit;
  SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)s.editProc);
  s.edit = 0;
  s.editItem = 0;
  s.editProc = nullptr;
  DestroyWindow(edit);
  if (hadFocus && IsWindow(hwnd)) SetFocus(hwnd);
  s.ending = false;
  if (IsWindow(hwnd)) Reshape(hwnd, s);
}

// ---- Input ----------------------------------------------------------------

POINT PointOf(LPARAM lParam) { return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}; }

// The box is a state image number in bits 12 to 15, 1 for unchecked and 2 for checked: 0x1000
// becomes 0x2000 and the other way round. An item with number 0 has no box and is left alone.
void ToggleCheck(HWND hwnd, State& s, Item& item) {
  UINT image = (item.state & TVIS_STATEIMAGEMASK) >> 12;
  if (image == 0) return;
  UINT next = image == 2 ? 1 : 2;
  item.state = (item.state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(next);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Starts a drag once the pointer has moved far enough from the press that ButtonDown recorded. It
// reports the drag and leaves the rest to the parent.
void MouseMove(HWND hwnd, State& s, WPARAM keys, POINT p) {
  if (!s.dragItem) return;
  // The button came up where the tree did not see it, so this move is not a drag.
  if (!(keys & MK_LBUTTON)) {
    s.dragItem = 0;
    return;
  }
  int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
  if (dx <= 0) dx = 4;
  if (dy <= 0) dy = 4;
  // The distance must be exceeded in one direction: with a limit of 4, a shift of 4 pixels is
  // still a click and 5 is a drag.
  if (std::abs(p.x - s.dragStart.x) <= dx && std::abs(p.y - s.dragStart.y) <= dy) return;
  Item* item = Find(s, s.dragItem);
  // Cleared before the notification, so one press gives at most one drag.
  s.dragItem = 0;
  if (!item) return;
  // A drag is no click: the label edit it might have started is off.
  KillTimer(hwnd, kEditTimer);
  s.pendingEdit = 0;
  NMTREEVIEWA nm = {};
  nm.action = TVC_BYMOUSE;
  FillItem(hwnd, s, *item, &nm.itemNew, TVIF_STATE | TVIF_PARAM);
  // The parent gets the point where the button went down, not the present one, since that is where
  // the item was grabbed.
  nm.ptDrag = s.dragStart;
  Notify(hwnd, TVN_BEGINDRAGA, &nm.hdr);
}

// Decides from the part under the pointer whether to toggle, check or select. Ending an edit and
// taking the focus come before the hit test, because both notify the parent and can change the
// rows.
void ButtonDown(HWND hwnd, State& s, POINT p) {
  s.dragItem = 0;
  if (s.edit) EndEdit(hwnd, s, false);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  TVHITTESTINFO hit = {};
  hit.pt = p;
  HitTest(hwnd, s, &hit);
  Item* item = Find(s, (Handle)hit.hItem);
  s.pendingEdit = 0;
  if (!item) return;
  Handle h = item->self;
  if (hit.flags & TVHT_ONITEMBUTTON) {
    Expand(hwnd, s, *item, TVE_TOGGLE, TVC_BYMOUSE);
  } else if ((hit.flags & TVHT_ONITEMSTATEICON) && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_CHECKBOXES)) {
    ToggleCheck(hwnd, s, *item);
  } else if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) {
    if (!(GetWindowLongA(hwnd, GWL_STYLE) & TVS_DISABLEDRAGDROP)) {
      // Remembered before Select, which notifies. The handle may be out of date by the time
      // MouseMove uses it, so it is looked up there.
      s.dragItem = h;
      s.dragStart = p;
    }
    // Read before Select changes it: only a click on the label of an item already selected asks
    // for an edit. The first click selects, and the wait begins when the button is released.
    bool wasSelected = s.selected == h;
    Select(hwnd, s, h, TVC_BYMOUSE);
    if (wasSelected && (hit.flags & TVHT_ONITEMLABEL) && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_EDITLABELS))
      s.pendingEdit = h;
  } else if (GetWindowLongA(hwnd, GWL_STYLE) & TVS_FULLROWSELECT) {
    Select(hwnd, s, h, TVC_BYMOUSE);
  }
}

// The parent hears the key first and its answer does not stop the handling below. Rows and
// selection are read after that, since the parent may have changed them.
void KeyDown(HWND hwnd, State& s, WPARAM key) {
  NMTVKEYDOWN nk = {};
  nk.wVKey = (WORD)key;
  Notify(hwnd, TVN_KEYDOWN, &nk.hdr);
  if (s.rows.empty()) return;
  int row = RowOf(s, s.selected);
  int last = (int)s.rows.size() - 1;
  // One row less than fits, so a page step keeps one row in common: with 6 visible rows it moves
  // by 5.
  int page = std::max(1, VisibleCount(hwnd, s) - 1);
  // Steps past either end stop at the first or last row, so the key cases need no range checks of
  // their own.
  auto go = [&](int r) {
    r = std::max(0, std::min(last, r));
    Select(hwnd, s, s.rows[(size_t)r].item, TVC_BYKEYBOARD);
  };
  Item* item = Find(s, s.selected);
  switch (key) {
    case VK_UP: go(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: go(row < 0 ? 0 : row + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(last); break;
    case VK_PRIOR: go(row < 0 ? 0 : row - page); break;
    case VK_NEXT: go(row < 0 ? 0 : row + page); break;
    case VK_LEFT:
      if (!item) break;
      // Left closes an open item first and moves to the parent on the next press; Right mirrors
      // this by opening and then entering the first child.
      if (item->state & TVIS_EXPANDED)
        Expand(hwnd, s, *item, TVE_COLLAPSE, TVC_BYKEYBOARD);
      else if (item->parent != kRoot)
        Select(hwnd, s, item->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (!item) break;
      if (!(item->state & TVIS_EXPANDED))
        Expand(hwnd, s, *item, TVE_EXPAND, TVC_BYKEYBOARD);
      else if (!item->children.empty())
        Select(hwnd, s, item->children.front(), TVC_BYKEYBOARD);
      break;
    case VK_ADD:
      if (item) Expand(hwnd, s, *item, TVE_EXPAND, TVC_BYKEYBOARD);
      break;
    case VK_SUBTRACT:
      if (item) Expand(hwnd, s, *item, TVE_COLLAPSE, TVC_BYKEYBOARD);
      break;
    case VK_SPACE:
      if (item && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_CHECKBOXES)) ToggleCheck(hwnd, s, *item);
      break;
    case VK_F2:
      if (item && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_EDITLABELS)) BeginEdit(hwnd, s, item->self);
      break;
    default: break;
  }
}

LRESULT SimpleNotify(HWND hwnd, UINT code) {
  NMHDR hdr = {};
  return Notify(hwnd, code, &hdr);
}

// Creates the state on WM_NCCREATE and frees it on WM_NCDESTROY. The cases mostly hand over to the
// functions above; what they add themselves is timer handling, range checks and the repaint that a
// change needs.
LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  State* sp = StateOf(hwnd);
  if (!sp) {
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    sp = new State;
    // The root record must exist from the start: inserting, deleting and counting all rely on it
    // being there.
    sp->items[kRoot].self = kRoot;
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)sp);
  }
  State& s = *sp;
  switch (message) {
    case WM_NCDESTROY:
      return FreeState(hwnd, sp, message, wParam, lParam);
    case WM_DESTROY:
      // Done here because the parent of a window being destroyed gets WM_DESTROY before its
      // children go, so the editor can still be ended in order.
      if (s.edit) EndEdit(hwnd, s, true);
      return 0;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      UpdateScrollBar(hwnd, s);
      return 0;
    case WM_SETFONT:
      s.font = (HFONT)wParam;
      Reshape(hwnd, s);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s.font;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s.focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      SimpleNotify(hwnd, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      SimpleNotify(hwnd, NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, s, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, s, wParam, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      s.dragItem = 0;
      // The wait starts at release, so that a press which turns into a drag, and so clears
      // pendingEdit, opens no editor.
      if (s.pendingEdit) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
      SimpleNotify(hwnd, NM_CLICK);
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The first click of the pair may have started the wait for an edit, which a double click
      // must not lead to.
      KillTimer(hwnd, kEditTimer);
      s.pendingEdit = 0;
      // A non-zero answer means the parent has dealt with the double click itself, so the item is
      // not toggled.
      if (SimpleNotify(hwnd, NM_DBLCLK)) return 0;
      TVHITTESTINFO hit = {};
      hit.pt = PointOf(lParam);
      HitTest(hwnd, s, &hit);
      if (Item* item = Find(s, (Handle)hit.hItem))
        if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) Expand(hwnd, s, *item, TVE_TOGGLE, TVC_BYMOUSE);
      return 0;
    }
    case WM_RBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_RBUTTONUP:
      SimpleNotify(hwnd, NM_RCLICK);
      return 0;
    case WM_TIMER:
      if (wParam == kEditTimer) {
        KillTimer(hwnd, kEditTimer);
        Handle h = s.pendingEdit;
        s.pendingEdit = 0;
        // The selection may have moved during the wait; an editor is opened only if the clicked
        // item is still the selected one.
        if (h && h == s.selected) BeginEdit(hwnd, s, h);
      }
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, wParam);
      return 0;
    case WM_VSCROLL: {
      int visible = std::max(1, VisibleCount(hwnd, s));
      int top = s.topRow;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= visible; break;
        case SB_PAGEDOWN: top += visible; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = (short)HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        // One past the last row is enough here, because SetTopRow clamps to the last full page, as
        // it does for the line and page steps.
        case SB_BOTTOM: top = (int)s.rows.size(); break;
        default: break;
      }
      SetTopRow(hwnd, s, top);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Three rows for each notch, with a positive delta scrolling up: 120 is one notch and takes
      // topRow from 10 to 7.
      int notches = (short)HIWORD(wParam) / WHEEL_DELTA;
      SetTopRow(hwnd, s, s.topRow - 3 * notches);
      return 0;
    }
    case WM_COMMAND:
      // With no edit running s.edit is 0 and would match a command without a control handle, hence
      // the extra test.
      if ((HWND)lParam == s.edit && s.edit && HIWORD(wParam) == EN_KILLFOCUS) EndEdit(hwnd, s, false);
      return 0;
    case TVM_INSERTITEMA:
      return InsertItem(hwnd, s, (const TVINSERTSTRUCTA*)lParam, false);
    case TVM_INSERTITEMW:
      return InsertItem(hwnd, s, (const TVINSERTSTRUCTW*)lParam, true);
    case TVM_DELETEITEM:
      return DeleteItem(hwnd, s, (Handle)lParam);
    case TVM_GETITEMA:
      return lParam ? ReadItem(hwnd, s, (TVITEMA*)lParam, false) : FALSE;
    case TVM_GETITEMW:
      return lParam ? ReadItem(hwnd, s, (TVITEMW*)lParam, true) : FALSE;
    case TVM_SETITEMA:
    case TVM_SETITEMW: {
      if (!lParam) return FALSE;
      Handle h = message == TVM_SETITEMA ? (Handle)((TVITEMA*)lParam)->hItem : (Handle)((TVITEMW*)lParam)->hItem;
      Item* item = Find(s, h);
      if (!item) return FALSE;
      if (message == TVM_SETITEMA)
        ApplyItem(*item, *(const TVITEMA*)lParam, false);
      else
        ApplyItem(*item, *(const TVITEMW*)lParam, true);
      // Text, images or the expanded bit may have changed, so the rows are rebuilt and not just
      // repainted.
      Reshape(hwnd, s);
      return TRUE;
    }
    case TVM_GETCOUNT:
      // The root record is stored among the items but is not counted.
      return (LRESULT)(s.items.size() - 1);
    case TVM_GETNEXTITEM:
      return (LRESULT)NextItem(hwnd, s, (UINT)wParam, (Handle)lParam);
    case TVM_EXPAND: {
      Item* item = Find(s, (Handle)lParam);
      return item ? Expand(hwnd, s, *item, (UINT)wParam, TVC_UNKNOWN) : FALSE;
    }
    case TVM_SELECTITEM: {
      Handle h = (Handle)lParam;
      // A handle of 0 is let through because it clears the selection or the drop highlight.
      if (h && !Find(s, h)) return FALSE;
      if (wParam == TVGN_CARET) return Select(hwnd, s, h, TVC_UNKNOWN);
      if (wParam == TVGN_DROPHILITE) {
        // The old mark is removed before the new one is set, so that marking the same item again
        // leaves it marked.
        if (Item* old = Find(s, s.dropHighlight)) old->state &= ~TVIS_DROPHILITED;
        s.dropHighlight = h;
        if (Item* now = Find(s, h)) now->state |= TVIS_DROPHILITED;
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
      }
      if (wParam == TVGN_FIRSTVISIBLE) {
        int row = RowOf(s, h);
        if (row < 0) return FALSE;
        SetTopRow(hwnd, s, row);
        return TRUE;
      }
      return FALSE;
    }
    case TVM_ENSUREVISIBLE: {
      Item* item = Find(s, (Handle)lParam);
      if (!item) return FALSE;
      Handle h = item->self;
      // Opens the closed ancestors from the outermost inwards, as Select does, and keeps handles
      // because each step notifies the parent.
      std::vector<Handle> closed;
      for (Item* up = Find(s, item->parent); up; up = Find(s, up->parent))
        if (!(up->state & TVIS_EXPANDED)) closed.push_back(up->self);
      for (auto it = closed.rbegin(); it != closed.rend(); ++it)
        if (Item* up = Find(s, *it)) Expand(hwnd, s, *up, TVE_EXPAND, TVC_UNKNOWN);
      ScrollIntoView(hwnd, s, h);
      // False when the item still has no row, for instance because the parent refused to open one
      // of its ancestors.
      return RowOf(s, h) >= 0;
    }
    case TVM_HITTEST: {
      auto* info = (TVHITTESTINFO*)lParam;
      if (!info) return 0;
      HitTest(hwnd, s, info);
      return (LRESULT)info->hItem;
    }
    case TVM_GETITEMRECT: {
      if (!lParam) return FALSE;
      // The message passes the item's handle in the first bytes of the RECT that receives the
      // answer, so it must be read before the result is written.
      Handle h = *(const Handle*)lParam;
      if (!Find(s, h)) return FALSE;
      int row = RowOf(s, h);
      if (row < 0) return FALSE;
      RowParts parts = PartsOf(hwnd, s, row);
      *(RECT*)lParam = wParam ? parts.label : parts.row;
      return TRUE;
    }
    case TVM_GETINDENT:
      return s.indent;
    case TVM_SETINDENT:
      // The indent cannot go below half the row height: with rows of 16 the least is 8.
      s.indent = std::max(ItemHeight(hwnd, s) / 2, (int)wParam);
      Reshape(hwnd, s);
      return 0;
    case TVM_GETITEMHEIGHT:
      return ItemHeight(hwnd, s);
    case TVM_SETITEMHEIGHT: {
      int old = ItemHeight(hwnd, s);
      // Anything below 1, such as -1, is stored as 0. The height returned is the one in use before
      // the change.
      s.itemHeight = (int)(short)wParam < 1 ? 0 : (int)(short)wParam;
      Reshape(hwnd, s);
      return old;
    }
    case TVM_GETVISIBLECOUNT:
      return VisibleCount(hwnd, s);
    case TVM_SETIMAGELIST: {
      // An unknown list kind leaves slot null and changes nothing. The earlier list is handed back
      // to the caller and not destroyed here.
      HIMAGELIST* slot = wParam == TVSIL_STATE ? &s.stateImages : wParam == TVSIL_NORMAL ? &s.normalImages : nullptr;
      if (!slot) return 0;
      HIMAGELIST old = *slot;
      *slot = (HIMAGELIST)lParam;
      Reshape(hwnd, s);
      return (LRESULT)old;
    }
    case TVM_GETIMAGELIST:
      return (LRESULT)(wParam == TVSIL_STATE ? s.stateImages : wParam == TVSIL_NORMAL ? s.normalImages : 0);
    case TVM_SETBKCOLOR: {
      COLORREF old = s.backColor;
      s.backColor = (COLORREF)lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)old;
    }
    case TVM_SETTEXTCOLOR: {
      COLORREF old = s.textColor;
      s.textColor = (COLORREF)lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)old;
    }
    case TVM_GETBKCOLOR:
      return (LRESULT)s.backColor;
    case TVM_GETTEXTCOLOR:
      return (LRESULT)s.textColor;
    case TVM_EDITLABELA:
      return (LRESULT)BeginEdit(hwnd, s, (Handle)lParam);
    case TVM_GETEDITCONTROL:
      return (LRESULT)s.edit;
    case TVM_ENDEDITLABELNOW:
      if (!s.edit) return FALSE;
      EndEdit(hwnd, s, wParam != 0);
      return TRUE;
    case WM_STYLECHANGED:
      if (wParam == (WPARAM)GWL_STYLE) {
        // Turning check boxes on gives every item an unchecked box.
        auto* change = (const STYLESTRUCT*)lParam;
        if ((change->styleNew & TVS_CHECKBOXES) && !(change->styleOld & TVS_CHECKBOXES))
          for (auto& [h, item] : s.items)
            if (h != kRoot && !(item.state & TVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
        Reshape(hwnd, s);
      }
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Registers the class while static objects are initialised. CS_DBLCLKS is needed for
// WM_LBUTTONDBLCLK to arrive at all, and the extra bytes hold the State pointer.
const bool kTreeAdded = zk::controls::AddStandardClass(
    {WC_TREEVIEWA, TreeProc, CS_DBLCLKS | CS_GLOBALCLASS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace

// Null until WM_NCCREATE has stored the pointer, a case TreeProc and EditProc both test for.
State* StateOf(HWND hwnd) { return (State*)GetWindowLongPtrA(hwnd, 0); }

// Gives null for 0 and for the root as well as for unknown handles. Walks up the parents end on
// that, and code that needs the root record uses ParentRecord or s.items directly.
Item* Find(State& s, Handle h) {
  if (h == 0 || h == kRoot) return nullptr;
  auto it = s.items.find(h);
  return it == s.items.end() ? nullptr : &it->second;
}

}  // namespace zk::controls::tree
