// The ICO and CUR reader and writer, and the bitmaps and handles that icons
// and cursors are made of.
#include "IconFile.h"

#include <limits.h>
#include <string.h>

#include "BitmapSupport.h"
#include "DrawContext.h"
#include "MBmp.h"
#include "MPalette.h"
#include "PackedDib.h"
#include "ZelkHeap.h"
#include "platform/winfileio.h"

namespace drawlib {

namespace {

uint16_t U16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutU16(BYTE* p, uint32_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void PutU32(BYTE* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// Bytes of one stored mask row of `width` pixels (padded to 32 bits).
uint32_t MaskRowBytes(uint32_t width) { return (width + 31) / 32 * 4; }

// The image of one directory entry: W x H from the entry, the rest from the
// image data at `offset`. Every part is checked against `length` first.
bool MakeImage(const BYTE* bytes, size_t length, uint64_t offset, int32_t w, int32_t h, IconFileImage* image) {
  if (offset + kInfoHeaderSize > length) return false;
  BITMAPINFOHEADER stored;
  memcpy(&stored, bytes + offset, sizeof stored);
  // Information headers only (the longer ones begin like the 40-byte one);
  // the table follows the header's own size.
  if (stored.biSize != kInfoHeaderSize && stored.biSize != kV4HeaderSize && stored.biSize != kV5HeaderSize)
    return false;
  if (stored.biCompression != BI_RGB) return false;
  const uint32_t bits = stored.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  uint64_t entries = stored.biClrUsed ? stored.biClrUsed : ColorsForBitCount(bits);
  if (entries > 256) return false;
  const uint64_t tableBytes = entries * sizeof(RGBQUAD);
  // The stored rows' stride, from the header as stored.
  const int64_t storedWidth = stored.biWidth;
  const int64_t rowBits = int64_t(bits) * stored.biPlanes * storedWidth;
  if (rowBits <= 0) return false;
  const uint64_t stride = uint64_t(rowBits + 31) / 32 * 4;
  const uint64_t colourStart = offset + stored.biSize + tableBytes;
  const uint64_t maskStart = colourStart + stride * uint64_t(h);
  const uint64_t maskRow = MaskRowBytes(uint32_t(w));
  if (maskStart + maskRow * uint64_t(h) > length) return false;

  // The mask: stored bottom-up, padded to 32 bits; the bitmap takes it top
  // row first in rows padded to 16 bits.
  const size_t deviceRow = size_t(w + 15) / 16 * 2;
  std::vector<BYTE> mask(deviceRow * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    memcpy(mask.data() + size_t(y) * deviceRow, bytes + maskStart + uint64_t(h - 1 - y) * maskRow, deviceRow);
  image->mask.reset(new MBmp);
  if (!image->mask->Load(kMaskColours, 2, mask.data(), w, h)) return false;

  // The colour image: a packed DIB of W x H in the stored depth and table,
  // its rows copied one by one (the stored stride may be another width's).
  const uint32_t row = DibRowBytes(w, bits);
  const size_t dibBytes = kInfoHeaderSize + size_t(tableBytes) + size_t(row) * size_t(h);
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dibBytes);
  if (!dib) return false;
  {
    LockedBlock lock(dib);
    if (!lock.get()) {
      GlobalFree(dib);
      return false;
    }
    BITMAPINFOHEADER header = stored;
    header.biSize = kInfoHeaderSize;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biSizeImage = row * uint32_t(h);
    header.biClrUsed = uint32_t(entries == ColorsForBitCount(bits) ? 0 : entries);
    memcpy(lock.get(), &header, sizeof header);
    memcpy(lock.get() + kInfoHeaderSize, bytes + offset + stored.biSize, size_t(tableBytes));
    const size_t copied = size_t(stride < row ? stride : row);
    BYTE* rows = lock.get() + kInfoHeaderSize + tableBytes;
    for (int32_t y = 0; y < h; ++y)
      memcpy(rows + size_t(y) * row, bytes + colourStart + uint64_t(y) * stride, copied);
  }
  image->colour.reset(new MBmp);
  const int made = image->colour->CreateBmp(dib);
  GlobalFree(dib);
  return made != 0;
}

bool WriteBytes(HANDLE file, const void* bytes, size_t count) {
  DWORD done = 0;
  return count == 0 || (WriteFile(file, bytes, DWORD(count), &done, nullptr) && done == count);
}

// A packed DIB made for writing, freed with the object.
struct WrittenDib {
  HGLOBAL block = 0;
  DibShape shape;
  ~WrittenDib() {
    if (block) GlobalFree(block);
  }
};

// The palette-indexed DIB of a bitmap, checked; false when none is made.
bool MakeWrittenDib(MBmp* bitmap, WrittenDib* dib) {
  if (!bitmap || !bitmap->HasPicture()) return false;
  dib->block = bitmap->BitmapToDIBWithPalette();
  if (!dib->block) return false;
  LockedBlock lock(dib->block);
  return lock.get() && ReadDibShape(lock.get(), lock.size(), &dib->shape) && !dib->shape.core &&
         dib->shape.rowBytes != 0;
}

int32_t Rows(const DibShape& shape) { return shape.height < 0 ? -shape.height : shape.height; }

// The stored mask of an image W x H: `mask`'s rows bottom-up, cut or
// padded to W x H; pixels it does not cover let the background show.
std::vector<BYTE> StoredMask(const WrittenDib& mask, int32_t w, int32_t h) {
  const uint32_t row = MaskRowBytes(uint32_t(w));
  std::vector<BYTE> out(size_t(row) * size_t(h), 0xFF);
  LockedBlock lock(mask.block);
  if (!lock.get()) return out;
  const DibShape& s = mask.shape;
  const int32_t maskRows = Rows(s);
  const BYTE* pixels = lock.get() + s.bitsOffset;
  // A table that holds white first stores the mask inverted.
  bool inverted = false;
  if (s.colors == 2 && !s.core) {
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(lock.get() + s.headerSize);
    inverted = table[0].rgbRed == 0xFF && table[1].rgbRed == 0;
  }
  const size_t copied = s.rowBytes < row ? s.rowBytes : row;
  for (int32_t top = 0; top < h && top < maskRows; ++top) {
    // Row `top` from the top, in the file's bottom-up order.
    const int32_t stored = s.height > 0 ? maskRows - 1 - top : top;
    BYTE* target = out.data() + size_t(h - 1 - top) * row;
    memcpy(target, pixels + size_t(stored) * s.rowBytes, copied);
    if (inverted)
      for (size_t i = 0; i < copied; ++i) target[i] = BYTE(~target[i]);
  }
  return out;
}

}  // namespace

bool ParseIconFileBytes(const BYTE* bytes, size_t length, std::vector<IconFileImage>* images) {
  images->clear();
  if (!bytes || length < kIconHeaderBytes) return false;
  const uint32_t count = U16(bytes + 4);
  if (kIconHeaderBytes + uint64_t(kIconEntryBytes) * count > length) return false;
  std::vector<IconFileImage> made(count);
  for (uint32_t i = 0; i < count; ++i) {
    const BYTE* entry = bytes + kIconHeaderBytes + kIconEntryBytes * i;
    const int32_t w = entry[0] ? entry[0] : 256;
    const int32_t h = entry[1] ? entry[1] : 256;
    const uint64_t size = U32(entry + 8);
    const uint64_t offset = U32(entry + 12);
    if (offset + size > length) return false;
    if (!MakeImage(bytes, length, offset, w, h, &made[i])) return false;
    made[i].word4 = U16(entry + 4);
    made[i].word6 = U16(entry + 6);
  }
  images->swap(made);
  return true;
}

WholeFileRead ReadWholeFile(const char* path, BYTE** block, size_t* length) {
  *block = nullptr;
  *length = 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return WholeFileRead::kCannotOpen;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if (size == 0 && high == 0) {
    CloseHandle(file);
    // The open succeeded, so the last error would tell of success; a
    // report of this failure names the end of the file instead.
    SetLastError(ERROR_HANDLE_EOF);
    return WholeFileRead::kCannotOpen;
  }
  if (size == INVALID_FILE_SIZE || high != 0 || size > DWORD(INT_MAX - 8)) {
    CloseHandle(file);
    return WholeFileRead::kShort;
  }
  BYTE* bytes = static_cast<BYTE*>(HMALLOC(int(size)));
  DWORD done = 0;
  const bool read = bytes && ReadFile(file, bytes, size, &done, nullptr) && done == size;
  CloseHandle(file);
  if (!read) {
    if (bytes) HFREE(bytes);
    return WholeFileRead::kShort;
  }
  *block = bytes;
  *length = size;
  return WholeFileRead::kRead;
}

int WriteIconFileImages(const char* path, uint16_t type, const std::vector<IconFileSource>& images) {
  // An image without pictures could never be written: the file there is
  // kept rather than replaced by a torn one.
  if (images.size() > 0xFFFF) return 0;
  for (const IconFileSource& image : images)
    if (!image.mask || !image.colour || !image.mask->HasPicture() || !image.colour->HasPicture()) return 0;
  DeleteFileA(path);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{file};

  const uint32_t count = uint32_t(images.size());
  BYTE header[kIconHeaderBytes] = {};
  PutU16(header + 2, type);
  PutU16(header + 4, count);
  if (!WriteBytes(file, header, sizeof header)) return 0;

  // First pass: the directory, each image's length from its colour DIB.
  std::vector<WrittenDib> colours(count);
  uint64_t offset = kIconHeaderBytes + uint64_t(kIconEntryBytes) * count;
  for (uint32_t i = 0; i < count; ++i) {
    const IconFileSource& image = images[i];
    if (!MakeWrittenDib(image.colour, &colours[i])) return 0;
    const DibShape& s = colours[i].shape;
    const int32_t w = s.width, h = Rows(s);
    const uint64_t dibBytes = s.bitsOffset + uint64_t(s.rowBytes) * h;
    const uint64_t bytes = dibBytes + uint64_t(MaskRowBytes(uint32_t(w))) * h;
    if (offset + bytes > 0xFFFFFFFFu) return 0;
    BYTE entry[kIconEntryBytes] = {};
    entry[0] = BYTE(w);
    entry[1] = BYTE(h);
    MPalette* palette = image.colour->Palette();
    entry[2] = BYTE(palette ? palette->GetNumColors() : 0);
    PutU16(entry + 4, image.word4);
    PutU16(entry + 6, image.word6);
    PutU32(entry + 8, uint32_t(bytes));
    PutU32(entry + 12, uint32_t(offset));
    if (!WriteBytes(file, entry, sizeof entry)) return 0;
    offset += bytes;
  }

  // Second pass: each colour DIB with its height doubled, then its mask.
  for (uint32_t i = 0; i < count; ++i) {
    const DibShape& s = colours[i].shape;
    const int32_t w = s.width, h = Rows(s);
    {
      LockedBlock lock(colours[i].block);
      if (!lock.get()) return 0;
      BITMAPINFOHEADER info;
      memcpy(&info, lock.get(), sizeof info);
      info.biHeight = 2 * h;
      if (!WriteBytes(file, &info, sizeof info)) return 0;
      // A longer header is written whole behind its first 40 bytes.
      const size_t rest = s.bitsOffset + size_t(s.rowBytes) * h - sizeof info;
      if (!WriteBytes(file, lock.get() + sizeof info, rest)) return 0;
    }
    WrittenDib mask;
    if (!MakeWrittenDib(images[i].mask, &mask)) return 0;
    const std::vector<BYTE> stored = StoredMask(mask, w, h);
    if (!WriteBytes(file, stored.data(), stored.size())) return 0;
  }
  return 1;
}

std::unique_ptr<MBmp> FilledIconBitmap(bool twoColour, COLORREF colour) {
  MPalette palette = twoColour ? MPalette(kMaskColours, 2) : MPalette(PAL_SCREEN);
  std::unique_ptr<MBmp> bitmap(new MBmp(32, 32, &palette));
  if (!bitmap->HasPicture()) return nullptr;
  Canvas canvas;
  if (canvas.OpenMBmp(*bitmap)) {
    canvas.SetBgColor(colour);
    canvas.Bar(0, 0, 32, 32);
    canvas.CloseMBmp();
  }
  return bitmap;
}

HICON MakeIconHandle(MBmp* mask, MBmp* colour, bool icon, int32_t xHot, int32_t yHot) {
  if (!mask || !colour || !mask->HasPicture() || !colour->HasPicture()) return 0;
  ICONINFO info = {};
  info.fIcon = icon ? TRUE : FALSE;
  info.xHotspot = DWORD(xHot);
  info.yHotspot = DWORD(yHot);
  info.hbmMask = static_cast<HBITMAP>(mask->GetHandle());
  info.hbmColor = static_cast<HBITMAP>(colour->GetHandle());
  return CreateIconIndirect(&info);
}

HICON RemakeIconHandle(HICON handle, bool icon, int32_t xHot, int32_t yHot) {
  ICONINFO info = {};
  if (!handle || !GetIconInfo(handle, &info)) return 0;
  info.fIcon = icon ? TRUE : FALSE;
  info.xHotspot = DWORD(xHot);
  info.yHotspot = DWORD(yHot);
  HICON made = CreateIconIndirect(&info);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return made;
}

}  // namespace drawlib
