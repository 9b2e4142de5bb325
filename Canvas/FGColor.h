// FGColor: a pen of the drawing layer, described by its colour, width and
// line style.
//
// The pen handle always reflects the three fields: every change deletes the
// old pen and makes a new one, so a context that selects the pen after a
// change draws with the new values. Each native pen owns its own handle: a
// copy (copy constructor or assignment) makes a pen of its own from the
// copied fields, so no two objects ever delete the same handle.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MHandle.h"

// The pen styles; any other integer reaches the drawing layer unchanged.
enum FG_ATTR : int32_t {
  FG_SOLID = 0,
  FG_DASH = 1,
  FG_DOT = 2,
  FG_DASHDOT = 3,
  FG_DASHDOTDOT = 4,
};

class FGColor : public MHandle {
 public:
  // Black, solid, width 1.
  FGColor();
  // The colour, solid, width 1.
  explicit FGColor(COLORREF color);
  FGColor(COLORREF color, int32_t width, FG_ATTR style);
  // The fields copied, a pen of its own.
  FGColor(const FGColor& other);
  FGColor& operator=(const FGColor& other);
  ~FGColor() override;

  // Black, solid, width 1.
  void Reset();
  // Each sets its field or fields, rebuilds the pen and answers true.
  bool SetColor(COLORREF color);
  bool SetWidth(int32_t width);
  bool SetAttr(FG_ATTR style);
  bool SetFGColor(COLORREF color, int32_t width, FG_ATTR style);

  COLORREF GetColor() const { return Color; }
  FG_ATTR GetAttr() const { return Style; }
  int32_t GetWidth() const { return Width; }

 protected:
  // The handle becomes a new pen of the fields (0 when the layer refuses).
  void Make();
  // Deletes the pen when there is one, then clears the handle.
  void Delete();

 private:
  COLORREF Color;  // 0x00bbggrr; from a ColorRef it carries the palette-relative bit
  FG_ATTR Style;   // the pen style, handed to the layer unchanged
  int32_t Width;   // in logical units
};
