#include "MDirectBmp.h"

#include <string.h>

#include <vector>

#include "BitmapSupport.h"
#include "MPalette.h"
#include "PackedDib.h"
#include "String.h"
#include "ZelkError.h"

using drawlib::InitBitmapInfoHeader;
using drawlib::kMaxDibPixels;
using drawlib::ScreenDC;

namespace {

// The most entries an 8-bit colour table holds.
const int32_t kMaxSectionColours = 256;

bool UsableSize(int32_t width, int32_t height) {
  return width > 0 && height > 0 && int64_t(width) * height <= kMaxDibPixels;
}

// The String object a String value holds.
String* TextOf(Variable& value) {
  if (value.GetType() != ZV_STRING || !value.GetObject()) return nullptr;
  return &static_cast<VString*>(value.GetObject())->GetText();
}

}  // namespace

MDirectBmp::MDirectBmp() : BytesPerPixel(0), RowLength(0), Stride(0), Section(0), Lent(false) {
  BitsValue.Init(ZV_STRING, 0);
}

MDirectBmp::~MDirectBmp() {
  Release();
  BitsValue.Clear();
}

void MDirectBmp::PointBits(void* memory, int32_t length) {
  String* text = TextOf(BitsValue);
  if (!text) return;
  // The section's bytes are lent to the String: a script edit that changes
  // the String's length makes it let go of them instead of freeing or
  // resizing them. When the String still holds them they are taken back
  // without freeing (the String gets an empty buffer of its own); a buffer
  // of its own is freed by Use.
  if (Lent) {
    String::EndLend(static_cast<const char*>(LentMemory));
    if (text->GetData() == LentMemory) text->UnUse();
    LentMemory = nullptr;
    Lent = false;
  }
  if (memory && length > 0) {
    String::Lend(static_cast<const char*>(memory));
    text->Use(static_cast<char*>(memory), length + 1);
    LentMemory = memory;
    Lent = true;
  }
}

void MDirectBmp::SetBits(void* memory, int32_t width, int32_t height, int32_t bytesPerPixel) {
  Width = width;
  Height = height;
  BytesPerPixel = bytesPerPixel;
  RowLength = width * bytesPerPixel;
  Stride = ((RowLength + 3) / 4) * 4;
  PointBits(memory, Stride * height);
}

void MDirectBmp::BeforePictureDeleted() {
  if (Hnd != Section || !Section) return;
  PointBits(nullptr, 0);
  Section = 0;
}

void MDirectBmp::Release() {
  PointBits(nullptr, 0);
  Section = 0;
  DeletePicture();
}

bool MDirectBmp::MakeSection(BITMAPINFO* info, int32_t width, int32_t height, int32_t bytesPerPixel) {
  ScreenDC dc;
  if (!dc) return false;
  DoInverse(&info->bmiHeader);
  void* memory = nullptr;
  HBITMAP section = CreateDIBSection(dc, info, DIB_RGB_COLORS, &memory, 0, 0);
  if (section && !memory) {
    DeleteObject(section);
    section = 0;
  }
  if (!section) return false;
  Hnd = section;
  Section = section;
  SetBits(memory, width, height, bytesPerPixel);
  return true;
}

bool MDirectBmp::Load(int32_t width, int32_t height) {
  Release();
  if (!UsableSize(width, height)) return false;
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  InitBitmapInfoHeader(&info.bmiHeader, width, height, 24, true);
  SetPaletteObject(new MPalette(PAL_EMPTY));
  if (!MakeSection(&info, width, height, 3)) {
    DeletePicture();
    return false;
  }
  return true;
}

bool MDirectBmp::Load(const COLORREF* entries, int32_t count, int32_t width, int32_t height) {
  Release();
  if (!UsableSize(width, height)) return false;
  // Without colours the header would promise a table of 256 entries that
  // is not there; refused, like a size the layer cannot make.
  if (count <= 0 || !entries) return false;
  if (count > kMaxSectionColours) count = kMaxSectionColours;
  std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + size_t(count) * sizeof(RGBQUAD), 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
  InitBitmapInfoHeader(header, width, height, 8, false);
  header->biClrUsed = DWORD(count);
  auto* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
  for (int32_t i = 0; i < count; ++i) {
    table[i].rgbBlue = BYTE(entries[i] >> 16);
    table[i].rgbGreen = BYTE(entries[i] >> 8);
    table[i].rgbRed = BYTE(entries[i]);
    table[i].rgbReserved = 0;
  }
  auto* palette = new MPalette(entries, count);
  SetPaletteObject(palette);
  const bool ok = palette->IsHandle();
  if (!ok || !MakeSection(reinterpret_cast<BITMAPINFO*>(block.data()), width, height, 1)) {
    DeletePicture();
    return false;
  }
  return true;
}

void MDirectBmp::FollowPicture() {
  if (HasPicture() && Hnd == Section) {
    // A script edit that changed the String's length let go of the
    // section's bytes: lay the String over them again.
    String* text = TextOf(BitsValue);
    if (Lent && text && text->GetData() != LentMemory) PointBits(LentMemory, Stride * Height);
    return;
  }
  if (!HasPicture()) return;
  BITMAP shape;
  if (!GetObjectA(Hnd, sizeof shape, &shape)) return;
  if (shape.bmHeight < 0) shape.bmHeight = -shape.bmHeight;
  if (!UsableSize(shape.bmWidth, shape.bmHeight)) return;
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  InitBitmapInfoHeader(&info.bmiHeader, shape.bmWidth, shape.bmHeight, 24, true);
  DoInverse(&info.bmiHeader);
  ScreenDC dc;
  if (!dc) return;
  void* memory = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, 0, 0);
  if (!section || !memory) {
    if (section) DeleteObject(section);
    return;
  }
  // The rows in the section's own order, so the inverse field is kept.
  BITMAPINFO query = info;
  if (!GetDIBits(dc, HBITMAP(Hnd), 0, UINT(shape.bmHeight), memory, &query, DIB_RGB_COLORS)) {
    DeleteObject(section);
    return;
  }
  DeleteObject(Hnd);
  Hnd = section;
  Section = section;
  SetBits(memory, shape.bmWidth, shape.bmHeight, 3);
}

Variable& MDirectBmp::Bits() {
  FollowPicture();
  return BitsValue;
}

bool MDirectBmp::CopyToBitmapBits(const void* bytes, int32_t length) {
  FollowPicture();
  if (length <= 0 || !bytes) return true;
  const int64_t room = Section ? int64_t(Height) * Stride : 0;
  if (length > room) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  // The section's own bytes, whatever a script did to the String.
  auto* memory = static_cast<BYTE*>(Lent ? LentMemory : nullptr);
  if (!memory) return false;
  const auto* from = static_cast<const BYTE*>(bytes);
  if (Width % 4 == 0) {
    memmove(memory, from, size_t(length));
    return true;
  }
  // Rows of row-length bytes one behind the other, each to the start of its
  // row; the pad bytes stay as they were. A short source fills as many rows
  // as it reaches, the last one partly.
  int32_t left = length;
  for (int32_t row = 0; row < Height && left > 0; ++row) {
    const int32_t n = left < RowLength ? left : RowLength;
    memmove(memory + size_t(row) * Stride, from + size_t(row) * RowLength, size_t(n));
    left -= n;
  }
  return true;
}
