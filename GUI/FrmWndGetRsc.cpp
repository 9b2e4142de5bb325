// A window's live state written back into a description: where it is, its
// style as the description's flags, its font, colours, names and caption,
// and the descriptions of its items.
#include "CONTROL.h"
#include "FONTTAB.h"
#include "FrmWND.h"
#include "GUICORE.h"
#include "Processor.h"
#include "WndItems.h"

namespace {

// The setters here skip a member that GUIMember does not find, so a description lacking one still
// gets the others.
void SetFlag(Variable& description, const char* name, bool value) {
  if (Variable* field = GUIMember(description, name)) field->SetBool(value ? 1 : 0);
}

void SetNumber(Variable& description, const char* name, int32_t value) {
  if (Variable* field = GUIMember(description, name)) *field = value;
}

void SetText(Variable& description, const char* name, const std::string& text) {
  if (Variable* field = GUIMember(description, name)) field->Init(ZV_STRING, text.c_str());
}

// A colour member holds a ColorRef object, not a plain number, so one is made from the number and
// moved into the member.
void SetColour(Variable& description, const char* name, COLORREF colour) {
  Variable* field = GUIMember(description, name);
  Processor* processor = GUIProcessor();
  if (!field || !processor) return;
  VarRegister argument;
  argument = static_cast<int>(colour);
  Variable made;
  processor->MakeInstance(made, "ColorRef", &argument, 1);
  field->Move(made);
}

}  // namespace

// Fills the description that value leads to, overwriting its members in place. Without a window
// handle nothing is touched. The style bits are read back into much the same flags that
// WndTemplateStyle turns into bits, so the two should be changed together.
void GFrmWnd::GetRsc(Variable& value) {
  const ErrorMark mark;
  Variable& description = *value.FollowIndirect();
  if (!m_hWnd) return;
  WINDOWPLACEMENT placement{};
  // Windows requires the length to be set before the call.
  placement.length = sizeof placement;
  ::GetWindowPlacement(m_hWnd, &placement);
  // This is the restored rectangle, so a minimized or maximized window still reports its normal
  // place.
  const RECT& r = placement.rcNormalPosition;
  SetNumber(description, "left", r.left);
  SetNumber(description, "top", r.top);
  SetNumber(description, "right", r.right);
  SetNumber(description, "bottom", r.bottom);
  const DWORD style = GetStyle();
  SetFlag(description, "IsVisible", (style & WS_VISIBLE) != 0);
  SetFlag(description, "IsDisabled", (style & WS_DISABLED) != 0);
  if (Variable* font = GUIMember(description, "Font")) {
    // The font handle is traced back to the description it is known by; without a handle or a
    // match the member is emptied, so no earlier font stays behind.
    Variable* known = m_font ? GFontTable::FindFontDesc(m_font, 0) : nullptr;
    if (known) {
      *font = *known;
    } else {
      font->Clear();
    }
  }
  SetColour(description, "FgColor", m_fgColor);
  SetColour(description, "BgColor", m_bgColor);
  SetText(description, "Name", m_name);
  SetText(description, "Locale", m_locale);
  SetText(description, "LibName", m_libName);
  SetFlag(description, "IsWString", m_wideStrings);
  SetText(description, "Type", (style & WS_CHILD) ? "child" : "popup");
  // WS_CAPTION contains the WS_BORDER bit, so a window with a title bar passes this test too.
  const bool border = (style & WS_BORDER) != 0;
  SetFlag(description, "HasBorder", border);
  if (Variable* caption = GUIMember(description, "Caption")) {
    if (border) {
      const int length = ::GetWindowTextLengthA(m_hWnd);
      // One byte more than the length leaves room for the terminator: a title of 5 characters gets
      // 6 bytes and is cut back to 5 below. An empty title still gives a buffer of one byte.
      std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
      ::GetWindowTextA(m_hWnd, &text[0], length + 1);
      text.resize(static_cast<size_t>(length > 0 ? length : 0));
      SetStrResult(*caption, text.c_str(), m_wideStrings);
    } else {
      caption->Clear();
    }
  }
  SetFlag(description, "IsResizable", border && (style & WS_THICKFRAME));
  SetFlag(description, "HasSysMenu", (style & WS_SYSMENU) != 0);
  SetFlag(description, "HasMinButton", (style & WS_MINIMIZEBOX) != 0);
  SetFlag(description, "HasMaxButton", (style & WS_MAXIMIZEBOX) != 0);
  SetFlag(description, "HasVScroll", (style & WS_VSCROLL) != 0);
  SetFlag(description, "HasHScroll", (style & WS_HSCROLL) != 0);
  SetFlag(description, "ToClipChildren", (style & WS_CLIPCHILDREN) != 0);
  SetFlag(description, "ToClipSiblings", (style & WS_CLIPSIBLINGS) != 0);
  // Owning a device context is a style of the window class, not of the window, so it is read from
  // the class.
  SetFlag(description, "HasOwnDC", (::GetClassLongA(m_hWnd, GCL_STYLE) & CS_OWNDC) != 0);
  // The items: the children the GUI knows, in z-order; nested script
  // windows are windows of their own.
  if (!description.IsVector()) return;
  // Drops the items of an earlier call, which would otherwise stay in front of the new ones.
  description.SetDim(0);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CWnd* object = CWnd::FromHandlePermanent(child);
    // A child without a permanent object gives null here and is not skipped; FromHandle below then
    // supplies a temporary one.
    if (dynamic_cast<GFrmWnd*>(object)) continue;
    Variable item;
    // A child that yields no description is passed over as long as no error is pending; an error
    // ends the walk and keeps the items gathered so far.
    if (GetItemDescription(*this, item, CWnd::FromHandle(child)) && !mark.Failed()) {
      description.vMoveAppend(item);
    } else if (mark.Failed()) {
      break;
    }
  }
}

// Makes an empty FrmWnd object and lets GetRsc fill it. When an error comes up during the filling
// the answer is false, but out still holds what was written until then.
bool NewWndDescription(GFrmWnd& window, Variable& out) {
  const ErrorMark mark;
  out.Clear();
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  processor->MakeInstance(out, "FrmWnd", nullptr, 0);
  if (out.GetType() == ZV_EMPTY || mark.Failed()) return false;
  window.GetRsc(out);
  return !mark.Failed();
}
