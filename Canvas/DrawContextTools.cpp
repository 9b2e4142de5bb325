// The drawing context's tools: selecting pens, brushes, fonts and palettes,
// changing the current pen and brush, text colour, background and raster
// operations. Each handle the context displaces is kept the first time
// (its flag set) so that ResetObjects can put it back.
#include "DrawContext.h"

#include "MFont.h"
#include "MPalette.h"

// The object's own GetType decides the branch, and the static casts rely on it matching the real
// class. Without a DC, an object or a handle the current tools stay as they are. Pens and brushes
// go in two steps: the object becomes the current one, then SelectPen or SelectBrush puts its
// handle into the DC.
void Canvas::SelectObject(MHandle* object) {
  if (!DC || !object || !object->IsHandle()) return;
  switch (object->GetType()) {
    case TYPE_FONT:
      SelecMFont(static_cast<MFont*>(object));
      break;
    case TYPE_PEN:
      UseCurrentPen(static_cast<FGColor*>(object));
      SelectPen();
      break;
    case TYPE_BRUSH:
      UseCurrentBrush(static_cast<BGColor*>(object));
      SelectBrush();
      break;
    case TYPE_PALETTE: {
      MPalette* palette = static_cast<MPalette*>(object);
      HPALETTE handle = static_cast<HPALETTE>(palette->GetHandle());
      if (SelectedPalette) {
        if (SelectedPalette->IsHandle()) UnrealizeObject(SelectedPalette->GetHandle());
        ::SelectPalette(DC, handle, FALSE);
      } else {
        // UnrealizeObject makes GDI map the palette afresh when it is next realized. Only this
        // first selection fills SavedPalette; a later swap displaces a palette the context chose
        // itself, which must not be put back as the DC's own.
        UnrealizeObject(handle);
        SavedPalette = ::SelectPalette(DC, handle, FALSE);
      }
      Rewatch(SelectedPalette, palette);
      SelectedPalette = palette;
      RealizePalette(DC);
      break;
    }
    default:
      break;
  }
}

// The object only tells which kind of tool to take out; it is not compared with the one in use.
// Unselecting a pen that is not current therefore still brings OwnPen back.
void Canvas::UnSelectObject(MHandle* object) {
  if (!DC || !object || !object->IsHandle()) return;
  switch (object->GetType()) {
    case TYPE_FONT:
      UnSelecMFont();
      // UnSelecMFont has just put the DC's own font back, so this selection saves that font again.
      if (DefaultFont) SelecMFont(DefaultFont);
      break;
    case TYPE_PEN:
      UseCurrentPen(&OwnPen);
      SelectPen();
      break;
    case TYPE_BRUSH:
      UseCurrentBrush(&OwnBrush);
      SelectBrush();
      break;
    case TYPE_PALETTE:
      if (SelectedPalette) {
        if (SavedPalette) ::SelectPalette(DC, SavedPalette, FALSE);
        Rewatch(SelectedPalette, nullptr);
        // The null pointer makes the next palette selection take the saving branch again.
        SelectedPalette = nullptr;
      }
      break;
    default:
      break;
  }
}

// A current pen without a handle gives way to OwnPen, and the function runs once more. The
// recursion ends because CurrentPen is then &OwnPen, which either has a handle or reaches the last
// two lines.
void Canvas::SelectPen() {
  if (!DC) return;
  if (CurrentPen->IsHandle()) {
    HGDIOBJ before = ::SelectObject(DC, CurrentPen->GetHandle());
    // Only the first displaced pen is kept. If the DC holds P and the context selects A and then
    // B, the second call displaces A, but SavedPen stays P.
    if (!PenSaved) {
      SavedPen = before;
      PenSaved = true;
    }
    return;
  }
  if (CurrentPen != &OwnPen) {
    UseCurrentPen(&OwnPen);
    SelectPen();
    return;
  }
  // Not even OwnPen has a handle, so the DC gets its displaced pen back, and the cleared flag lets
  // the next selection save afresh.
  if (PenSaved) ::SelectObject(DC, SavedPen);
  PenSaved = false;
}

// Follows the same three steps as SelectPen, with OwnBrush as the fallback and BrushSaved as the
// flag.
void Canvas::SelectBrush() {
  if (!DC) return;
  if (CurrentBrush->IsHandle()) {
    HGDIOBJ before = ::SelectObject(DC, CurrentBrush->GetHandle());
    if (!BrushSaved) {
      SavedBrush = before;
      BrushSaved = true;
    }
    return;
  }
  if (CurrentBrush != &OwnBrush) {
    UseCurrentBrush(&OwnBrush);
    SelectBrush();
    return;
  }
  if (BrushSaved) ::SelectObject(DC, SavedBrush);
  BrushSaved = false;
}

// The advanced graphics mode set here stays on after UnSelecMFont, which restores only the font.
void Canvas::SelecMFont(MFont* font) {
  if (!DC || !font || !font->IsHandle()) return;
  // Rotated text keeps its angle only in the advanced mode.
  if (GetGraphicsMode(DC) != GM_ADVANCED) SetGraphicsMode(DC, GM_ADVANCED);
  HGDIOBJ before = ::SelectObject(DC, font->GetHandle());
  if (!FontSaved) {
    SavedFont = before;
    FontSaved = true;
  }
  Rewatch(SelectedFont, font);
  SelectedFont = font;
}

void Canvas::UnSelecMFont() {
  if (!DC) return;
  if (FontSaved) ::SelectObject(DC, SavedFont);
  Rewatch(SelectedFont, nullptr);
  SelectedFont = nullptr;
  // Handle and flag are cleared together, so the next SelecMFont saves whatever font the DC holds
  // then.
  SavedFont = 0;
  FontSaved = false;
}

// ---- the current pen

void Canvas::SetFgColor(COLORREF color) {
  if (!DC) return;
  if (CurrentPen->IsHandle() && CurrentPen->GetColor() == color) return;
  // Takes the current pen out of the DC before it changes, since GDI does not delete a pen that is
  // still selected. PenSaved stays set, so SelectPen puts the changed pen in without overwriting
  // SavedPen.
  if (PenSaved) ::SelectObject(DC, SavedPen);
  CurrentPen->SetColor(PaletteAware(color));
  SelectPen();
}

void Canvas::SetFgAttr(FG_ATTR style) {
  if (!DC) return;
  if (CurrentPen->IsHandle() && CurrentPen->GetAttr() == style) return;
  if (PenSaved) ::SelectObject(DC, SavedPen);
  // This changes the current pen object itself, so a pen handed in through SelectObject takes on
  // the new style too.
  CurrentPen->SetAttr(style);
  SelectPen();
}

void Canvas::SetLineWidth(int32_t width) {
  if (!DC) return;
  if (CurrentPen->IsHandle() && CurrentPen->GetWidth() == width) return;
  if (PenSaved) ::SelectObject(DC, SavedPen);
  CurrentPen->SetWidth(width);
  SelectPen();
}

void Canvas::SetPen(COLORREF color, int32_t width, FG_ATTR style) {
  if (!DC) return;
  // Converted before the test, so the comparison and SetFGColor work with the same value.
  color = PaletteAware(color);
  if (CurrentPen->IsHandle() && CurrentPen->GetColor() == color && CurrentPen->GetWidth() == width &&
      CurrentPen->GetAttr() == style)
    return;
  if (PenSaved) ::SelectObject(DC, SavedPen);
  CurrentPen->SetFGColor(color, width, style);
  SelectPen();
}

// ---- the current brush

void Canvas::SetBgColor(COLORREF color) {
  if (!DC) return;
  if (CurrentBrush->IsHandle() && CurrentBrush->GetColor() == color) return;
  // As with the pens, the brush leaves the DC before it changes and SelectBrush puts it back.
  if (BrushSaved) ::SelectObject(DC, SavedBrush);
  CurrentBrush->SetColor(PaletteAware(color));
  SelectBrush();
}

void Canvas::SetBgAttr(int32_t pattern) {
  if (!DC) return;
  if (CurrentBrush->IsHandle() && CurrentBrush->GetAttr() == pattern) return;
  if (BrushSaved) ::SelectObject(DC, SavedBrush);
  CurrentBrush->SetAttr(pattern);
  SelectBrush();
}

void Canvas::SetBrush(COLORREF color, int32_t pattern) {
  if (!DC) return;
  color = PaletteAware(color);
  if (CurrentBrush->IsHandle() && CurrentBrush->GetColor() == color && CurrentBrush->GetAttr() == pattern) return;
  if (BrushSaved) ::SelectObject(DC, SavedBrush);
  CurrentBrush->SetBGColor(color, pattern);
  SelectBrush();
}

// ---- text colour and background

void Canvas::SetTextColor(COLORREF color) {
  if (!DC) return;
  // The colour is read before the change and only once, so later calls cannot replace the DC's
  // original colour.
  if (!TextColorSaved) {
    SavedTextColor = ::GetTextColor(DC);
    TextColorSaved = true;
  }
  ::SetTextColor(DC, PaletteAware(color));
}

COLORREF Canvas::GetTextColor() const { return DC ? ::GetTextColor(DC) : 0; }

// A mode of 0 means opaque and any other value transparent, so the argument is not a GDI mode:
// passing OPAQUE, which is 2, gives transparent text.
void Canvas::SetBkMode(int32_t mode) {
  if (!DC) return;
  int current = ::GetBkMode(DC);
  // 0 can stand for "nothing saved yet" because the GDI modes are 1 and 2.
  if (SavedBkMode == 0) SavedBkMode = current;
  if (mode == 0) {
    if (current == TRANSPARENT) ::SetBkMode(DC, OPAQUE);
  } else if (current == OPAQUE) {
    ::SetBkMode(DC, TRANSPARENT);
  }
}

void Canvas::SetBkColor(COLORREF color) {
  if (DC) ::SetBkColor(DC, PaletteAware(color));
}

// ---- fonts

void Canvas::SetMFont(const char* name, int32_t size, int32_t attr, uint8_t charSet) {
  SetMFont(name, size, attr, 0, charSet);
}

void Canvas::SetMFont(const char* name, int32_t size, int32_t attr, int32_t angle, uint8_t charSet) {
  // The font must be out of the DC before the delete below, as the selected font may be
  // DefaultFont itself. With no DC the new font is still made and kept, but not selected.
  UnSelecMFont();
  delete DefaultFont;
  DefaultFont = new MFont(name ? name : "", size, attr, angle, charSet);
  SelecMFont(DefaultFont);
}

void Canvas::ResetMFont() {
  UnSelecMFont();
  delete DefaultFont;
  DefaultFont = nullptr;
}

void Canvas::ScaleFont(int32_t percent) {
  // With a DC and a selected font only that font is scaled, even when it is not DefaultFont.
  // Otherwise DefaultFont is scaled, without a DC.
  if (DC && SelectedFont) {
    MFont* font = SelectedFont;
    // The font's handle is re-made: put the saved font in first so that the
    // old handle is free, then select the new one.
    if (FontSaved) ::SelectObject(DC, SavedFont);
    font->ScaleFont(percent, DC);
    ::SelectObject(DC, font->GetHandle());
    return;
  }
  if (DefaultFont) DefaultFont->ScaleFont(percent, 0);
}

// These getters describe the selected font, not DefaultFont. With none selected the numbers are 0,
// which for the character set is also ANSI_CHARSET.
const char* Canvas::GetFontName() const { return SelectedFont ? SelectedFont->GetName() : nullptr; }
int32_t Canvas::GetFontSize() const { return SelectedFont ? SelectedFont->GetSize() : 0; }
int32_t Canvas::GetFontAttr() const { return SelectedFont ? SelectedFont->GetAttr() : 0; }
int32_t Canvas::GetFontAngle() const { return SelectedFont ? SelectedFont->GetAngle() : 0; }
int32_t Canvas::GetFontCharSet() const { return SelectedFont ? SelectedFont->GetCharSet() : 0; }

// ---- raster operations

void Canvas::ColorRasterOp(int32_t rop) {
  if (DC && GetROP2(DC) != rop) SetROP2(DC, rop);
}

// 0 is no valid ROP2 code, as they start at 1, so it tells the caller that there is no DC.
int32_t Canvas::GetColorRasterOp() const { return DC ? GetROP2(DC) : 0; }
