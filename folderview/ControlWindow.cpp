// The control's window: its children, their layout, the splitter drag, the
// tool bar with its view menu, the keys and the list's tool tips.
#include <algorithm>
#include <cstring>

#include "DiskPath.h"
#include "FolderScoutCtrl.h"
#include "PathText.h"
#include "ViewDragDrop.h"
#include "platform/afxctlcommon.h"
#include "platform/afxctllist.h"
#include "platform/winmenu.h"
#include "resource.h"

namespace folderscout {

namespace {

// The view menu's command for each view mode of the automation interface
// (0 icon, 1 report, 2 small icon, 3 list).
const UINT kViewCommands[] = {kViewIcon, kViewReport, kViewSmallIcon, kViewList};

// Reverses the table above: the index is the mode, so kViewSmallIcon gives 2. Any other command
// gives -1, which callers take as "not a view command".
int ViewOfCommand(UINT command) {
  for (int mode = 0; mode < 4; ++mode)
    if (kViewCommands[mode] == command) return mode;
  return -1;
}

}  // namespace

void CFolderScoutCtrl::PreCreateWindow(CREATESTRUCTA& cs) {
  COleControl::PreCreateWindow(cs);
  // The panes draw over each other's edges; the children clip themselves.
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_TRANSPARENT);
  // WS_CLIPCHILDREN keeps the background fill in OnDraw from painting over the panes.
  cs.style = (cs.style & ~static_cast<DWORD>(WS_CLIPSIBLINGS)) | WS_VISIBLE | WS_CLIPCHILDREN;
}

// Builds the children in an order that later steps rely on: the path box borrows the list's font,
// and the menus take the window handles of list and tree. Returning -1 makes the creation of the
// whole control fail.
int CFolderScoutCtrl::OnCreate(LPCREATESTRUCTA create) {
  if (COleControl::OnCreate(create) == -1) return -1;
  AfxManageModuleState state(Module());
  SetWindowLongA(m_hWnd, GWL_EXSTYLE, GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  const RECT first{0, 0, 75, 22};

  DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_SMALLICON | LVS_EDITLABELS | LVS_ALIGNLEFT;
  if (!multiSelect_) listStyle |= LVS_SINGLESEL;
  if (!list_->Create(listStyle, first, this, kListId)) return -1;
  list_->SetView(viewMode_);

  // CCS_NOPARENTALIGN stops the tool bar from moving itself to the parent's edge; LayoutChildren
  // puts it at the right.
  if (!toolBar_.Create(kToolBarStyle | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN, first, this, kToolBarId)) return -1;
  toolBar_.SetButtonStructSize(sizeof(TBBUTTON));
  toolBar_.SetBitmapSize(SIZE{16, 15});
  toolBar_.AddBitmap(3, IDB_TOOLBUTTONS);
  toolBar_.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
  // The view button is a check button, so it stays pressed while its menu is open; ShowViewMenu
  // releases it.
  const struct {
    int image;
    UINT command;
    BYTE style;
  } buttons[] = {
      {0, ID_UP_ONE_LEVEL, TBSTYLE_BUTTON}, {1, ID_NEW_FOLDER, TBSTYLE_BUTTON}, {2, ID_VIEW_MENU, TBSTYLE_CHECK}};
  for (const auto& b : buttons) {
    TBBUTTON button{};
    button.iBitmap = b.image;
    button.idCommand = static_cast<int>(b.command);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = b.style;
    toolBar_.AddButtons(1, &button);
  }
  // Kept as members because OnNotify hands out pointers into these strings.
  for (int i = 0; i < 3; ++i) toolBarTips_[i] = Ansi(toolTipTexts_[i]);

  if (!tree_->Create(
          WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS, first,
          this, kTreeId))
    return -1;
  busy_.Create(WS_CHILD | WS_VISIBLE | ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY, RECT{0, 0, 0, 0}, this,
               kBusyAnimationId);
  busy_.ShowWindow(SW_HIDE);
  // The height given to a drop-down combo box includes its opened list, so the 400 is room for the
  // entries, not the height of the closed box.
  if (!pathBox_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                       RECT{0, 0, 400, 400}, this, kPathBoxId))
    return -1;
  pathBox_.SetDrawFullPath(drawFullPath_);
  pathBox_.SendMessage(WM_SETFONT, list_->Window()->SendMessage(WM_GETFONT, 0, 0), 0);
  splitter_.Make(this, Module()->ModuleHandle(), [this] { SplitterDragStep(); });

  menus_ = std::make_unique<ShellMenus>(&menuOwner_, m_hWnd, list_->Window()->m_hWnd, tree_->Window()->m_hWnd);
  pathBox_.SetFolderCheck([this] { EnsureFolderExists(); });

  toolTip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hWnd, 0, 0, nullptr);

  ApplyControlState();
  pathBox_.ShowWindow(SW_SHOW);
  UpdateWindow(m_hWnd);
  // The first layout that reaches SizeColumns also inserts the columns and fills the views, so it
  // has to wait until the children exist.
  LayoutChildren(width_, height_);
  SetFocus();
  return 0;
}

// State 0 shows the list alone, 1 the tree alone, and 2 both with the splitter between them. The
// tool bar goes away in state 1, where the path box takes the full width.
void CFolderScoutCtrl::ApplyControlState() {
  const bool list = controlState_ != 1, tree = controlState_ != 0;
  list_->Window()->ShowWindow(list ? SW_SHOW : SW_HIDE);
  tree_->Window()->ShowWindow(tree ? SW_SHOW : SW_HIDE);
  if (splitter_.m_hWnd) splitter_.ShowWindow(controlState_ == 2 ? SW_SHOW : SW_HIDE);
  toolBar_.ShowWindow(controlState_ == 1 ? SW_HIDE : SW_SHOW);
}

// The size is stored before the layout because the splitter drag later works from width_ and
// height_ rather than asking the window.
void CFolderScoutCtrl::OnSize(UINT type, int cx, int cy) {
  width_ = static_cast<SHORT>(cx);
  height_ = static_cast<SHORT>(cy);
  LayoutChildren(cx, cy);
  COleControl::OnSize(type, cx, cy);
}

void CFolderScoutCtrl::OnDraw(HDC dc, const RECT& bounds) { FillRect(dc, &bounds, GetSysColorBrush(COLOR_WINDOW)); }

// Recomputes the pane area from the children as they stand, with the same sums as LayoutChildren,
// so that a drag and the next resize agree. A path box with a client area of 323 x 22 beside a 75
// wide tool bar gives a width of 323 + 75 + 2 = 400 and a top of 27.
CFolderScoutCtrl::Panes CFolderScoutCtrl::PaneGeometry() {
  RECT bar{0, 0, 0, 0}, box;
  toolBar_.GetWindowRect(&bar);
  pathBox_.GetClientRect(&box);
  const int tw = bar.right - bar.left;
  const int width = controlState_ == 1 ? width_ : box.right + tw + 2;
  return {width, box.bottom + 5};
}

// The list gets what tree and splitter leave over. With 400 in all, a tree of 148 and a splitter
// of 4, the list starts at 152 and is 248 wide; the busy animation takes the middle third of it,
// from 234 and 82 wide.
void CFolderScoutCtrl::PlaceSplitPanes(const Panes& panes, int treeWidth, int height) {
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  const int left = treeWidth + splitterWidth_, listWidth = panes.width - left;
  tree_->Window()->SetWindowPos(nullptr, 0, panes.top, treeWidth, height, flags);
  busy_.SetWindowPos(nullptr, left + listWidth / 3, panes.top + height / 3, listWidth / 3, height / 3, flags);
  list_->Window()->SetWindowPos(nullptr, left, panes.top, listWidth, height, flags);
  splitter_.SetWindowPos(nullptr, treeWidth, panes.top, splitterWidth_, height, flags);
}

// Puts the path box and tool bar on top and shares the rest between the panes by controlState_.
// The path box is moved before its client area is read, since the pane width and top follow from
// its new size.
void CFolderScoutCtrl::LayoutChildren(int cx, int cy) {
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Until the path box exists there is no top row to measure, so a tree that is already there gets
  // the whole area.
  if (!pathBox_.m_hWnd) {
    if (tree_->Window()->m_hWnd) tree_->Window()->SetWindowPos(nullptr, 0, 0, cx, cy, flags);
    return;
  }
  RECT bar, box;
  toolBar_.GetWindowRect(&bar);
  pathBox_.GetWindowRect(&box);
  const int tw = bar.right - bar.left, th = bar.bottom - bar.top, ph = box.bottom - box.top;
  int width;
  if (controlState_ == 1) {
    pathBox_.SetWindowPos(nullptr, 1, 1, cx - 2, ph - 2, flags);
    width = cx;
  } else {
    toolBar_.SetWindowPos(nullptr, cx - tw, 0, tw, th, flags);
    pathBox_.SetWindowPos(nullptr, 1, 1, cx - tw - 2, ph - 2, flags);
    RECT client;
    pathBox_.GetClientRect(&client);
    width = client.right + tw + 2;
  }
  RECT client;
  pathBox_.GetClientRect(&client);
  const int top = client.bottom + 5, height = cy - top;
  int left = 0;
  if ((tree_->Window()->m_hWnd && controlState_ == 2) || controlState_ == 1) {
    int treeWidth = width;
    if (controlState_ == 2) {
      // The splitter is centred on its fraction of the width: 400 at 0.5 with a splitter of 4
      // gives a tree of 198 and a list starting at 202. In state 0 this block is passed over, left
      // stays 0 and the list spans the full width.
      treeWidth = static_cast<int>(width * splitterPos_) - splitterWidth_ / 2;
      left = treeWidth + splitterWidth_;
    }
    tree_->Window()->SetWindowPos(nullptr, 0, top, treeWidth, height, flags);
    if (controlState_ == 2) splitter_.SetWindowPos(nullptr, treeWidth, top, splitterWidth_, height, flags);
  }
  // With the tree alone, SizeColumns is not reached: firstLayout_ stays set, and the columns are
  // inserted by the first layout that shows the list.
  if (controlState_ == 1) return;
  const int listWidth = width - left;
  busy_.SetWindowPos(nullptr, left + listWidth / 3, top + height / 3, listWidth / 3, height / 3, flags);
  list_->Window()->SetWindowPos(nullptr, left, top, listWidth, height, flags);
  SizeColumns();
}

// The first call inserts the columns and loads the folder; later calls just fit the column widths
// to the list's client width.
void CFolderScoutCtrl::SizeColumns() {
  CListCtrl* list = static_cast<CListCtrl*>(list_->Window());
  RECT client;
  list->GetClientRect(&client);
  const int w = client.right;
  if (firstLayout_) {
    for (size_t i = 0; i < columns_.size(); ++i)
      list->InsertColumn(static_cast<int>(i), Ansi(columns_[i].name).c_str(), LVCFMT_LEFT,
                         static_cast<int>(w * columns_[i].proportion + 0.5));
    list->Arrange(LVA_SNAPTOGRID);
    // Cleared before the folder check, which may show a message box: a resize arriving meanwhile
    // then adjusts widths instead of inserting the columns a second time.
    firstLayout_ = false;
    // On false the climb to an existing ancestor has taken over and refreshes the views through
    // SetFolderFromOutside, so the fill is not repeated here.
    if (EnsureFolderExists()) {
      RebuildPathBox();
      if (controlState_ != 1) FillList();
      SyncTreeToFolder();
      list_->SortByColumn(kColumnType);
    }
    return;
  }
  // Rounded widths must not add up to more than the client width. With w = 250 and proportions
  // 0.5, 0.3 and 0.3 the columns get 125, 75 and then 50 instead of 75; once nothing is left, a
  // column gets 0.
  int sum = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    int width = static_cast<int>(w * columns_[i].proportion + 0.5);
    width = std::max(0, std::min(width, w - sum));
    sum += width;
    list->SetColumnWidth(static_cast<int>(i), width);
  }
}

// Called back by the splitter during a drag. The position is kept as a fraction of the pane width,
// so a later resize preserves the ratio.
void CFolderScoutCtrl::SplitterDragStep() {
  const Panes panes = PaneGeometry();
  POINT pointer;
  GetCursorPos(&pointer);
  ::ScreenToClient(m_hWnd, &pointer);
  int x = pointer.x;
  // A pointer left of the control counts as 1 and so passes the check below. That check ends the
  // step when the control is no wider than the splitter, or when there is no width to divide by.
  if (x < 0) x = 1;
  if (x > width_ - splitterWidth_) x = width_ - splitterWidth_;
  if (x <= 0 || panes.width <= 0) return;
  // With x = 100 and a pane width of 400 the fraction is 0.25; a splitter of 4 then leaves the
  // tree 98 wide.
  splitterPos_ = static_cast<double>(x) / panes.width;
  const int treeWidth = static_cast<int>(panes.width * splitterPos_) - splitterWidth_ / 2;
  PlaceSplitPanes(panes, treeWidth, height_ - panes.top);
  InvalidateRect(splitter_.m_hWnd, nullptr, TRUE);
}

// Runs the menu modally and returns the chosen command, or 0 when it is dismissed. TPM_RETURNCMD
// means that no WM_COMMAND follows, so the caller has to apply the choice.
UINT CFolderScoutCtrl::ShowViewMenu() {
  HMENU menu = CreatePopupMenu();
  const int current = list_->GetView();
  // Top to bottom: icon, small icon, list, report, as the texts 1-4 say.
  const UINT order[] = {kViewIcon, kViewSmallIcon, kViewList, kViewReport};
  for (int i = 0; i < 4; ++i) {
    UINT flags = MF_STRING;
    // Menu order and mode order differ, so the check mark is found by command, not by index: mode
    // 1 is report, the fourth entry.
    if (current >= 0 && current < 4 && kViewCommands[current] == order[i]) flags |= MF_CHECKED;
    AppendMenuA(menu, flags, order[i], Ansi(viewMenuTexts_[i + 1]).c_str());
  }
  RECT button{0, 0, 0, 0};
  // The rectangle is in the tool bar's coordinates, while TrackPopupMenu wants screen coordinates.
  toolBar_.GetRect(ID_VIEW_MENU, &button);
  POINT at{button.left, button.bottom - 1};
  ::ClientToScreen(toolBar_.m_hWnd, &at);
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  toolBar_.CheckButton(ID_VIEW_MENU, FALSE);
  return chosen;
}

BOOL CFolderScoutCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // The path box is recognised by its window handle, before the ids are looked at, and its other
  // notifications end here too.
  if (lParam && (HWND)lParam == pathBox_.m_hWnd) {
    if (code == CBN_SELCHANGE) SelectPathBoxEntry(0);
    return TRUE;
  }
  switch (id) {
    case ID_UP_ONE_LEVEL:
      UpOneLevel();
      return TRUE;
    case ID_NEW_FOLDER:
      // The shell makes the folder; the list's watcher brings it in,
      // selected and with its name in edit.
      if (menus_ && list_->Window()->m_hWnd) menus_->CreateNewFolder(DiskFolder());
      return TRUE;
    case ID_VIEW_MENU: {
      const int mode = ViewOfCommand(ShowViewMenu());
      if (mode >= 0) SetListViewState(static_cast<SHORT>(mode));
      return TRUE;
    }
    default:
      break;
  }
  // View commands that come in directly, not through the tool bar's menu, end in the same setter.
  const int mode = ViewOfCommand(id);
  if (mode >= 0) {
    SetListViewState(static_cast<SHORT>(mode));
    return TRUE;
  }
  return COleControl::OnCommand(wParam, lParam);
}

BOOL CFolderScoutCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  // Tool tip requests carry the button's command as idFrom. The tip control reads the text after
  // this returns, so the pointer must lead to a string that lives on.
  if (header->code == TTN_GETDISPINFOA) {
    NMTTDISPINFOA* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    const UINT_PTR commands[] = {ID_UP_ONE_LEVEL, ID_NEW_FOLDER, ID_VIEW_MENU};
    for (int i = 0; i < 3; ++i)
      if (header->idFrom == commands[i]) {
        info->lpszText = const_cast<LPSTR>(toolBarTips_[i].c_str());
        return TRUE;
      }
  }
  if (header->idFrom == kTreeId && OnTreeNotify(header)) return TRUE;
  if (header->idFrom == kListId && OnListNotify(header)) return TRUE;
  return COleControl::OnNotify(wParam, lParam, result);
}

BOOL CFolderScoutCtrl::OnListNotify(const NMHDR* header) {
  const HWND list = list_->Window()->m_hWnd;
  switch (header->code) {
    case LVN_ITEMCHANGED:
      // One user action can change many items. The first change starts the timer and each one is
      // counted; OnTimer fires the events once two ticks in a row see the same count. After ten
      // quick changes, one tick notes 10 and the next finds 10 again.
      if (selectionChanges_ == 0) SetTimer(kSelectionTimer, kSelectionSettleMs);
      ++selectionChanges_;
      return TRUE;
    case NM_DBLCLK:
      // False is returned for a file while execute_ is set, and the shell then opens it; folders
      // and ".." are entered by the control itself.
      if (!ActivateListSelection()) OpenSelectionThroughShell();
      return TRUE;
    case NM_RCLICK: {
      if (!menus_ || !list) return TRUE;
      POINT screen, client;
      GetCursorPos(&screen);
      // The menu needs the screen position, the hit test the position inside the list.
      client = screen;
      ::ScreenToClient(list, &client);
      // On an entry the menu is the selection's; elsewhere (or with only
      // "[..]" selected) the folder's background menu.
      const std::string names = list_->EntryAt(client) >= 0 ? ListSelectionNames(list) : std::string();
      menus_->ShowListContextMenu(DiskFolder(), names, screen, false);
      return TRUE;
    }
    case LVN_BEGINDRAG:
      if (list) StartFileDrag(listSource_, ListSelectionPaths(list, DiskFolder()));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CFolderScoutCtrl::OnTreeNotify(const NMHDR* header) {
  const HWND tree = tree_->Window()->m_hWnd;
  if (header->code == NM_RCLICK) {
    if (!menus_ || !tree) return TRUE;
    POINT screen, client;
    GetCursorPos(&screen);
    client = screen;
    ::ScreenToClient(tree, &client);
    // The menu belongs to the item under the pointer, which need not be the selected one. A click
    // beside the items opens nothing but still counts as handled.
    if (HTREEITEM item = tree_->ItemAt(client)) menus_->ShowTreeContextMenu(item, tree_->DiskPathOf(item), screen);
    return TRUE;
  }
  if (header->code == TVN_BEGINDRAGA) {
    const auto* drag = reinterpret_cast<const NMTREEVIEWA*>(header);
    if (tree) StartFileDrag(treeSource_, tree_->DragPathAt(drag->ptDrag));
    return TRUE;
  }
  return FALSE;
}

void CFolderScoutCtrl::OpenSelectionThroughShell() {
  const HWND list = list_->Window()->m_hWnd;
  if (!menus_ || !list) return;
  const std::string names = ListSelectionNames(list);
  // With no names the call below would concern the folder itself rather than an entry, so it stops
  // here.
  if (names.empty()) return;
  POINT screen;
  GetCursorPos(&screen);
  menus_->ShowListContextMenu(DiskFolder(), names, screen, true);
}

LRESULT CFolderScoutCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // An owner-drawn combo box sends its draw and measure messages to its parent. They are matched
  // by id because the measuring takes place while the box is still being created.
  if (message == WM_DRAWITEM && wParam == kPathBoxId) {
    pathBox_.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (message == WM_MEASUREITEM && wParam == kPathBoxId) {
    MEASUREITEMSTRUCT* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Leaves a pixel above and below the small icon, but never less than 18: icons of 16 give 18,
    // icons of 20 give 22.
    measure->itemHeight = static_cast<UINT>(std::max(GetSystemMetrics(SM_CYSMICON) + 2, 18));
    return TRUE;
  }
  // Posted by SetCurrentFolder, so the list is filled after the handler that changed the folder
  // has returned.
  if (message == kRefillMessage) {
    FillList();
    return 0;
  }
  return COleControl::WindowProc(message, wParam, lParam);
}

// Sees key presses before they are dispatched to the focused child, which is why Enter can be
// given a meaning for each pane here.
BOOL CFolderScoutCtrl::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    CWnd* listWnd = list_->Window();
    CWnd* treeWnd = tree_->Window();
    const HWND focus = ::GetFocus();
    CTreeCtrl* tree = static_cast<CTreeCtrl*>(treeWnd);
    if (msg->wParam == VK_RETURN) {
      // During a label edit Enter must finish the edit, so it is not taken as opening the entry.
      if (focus == listWnd->m_hWnd && !list_->IsEditingLabel()) {
        if (!ActivateListSelection()) OpenSelectionThroughShell();
        return TRUE;
      }
      if (treeWnd->m_hWnd && focus == treeWnd->m_hWnd) {
        HTREEITEM item = tree->GetSelectedItem();
        if (item) {
          tree->Expand(item, TVE_TOGGLE);
          tree->SelectItem(item);
        }
        return TRUE;
      }
      HWND edit = treeWnd->m_hWnd ? tree->GetEditControl() : 0;
      if (edit && focus == edit) {
        // Handed straight to the label's edit box and reported as handled, so the base class does
        // not get to interpret the key.
        SendMessageA(edit, WM_KEYDOWN, VK_RETURN, msg->lParam);
        return TRUE;
      }
    }
    if (msg->wParam == VK_TAB) {
      if (focus == listWnd->m_hWnd) {
        if (treeWnd->m_hWnd) ::SetFocus(treeWnd->m_hWnd);
      } else if (listWnd->m_hWnd) {
        ::SetFocus(listWnd->m_hWnd);
        return TRUE;
      }
    }
  }
  return COleControl::PreTranslateMessage(msg);
}

HWND CFolderScoutCtrl::ToolTipWindow() const { return toolTip_; }

// Tells the tool tip code what lies under the pointer: -1 for nothing to show, otherwise a
// positive number. The cached text and item let repeated calls over one entry do without asking
// the container again.
INT_PTR CFolderScoutCtrl::OnToolHitTest(POINT point, TOOLINFOA* info) const {
  CFolderScoutCtrl* self = const_cast<CFolderScoutCtrl*>(this);
  COleControl::OnToolHitTest(point, info);
  HWND listWindow = self->list_->Window()->m_hWnd;
  if (!listWindow) return -1;
  POINT inList = point;
  MapWindowPoints(m_hWnd, listWindow, &inList, 1);
  RECT listClient;
  ::GetClientRect(listWindow, &listClient);
  if (!PtInRect(&listClient, inList)) return -1;
  const int item = self->list_->EntryAt(inList);
  // Over the list's empty space the cache is dropped, so coming back to the same entry fires the
  // event afresh.
  if (item < 0) {
    self->toolTipCache_.clear();
    self->hasToolTipText_ = false;
    self->toolTipItem_ = -1;
    return 1;
  }
  // Setting a maximum width is also what lets a tip run over several lines.
  if (toolTip_) SendMessageA(toolTip_, TTM_SETMAXTIPWIDTH, 0, 300);
  // An entry without a text is looked up again on the next call, since just a text that was found
  // is kept. Folders fire no event.
  if (!hasToolTipText_ || item != toolTipItem_) {
    const ListEntry entry = self->list_->GetEntry(item);
    self->hasToolTipText_ = false;
    std::u16string text;
    if (!entry.folder && self->FireGetToolTip(dirPath_ + entry.name, &text)) {
      self->hasToolTipText_ = true;
      self->toolTipAnsi_ = Ansi(text);
    }
    self->toolTipItem_ = item;
    // Takes down the tip that still shows the previous entry's text.
    if (toolTip_) SendMessageA(toolTip_, TTM_POP, 0, 0);
  }
  if (!hasToolTipText_) return -1;
  if (info) {
    // The text stays in the control until the pointer reaches another item.
    info->lpszText = const_cast<LPSTR>(self->toolTipAnsi_.c_str());
    info->hwnd = m_hWnd;
    // The tool is the list window as a whole, identified by its handle, which TTF_IDISHWND
    // announces.
    info->uId = reinterpret_cast<UINT_PTR>(listWindow);
    info->uFlags |= TTF_IDISHWND;
  }
  // Shifted by one because entries count from 0: entry 4 returns 5. The number changes with the
  // entry, which shows the caller that the pointer has moved on.
  return item + 1;
}

}  // namespace folderscout
