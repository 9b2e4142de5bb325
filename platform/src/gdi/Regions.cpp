// The region calls on HRGN handles, over the banded Region.
#include "gdi/RegionObject.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "LastError.h"
#include "gdi/ObjectDeleters.h"

namespace zk {

namespace {

// The mutex is allocated once and never freed, so calls that run while statics are being destroyed
// still find it. It is not recursive: code that holds it must not call RegionOf or SetRegionOf,
// which take it again.
std::mutex& RegionLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The shared pointer keeps the object alive once it is found, so a caller may look up first and
// take the region lock afterwards, even if another thread deletes the handle in between.
std::shared_ptr<RegionObject> Find(HRGN handle) {
  return LookupHandleOf<RegionObject>(handle, HandleKind::Region);
}

bool WithinLimit(int64_t v) { return v >= -kRegionLimit && v <= kRegionLimit; }

bool RectWithinLimit(const RECT& r) {
  return WithinLimit(r.left) && WithinLimit(r.top) && WithinLimit(r.right) &&
         WithinLimit(r.bottom);
}

RECT Normalised(int x1, int y1, int x2, int y2) {
  return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

BOOL DeleteRegion(HGDIOBJ handle) {
  // The kind is checked first, so that a handle of some other object is refused here instead of
  // being unregistered as a region.
  if (!Find(handle)) return FALSE;
  return UnregisterHandle(handle) ? TRUE : FALSE;
}

ObjectDeleterEntry regionDeleter{HandleKind::Region, DeleteRegion};

// Builds a shape, answering 0 with ERROR_NOT_ENOUGH_MEMORY when it does not
// fit in memory.
template <class Make>
HRGN MakeRegion(Make make) {
  // The shape is built before a handle is asked for, so a build that runs out of memory leaves no
  // half-made handle behind. A container asked for an impossible size throws length_error, which
  // is answered like a failed allocation.
  try {
    return NewRegionHandle(make());
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, HRGN(0));
  } catch (const std::length_error&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, HRGN(0));
  }
}

// Checks everything before building: the mode, the pointers, each count and then each point. Zero
// polygons pass with null arrays, since neither array is read then.
HRGN PolygonRegion(const POINT* points, const INT* counts, int polygons, int mode) {
  if (polygons < 0 || (polygons > 0 && (!points || !counts)) ||
      (mode != ALTERNATE && mode != WINDING)) {
    return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  }
  // The sum is kept in 64 bits and tested after each addition, so it cannot wrap: two counts of
  // 2000000000 give 4000000000, which is over INT32_MAX and refused.
  int64_t total = 0;
  for (int k = 0; k < polygons; ++k) {
    if (counts[k] < 0) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
    total += counts[k];
    if (total > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  }
  for (int64_t i = 0; i < total; ++i) {
    if (!WithinLimit(points[i].x) || !WithinLimit(points[i].y)) {
      return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
    }
  }
  FillRule rule = mode == WINDING ? FillRule::Winding : FillRule::Alternate;
  return MakeRegion([&] {
    return Region::FromPolygons(points, counts, static_cast<size_t>(polygons), rule);
  });
}

constexpr DWORD kHeaderSize = sizeof(RGNDATAHEADER);

// The region data's rectangles through a scaling and translation, rounded
// to the nearest pixel; false when a coordinate leaves 32 bits.
bool Transform(const XFORM& x, RECT& r) {
  // Only the scale and the offset of each axis take part; ExtCreateRegion has already refused
  // transforms with eM12 or eM21 set. With eM11 = 2 and eDx = 1, columns 3..5 become 7..11.
  double v[4] = {r.left * double{x.eM11} + x.eDx, r.top * double{x.eM22} + x.eDy,
                 r.right * double{x.eM11} + x.eDx, r.bottom * double{x.eM22} + x.eDy};
  LONG out[4];
  for (int i = 0; i < 4; ++i) {
    // Halves go up, towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
    double rounded = std::floor(v[i] + 0.5);
    // The test is written as a negated range so that a NaN, for which both comparisons are false,
    // is refused too. It must come before the cast, which is undefined for values outside LONG.
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return false;
    out[i] = static_cast<LONG>(rounded);
  }
  // A negative scale swaps the edges: with eM11 = -1, left 2 and right 5 become -2 and -5, and
  // sorting them gives -5..-2 again.
  r = Normalised(out[0], out[1], out[2], out[3]);
  return true;
}

}  // namespace

HRGN NewRegionHandle(Region value) {
  HANDLE h = RegisterHandle(std::make_shared<RegionObject>(std::move(value)));
  return h;
}

bool RegionOf(HRGN handle, Region& out) {
  std::shared_ptr<RegionObject> object = Find(handle);
  if (!object) return Fail(ERROR_INVALID_HANDLE, false);
  // The lock covers the copy, so `out` gets one whole value even while another thread combines
  // into the same region. Afterwards the caller works on its own copy without the lock.
  std::lock_guard<std::mutex> hold(RegionLock());
  out = object->region;
  return true;
}

bool SetRegionOf(HRGN handle, const Region& value) {
  std::shared_ptr<RegionObject> object = Find(handle);
  if (!object) return Fail(ERROR_INVALID_HANDLE, false);
  std::lock_guard<std::mutex> hold(RegionLock());
  object->region = value;
  return true;
}

int RegionShape(const Region& region) {
  if (region.IsEmpty()) return NULLREGION;
  return region.IsRectangle() ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace zk

using zk::Fail;
using zk::Region;

extern "C" {

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  return zk::MakeRegion([&] { return Region(zk::Normalised(x1, y1, x2, y2)); });
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  RECT r = zk::Normalised(x1, y1, x2, y2);
  if (!zk::RectWithinLimit(r)) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  return zk::MakeRegion([&] { return Region::FromEllipse(r); });
}

HRGN CreateEllipticRgnIndirect(const RECT* lprect) {
  if (!lprect) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  RECT r = zk::Normalised(x1, y1, x2, y2);
  if (!zk::RectWithinLimit(r)) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  return zk::MakeRegion([&] { return Region::FromRoundRect(r, w, h); });
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  // The single count is passed as an array of one entry, so a polygon goes through the same checks
  // as a set of them.
  return zk::PolygonRegion(pptl, &cPoint, 1, iMode);
}

HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
  return zk::PolygonRegion(pptl, pc, cPoly, iMode);
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  if (iMode < RGN_MIN || iMode > RGN_MAX) return Fail(ERROR_INVALID_PARAMETER, ERROR);
  auto dst = zk::Find(hrgnDst);
  auto a = zk::Find(hrgnSrc1);
  // RGN_COPY never looks at hrgnSrc2; taking `a` in its place lets the null test below serve all
  // modes, whatever the caller passed as the second source.
  auto b = iMode == RGN_COPY ? a : zk::Find(hrgnSrc2);
  if (!dst || !a || !b) return Fail(ERROR_INVALID_HANDLE, ERROR);
  try {
    std::lock_guard<std::mutex> hold(zk::RegionLock());
    // The table follows the order of the RGN_ constants from RGN_AND = 1, hence the index iMode -
    // 1: RGN_DIFF is 4 and picks entry 3. RGN_COPY is 5, past the end, and must be handled before
    // the table is indexed.
    static const zk::RegionOp kOps[] = {zk::RegionOp::And, zk::RegionOp::Or, zk::RegionOp::Xor,
                                        zk::RegionOp::Diff};
    // The result is finished in a local before the destination is touched, so the destination may
    // also be one of the sources, and a failed allocation in the combination leaves it as it was.
    Region result = iMode == RGN_COPY ? a->region
                                      : Region::Combine(a->region, b->region, kOps[iMode - 1]);
    dst->region = std::move(result);
    return zk::RegionShape(dst->region);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, ERROR);
  }
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = zk::Find(hrgn1);
  auto b = zk::Find(hrgn2);
  if (!a || !b) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // One lock guards both regions, so there is no lock order to keep and comparing a handle with
  // itself cannot deadlock.
  std::lock_guard<std::mutex> hold(zk::RegionLock());
  return a->region == b->region ? TRUE : FALSE;
}

int OffsetRgn(HRGN hrgn, int x, int y) {
  auto r = zk::Find(hrgn);
  if (!r) return Fail(ERROR_INVALID_HANDLE, ERROR);
  std::lock_guard<std::mutex> hold(zk::RegionLock());
  if (!r->region.Offset(x, y)) return Fail(ERROR_INVALID_PARAMETER, ERROR);
  return zk::RegionShape(r->region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
  auto r = zk::Find(hrgn);
  if (!r) return Fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard<std::mutex> hold(zk::RegionLock());
  return r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto r = zk::Find(hrgn);
  if (!r) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!lprect) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The corners may come in any order; they are sorted before the intersection test.
  RECT q = zk::Normalised(lprect->left, lprect->top, lprect->right, lprect->bottom);
  std::lock_guard<std::mutex> hold(zk::RegionLock());
  return r->region.Intersects(q) ? TRUE : FALSE;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto r = zk::Find(hrgn);
  if (!r) return Fail(ERROR_INVALID_HANDLE, ERROR);
  if (!lprc) return Fail(ERROR_INVALID_PARAMETER, ERROR);
  std::lock_guard<std::mutex> hold(zk::RegionLock());
  *lprc = r->region.Box();
  return zk::RegionShape(r->region);
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto r = zk::Find(hrgn);
  if (!r) return Fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard<std::mutex> hold(zk::RegionLock());
  r->region = Region(zk::Normalised(left, top, right, bottom));
  return TRUE;
}

DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  auto r = zk::Find(hrgn);
  if (!r) return Fail(ERROR_INVALID_HANDLE, DWORD(0));
  // The lock is held to the end because `rects` is a reference into the region, not a copy.
  std::lock_guard<std::mutex> hold(zk::RegionLock());
  const std::vector<RECT>& rects = r->region.Rects();
  uint64_t bodySize = uint64_t{rects.size()} * sizeof(RECT);
  // The size is worked out in 64 bits and refused when it does not fit the DWORD answer. A region
  // of one rectangle needs 32 + 16 = 48 bytes.
  uint64_t needed = zk::kHeaderSize + bodySize;
  if (needed > UINT32_MAX) return Fail(ERROR_NOT_ENOUGH_MEMORY, DWORD(0));
  // A null buffer asks for the size only, so this test must come before the one on nCount.
  if (!lpRgnData) return static_cast<DWORD>(needed);
  if (nCount < needed) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD(0));
  RGNDATAHEADER header;
  header.dwSize = zk::kHeaderSize;
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(rects.size());
  header.nRgnSize = static_cast<DWORD>(bodySize);
  header.rcBound = r->region.Box();
  // The header is filled in a local and copied as bytes, so the caller's buffer need not be
  // aligned for it.
  std::memcpy(lpRgnData, &header, sizeof header);
  if (!rects.empty()) {
    std::memcpy(reinterpret_cast<char*>(lpRgnData) + zk::kHeaderSize, rects.data(), bodySize);
  }
  return nCount;
}

HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData) {
  // The buffer must hold a full header before any field of it is read.
  if (!lpData || nCount < zk::kHeaderSize) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  RGNDATAHEADER header;
  std::memcpy(&header, lpData, sizeof header);
  // A header larger than RGNDATAHEADER is accepted as long as it lies inside the buffer; the
  // rectangles are then taken from dwSize bytes on, not from the fixed header size.
  if (header.dwSize < zk::kHeaderSize || header.dwSize > nCount ||
      header.iType != RDH_RECTANGLES) {
    return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  }
  // The product needs 64 bits: a count of 0x10000000 times 16 bytes is 2^32, which would wrap to 0
  // in 32 bits and pass the size test below.
  uint64_t end = uint64_t{header.dwSize} + uint64_t{header.nCount} * sizeof(RECT);
  if (end > nCount) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  // Rotation and shear would turn rectangles into other shapes, which a list of rectangles cannot
  // hold, so only scaling and translation are taken.
  if (lpx && (lpx->eM12 != 0 || lpx->eM21 != 0)) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
  const char* body = reinterpret_cast<const char*>(lpData) + header.dwSize;
  try {
    // This allocation happens outside MakeRegion, which is why the function has a bad_alloc
    // handler of its own. The count is already bounded by the caller's buffer size.
    std::vector<RECT> rects(header.nCount);
    if (header.nCount) std::memcpy(rects.data(), body, rects.size() * sizeof(RECT));
    for (RECT& q : rects) {
      // A rectangle turned inside out is not one a region holds.
      if (q.right < q.left || q.bottom < q.top) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
      if (lpx && !zk::Transform(*lpx, q)) return Fail(ERROR_INVALID_PARAMETER, HRGN(0));
    }
    return zk::MakeRegion([&] { return Region::FromRects(rects.data(), rects.size()); });
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, HRGN(0));
  }
}

}  // extern "C"
