#include "FRAME.h"

#include <string.h>

#include <vector>

#include "FrmWND.h"
#include "GUICORE.h"
#include "HatchBrush.h"
#include "WND.h"
#include "WaitCursor.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

const char* Word(const Variable& value) {
  const Variable& v = GUIDesignated(value);
  return v.GetType() != ZV_EMPTY && v.IsString() ? v.GetData() : nullptr;
}

bool IsBlank(Variable* member) { return !member || GUIDesignated(*member).GetType() == ZV_EMPTY; }

// The colours of the four lines, outer and inner top-left, then outer and
// inner bottom-right, by rim and type.
struct FrameColours {
  int outerLight, innerLight, outerDark, innerDark;
};
const FrameColours kFull[2] = {
    /* bump */ {COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW},
    /* dip  */ {COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT},
};
const FrameColours kRim[2] = {
    /* bump */ {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
    /* dip  */ {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
};

void Line(HDC dc, int colour, const POINT* points, int count) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points, count);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Glued items of a window follow a splitter brought back inside after a
// resize; the layout this starts does not nudge the same window again
// (windows nested in it are sized by it and nudge their own frames).
thread_local std::vector<HWND> NudgedWindows;

void DragFramesBack(GWnd& window, int width, int height) {
  HWND self = window.m_hWnd;
  if (!self) return;
  for (HWND w : NudgedWindows)
    if (w == self) return;
  NudgedWindows.push_back(self);
  // The children first: a notification's handler may close windows.
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(window.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (HWND child : children) {
    if (!::IsWindow(child)) continue;
    if (GFrame* frame = dynamic_cast<GFrame*>(CWnd::FromHandlePermanent(child))) frame->DragBack(width, height);
  }
  NudgedWindows.pop_back();
}

// Registered when the class is linked in, so that windows make frames and
// bring their splitters back inside.
const bool kRegistered = RegisterItemMaker("FrmFrame", MakeGFrame) && (GWnd::SetFrameDragBack(DragFramesBack), true);

}  // namespace

GFrame::GFrame()
    : dragging(0), isRim(false), isDrag(false), dragIndent(0), isVertical(0), dragStart{0, 0}, dragRect{-1, 0, 0, 0} {}

const char* GFrame::GetFrmClassName() { return "FrmFrame"; }

void GFrame::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  type.Clear();
  Variable* member = GUIMember(description, "Type");
  // A description without a type is a raised frame; only a wrong word is
  // an error, so that what a frame writes back builds it again.
  if (!IsBlank(member)) {
    const char* word = Word(*member);
    if (word && (strcmp(word, "dip") == 0 || strcmp(word, "bump") == 0))
      type = word;
    else
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "Type");
  }
  for (const char* name : {"IsRim", "IsDrag"}) {
    Variable* field = GUIMember(description, name);
    if (field && IsBlank(field)) {
      field->Clear();
      field->SetBool(0);
    }
  }
  isRim = GUIReadBool(description, "IsRim") != 0;
  isDrag = GUIReadBool(description, "IsDrag") != 0;
  dragIndent = 0;
  if (isDrag) {
    Variable* indent = GUIMember(description, "DragIndent");
    dragIndent = IsBlank(indent) ? kDefaultDragIndent : GetNumberArg(*indent);
  }
}

const char* GFrame::GetRscText(string_t<char>&, Variable&) { return nullptr; }

void GFrame::InitFromRsc(Variable& description) {
  RECT r;
  GetRscRect(r, description);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (m_hWnd) {
    if (width < kLeastSide) ::MoveWindow(m_hWnd, r.left, r.top, kLeastSide, height, TRUE);
    if (height < kLeastSide) ::MoveWindow(m_hWnd, r.left, r.top, width, kLeastSide, TRUE);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    isVertical = client.right - client.left < client.bottom - client.top ? 1 : 0;
  }
}

void GFrame::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  if (Variable* field = GUIMember(description, "Type")) {
    field->Clear();
    if (type.GetType() != ZV_EMPTY) *field = type;
  }
  const struct {
    const char* name;
    bool value;
  } flags[] = {{"IsRim", isRim}, {"IsDrag", isDrag}};
  for (const auto& f : flags)
    if (Variable* field = GUIMember(description, f.name)) {
      field->Clear();
      field->SetBool(f.value ? 1 : 0);
    }
  // The indent goes back too, or a splitter built again would keep 10.
  if (Variable* field = GUIMember(description, "DragIndent")) {
    field->Clear();
    if (isDrag) *field = static_cast<int32_t>(dragIndent);
  }
}

// ---------------------------------------------------------------- painting

void GFrame::Paint(HDC dc) {
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  if (r.right - r.left < kLeastSide) r.right = r.left + kLeastSide;
  if (r.bottom - r.top < kLeastSide) r.bottom = r.top + kLeastSide;
  const char* word = Word(type);
  const bool dip = word && strcmp(word, "dip") == 0;
  const FrameColours& c = (isRim ? kRim : kFull)[dip ? 1 : 0];
  const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
  const POINT outerLight[] = {{rr - 2, t}, {l, t}, {l, b - 1}};
  const POINT innerLight[] = {{rr - 3, t + 1}, {l + 1, t + 1}, {l + 1, b - 2}};
  const POINT outerDark[] = {{l, b - 1}, {rr - 1, b - 1}, {rr - 1, t - 1}};
  const POINT innerDark[] = {{l + 1, b - 2}, {rr - 2, b - 2}, {rr - 2, t}};
  Line(dc, c.outerLight, outerLight, 3);
  Line(dc, c.innerLight, innerLight, 3);
  Line(dc, c.outerDark, outerDark, 3);
  Line(dc, c.innerDark, innerDark, 3);
  HWND parent = ::GetParent(m_hWnd);
  if (!parent || !(::GetWindowLongA(parent, GWL_STYLE) & WS_CLIPCHILDREN)) return;
  COLORREF fill = bgColor;
  if (fill == kNoColor) {
    GFrmWnd* owner = dynamic_cast<GFrmWnd*>(GetParentFrmWnd());
    fill = owner ? owner->BgColor() : GetSysColor(COLOR_BTNFACE);
  }
  RECT inside = r;
  InflateRect(&inside, -2, -2);
  HBRUSH brush = CreateSolidBrush(fill);
  FillRect(dc, &inside, brush);
  DeleteObject(brush);
}

// ---------------------------------------------------------------- dragging

RECT GFrame::FrameRect() const {
  WINDOWPLACEMENT placement;
  memset(&placement, 0, sizeof placement);
  placement.length = sizeof placement;
  if (m_hWnd) ::GetWindowPlacement(m_hWnd, &placement);
  return placement.rcNormalPosition;
}

void GFrame::ParentClientSize(int& width, int& height) const {
  RECT client = {0, 0, 0, 0};
  if (HWND parent = m_hWnd ? ::GetParent(m_hWnd) : 0) ::GetClientRect(parent, &client);
  width = client.right;
  height = client.bottom;
}

RECT GFrame::TrackedRect(POINT screen, int parentWidth, int parentHeight) const {
  RECT r = FrameRect();
  if (isVertical) {
    const int width = r.right - r.left;
    OffsetRect(&r, screen.x - dragStart.x, 0);
    if (r.left < dragIndent) {
      r.left = dragIndent;
      r.right = r.left + width;
    }
    if (r.right > parentWidth - dragIndent) {
      r.right = parentWidth - dragIndent;
      r.left = r.right - width;
    }
  } else {
    const int height = r.bottom - r.top;
    OffsetRect(&r, 0, screen.y - dragStart.y);
    if (r.top < dragIndent) {
      r.top = dragIndent;
      r.bottom = r.top + height;
    }
    if (r.bottom > parentHeight - dragIndent) {
      r.bottom = parentHeight - dragIndent;
      r.top = r.bottom - height;
    }
  }
  return r;
}

void GFrame::InvertOutline() const {
  if (dragRect.left == -1 || !m_hWnd) return;
  HWND parent = ::GetParent(m_hWnd);
  POINT corners[2] = {{dragRect.left, dragRect.top}, {dragRect.right, dragRect.bottom}};
  if (parent) {
    ::ClientToScreen(parent, &corners[0]);
    ::ClientToScreen(parent, &corners[1]);
  }
  HDC screen = ::GetDC(0);
  if (!screen) return;
  HGDIOBJ old = SelectObject(screen, GUIHatchBrush());
  PatBlt(screen, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, PATINVERT);
  SelectObject(screen, old);
  ::ReleaseDC(0, screen);
}

void GFrame::Track(POINT screen) {
  int width = 0, height = 0;
  ParentClientSize(width, height);
  const RECT to = TrackedRect(screen, width, height);
  const RECT at = FrameRect();
  const bool moved = to.left != at.left || to.top != at.top;
  // Back at its own place the outline follows too, so that it never
  // shows anywhere but where the release would put the frame.
  const bool shownElsewhere = dragRect.left != -1 && (to.left != dragRect.left || to.top != dragRect.top);
  if (!moved && !shownElsewhere) return;
  InvertOutline();
  dragRect = to;
  InvertOutline();
}

void GFrame::MoveAndRelayout(const RECT& to) {
  ::MoveWindow(m_hWnd, to.left, to.top, to.right - to.left, to.bottom - to.top, TRUE);
  HWND frame = m_hWnd;
  if (GWnd* parent = dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)))) {
    parent->Glue().SetDraggedFrame(frame);
    parent->RecalcLayout();
    parent->Glue().SetDraggedFrame(0);
  }
  if (::IsWindow(frame)) NotifyParent(1);
}

void GFrame::Finish(POINT screen) {
  // Releasing the capture is no loss of it: the drag is finishing.
  dragging = 2;
  ::ReleaseCapture();
  int width = 0, height = 0;
  ParentClientSize(width, height);
  const RECT to = TrackedRect(screen, width, height);
  InvertOutline();
  dragRect.left = -1;
  HWND frame = m_hWnd;
  MoveAndRelayout(to);
  // The notification's handler may have closed the window, and the frame
  // went with it.
  if (::IsWindow(frame)) dragging = 0;
}

bool GFrame::DragBack(int parentWidth, int parentHeight) {
  if (!isDrag || !m_hWnd || dragging) return false;
  const RECT at = FrameRect();
  const POINT saved = dragStart;
  dragStart = {0, 0};
  const RECT to = TrackedRect(dragStart, parentWidth, parentHeight);
  dragStart = saved;
  if (to.left == at.left && to.top == at.top) return false;
  MoveAndRelayout(to);
  return true;
}

// ---------------------------------------------------------------- messages

LRESULT GFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      return GUIPaintGuarded(m_hWnd, [&](HDC dc) { Paint(dc); });
    case WM_NCHITTEST:
      if (!isDrag) return HTTRANSPARENT;
      break;
    case WM_SETCURSOR:
      if (zk::gui::IsWaitCursorActive()) {
        ::SetCursor(::LoadCursorA(0, IDC_WAIT));
        return 1;
      }
      if (!isDrag) break;
      ::SetCursor(::LoadCursorA(0, isVertical ? IDC_SIZEWE : IDC_SIZENS));
      return 1;
    case WM_LBUTTONDOWN:
      if (!isDrag) break;
      GUIHatchBrush();
      dragging = 1;
      dragStart = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ClientToScreen(m_hWnd, &dragStart);
      dragRect.left = -1;
      ::SetCapture(m_hWnd);
      return 0;
    case WM_MOUSEMOVE:
      if (!isDrag || !dragging) break;
      {
        POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(m_hWnd, &screen);
        GUIGuardMessage(
            [&]() -> LRESULT {
              Track(screen);
              return 0;
            },
            0);
      }
      return 0;
    case WM_LBUTTONUP:
      if (!isDrag) break;
      // A release without a press of its own (the press was elsewhere)
      // has no drag to finish.
      if (!dragging) return 0;
      {
        POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(m_hWnd, &screen);
        GUIGuardMessage(
            [&]() -> LRESULT {
              Finish(screen);
              return 0;
            },
            0);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The capture taken away in the middle of a drag (another window
      // took the mouse) ends it where it began, leaving nothing drawn on
      // the screen.
      if (dragging == 1) {
        InvertOutline();
        dragRect.left = -1;
        dragging = 0;
      }
      break;
    case WM_WINDOWPOSCHANGING:
      if (WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lParam)) {
        if (!(pos->flags & SWP_NOSIZE)) {
          if (pos->cx < kLeastSide) pos->cx = kLeastSide;
          if (pos->cy < kLeastSide) pos->cy = kLeastSide;
        }
      }
      break;
    default:
      break;
  }
  return GUIControl::WindowProc(message, wParam, lParam);
}

void GFrame::PostNcDestroy() { delete this; }

GControl* MakeGFrame() { return new GFrame; }
