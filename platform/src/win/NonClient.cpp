// The layer's painting of the non-client area: frame, caption (with its
// buttons and title), menu bar and scroll bars, in the classic look with
// GetSysColor's colours and the built-in 6 x 13 font.
//
// Geometry, in window coordinates (the metrics of the window layer):
//   frame       sizing frame 4 (two edge rings, then the border colour),
//               dialog frame 3 (two edge rings, then COLOR_3DFACE),
//               WS_BORDER 1 (COLOR_WINDOWFRAME); WS_EX_CLIENTEDGE adds a
//               sunken ring of 2 and WS_EX_STATICEDGE one of 1 around the
//               client area and its scroll bars.
//   caption     19 rows under the frame: 18 in COLOR_(IN)ACTIVECAPTION,
//               then one COLOR_3DFACE line; the title at 2 pixels from the
//               left and top of the band in COLOR_CAPTIONTEXT (active) or
//               COLOR_INACTIVECAPTIONTEXT; buttons 16 x 14 at 2 pixels from
//               the top, right to left in 18-pixel slots: close, then (with a
//               minimise or maximise box) a 2-pixel gap, maximise, minimise.
//               With WS_SYSMENU and an icon (the window's small one, else
//               its big one, else the class's small, else the class's), the
//               icon at 16 x 16 at 2 pixels from the band's left and 1 from
//               its top, and the title 18 pixels further right; without an
//               icon nothing stands there (a press on the band's left end
//               opens the window menu all the same).
//   menu bar    19 rows under the caption in COLOR_MENU; each item 6 pixels
//               of space, its text, 6 pixels, in one row; text centred
//               vertically in COLOR_MENUTEXT (COLOR_GRAYTEXT when greyed);
//               the item a tracker selected (MF_HILITE) in
//               COLOR_HIGHLIGHTTEXT on COLOR_HIGHLIGHT.
#include <string>
#include <vector>

#include "Painting.h"
#include "SolidFill.h"

namespace zk {
namespace win {
namespace {

const int kCaption = 19;
const int kSmallCaption = 15;
const int kMenuBar = 19;
const int kButtonSlot = 18;

struct Layout {
  int width = 0, height = 0;
  int outer = 0;         // the frame proper
  bool thick = false, dialog = false, border = false;
  int clientEdge = 0;    // 2, 1 or 0
  RECT caption{0, 0, 0, 0};
  RECT menu{0, 0, 0, 0};
  RECT client{0, 0, 0, 0};  // window coordinates
  DWORD style = 0;
  bool active = false;
  std::u16string title;
  HICON icon = 0;  // drawn at the caption's left
  HMENU menuBar = 0;
};

const int kCaptionIcon = 16;

Layout LayoutOf(const Window& window) {
  Layout l;
  l.width = window.Rect.right - window.Rect.left;
  l.height = window.Rect.bottom - window.Rect.top;
  l.style = window.Style;
  DWORD ex = window.ExStyle;
  l.thick = (l.style & WS_THICKFRAME) != 0;
  l.dialog = !l.thick && ((l.style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME));
  l.border = !l.thick && !l.dialog && (l.style & WS_BORDER);
  l.outer = l.thick ? 4 : l.dialog ? 3 : l.border ? 1 : 0;
  l.clientEdge = (ex & WS_EX_CLIENTEDGE) ? 2 : (ex & WS_EX_STATICEDGE) ? 1 : 0;
  int top = l.outer;
  if ((l.style & WS_CAPTION) == WS_CAPTION) {
    int h = (ex & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
    l.caption = RECT{l.outer, top, l.width - l.outer, top + h};
    top += h;
  }
  if (window.Menu && !(l.style & WS_CHILD)) {
    l.menu = RECT{l.outer, top, l.width - l.outer, top + kMenuBar};
    l.menuBar = window.Menu;
  }
  l.client = window.Client;
  l.active = window.Paint && window.Paint->captionActive;
  l.title = window.Text;
  if ((l.style & WS_SYSMENU) && !(ex & WS_EX_TOOLWINDOW) && l.caption.top < l.caption.bottom) {
    l.icon = window.IconSmall ? window.IconSmall : window.IconBig;
    if (!l.icon && window.Class) l.icon = window.Class->IconSmall ? window.Class->IconSmall : window.Class->Icon;
  }
  return l;
}

// One ring of an edge; nothing at all for an empty rectangle.
void EdgeRing(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  Ring(hdc, r, topLeft, bottomRight);
}

RECT Inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

COLORREF Sys(int index) { return GetSysColor(index); }

void RaisedEdge(HDC hdc, const RECT& r) {
  EdgeRing(hdc, r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
  EdgeRing(hdc, Inset(r, 1), Sys(COLOR_3DHILIGHT), Sys(COLOR_3DSHADOW));
}

void PaintFrame(HDC hdc, const Layout& l) {
  RECT all{0, 0, l.width, l.height};
  if (l.thick || l.dialog) {
    RaisedEdge(hdc, all);
    COLORREF rest = l.thick ? Sys(l.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : Sys(COLOR_3DFACE);
    for (int i = 2; i < l.outer; ++i) EdgeRing(hdc, Inset(all, i), rest, rest);
  } else if (l.border) {
    EdgeRing(hdc, all, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME));
  }
  if (l.clientEdge) {
    // Around the client area and its scroll bars.
    RECT inner = l.client;
    if (l.style & WS_VSCROLL) inner.right += 16;
    if (l.style & WS_HSCROLL) inner.bottom += 16;
    RECT edge = Inset(inner, -l.clientEdge);
    EdgeRing(hdc, edge, Sys(COLOR_3DSHADOW), Sys(COLOR_3DHILIGHT));
    if (l.clientEdge == 2) EdgeRing(hdc, Inset(edge, 1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  }
}

// The glyph of a caption button, in pixels of the button's face.
void ButtonGlyph(HDC hdc, const RECT& b, UINT hit) {
  COLORREF ink = Sys(COLOR_BTNTEXT);
  int x = b.left, y = b.top;
  switch (hit) {
    case HTCLOSE:
      for (int i = 0; i < 7; ++i) {
        FillSolid(hdc, RECT{x + 4 + i, y + 3 + i, x + 6 + i, y + 4 + i}, ink);
        FillSolid(hdc, RECT{x + 10 - i, y + 3 + i, x + 12 - i, y + 4 + i}, ink);
      }
      break;
    case HTMAXBUTTON:
      FillSolid(hdc, RECT{x + 3, y + 2, x + 12, y + 4}, ink);
      EdgeRing(hdc, RECT{x + 3, y + 2, x + 12, y + 11}, ink, ink);
      break;
    default:  // HTMINBUTTON
      FillSolid(hdc, RECT{x + 4, y + 9, x + 10, y + 11}, ink);
      break;
  }
}

void CaptionButton(HDC hdc, const RECT& b, UINT hit) {
  FillSolid(hdc, b, Sys(COLOR_3DFACE));
  RaisedEdge(hdc, b);
  ButtonGlyph(hdc, b, hit);
}

void PaintCaption(HDC hdc, const Layout& l) {
  const RECT& c = l.caption;
  if (c.top >= c.bottom) return;
  COLORREF band = Sys(l.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  FillSolid(hdc, RECT{c.left, c.top, c.right, c.bottom - 1}, band);
  FillSolid(hdc, RECT{c.left, c.bottom - 1, c.right, c.bottom}, Sys(COLOR_3DFACE));
  int right = c.right;
  if (l.style & WS_SYSMENU) {
    int buttonHeight = c.bottom - c.top - 5;
    CaptionButton(hdc, RECT{right - kButtonSlot, c.top + 2, right - 2, c.top + 2 + buttonHeight}, HTCLOSE);
    right -= kButtonSlot + 2;
    if (l.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
      CaptionButton(hdc, RECT{right - kButtonSlot, c.top + 2, right - 2, c.top + 2 + buttonHeight}, HTMAXBUTTON);
      CaptionButton(hdc, RECT{right - 2 * kButtonSlot, c.top + 2, right - kButtonSlot - 2, c.top + 2 + buttonHeight},
                    HTMINBUTTON);
      right -= 2 * kButtonSlot;
    }
  }
  int left = c.left + 2;
  if (l.icon && DrawIconEx(hdc, left, c.top + 1, l.icon, kCaptionIcon, kCaptionIcon, 0, 0, DI_NORMAL))
    left += kCaptionIcon + 2;
  if (l.title.empty()) return;
  RECT text{left, c.top + 2, right - 2, c.bottom - 1};
  if (text.right <= text.left) return;
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, Sys(l.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawTextW(hdc, reinterpret_cast<LPCWSTR>(l.title.c_str()), int(l.title.size()), &text,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintMenuBar(HDC hdc, const Layout& l) {
  const RECT& m = l.menu;
  if (m.top >= m.bottom) return;
  FillSolid(hdc, m, Sys(COLOR_MENU));
  int count = GetMenuItemCount(l.menuBar);
  int x = m.left;
  SetBkMode(hdc, TRANSPARENT);
  for (int i = 0; i < count && x < m.right; ++i) {
    WCHAR text[256];
    int n = GetMenuStringW(l.menuBar, UINT(i), text, 256, MF_BYPOSITION);
    if (n <= 0) continue;
    UINT state = GetMenuState(l.menuBar, UINT(i), MF_BYPOSITION);
    RECT size{0, 0, 0, 0};
    DrawTextW(hdc, text, n, &size, DT_SINGLELINE | DT_CALCRECT);
    RECT item{x, m.top, x + 6 + (size.right - size.left) + 6, m.bottom};
    // The item a menu tracker has selected stands out.
    bool selected = (state & MF_HILITE) != 0;
    if (selected) FillSolid(hdc, item, Sys(COLOR_HIGHLIGHT));
    SetTextColor(hdc, Sys(selected ? COLOR_HIGHLIGHTTEXT
                                   : (state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    DrawTextW(hdc, text, n, &item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    x = item.right;
  }
}

}  // namespace

void PaintNonClient(HWND hwnd) {
  Layout l;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window || window->Parent == HWND_MESSAGE || !IsVisibleChain(*window)) return;
    PaintOf(*window).ncPending = false;
    NotePaintNeed(*window);
    l = LayoutOf(*window);
  }
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  // The client area is not the frame's to paint.
  ExcludeClipRect(hdc, l.client.left, l.client.top, l.client.right, l.client.bottom);
  PaintFrame(hdc, l);
  PaintCaption(hdc, l);
  PaintMenuBar(hdc, l);
  PaintScrollBars(hwnd, hdc);
  ReleaseDC(hwnd, hdc);
}

}  // namespace win
}  // namespace zk
