// Tool tips of script windows: the control and the three kinds of tool.
#include "Tooltip.h"

#include <string.h>

#include "CONTROL.h"
#include "GUICORE.h"

namespace {

const char kFile[] = "Tooltip";

// TTM_GETTEXT copies into a buffer of the size in wParam.
const int kTextBuffer = 4096;

}  // namespace

// ---------------------------------------------------------------- control

bool GToolTipCtrl::EnsureCreated(HWND owner) {
  // A live control is kept whatever owner is passed, so owner_ stays the window it was first made
  // for. Once the control's window is gone, IsCreated turns false and the next call makes a new
  // one.
  if (IsCreated()) return true;
  if (!IsWindow(owner)) return false;
  owner_ = owner;
  // TTS_NOPREFIX keeps an ampersand in a text visible, and TTS_ALWAYSTIP lets tips show while the
  // owner is inactive.
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, 0) != FALSE;
}

LRESULT GToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TTM_WINDOWFROMPOINT) {
    const POINT* point = reinterpret_cast<const POINT*>(lParam);
    return point ? static_cast<LRESULT>(reinterpret_cast<uintptr_t>(WindowFromPoint(*point))) : 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// TTN_SHOW reaches the tool's window and is handed back here: the tip takes
// the font of a window tool's window, else that of its owner.
BOOL GToolTipCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (message != WM_NOTIFY || !header || header->code != TTN_SHOW)
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  HWND tool = reinterpret_cast<HWND>(header->idFrom);
  // idFrom is the uId that Info set: a window handle for a window tool, ToolId for a rectangle.
  // IsWindow tells them apart; a plain number such as 7 that names no window falls back to owner_.
  HWND source = (header->idFrom && IsWindow(tool)) ? tool : owner_;
  const LRESULT font = source ? SendMessageA(source, WM_GETFONT, 0, 0) : 0;
  SendMessageA(m_hWnd, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  // Answering 0 to TTN_SHOW leaves the tip at the place the control chose.
  if (pResult) *pResult = 0;
  return TRUE;
}

HWND ToolTipHostWindowOf(HWND window) {
  // The search starts at the window itself, so a script window is its own host. A handle without a
  // permanent CWnd gives null in the cast and the walk goes on upward.
  for (HWND at = window; at && IsWindow(at); at = GetParent(at))
    if (dynamic_cast<GuiToolTipHost*>(CWnd::FromHandlePermanent(at))) return at;
  return 0;
}

GuiToolTipHost* ToolTipHostOf(HWND window) {
  HWND host = ToolTipHostWindowOf(window);
  return host ? dynamic_cast<GuiToolTipHost*>(CWnd::FromHandlePermanent(host)) : nullptr;
}

// ---------------------------------------------------------------- GToolTip

GToolTipCtrl* GToolTip::Control() const {
  GuiToolTipHost* host = ToolTipHostOf(ToolWnd);
  if (!host) return nullptr;
  GToolTipCtrl& control = host->ToolTipControl();
  // Null stands both for no script window above the tool and for one whose control has not been
  // made yet; callers treat the two alike.
  return control.IsCreated() ? &control : nullptr;
}

TOOLINFOA GToolTip::Info() const {
  TOOLINFOA info = {};
  info.cbSize = sizeof info;
  // The control knows a tool by the pair hwnd and uId, so every message must carry the pair it was
  // added with. With ToolId 0 that is the parent and the window's handle; with ToolId 7 it is
  // ToolWnd and 7.
  if (ToolId == 0) {
    info.uFlags = TTF_IDISHWND;
    info.hwnd = GetParent(ToolWnd);
    info.uId = static_cast<UINT_PTR>(reinterpret_cast<uintptr_t>(ToolWnd));
  } else {
    info.hwnd = ToolWnd;
    info.uId = ToolId;
  }
  return info;
}

bool GToolTip::CheckWnd() {
  if (ToolWnd && IsWindow(ToolWnd)) return true;
  GUIErrorToolTipWndClosed(__LINE__, kFile, ReportedId());
  return false;
}

bool GToolTip::IsExist() {
  if (!ToolWnd || !IsWindow(ToolWnd)) return false;
  GToolTipCtrl* control = Control();
  if (!control) return false;
  TOOLINFOA info = Info();
  // Info leaves lpszText null, so the query copies no text; its result alone tells whether the
  // pair is known.
  return SendMessageA(control->m_hWnd, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool GToolTip::CheckTool() {
  // The window is tested first, so a closed window gives its own error and not the one for an
  // undefined tool.
  if (!CheckWnd()) return false;
  if (IsExist()) return true;
  GUIErrorUndefinedToolTip(__LINE__, kFile, ReportedId());
  return false;
}

bool GToolTip::AddTool(GToolTipCtrl& control, const char* text) {
  TOOLINFOA info = Info();
  info.lpszText = const_cast<LPSTR>(text ? text : "");
  return SendMessageA(control.m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool GToolTip::Create(const char* text) {
  GuiToolTipHost* host = ToolTipHostOf(ToolWnd);
  if (!host) return false;
  GToolTipCtrl& control = host->ToolTipControl();
  // The control must exist before IsExist is asked, since Control answers null until then.
  if (!control.EnsureCreated(ToolTipHostWindowOf(ToolWnd))) return false;
  // Delete is virtual: for a GControlToolTip it also removes the tools of the child windows, which
  // its Create adds again afterwards.
  if (IsExist()) Delete();
  return AddTool(control, text);
}

bool GToolTip::Create(Variable& text) {
  gui_string scratch;
  // This calls the virtual text overload, so a control's child windows get the tip by this way
  // too. The scratch string outlives the call, as the text may lie in it.
  return Create(GetStrArg(scratch, text));
}

void GToolTip::Delete() {
  if (GToolTipCtrl* control = Control()) {
    TOOLINFOA info = Info();
    SendMessageA(control->m_hWnd, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  }
}

std::string GToolTip::Text() {
  GToolTipCtrl* control = Control();
  if (!control) return std::string();
  // The zero-filled buffer is one byte longer than the size told to the control, so a tool that
  // yields nothing reads as an empty text.
  std::vector<char> buffer(kTextBuffer + 1, 0);
  TOOLINFOA info = Info();
  info.lpszText = buffer.data();
  SendMessageA(control->m_hWnd, TTM_GETTEXTA, kTextBuffer, reinterpret_cast<LPARAM>(&info));
  return std::string(buffer.data(), strnlen(buffer.data(), kTextBuffer));
}

void GToolTip::GetText(Variable& result) {
  // Without a control the result keeps its old value; with a control that lacks this tool it
  // becomes an empty text.
  if (!Control()) return;
  GuiToolTipHost* host = ToolTipHostOf(ToolWnd);
  SetStrResult(result, Text().c_str(), host && host->UsesWideStrings());
}

void GToolTip::SetText(const char* text) {
  GToolTipCtrl* control = Control();
  if (!control) return;
  std::string cut(text ? text : "");
  // A text of 300 characters is stored as its first 255.
  if (cut.size() > static_cast<size_t>(kToolTipTextLimit)) cut.resize(kToolTipTextLimit);
  TOOLINFOA info = Info();
  info.lpszText = &cut[0];
  SendMessageA(control->m_hWnd, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void GToolTip::SetText(Variable& text) {
  gui_string scratch;
  SetText(GetStrArg(scratch, text));
}

// ---------------------------------------------------------------- GWndToolTip

bool GWndToolTip::AddTool(GToolTipCtrl& control, const char* text) {
  TOOLINFOA info = Info();
  // A new rectangle tool covers the whole client area until SetRect narrows it. Creating it again
  // therefore also resets its rectangle.
  GetClientRect(ToolWnd, &info.rect);
  info.lpszText = const_cast<LPSTR>(text ? text : "");
  return SendMessageA(control.m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool GWndToolTip::GetRect(RECT& rect) {
  GToolTipCtrl* control = Control();
  if (!control) return false;
  TOOLINFOA info = Info();
  // On failure the caller's rectangle is left untouched.
  if (!SendMessageA(control->m_hWnd, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) return false;
  rect = info.rect;
  return true;
}

void GWndToolTip::SetRect(const RECT& rect) {
  GToolTipCtrl* control = Control();
  if (!control) return;
  TOOLINFOA info = Info();
  info.rect = rect;
  SendMessageA(control->m_hWnd, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&info));
}

// ---------------------------------------------------------------- GControlToolTip

std::vector<HWND> GControlToolTip::ChildWindows() const {
  std::vector<HWND> children;
  for (HWND child = GetWindow(ToolWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

bool GControlToolTip::Create(const char* text) {
  // When the control's own tool cannot be made, the child windows are not tried.
  if (!GToolTip::Create(text)) return false;
  for (HWND child : ChildWindows()) {
    // ToolId 0 registers the child as a window tool under its parent. The host is found by walking
    // up from the child, so the tool lands in the same control; a child that fails does not change
    // the result.
    GToolTip part(child, 0);
    part.Create(text);
  }
  return true;
}

void GControlToolTip::Delete() {
  GToolTip::Delete();
  for (HWND child : ChildWindows()) {
    GToolTip part(child, 0);
    part.Delete();
  }
}

void GControlToolTip::SetText(const char* text) {
  GToolTip::SetText(text);
  for (HWND child : ChildWindows()) {
    GToolTip part(child, 0);
    part.SetText(text);
  }
}

// ---------------------------------------------------------------- the tools of item descriptions

namespace {

// A control made from a description with a ToolTip gets its tool, and
// the write-back of a control reads it, through these; without them a
// description's tool tip would be dropped on the way in and out.
void AddItemTool(HWND parent, int32_t id, const char* text) {
  GControlToolTip tool(parent, id);
  tool.Create(text);
}

bool ItemToolText(HWND parent, int32_t id, string_t<char>& out) {
  GControlToolTip tool(parent, id);
  if (!tool.IsExist()) return false;
  out = tool.Text().c_str();
  return true;
}

struct ItemToolHooksAtLink {
  // Constructing this file-level object at program start installs both hooks, so no other code has
  // to call for them.
  ItemToolHooksAtLink() { SetControlToolTipHooks({AddItemTool, ItemToolText}); }
} ItemToolHooksSet;

}  // namespace
