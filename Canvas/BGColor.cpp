/*
 * Keeps a native brush in step with two colours and a pattern number. Every change runs the same
 * way: the old handle is deleted, the fields are stored, and Make builds a new brush from them.
 * Pattern numbers given by callers go through CheckedPattern first, so that Make can look them up
 * in the registry. A pattern is written by FillTile as a small packed bitmap into a temporary
 * global block, from which the brush is created.
 */
#include "BGColor.h"

#include <string.h>

#include "DrawFrame.h"

BGColor::BGColor() : MHandle(TYPE_BRUSH), Color(0xFFFFFF), Second(0), Pattern(kSolid) { Make(); }

BGColor::BGColor(COLORREF color) : MHandle(TYPE_BRUSH), Color(color), Second(color), Pattern(kSolid) { Make(); }

BGColor::BGColor(COLORREF color, int32_t pattern)
    : MHandle(TYPE_BRUSH), Color(color), Second(color), Pattern(CheckedPattern(pattern)) {
  Make();
}

BGColor::BGColor(COLORREF color, COLORREF second, int32_t pattern)
    : MHandle(TYPE_BRUSH), Color(color), Second(second), Pattern(CheckedPattern(pattern)) {
  Make();
}

// The handle is not taken over: Make creates a second brush, so deleting one object's handle
// leaves the other's alone.
BGColor::BGColor(const BGColor& other)
    : MHandle(TYPE_BRUSH), Color(other.Color), Second(other.Second), Pattern(other.Pattern) {
  Make();
}

BGColor& BGColor::operator=(const BGColor& other) {
  if (this == &other) return *this;
  ZelkAss::operator=(other);
  // Delete has to come before Make, which overwrites Hnd without freeing what it held.
  Delete();
  Color = other.Color;
  Second = other.Second;
  Pattern = other.Pattern;
  Make();
  return *this;
}

// The contexts that have this one selected are told before the handle goes,
// so that they select their own again and the handle is never deleted
// while selected (MHandle's own announcement then finds nobody).
BGColor::~BGColor() {
  AnnounceDrawObjectGone(this);
  Delete();
}

void BGColor::Reset() { Rebuild(0, Second, kSolid); }

int32_t BGColor::SetColor(COLORREF color) {
  Rebuild(color, Second, Pattern);
  return 1;
}

int32_t BGColor::SetForeground(COLORREF second) {
  Rebuild(Color, second, Pattern);
  return 1;
}

bool BGColor::SetAttr(int32_t pattern) {
  Rebuild(Color, Second, CheckedPattern(pattern));
  return true;
}

bool BGColor::SetBGColor(COLORREF color, int32_t pattern) {
  Rebuild(color, Second, CheckedPattern(pattern));
  return true;
}

bool BGColor::SetBGColors(COLORREF color, COLORREF second, int32_t pattern) {
  Rebuild(color, second, CheckedPattern(pattern));
  return true;
}

void BGColor::Rebuild(COLORREF color, COLORREF second, int32_t pattern) {
  Delete();
  Color = color;
  Second = second;
  Pattern = pattern;
  Make();
}

// With 12 patterns registered, 11 stays 11, while 12 and -1 both become 100.
int32_t BGColor::CheckedPattern(int32_t pattern) {
  return pattern >= 0 && pattern < GetBgPatternCount() ? pattern : kSolid;
}

void BGColor::FillTile(unsigned char* tile, const unsigned char bytes[8], COLORREF color, COLORREF second) {
  // The header and pixels fill 40 + 192 = 232 of the 236 bytes; clearing leaves the last four
  // zero.
  memset(tile, 0, kTileBytes);
  BITMAPINFOHEADER header;
  memset(&header, 0, sizeof header);
  header.biSize = 40;
  header.biWidth = 8;
  header.biHeight = 8;  // positive: the first row is the bottom row
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = 192;
  memcpy(tile, &header, 40);
  unsigned char* pixel = tile + 40;
  // A row is 8 * 3 = 24 bytes, already a multiple of 4, so no padding is written between rows.
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      // Bit 0 is the leftmost pixel: a row byte of 0x01 gives the second colour to column 0 only.
      // A COLORREF has red in its low byte, so the bytes are stored in reverse to get blue first.
      const COLORREF c = (bytes[row] >> column) & 1 ? second : color;
      *pixel++ = static_cast<unsigned char>(c >> 16);  // blue
      *pixel++ = static_cast<unsigned char>(c >> 8);   // green
      *pixel++ = static_cast<unsigned char>(c);        // red
    }
  }
}

void BGColor::Make() {
  if (Pattern == kSolid) {
    Hnd = CreateSolidBrush(Color);
    return;
  }
  // A null answer for the pattern takes the same way out as missing memory, a solid brush.
  const unsigned char* bytes = GetBgPattern(Pattern);
  HGLOBAL block = bytes ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTileBytes) : 0;
  unsigned char* tile = block ? static_cast<unsigned char*>(GlobalLock(block)) : nullptr;
  if (!tile) {
    // Without memory for the tile the brush is solid in its colour.
    if (block) GlobalFree(block);
    Hnd = CreateSolidBrush(Color);
    return;
  }
  FillTile(tile, bytes, Color, Second);
  // The tile is needed only for this call, so the block is unlocked and freed right after it.
  Hnd = CreateDIBPatternBrushPt(tile, DIB_RGB_COLORS);
  GlobalUnlock(block);
  GlobalFree(block);
}

void BGColor::Delete() {
  if (IsHandle()) DeleteObject(Hnd);
  // Cleared so that a second Delete does not free the same handle again.
  Hnd = 0;
}
