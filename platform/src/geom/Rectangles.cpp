// Rectangle arithmetic on half-open rectangles, and MulDiv.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Answers emptiness for half-open rectangles: left and top edges belong to the rectangle, right
// and bottom do not, so inverted or zero-width ones count as empty. The setters and movers write
// coordinates as given, while the set operations below test for emptiness and store all zeros when
// nothing is left. SubtractRect builds on IntersectRect. Rectangle calls return FALSE on a null
// pointer, except IsRectEmpty, which counts null as empty.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

extern "C" {

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (!lprc) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (!lprcDst || !lprcSrc) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc) { return !lprc || Empty(*lprc); }

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  // Compares coordinates only, so two empty rectangles at different positions are unequal.
  return a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
  if (!lprc) return FALSE;
  return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

// Both sides move, so the width changes by 2 * dx. Negative amounts shrink and may invert: left 0,
// right 4 with dx -3 gives 3 and 1, which counts as empty.
BOOL InflateRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local first, so dst may be the same rectangle as a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (Empty(r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  bool ea = Empty(*a), eb = Empty(*b);
  if (ea && eb) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // An empty operand is left out, otherwise its coordinates would still stretch the bounds.
  if (ea) {
    *dst = *b;
  } else if (eb) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// The result is a minus b only when b takes a whole side off a; otherwise a
// stays as it is (the difference would not be a rectangle).
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT cut;
  if (Empty(r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (IntersectRect(&cut, a, b)) {
    // The cut spans the full height, so a side can go: a = {0,0,10,10}, b = {6,-5,20,20} cut at
    // {6,0,10,10} leaves {0,0,6,10}. A strip through the middle touches neither side and changes
    // nothing.
    if (cut.top == r.top && cut.bottom == r.bottom) {
      if (cut.left == r.left) r.left = cut.right;
      else if (cut.right == r.right) r.right = cut.left;
    } else if (cut.left == r.left && cut.right == r.right) {
      if (cut.top == r.top) r.top = cut.bottom;
      else if (cut.bottom == r.bottom) r.bottom = cut.top;
    }
  }
  // When b covers a, left was moved to the right edge, so the result is empty here.
  if (Empty(r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  int64_t d = nDenominator;
  bool negative = (product < 0) != (d < 0);
  uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
  uint64_t q = d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);
  // With 7 * 1 / 2 this is (7 + 1) / 2 = 4, and -7 gives -4.
  uint64_t result = (p + q / 2) / q;  // half away from zero on the magnitude
  // A negative result may be one larger in magnitude, to reach INT_MIN. Overflow returns -1, which
  // is also a valid quotient.
  if (result > static_cast<uint64_t>(INT_MAX) + (negative ? 1u : 0u)) return -1;
  int64_t signed_result = negative ? -static_cast<int64_t>(result) : static_cast<int64_t>(result);
  return static_cast<int>(signed_result);
}

}  // extern "C"
