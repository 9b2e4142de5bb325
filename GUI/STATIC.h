// GStatic: the text label of script windows.
//
// A label is the window system's "Static" control with the control part:
// it is built from a FrmText description, which adds a sunken border
// (HasBorder, shown as a client edge) and the horizontal alignment of the
// text (TextAlign "left", "center" or "right", kept as the SS_ alignment
// style so that the live control is the only record of it). The text is
// the item's value. The class has no fields of its own; the item factory
// makes it for FrmText descriptions and the subclassing table for the
// "Static" controls of dialog templates.
#pragma once

#include <windows.h>

#include "CONTROL.h"
#include "platform/afxctlbasic.h"
#include "platform/afxwin.h"

class GStatic : public CStatic, public GControl {
 public:
  GStatic();

  const char* GetWndClassName() override;
  const char* GetFrmClassName() override;
  // The common style, WS_BORDER for HasBorder (error 73 for a value that
  // is no boolean) and the SS_ alignment of TextAlign (error 3 and none
  // for another word; no TextAlign is left).
  DWORD GetRscStyle(Variable& description) override;
  // The common fields, HasBorder from the client edge, Text from the
  // window and TextAlign from the alignment style.
  void GetRsc(Variable& description) override;
  // The window text, narrow or wide by the control's mode.
  void GetValue(Variable& result) override;
  // [id, text]: a text, or a number looked up as a text id, becomes the
  // window text; anything else is error 3 and leaves the text.
  void SetValue(Variable& value) override;

  // The alignment word of a static style.
  static const char* AlignWord(DWORD style);

 protected:
  void PostNcDestroy() override;
};

// The maker the item factory and the subclassing table use.
GControl* MakeGStatic();
