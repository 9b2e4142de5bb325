// GBmpControl: a window item that shows one MBmp image.
//
// The control paints itself (a GUIControl window): the image at its own
// size or stretched (to the whole rectangle, or keeping its proportions),
// placed by a vertical and a horizontal alignment word, optionally inside
// a sunken border, the rest filled with the background colour. A disabled
// control on a true-colour surface shows its image hatched with the
// checkerboard. It takes no input: the mouse passes through it to the
// window below. The alignments are kept as the words themselves (empty
// after a description with another word), because the write-back gives
// them out as they were; an empty or unknown word places the image at the
// right or bottom.
#pragma once

#include <windows.h>

#include "guictrl.h"

class GBmpControl : public GUIControl {
 public:
  GBmpControl();

  const char* GetFrmClassName() override;
  // The common part, then HasBorder, ToStretch and IsStretchProp (each a
  // boolean, else error 73 and FALSE) and VAlign ("top", "center",
  // "bottom") and HAlign ("left", "center", "right"), another word being
  // error 3 and the field left empty.
  void SetRsc(Variable& description) override;
  // A bitmap control has no window text.
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  // The image named by Bmp, from the lists of the library or its
  // resources, its greys in the background colour; GUI error 7 with the
  // name when there is none.
  void InitFromRsc(Variable& description) override;
  // The common fields, the five fields of this control, Bmp emptied.
  void GetRsc(Variable& description) override;
  // Only [id, image]: empty removes the image, an MBmp becomes it,
  // anything else is error 3; other vectors are ignored.
  void SetValue(Variable& value) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The rectangle the image is drawn in inside r, for an image of w x h.
  RECT ImageRect(const RECT& r, int w, int h) const;
  Variable& Image() { return image; }


 protected:
  void PostNcDestroy() override;

 private:
  void Paint(HDC dc);
  // Draws the image into r; false when the image gave no picture. The
  // drawn rectangle is taken out of the clip region.
  bool DrawImage(HDC dc, const RECT& r, COLORREF back);
  void Refresh();

  bool hasBorder;
  Variable vAlign;  // "top", "center", "bottom" or empty
  Variable hAlign;  // "left", "center", "right" or empty
  bool toStretch;
  bool isStretchProp;
  Variable image;  // the MBmp object, empty when none
};

GControl* MakeGBmpControl();
