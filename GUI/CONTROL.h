// GControl: the description side of every control.
//
// A control is one native object with two bases: first its window object
// (a class-layer CButton, CEdit, ... or GUIControl for the controls the
// extension paints itself), second this part. The part keeps what the
// extension adds to the window: the window pointer, a copy of the
// description the control was built from, its colours, brush and font,
// and its wide-string mode. Its virtual operations, in the slot order
// below, are how the window layer builds a control from a description,
// writes the control's live state back into a description, and gets or
// sets its value:
//
//    2 GetWndClassName   3 GetFrmClassName   4 SetRsc        5 GetRscText
//    6 GetRscStyle       7 GetRscRect        8 SetRscFont    9 SetRscColors
//   10 SetRscToolTip    11 InitFromRsc      12 GetRsc       13 GetValue
//   14 SetValue
//
// (slots 0 and 1 are the place holder and the destructor of the join).
// The window layer builds a control in this order: make the object by the
// description's class name, then slots 4, 2, 6, 7, read ID, slot 9 with the
// window's own description, create the window with the class of slot 2,
// the style of slot 6 and the rectangle of slot 7, set the text of slot 5
// when there is one, place it in the z-order, slot 8 with the description's
// Font when it is not empty (else SetFontHandle with the window's font),
// then slots 11 and 10; a pending error afterwards destroys the control.
//
// The control's script object is joined to this part (kind 1, control),
// and its association ID is then pointed at the window object, so that
// bound methods find the window and GetScriptObjects can compare with it.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "GZelkAss.h"
#include "GuiString.h"
#include "Variable.h"

class CWnd;

// What a control asks of the window that owns it; the description-built
// window class implements it.
class GControlOwner {
 public:
  virtual ~GControlOwner() {}
  // Whether the window answers its texts as WString objects.
  virtual bool IsWideStringWindow() const = 0;
};

// How a control reaches the tool tips of its parent window: the tool-tip
// code fills these in when it is linked. Add registers a control tool for
// the item with the text; Text reads the text of the item's tool (false
// when the item has none).
struct GControlToolTipHooks {
  void (*Add)(HWND parent, int32_t id, const char* text);
  bool (*Text)(HWND parent, int32_t id, string_t<char>& out);
};
void SetControlToolTipHooks(const GControlToolTipHooks& hooks);
const GControlToolTipHooks& ControlToolTipHooks();

class GControl : public GZelkAss {
 public:
  GControl();
  ~GControl() override;
  GControl(const GControl&) = delete;
  GControl& operator=(const GControl&) = delete;

  // ---- the slots
  // The window class the control is created with: by default the class
  // the extension registered for the controls it paints itself.
  virtual const char* GetWndClassName();
  // The description class that builds the control and that a write-back
  // is made in.
  virtual const char* GetFrmClassName();
  // Copies the description into rsc and takes the wide-string mode from
  // its IsWString (empty 2, a boolean its value, anything else error 73
  // and 0).
  virtual void SetRsc(Variable& description);
  // The description's Text as a narrow text in `text`; a number is a text
  // id. Null when there is none.
  virtual const char* GetRscText(string_t<char>& text, Variable& description);
  // WS_CHILD, plus WS_VISIBLE, WS_DISABLED, WS_TABSTOP and WS_GROUP from
  // IsVisible, IsDisabled, IsTabStop and IsGroupStart (each a boolean, else
  // error 73 and its bit left out).
  virtual DWORD GetRscStyle(Variable& description);
  // left, top, right and bottom of the description as integers.
  virtual void GetRscRect(RECT& rect, Variable& description);
  // The font of a font value from the font table; nothing changes when the
  // table gives none.
  virtual void SetRscFont(Variable& font);
  // FgColor from the description, else from the window's description;
  // BgColor from the description only.
  virtual void SetRscColors(Variable& description, Variable& wndDescription);
  // A tool for the item on the parent window when ToolTip is not empty.
  virtual void SetRscToolTip(Variable& description);
  // Nothing here; controls read their own fields.
  virtual void InitFromRsc(Variable& description);
  // Writes the control's live state into a description object.
  virtual void GetRsc(Variable& description);
  // A control without a value: error 3.
  virtual void GetValue(Variable& result);
  virtual void SetValue(Variable& value);

  // ---- the rest of the part
  void SetWnd(CWnd* window) { wnd = window; }
  CWnd* GetWnd() const { return wnd; }
  // Gives a subclassed window its window procedure back.
  void UnsubclassWnd();
  // Shows the window's font: releases the table font held, sends
  // WM_SETFONT without repainting.
  void SetFontHandle(HFONT handle);
  // A new background colour and its solid brush.
  void SetBgColorRef(COLORREF color);
  // A new text colour (the window's, for a control without its own).
  void SetFgColorRef(COLORREF color) { fgColor = color; }
  // 1 when the window has WS_EX_CLIENTEDGE.
  int IsClientEdge() const;
  // Stores a text as a String or a WString by the effective wide mode.
  void StoreText(Variable& target, const char* text);
  void StoreVarText(Variable& target, Variable& text);
  // The first ancestor of the control's window that owns controls.
  GControlOwner* GetParentFrmWnd() const;
  // WM_COMMAND to the parent: the code in the high word, the id in the
  // low word, the control's window in lParam. The parent's answer.
  LRESULT NotifyParent(int32_t code);
  // Places the control after the window in the z-order (at the top with
  // none), without moving or sizing it.
  void SetZOrderAfter(CWnd* after);
  // The window text into the description's Text.
  void GetWndText(Variable& description);
  // The live control script objects whose native object is this window.
  void GetScriptObjects(Variable& result);
  // Joins the control's script object (the constructor handler's work):
  // the part is joined and listed, and the script object's association ID
  // then names the window object.
  void JoinScriptObject(Variable* object);
  // The control of a script object: its association ID taken as a window
  // object; null when it names none or no control, or is kGoneControl.
  static GControl* FromScriptObject(ZObject* object);
  // The association a control that has gone with its window leaves its
  // script object (never a window object's address).
  static const int32_t kGoneControl = 1;

  // Takes a value as the description (for a window wrapped, not created).
  void TakeRsc(Variable& value);

  // The effective wide mode: wideMode, or the owning window's flag for 2.
  bool IsWide() const;

  Variable& GetRscValue() { return rsc; }
  HFONT GetFont() const { return font; }
  int IsOwnFont() const { return ownFont; }
  COLORREF GetFgColor() const { return fgColor; }
  COLORREF GetBgColor() const { return bgColor; }
  HBRUSH GetBgBrush() const { return bgBrush; }
  int GetWideMode() const { return wideMode; }
  // 0 narrow, 1 wide, 2 as the owning window.
  void SetWideMode(int mode) { wideMode = mode; }

  // The part of a control's window object; null for another window.
  static GControl* FromWnd(CWnd* window);

 protected:
  CWnd* wnd;         // the control's window object (the same native object)
  int wideMode;      // 0 narrow, 1 wide, 2 as the owning window (initial)
  Variable rsc;      // a copy of the description, empty at first
  HFONT font;        // the font the control shows, 0 at first
  int ownFont;       // 1 while the font is not held from the font table
  COLORREF fgColor;  // 0x00bbggrr, or -1 when not set
  COLORREF bgColor;  // 0x00bbggrr, or -1 when not set
  HBRUSH bgBrush;    // a solid brush of bgColor, owned; 0 when none
};

// The colour value meaning "not set".
const COLORREF kNoColor = static_cast<COLORREF>(-1);

// ---- reading description members

// The member of a description object; null for a value that is no object
// or has no such member.
Variable* GUIMember(Variable& object, const char* name);
// A boolean member: empty gives `absent`, a boolean its value, anything
// else error 73 and 0.
int GUIReadBool(Variable& object, const char* name, int absent = 0);
// The clrf of a ColorRef member; false when the member is empty.
bool GUIReadColor(Variable& object, const char* name, COLORREF& color);
