// Glue arithmetic: one axis at a time, written once over the axis's two
// edges.
#include "GlueRules.h"

#include <math.h>

namespace gui {

namespace {

// One axis of a rectangle: its first (top or left) and second (bottom or
// right) edge, widened so that sums of edges cannot overflow.
struct Span {
  int64_t first;
  int64_t second;
};

enum Reference { kNone = 0, kFirst = 1, kSecond = 2, kMiddle = 3 };

int64_t Edge(const Span& s, int reference) {
  switch (reference) {
    case kFirst:
      return s.first;
    case kSecond:
      return s.second;
    default:
      return (s.first + s.second) / 2;  // truncates toward 0, as C does
  }
}

int64_t Truncate(double value) {
  // Held inside the 32-bit range before the conversion, which is
  // undefined beyond it.
  if (!(value == value)) return 0;
  if (value > 2147483647.0) return INT32_MAX;
  if (value < -2147483648.0) return INT32_MIN;
  return static_cast<int64_t>(value);
}

// The new value of an edge whose initial value is `initial` and current
// value `current`, glued to the reference edge of that side.
int64_t GluedEdge(bool proportional, int64_t initial, int64_t current, int64_t thatInitial, int64_t thatCurrent) {
  if (!proportional) return initial + thatCurrent - thatInitial;
  if (thatInitial == 0) return current;
  return Truncate(static_cast<double>(thatCurrent) / static_cast<double>(thatInitial) * static_cast<double>(initial));
}

// The rules of one byte of the relation on one axis.
Span ApplyByte(uint8_t rules, bool proportional, const Span& I, Span C, const Span& thatI, const Span& thatC) {
  const int firstRef = rules & 3;
  const int secondRef = (rules >> 2) & 3;
  if (firstRef) C.first = GluedEdge(proportional, I.first, C.first, Edge(thatI, firstRef), Edge(thatC, firstRef));
  if (secondRef) C.second = GluedEdge(proportional, I.second, C.second, Edge(thatI, secondRef), Edge(thatC, secondRef));
  if (firstRef || secondRef) return C;

  const int spanRef = (rules >> 4) & 3;
  if (spanRef == kNone) return C;
  const int64_t refInitial = Edge(thatI, spanRef), refCurrent = Edge(thatC, spanRef);
  const int64_t size = I.second - I.first;
  if (!proportional) {
    C.first = GluedEdge(false, I.first, C.first, refInitial, refCurrent);
    C.second = GluedEdge(false, I.second, C.second, refInitial, refCurrent);
    return C;
  }
  switch (rules >> 6) {
    case 1:  // the middle is scaled, the size kept
      if (refInitial != 0) {
        const double ratio = static_cast<double>(refCurrent) / static_cast<double>(refInitial);
        C.first = Truncate(static_cast<double>(I.first + I.second) * ratio * 0.5 - static_cast<double>(size) * 0.5);
        C.second = C.first + size;
      }
      return C;
    case 2:  // the second edge is scaled, the first follows at the size
      C.second = GluedEdge(true, I.second, C.second, refInitial, refCurrent);
      C.first = C.second - size;
      return C;
    default:  // the first edge is scaled, the second follows at the size
      C.first = GluedEdge(true, I.first, C.first, refInitial, refCurrent);
      C.second = C.first + size;
      return C;
  }
}

int32_t Clamp(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

Span Vertical(const GlueRect& r) { return {r.top, r.bottom}; }
Span Horizontal(const GlueRect& r) { return {r.left, r.right}; }

}  // namespace

GlueRect ApplyGlueRelation(uint16_t relation, bool proportional, const GlueSides& s) {
  GlueRect result = s.thisCurrent;
  if (const uint8_t rules = static_cast<uint8_t>(relation & 0xFF)) {
    Span v = ApplyByte(rules, proportional, Vertical(s.thisInitial), Vertical(s.thisCurrent), Vertical(s.thatInitial),
                       Vertical(s.thatCurrent));
    result.top = Clamp(v.first);
    result.bottom = Clamp(v.second);
  }
  if (const uint8_t rules = static_cast<uint8_t>(relation >> 8)) {
    Span h = ApplyByte(rules, proportional, Horizontal(s.thisInitial), Horizontal(s.thisCurrent),
                       Horizontal(s.thatInitial), Horizontal(s.thatCurrent));
    result.left = Clamp(h.first);
    result.right = Clamp(h.second);
  }
  return result;
}

std::vector<GlueRecord> ReadGlueRecords(const uint8_t* bytes, size_t length) {
  std::vector<GlueRecord> records;
  if (!bytes) return records;
  // A record must lie wholly inside the resource: a stray tail shorter
  // than a record is not read.
  for (size_t at = 0; at + kGlueRecordSize <= length; at += kGlueRecordSize) {
    const uint8_t* r = bytes + at;
    GlueRecord record;
    record.thisId = static_cast<int16_t>(r[0] | (r[1] << 8));
    record.thatId = static_cast<int16_t>(r[2] | (r[3] << 8));
    record.relation = static_cast<uint16_t>(r[4] | (r[5] << 8));
    if (record.relation == 0) break;
    records.push_back(record);
  }
  return records;
}

}  // namespace gui
