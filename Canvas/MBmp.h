// MBmp: the drawing library's bitmap, a device bitmap of the screen together
// with the palette its pixels belong to.
//
// The handle (kind TYPE_BITMAP) is a bitmap of the screen's depth made by
// the drawing layer; the palette object is an MPalette the bitmap owns.
// Every operation that makes a picture makes both; a bitmap either holds
// both (HasPicture) or neither. A true-colour picture has no palette of its
// own: its palette object is then the screen's palette with the default flag
// set, and IsRGBBitmap tells such pictures apart. Because the handle has the
// screen's depth, a picture keeps the depth of what it was made from only
// where the screen does: on a 32-bit screen an 8-bit BMP becomes a
// true-colour picture with the file's palette beside it, and Save writes it
// as a 24-bit file, while SavePaletteImage maps it back onto that palette.
//
// Pictures travel as packed DIBs (PackedDib.h) in movable global blocks:
// files, memory images, the clipboard and copies all pass through one, and
// the functions that make a block hand it to their caller, who frees it (or
// gives it to the clipboard, which then owns it).
//
// The inverse field (1 at the start) turns pictures over: at 0 the header of
// every 40-byte DIB a picture is made or filled from gets its height negated
// (a copy of it: the caller's bytes never change), so bottom-up data is read
// top-down and the other way round. Core-header DIBs, saving and the DIBs
// this class makes are not turned.
//
// Failures follow the run time's error rules: 54 with the path for BMP files
// that cannot be read, 55 with the system's text for files that cannot be
// written, 1 for memory blocks that cannot be locked and bitmaps that cannot
// be made; everything else (no picture, a memory image that is no BMP, no
// memory for a block, no clipboard) answers 0 quietly. An operation that
// makes a picture first releases the one there was, so a failed one leaves
// the bitmap empty; width and height keep the last picture's values.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "MHandle.h"

namespace drawlib {
struct DibShape;
}

class MPalette;
class Variable;

class MBmp : public MHandle {
 public:
  // Empty: no picture, kind TYPE_BITMAP, inverse 1.
  MBmp();
  // Then Load of the file the value names.
  explicit MBmp(const Variable& fileName);
  // A picture of the size: a palette-index picture in the palette's
  // colours, or (without a palette, or when that fails) a bitmap compatible
  // with the screen, the screen's palette marked default. Pixels start as
  // palette index 0, or black in the compatible bitmap.
  MBmp(int32_t width, int32_t height, const MPalette* palette);
  // A deep copy (Copy).
  MBmp(const MBmp& other);
  // A picture of a device bitmap and its palette: the bitmap's DIB (at 24
  // bits when palette is 0), its palette a copy of the given one.
  MBmp(HBITMAP bitmap, HPALETTE palette);
  // A palette-index picture (Load of that form).
  MBmp(const COLORREF* entries, int32_t count, const BYTE* pixels, int32_t width, int32_t height);
  ~MBmp() override;
  // Copy of the other's picture; the inverse field stays this bitmap's.
  MBmp& operator=(const MBmp& other);

  // The palette handle of the palette object, 0 without one.
  virtual HPALETTE GetPalette();

  // ---- loading (each 1 on success, 0 on failure)

  // A BMP file named by a String or WString value.
  int Load(const Variable& fileName);
  // The same for a path given as text.
  int LoadFile(const char* path);
  // A BMP image held in memory: at least 15 bytes beginning with "BM".
  int Load(const void* bytes, size_t length);
  // A palette-index picture of `count` colours. With 2 colours the pixels
  // are device-layout monochrome rows (leftmost pixel in the top bit, top
  // row first, rows padded to 16 bits); up to 16 colours two pixels a byte
  // (high nibble first), above one byte a pixel, in rows without padding
  // stored as a DIB stores them (bottom row first while the inverse field
  // is 1).
  int Load(const COLORREF* entries, int32_t count, const BYTE* pixels, int32_t width, int32_t height);
  // 24-bit pixels (blue, green, red), rows of exactly 3 * width bytes,
  // bottom row first; ReplaceBmp when that applies, else LoadRawRGBBmp.
  int LoadRGBBmp(const BYTE* pixels, int32_t width, int32_t height, const MPalette* palette);
  // The same with rows padded to 4 bytes; always a new picture.
  int LoadRawRGBBmp(const BYTE* pixels, int32_t width, int32_t height, const MPalette* palette);
  // Rewrites the pixels in place when the picture has 9 or more bits per
  // pixel and exactly this size; 0 and no change otherwise.
  int ReplaceBmp(const BYTE* pixels, int32_t width, int32_t height);
  // The picture of a packed DIB: its palette, then its bitmap.
  int CreateBmp(HGLOBAL dib);
  // The palette object of a packed DIB (its table; a DIB without one gets
  // the palette of its pixels on a palette screen, else the screen's
  // palette marked default).
  int CreateDIBPalette(HGLOBAL dib);
  // The device bitmap of a packed DIB with the palette object selected.
  int DIBToBitmap(HGLOBAL dib);

  // ---- packed DIBs and files

  // A new packed DIB of a device bitmap at its own depth (24 bits when
  // force24), colours through the palette when one is given; 0 on failure.
  static HGLOBAL BitmapToDIB(HBITMAP bitmap, HPALETTE palette, bool force24);
  // The BMP file of the picture at its own depth.
  int Save(const Variable& fileName);
  int SaveFile(const char* path);
  // Writes a packed DIB as a BMP file.
  static int SaveDIB(const char* path, HGLOBAL dib);
  // A GIF file (the first image) named by a String or WString value; 54
  // when it cannot be read.
  int LoadGIF(Variable& name);
  // The picture reduced to 1, 4 or 8 bits as a GIF87a file; 55 when it
  // cannot be written.
  int SaveGIF(Variable& name);

  // ---- copies, captures and the clipboard

  int Copy(const MBmp& other);
  // The rectangle of the window (window coordinates).
  int CopyWinRect(HWND window, const RECT& rect);
  int ClipboardToMBmp();
  int MBmpToClipboard();

  // ---- pixels and palette

  // Up to `capacity` palette entries as COLORREF; the number copied.
  int GetRGBPalette(COLORREF* colors, uint32_t capacity);
  // Up to `length` bytes of the picture's DIB pixel rows.
  int GetBitmapBits(void* buffer, int32_t length);
  // The device bitmap's bits from device-format bytes.
  int SetBitmapBits(const void* bytes, int32_t length);

  // ---- palette reduction

  // A new packed DIB of 1, 4 or 8 bits in the bitmap's palette, made from
  // `source` (a packed DIB the caller keeps) or from the bitmap's own
  // pixels when it is 0. 0 without a picture; `source` itself when a block
  // could not be locked (error 1).
  HGLOBAL BitmapToDIBWithPalette(HGLOBAL source = 0);
  // A new 1-bit packed DIB of the picture, or 0.
  HGLOBAL BitmapToDIBPaletteWithWinAPI();
  // Rebuilds the picture in the given colours (each pixel the nearest).
  int SetRGBPalette(const COLORREF* colors, int32_t count);
  // The BMP file of the picture reduced to its palette.
  int SavePaletteImage(const Variable& fileName);
  int SavePaletteImageFile(const char* path);

  // ---- state

  void DeletePicture();
  // Negates the header's height when the inverse field is 0.
  void DoInverse(BITMAPINFOHEADER* header) const;
  bool HasPicture() const { return IsHandle(); }
  int32_t GetWidth() const { return Width; }
  int32_t GetHeight() const { return Height; }
  int32_t GetInverse() const { return Inverse; }
  void SetInverse(int32_t inverse) { Inverse = inverse; }
  int32_t GetNumColors() const;
  bool IsRGBBitmap() const;
  MPalette* Palette() const { return Pal; }

 protected:
  // Takes the palette object (0 for none), deleting the one there was.
  void SetPaletteObject(MPalette* palette);
  // Makes the device bitmap from a 40-byte header (copied, DoInverse applied
  // when `inverse`), its table and bits, with the palette object selected.
  int MakeBitmap(const BITMAPINFO* info, const void* bits, bool inverse);
  // The palette object of a checked DIB's bytes.
  int PaletteOfDib(const BYTE* dib, const drawlib::DibShape& shape);
  // The device bitmap of a checked DIB with a core header.
  int CoreDibToBitmap(const BYTE* dib, const drawlib::DibShape& shape);

  int32_t Width;    // pixels across of the last picture made
  int32_t Height;   // rows of the last picture made, always positive
  MPalette* Pal;    // the picture's colours, owned; 0 without a picture
  int32_t Inverse;  // 0: DIB headers are turned over when read

 protected:
  // Runs just before the picture's handle is deleted, for a derived class
  // that lends the picture's memory out (MDirectBmp) to take it back.
  virtual void BeforePictureDeleted() {}
  // Deletes the handle (after BeforePictureDeleted) and clears the field.
  void DeleteHandle();
};
