/*
 * Turns a native tree view into a control of script windows: descriptions and item objects become
 * styles, images and items, and are read back from them. The control's notifications enter at
 * OnChildNotify, which posts a private message to the tree; WindowProc takes it later, stores the
 * item and tells the parent, so the parent hears of it after the control has finished its own
 * step. Work done under a BusyScope is meant to stay silent, as PostNotification checks busy.
 * Image indexes share one rule: the picture of an open item, its twin, lies imageCount places
 * behind the plain one.
 */
#include "TreeControl.h"

#include <string.h>

#include "FrmWND.h"
#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "Processor.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

// Registered when the extension is linked: a tree description becomes a
// GTree.
struct TreeRegistration {
  TreeRegistration() { RegisterItemMaker("FrmTree", GTree::Make); }
} registration;

// TVS_SHOWSELALWAYS keeps the selected item marked while the tree lacks the focus.
const DWORD kTreeBaseStyle = WS_BORDER | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
const int kMaxItemText = 255;

void SetBoolMember(Variable& object, const char* name, bool value) {
  if (Variable* field = GUIMember(object, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

void SetEmptyVectorMember(Variable& object, const char* name) {
  if (Variable* field = GUIMember(object, name)) {
    field->Clear();
    field->Init(ZV_VECTOR, static_cast<int32_t>(0));
  }
}

// A flag of a GTreeItem: a boolean, anything else error 73 and off.
bool StrictFlag(Variable& object, const char* name) {
  Variable* field = GUIMember(object, name);
  const Variable* value = field ? &GUIDesignated(*field) : nullptr;
  // A missing member leaves value null and ends in the same error as a value of the wrong type.
  if (value && value->GetType() == ZV_BOOLEAN) return value->GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, name);
  return false;
}

// The texts of a vector of names; nothing for a value that is no vector.
std::vector<std::string> NamesOf(Variable* value) {
  std::vector<std::string> names;
  if (!value) return names;
  Variable& target = GUIDesignated(*value);
  if (target.GetType() != ZV_VECTOR) return names;
  for (int32_t i = 0; i < target.GetDim(); ++i) {
    string_t<char> text;
    const char* name = GetStrArg(text, target.GetArray()[i]);
    // A name that yields no text is kept as an empty one, so that the later names keep their
    // positions; items refer to images by position.
    names.push_back(name ? name : "");
  }
  return names;
}

}  // namespace

// ---------------------------------------------------------------- label editor

LRESULT GTreeLabelEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // DLGC_WANTALLKEYS makes a dialog's key handling hand Return and Escape to the editor. Without
  // it they could press a default button or close the dialog before the test below sees them.
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS | DLGC_HASSETSEL;
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    // Ending the edit takes the editor away; nothing of it is used after.
    HWND tree = ::GetParent(m_hWnd);
    ::SendMessageA(tree, TVM_ENDEDITLABELNOW, wParam == VK_ESCAPE ? TRUE : FALSE, 0);
    return 0;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- life

GTree::GTree()
    : notifyItem(0), clickX(0), clickY(0), images(0), imageCount(0), busy(0), stretchImages(0) {
  SetWnd(this);
}

// The joined script object keeps its association, now naming a tree that
// has gone, so that its methods report that instead of reaching freed
// memory.
GTree::~GTree() {
  Variable* joined = GetZelkObject();
  ZObject* object = joined ? joined->GetZObject() : nullptr;
  // The association is changed only while it still names this tree; an object joined to something
  // else in the meantime is left alone.
  if (object && object->GetAssID() == AssociationOf(this)) object->SetAssID(kGoneControl);
  // The edit window must stop using labelEdit's window procedure before this member is destroyed.
  if (labelEdit.m_hWnd) labelEdit.UnsubclassWindow();
  // A tree view does not delete its normal image list, so the list is released here.
  if (images) ImageList_Destroy(images);
  images = 0;
}

GControl* GTree::Make() { return new GTree; }

// A window's controls go with it: the tree too, so that nothing is left
// behind once its window has gone.
void GTree::PostNcDestroy() { delete this; }

int32_t GTree::AssociationOf(const GTree* tree) {
  // The pointer is turned into a CWnd pointer first, because FromAssociation reads the number back
  // as one; with several base classes the address of that part can differ from that of the GTree.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(static_cast<const CWnd*>(tree)));
}

GTree* GTree::FromAssociation(int32_t association) {
  if (association == 0 || association == kGoneControl) return nullptr;
  // The step through uint32_t keeps an address of 0x80000000 or above, stored as a negative
  // number, from being sign-extended. The dynamic_cast then yields null for a window of another
  // class.
  return dynamic_cast<GTree*>(reinterpret_cast<CWnd*>(static_cast<uintptr_t>(static_cast<uint32_t>(association))));
}

// ---------------------------------------------------------------- slots

const char* GTree::GetWndClassName() { return WC_TREEVIEWA; }

const char* GTree::GetFrmClassName() { return "FrmTree"; }

void GTree::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  Variable* stretch = GUIMember(description, "ToStretchImage");
  // An empty value means stretching is on, and that default is written into the description itself
  // before it is read below.
  if (stretch && GUIDesignated(*stretch).GetType() == ZV_EMPTY) stretch->SetBool(1);
  stretchImages = GUIReadBool(description, "ToStretchImage");
}

// A tree has no window text.
const char* GTree::GetRscText(string_t<char>&, Variable&) { return nullptr; }

DWORD GTree::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description) | kTreeBaseStyle;
  if (GUIReadBool(description, "HasLines")) style |= TVS_HASLINES;
  if (GUIReadBool(description, "HasExpandButtons")) style |= TVS_HASBUTTONS;
  // The flag is the reverse of the style: a tree that is not read-only gets editable labels.
  // HasChecks is left to InitFromRsc.
  if (!GUIReadBool(description, "IsReadOnly")) style |= TVS_EDITLABELS;
  return style;
}

void GTree::InitFromRsc(Variable& description) {
  // The tree view sets up its check boxes properly when this style is added to an existing window,
  // so it is not among the creation styles.
  if (GUIReadBool(description, "HasChecks")) ModifyStyle(0, TVS_CHECKBOXES);
  // An empty indent keeps the control's own default.
  if (Variable* indent = GUIMember(description, "Indent"))
    if (GUIDesignated(*indent).GetType() != ZV_EMPTY) SetIndent(static_cast<UINT>(GetNumberArg(*indent)));
  std::string libName;
  // The library name comes from the script object of the parent window; it stays empty when the
  // parent is no GFrmWnd or has no LibName.
  if (GFrmWnd* window = dynamic_cast<GFrmWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
    if (Variable* object = window->ItemScriptObject())
      if (Variable* lib = GUIMember(*object, "LibName")) {
        string_t<char> text;
        if (const char* name = GetStrArg(text, *lib)) libName = name;
      }
  SetImages(NamesOf(GUIMember(description, "ImageList")), NamesOf(GUIMember(description, "ExpandImageList")),
            libName);
}

void GTree::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  // Before the window exists just the base class's part of the description is filled in.
  if (!m_hWnd) return;
  const DWORD style = GetStyle();
  SetBoolMember(description, "HasLines", (style & TVS_HASLINES) != 0);
  SetBoolMember(description, "HasExpandButtons", (style & TVS_HASBUTTONS) != 0);
  SetBoolMember(description, "HasChecks", (style & TVS_CHECKBOXES) != 0);
  SetBoolMember(description, "IsReadOnly", (style & TVS_EDITLABELS) == 0);
  if (Variable* indent = GUIMember(description, "Indent")) {
    indent->Clear();
    *indent = static_cast<int32_t>(GetIndent());
  }
  // The tree keeps no names of its images.
  SetEmptyVectorMember(description, "ImageList");
  // A tree made again from this description starts without images, since empty lists make
  // SetImages attach none.
  SetEmptyVectorMember(description, "ExpandImageList");
  SetBoolMember(description, "ToStretchImage", stretchImages != 0);
}

// ---------------------------------------------------------------- images

bool GTree::SetImages(const std::vector<std::string>& names, const std::vector<std::string>& twins,
                      const std::string& libName) {
  return SetImages(names, twins, [&libName](const std::string& name) { return GetIconFromList(name, libName); });
}

bool GTree::SetImages(const std::vector<std::string>& names, const std::vector<std::string>& twins,
                      const TreeIconLoader& load) {
  // With a count of 0 ApplyTwin leaves every index as it is, so a load that fails below cannot
  // lead to shifted indexes.
  imageCount = 0;
  if (names.empty()) {
    // The control merely lets go of the list here; the handle in images is released by the next
    // load or by the destructor.
    SetImageList(0, TVSIL_NORMAL);
    return true;
  }
  // The control lets go of the old list before it is deleted.
  SetImageList(0, TVSIL_NORMAL);
  if (images) ImageList_Destroy(images);
  images = 0;
  const int size = GetItemHeight();
  COLORREF mask = GetBgColor();
  // A tree without a background colour of its own uses the button face colour as the mask.
  if (mask == kNoColor) mask = ::GetSysColor(COLOR_BTNFACE);
  std::string failed;
  images = MakeTreeImageList(TreeImageNames(names, twins), size, stretchImages != 0, mask, load, failed);
  if (!images) {
    GUI_ERROR(GUI_CANT_LOAD_RES, failed.c_str());
    return false;
  }
  SetImageList(images, TVSIL_NORMAL);
  // Twins are not counted. With three names the plain images are 0 to 2 and their twins 3 to 5.
  imageCount = static_cast<int>(names.size());
  return true;
}

int GTree::ShownImage(HTREEITEM item) const {
  int image = kNoTreeImage, selected = kNoTreeImage;
  // A failed query and an item without an image give the same answer, so callers need one test.
  if (!GetItemImage(item, image, selected)) return kNoTreeImage;
  return image;
}

void GTree::ApplyTwin(HTREEITEM item, bool expanded) {
  const int index = ShownImage(item);
  if (index == kNoTreeImage) return;
  int next = index;
  // With imageCount 3, opening an item that shows image 1 gives 4, and closing it gives 1 again.
  // An item already showing 4 when it opens, or 1 when it closes, keeps its image.
  if (expanded && index < imageCount) next = index + imageCount;
  if (!expanded && index >= imageCount) next = index - imageCount;
  // The normal and the selected image get the same index, so selecting an item does not change its
  // picture.
  if (next != index) SetItemImage(item, next, next);
}

// ---------------------------------------------------------------- items

bool GTree::IsItem(HTREEITEM item) const {
  if (!item || !m_hWnd) return false;
  TVITEMA probe = {};
  // Handles come in as plain numbers, so the control is asked whether it knows this one; the query
  // requests nothing but the handle.
  probe.mask = TVIF_HANDLE;
  probe.hItem = item;
  return GetItem(&probe) != FALSE;
}

HTREEITEM GTree::CheckedItem(int32_t handle) const {
  HTREEITEM item = ItemOf(handle);
  if (IsItem(item)) return item;
  GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
  return nullptr;
}

void GTree::RedrawRow(HTREEITEM item) {
  RECT row;
  // FALSE asks for the full width of the row, not just its text. An item that is not visible has
  // no rectangle and needs no redraw.
  if (item && GetItemRect(item, &row, FALSE)) ::InvalidateRect(m_hWnd, &row, TRUE);
}

// The caller owns the text buffer because out.pszText may point into it; it must live until the
// message with this structure has been sent. The mask is added to, so flags the caller set before
// remain.
void GTree::ReadItemFields(Variable& item, TVITEMA& out, string_t<char>& text) {
  const char* got = nullptr;
  if (Variable* field = GUIMember(item, "Text")) got = GetStrArg(text, *field);
  const bool bold = StrictFlag(item, "IsBold");
  const bool expanded = StrictFlag(item, "IsExpanded");
  int image = -1;
  if (Variable* field = GUIMember(item, "Image"))
    if (GUIDesignated(*field).IsNumber()) image = GUIDesignated(*field).GetLongNumb();
  const int index = TreeImageIndex(image, expanded, imageCount);
  out.mask |= TVIF_TEXT | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  out.pszText = const_cast<LPSTR>(got ? got : "");
  out.state = (bold ? TVIS_BOLD : 0) | (expanded ? TVIS_EXPANDED : 0);
  // Both bits are in the mask, so a flag that is off clears the state instead of leaving it as it
  // was.
  out.stateMask = TVIS_BOLD | TVIS_EXPANDED;
  out.iImage = index;
  out.iSelectedImage = index;
}

HTREEITEM GTree::InsertOne(Variable& item, HTREEITEM parent, HTREEITEM after) {
  if (GUIDesignated(item).GetType() != ZV_OBJECT) return nullptr;
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  string_t<char> text;
  ReadItemFields(item, insert.item, text);
  insert.item.mask |= TVIF_CHILDREN | TVIF_PARAM;
  // The control asks for the child count when it needs it, and TVN_GETDISPINFO answers from the
  // real children. SimulateChildren replaces this with a fixed 1.
  insert.item.cChildren = I_CHILDRENCALLBACK;
  // The item's lParam holds its text colour for CustomDraw; kNoColor means it has none of its own.
  insert.item.lParam = static_cast<LPARAM>(kNoColor);
  HTREEITEM made = InsertItem(&insert);
  if (!made) return nullptr;
  // The parent may have gained its first child, so its row is redrawn to show the expand button.
  if (parent != TVI_ROOT) RedrawRow(parent);
  // Children follow in the order of their vector. The first one that cannot be made ends that
  // list, but this item stays in the tree and is still returned.
  if (Variable* children = GUIMember(item, "Children")) {
    Variable& list = GUIDesignated(*children);
    if (list.GetType() == ZV_VECTOR)
      for (int32_t i = 0; i < list.GetDim(); ++i)
        if (!InsertOne(list.GetArray()[i], made, TVI_LAST)) break;
  }
  return made;
}

HTREEITEM GTree::InsertItems(Variable& value, int32_t parent, int32_t position) {
  BusyScope scope(*this);
  HTREEITEM under = TVI_ROOT;
  // Position -1 puts the items first and -2 last under the parent, where parent 0 is the root.
  // Another value is the handle of the item to insert after, and the parent argument is then
  // ignored.
  HTREEITEM after = position == -1 ? TVI_FIRST : TVI_LAST;
  if (position == -1 || position == -2) {
    if (parent != 0) {
      if (!CheckedItem(parent)) return nullptr;
      under = ItemOf(parent);
    }
  } else {
    after = CheckedItem(position);
    if (!after) return nullptr;
    HTREEITEM up = GetParentItem(after);
    // GetParentItem gives null for a top-level item, while an insertion needs TVI_ROOT there.
    under = up ? up : TVI_ROOT;
  }
  Variable& target = GUIDesignated(value);
  const bool many = target.GetType() == ZV_VECTOR;
  const int32_t count = many ? target.GetDim() : 1;
  // An empty vector inserts nothing and returns null without an error.
  HTREEITEM last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    HTREEITEM made = InsertOne(many ? target.GetArray()[i] : value, under, after);
    // Items made before the failing one stay in the tree.
    if (!made) {
      GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
      return nullptr;
    }
    // Each item goes after the one just made, which keeps the vector's order even at the front: A
    // and B inserted at -1 before X give A, B, X and not B, A, X.
    last = after = made;
  }
  return last;
}

bool GTree::RemoveItem(int32_t handle) {
  BusyScope scope(*this);
  // Handle 0 stands for the whole tree.
  if (handle == 0) return DeleteAllItems() != FALSE;
  HTREEITEM item = CheckedItem(handle);
  if (!item) return false;
  HTREEITEM parent = GetParentItem(item);
  RECT row = {0, 0, 0, 0};
  // The parent's row is measured before the deletion and redrawn after it, because losing the last
  // child also removes the expand button.
  const bool hadRow = parent && GetItemRect(parent, &row, FALSE);
  if (!DeleteItem(item)) {
    GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
    return false;
  }
  if (hadRow) ::InvalidateRect(m_hWnd, &row, TRUE);
  return true;
}

bool GTree::ChangeItemState(HTREEITEM item, Variable& state) {
  BusyScope scope(*this);
  // The old state has to be read before SetItem overwrites it. Setting the bit this way brings no
  // TVN_ITEMEXPANDED, so a change of it is repainted here.
  const bool wasExpanded = (CTreeCtrl::GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  TVITEMA change = {};
  change.mask = TVIF_HANDLE;
  change.hItem = item;
  string_t<char> text;
  ReadItemFields(state, change, text);
  if (!SetItem(&change)) {
    GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
    return false;
  }
  if (((change.state & TVIS_EXPANDED) != 0) != wasExpanded) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
  }
  return true;
}

void GTree::StateOfItem(HTREEITEM item, Variable& result) {
  // A text longer than 255 characters is read back cut.
  char text[kMaxItemText + 1] = {};
  TVITEMA read = {};
  read.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE | TVIF_IMAGE;
  read.hItem = item;
  read.stateMask = TVIS_BOLD | TVIS_EXPANDED;
  read.pszText = text;
  read.cchTextMax = sizeof text;
  // An item that cannot be read leaves the result as it was; past the next check it is cleared and
  // refilled.
  if (!GetItem(&read)) return;
  Processor* processor = GUIProcessor();
  if (!processor) return;
  VarRegister argument;
  StoreText(argument.GetVar(), text);
  result.Clear();
  processor->MakeInstance(result, "GTreeItem", &argument, 1);
  if (GUIDesignated(result).GetType() != ZV_OBJECT) return;
  const bool expanded = (read.state & TVIS_EXPANDED) != 0;
  SetBoolMember(result, "IsBold", (read.state & TVIS_BOLD) != 0);
  SetBoolMember(result, "IsExpanded", expanded);
  if (Variable* image = GUIMember(result, "Image")) {
    image->Clear();
    // Only a twin has the count to take off: an item opened without its
    // twin still answers its own image.
    *image = static_cast<int32_t>(expanded ? TreeItemImage(read.iImage, imageCount) : read.iImage);
  }
}

bool GTree::SetItemColor(HTREEITEM item, COLORREF color) {
  // The colour goes into the item's lParam, where CustomDraw finds it; kNoColor gives the item the
  // tree's colour again.
  if (!SetItemData(item, static_cast<DWORD_PTR>(color))) {
    GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
    return false;
  }
  RedrawRow(item);
  return true;
}

bool GTree::SimulateChildren(HTREEITEM item, bool on) {
  TVITEMA change = {};
  change.mask = TVIF_HANDLE | TVIF_CHILDREN;
  change.hItem = item;
  // A fixed 1 shows an expand button on an item without children; switching off returns to the
  // count of real children.
  change.cChildren = on ? 1 : I_CHILDRENCALLBACK;
  if (!SetItem(&change)) {
    GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
    return false;
  }
  RedrawRow(item);
  return true;
}

bool GTree::HasOnlySimulatedChildren(HTREEITEM item) const {
  if (!item || GetChildItem(item)) return false;
  TVITEMA read = {};
  read.mask = TVIF_HANDLE | TVIF_CHILDREN;
  read.hItem = item;
  // For an item left on the callback the control asks TVN_GETDISPINFO, which answers 0 when there
  // is no child. A positive count here therefore comes from SimulateChildren.
  return GetItem(&read) && read.cChildren > 0;
}

bool GTree::HasAnyChildren(HTREEITEM item) {
  // A null item asks about the whole tree.
  if (!item) return GetRootItem() != nullptr;
  return GetChildItem(item) != nullptr || HasOnlySimulatedChildren(item);
}

bool GTree::SetSelection(int32_t handle) {
  BusyScope scope(*this);
  HTREEITEM item = nullptr;
  // Handle 0 takes the selection away, as a null item is then selected.
  if (handle != 0) {
    item = CheckedItem(handle);
    if (!item) return false;
  }
  if (!Select(item, TVGN_CARET)) {
    GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
    return false;
  }
  return true;
}

int GTree::GetCheckState(HTREEITEM item) const {
  // The state image index lies in bits 12 to 15: 0x2000 gives 2. With the control's own check
  // boxes 1 is unchecked and 2 is checked. SetCheckState shifts the other way.
  return static_cast<int>((CTreeCtrl::GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
}

bool GTree::SetCheckState(HTREEITEM item, int state) {
  BusyScope scope(*this);
  if (!CTreeCtrl::SetItemState(item, INDEXTOSTATEIMAGEMASK(state), TVIS_STATEIMAGEMASK)) {
    GUI_ERROR(GUI_OUT_OF_TREE, nullptr);
    return false;
  }
  return true;
}

void GTree::BeginLabelEdit() {
  if (HTREEITEM selected = GetSelectedItem()) EditLabel(selected);
}

// FALSE keeps the text typed so far; TRUE would cancel the edit.
void GTree::EndLabelEdit() { EndEditLabelNow(FALSE); }

// ---------------------------------------------------------------- notifications

void GTree::PostNotification(int32_t code, HTREEITEM item) {
  // Posting lets the control finish its own handling before the parent reacts. The item travels as
  // a bare handle and may have been removed by the time the message arrives.
  if (busy <= 0 && m_hWnd)
    ::PostMessageA(m_hWnd, kTreeNotifyMessage, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(item));
}

void GTree::ToggleSimulated(HTREEITEM item) {
  // This is the state to be reached, the opposite of the present one. The bit is set directly
  // because the item has no real children for the control to expand.
  const bool expanded = (CTreeCtrl::GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) == 0;
  CTreeCtrl::SetItemState(item, expanded ? TVIS_EXPANDED : 0, TVIS_EXPANDED);
  // Opened by hand the item shows its twin as if the control had opened it.
  ApplyTwin(item, expanded);
  PostNotification(kTreeExpanded, item);
}

HTREEITEM GTree::HitAtCursor(UINT& flags) {
  POINT at = {0, 0};
  ::GetCursorPos(&at);
  RECT window = {0, 0, 0, 0};
  GetWindowRect(&window);
  // The click position is taken from the window's corner, borders included, so it must be computed
  // before ScreenToClient changes the point for the hit test. With the window at 100 and the
  // cursor at 130, clickX is 30.
  clickX = at.x - window.left;
  clickY = at.y - window.top;
  ScreenToClient(&at);
  flags = 0;
  return HitTest(at, &flags);
}

LRESULT GTree::CustomDraw(NMTVCUSTOMDRAW& draw) {
  // The control sends the per-item stages only when asked for them here.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  // The selected item is drawn in the system's highlight colours, so its own colour does not show
  // while it is selected.
  if (reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec) == GetSelectedItem()) {
    draw.clrText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    draw.clrTextBk = ::GetSysColor(COLOR_HIGHLIGHT);
    return CDRF_DODEFAULT;
  }
  // The text colour is the item's own, else the tree's, else the system's window text colour.
  COLORREF text = static_cast<COLORREF>(draw.nmcd.lItemlParam);
  if (text == kNoColor) text = GetFgColor();
  if (text == kNoColor) text = ::GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF back = GetBgColor();
  draw.clrText = text;
  draw.clrTextBk = back == kNoColor ? ::GetSysColor(COLOR_WINDOW) : back;
  return CDRF_DODEFAULT;
}

BOOL GTree::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY || !lParam) return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
  NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
  LRESULT answer = 0;
  UINT flags = 0;
  switch (header.code) {
    case NM_CLICK: {
      HTREEITEM item = HitAtCursor(flags);
      // A button of an item with real children is left to the control; it does not open one that
      // has merely simulated children, so that is done here.
      if (item && (flags & TVHT_ONITEMBUTTON) && HasOnlySimulatedChildren(item))
        ToggleSimulated(item);
      else if (item && (flags & TVHT_ONITEMSTATEICON))
        PostNotification(kTreeCheckClick, item);
      break;
    }
    case NM_DBLCLK: {
      HTREEITEM item = HitAtCursor(flags);
      if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) {
        // The double click is posted before the toggle posts its own code, so the parent hears of
        // them in that order.
        PostNotification(kTreeDoubleClick, item);
        if (HasOnlySimulatedChildren(item)) ToggleSimulated(item);
      }
      break;
    }
    case NM_RCLICK: {
      HTREEITEM item = HitAtCursor(flags);
      // A right click beside the icon and label is reported too, with a null item.
      PostNotification(kTreeRightClick, (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ? item : nullptr);
      break;
    }
    case NM_SETFOCUS: PostNotification(kTreeSetFocus, nullptr); break;
    case NM_KILLFOCUS: PostNotification(kTreeKillFocus, nullptr); break;
    case TVN_SELCHANGED:
      PostNotification(kTreeSelChanged, reinterpret_cast<NMTREEVIEWA*>(lParam)->itemNew.hItem);
      break;
    case TVN_GETDISPINFO: {
      TVITEMA& item = reinterpret_cast<NMTVDISPINFOA*>(lParam)->item;
      // This answers I_CHILDRENCALLBACK, so the expand button follows the real children without
      // being updated on insertion or removal.
      if (item.mask & TVIF_CHILDREN) item.cChildren = GetChildItem(item.hItem) ? 1 : 0;
      break;
    }
    case TVN_ITEMEXPANDED: {
      const TVITEMA& item = reinterpret_cast<NMTREEVIEWA*>(lParam)->itemNew;
      // The state is read from the control, so one path serves both opening and closing.
      ApplyTwin(item.hItem, (CTreeCtrl::GetItemState(item.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0);
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      ::UpdateWindow(m_hWnd);
      PostNotification(kTreeExpanded, item.hItem);
      break;
    }
    case TVN_BEGINLABELEDIT:
      PostNotification(kTreeBeginEdit, GetSelectedItem());
      // The control's edit window is attached to labelEdit so that Return and Escape reach its
      // WindowProc. The zero answer lets the edit begin.
      if (HWND edit = GetEditControl())
        if (!labelEdit.m_hWnd) labelEdit.SubclassWindow(edit);
      break;
    case TVN_ENDLABELEDIT:
      // The edit window is about to go; detaching it also empties labelEdit, without which the
      // next edit would not be attached.
      if (labelEdit.m_hWnd) labelEdit.UnsubclassWindow();
      // A null text means that the edit was cancelled.
      PostNotification(reinterpret_cast<NMTVDISPINFOA*>(lParam)->item.pszText ? kTreeEndEdit : kTreeCancelEdit,
                       GetSelectedItem());
      // A nonzero answer makes the control keep the new label.
      answer = 1;
      break;
    case NM_CUSTOMDRAW:
      answer = CustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
      break;
    default:
      return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
  }
  if (result) *result = answer;
  return TRUE;
}

LRESULT GTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTreeNotifyMessage) {
    // The item is stored just before the parent is told, not when the message was posted, so that
    // several waiting notifications cannot overwrite each other's item.
    notifyItem = static_cast<int32_t>(lParam);
    NotifyParent(static_cast<int32_t>(wParam));
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_RIGHT) {
    HTREEITEM selected = GetSelectedItem();
    if (selected && HasOnlySimulatedChildren(selected)) {
      // Right opens an item that only simulates children; it stays open.
      if (!(CTreeCtrl::GetItemState(selected, TVIS_EXPANDED) & TVIS_EXPANDED)) {
        CTreeCtrl::SetItemState(selected, TVIS_EXPANDED, TVIS_EXPANDED);
        ApplyTwin(selected, true);
      }
      // The parent is told even if the item was open already, so it can supply the children now.
      // Returning 0 keeps the key from the control.
      PostNotification(kTreeExpanded, selected);
      return 0;
    }
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}
