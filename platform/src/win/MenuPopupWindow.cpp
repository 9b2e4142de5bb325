// The windows that show open popup menus while they are tracked.
//
// Each open popup is a top-level window of the class "#32768" (topmost,
// owned by the tracking window, never activated), so that it is painted on
// a surface of its own and a presenter shows it like any window. The
// tracker keeps the menu's state; the window only paints a copy of its
// rows (PopupRow) and the selection, which the tracker hands over on every
// change. Input never goes to these windows: the tracker holds the capture.
//
// Look, in the classic colours: a raised frame of 3 (outer ring
// COLOR_3DLIGHT / COLOR_3DDKSHADOW, inner COLOR_3DHILIGHT / COLOR_3DSHADOW,
// then a ring of COLOR_MENU), rows of 19 pixels (separators 8: a
// COLOR_3DSHADOW line over a COLOR_3DHILIGHT line in their middle), the
// text 18 pixels from the inner left and centred in its row, an
// accelerator (the text after a tab) right-aligned 18 pixels before the
// right edge, in COLOR_MENUTEXT, COLOR_GRAYTEXT when greyed, and on the
// selected row COLOR_HIGHLIGHTTEXT on COLOR_HIGHLIGHT; a check mark left of
// a checked item's text and an arrow right of a submenu's.
#include "MenuPopupWindow.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"

namespace zk {
namespace win {

namespace {

const char* kPopupClass = "#32768";
const int kFrame = 3;
const int kRow = 19;
const int kSeparator = 8;
const int kTextInset = 18;

struct PopupView {
  std::vector<PopupRow> Rows;
  int Selected = -1;
};

std::mutex& ViewLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<HWND, PopupView>& Views() {
  static auto* views = new std::map<HWND, PopupView>;
  return *views;
}

void Fill(HDC dc, const RECT& r, int colour) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, int colour) {
  RECT r = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
  Fill(dc, r, colour);
}

void Ring(HDC dc, const RECT& r, int topLeft, int bottomRight) {
  Line(dc, r.left, r.top, r.right - 2, r.top, topLeft);
  Line(dc, r.left, r.top, r.left, r.bottom - 2, topLeft);
  Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottomRight);
  Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
}

void PaintRows(HDC dc, const RECT& client, const PopupView& view) {
  Fill(dc, client, COLOR_MENU);
  RECT outer = client;
  Ring(dc, outer, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
  RECT inner = {outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
  Ring(dc, inner, COLOR_3DHILIGHT, COLOR_3DSHADOW);
  SetBkMode(dc, TRANSPARENT);
  int y = client.top + kFrame;
  for (size_t i = 0; i < view.Rows.size(); ++i) {
    const PopupRow& row = view.Rows[i];
    if (row.Separator) {
      int middle = y + kSeparator / 2 - 1;
      Line(dc, client.left + kFrame, middle, client.right - kFrame - 1, middle, COLOR_3DSHADOW);
      Line(dc, client.left + kFrame, middle + 1, client.right - kFrame - 1, middle + 1, COLOR_3DHILIGHT);
      y += kSeparator;
      continue;
    }
    RECT r = {client.left + kFrame, y, client.right - kFrame, y + kRow};
    bool selected = (int)i == view.Selected;
    if (selected) Fill(dc, r, COLOR_HIGHLIGHT);
    int colour = selected ? COLOR_HIGHLIGHTTEXT : row.Greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT;
    SetTextColor(dc, GetSysColor(colour));
    std::u16string text = row.Text, accelerator;
    size_t tab = text.find(u'\t');
    if (tab != std::u16string::npos) {
      accelerator = text.substr(tab + 1);
      text = text.substr(0, tab);
    }
    RECT textRect = {r.left + kTextInset, r.top, r.right - kTextInset, r.bottom};
    DrawTextW(dc, (LPCWSTR)text.c_str(), (int)text.size(), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!accelerator.empty())
      DrawTextW(dc, (LPCWSTR)accelerator.c_str(), (int)accelerator.size(), &textRect,
                DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    int cy = r.top + kRow / 2;
    if (row.Checked) {
      // A check mark of 7 x 5 pixels.
      int x = r.left + 6;
      for (int k = 0; k < 3; ++k) Line(dc, x + k, cy - 1 + k, x + k, cy + k, colour);
      for (int k = 0; k < 4; ++k) Line(dc, x + 3 + k, cy + 1 - k, x + 3 + k, cy + 2 - k, colour);
    }
    if (row.SubMenu) {
      // An arrow pointing right, 4 pixels wide.
      int x = r.right - 10;
      for (int k = 0; k < 4; ++k) Line(dc, x + k, cy - 3 + k, x + k, cy + 3 - k, colour);
    }
    y += kRow;
  }
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PopupView view;
      {
        std::lock_guard<std::mutex> hold(ViewLock());
        auto it = Views().find(hwnd);
        if (it != Views().end()) view = it->second;
      }
      RECT client;
      GetClientRect(hwnd, &client);
      if (dc) PaintRows(dc, client, view);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> hold(ViewLock());
      Views().erase(hwnd);
      break;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void RegisterPopupClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc = {};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    RegisterClassA(&wc);
  });
}

}  // namespace

HWND OpenPopupWindow(HWND owner, const RECT& rect, const std::vector<PopupRow>& rows) {
  RegisterPopupClass();
  HWND root = GetAncestor(owner, GA_ROOT);
  HWND popup = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP,
                               rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                               root ? root : owner, 0, 0, nullptr);
  if (!popup) return 0;
  {
    std::lock_guard<std::mutex> hold(ViewLock());
    Views()[popup].Rows = rows;
  }
  SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(popup);
  return popup;
}

void SelectInPopupWindow(HWND popup, int selected) {
  {
    std::lock_guard<std::mutex> hold(ViewLock());
    auto it = Views().find(popup);
    if (it == Views().end() || it->second.Selected == selected) return;
    it->second.Selected = selected;
  }
  InvalidateRect(popup, nullptr, FALSE);
  UpdateWindow(popup);
}

void ClosePopupWindow(HWND popup) {
  if (popup && IsWindow(popup)) DestroyWindow(popup);
}

bool IsPopupMenuWindow(HWND hwnd) {
  char name[16] = {0};
  return GetClassNameA(hwnd, name, sizeof name) > 0 && strcmp(name, kPopupClass) == 0;
}

}  // namespace win
}  // namespace zk
