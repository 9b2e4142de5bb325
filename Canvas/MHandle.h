// MHandle: the native base of every drawing object a script holds except the
// drawing context.
//
// A drawing object is a graphics handle of the drawing layer (a font, pen,
// brush, bitmap, palette, printer context, region, metafile, cursor or icon)
// with a tag saying which kind it is, joined to its script object through
// the ZelkAss base (the script object's association ID is this object's
// address). The tag guards the handle: a kind of 0 marks a handle that must
// never be used or deleted, whatever the handle field holds, so every use
// asks IsHandle first. MHandle deletes nothing itself: the handle belongs to
// the derived class that made it, which deletes it in its own destructor.
//
// The virtual slots stay in this order in every drawing class (ZelkAss's
// own first slot, then the destructor; bitmaps add GetPalette after them), so
// that code knowing only MHandle deletes any drawing object through it.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "DrawObjectWatch.h"
#include "ZelkJoin.h"

// The kinds of handle a drawing object holds. 2 is not used.
enum TYPE_HANDLE : int32_t {
  TYPE_NONE = 0,
  TYPE_FONT = 1,
  TYPE_PEN = 3,
  TYPE_BRUSH = 4,
  TYPE_BITMAP = 5,
  TYPE_PALETTE = 6,
  TYPE_PRINTER = 7,
  TYPE_REGION = 8,
  TYPE_METAFILE = 9,
  TYPE_CURSOR = 10,
  TYPE_ICON = 11,
};

class MHandle : public ZelkAss {
 public:
  // Not joined, the given kind, no handle.
  explicit MHandle(TYPE_HANDLE kind) : Kind(kind), Hnd(0) {}
  // Kind and handle copied, not joined. The handle value is shared: each
  // derived class's copy makes its own handle.
  MHandle(const MHandle& other) : ZelkAss(other), Kind(other.Kind), Hnd(other.Hnd) {}
  MHandle& operator=(const MHandle& other) {
    ZelkAss::operator=(other);
    Kind = other.Kind;
    Hnd = other.Hnd;
    return *this;
  }
  // Tells the drawing contexts that still refer to this object (a selected
  // tool, an open bitmap target) that it is gone.
  ~MHandle() override { AnnounceDrawObjectGone(this); }

  // The handle field, for derived classes that store a new handle.
  HANDLE& Handle() { return Hnd; }
  HANDLE GetHandle() const { return Hnd; }
  // A usable handle: both the handle and the kind are non-zero.
  bool IsHandle() const { return Hnd != 0 && Kind != TYPE_NONE; }
  TYPE_HANDLE GetType() const { return Kind; }

 protected:
  TYPE_HANDLE Kind;  // what the handle is; TYPE_NONE: never use or delete it
  HANDLE Hnd;        // the drawing layer's handle; 0 when the object holds none
};
