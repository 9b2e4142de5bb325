#include "FGColor.h"

FGColor::FGColor() : MHandle(TYPE_PEN), Color(0), Style(FG_SOLID), Width(1) { Make(); }

FGColor::FGColor(COLORREF color) : MHandle(TYPE_PEN), Color(color), Style(FG_SOLID), Width(1) { Make(); }

FGColor::FGColor(COLORREF color, int32_t width, FG_ATTR style)
    : MHandle(TYPE_PEN), Color(color), Style(style), Width(width) {
  Make();
}

FGColor::FGColor(const FGColor& other)
    : MHandle(TYPE_PEN), Color(other.Color), Style(other.Style), Width(other.Width) {
  Make();
}

FGColor& FGColor::operator=(const FGColor& other) {
  if (this == &other) return *this;
  ZelkAss::operator=(other);
  Delete();
  Color = other.Color;
  Style = other.Style;
  Width = other.Width;
  Make();
  return *this;
}

// The contexts that have this one selected are told before the handle goes,
// so that they select their own again and the handle is never deleted
// while selected (MHandle's own announcement then finds nobody).
FGColor::~FGColor() {
  AnnounceDrawObjectGone(this);
  Delete();
}

void FGColor::Reset() { SetFGColor(0, 1, FG_SOLID); }

bool FGColor::SetColor(COLORREF color) { return SetFGColor(color, Width, Style); }

bool FGColor::SetWidth(int32_t width) { return SetFGColor(Color, width, Style); }

bool FGColor::SetAttr(FG_ATTR style) { return SetFGColor(Color, Width, style); }

bool FGColor::SetFGColor(COLORREF color, int32_t width, FG_ATTR style) {
  Delete();
  Color = color;
  Width = width;
  Style = style;
  Make();
  return true;
}

void FGColor::Make() { Hnd = CreatePen(Style, Width, Color); }

void FGColor::Delete() {
  if (IsHandle()) DeleteObject(Hnd);
  Hnd = 0;
}
