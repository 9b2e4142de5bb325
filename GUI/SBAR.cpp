/*
 * Gives two kinds of scroll bar one item interface. The shared part checks the vector assigned as
 * a value and turns it into range, position and enable calls; GCtlScrollBar directs these to its
 * own control window, GWndScrollBar to a bar of the window it refers to. GetRsc goes the other way
 * and fills a description from the live bar. Without a window handle, positions read as 0 and
 * changes of range or position do nothing.
 */
#include "SBAR.h"

#include <string.h>

#include "GUICORE.h"
#include "WND.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

bool IsNumber(const Variable& value) { return IsNumberType(GUIDesignated(value).GetType()); }

// A number field of the description; an absent or empty one is 0.
int32_t Number(Variable& description, const char* name) {
  Variable* field = GUIMember(description, name);
  if (!field || GUIDesignated(*field).GetType() == ZV_EMPTY) return 0;
  return GUIDesignated(*field).GetLongNumb();
}

void SetNumber(Variable& description, const char* name, int32_t value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    *field = value;
  }
}

// Runs during static initialisation; the second registration is tried only when the first returns
// true.
const bool kRegistered = RegisterItemMaker("FrmScrollBar", MakeGCtlScrollBar) &&
                         RegisterTemplateControlMaker("ScrollBar", ButtonTypes::kAny, MakeGCtlScrollBar);

}  // namespace

// ---------------------------------------------------------------- the part

void GScrollBar::GetValue(Variable& result) {
  result.Clear();
  result = static_cast<int32_t>(GetPos());
}

void GScrollBar::SetValue(Variable& value) {
  // Has to be read before the range calls below, since they can change the enabled state that the
  // last line restores.
  const bool enabled = IsEnabled();
  const Variable& items = GUIDesignated(value);
  // A vector without storage counts as empty, so the element pointer is null exactly when n is 0
  // and the loop then reads nothing.
  const int32_t n = items.GetType() == ZV_VECTOR && items.GetArray() ? items.GetDim() : 0;
  Variable* e = n ? items.GetArray() : nullptr;
  // Element 0, the id, is not checked here. Fewer than two elements fail at once.
  bool numbers = n >= 2;
  for (int32_t i = 1; i < n && numbers; ++i) numbers = IsNumber(e[i]);
  if (!numbers || n > 4) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  if (n == 2) {
    SetPos(GUIDesignated(e[1]).GetLongNumb(), enabled);
  } else if (n == 3) {
    SetRange(GUIDesignated(e[1]).GetLongNumb(), GUIDesignated(e[2]).GetLongNumb(), enabled);
  } else {
    // The system cuts a position to the current range, so the range goes first: moving from 0..10
    // to 0..100 with position 50 would otherwise stop at 10. Only the second call redraws, which
    // saves a paint.
    SetRange(GUIDesignated(e[1]).GetLongNumb(), GUIDesignated(e[2]).GetLongNumb(), false);
    SetPos(GUIDesignated(e[3]).GetLongNumb(), enabled);
  }
  if (!enabled) Enable(false);
}

// ---------------------------------------------------------------- the control

GCtlScrollBar::GCtlScrollBar() : isDefSize(false) { SetWnd(this); }

const char* GCtlScrollBar::GetWndClassName() { return "ScrollBar"; }

const char* GCtlScrollBar::GetFrmClassName() { return "FrmScrollBar"; }

void GCtlScrollBar::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  isDefSize = GUIReadBool(description, "IsDefSize") != 0;
}

const char* GCtlScrollBar::GetRscText(string_t<char>&, Variable&) { return nullptr; }

DWORD GCtlScrollBar::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description);
  Variable* field = GUIMember(description, "Type");
  if (!field || GUIDesignated(*field).GetType() == ZV_EMPTY) return style | SBS_HORZ;
  const Variable& type = GUIDesignated(*field);
  const char* word = type.IsString() ? type.GetData() : nullptr;
  if (word && strcmp(word, "vert") == 0) return style | SBS_VERT;
  // Every word but "vert" gets here, and a Type that is no string does too, with a null word;
  // "horz" alone passes without the error. The control is still made after an error. SBS_HORZ is 0
  // and adds no bit.
  if (!word || strcmp(word, "horz") != 0) ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "Type");
  return style | SBS_HORZ;
}

void GCtlScrollBar::InitFromRsc(Variable& description) {
  // The range must be in place before the position, which is cut to it.
  SetRange(Number(description, "Min"), Number(description, "Max"), false);
  SetPos(Number(description, "Pos"), true);
}

void GCtlScrollBar::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  HWND hwnd = GetSafeHwnd();
  if (!hwnd) return;
  if (Variable* field = GUIMember(description, "Type")) {
    field->Clear();
    *field = (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) ? "vert" : "horz";
  }
  if (Variable* field = GUIMember(description, "IsDefSize")) {
    field->Clear();
    field->SetBool(isDefSize ? 1 : 0);
  }
  // Preset, so that the description gets 0 and 0 if the range cannot be read.
  int min = 0, max = 0;
  ::GetScrollRange(hwnd, SB_CTL, &min, &max);
  SetNumber(description, "Min", min);
  SetNumber(description, "Max", max);
  SetNumber(description, "Pos", GetPos());
}

int GCtlScrollBar::GetPos() { return GetSafeHwnd() ? ::GetScrollPos(GetSafeHwnd(), SB_CTL) : 0; }

void GCtlScrollBar::SetPos(int pos, bool redraw) {
  if (GetSafeHwnd()) ::SetScrollPos(GetSafeHwnd(), SB_CTL, pos, redraw ? TRUE : FALSE);
}

void GCtlScrollBar::SetRange(int min, int max, bool redraw) {
  if (GetSafeHwnd()) ::SetScrollRange(GetSafeHwnd(), SB_CTL, min, max, redraw ? TRUE : FALSE);
}

bool GCtlScrollBar::IsEnabled() {
  return GetSafeHwnd() && !(GetWindowLongA(GetSafeHwnd(), GWL_STYLE) & WS_DISABLED);
}

void GCtlScrollBar::Enable(bool enable) {
  if (GetSafeHwnd()) ::EnableWindow(GetSafeHwnd(), enable ? TRUE : FALSE);
}

LRESULT GCtlScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class handles the message first, so the correction below works on the size already
  // taken.
  const LRESULT answer = CScrollBar::WindowProc(message, wParam, lParam);
  // MoveWindow below sends WM_SIZE again, and the comparison with the system metric ends that
  // recursion: a vertical bar 30 wide where the metric is 17 is moved to 17, and the nested call
  // finds 17 and moves nothing.
  if (message == WM_SIZE && isDefSize && m_hWnd) {
    // The bar keeps its place and length; its thickness goes back to the system's.
    WINDOWPLACEMENT placement;
    memset(&placement, 0, sizeof placement);
    // GetWindowPlacement needs the structure's size set beforehand.
    placement.length = sizeof placement;
    ::GetWindowPlacement(m_hWnd, &placement);
    // For a child window this rectangle is in the parent's client coordinates, the ones MoveWindow
    // expects.
    RECT r = placement.rcNormalPosition;
    if (GetWindowLongA(m_hWnd, GWL_STYLE) & SBS_VERT) {
      const int width = GetSystemMetrics(SM_CXVSCROLL);
      if (r.right - r.left != width) ::MoveWindow(m_hWnd, r.left, r.top, width, r.bottom - r.top, FALSE);
    } else {
      const int height = GetSystemMetrics(SM_CYHSCROLL);
      if (r.bottom - r.top != height) ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, height, FALSE);
    }
  }
  return answer;
}

// ---------------------------------------------------------------- the window's own bars

GWndScrollBar::GWndScrollBar(GWnd& owner, int which) : window(owner), bar(which) {}

const char* GWndScrollBar::GetFrmClassName() { return "FrmScrollBar"; }

// Writes the common fields here instead of calling GControl::GetRsc, because they are derived from
// the owning window.
void GWndScrollBar::GetRsc(Variable& description) {
  HWND hwnd = window.m_hWnd;
  if (!hwnd) return;
  RECT client = {0, 0, 0, 0};
  ::GetClientRect(hwnd, &client);
  const bool vertical = bar == SB_VERT;
  // The bar lies just outside the client area, in client coordinates: with a client area of 300 by
  // 200 and a bar 17 thick, the vertical one is 300, 0, 317, 200 and the horizontal one 0, 200,
  // 300, 217.
  RECT r = vertical ? RECT{client.right, 0, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom}
                    : RECT{0, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  const bool shown = (style & (vertical ? WS_VSCROLL : WS_HSCROLL)) != 0;
  if (!shown) r = RECT{0, 0, 0, 0};
  SetNumber(description, "left", r.left);
  SetNumber(description, "top", r.top);
  SetNumber(description, "right", r.right);
  SetNumber(description, "bottom", r.bottom);
  const struct {
    const char* name;
    bool value;
  } flags[] = {{"IsVisible", shown}, {"IsDisabled", !IsEnabled()}, {"IsTabStop", false}, {"IsDefSize", true}};
  for (const auto& f : flags)
    if (Variable* field = GUIMember(description, f.name)) {
      field->Clear();
      field->SetBool(f.value ? 1 : 0);
    }
  SetNumber(description, "ID", vertical ? kVertScrollBarItem : kHorzScrollBarItem);
  if (Variable* field = GUIMember(description, "Type")) {
    field->Clear();
    *field = vertical ? "vert" : "horz";
  }
  int min = 0, max = 0;
  ::GetScrollRange(hwnd, bar, &min, &max);
  SetNumber(description, "Min", min);
  SetNumber(description, "Max", max);
  SetNumber(description, "Pos", GetPos());
}

int GWndScrollBar::GetPos() { return window.m_hWnd ? ::GetScrollPos(window.m_hWnd, bar) : 0; }

void GWndScrollBar::SetPos(int pos, bool redraw) {
  if (window.m_hWnd) ::SetScrollPos(window.m_hWnd, bar, pos, redraw ? TRUE : FALSE);
}

void GWndScrollBar::SetRange(int min, int max, bool redraw) {
  // Equal limits would make the system hide the bar, so 5..5 becomes 5..6.
  if (max <= min) max = min + 1;
  if (window.m_hWnd) ::SetScrollRange(window.m_hWnd, bar, min, max, redraw ? TRUE : FALSE);
}

bool GWndScrollBar::IsEnabled() { return window.IsScrollBarEnabled(bar); }

// The arrow state is stored in the window object as well as sent to the system, because IsEnabled
// reads it from there and this part may be gone by then. It is stored even while the window has no
// handle.
void GWndScrollBar::Enable(bool enable) {
  const UINT arrows = enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
  if (window.m_hWnd) ::EnableScrollBar(window.m_hWnd, bar, arrows);
  window.SetScrollBarArrows(bar, arrows);
}

// The object owns itself once its window exists: this is the last call after the window is
// destroyed, so it must come from new, as the maker below does, and must not be used afterwards.
void GCtlScrollBar::PostNcDestroy() { delete this; }

GControl* MakeGCtlScrollBar() { return new GCtlScrollBar; }
