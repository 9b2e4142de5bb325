// Tracking a window's menu bar, a popup menu (TrackPopupMenu) or the window
// menu with the keyboard and the mouse.
//
// A popup's tracker has no bar: the popup is its outer level, which stays
// open until tracking ends (Esc there, a press outside, EndMenu). Each open
// level is shown by a window of its own (MenuPopupWindow.h).
//
// DefWindowProc starts it: F10 or a lone Alt (SC_KEYMENU), Alt+character
// (SC_KEYMENU with the character: the bar item of that mnemonic opens), a
// press on the bar (SC_MOUSEMENU). The tracker then runs its own loop over
// the thread's queue: key and mouse messages are its own, everything else
// is dispatched as usual. The owner sees WM_ENTERMENULOOP, WM_INITMENU,
// WM_MENUSELECT for each selection, WM_INITMENUPOPUP before a popup opens
// and WM_UNINITMENUPOPUP when it closes, WM_MENUSELECT (0xFFFF, menu 0) and
// WM_EXITMENULOOP at the end; a chosen command is then posted as
// WM_COMMAND (high word 0).
//
// Geometry, as the painter draws it: bar items stand left to right from the
// left of the client area, in the 19 pixels above it, each 6 pixels per
// character of its text (without the '&') plus 12; a popup opens below its
// bar item (or right of its parent item) with a frame of 3 pixels, items
// 19 pixels high and separators 8, 6 pixels per character plus 30 wide (at
// least 60; an accelerator after a tab adds its width and 18).
//
// Without a user (headless), a tracker that runs out of messages ends as
// if Esc had been pressed, after offering the UI script its next step, so
// that a script or a test drives it with keys and clicks queued before.
#include "MenuTracking.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MenuPopupWindow.h"
#include "ScriptedAnswers.h"
#include "WindowSystem.h"
#include "platform/windlg.h"

namespace zk {
namespace win {

namespace {

const int kBarHeight = 19;
const int kItemHeight = 19;
const int kSeparatorHeight = 8;
const int kPopupFrame = 3;

struct ItemView {
  UINT Type = 0;
  UINT State = 0;
  UINT ID = 0;
  HMENU SubMenu = 0;
  std::u16string Text;
  bool Separator() const { return (Type & MFT_SEPARATOR) != 0; }
  bool Greyed() const { return (State & MFS_GRAYED) != 0; }
};

std::vector<ItemView> ItemsOf(HMENU menu) {
  std::vector<ItemView> items;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    WCHAR text[256] = {0};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 255;
    ItemView view;
    if (GetMenuItemInfoW(menu, (UINT)i, TRUE, &info)) {
      view.Type = info.fType;
      view.State = info.fState;
      view.ID = info.wID;
      view.SubMenu = info.hSubMenu;
      view.Text = (const char16_t*)text;
    }
    items.push_back(view);
  }
  return items;
}

int TextWidth(const std::u16string& text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\t') break;
    if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&') continue;
    if (text[i] == u'&') ++i;
    ++n;
  }
  return n * 6;
}

WCHAR MnemonicOf(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

WCHAR Fold(WCHAR c) { return c >= 'a' && c <= 'z' ? (WCHAR)(c - 'a' + 'A') : c; }

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// An open popup: its menu, its place on the screen and the selected item.
struct Level {
  HMENU Menu = 0;
  std::vector<ItemView> Items;
  RECT Rect = {0, 0, 0, 0};
  int Selected = -1;
  HWND Shown = 0;  // the window that shows it
};

std::vector<PopupRow> RowsOf(const std::vector<ItemView>& items) {
  std::vector<PopupRow> rows;
  for (const ItemView& item : items) {
    PopupRow row;
    row.Text = item.Text;
    row.Separator = item.Separator();
    row.Greyed = item.Greyed();
    row.Checked = (item.State & MFS_CHECKED) != 0;
    row.SubMenu = item.SubMenu != 0;
    rows.push_back(row);
  }
  return rows;
}

class Tracker;
thread_local Tracker* tActive = nullptr;  // the thread's tracker, for EndMenu

class Tracker {
 public:
  // A menu bar's tracker (bar set), or a popup's (bar 0: the popup is the
  // outermost level and stays open until the end).
  Tracker(HWND hwnd, HMENU bar) : Window(hwnd), Bar(bar) {
    if (bar) BarItems = ItemsOf(bar);
    Outer = tActive;
    tActive = this;
  }
  ~Tracker() { tActive = Outer; }

  void Run(UINT command, LPARAM lParam);
  UINT RunPopup(HMENU menu, UINT flags, POINT at, bool systemMenu, bool selectFirst);
  void End() { Done = true; }

 private:
  HWND Window;
  HMENU Bar;
  std::vector<ItemView> BarItems;
  int BarSelected = -1;
  std::vector<Level> Popups;  // innermost last
  bool Done = false;
  UINT Chosen = 0;
  bool Mouse = false;
  bool Notify = true;       // false with TPM_NONOTIFY: the owner hears nothing
  bool SystemMenu = false;  // the popup is a window menu
  Tracker* Outer = nullptr;

  bool PopupOnly() const { return Bar == 0; }
  LRESULT Tell(UINT message, WPARAM wParam, LPARAM lParam) {
    return Notify ? SendMessageA(Window, message, wParam, lParam) : 0;
  }
  void Loop();

  RECT BarItemRect(int index) const;
  RECT ItemRect(const Level& level, int index) const;
  void SelectBar(int index, bool open);
  void Open(HMENU menu, int indexInParent, RECT anchor, bool below);
  void Show(Level& level);
  // Shows a bar item selected (or no longer) on the menu bar.
  void HiliteBar(int index, bool on) {
    if (index < 0) return;
    HiliteMenuItem(Window, Bar, (UINT)index, MF_BYPOSITION | (on ? MF_HILITE : MF_UNHILITE));
    DrawMenuBar(Window);
  }
  bool Deferred = false;  // the next Open leaves its window to the caller
  void CloseInnermost();
  void CloseAll();
  void Select(Level& level, int index);
  void NotifySelect(HMENU menu, int index, const ItemView& item);
  void Step(Level& level, int direction);
  void Activate(Level& level, int index);
  void Choose(const ItemView& item);
  bool Mnemonic(WCHAR c);
  void Key(UINT vk);
  void MouseAt(POINT screen, UINT message);
  bool Handle(const MSG& msg);
};

RECT Tracker::BarItemRect(int index) const {
  POINT origin = {0, 0};
  ClientToScreen(Window, &origin);
  int x = origin.x;
  for (int i = 0; i < index; ++i) x += TextWidth(BarItems[(size_t)i].Text) + 12;
  int width = TextWidth(BarItems[(size_t)index].Text) + 12;
  return RECT{x, origin.y - kBarHeight, x + width, origin.y};
}

RECT Tracker::ItemRect(const Level& level, int index) const {
  int y = level.Rect.top + kPopupFrame;
  for (int i = 0; i < index; ++i) y += level.Items[(size_t)i].Separator() ? kSeparatorHeight : kItemHeight;
  int height = level.Items[(size_t)index].Separator() ? kSeparatorHeight : kItemHeight;
  return RECT{level.Rect.left + kPopupFrame, y, level.Rect.right - kPopupFrame, y + height};
}

void Tracker::NotifySelect(HMENU menu, int index, const ItemView& item) {
  UINT flags = (item.State & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | MF_HILITE |
               (item.Type & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) | (Mouse ? MF_MOUSESELECT : 0);
  UINT low = item.SubMenu ? (UINT)index : item.ID;
  if (item.SubMenu) flags |= MF_POPUP;
  Tell(WM_MENUSELECT, MAKEWPARAM(low, flags), (LPARAM)menu);
}

void Tracker::Open(HMENU menu, int indexInParent, RECT anchor, bool below) {
  bool system = SystemMenu && Popups.empty();
  if (system) SystemMenuBeforeOpening(Window, menu);
  Tell(WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(indexInParent, system));
  Level level;
  level.Menu = menu;
  level.Items = ItemsOf(menu);
  int width = 60, height = 2 * kPopupFrame;
  for (const ItemView& item : level.Items) {
    // An accelerator (the text after a tab) stands right of the text with
    // a gap of 18.
    size_t tab = item.Text.find(u'\t');
    int accelerator = tab == std::u16string::npos ? 0 : TextWidth(item.Text.substr(tab + 1)) + 18;
    width = std::max(width, TextWidth(item.Text) + 30 + accelerator);
    height += item.Separator() ? kSeparatorHeight : kItemHeight;
  }
  int x = below ? anchor.left : anchor.right, y = below ? anchor.bottom : anchor.top - kPopupFrame;
  level.Rect = RECT{x, y, x + width + 2 * kPopupFrame, y + height};
  Popups.push_back(level);
  if (!Deferred) Show(Popups.back());
}

void Tracker::Show(Level& level) {
  level.Shown = OpenPopupWindow(Window, level.Rect, RowsOf(level.Items));
}

void Tracker::CloseInnermost() {
  if (Popups.empty()) return;
  HMENU menu = Popups.back().Menu;
  ClosePopupWindow(Popups.back().Shown);
  Popups.pop_back();
  Tell(WM_UNINITMENUPOPUP, (WPARAM)menu, 0);
}

void Tracker::CloseAll() {
  while (!Popups.empty()) CloseInnermost();
}

void Tracker::SelectBar(int index, bool open) {
  int count = (int)BarItems.size();
  if (!count) return;
  index = ((index % count) + count) % count;
  if (index != BarSelected) {
    CloseAll();
    HiliteBar(BarSelected, false);
    BarSelected = index;
    HiliteBar(index, true);
    NotifySelect(Bar, index, BarItems[(size_t)index]);
  }
  const ItemView& item = BarItems[(size_t)index];
  if (open && item.SubMenu && Popups.empty() && !item.Greyed()) Open(item.SubMenu, index, BarItemRect(index), true);
}

void Tracker::Select(Level& level, int index) {
  if (level.Selected == index) return;
  // Submenus of the level below go when the selection moves.
  while (!Popups.empty() && &Popups.back() != &level) CloseInnermost();
  level.Selected = index;
  if (level.Shown) SelectInPopupWindow(level.Shown, index);
  if (index >= 0) NotifySelect(level.Menu, index, level.Items[(size_t)index]);
}

void Tracker::Step(Level& level, int direction) {
  int count = (int)level.Items.size();
  if (!count) return;
  int at = level.Selected < 0 ? (direction > 0 ? -1 : count) : level.Selected;
  for (int n = 0; n < count; ++n) {
    at = ((at + direction) % count + count) % count;
    if (!level.Items[(size_t)at].Separator()) {
      Select(level, at);
      return;
    }
  }
}

void Tracker::Choose(const ItemView& item) {
  if (item.Greyed() || item.Separator()) return;  // stays open, as a click on a greyed item does
  Chosen = item.ID;
  Done = true;
}

// Enter or a click on an item: a submenu opens, a command is chosen.
void Tracker::Activate(Level& level, int index) {
  if (index < 0) return;
  Select(level, index);
  const ItemView& item = level.Items[(size_t)index];
  if (item.SubMenu) {
    if (item.Greyed()) return;
    size_t at = (size_t)(&level - &Popups[0]);
    if (at + 1 == Popups.size()) {
      Open(item.SubMenu, index, ItemRect(level, index), false);
      Step(Popups.back(), 1);
    }
    return;
  }
  Choose(item);
}

bool Tracker::Mnemonic(WCHAR c) {
  if (Popups.empty()) {
    for (size_t i = 0; i < BarItems.size(); ++i)
      if (Fold(MnemonicOf(BarItems[i].Text)) == Fold(c)) {
        SelectBar((int)i, true);
        if (!Popups.empty()) Step(Popups.back(), 1);
        else if (!BarItems[i].SubMenu) Choose(BarItems[i]);
        return true;
      }
  } else {
    Level& level = Popups.back();
    for (size_t i = 0; i < level.Items.size(); ++i)
      if (Fold(MnemonicOf(level.Items[i].Text)) == Fold(c)) {
        Activate(level, (int)i);
        return true;
      }
  }
  // The owner may know the character (WM_MENUCHAR): 2 in the high word
  // chooses the item of the low word, 3 selects it.
  HMENU menu = Popups.empty() ? Bar : Popups.back().Menu;
  UINT kind = Popups.empty() ? 0 : (SystemMenu && Popups.size() == 1) ? MF_SYSMENU : MF_POPUP;
  LRESULT answer = Tell(WM_MENUCHAR, MAKEWPARAM(c, kind), (LPARAM)menu);
  int index = LOWORD(answer);
  if (HIWORD(answer) == 2 || HIWORD(answer) == 3) {
    if (Popups.empty()) {
      SelectBar(index, HIWORD(answer) == 2);
    } else if (index < (int)Popups.back().Items.size()) {
      if (HIWORD(answer) == 2)
        Activate(Popups.back(), index);
      else
        Select(Popups.back(), index);
    }
    return true;
  }
  MessageBeep(0);
  return false;
}

void Tracker::Key(UINT vk) {
  Mouse = false;
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT: {
      int direction = vk == VK_RIGHT ? 1 : -1;
      if (Popups.size() > 1 && vk == VK_LEFT) {
        CloseInnermost();
        return;
      }
      if (PopupOnly() && vk == VK_LEFT) return;
      if (!Popups.empty() && vk == VK_RIGHT) {
        Level& level = Popups.back();
        if (level.Selected >= 0 && level.Items[(size_t)level.Selected].SubMenu) {
          Activate(level, level.Selected);
          return;
        }
      }
      if (PopupOnly()) return;
      bool wasOpen = !Popups.empty();
      SelectBar(BarSelected + direction, wasOpen);
      if (wasOpen && !Popups.empty()) Step(Popups.back(), 1);
      return;
    }
    case VK_DOWN:
    case VK_UP:
      if (Popups.empty()) {
        SelectBar(BarSelected < 0 ? 0 : BarSelected, true);
        if (!Popups.empty()) Step(Popups.back(), vk == VK_DOWN ? 1 : -1);
      } else {
        Step(Popups.back(), vk == VK_DOWN ? 1 : -1);
      }
      return;
    case VK_RETURN:
      if (Popups.empty()) {
        if (BarSelected < 0) return;
        SelectBar(BarSelected, true);
        if (!Popups.empty()) Step(Popups.back(), 1);
        else Choose(BarItems[(size_t)BarSelected]);
      } else {
        Activate(Popups.back(), Popups.back().Selected);
      }
      return;
    case VK_ESCAPE:
      if (Popups.empty() || (PopupOnly() && Popups.size() == 1))
        Done = true;
      else
        CloseInnermost();
      return;
    case VK_MENU:
    case VK_F10:
      Done = true;
      return;
  }
}

void Tracker::MouseAt(POINT screen, UINT message) {
  Mouse = true;
  bool press = message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN || message == WM_RBUTTONDOWN;
  bool release = message == WM_LBUTTONUP || message == WM_NCLBUTTONUP || message == WM_RBUTTONUP;
  // Innermost popup first.
  for (size_t n = Popups.size(); n-- > 0;) {
    Level& level = Popups[n];
    if (!Inside(level.Rect, screen)) continue;
    for (int i = 0; i < (int)level.Items.size(); ++i) {
      if (!Inside(ItemRect(level, i), screen)) continue;
      const ItemView& item = level.Items[(size_t)i];
      if (item.Separator()) return;
      // Pointing at a submenu item opens it; a command is chosen on release.
      if (item.SubMenu || release)
        Activate(level, i);
      else
        Select(level, i);
      return;
    }
    return;
  }
  for (int i = 0; i < (int)BarItems.size(); ++i) {
    if (!Inside(BarItemRect(i), screen)) continue;
    bool open = !Popups.empty() || press;
    SelectBar(i, open);
    if (release && !BarItems[(size_t)i].SubMenu) Choose(BarItems[(size_t)i]);
    return;
  }
  // A press outside every menu ends tracking.
  if (press) Done = true;
}

bool Tracker::Handle(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT || msg.wParam == VK_UP || msg.wParam == VK_DOWN ||
          msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE || msg.wParam == VK_MENU || msg.wParam == VK_F10) {
        Key((UINT)msg.wParam);
      } else {
        TranslateMessage(&msg);
      }
      return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return true;
    case WM_CHAR:
    case WM_SYSCHAR:
      if (msg.wParam > ' ') Mnemonic((WCHAR)msg.wParam);
      return true;
  }
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
    POINT pt = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
    if (msg.message != WM_MOUSEWHEEL) ClientToScreen(msg.hwnd, &pt);
    MouseAt(pt, msg.message);
    return true;
  }
  if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK) {
    MouseAt(POINT{(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)}, msg.message);
    return true;
  }
  return false;
}

// The tracker's own loop over the thread's queue, until a choice, the end
// of tracking, the window's end or a WM_QUIT (posted again afterwards).
void Tracker::Loop() {
  bool quit = false;
  int quitCode = 0;
  while (!Done && IsWindow(Window)) {
    MSG msg;
    if (!PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
      Tell(WM_ENTERIDLE, MSGF_MENU, (LPARAM)Window);
      if (Done) break;
      if (!UserPresent()) {
        if (RunIdleStep()) continue;
        break;
      }
      if (GetMessageW(&msg, 0, 0, 0) <= 0) {
        quit = true;
        quitCode = (int)msg.wParam;
        break;
      }
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = (int)msg.wParam;
      break;
    }
    if (GetCapture() != Window) Done = true;
    if (Handle(msg)) continue;
    DispatchMessageW(&msg);
  }
  if (quit) PostQuitMessage(quitCode);
}

void Tracker::Run(UINT command, LPARAM lParam) {
  SendMessageA(Window, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(Window, WM_INITMENU, (WPARAM)Bar, 0);
  BarItems = ItemsOf(Bar);  // WM_INITMENU may have changed the bar
  SetCapture(Window);
  if ((command & 0xFFF0) == SC_MOUSEMENU) {
    MouseAt(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}, WM_LBUTTONDOWN);
  } else if (lParam) {
    if (!Mnemonic((WCHAR)lParam)) Done = true;
  } else {
    SelectBar(0, false);
  }
  Loop();
  CloseAll();
  HiliteBar(BarSelected, false);
  if (GetCapture() == Window) ReleaseCapture();
  if (IsWindow(Window)) {
    SendMessageA(Window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageA(Window, WM_EXITMENULOOP, FALSE, 0);
    if (Chosen) PostMessageA(Window, WM_COMMAND, MAKEWPARAM(Chosen, 0), 0);
  }
}

// The popup's place: the point is its left, centre or right edge and its
// top, middle or bottom edge as the flags say; then it is moved to lie on
// the screen.
RECT PlacePopup(RECT rect, UINT flags, POINT at) {
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  int x = at.x, y = at.y;
  if (flags & TPM_RIGHTALIGN)
    x -= width;
  else if (flags & TPM_CENTERALIGN)
    x -= width / 2;
  if (flags & TPM_BOTTOMALIGN)
    y -= height;
  else if (flags & TPM_VCENTERALIGN)
    y -= height / 2;
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
  return RECT{x, y, x + width, y + height};
}

UINT Tracker::RunPopup(HMENU menu, UINT flags, POINT at, bool systemMenu, bool selectFirst) {
  Notify = !(flags & TPM_NONOTIFY);
  SystemMenu = systemMenu;
  Tell(WM_ENTERMENULOOP, !systemMenu, 0);
  if (systemMenu) Tell(WM_INITMENU, (WPARAM)menu, 0);
  SetCapture(Window);
  Deferred = true;
  Open(menu, 0, RECT{at.x, at.y, at.x, at.y}, true);
  Deferred = false;
  Level& root = Popups.back();
  root.Rect = PlacePopup(root.Rect, flags, at);
  Show(root);
  if (selectFirst) Step(root, 1);
  Loop();
  while (Popups.size() > 1) CloseInnermost();
  if (GetCapture() == Window) ReleaseCapture();
  if (IsWindow(Window)) Tell(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  CloseAll();
  if (IsWindow(Window)) Tell(WM_EXITMENULOOP, !systemMenu, 0);
  return IsWindow(Window) ? Chosen : 0;
}

thread_local UINT tLastSystemKey = 0;

}  // namespace

UINT TrackPopup(HWND hwnd, HMENU menu, UINT flags, int x, int y, bool systemMenu, bool selectFirst) {
  Tracker tracker(hwnd, 0);
  return tracker.RunPopup(menu, flags, POINT{x, y}, systemMenu, selectFirst);
}

void EndTracking() {
  if (tActive) tActive->End();
}

namespace {

// The window menu opens below the caption's icon: by Alt+Space with its
// first item selected, by a press on the icon with none.
void TrackWindowMenu(HWND root, bool byKey) {
  HMENU menu = GetSystemMenu(root, FALSE);
  if (!menu) return;
  RECT rect;
  GetWindowRect(root, &rect);
  DWORD style = (DWORD)GetWindowLongA(root, GWL_STYLE), ex = (DWORD)GetWindowLongA(root, GWL_EXSTYLE);
  RECT frame = {0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, ex);
  // Its corner is where the client area of a window without a menu bar
  // begins: inside the frame, below the caption.
  UINT chosen = TrackPopup(root, menu, 0, rect.left - frame.left, rect.top - frame.top, true, byKey);
  if (chosen && IsWindow(root)) PostMessageA(root, WM_SYSCOMMAND, chosen, 0);
}

}  // namespace

void TrackMenuBar(HWND hwnd, UINT command, LPARAM lParam) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root) root = hwnd;
  bool byKey = (command & 0xFFF0) == SC_KEYMENU && lParam == ' ';
  bool byIcon = (command & 0xFFF0) == SC_MOUSEMENU && (command & 0x000F) == HTSYSMENU;
  if (byKey || byIcon) {
    TrackWindowMenu(root, byKey);
    return;
  }
  HMENU bar = GetMenu(root);
  if (!bar || GetMenuItemCount(bar) <= 0) return;
  Tracker tracker(root, bar);
  tracker.Run(command, lParam);
}

bool MenuKeyStartsTracking(UINT message, WPARAM key) {
  if (message == WM_SYSKEYDOWN || message == WM_KEYDOWN) {
    tLastSystemKey = (UINT)key;
    return message == WM_SYSKEYDOWN && key == VK_F10;
  }
  if (message == WM_SYSKEYUP || message == WM_KEYUP) {
    bool lone = key == VK_MENU && tLastSystemKey == VK_MENU;
    tLastSystemKey = 0;
    return lone;
  }
  return false;
}

}  // namespace win
}  // namespace zk
