// Enhanced metafiles as objects: checking outside bytes, files, the header
// and description, and the player.
//
// The player maps every coordinate itself: a record's logical units go
// through the picture's own mapping (the mapping records, kept on a scratch
// DC so that they mean exactly what they mean while recording) to the
// reference device's pixels, then through the map of the frame onto the
// target rectangle, and reach the target DC as its logical units. Pen
// widths, corner sizes and character advances scale by the same factors;
// regions that are device units (the clip) go on through the target's
// mapping.
#include <windows.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/winfileio.h"
#include "platform/winmap.h"

#include "../LastError.h"
#include "DibFormat.h"
#include "Metafiles.h"
#include "PlayerObjects.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

// ---- Objects and files -----------------------------------------------------------

bool CheckEnhMetaBytes(std::vector<uint8_t>* bytes) {
  // Reads the header fields by their offsets: type at 0, header size at 4, signature at 40, total
  // size at 48. A header of at least 88 bytes is what lets Begin read the frame and device sizes
  // without testing the results.
  const uint8_t* p = bytes->data();
  const size_t size = bytes->size();
  uint32_t type = 0, nSize = 0, signature = 0, nBytes = 0;
  if (!Read32(p, size, 0, &type) || !Read32(p, size, 4, &nSize) || !Read32(p, size, 40, &signature) ||
      !Read32(p, size, 48, &nBytes))
    return Fail(ERROR_INVALID_DATA, false);
  if (type != EMR_HEADER || signature != ENHMETA_SIGNATURE || nSize < 88 || nSize % 4 != 0 || nSize > size ||
      nBytes < nSize || nBytes > size)
    return Fail(ERROR_INVALID_DATA, false);
  // Bytes after the metafile's own end are dropped: 1000 bytes whose header says 900 become 900,
  // so the record walk stops there.
  bytes->resize(nBytes);
  return true;
}

HENHMETAFILE RegisterEnhMetaFile(std::vector<uint8_t> bytes) {
  auto o = std::make_shared<EnhMetaFileObject>();
  o->bytes = std::move(bytes);
  return RegisterHandle(o);
}

HMETAFILE RegisterMetaFile(std::vector<uint8_t> bytes) {
  auto o = std::make_shared<MetaFileObject>();
  o->bytes = std::move(bytes);
  return RegisterHandle(o);
}

// The shared pointer keeps the object alive for the caller even if the handle is deleted
// meanwhile. A handle of another kind is refused like an unknown one.
std::shared_ptr<EnhMetaFileObject> LookupEnhMetaFile(HENHMETAFILE h) {
  auto o = LookupHandleOf<EnhMetaFileObject>(h, HandleKind::EnhMetaFile);
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

std::shared_ptr<MetaFileObject> LookupMetaFile(HMETAFILE h) {
  auto o = LookupHandleOf<MetaFileObject>(h, HandleKind::MetaFile);
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* out) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(f, &high);
  // Files of 1 GiB or more are refused before anything is allocated for them.
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size < (1u << 30);
  if (ok) {
    out->assign(size, 0);
    DWORD got = 0;
    // An empty file counts as read, with *out empty; a short read counts as a failure.
    ok = size == 0 || (ReadFile(f, out->data(), size, &got, nullptr) && got == size);
  } else {
    SetLastError(ERROR_INVALID_DATA);
  }
  CloseHandle(f);
  return ok;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // CREATE_ALWAYS has already emptied an existing file by now, so a failed or short write leaves a
  // damaged file behind, and the caller learns of it from false.
  bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
  CloseHandle(f);
  return ok;
}

namespace {

// ---- The player ------------------------------------------------------------------

// Pens a picture makes are at most this wide: the rasterisers take time in
// proportion to a pen's width, and a picture is outside input.
constexpr int kMaxPicturePen = 1024;

// Halves round away from zero, alike on both sides: 2.5 gives 3 and -2.5 gives -3. Values outside
// the int range are held to its ends, as converting them would be undefined.
int RoundToInt(double v) {
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  if (r > 2147483647.0) return INT32_MAX;
  if (r < -2147483648.0) return INT32_MIN;
  return int(r);
}

// Device coordinates are held to less than 2^30 either way, so that the
// width or height between two of them (b.x - a.x) is an int too.
int DeviceCoord(double v) {
  // The widest distance between two held coordinates is 2 * 0x3FFFFFFF = 2147483646, which still
  // fits an int.
  const int kLimit = 0x3FFFFFFF;
  int r = RoundToInt(v);
  return r > kLimit ? kLimit : r < -kLimit ? -kLimit : r;
}

// A DIB carried in a record, copied into a global block of exactly its
// size so that the DIB reader cannot read past it.
class RecordDib {
 public:
  RecordDib(const uint8_t* rec, size_t size, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
            UINT usage) {
    // Written as subtractions after a test of the offset, so that offset plus length cannot wrap
    // in 32 bits. An early return leaves info_ null, which is what Ok reports; 12 bytes is the
    // smallest DIB header.
    if (cbBmi < 12 || offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) return;
    block_ = GlobalAlloc(GMEM_FIXED, SIZE_T(cbBmi) + cbBits);
    if (!block_) return;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block_));
    std::memcpy(p, rec + offBmi, cbBmi);
    if (cbBits) std::memcpy(p + cbBmi, rec + offBits, cbBits);
    DibInfo dib;
    if (!ReadDibInfo(p, usage, &dib)) return;
    size_t bitsBytes = 0;
    // ReadDibInfo is bounded by the end of the whole block, which also holds the bits. This keeps
    // the header and table inside their own part, and makes sure the bits cover the full height.
    if (dib.headerSize + dib.tableBytes > cbBmi || !DibBitsBytes(dib, UINT(dib.height), &bitsBytes) ||
        bitsBytes > cbBits)
      return;
    info_ = reinterpret_cast<const BITMAPINFO*>(p);
    bits_ = p + cbBmi;
    packedOffset_ = dib.headerSize + dib.tableBytes;
    // Taken from DibInfo, so it is positive for top-down DIBs too, where biHeight is negative.
    height_ = dib.height;
  }
  ~RecordDib() {
    if (block_) {
      GlobalUnlock(block_);
      GlobalFree(block_);
    }
  }
  bool Ok() const { return info_ != nullptr; }
  const BITMAPINFO* Info() const { return info_; }
  const void* Bits() const { return bits_; }
  int Height() const { return height_; }
  // The header and table followed by the bits, as CreateDIBPatternBrushPt
  // takes them (the bits moved up to follow the table).
  const void* Packed() {
    // Needs Ok() to be true. It changes the block in place: Bits() points to the new position
    // afterwards, and a second call finds the gap closed and moves nothing. memmove is needed
    // since the old and new places can overlap.
    uint8_t* p = reinterpret_cast<uint8_t*>(const_cast<BITMAPINFO*>(info_));
    size_t cbBmi = static_cast<const uint8_t*>(bits_) - p;
    if (packedOffset_ < cbBmi) std::memmove(p + packedOffset_, bits_, GlobalSize(block_) - cbBmi);
    bits_ = p + packedOffset_;
    return p;
  }

 private:
  HGLOBAL block_ = 0;
  const BITMAPINFO* info_ = nullptr;
  const void* bits_ = nullptr;
  size_t packedOffset_ = 0;
  int height_ = 0;
};

class EmfPlayer {
 public:
  // Keeps the pointer without copying, so the bytes must outlive the player. Begin has to succeed
  // before Play can draw, and End has to follow it, as the destructor does not restore the target
  // DC.
  EmfPlayer(HDC hdc, const uint8_t* data, size_t size) : hdc_(hdc), data_(data), size_(size) {}
  ~EmfPlayer() {
    if (scratch_) DeleteDC(scratch_);
    if (originalClip_) DeleteObject(originalClip_);
  }

  // Sets the frame map from the header; false when the target is no DC.
  bool Begin(const RECT& rect);
  // Takes the target DC back to its state at Begin, which also undoes saves the picture left open,
  // and then clears the object table. The order matters: a selected object cannot be deleted.
  void End();
  // Plays one record (already checked to lie inside the bytes).
  void Play(const uint8_t* rec, uint32_t type, uint32_t size);

  // The picture's handle table. PlayAll hands its storage to the enumeration callback, and
  // PlayEnhMetaFileRecord recognises the player by it.
  PlayerObjects objects;

 private:
  void RefreshPicture();
  // Logical units of the picture to reference-device pixels, kept as a double so that rounding
  // happens once, at the end of Map. With window extent 100, viewport extent 200 and both origins
  // 0, x = 10 gives 20.
  double X(double x) const { return (x - pwo_.x) * double(pve_.cx) / pwe_.cx + pvo_.x; }
  double Y(double y) const { return (y - pwo_.y) * double(pve_.cy) / pwe_.cy + pvo_.y; }
  // Held within ±2^30, so that the difference of two mapped points (the
  // width of a blit) is still an int whatever the record says.
  POINT Map(int64_t x, int64_t y) const {
    // Second half of the way: relative to the frame's corner, scaled to the target rectangle,
    // moved to its corner. With fl_ 10, sx_ 2 and rl_ 100, pixel 20 lands at 120.
    return POINT{DeviceCoord((X(x) - fl_) * sx_ + rl_), DeviceCoord((Y(y) - ft_) * sy_ + rt_)};
  }
  // The factor for lengths, where origins play no part. It is negative when an axis is mirrored,
  // so Length and Text take absolute values.
  double ScaleX() const { return double(pve_.cx) / pwe_.cx * sx_; }
  double ScaleY() const { return double(pve_.cy) / pwe_.cy * sy_; }
  int Length(int32_t v, bool vertical) const {
    return RoundToInt(std::fabs(double(v) * (vertical ? ScaleY() : ScaleX())));
  }
  // Reference-device pixels to the target's device pixels.
  double DevX(double x) const { return ((x - fl_) * sx_ + rl_ - two_.x) * double(tve_.cx) / twe_.cx + tvo_.x; }
  // Goes one step further than Map: the result there is a logical unit of the target, and the
  // target's own window and viewport turn it into a device pixel.
  double DevY(double y) const { return ((y - ft_) * sy_ + rt_ - two_.y) * double(tve_.cy) / twe_.cy + tvo_.y; }
  void Store(uint32_t index, HGDIOBJ object);
  HGDIOBJ Object(uint32_t index) const;
  HRGN RegionFrom(const uint8_t* data, uint32_t count, bool device) const;
  void Points(const uint8_t* rec, uint32_t type, uint32_t size);
  void PolyPoints(const uint8_t* rec, uint32_t type, uint32_t size);
  void Text(const uint8_t* rec, uint32_t type, uint32_t size);

  HDC hdc_;
  const uint8_t* data_;
  size_t size_;
  HDC scratch_ = 0;  // carries the picture's mapping
  // Copies of scratch_'s mapping, renewed by RefreshPicture. The starting values equal the mapping
  // of a new DC, so records that come before a mapping record are placed correctly.
  POINT pwo_{0, 0}, pvo_{0, 0};
  SIZE pwe_{1, 1}, pve_{1, 1};
  // The frame map set by Begin: the frame's left and top in reference pixels, the scale, and the
  // target rectangle's left and top.
  double fl_ = 0, ft_ = 0, sx_ = 1, sy_ = 1, rl_ = 0, rt_ = 0;
  // The target's mapping as Begin found it. Play sends mapping records to scratch_, so these
  // values stay valid for the whole picture.
  POINT two_{0, 0}, tvo_{0, 0};
  SIZE twe_{1, 1}, tve_{1, 1};
  // What SaveDC returned in Begin; End goes back to exactly this level.
  int saveLevel_ = 0;
  // Number of levels the picture has saved and not yet restored.
  int depth_ = 0;
  // The target's clip region at Begin in device units, or 0 if it had none.
  HRGN originalClip_ = 0;
};

bool EmfPlayer::Begin(const RECT& rect) {
  if (!LookupDc(hdc_)) return false;
  uint32_t f[4], dev[2], mm[2], um[2] = {0, 0}, headerSize = 0;
  Read32(data_, size_, 4, &headerSize);
  for (int i = 0; i < 4; ++i) Read32(data_, size_, 24 + 4 * size_t(i), &f[i]);
  Read32(data_, size_, 72, &dev[0]);
  Read32(data_, size_, 76, &dev[1]);
  Read32(data_, size_, 80, &mm[0]);
  Read32(data_, size_, 84, &mm[1]);
  // The device size in micrometres exists in headers of 108 bytes or more; for shorter ones um
  // stays 0 and the millimetres are used.
  if (headerSize >= 108) {
    Read32(data_, size_, 100, &um[0]);
    Read32(data_, size_, 104, &um[1]);
  }
  double perHmm[2];
  for (int i = 0; i < 2; ++i) {
    double d = int32_t(dev[i]);
    // Both are brought to hundredths of a millimetre, the frame's unit: 320000 micrometres and 320
    // mm both give 32000. A device 1280 pixels wide then has 0.04 pixels per unit.
    double hundredths = um[i] ? int32_t(um[i]) / 10.0 : int32_t(mm[i]) * 100.0;
    // A header without usable sizes is taken as 96 dots per inch, an inch being 2540 hundredths of
    // a millimetre.
    perHmm[i] = d > 0 && hundredths > 0 ? d / hundredths : 96.0 / 2540.0;
  }
  double fl = std::round(int32_t(f[0]) * perHmm[0]), ft = std::round(int32_t(f[1]) * perHmm[1]);
  double fr = std::round(int32_t(f[2]) * perHmm[0]), fb = std::round(int32_t(f[3]) * perHmm[1]);
  fl_ = fl;
  ft_ = ft;
  // A frame from 0 to 100 pixels on a rectangle 50 wide gives 0.5. An empty frame would divide by
  // zero, so it is drawn unscaled. A rectangle with right less than left gives a negative scale
  // and mirrors the picture.
  sx_ = fr != fl ? (double(rect.right) - rect.left) / (fr - fl) : 1.0;
  sy_ = fb != ft ? (double(rect.bottom) - rect.top) / (fb - ft) : 1.0;
  rl_ = rect.left;
  rt_ = rect.top;
  GetWindowOrgEx(hdc_, &two_);
  GetViewportOrgEx(hdc_, &tvo_);
  GetWindowExtEx(hdc_, &twe_);
  GetViewportExtEx(hdc_, &tve_);
  // The extents are divisors in DevX and DevY.
  if (!twe_.cx || !twe_.cy) twe_ = SIZE{1, 1};
  scratch_ = CreateCompatibleDC(0);
  originalClip_ = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 when there is a clip region. For the other results the empty region is
  // dropped, so that 0 can stand for no clip.
  if (GetClipRgn(hdc_, originalClip_) != 1) {
    DeleteObject(originalClip_);
    originalClip_ = 0;
  }
  uint32_t handles = 0;
  Read32(data_, size_, 56, &handles);
  // The table is sized from the header's handle count, of which the low 16 bits are used.
  objects.Reset(handles & 0xFFFF);
  // Comes after the target's mapping and clip were read; nothing before this line changes the
  // target DC.
  saveLevel_ = SaveDC(hdc_);
  return true;
}

void EmfPlayer::End() {
  if (saveLevel_ > 0) RestoreDC(hdc_, saveLevel_);
  objects.Clear();
}

// Must follow each change to scratch_'s mapping, since X, Y and the scales read the copies and not
// the DC. Zero extents are replaced because they are divisors.
void EmfPlayer::RefreshPicture() {
  GetWindowOrgEx(scratch_, &pwo_);
  GetViewportOrgEx(scratch_, &pvo_);
  GetWindowExtEx(scratch_, &pwe_);
  GetViewportExtEx(scratch_, &pve_);
  if (!pwe_.cx || !pwe_.cy) pwe_ = SIZE{1, 1};
}

// Slot 0 stands for the picture itself and never holds an object.
void EmfPlayer::Store(uint32_t index, HGDIOBJ object) { objects.Put(index == 0 ? objects.handles.size() : index, object); }

HGDIOBJ EmfPlayer::Object(uint32_t index) const {
  // A set top bit marks a stock object rather than a table slot: 0x80000005 is stock object 5,
  // NULL_BRUSH. Numbers above DC_PEN give a null handle.
  if (index & ENHMETA_STOCK_OBJECT) {
    uint32_t stock = index & ~ENHMETA_STOCK_OBJECT;
    return stock <= DC_PEN ? GetStockObject(int(stock)) : HGDIOBJ(0);
  }
  return objects.At(index);
}

// Builds the region through a transform, so all its rectangles are scaled by one call. With device
// set, the data is in reference-device pixels and ends in target device units, as a clip needs;
// otherwise it runs from the picture's logical units to the target's. Callers check that count
// bytes lie in the record, and delete the result, which may be null.
HRGN EmfPlayer::RegionFrom(const uint8_t* data, uint32_t count, bool device) const {
  XFORM x{};
  if (device) {
    // The mapping is linear, so the distance between the images of 0 and 1 is the scale, and the
    // image of 0 is the shift.
    x.eM11 = FLOAT(DevX(1) - DevX(0));
    x.eM22 = FLOAT(DevY(1) - DevY(0));
    x.eDx = FLOAT(DevX(0));
    x.eDy = FLOAT(DevY(0));
  } else {
    x.eM11 = FLOAT(ScaleX());
    x.eM22 = FLOAT(ScaleY());
    x.eDx = FLOAT((X(0) - fl_) * sx_ + rl_);
    x.eDy = FLOAT((Y(0) - ft_) * sy_ + rt_);
  }
  return ExtCreateRegion(&x, count, reinterpret_cast<const RGNDATA*>(data));
}

// The fields of a record, read only inside it.
struct Fields {
  const uint8_t* rec;
  uint32_t size;
  // Field i is the i-th 32-bit value after the type and size, at byte 8 + 4 * i: field 4 is at
  // byte 24. A field outside the record reads as 0, so a handler that needs the real value asks
  // Has first.
  uint32_t U(size_t i) const {
    uint32_t v = 0;
    Read32(rec, size, 8 + 4 * i, &v);
    return v;
  }
  int32_t I(size_t i) const { return int32_t(U(i)); }
  // True when the first n fields lie in the record; Has(5) means at least 28 bytes.
  bool Has(size_t n) const { return size >= 8 + 4 * n; }
};

// Layout: bounds in fields 0 to 3, the point count in field 4, then the points from byte 28. The
// points are mapped into a copy, and the record itself is not changed.
void EmfPlayer::Points(const uint8_t* rec, uint32_t type, uint32_t size) {
  Fields f{rec, size};
  if (!f.Has(5)) return;
  const bool small = type >= EMR_POLYBEZIER16;
  const uint32_t count = f.U(4);
  const size_t each = small ? 4 : 8;
  // Dividing the room left avoids the overflow of count * each. A 60-byte record has 32 bytes of
  // points: 4 wide ones or 8 small ones. Has(5) ensures that size - 28 does not wrap.
  if (count == 0 || count > (size - 28) / each) return;
  std::vector<POINT> p(count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = 28 + each * i;
    int32_t x, y;
    if (small) {
      uint16_t a = 0, b = 0;
      Read16(rec, size, at, &a);
      Read16(rec, size, at + 2, &b);
      // Small points are signed: 0xFFFF is -1, so the cast must come before widening.
      x = int16_t(a);
      y = int16_t(b);
    } else {
      uint32_t a = 0, b = 0;
      Read32(rec, size, at, &a);
      Read32(rec, size, at + 4, &b);
      x = int32_t(a);
      y = int32_t(b);
    }
    p[i] = Map(x, y);
  }
  // The 16-bit types lie at a fixed distance from the 32-bit ones, so one switch serves both:
  // EMR_POLYGON16 (86) less 83 is EMR_POLYGON (3).
  switch (small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type) {
    case EMR_POLYGON: Polygon(hdc_, p.data(), int(count)); break;
    case EMR_POLYLINE: Polyline(hdc_, p.data(), int(count)); break;
    case EMR_POLYLINETO: PolylineTo(hdc_, p.data(), count); break;
    default: break;  // Bezier curves are not drawn by this layer
  }
}

void EmfPlayer::PolyPoints(const uint8_t* rec, uint32_t type, uint32_t size) {
  Fields f{rec, size};
  if (!f.Has(6)) return;
  const bool small = type >= EMR_POLYBEZIER16;
  const uint32_t polys = f.U(4), count = f.U(5);
  const size_t each = small ? 4 : 8;
  // Also keeps pointsAt within size, so the subtraction two lines below cannot wrap.
  if (polys == 0 || polys > (size - 32) / 4) return;
  const size_t pointsAt = 32 + 4 * size_t(polys);
  if (count == 0 || count > (size - pointsAt) / each) return;
  std::vector<DWORD> counts(polys);
  uint64_t total = 0;
  for (uint32_t i = 0; i < polys; ++i) {
    counts[i] = f.U(6 + i);
    total += counts[i];
  }
  // The draw calls read as many points as the counts add up to, so the sum must match the array.
  // It is taken in 64 bits because a 32-bit sum could wrap round to count. A match also means that
  // no single count exceeds count.
  if (total != count) return;
  std::vector<POINT> p(count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = pointsAt + each * i;
    if (small) {
      uint16_t a = 0, b = 0;
      Read16(rec, size, at, &a);
      Read16(rec, size, at + 2, &b);
      p[i] = Map(int16_t(a), int16_t(b));
    } else {
      uint32_t a = 0, b = 0;
      Read32(rec, size, at, &a);
      Read32(rec, size, at + 4, &b);
      p[i] = Map(int32_t(a), int32_t(b));
    }
  }
  if ((small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type) == EMR_POLYPOLYLINE) {
    PolyPolyline(hdc_, p.data(), counts.data(), polys);
  } else {
    std::vector<INT> n(counts.begin(), counts.end());
    PolyPolygon(hdc_, p.data(), n.data(), int(polys));
  }
}

// Fields used: 7 and 8 the reference point, 9 the character count, 10 the string's offset, 11 the
// options, 12 to 15 the rectangle, 16 the offset of the advances. Offsets count from the start of
// the record.
void EmfPlayer::Text(const uint8_t* rec, uint32_t type, uint32_t size) {
  Fields f{rec, size};
  if (!f.Has(17)) return;
  POINT at = Map(f.I(7), f.I(8));
  const uint32_t n = f.U(9), offString = f.U(10), options = f.U(11), offDx = f.U(16);
  const size_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
  // The limit on n comes first and keeps the products below small. The string is checked in bytes:
  // 10 characters need 20 bytes in the W record and 10 in the A record.
  if (n > 0x100000u || offString > size || size_t(n) * unit > size - offString) return;
  if (offDx && (offDx > size || size_t(n) * 4 > size - offDx)) return;
  POINT a = Map(f.I(12), f.I(13)), b = Map(f.I(14), f.I(15));
  RECT rc{a.x, a.y, b.x, b.y};
  // The rectangle's fields mean something just for opaque or clipped text; otherwise a null
  // rectangle is passed.
  const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  std::vector<INT> dx;
  if (offDx)
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t v = 0;
      Read32(rec, size, offDx + 4 * size_t(i), &v);
      // Advances are scaled one by one to the target's logical units: 10 at a scale of 1.25
      // becomes 13. Without them the target font's own widths would decide where the characters
      // fall.
      dx.push_back(RoundToInt(int32_t(v) * std::fabs(ScaleX())));
    }
  if (type == EMR_EXTTEXTOUTW) {
    std::vector<WCHAR> s(n);
    // Copied out because nothing ensures that offString is even, as a WCHAR pointer into the
    // record would need.
    if (n) std::memcpy(s.data(), rec + offString, size_t(n) * 2);
    ExtTextOutW(hdc_, at.x, at.y, options, hasRect ? &rc : nullptr, s.data(), n, offDx ? dx.data() : nullptr);
  } else {
    std::vector<char> s(rec + offString, rec + offString + n);
    ExtTextOutA(hdc_, at.x, at.y, options, hasRect ? &rc : nullptr, s.data(), n, offDx ? dx.data() : nullptr);
  }
}

// Handles a record by its type, reading its fields through f, so a record too short for its type
// is skipped. Coordinates go through Map; state such as colours and modes goes straight to the
// target DC, and mapping state goes to scratch_.
void EmfPlayer::Play(const uint8_t* rec, uint32_t type, uint32_t size) {
  Fields f{rec, size};
  switch (type) {
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO: case EMR_POLYBEZIER: case EMR_POLYBEZIERTO:
    case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYLINETO16: case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO16:
      Points(rec, type, size);
      return;
    case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON16: case EMR_POLYPOLYLINE16:
      PolyPoints(rec, type, size);
      return;
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETVIEWPORTORGEX:
      if (!f.Has(2)) return;
      // Applied to the scratch DC so that the target's mapping, which Begin read once, stays
      // untouched. The DC also applies the rules of the map mode, such as fixed extents in the
      // metric modes.
      if (type == EMR_SETWINDOWEXTEX) SetWindowExtEx(scratch_, f.I(0), f.I(1), nullptr);
      if (type == EMR_SETWINDOWORGEX) SetWindowOrgEx(scratch_, f.I(0), f.I(1), nullptr);
      if (type == EMR_SETVIEWPORTEXTEX) SetViewportExtEx(scratch_, f.I(0), f.I(1), nullptr);
      if (type == EMR_SETVIEWPORTORGEX) SetViewportOrgEx(scratch_, f.I(0), f.I(1), nullptr);
      RefreshPicture();
      return;
    case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX:
      if (!f.Has(4)) return;
      if (type == EMR_SCALEWINDOWEXTEX) ScaleWindowExtEx(scratch_, f.I(0), f.I(1), f.I(2), f.I(3), nullptr);
      else ScaleViewportExtEx(scratch_, f.I(0), f.I(1), f.I(2), f.I(3), nullptr);
      RefreshPicture();
      return;
    case EMR_SETMAPMODE:
      if (!f.Has(1)) return;
      SetMapMode(scratch_, f.I(0));
      RefreshPicture();
      return;
    case EMR_SETBRUSHORGEX:
      // A brush origin is in device units, so it takes the path through DevX and DevY and not Map.
      if (f.Has(2)) SetBrushOrgEx(hdc_, RoundToInt(DevX(f.I(0))), RoundToInt(DevY(f.I(1))), nullptr);
      return;
    case EMR_SETPIXELV:
      if (f.Has(3)) {
        POINT p = Map(f.I(0), f.I(1));
        SetPixelV(hdc_, p.x, p.y, f.U(2));
      }
      return;
    case EMR_SETBKMODE: if (f.Has(1)) SetBkMode(hdc_, f.I(0)); return;
    case EMR_SETPOLYFILLMODE: if (f.Has(1)) SetPolyFillMode(hdc_, f.I(0)); return;
    case EMR_SETROP2: if (f.Has(1)) SetROP2(hdc_, f.I(0)); return;
    case EMR_SETSTRETCHBLTMODE: if (f.Has(1)) SetStretchBltMode(hdc_, f.I(0)); return;
    case EMR_SETTEXTALIGN: if (f.Has(1)) SetTextAlign(hdc_, f.U(0)); return;
    case EMR_SETTEXTCOLOR: if (f.Has(1)) SetTextColor(hdc_, f.U(0)); return;
    case EMR_SETBKCOLOR: if (f.Has(1)) SetBkColor(hdc_, f.U(0)); return;
    case EMR_SETARCDIRECTION: if (f.Has(1)) SetArcDirection(hdc_, f.I(0)); return;
    case EMR_OFFSETCLIPRGN:
      if (f.Has(2)) {
        // An offset is a distance. Taking the difference from the mapped origin removes the shift:
        // if 0 maps to 100 and 10 to 120, the clip moves by 20.
        POINT o = Map(0, 0), p = Map(f.I(0), f.I(1));
        OffsetClipRgn(hdc_, p.x - o.x, p.y - o.y);
      }
      return;
    case EMR_MOVETOEX: case EMR_LINETO:
      if (f.Has(2)) {
        POINT p = Map(f.I(0), f.I(1));
        if (type == EMR_MOVETOEX) MoveToEx(hdc_, p.x, p.y, nullptr);
        else LineTo(hdc_, p.x, p.y);
      }
      return;
    case EMR_EXCLUDECLIPRECT: case EMR_INTERSECTCLIPRECT: case EMR_RECTANGLE: case EMR_ELLIPSE:
    case EMR_ROUNDRECT: case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
      // Four fields hold the rectangle that all these records share. Round rectangles need two
      // more and the arcs four more, tested further down.
      if (!f.Has(4)) return;
      POINT a = Map(f.I(0), f.I(1)), b = Map(f.I(2), f.I(3));
      if (type == EMR_EXCLUDECLIPRECT) ExcludeClipRect(hdc_, a.x, a.y, b.x, b.y);
      if (type == EMR_INTERSECTCLIPRECT) IntersectClipRect(hdc_, a.x, a.y, b.x, b.y);
      if (type == EMR_RECTANGLE) Rectangle(hdc_, a.x, a.y, b.x, b.y);
      if (type == EMR_ELLIPSE) Ellipse(hdc_, a.x, a.y, b.x, b.y);
      if (type == EMR_ROUNDRECT && f.Has(6))
        RoundRect(hdc_, a.x, a.y, b.x, b.y, Length(f.I(4), false), Length(f.I(5), true));
      if ((type == EMR_ARC || type == EMR_CHORD || type == EMR_PIE || type == EMR_ARCTO) && f.Has(8)) {
        POINT s = Map(f.I(4), f.I(5)), e = Map(f.I(6), f.I(7));
        if (type == EMR_ARC) Arc(hdc_, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
        if (type == EMR_CHORD) Chord(hdc_, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
        if (type == EMR_PIE) Pie(hdc_, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
        if (type == EMR_ARCTO) ArcTo(hdc_, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
      }
      return;
    }
    case EMR_SAVEDC:
      // Both DCs are saved and restored together, so the picture's mapping returns along with its
      // pens, colours and clip.
      SaveDC(hdc_);
      SaveDC(scratch_);
      ++depth_;
      return;
    case EMR_RESTOREDC:
      // Only levels this picture saved; the caller's stay.
      if (f.Has(1) && f.I(0) < 0 && -int64_t(f.I(0)) <= depth_) {
        RestoreDC(hdc_, f.I(0));
        RestoreDC(scratch_, f.I(0));
        // The field is negative, so this lowers the depth: 2 with -1 gives 1.
        depth_ += f.I(0);
        // The restored mapping is in scratch_; without this the copies would still hold the newer
        // one.
        RefreshPicture();
      }
      return;
    case EMR_SELECTOBJECT:
      // Palettes are selected by their own record.
      if (f.Has(1) && GetObjectType(Object(f.U(0))) != OBJ_PAL) PlayerObjects::SelectInto(hdc_, Object(f.U(0)));
      return;
    case EMR_SELECTPALETTE:
      if (f.Has(1) && GetObjectType(Object(f.U(0))) == OBJ_PAL) PlayerObjects::SelectInto(hdc_, Object(f.U(0)));
      return;
    case EMR_REALIZEPALETTE:
      RealizePalette(hdc_);
      return;
    case EMR_DELETEOBJECT:
      // Slot 0 stands for the picture, so a request to delete it is ignored.
      if (f.Has(1) && f.U(0) != 0) objects.Delete(f.U(0));
      return;
    case EMR_CREATEPALETTE:
      // ihPal, then a LOGPALETTE: version, count, the entries.
      if (f.Has(2)) {
        uint16_t version = 0, count = 0;
        Read16(rec, size, 12, &version);
        Read16(rec, size, 14, &count);
        // The entries start at byte 16, 4 bytes apiece; Has(2) ensures that size is at least 16.
        if (count == 0 || count > 256 || count > (size - 16) / 4) return;
        std::vector<uint8_t> pal(4 + 4 * size_t(count));
        std::memcpy(pal.data(), rec + 12, pal.size());
        Store(f.U(0), CreatePalette(reinterpret_cast<const LOGPALETTE*>(pal.data())));
      }
      return;
    case EMR_CREATEPEN:
      // Width 0 stays 0, GDI's thinnest pen. Other widths are scaled and held between 1 and
      // kMaxPicturePen, so that shrinking a picture does not turn a wide pen into that special
      // case.
      if (f.Has(5))
        Store(f.U(0), CreatePen(f.I(1), f.I(2) ? std::min(kMaxPicturePen, std::max(1, Length(f.I(2), false))) : 0,
                                f.U(4)));
      return;
    case EMR_EXTCREATEPEN:
      if (f.Has(11)) {
        uint32_t entries = f.U(10);
        // Testing entries against 16 first keeps 11 + entries from wrapping inside Has.
        if (entries > 16 || !f.Has(11 + entries)) return;
        std::vector<DWORD> style;
        for (uint32_t i = 0; i < entries; ++i) style.push_back(f.U(11 + i));
        // Styles other than hatched become solid: for pattern styles lbHatch would be a handle or
        // a pointer, and a number from the record is neither.
        LOGBRUSH lb{f.U(7) == BS_HATCHED ? UINT(BS_HATCHED) : UINT(BS_SOLID), f.U(8), f.U(9)};
        uint32_t width = f.U(6);
        // Geometric widths are in logical units and scale with the picture. Cosmetic ones are in
        // device units and are held to 0 or 1.
        uint32_t scaled = (f.U(5) & PS_TYPE_MASK) == PS_GEOMETRIC
                              ? uint32_t(std::min(kMaxPicturePen, std::max(1, Length(int32_t(width), false))))
                              : std::min<uint32_t>(width, 1);
        Store(f.U(0), ExtCreatePen(f.U(5), scaled, &lb, entries, entries ? style.data() : nullptr));
      }
      return;
    case EMR_CREATEBRUSHINDIRECT:
      if (f.Has(4)) {
        LOGBRUSH lb{f.U(1), f.U(2), f.U(3)};
        // The other brush styles take lbHatch as a handle or pointer, which a record cannot
        // supply; DIB patterns have a record type of their own.
        if (lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL || lb.lbStyle == BS_HATCHED)
          Store(f.U(0), CreateBrushIndirect(&lb));
      }
      return;
    case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH:
      if (f.Has(6)) {
        RecordDib dib(rec, size, f.U(2), f.U(3), f.U(4), f.U(5), f.U(1) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS);
        if (!dib.Ok()) return;
        if (type == EMR_CREATEDIBPATTERNBRUSHPT) {
          Store(f.U(0), CreateDIBPatternBrushPt(dib.Packed(), f.U(1) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS));
        } else {
          int w = dib.Info()->bmiHeader.biWidth, h = dib.Height();
          HBITMAP bm = CreateBitmap(w, h, 1, 1, nullptr);
          if (!bm) return;
          SetDIBits(scratch_, bm, 0, UINT(h), dib.Bits(), dib.Info(), DIB_RGB_COLORS);
          Store(f.U(0), CreatePatternBrush(bm));
          DeleteObject(bm);
        }
      }
      return;
    case EMR_EXTCREATEFONTINDIRECTW:
      if (size >= 12 + sizeof(LOGFONTW)) {
        LOGFONTW lf;
        std::memcpy(&lf, rec + 12, sizeof lf);
        // The name comes from the record and may lack its terminator.
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        // The sign is kept because it chooses between character height (negative) and cell height
        // (positive): -12 at a scale of 2 becomes -24. Height 0 asks for the default size, so it
        // is left alone, and a scaled height stops at 1 to avoid turning into 0.
        if (lf.lfHeight) lf.lfHeight = (lf.lfHeight < 0 ? -1 : 1) * std::max(1, Length(lf.lfHeight, true));
        if (lf.lfWidth) lf.lfWidth = std::max(1, Length(lf.lfWidth, false));
        Store(f.U(0), CreateFontIndirectW(&lf));
      }
      return;
    case EMR_EXTFLOODFILL:
      if (f.Has(4)) {
        POINT p = Map(f.I(0), f.I(1));
        ExtFloodFill(hdc_, p.x, p.y, f.U(2), f.U(3));
      }
      return;
    case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_INVERTRGN: case EMR_PAINTRGN: {
      // Where the region data starts: after the bounds and byte count (28), for filling also after
      // the brush (32), for framing also after the brush, width and height (40).
      const size_t at = type == EMR_FRAMERGN ? 40 : type == EMR_FILLRGN ? 32 : 28;
      if (size < at) return;
      uint32_t count = f.U(4);
      if (count > size - at) return;
      // These regions are drawn and so are in logical units, unlike the clip region below.
      HRGN r = RegionFrom(rec + at, count, false);
      if (!r) return;
      if (type == EMR_FILLRGN) FillRgn(hdc_, r, HBRUSH(Object(f.U(5))));
      if (type == EMR_FRAMERGN)
        FrameRgn(hdc_, r, HBRUSH(Object(f.U(5))), std::max(1, Length(f.I(6), false)), std::max(1, Length(f.I(7), true)));
      if (type == EMR_INVERTRGN) InvertRgn(hdc_, r);
      if (type == EMR_PAINTRGN) PaintRgn(hdc_, r);
      DeleteObject(r);
      return;
    }
    case EMR_EXTSELECTCLIPRGN: {
      if (!f.Has(2)) return;
      uint32_t count = f.U(0);
      int mode = f.I(1);
      if (count > size - 16) return;
      // A count of 0 means no region, which with RGN_COPY takes the picture's clip away. Data that
      // gives no region is skipped, so that it is not mistaken for that case.
      HRGN r = count ? RegionFrom(rec + 16, count, true) : HRGN(0);
      if (count && !r) return;
      // RGN_COPY replaces the whole clip, so the target's own clip has to be put back in:
      // intersected with the new region, or alone when the record has none.
      if (mode == RGN_COPY && originalClip_) {
        // The picture clips within the clip the target had.
        if (r) CombineRgn(r, r, originalClip_, RGN_AND);
        ExtSelectClipRgn(hdc_, r ? r : originalClip_, RGN_COPY);
      } else {
        ExtSelectClipRgn(hdc_, r, mode);
      }
      // ExtSelectClipRgn works with a copy of the region, so this one still has to be deleted.
      if (r) DeleteObject(r);
      return;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: {
      if (!f.Has(type == EMR_STRETCHBLT ? 25 : 23)) return;
      // Both corners are mapped and the size is their difference, so neighbouring blits meet
      // without gap or overlap: at a scale of 1.5, x 1 with width 1 covers 2 to 3 and the next
      // starts at 3. The sums are in 64 bits, as position plus size may exceed an int.
      POINT a = Map(f.I(4), f.I(5)), b = Map(int64_t(f.I(4)) + f.I(6), int64_t(f.I(5)) + f.I(7));
      DWORD rop = f.U(8);
      // Without a bitmap header the record has no source, and the raster operation works on the
      // brush and target alone.
      if (f.U(20) == 0) {
        PatBlt(hdc_, a.x, a.y, b.x - a.x, b.y - a.y, rop);
        return;
      }
      UINT usage = f.U(18) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
      RecordDib dib(rec, size, f.U(19), f.U(20), f.U(21), f.U(22), usage);
      if (!dib.Ok()) return;
      // EMR_BITBLT has no source size of its own: source and target have the same size in the
      // record, and the stretching comes from the frame map.
      int cx = type == EMR_STRETCHBLT ? f.I(23) : f.I(6), cy = type == EMR_STRETCHBLT ? f.I(24) : f.I(7);
      StretchDIBits(hdc_, a.x, a.y, b.x - a.x, b.y - a.y, f.I(9), f.I(10), cx, cy, dib.Bits(), dib.Info(), usage,
                    rop);
      return;
    }
    case EMR_STRETCHDIBITS: {
      if (!f.Has(18)) return;
      // The target size is in fields 16 and 17, at the end of the record; fields 8 and 9 are the
      // source size.
      POINT a = Map(f.I(4), f.I(5)), b = Map(int64_t(f.I(4)) + f.I(16), int64_t(f.I(5)) + f.I(17));
      UINT usage = f.U(14) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
      RecordDib dib(rec, size, f.U(10), f.U(11), f.U(12), f.U(13), usage);
      if (!dib.Ok()) return;
      StretchDIBits(hdc_, a.x, a.y, b.x - a.x, b.y - a.y, f.I(6), f.I(7), f.I(8), f.I(9), dib.Bits(), dib.Info(),
                    usage, f.U(15));
      return;
    }
    case EMR_SETDIBITSTODEVICE: {
      if (!f.Has(17)) return;
      POINT a = Map(f.I(4), f.I(5));
      UINT usage = f.U(14) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
      RecordDib dib(rec, size, f.U(10), f.U(11), f.U(12), f.U(13), usage);
      // The sizes are passed on as unsigned, where a negative one would become huge.
      if (!dib.Ok() || f.I(8) < 0 || f.I(9) < 0) return;
      // The corner alone is mapped. The size is in pixels and stays unscaled, since
      // SetDIBitsToDevice copies pixel for pixel.
      SetDIBitsToDevice(hdc_, a.x, a.y, f.U(8), f.U(9), f.I(6), f.I(7), 0, UINT(dib.Height()), dib.Bits(),
                        dib.Info(), usage);
      return;
    }
    case EMR_EXTTEXTOUTW: case EMR_EXTTEXTOUTA:
      Text(rec, type, size);
      return;
    default:
      return;  // records this layer does not draw are skipped
  }
}

// Walks the records after the header: each must be at least 8 bytes, a
// multiple of 4 and lie inside the bytes; a record of size 0 or one that
// runs past the end stops the walk (false). EMR_EOF ends it (true).
template <class Visit>
bool WalkRecords(const std::vector<uint8_t>& bytes, Visit visit) {
  // Starts at byte 0, so visit sees the header record first. It returns true for empty bytes, for
  // bytes that end without EMR_EOF and when visit stops the walk, so a caller that must know about
  // a stop keeps its own flag.
  const uint8_t* p = bytes.data();
  const size_t size = bytes.size();
  size_t at = 0;
  while (at < size) {
    uint32_t type = 0, length = 0;
    if (!Read32(p, size, at, &type) || !Read32(p, size, at + 4, &length)) return false;
    // The minimum of 8 also guarantees progress, as a length of 0 would repeat the same record for
    // ever. Comparing with size - at avoids overflow in at + length.
    if (length < 8 || length % 4 != 0 || length > size - at) return false;
    if (!visit(p + at, type, length)) return true;
    if (type == EMR_EOF) return true;
    at += length;
  }
  return true;
}

// The player whose records are running on this thread. It lets PlayEnhMetaFileRecord, called from
// an enumeration callback, find the frame map and objects that its parameters do not carry.
thread_local EmfPlayer* t_enumPlayer = nullptr;

// Shared by playing and enumerating. With proc, the records go to the callback, header included,
// and are drawn if it passes them to PlayEnhMetaFileRecord. Without proc they go straight to Play,
// except the header. A null hdc with proc enumerates without drawing.
BOOL PlayAll(HDC hdc, HENHMETAFILE hmf, const RECT* lprect, ENHMFENUMPROC proc, LPVOID param) {
  auto emf = LookupEnhMetaFile(hmf);
  if (!emf) return FALSE;
  if (!lprect && !proc) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::vector<uint8_t> bytes = emf->bytes;  // the object may go while its records play
  RECT whole = lprect ? *lprect : RECT{0, 0, 0, 0};
  EmfPlayer player(hdc, bytes.data(), bytes.size());
  bool drawing = hdc && player.Begin(whole);
  if (hdc && !drawing) return FALSE;
  // Remembered because a callback may play another metafile; after that inner run the outer player
  // must be current again.
  EmfPlayer* outer = t_enumPlayer;
  t_enumPlayer = drawing ? &player : nullptr;
  bool stopped = false;
  bool whole_ok = WalkRecords(bytes, [&](const uint8_t* rec, uint32_t type, uint32_t length) {
    if (proc) {
      int n = int(player.objects.handles.size());
      if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(player.objects.handles.data()),
                reinterpret_cast<const ENHMETARECORD*>(rec), n, LPARAM(param))) {
        stopped = true;
        return false;
      }
    } else if (type != EMR_HEADER) {
      player.Play(rec, type, length);
    }
    return true;
  });
  t_enumPlayer = outer;
  // Comes before the results are looked at, so the target DC is restored after a broken record or
  // a stopped enumeration too. What was drawn up to then stays.
  if (drawing) player.End();
  if (!whole_ok) return Fail(ERROR_INVALID_DATA, FALSE);
  return stopped ? FALSE : TRUE;
}

}  // namespace

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
  if (!lprect) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return PlayAll(hdc, hmf, lprect, nullptr, nullptr);
}

BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param, const RECT* lpRect) {
  // Enumerating with a DC needs a rectangle to map the frame onto; without a DC none is needed.
  if (!proc || (hdc && !lpRect)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return PlayAll(hdc, hmf, lpRect, proc, param);
}

BOOL PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE pht, const ENHMETARECORD* pmr, UINT cht) {
  // Play is given nSize as the record's length, so the rules of WalkRecords for short and uneven
  // sizes are applied here as well.
  if (!pmr || pmr->nSize < 8 || pmr->nSize % 4) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  EmfPlayer* player = t_enumPlayer;
  // Outside an enumeration there is no frame to map onto: nothing to play.
  if (!player || reinterpret_cast<HGDIOBJ*>(pht) != player->objects.handles.data() || cht != player->objects.handles.size())
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  (void)hdc;
  // The header has nothing to draw and counts as played. Drawing goes to the DC the enumeration
  // began with.
  if (pmr->iType != EMR_HEADER)
    player->Play(reinterpret_cast<const uint8_t*>(pmr), pmr->iType, pmr->nSize);
  return TRUE;
}

UINT GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, LPBYTE lpData) {
  auto emf = LookupEnhMetaFile(hEMF);
  if (!emf) return 0;
  // A null buffer asks for the size needed. A buffer that is too small gets nothing, as part of a
  // metafile would be of no use.
  if (!lpData) return UINT(emf->bytes.size());
  if (nSize < emf->bytes.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, 0u);
  std::memcpy(lpData, emf->bytes.data(), emf->bytes.size());
  return UINT(emf->bytes.size());
}

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  if (!pb || nSize == 0) return Fail(ERROR_INVALID_PARAMETER, HENHMETAFILE(0));
  // A copy, so the caller's buffer may be freed afterwards and CheckEnhMetaBytes can cut off
  // surplus bytes.
  std::vector<uint8_t> bytes(pb, pb + nSize);
  if (!CheckEnhMetaBytes(&bytes)) return 0;
  return RegisterEnhMetaFile(std::move(bytes));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader) {
  auto emf = LookupEnhMetaFile(hemf);
  if (!emf) return 0;
  uint32_t headerSize = 0;
  Read32(emf->bytes.data(), emf->bytes.size(), 4, &headerSize);
  UINT n = std::min<UINT>(headerSize, UINT(sizeof(ENHMETAHEADER)));
  if (!lpEnhMetaHeader) return n;
  UINT copy = std::min(n, nSize);
  // Clears the part of the caller's buffer that the structure covers before copying, so fields an
  // older, shorter header lacks read as 0: an 88-byte header in a 100-byte buffer returns 88, and
  // the last 12 bytes are 0.
  std::memset(lpEnhMetaHeader, 0, std::min<UINT>(nSize, UINT(sizeof(ENHMETAHEADER))));
  std::memcpy(lpEnhMetaHeader, emf->bytes.data(), copy);
  return copy;
}

UINT GetEnhMetaFileDescriptionW(HENHMETAFILE hemf, UINT cchBuffer, LPWSTR lpDescription) {
  auto emf = LookupEnhMetaFile(hemf);
  if (!emf) return GDI_ERROR;
  const uint8_t* p = emf->bytes.data();
  size_t size = emf->bytes.size();
  uint32_t n = 0, off = 0;
  Read32(p, size, 60, &n);
  Read32(p, size, 64, &off);
  // The count is in 16-bit characters and the offset in bytes. A description that does not lie
  // inside the bytes is treated like a missing one.
  if (n == 0 || off > size || size_t(n) * 2 > size - off) return 0;
  if (!lpDescription) return n;
  // A shorter buffer gets the first cchBuffer characters, with no terminator added.
  UINT copy = std::min<UINT>(n, cchBuffer);
  std::memcpy(lpDescription, p + off, size_t(copy) * 2);
  return copy;
}

UINT GetEnhMetaFileDescriptionA(HENHMETAFILE hemf, UINT cchBuffer, LPSTR lpDescription) {
  // The first call asks for the length and the second fetches the text. The results 0 and
  // GDI_ERROR pass straight through, before n is used as a size.
  UINT n = GetEnhMetaFileDescriptionW(hemf, 0, nullptr);
  if (n == 0 || n == GDI_ERROR) return n;
  std::vector<WCHAR> w(n);
  GetEnhMetaFileDescriptionW(hemf, n, w.data());
  if (!lpDescription) return n;
  UINT copy = std::min(n, cchBuffer);
  // Skipped for a length of 0, which WideCharToMultiByte refuses.
  if (copy) WideCharToMultiByte(CP_ACP, 0, w.data(), int(copy), lpDescription, int(copy), nullptr, nullptr);
  return copy;
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE hEnh, LPCSTR lpFileName) {
  auto emf = LookupEnhMetaFile(hEnh);
  if (!emf) return 0;
  std::vector<uint8_t> bytes = emf->bytes;
  // Without a name the copy stays in memory. If the file cannot be written, no handle is made.
  if (lpFileName && !WriteWholeFile(lpFileName, bytes)) return 0;
  return RegisterEnhMetaFile(std::move(bytes));
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hEnh, LPCWSTR lpFileName) {
  std::string name = NarrowPath(lpFileName);
  // The null test is on the caller's pointer, so that no name still means a copy in memory rather
  // than a file with an empty name.
  return CopyEnhMetaFileA(hEnh, lpFileName ? name.c_str() : nullptr);
}

HENHMETAFILE GetEnhMetaFileA(LPCSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER, HENHMETAFILE(0));
  std::vector<uint8_t> bytes;
  // The bytes get the same checks as those given to SetEnhMetaFileBits. The object keeps them in
  // memory, so the file is not needed afterwards.
  if (!ReadWholeFile(lpName, &bytes) || !CheckEnhMetaBytes(&bytes)) return 0;
  return RegisterEnhMetaFile(std::move(bytes));
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER, HENHMETAFILE(0));
  // The narrowed name is a temporary that lives until the call returns, which is long enough for
  // its c_str().
  return GetEnhMetaFileA(NarrowPath(lpName).c_str());
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hmf) {
  // Looked up first so that a handle of another kind is refused and not unregistered. A playback
  // in progress goes on, as PlayAll works on its own copy of the bytes.
  if (!LookupEnhMetaFile(hmf)) return FALSE;
  return UnregisterHandle(hmf) ? TRUE : FALSE;
}

}  // extern "C"
