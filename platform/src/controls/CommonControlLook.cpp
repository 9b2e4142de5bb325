/*
 * Draws the two-ring edges of the controls, reports to their parents and converts text between
 * ANSI and UTF-16. RaisedEdge and SunkenEdge each call Ring twice, the second time one pixel
 * further in. NotifyParent finds the parent and the control's id, then leaves filling and sending
 * the header to SendNotify. No state is kept between calls.
 */
#include "controls/CommonControlLook.h"

#include <vector>

namespace zk::controls {

inline namespace common_look {
void Ring(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  // In a 3 x 3 rectangle the inner ring of an edge would be 1 x 1, so this test drops it and the
  // outer ring stands alone.
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  ::zk::win::Ring(hdc, r, topLeft, bottomRight);
}
}  // namespace common_look

void RaisedEdge(HDC hdc, const RECT& r) {
  Ring(hdc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  Ring(hdc, inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void SunkenEdge(HDC hdc, const RECT& r) {
  Ring(hdc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  Ring(hdc, inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
}

HFONT FontOrDefault(HFONT font) { return font ? font : (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

LRESULT SendNotify(HWND to, HWND from, UINT_PTR id, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = from;
  hdr->idFrom = id;
  hdr->code = code;
  return SendMessageA(to, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr) {
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendNotify(parent, control, (UINT_PTR)GetDlgCtrlID(control), code, hdr);
}

std::string Narrow(const WCHAR* text) {
  if (!text) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminator: 1 means an empty text, 0 a failed conversion. "abc" gives
  // 4, which the last resize cuts to 3.
  if (n <= 1) return std::string();
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize((size_t)n - 1);
  return out;
}


int CopyOut(const std::string& text, void* buffer, int size, bool wide) {
  if (!buffer || size <= 0) return 0;
  // One place is kept for the terminator: "hello" with size 4 copies "hel" and a zero.
  int n = (int)text.size() < size - 1 ? (int)text.size() : size - 1;
  if (!wide) {
    char* out = (char*)buffer;
    text.copy(out, (size_t)n);
    out[n] = 0;
    return n;
  }
  WCHAR* out = (WCHAR*)buffer;
  // The whole text is converted before it is cut, so the limit counts wide characters, not bytes.
  std::vector<WCHAR> wideText((size_t)text.size() + 1);
  int w = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), wideText.data(), (int)wideText.size());
  if (w > size - 1) w = size - 1;
  for (int i = 0; i < w; ++i) out[i] = wideText[(size_t)i];
  out[w] = 0;
  return w;
}

}  // namespace zk::controls
