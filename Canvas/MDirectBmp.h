// MDirectBmp: a bitmap whose pixel memory scripts read and write in place.
//
// The picture is a DIB section of the drawing layer: 24 bits a pixel
// (blue, green, red), or 8 bits a pixel indexing a palette of up to 256
// colours. Rows are `stride` bytes apart, the row length rounded up to a
// multiple of 4, bottom row first while the inverse field is 1 and top row
// first at 0.
//
// The bits value is one String for the whole life of the object, and
// scripts hold references to that String (GetBitmapBits). It does not own
// its bytes: it is laid over the section's memory, and is re-pointed in
// place (never replaced) whenever the picture changes, so a reference taken
// earlier always shows the current pixels:
//   - Load makes a new section and re-points the String at it;
//   - a method of the bitmap base that replaces the picture (its loads,
//     Copy, CopyWinRect, the clipboard, SetRGBPalette, Rotate ...) first
//     deletes the section; the String is detached just before (it becomes
//     an empty String of its own), so it never reaches freed memory. The
//     next GetBitmapBits or CopyToBitmapBits takes the new picture over as a
//     24-bit section and re-points the String at it again.
// The section's bytes are lent to the String (String::Lend): a script edit
// that changes the String's length, or clears it, makes the String let go
// of them and go on with a copy of its own, detached from the picture until
// the next GetBitmapBits; the section itself is never freed or resized from
// the script side.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MBmp.h"
#include "Variable.h"

class MDirectBmp : public MBmp {
 public:
  // Empty: no section; the bits String is empty.
  MDirectBmp();
  // Release, then the bits value cleared.
  ~MDirectBmp() override;
  MDirectBmp(const MDirectBmp&) = delete;
  MDirectBmp& operator=(const MDirectBmp&) = delete;

  // A true-colour section of the size; true when it was made. The palette
  // object is the empty default palette.
  bool Load(int32_t width, int32_t height);
  // A palette section of `count` colours (0x00bbggrr; at most 256 are
  // used, the most an 8-bit table holds); true when it was made. No
  // colours make no section.
  bool Load(const COLORREF* entries, int32_t count, int32_t width, int32_t height);
  // Sizes and the bits String over `memory` (stride * height bytes).
  void SetBits(void* memory, int32_t width, int32_t height, int32_t bytesPerPixel);
  // Detaches the bits String (it becomes empty) and deletes the picture.
  void Release();

  // Copies `length` bytes into the pixel memory: at once when rows have no
  // pad bytes, else row by row into the start of each row, pad bytes left
  // alone, as far as the bytes reach. More bytes than the memory holds:
  // error 1 and nothing copied (answers false).
  bool CopyToBitmapBits(const void* bytes, int32_t length);

  // The bits String, after taking over a picture that a base method put in
  // place of the section.
  Variable& Bits();

  int32_t GetBytesPerPixel() const { return BytesPerPixel; }
  int32_t GetRowLength() const { return RowLength; }
  int32_t GetStride() const { return Stride; }
  // The section the bits String lies over; 0 without one.
  HBITMAP GetSection() const { return Section; }

 protected:
  void BeforePictureDeleted() override;

 private:
  // Makes the section of a prepared header (its table behind it) and puts
  // it in place; false when it could not be made.
  bool MakeSection(BITMAPINFO* info, int32_t width, int32_t height, int32_t bytesPerPixel);
  // A picture that is not the section (made by a base method) becomes a
  // 24-bit section with the same pixels.
  void FollowPicture();
  // Points the bits String at the bytes without freeing what it held.
  void PointBits(void* memory, int32_t length);

  int32_t BytesPerPixel;  // 3 for a true-colour section, 1 for a palette one; 0 when empty
  int32_t RowLength;      // width * bytes per pixel
  int32_t Stride;         // row length rounded up to a multiple of 4
  Variable BitsValue;     // a String over the section's stride * height bytes, not owning them
  HBITMAP Section;        // the section BitsValue lies over; 0 when detached
  bool Lent;              // a section's bytes are lent to BitsValue
  void* LentMemory = nullptr;  // those bytes, while lent
};
