// The table's tool tip: one tracking tip over its cells and titles,
// showing an explicit tip, or the text of a cell or title that does not
// fit. A resting cursor shows it after the tip's initial delay (timer 1)
// and the auto-pop delay (timer 2) hides it; any button or real move
// hides it, and a click on the tip goes on to the cell beneath.
//
// The tip holds the mouse while it is up, so that a move off it or a
// click on it reaches its window procedure; TipCursorPos, taken whenever
// the tip shows or hides, tells a real move from the one that the
// capture's change produces.
#include <algorithm>
#include <string>

#include "TABLE.h"

namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr int32_t kTitleImageShift = 29;
constexpr size_t kLongestTip = 255;

POINT CursorPos() {
  POINT at = {0, 0};
  ::GetCursorPos(&at);
  return at;
}

bool Visible(const CWnd& window) { return window.m_hWnd && ::IsWindowVisible(window.m_hWnd); }

}  // namespace

bool GTable::MouseMoved() const {
  const POINT at = CursorPos();
  return at.x != TipCursorPos.x || at.y != TipCursorPos.y;
}

void GTable::RelayMouse(UINT message) {
  if (message < WM_MOUSEMOVE || message > WM_RBUTTONUP || message == WM_LBUTTONDBLCLK || !m_hWnd) return;
  KillTimer(kShowTimer);
  KillTimer(kHideTimer);
  if (message == WM_MOUSEMOVE && MouseMoved()) SetTimer(kShowTimer, ToolTip.m_hWnd ? ToolTip.GetDelayTime(TTDT_INITIAL) : 0, nullptr);
  CancelToolTip();
}

void GTable::CancelToolTip() {
  if (!ToolTip.m_hWnd) return;
  if (Visible(ToolTip)) TipCursorPos = CursorPos();
  if (::GetCapture() == ToolTip.m_hWnd) ::ReleaseCapture();
  TOOLINFOA info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  ToolTip.GetToolInfo(&info, this);
  ToolTip.SendMessage(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
}

void GTable::OnTipTimer(UINT_PTR id) {
  KillTimer(id);
  if (id == kHideTimer) {
    CancelToolTip();
    return;
  }
  if (id != kShowTimer) return;
  POINT at = CursorPos();
  ::ScreenToClient(m_hWnd, &at);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (!::PtInRect(&client, at)) return;
  int32_t line = -1, column = -1;
  if (at.y < HeaderHeight()) {
    column = HitTestColumn(at.x);
    if (column < 0) return;
    ShowTip(-1, column);
  } else {
    if (!HitTest(at, line, column)) return;
    ShowTip(line, column);
  }
  if (m_hWnd && ToolTip.m_hWnd) SetTimer(kHideTimer, ToolTip.GetDelayTime(TTDT_AUTOPOP), nullptr);
}

void GTable::ShowTip(int32_t line, int32_t column) {
  if (!ToolTip.m_hWnd || column < 0 || column >= ColumnCount()) return;
  POINT cursor = CursorPos();
  POINT local = cursor;
  ::ScreenToClient(m_hWnd, &local);
  std::string text;
  bool explicitTip = false;
  RECT r;
  if (line >= 0) {
    Variable* entry = Entry(line, column);
    if (!entry) return;
    const Variable& tip = entry->GetArray()[kEntryToolTip];
    if (tip.GetType() != ZV_EMPTY) {
      explicitTip = true;
      text = GTableText(tip);
      r = GetCellRect(line, column, line + 1, column + 1);
      r.left = local.x;
    } else {
      text = GTableText(entry->GetArray()[kEntryText]);
      r = GetTextRect(line, column);
    }
  } else {
    const int32_t h = HeaderHeight();
    r = GetCellRect(0, column, 1, column + 1);
    r.top = (h - LineHeight) / 2;
    r.bottom = r.top + LineHeight;
    Variable* tips = Header.TitleTips.GetType() == ZV_VECTOR && column < Header.TitleTips.GetDim()
                         ? &Header.TitleTips.GetArray()[column]
                         : nullptr;
    if (tips && tips->GetType() != ZV_EMPTY) {
      explicitTip = true;
      text = GTableText(*tips);
      r.left = local.x;
    } else {
      char title[512] = "";
      HDITEMA item;
      memset(&item, 0, sizeof item);
      item.mask = HDI_TEXT | HDI_IMAGE | HDI_FORMAT;
      item.pszText = title;
      item.cchTextMax = sizeof title;
      Header.GetItem(column, &item);
      text = title;
      if (item.fmt & HDF_IMAGE) r.left = std::min<LONG>(r.left + kTitleImageShift, r.right - TextMarginRight);
    }
  }
  const size_t cut = text.find('\r');
  if (cut != std::string::npos) text.resize(cut);
  if (text.size() > kLongestTip) text.resize(kLongestTip);
  if ((!explicitTip && TextFits(r.right - r.left, text.c_str())) || EditorHasFocus()) {
    CancelToolTip();
    return;
  }
  if (!Visible(ToolTip)) TipCursorPos = cursor;
  POINT corner = {r.left, r.top};
  ::ClientToScreen(m_hWnd, &corner);
  ToolTip.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(corner.x, corner.y));
  ToolTip.UpdateTipText(text.c_str(), this);
  TOOLINFOA info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  ToolTip.GetToolInfo(&info, this);
  ToolTip.SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
  ToolTip.SetCapture();
}

void GTable::CancelToolTipsOf(HWND parent) {
  for (HWND child = parent ? ::GetWindow(parent, GW_CHILD) : 0; child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    GTable* table = dynamic_cast<GTable*>(CWnd::FromHandlePermanent(child));
    if (!table) continue;
    table->CancelToolTip();
    if (table->Header.m_hWnd && ::GetCapture() == table->Header.m_hWnd) ::ReleaseCapture();
  }
}

LRESULT GTableToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  GTable* table = Owner;
  if (!table || !table->m_hWnd) return CToolTipCtrl::WindowProc(message, wParam, lParam);
  switch (message) {
    case WM_MOUSEMOVE: {
      POINT at = CursorPos();
      ::ScreenToClient(m_hWnd, &at);
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      if (table->MouseMoved() && !::PtInRect(&client, at)) table->CancelToolTip();
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      table->CancelToolTip();
      POINT at = CursorPos();
      ::ScreenToClient(table->m_hWnd, &at);
      RECT client;
      ::GetClientRect(table->m_hWnd, &client);
      if (::PtInRect(&client, at)) ::PostMessageA(table->m_hWnd, message, wParam, MAKELPARAM(at.x, at.y));
      return 0;
    }
    default:
      break;
  }
  return CToolTipCtrl::WindowProc(message, wParam, lParam);
}
