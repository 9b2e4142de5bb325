// GlueRules: the arithmetic of glue pairs, free of windows.
//
// A glue pair ties the edges of one rectangle ("this", a control) to the
// edges of another ("that", a control or the window's client area). Its
// 16-bit relation holds one byte per axis, the low byte vertical (top and
// bottom), the high byte horizontal (left and right), each laid out alike:
//   bits 0-1  this side's first edge follows that side's 1 first, 2 second,
//             3 middle edge;
//   bits 2-3  this side's second edge, likewise (4, 8, 12);
//   bits 4-5  only when bits 0-3 are 0: the whole span follows that side's
//             16 first, 32 second, 48 middle edge (0: no rule);
//   bits 6-7  the span's anchor for proportional pairs: 64 middle,
//             128 second edge, 0 or 192 first edge.
// A fixed pair moves an edge as far as its reference edge moved since the
// pair was made; a proportional pair scales it by the reference's ratio,
// and leaves it alone when the reference started at 0.
//
// The resources "GLUE" and "GLUE_PROP" are arrays of 6-byte records {u16
// this id, u16 that id, u16 relation}, little-endian; that id 0xFFFF names
// the client area. A list ends at the first relation 0, or where no whole
// record is left.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace gui {

// Edges in the order of a Win32 RECT.
struct GlueRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  bool operator==(const GlueRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const GlueRect& o) const { return !(*this == o); }
};

// The two rectangles of each side: where it was when the pair was made and
// where it is now.
struct GlueSides {
  GlueRect thisInitial;
  GlueRect thisCurrent;
  GlueRect thatInitial;
  GlueRect thatCurrent;
};

// The rectangle this side should take under the relation. Bytes of the
// relation that are 0 leave their axis as it is now. Results outside the
// 32-bit range are held at its ends.
GlueRect ApplyGlueRelation(uint16_t relation, bool proportional, const GlueSides& sides);

// One record of a "GLUE" or "GLUE_PROP" resource.
struct GlueRecord {
  int16_t thisId;    // control id, taken as signed
  int16_t thatId;    // control id, or -1 for the client area
  uint16_t relation; // never 0 in a list that ReadGlueRecords answers
};

const size_t kGlueRecordSize = 6;

// The records of a resource's bytes, in order, up to the first relation 0
// or the last whole record.
std::vector<GlueRecord> ReadGlueRecords(const uint8_t* bytes, size_t length);

}  // namespace gui
