// Text output of the drawing context: measuring, text at a point, and text
// laid out in a box.
//
// Every operation exists for 8-bit and for UTF-16 text; one template does
// the work for both, and CanvasTextForm<Ch> holds what differs (the layer's
// A or W calls and the reference text "W" that measures an empty line).
//
// Boxed text is split into lines first: carriage returns are dropped, a tab
// becomes one blank, a line feed ends a line, and the text after the last
// line feed is a line only when it is not empty. The lines are laid out from
// their measured sizes: MAT_RIGHT (wins over MAT_CENTER) and MAT_CENTER
// place each line, MAT_VCENTER (wins over MAT_BOTTOM) and MAT_BOTTOM move
// a block that is lower than the box. With a turned font the corners of the
// block are turned about the box's top-left corner and the block is placed
// by its turned bounding box. Halvings truncate toward zero.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "DrawContext.h"
#include "MFont.h"

namespace {

// The MAT_ flags of boxed text.
enum : int32_t {
  kAlignCenter = 1,
  kAlignRight = 4,
  kAlignVCenter = 8,
  kAlignBottom = 16,
};

// Degrees to radians, the factor the layout has always used (a hair above
// the double nearest to pi/180, which shows in the truncated coordinates).
const double kRadiansPerDegree = 0.017453292519944444;

// A printer's clipping box is grown by this many device units on each side.
const int32_t kPrinterClipMargin = 2;

}  // namespace

template <class Ch>
struct CanvasTextForm;

template <>
struct CanvasTextForm<char> {
  static int32_t Length(const char* text) { return static_cast<int32_t>(strlen(text)); }
  static const char* Reference() { return "W"; }
  static void Measure(HDC dc, const char* text, int32_t n, RECT& box) { DrawTextA(dc, text, n, &box, DT_CALCRECT); }
  static void Write(HDC dc, int32_t x, int32_t y, const char* text, int32_t n) { TextOutA(dc, x, y, text, n); }
  static RECT Size(Canvas& c, const char* text, int32_t n) { return c.GetStringRect(text, n); }
};

template <>
struct CanvasTextForm<WCHAR> {
  static int32_t Length(const WCHAR* text) {
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
  }
  static const WCHAR* Reference() { return u"W"; }
  static void Measure(HDC dc, const WCHAR* text, int32_t n, RECT& box) { DrawTextW(dc, text, n, &box, DT_CALCRECT); }
  static void Write(HDC dc, int32_t x, int32_t y, const WCHAR* text, int32_t n) { TextOutW(dc, x, y, text, n); }
  static RECT Size(Canvas& c, const WCHAR* text, int32_t n) { return c.GetWStringRect(text, n); }
};

namespace {

const RECT kNoSize = {0, 0, 0, 0};

// The count to hand to the layer for a requested length: the whole text
// unless 0 < length <= the text's length.
template <class Ch>
int32_t CountOf(const Ch* text, int32_t length) {
  int32_t whole = CanvasTextForm<Ch>::Length(text);
  return length > 0 && length <= whole ? length : whole;
}

template <class Ch>
RECT MeasureOn(HDC dc, const Ch* text, int32_t length) {
  if (!dc || !text) return kNoSize;
  RECT box = kNoSize;
  CanvasTextForm<Ch>::Measure(dc, text, CountOf(text, length), box);
  return RECT{0, 0, box.right - box.left, box.bottom - box.top};
}

// The lines of boxed text, each its own zero-terminated string.
template <class Ch>
std::vector<std::basic_string<Ch>> SplitLines(const Ch* text) {
  std::vector<std::basic_string<Ch>> lines;
  std::basic_string<Ch> line;
  for (const Ch* p = text; *p; ++p) {
    if (*p == Ch('\r')) continue;
    if (*p == Ch('\n')) {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(*p == Ch('\t') ? Ch(' ') : *p);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int32_t Truncated(double v) { return static_cast<int32_t>(v); }

}  // namespace

// ---- measuring

RECT Canvas::GetStringRect(const char* text, int32_t length) { return MeasureOn(DC, text, length); }

// UTF-16 text is measured on the screen while the printer holds the device
// context, with the context's current font put into the screen's for it.
RECT Canvas::GetWStringRect(const WCHAR* text, int32_t length) {
  if (!DC || !text) return kNoSize;
  if (!PrinterTarget) return MeasureOn(DC, text, length);
  HDC screen = ::GetDC(0);
  if (!screen) return kNoSize;
  HGDIOBJ previous = ::SelectObject(screen, GetCurrentObject(DC, OBJ_FONT));
  RECT size = MeasureOn(screen, text, length);
  if (previous) ::SelectObject(screen, previous);
  ReleaseDC(0, screen);
  return size;
}

// ---- text at a point

void Canvas::OutText(int32_t x, int32_t y, const char* text, int32_t length) {
  if (DC && text) CanvasTextForm<char>::Write(DC, x, y, text, CountOf(text, length));
}

void Canvas::OutWText(int32_t x, int32_t y, const WCHAR* text, int32_t length) {
  if (DC && text) CanvasTextForm<WCHAR>::Write(DC, x, y, text, CountOf(text, length));
}

// ---- boxed text

void Canvas::OutTextExt(int32_t l, int32_t t, int32_t r, int32_t b, const char* text, int32_t flags) {
  OutBoxedText(l, t, r, b, text, flags);
}

void Canvas::OutWTextExt(int32_t l, int32_t t, int32_t r, int32_t b, const WCHAR* text, int32_t flags) {
  OutBoxedText(l, t, r, b, text, flags);
}

template <class Ch>
void Canvas::OutBoxedText(int32_t l, int32_t t, int32_t r, int32_t b, const Ch* text, int32_t flags) {
  if (!DC || !text || !*text) return;
  POINT corners[2] = {{l, t}, {r, b}};
  LPtoDP(DC, &corners[0], 1);
  LPtoDP(DC, &corners[1], 1);
  const int saved = SaveDC(DC);

  const int32_t grow = PrinterTarget ? kPrinterClipMargin : 0;
  HRGN box = CreateRectRgn(corners[0].x - grow, corners[0].y - grow, corners[1].x + grow, corners[1].y + grow);
  HRGN previous = CreateRectRgn(0, 0, 0, 0);
  const bool hadRegion = previous && GetClipRgn(DC, previous) == 1;
  HRGN present = 0;
  if (hadRegion) {
    present = previous;
  } else {
    RECT clip = kNoSize;
    if (GetClipBox(DC, &clip) != ERROR && !IsRectEmpty(&clip)) {
      LPtoDP(DC, reinterpret_cast<POINT*>(&clip), 2);
      present = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    }
  }
  HRGN both = present ? CreateRectRgn(0, 0, 0, 0) : 0;
  const bool combined = both && CombineRgn(both, box, present, RGN_AND) != ERROR;
  SelectClipRgn(DC, combined ? both : box);

  std::vector<std::basic_string<Ch>> lines = SplitLines(text);
  if (!lines.empty()) {
    std::vector<const Ch*> pointers;
    for (const auto& line : lines) pointers.push_back(line.c_str());
    PutLines(l, t, r, b, pointers.data(), static_cast<int32_t>(pointers.size()), flags);
  }

  // The previous clipping back: the region when there was one, else none.
  SelectClipRgn(DC, hadRegion ? previous : 0);
  if (saved) RestoreDC(DC, saved);
  if (both) DeleteObject(both);
  if (present && present != previous) DeleteObject(present);
  if (previous) DeleteObject(previous);
  if (box) DeleteObject(box);
}

template <class Ch>
void Canvas::PutLines(int32_t l, int32_t t, int32_t r, int32_t b, const Ch* const* lines, int32_t n, int32_t flags) {
  using Form = CanvasTextForm<Ch>;
  const int32_t boxHeight = b - t;
  const double angle = (SelectedFont ? SelectedFont->GetAngle() : 0) * kRadiansPerDegree;

  std::vector<RECT> sizes(static_cast<size_t>(n));
  int32_t blockHeight = 0;
  for (int32_t i = 0; i < n; ++i) {
    sizes[i] = Form::Size(*this, *lines[i] ? lines[i] : Form::Reference(), 0);
    blockHeight += sizes[i].bottom;
  }
  const int32_t advance = sizes[n - 1].bottom;

  int32_t y = t;
  if (blockHeight < boxHeight) {
    if (flags & kAlignVCenter)
      y += (boxHeight - blockHeight) / 2;
    else if (flags & kAlignBottom)
      y += boxHeight - blockHeight;
  }

  std::vector<POINT> points;
  int32_t x = l, w = 0;
  for (int32_t i = 0; i < n; ++i) {
    w = *lines[i] ? sizes[i].right : 0;
    if (flags & kAlignRight)
      x = r - w - 1;
    else if (flags & kAlignCenter)
      x = (r - l) / 2 - w / 2 + l;
    else
      x = l;
    if (angle == 0) {
      if (*lines[i]) Form::Write(DC, x, y, lines[i], Form::Length(lines[i]));
    } else {
      points.push_back(POINT{x, y});
      points.push_back(POINT{x + w, y});
    }
    y += advance;
  }
  if (angle == 0) return;

  y -= advance;  // back to the last line
  points.push_back(POINT{x + w, y + advance});
  points.push_back(POINT{x, y + advance});
  const double c = cos(angle), s = sin(angle);
  for (POINT& p : points) {
    const double dx = p.x - l, dy = p.y - t;
    p = POINT{Truncated(dx * c + dy * s) + l, Truncated(dy * c - dx * s) + t};
  }
  int32_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (const POINT& p : points) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  int32_t oy = t - minY;
  if (flags & kAlignVCenter)
    oy = boxHeight / 2 - (maxY - minY) / 2 - minY + t;
  else if (flags & kAlignBottom)
    oy = b - maxY;
  int32_t ox = l - minX + 2;
  if (flags & kAlignRight)
    ox = r - maxX + 2;
  else if (flags & kAlignCenter)
    ox = (r - l) / 2 - (maxX - minX) / 2 - minX + l;
  for (int32_t i = 0; i < n; ++i)
    if (*lines[i]) Form::Write(DC, points[2 * i].x + ox, points[2 * i].y + oy, lines[i], Form::Length(lines[i]));
}

