// What the bitmap's sources share: the screen's device context, locks of
// global blocks that are let go on every path, and the conversion of any
// packed DIB into the 24-bit rows that the palette of pixels is made from.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <vector>

#include "PackedDib.h"

namespace drawlib {

// The screen's device context for the life of the object (0 when there is
// none).
class ScreenDC {
 public:
  ScreenDC() : dc_(GetDC(0)) {}
  ~ScreenDC() {
    if (dc_) ReleaseDC(0, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

// A global block locked for the life of the object.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL block)
      : block_(block), bytes_(block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr) {}
  ~LockedBlock() {
    if (bytes_) GlobalUnlock(block_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  BYTE* get() const { return bytes_; }
  size_t size() const { return block_ ? GlobalSize(block_) : 0; }

 private:
  HGLOBAL block_;
  BYTE* bytes_;
};

// Whether the screen draws through a palette (its palette size is not 0).
bool ScreenHasPalette();

// The pixels of a checked DIB as bottom-up 24-bit rows (blue, green, red,
// rows padded to 4 bytes), converted by the drawing layer; false when it
// cannot convert them.
bool DibTo24BitRows(const BYTE* dib, const DibShape& shape, std::vector<BYTE>* rows);

}  // namespace drawlib
