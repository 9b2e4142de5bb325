// The binding records of the drawing context Canvas: its constructors and
// targets, its tools, and its drawing operations, with their handlers.
//
// Every handler finds its native context through the last argument (errors
// 40 and 43 "Canvas"); the handlers of Line5D, FillPolygon, PolyLine,
// PolyLine5D and SetMFont ask whatever value they get (43 only), and those
// of Show, Stretch, SelectObject, UnSelectObject and the region argument of
// ClipRegion report a missing native object with their source position.
#include <vector>

#include "DrawBindings.h"
#include "DrawContext.h"
#include "DrawFrame.h"
#include "MBmp.h"
#include "MFont.h"
#include "Region.h"

namespace {

const char kCanvas[] = "Canvas";

// The lookup reports a missing context itself, so handlers that get null simply return.
Canvas* Context(VarRegister* args, int count) { return DrawPartner<Canvas>(Self(args, count), kCanvas); }

Canvas* ContextUnchecked(VarRegister* args, int count) {
  return DrawPartnerUnchecked<Canvas>(Self(args, count), kCanvas);
}

// The line is handed in by the handler; __LINE__ written here would name this helper in every
// report.
Canvas* ContextAt(VarRegister* args, int count, int line) {
  return DrawPartnerAt<Canvas>(Self(args, count), line, __FILE__);
}

// Used for coordinates and sizes that the records declare as number; parameters declared as int
// are read with GetLong instead.
int32_t Number(VarRegister& reg) { return reg.GetVar().GetLongNumb(); }

// A boolean argument; anything else reports error 73 and counts as false.
int Boolean(VarRegister& reg) {
  Variable& value = Designated(reg);
  if (value.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return 0;
  }
  // Folded to 1 or 0 because the Canvas calls take their flags as int.
  return value.IsTrue() ? 1 : 0;
}

// The clrf field of a ColorRef as stored, without the palette-relative bit.
COLORREF StoredColor(VarRegister& reg) { return ColorFromObject(reg) & ~kPaletteRelative; }

// RectFromObject and PointFromObject take a variable and not a register, hence the step through
// Designated.
RECT Rect(VarRegister& reg) { return RectFromObject(Designated(reg)); }
POINT Point(VarRegister& reg) { return PointFromObject(Designated(reg)); }

// The low 8 bits of a number converted to a character.
uint32_t Component(Variable& value) { return static_cast<uint32_t>(value.GetCharNumb()) & 0xFF; }

// ---- constructors and targets

void NewScreenContext(VarRegister&, VarRegister* args, int count, void* context) {
  // Window 0 stands for the screen.
  JoinDrawObject(Self(args, count), new Canvas(0), context);
}

void NewWindowContext(VarRegister&, VarRegister* args, int count, void* context) {
  HWND window = 0;
  // The count includes the object itself, so 2 means one argument was given.
  if (count >= 2) {
    // The window is asked for by running the script method GetID of the object passed in. Without
    // a processor the method cannot run and window stays 0, which gives a screen context.
    if (Processor* processor = HandlerProcessor(context)) {
      VarRegister answer;
      processor->RunMethodAsIs(answer, "GetID", nullptr, 0, Designated(args[0]));
      // No number answered: the screen, and error 75 from the conversion
      // unless an error is pending already (the first error stays).
      window = static_cast<HWND>(static_cast<uint32_t>(answer.GetVar().GetLongNumb()));
      answer.Clear();
    }
  }
  JoinDrawObject(Self(args, count), new Canvas(window), context);
}

void NewHandleContext(VarRegister&, VarRegister* args, int count, void* context) {
  // Going through uint32_t keeps the handle's 32 bits as they are; a handle with the top bit set
  // is not sign-extended.
  HWND window = count >= 2 ? static_cast<HWND>(static_cast<uint32_t>(args[0].GetVar().GetLong())) : 0;
  JoinDrawObject(Self(args, count), new Canvas(window), context);
}

void CopyContext(VarRegister&, VarRegister* args, int count, void* context) {
  // Copying is refused, but the new object is joined to a screen context of its own before the
  // error is raised, so it does not stay without a native partner.
  JoinDrawObject(Self(args, count), new Canvas(0), context);
  ZelkError(ERR_CANT_COPY_OBJECT, kCanvas);
}

void GetPaintRect(VarRegister& result, VarRegister* args, int count, void* context) {
  Canvas* c = Context(args, count);
  // PaintRect can be null; the result is then left untouched and no error is raised.
  if (c && c->PaintRect()) RectToResult(result, *c->PaintRect(), context);
}

void GetClientRect(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = Context(args, count)) RectToResult(result, c->GetClientRect(), context);
}

void OpenDC(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  // The form without an argument means force 0. A value that is not boolean also gives 0 after
  // error 73, and the context is still opened.
  int force = count >= 2 ? Boolean(args[0]) : 0;
  c->OpenDC(force);
}

void CloseDC(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->CloseDC();
}

void IsOpenDC(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetBoolean(result, c->IsDC());
}

void IsWindowDC(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetBoolean(result, c->IsWnd());
}

void ResetDC(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ResetDCA();
}

void ResetTools(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ResetTools();
}

void OpenMBmp(VarRegister& result, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  // DrawArgument only answers null for a missing bitmap, so the report is made here, unlike for
  // the context itself.
  MBmp* bitmap = DrawArgument<MBmp>(args[0]);
  if (!bitmap) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kCanvas);
    return;
  }
  // The context's int answer is turned into a script boolean: anything other than 0 is true.
  SetBoolean(result, c->OpenMBmp(*bitmap) != 0);
}

void GetDCType(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetDCType());
}

void CloseMBmp(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->CloseMBmp();
}

void SetLogicalUnitSize(VarRegister&, VarRegister* args, int count, void*) {
  // Read as a double, so that a fractional unit such as 0.5 survives; Number would make it a whole
  // number.
  if (Canvas* c = Context(args, count)) c->SetLogicalUnitSize(args[0].GetVar().GetDoubleNumb());
}

void GetLogicalUnitSize(VarRegister& result, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  Variable& target = result.GetVar();
  target.Clear();
  target = Variable(c->GetLogicalUnitSize());
}

void GetClipRect(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = Context(args, count)) RectToResult(result, c->GetClipRect(), context);
}

void ClipRegion(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  // The context is looked up before the region, so when both are missing only the context's error
  // is raised here.
  Region* region = DrawArgument<Region>(args[0]);
  if (!region) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, nullptr);
    return;
  }
  c->ClipRegion(*region);
}

void ExcludeClipRect(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ExcludeClipRect(Rect(args[0]));
}

void IntersectClipRect(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->IntersectClipRect(Rect(args[0]));
}

void ClipRect(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ClipRect(Rect(args[0]));
}

void IsRectVisible(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetBoolean(result, c->RectVisible(Rect(args[0])));
}

void UnClip(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->UnClip();
}

// ---- tools

// A colour argument: a ColorRef (one register, palette-relative) or three
// numbers (no palette bit).
COLORREF ColorArgument(VarRegister* args, int count) {
  // Three numbers and the object make a count of 4, a single ColorRef and the object a count of 2.
  return count >= 4 ? ColorFromNumbers(args[0], args[1], args[2]) : ColorFromObject(args[0]);
}

void SetFgColor(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetFgColor(ColorArgument(args, count));
}

void SetBgColor(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetBgColor(ColorArgument(args, count));
}

void SetFgAttr(VarRegister&, VarRegister* args, int count, void*) {
  // The script's number becomes an FG_ATTR by a plain cast, so the enumeration's values have to
  // stay equal to the numbers scripts pass.
  if (Canvas* c = Context(args, count)) c->SetFgAttr(static_cast<FG_ATTR>(args[0].GetVar().GetLong()));
}

void SetBgAttr(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetBgAttr(args[0].GetVar().GetLong());
}

void GetFgColor(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = Context(args, count)) ColorToResult(result, c->GetFgColor(), context);
}

void GetBgColor(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = Context(args, count)) ColorToResult(result, c->GetBgColor(), context);
}

void GetFgAttr(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetFgAttr());
}

void GetBgAttr(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetBgAttr());
}

void SetLineWidth(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetLineWidth(Number(args[0]));
}

void GetLineWidth(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetLineWidth());
}

void SetPen(VarRegister&, VarRegister* args, int count, void*) {
  // The colour keeps its palette-relative bit here, unlike in SetPixel, Line5D and Fill, which
  // strip it through StoredColor.
  if (Canvas* c = Context(args, count))
    c->SetPen(ColorFromObject(args[0]), Number(args[1]), static_cast<FG_ATTR>(args[2].GetVar().GetLong()));
}

void SetBrush(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetBrush(ColorFromObject(args[0]), args[1].GetVar().GetLong());
}

void BitmapRasterOp(VarRegister&, VarRegister* args, int count, void*) {
  // Raster operation codes are 32-bit patterns and not quantities, so the signed script integer is
  // passed on with its bits unchanged.
  if (Canvas* c = Context(args, count)) c->BitmapRasterOp(static_cast<uint32_t>(args[0].GetVar().GetLong()));
}

void ColorRasterOp(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ColorRasterOp(args[0].GetVar().GetLong());
}

void GetColorRasterOp(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetColorRasterOp());
}

// SetMFont (name, size, attr [, charset] | [, angle, charset]): told apart
// by the argument count, the object's own included.
void SetMFont(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = ContextUnchecked(args, count);
  if (!c) return;
  Variable& name = Designated(args[0]);
  const char* text = name.IsStrFunc() ? name.GetData() : nullptr;
  // The name is copied with a closing zero before the other arguments are read: a conversion may
  // run script code, and the string's own buffer need not outlast that. A value that is not a
  // string leaves just the zero, an empty name.
  std::vector<char> face;
  if (text) face.assign(text, text + name.GetLen());
  face.push_back(0);
  int32_t size = Number(args[1]);
  int32_t attr = args[2].GetVar().GetLong();
  // With the object counted, 4 is name, size and attr; 5 adds the charset; 6 adds angle and
  // charset. The literal is written as uint8_t so that the short form calls the same overload as
  // the charset form. The casts keep the low 8 bits of a charset, so 258 arrives as 2.
  if (count == 4)
    c->SetMFont(face.data(), size, attr, uint8_t(0));
  else if (count == 5)
    c->SetMFont(face.data(), size, attr, static_cast<uint8_t>(args[3].GetVar().GetLong()));
  else
    c->SetMFont(face.data(), size, attr, args[3].GetVar().GetLong(), static_cast<uint8_t>(args[4].GetVar().GetLong()));
}

void ScaleFont(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ScaleFont(args[0].GetVar().GetLong());
}

void ResetMFont(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->ResetMFont();
}

void SetTextColor(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetTextColor(ColorArgument(args, count));
}

void GetTextColor(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = Context(args, count)) ColorToResult(result, c->GetTextColor(), context);
}

void GetFontName(VarRegister& result, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  const char* name = c->GetFontName();
  Variable& target = ResultTarget(result);
  // A null name is answered as an empty string, so the script gets a string in either case.
  target = name ? name : "";
}

void GetFontSize(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetFontSize());
}

void GetFontAngle(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetInt(result, c->GetFontAngle());
}

void GetFontAttr(VarRegister& result, VarRegister* args, int count, void*) {
  // Answered unsigned, so an attribute value with its top bit set does not turn negative on the
  // way to the script; size and angle go through the signed SetInt.
  if (Canvas* c = Context(args, count)) SetUnsigned(result, static_cast<uint32_t>(c->GetFontAttr()));
}

void GetFontCharSet(VarRegister& result, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) SetUnsigned(result, static_cast<uint32_t>(c->GetFontCharSet()));
}

void SetBkMode(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetBkMode(args[0].GetVar().GetLong());
}

void SetBkColor(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->SetBkColor(ColorArgument(args, count));
}

void SelectTool(VarRegister&, VarRegister* args, int count, void*) {
  // The line is taken here, so a missing context is reported at this handler's position.
  Canvas* c = ContextAt(args, count, __LINE__);
  if (!c) return;
  // Asked for as MHandle, the base class, so one handler serves every kind of tool derived from
  // it, BGColor among them.
  MHandle* tool = DrawArgument<MHandle>(args[0]);
  if (!tool) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, nullptr);
    return;
  }
  // The context gets the tool itself, not a copy. A brush destroyed while selected is announced by
  // its destructor, which lets the context select its own again before the handle is deleted.
  c->SelectObject(tool);
}

void UnSelectTool(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = ContextAt(args, count, __LINE__);
  if (!c) return;
  // The tool is looked up in the same way as for selecting, so an object without a native partner
  // is reported and nothing is unselected.
  MHandle* tool = DrawArgument<MHandle>(args[0]);
  if (!tool) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, nullptr);
    return;
  }
  c->UnSelectObject(tool);
}

// ---- drawing

void PatBlt(VarRegister&, VarRegister* args, int count, void*) {
  // The operation code is passed on as an unsigned 32-bit pattern, as in BitmapRasterOp.
  if (Canvas* c = Context(args, count)) c->PatBlt(Rect(args[0]), static_cast<uint32_t>(args[1].GetVar().GetLong()));
}

void SetPixel(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  int32_t x = Number(args[0]), y = Number(args[1]);
  // Two coordinates, three components and the object make a count of 6; with a ColorRef it is 4.
  // StoredColor strips the palette-relative bit, so both forms hand over a plain colour.
  COLORREF color = count >= 6 ? ColorFromNumbers(args[2], args[3], args[4]) : StoredColor(args[2]);
  c->SetPixel(x, y, color);
}

void GetPixel(VarRegister& result, VarRegister* args, int count, void* context) {
  if (Canvas* c = Context(args, count)) ColorToResult(result, c->GetPixel(Number(args[0]), Number(args[1])), context);
}

void Line(VarRegister&, VarRegister* args, int count, void*) {
  if (Canvas* c = Context(args, count)) c->Line(Number(args[0]), Number(args[1]), Number(args[2]), Number(args[3]));
}

void Line5D(VarRegister&, VarRegister* args, int count, void*) {
  // The lookup differs from Context in the errors it can raise; the null answer is treated the
  // same way.
  Canvas* c = ContextUnchecked(args, count);
  if (!c) return;
  int32_t x1 = Number(args[0]), y1 = Number(args[1]), x2 = Number(args[2]), y2 = Number(args[3]);
  COLORREF c1, c2;
  // Four coordinates, six components and the object make a count of 11; the form with two
  // ColorRefs has 7.
  if (count >= 11) {
    // Components are packed as in a COLORREF, red lowest: 255, 128, 0 gives 0x0080FF. The mask in
    // Component matters here, because a component above 127 may come back as a negative char, and
    // its sign bits would otherwise run into the neighbouring components.
    c1 = Component(args[4].GetVar()) | Component(args[5].GetVar()) << 8 | Component(args[6].GetVar()) << 16;
    c2 = Component(args[7].GetVar()) | Component(args[8].GetVar()) << 8 | Component(args[9].GetVar()) << 16;
  } else {
    c1 = StoredColor(args[4]);
    c2 = StoredColor(args[5]);
  }
  c->Line5D(x1, y1, x2, y2, c1, c2);
}

// Rectangle figures: one RECT (two registers with the object) or four
// numbers.
template <void (Canvas::*Draw)(int32_t, int32_t, int32_t, int32_t)>
void RectFigure(VarRegister&, VarRegister* args, int count, void*) {
  // The Canvas method is a template argument, so each figure gets a plain handler function of its
  // own that fits into a record, while the reading of arguments is written once.
  Canvas* c = Context(args, count);
  if (!c) return;
  // A RECT and the object make a count of 2; the other recorded form has four numbers and a count
  // of 5.
  if (count == 2) {
    RECT r = Rect(args[0]);
    (c->*Draw)(r.left, r.top, r.right, r.bottom);
  } else {
    (c->*Draw)(Number(args[0]), Number(args[1]), Number(args[2]), Number(args[3]));
  }
}

// Takes the same two argument forms as RectFigure, for methods that want a RECT. The numbers are
// converted in a braced list, which C++ evaluates from left to right, so they are read in the
// order left, top, right, bottom.
template <void (Canvas::*Draw)(const RECT&)>
void EllipseFigure(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  RECT r = count == 2 ? Rect(args[0]) : RECT{Number(args[0]), Number(args[1]), Number(args[2]), Number(args[3])};
  (c->*Draw)(r);
}

template <void (Canvas::*Draw)(const RECT&, const POINT&, const POINT&)>
void ArcFigure(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  // There is no form with plain numbers here, so the count is not looked at: the rectangle comes
  // first, then the two points, passed on in the script's order.
  RECT r = Rect(args[0]);
  POINT s = Point(args[1]), e = Point(args[2]);
  (c->*Draw)(r, s, e);
}

// The points of a vector: POINT objects when the first element is one,
// else vectors whose first two elements are x and y. False when nothing is
// to be drawn (no vector, an empty one, or an error while reading).
bool ReadPoints(VarRegister& reg, std::vector<POINT>& points) {
  // Set before anything is read, so that Failed tells of errors raised during this reading.
  const ErrorMark mark;
  Variable& list = Designated(reg);
  if (!list.IsVector()) return false;
  Variable* items = list.GetArray();
  int32_t n = list.GetDim();
  // Tested before items[0] is looked at below.
  if (!items || n <= 0) return false;
  points.reserve(static_cast<size_t>(n));
  // The first element settles the form for the whole vector; if it is a POINT, the remaining
  // elements are read as POINT objects too. The type is tested before the class name, which is
  // asked only of an object.
  if (items[0].GetType() == ZV_OBJECT && strcmp(items[0].GetClassName(), "POINT") == 0) {
    for (int32_t i = 0; i < n; ++i) {
      points.push_back(PointFromObject(items[i]));
      // This form stops at the first element that raises an error, leaving points partly filled;
      // callers use the points only after a true answer.
      if (mark.Failed()) return false;
    }
    return true;
  }
  bool bad = false;
  for (int32_t i = 0; i < n; ++i) {
    Variable& item = items[i];
    POINT p;
    if (item.IsVector()) {
      // A pair with fewer than two elements is reported as an index past
      // the vector's end, without reading there.
      Variable* pair = item.GetArray();
      int32_t length = pair ? item.GetDim() : 0;
      if (length < 2) {
        ZelkError(ERR_OUT_OF_VECTOR);
        return false;
      }
      // Elements after the second are ignored: [3, 4, 9] gives the point (3, 4).
      p.x = pair[0].GetLongNumb();
      p.y = pair[1].GetLongNumb();
    } else {
      // Reported, and remembered: a script handler may have taken the
      // error by the time the reading ends, and a bad point still draws
      // nothing.
      ZelkError(ERR_MUST_BE_VECTOR);
      // Reading goes on after a bad element, so later elements are still converted and can raise
      // errors of their own; bad then makes the whole list fail.
      p.x = p.y = item.GetLongNumb();
      bad = true;
    }
    points.push_back(p);
  }
  return !bad && !mark.Failed();
}

void FillPolygon(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = ContextUnchecked(args, count);
  std::vector<POINT> points;
  // The vector is read only when there is a context, and its points are copied out first, so the
  // figure is drawn whole or not at all.
  if (c && ReadPoints(args[0], points)) c->FillPolygon(points.data(), int32_t(points.size()));
}

void PolyLine(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = ContextUnchecked(args, count);
  std::vector<POINT> points;
  // The same rule as for FillPolygon: no line is drawn unless every point could be read.
  if (c && ReadPoints(args[0], points)) c->PolyLine(points.data(), int32_t(points.size()));
}

// One point of a gradient polyline: [x, y, ColorRef] or [x, y, r, g, b].
bool GradientPoint(Variable& item, int32_t& x, int32_t& y, COLORREF& color) {
  // A mark of its own, so the answer tells about this point alone and not about errors raised
  // before it.
  const ErrorMark mark;
  // A value that is not a vector counts as length 0 and fails the test below together with wrong
  // lengths such as 2 or 4.
  int32_t n = item.IsVector() ? item.GetDim() : 0;
  if (n != 3 && n != 5) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return false;
  }
  Variable* e = item.GetArray();
  if (!e) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return false;
  }
  // The outputs are written before the errors are checked, so they mean something only when the
  // answer is true.
  x = e[0].GetLongNumb();
  y = e[1].GetLongNumb();
  if (n == 3)
    color = ColorFromObject(e[2]) & ~kPaletteRelative;
  else
    color = Component(e[2]) | Component(e[3]) << 8 | Component(e[4]) << 16;
  return !mark.Failed();
}

void PolyLine5D(VarRegister&, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Canvas* c = ContextUnchecked(args, count);
  if (!c) return;
  Variable& list = Designated(args[0]);
  // A value that is not a vector draws nothing and raises no error here.
  if (!list.IsVector()) return;
  int32_t n = list.GetDim();
  // Each pass draws the line from point i - 1 to point i, so three points give two lines, and a
  // list of one or none gives nothing. An inner point is converted twice, as the end of one line
  // and the start of the next. Lines are drawn as the loop goes, so those before a bad point
  // remain.
  for (int32_t i = 1; i < n; ++i) {
    // Catches an error raised since the handler began, for instance while the previous line was
    // drawn, and stops before the next one.
    if (mark.Failed()) return;
    Variable* items = list.GetArray();  // re-read: a conversion may run script code
    if (!items) return;
    int32_t x1, y1, x2, y2;
    COLORREF c1, c2;
    if (!GradientPoint(items[i - 1], x1, y1, c1)) return;
    items = list.GetArray();
    if (!items || !GradientPoint(items[i], x2, y2, c2)) return;
    c->Line5D(x1, y1, x2, y2, c1, c2);
  }
}

void FillRegion(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  Region* region = DrawArgument<Region>(args[0]);
  if (!region) {
    // Reported under the class name, without a source position, unlike the missing region in
    // ClipRegion.
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kCanvas);
    return;
  }
  c->FillRegion(*region);
}

void FrameRegion(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  // The region is only borrowed for the call; it stays with its script object.
  Region* region = DrawArgument<Region>(args[0]);
  if (!region) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kCanvas);
    return;
  }
  c->FrameRegion(*region);
}

void Fill(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c = Context(args, count);
  if (!c) return;
  int32_t x = Number(args[0]), y = Number(args[1]);
  COLORREF color = StoredColor(args[2]);
  // Without the fourth argument the flag is 1, not 0 as for the other optional booleans here. A
  // count of 5 is two coordinates, the colour, the flag and the object. A flag that is not boolean
  // reports error 73 and counts as 0.
  int exact = count >= 5 ? Boolean(args[3]) : 1;
  c->Fill(x, y, color, exact);
}

// The bitmap of a Show or Stretch and the context, or null after error 43
// with the handler's source position.
bool ShowTargets(VarRegister* args, int count, int line, Canvas*& c, MBmp*& bitmap) {
  // Both c and bitmap are outputs. When the context is missing, bitmap is not assigned at all, so
  // a caller has to return on false before using either.
  c = ContextAt(args, count, line);
  if (!c) return false;
  bitmap = DrawArgument<MBmp>(args[0]);
  if (!bitmap) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, line, __FILE__, nullptr);
    return false;
  }
  return true;
}

bool IsRectArgument(VarRegister& reg) {
  // The class name has to be exactly "RECT"; an object of a class with another name is not taken
  // as a rectangle, and Show then goes on to read it as a number.
  Variable& value = Designated(reg);
  return value.GetType() == ZV_OBJECT && strcmp(value.GetClassName(), "RECT") == 0;
}

// The source rectangle of a Show or Stretch: read, narrowed in place by the
// context, and written back into the caller's RECT.
struct SourceRect {
  ErrorMark mark;  // an error since the handler began keeps the caller's RECT
  VarRegister* reg = nullptr;
  RECT rect = {0, 0, 0, 0};
  // Null tells the context that no source rectangle was given; otherwise it works directly on
  // rect, and WriteBack later reads the narrowed values from there.
  RECT* Pointer() { return reg ? &rect : nullptr; }
  void Read(VarRegister& r) {
    // Only the register's address is kept, so it has to stay valid until WriteBack; args does so
    // for the length of the handler.
    reg = &r;
    rect = Rect(r);
  }
  void WriteBack() {
    // Does nothing when Read was not called, so the handlers can call it without asking whether a
    // source was given.
    if (!reg || mark.Failed()) return;
    Variable& target = Designated(*reg);
    target("RECT", "left") = static_cast<int>(rect.left);
    target("RECT", "top") = static_cast<int>(rect.top);
    target("RECT", "right") = static_cast<int>(rect.right);
    target("RECT", "bottom") = static_cast<int>(rect.bottom);
  }
};

// Show (bitmap, x, y [, background [, source]]) and Show (bitmap, RECT
// [, background [, source]]).
void Show(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c;
  MBmp* bitmap;
  if (!ShowTargets(args, count, __LINE__, c, bitmap)) return;
  const int given = count - 1;  // without the object
  // Created before the destination and background are read, so an error in either of them also
  // keeps the caller's RECT unchanged.
  SourceRect source;
  // The type of the second argument decides, because the count cannot: (bitmap, x, y) and (bitmap,
  // RECT, boolean) both have three arguments.
  if (given >= 2 && IsRectArgument(args[1])) {
    RECT destination = Rect(args[1]);
    int background = given >= 3 ? Boolean(args[2]) : 0;
    // Here the source is the fourth argument; in the form with x and y, which is one longer, it is
    // the fifth.
    if (given >= 4) source.Read(args[3]);
    c->Show(*bitmap, destination, background, source.Pointer());
  } else {
    int32_t x = Number(args[1]), y = Number(args[2]);
    // Without the argument the background flag is 0, in both forms.
    int background = given >= 4 ? Boolean(args[3]) : 0;
    if (given >= 5) source.Read(args[4]);
    c->Show(*bitmap, x, y, background, source.Pointer());
  }
  // Has to follow the drawing, since it is the context's Show that narrows the rectangle.
  source.WriteBack();
}

void Stretch(VarRegister&, VarRegister* args, int count, void*) {
  Canvas* c;
  MBmp* bitmap;
  if (!ShowTargets(args, count, __LINE__, c, bitmap)) return;
  const int given = count - 1;
  // The destination is a RECT in all three recorded forms, so no test of the type is needed; given
  // runs from 2 to 4.
  RECT destination = Rect(args[1]);
  int background = given >= 3 ? Boolean(args[2]) : 0;
  SourceRect source;
  // The source can only come together with the background flag, as no recorded form leaves the
  // flag out in between.
  if (given >= 4) source.Read(args[3]);
  c->Stretch(*bitmap, destination, background, source.Pointer());
  source.WriteBack();
}

// Pairs each script signature with its handler. Where several signatures share one, as with Show
// or SetMFont, the handler tells them apart by the count or by an argument's type, so a new form
// needs both a record here and a matching case there. The template handlers appear once per Canvas
// method and form.
const CFuncDef kRecords[] = {
    // targets and state
    {NewScreenContext, "Canvas::Canvas(void)"},
    {NewWindowContext, "Canvas::Canvas(refer object GWnd)"},
    {NewHandleContext, "Canvas::Canvas(int)"},
    {CopyContext, "Canvas::Canvas(copy)"},
    {DestroyDrawObject, "Canvas::~Canvas(void)"},
    {GetPaintRect, "Canvas::GetPaintRect(void)"},
    {GetClientRect, "Canvas::GetClientRect(void)"},
    {OpenDC, "Canvas::OpenDC(boolean)"},
    {OpenDC, "Canvas::OpenDC(void)"},
    {CloseDC, "Canvas::CloseDC(void)"},
    {IsOpenDC, "Canvas::IsOpenDC(void)"},
    {IsWindowDC, "Canvas::IsWindowDC(void)"},
    {ResetDC, "Canvas::ResetDC(void)"},
    {ResetTools, "Canvas::ResetTools(void)"},
    {OpenMBmp, "Canvas::OpenMBmp(refer object MBmp)"},
    {GetDCType, "Canvas::GetDCType(void)"},
    {CloseMBmp, "Canvas::CloseMBmp(void)"},
    {SetLogicalUnitSize, "Canvas::SetLogicalUnitSize(number)"},
    {GetLogicalUnitSize, "Canvas::GetLogicalUnitSize(void)"},
    {GetClipRect, "Canvas::GetClipRect(void)"},
    {ClipRegion, "Canvas::ClipRegion(refer object Region)"},
    {ExcludeClipRect, "Canvas::ExcludeClipRect(refer object RECT)"},
    {IntersectClipRect, "Canvas::IntersectClipRect(refer object RECT)"},
    {ClipRect, "Canvas::ClipRect(refer object RECT)"},
    {IsRectVisible, "Canvas::IsRectVisible(refer object RECT)"},
    {UnClip, "Canvas::UnClip(void)"},
    // tools
    {SetFgColor, "Canvas::SetFgColor(refer object ColorRef)"},
    {SetFgColor, "Canvas::SetFgColor(number, number, number)"},
    {SetBgColor, "Canvas::SetBgColor(refer object ColorRef)"},
    {SetBgColor, "Canvas::SetBgColor(number, number, number)"},
    {SetFgAttr, "Canvas::SetFgAttr(int)"},
    {SetBgAttr, "Canvas::SetBgAttr(int)"},
    {GetFgColor, "Canvas::GetFgColor(void)"},
    {GetBgColor, "Canvas::GetBgColor(void)"},
    {GetFgAttr, "Canvas::GetFgAttr(void)"},
    {GetBgAttr, "Canvas::GetBgAttr(void)"},
    {SetLineWidth, "Canvas::SetLineWidth(number)"},
    {GetLineWidth, "Canvas::GetLineWidth(void)"},
    {SetPen, "Canvas::SetPen(refer object ColorRef, number, int)"},
    {SetBrush, "Canvas::SetBrush(refer object ColorRef, int)"},
    {BitmapRasterOp, "Canvas::BitmapRasterOp(int)"},
    {ColorRasterOp, "Canvas::ColorRasterOp(int)"},
    {GetColorRasterOp, "Canvas::GetColorRasterOp(void)"},
    {SetMFont, "Canvas::SetMFont(refer object String, number, int)"},
    {SetMFont, "Canvas::SetMFont(refer object String, number, int, int)"},
    {SetMFont, "Canvas::SetMFont(refer object String, number, int, int, int)"},
    {ScaleFont, "Canvas::ScaleFont(int)"},
    {ResetMFont, "Canvas::ResetMFont(void)"},
    {SetTextColor, "Canvas::SetTextColor(refer object ColorRef)"},
    {SetTextColor, "Canvas::SetTextColor(number, number, number)"},
    {GetTextColor, "Canvas::GetTextColor(void)"},
    {GetFontName, "Canvas::GetFontName(void)"},
    {GetFontSize, "Canvas::GetFontSize(void)"},
    {GetFontAngle, "Canvas::GetFontAngle(void)"},
    {GetFontAttr, "Canvas::GetFontAttr(void)"},
    {GetFontCharSet, "Canvas::GetFontCharSet(void)"},
    {SetBkMode, "Canvas::SetBkMode(int)"},
    {SetBkColor, "Canvas::SetBkColor(refer object ColorRef)"},
    {SetBkColor, "Canvas::SetBkColor(number, number, number)"},
    {SelectTool, "Canvas::SelectObject(refer object MHandle)"},
    {UnSelectTool, "Canvas::UnSelectObject(refer object MHandle)"},
    // drawing
    {PatBlt, "Canvas::PatBlt(refer object RECT, int)"},
    {SetPixel, "Canvas::SetPixel(number, number, refer object ColorRef)"},
    {SetPixel, "Canvas::SetPixel(number, number, number, number, number)"},
    {GetPixel, "Canvas::GetPixel(number, number)"},
    {Line, "Canvas::Line(number, number, number, number)"},
    {Line5D, "Canvas::Line5D(number, number, number, number, refer object ColorRef, refer object ColorRef)"},
    {Line5D, "Canvas::Line5D(number, number, number, number, number, number, number,\tnumber, number, number)"},
    {RectFigure<&Canvas::Rect>, "Canvas::Rect(refer object RECT)"},
    {RectFigure<&Canvas::Rect>, "Canvas::Rect(number, number, number, number)"},
    {RectFigure<&Canvas::Bar>, "Canvas::Bar(refer object RECT)"},
    {RectFigure<&Canvas::Bar>, "Canvas::Bar(number, number, number, number)"},
    {RectFigure<&Canvas::BorderedBar>, "Canvas::BorderedBar(refer object RECT)"},
    {RectFigure<&Canvas::BorderedBar>, "Canvas::BorderedBar(number, number, number, number)"},
    {ArcFigure<&Canvas::FillChord>, "Canvas::FillChord(refer object RECT, refer object POINT, refer object POINT)"},
    {ArcFigure<&Canvas::FillArc>, "Canvas::FillArc(refer object RECT, refer object POINT, refer object POINT)"},
    {EllipseFigure<&Canvas::FillEllipse>, "Canvas::FillEllipse(refer object RECT)"},
    {EllipseFigure<&Canvas::FillEllipse>, "Canvas::FillEllipse(number, number, number, number)"},
    {ArcFigure<&Canvas::Arc>, "Canvas::Arc(refer object RECT, refer object POINT, refer object POINT)"},
    {EllipseFigure<&Canvas::Ellipse>, "Canvas::Ellipse(refer object RECT)"},
    {EllipseFigure<&Canvas::Ellipse>, "Canvas::Ellipse(number, number, number, number)"},
    {FillPolygon, "Canvas::FillPolygon(refer object Vector)"},
    {PolyLine, "Canvas::PolyLine(refer object Vector)"},
    {PolyLine5D, "Canvas::PolyLine5D(refer object Vector)"},
    {FillRegion, "Canvas::FillRegion(refer object Region)"},
    {FrameRegion, "Canvas::FrameRegion(refer object Region)"},
    {Fill, "Canvas::Fill(number, number, refer object ColorRef)"},
    {Fill, "Canvas::Fill(number, number, refer object ColorRef, boolean)"},
    {Show, "Canvas::Show(refer object MBmp, number, number)"},
    {Show, "Canvas::Show(refer object MBmp, number, number,  boolean)"},
    {Show, "Canvas::Show(refer object MBmp, number, number,  boolean, refer object RECT)"},
    {Show, "Canvas::Show(refer object MBmp, refer object RECT)"},
    {Show, "Canvas::Show(refer object MBmp, refer object RECT,  boolean)"},
    {Show, "Canvas::Show(refer object MBmp, refer object RECT,  boolean, refer object RECT)"},
    {Stretch, "Canvas::Stretch(refer object MBmp, refer object RECT)"},
    {Stretch, "Canvas::Stretch(refer object MBmp, refer object RECT, boolean)"},
    {Stretch, "Canvas::Stretch(refer object MBmp, refer object RECT, boolean, refer object RECT)"},
};

}  // namespace

// The number of records follows from the array itself and is cast to int, since sizeof gives an
// unsigned size.
ZkBindingGroup CanvasBindings() { return {kRecords, int(sizeof kRecords / sizeof kRecords[0])}; }
