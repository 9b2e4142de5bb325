// Windows metafiles: the recorder that turns each call's enhanced-metafile
// record into 16-bit records, the player, and the conversions between the
// two forms.
//
// The 16-bit form has an object table whose slots are taken lowest first
// when an object is made; the recorder keeps the map from the enhanced
// slots (and stock objects, made once when first selected) to those slots.
// Regions have no record here: region fills become pattern blits of the
// region's rectangles.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <cstring>
#include <mutex>

#include "../LastError.h"
#include "DibFormat.h"
#include "Metafiles.h"
#include "PlayerObjects.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// Clamps where a plain cast would wrap: 40000 becomes 32767, not -25536, so a far coordinate stays
// on its own side.
int16_t Short(int32_t v) { return int16_t(std::max(-32768, std::min(32767, v))); }
// The extent from one 32-bit coordinate to another, clamped as Short does;
// taken in 64 bits, since far-apart coordinates of a record overflow 32.
int16_t ShortSpan(int32_t from, int32_t to) {
  // From -2000000000 to 2000000000 is 4000000000, which only the 64-bit subtraction can hold; the
  // result is then 32767.
  return int16_t(std::max<int64_t>(-32768, std::min<int64_t>(32767, int64_t(to) - from)));
}

// Add() takes one enhanced record at a time, points rec_ at it for the short field readers below,
// and appends its 16-bit counterpart to body_ through Emit(). Bytes() later wraps body_ in a
// header and an end record. The field readers work only while Add() runs.
class WmfRecorder : public MetaRecorder {
 public:
  void Add(DeviceContext& dc, const std::vector<uint8_t>& record, const RECT*) override;
  std::vector<uint8_t> Bytes() const;
  std::string fileName;  // CreateMetaFile's file, empty in memory
  // Public because WmfRecorderWindow adds its two records from outside the class.
  void Emit(uint16_t function, const std::vector<uint16_t>& words, const std::vector<uint8_t>& tail = {});

 private:
  // Field i sits at byte 8 + 4 * i, past the record's type and size: F(0) is at byte 8 and F(4) at
  // byte 24.
  uint32_t F(size_t i) const {
    uint32_t v = 0;
    Read32(rec_->data(), rec_->size(), 8 + 4 * i, &v);
    return v;
  }
  int32_t I(size_t i) const { return int32_t(F(i)); }
  bool Has(size_t n) const { return rec_->size() >= 8 + 4 * n; }
  // A coordinate field as a parameter word, clamped and not cut. Flags, counts and colours use F()
  // with a cast instead, which keeps their low bits.
  uint16_t W(size_t i) const { return uint16_t(Short(I(i))); }
  uint16_t TakeWmfSlot();
  // The 16-bit slot for an enhanced index (a stock object is made first).
  bool SlotOf(uint32_t index, uint16_t* slot);
  // For an object of the enhanced table: emits the creation record and notes which 16-bit slot the
  // object gets.
  void Create(uint32_t emfSlot, uint16_t function, const std::vector<uint16_t>& words,
              const std::vector<uint8_t>& tail = {});
  void CreateStock(int stock, uint16_t* slot);
  void RegionBlits(const uint8_t* data, uint32_t count, uint32_t rop);
  // A clip region (device units) as a region object selected as the clip.
  void ClipRegion(DeviceContext& dc, const std::vector<uint8_t>& record);
  void Dib(std::vector<uint8_t>* out, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) const;

  // The records so far, without header and end record.
  std::vector<uint8_t> body_;
  // In words. It starts at 3 because the end record, which Bytes() adds without Emit(), is that
  // long.
  uint32_t maxRecord_ = 3;
  // Which 16-bit slots are taken. Freed slots are reused and the vector isn't shrunk, so its size
  // is the table size the header must announce.
  std::vector<bool> wmfUsed_;
  std::map<uint32_t, uint16_t> slots_;  // enhanced index -> 16-bit slot
  // White is the brush a new DC starts with. EMR_FILLRGN needs this index to select the earlier
  // brush again after its own.
  uint32_t brushIndex_ = ENHMETA_STOCK_OBJECT | WHITE_BRUSH;  // the brush selected now
  // An enhanced index doesn't tell its object's kind, so EMR_SELECTOBJECT looks here to see
  // whether the selected brush changes.
  std::set<uint32_t> brushSlots_;  // enhanced slots that hold brushes
  // Borrowed from the caller of Add() and null between calls.
  const std::vector<uint8_t>* rec_ = nullptr;
};

// Low byte first: 0x0102 is stored as 02 01.
void PutWord(std::vector<uint8_t>& b, uint16_t w) {
  b.push_back(uint8_t(w));
  b.push_back(uint8_t(w >> 8));
}

void WmfRecorder::Emit(uint16_t function, const std::vector<uint16_t>& words, const std::vector<uint8_t>& tail) {
  // The size counts words and includes the three of size and function. With 4 parameter words and
  // a tail of 5 bytes it is 3 + 4 + 3 = 10.
  uint32_t size = uint32_t(3 + words.size() + (tail.size() + 1) / 2);
  PutWord(body_, uint16_t(size));
  PutWord(body_, uint16_t(size >> 16));
  PutWord(body_, function);
  for (uint16_t w : words) PutWord(body_, w);
  body_.insert(body_.end(), tail.begin(), tail.end());
  // Records must end on a word boundary, and the size above has already counted this byte.
  if (tail.size() % 2) body_.push_back(0);
  maxRecord_ = std::max(maxRecord_, size);
}

std::vector<uint8_t> WmfRecorder::Bytes() const {
  std::vector<uint8_t> out;
  // In words: 9 for the header, then the body, then 3 for the end record. A body of 20 bytes gives
  // 9 + 10 + 3 = 22.
  uint32_t total = 9 + uint32_t(body_.size() / 2) + 3;
  // CloseMetaFile overwrites this word's low byte when the metafile goes to disk.
  PutWord(out, 1);  // in memory
  PutWord(out, 9);
  PutWord(out, 0x300);
  PutWord(out, uint16_t(total));
  PutWord(out, uint16_t(total >> 16));
  // The player sizes its object table from this word, so it must cover the highest slot in use at
  // any time.
  PutWord(out, uint16_t(wmfUsed_.size()));
  PutWord(out, uint16_t(maxRecord_));
  PutWord(out, uint16_t(maxRecord_ >> 16));
  PutWord(out, 0);
  out.insert(out.end(), body_.begin(), body_.end());
  // The end record: a size of 3 words and function 0, where WalkWmf stops.
  PutWord(out, 3);
  PutWord(out, 0);
  PutWord(out, 0);
  return out;
}

// Creation records don't name their slot: the player puts each object in the lowest free one, so
// the recorder has to choose likewise. With slots 0, 1 and 2 taken and 1 freed, the next object
// gets 1 and the one after it 3.
uint16_t WmfRecorder::TakeWmfSlot() {
  for (size_t i = 0; i < wmfUsed_.size(); ++i)
    if (!wmfUsed_[i]) {
      wmfUsed_[i] = true;
      return uint16_t(i);
    }
  wmfUsed_.push_back(true);
  return uint16_t(wmfUsed_.size() - 1);
}

void WmfRecorder::Create(uint32_t emfSlot, uint16_t function, const std::vector<uint16_t>& words,
                         const std::vector<uint8_t>& tail) {
  // One creation record and one slot taken belong together; doing either alone would shift the
  // slot numbers of later objects against the player's.
  Emit(function, words, tail);
  slots_[emfSlot] = TakeWmfSlot();
}

// Low word first, as WmfRecord::U32 reads it back: 0x00112233 becomes 0x2233, 0x0011.
std::vector<uint16_t> Color(COLORREF c) { return {uint16_t(c), uint16_t(c >> 16)}; }

std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A LOGPALETTE as words: version 0x300, the count, two words an entry.
std::vector<uint16_t> PaletteWords(const PALETTEENTRY* entries, size_t count) {
  std::vector<uint16_t> words{0x300, uint16_t(count)};
  for (size_t i = 0; i < count; ++i) {
    // The red value goes in the low byte, so in the file the bytes run red, green, blue, flags.
    words.push_back(uint16_t(entries[i].peRed | (entries[i].peGreen << 8)));
    words.push_back(uint16_t(entries[i].peBlue | (entries[i].peFlags << 8)));
  }
  return words;
}

// A region object: the header words (no chain, type 6, object count, size
// in bytes, scan count, the widest scan's x values, the box), then a scan
// for each band of rectangles: count, top, bottom, left-right pairs, count.
std::vector<uint16_t> RegionWords(const std::vector<RECT>& rects) {
  // The rectangles have to come in bands, top down, as GetRegionData lists them; only neighbours
  // with equal top and bottom are gathered into one scan.
  std::vector<uint16_t> scans;
  size_t scanCount = 0, widest = 0;
  RECT box{0, 0, 0, 0};
  for (size_t i = 0; i < rects.size();) {
    size_t j = i;
    while (j < rects.size() && rects[j].top == rects[i].top && rects[j].bottom == rects[i].bottom) ++j;
    // This counts x values, not rectangles: a band of 3 rectangles has 6.
    const uint16_t count = uint16_t(2 * (j - i));
    scans.push_back(count);
    scans.push_back(uint16_t(Short(rects[i].top)));
    scans.push_back(uint16_t(Short(rects[i].bottom)));
    for (size_t k = i; k < j; ++k) {
      scans.push_back(uint16_t(Short(rects[k].left)));
      scans.push_back(uint16_t(Short(rects[k].right)));
    }
    scans.push_back(count);
    widest = std::max<size_t>(widest, count);
    ++scanCount;
    i = j;
  }
  // The box grows from the first rectangle. Starting from zeros would pull the origin into it;
  // with no rectangles it stays zero.
  if (!rects.empty()) {
    box = rects.front();
    for (const RECT& r : rects) {
      box.left = std::min(box.left, r.left), box.top = std::min(box.top, r.top);
      box.right = std::max(box.right, r.right), box.bottom = std::max(box.bottom, r.bottom);
    }
  }
  // The 22 bytes are the 11 words of this header. A region of one rectangle has one scan of 3 + 2
  // + 1 = 6 words, so its size is 22 + 12 = 34, with scan count 1 and widest 2.
  std::vector<uint16_t> words{0, 6, 0, 0, uint16_t(22 + 2 * scans.size()), uint16_t(scanCount), uint16_t(widest),
                              uint16_t(Short(box.left)), uint16_t(Short(box.top)), uint16_t(Short(box.right)),
                              uint16_t(Short(box.bottom))};
  words.insert(words.end(), scans.begin(), scans.end());
  return words;
}

std::vector<uint8_t> FontTail(const LOGFONTW& lf, std::vector<uint16_t>* words) {
  *words = {uint16_t(Short(lf.lfHeight)), uint16_t(Short(lf.lfWidth)), uint16_t(Short(lf.lfEscapement)),
            uint16_t(Short(lf.lfOrientation)), uint16_t(Short(lf.lfWeight))};
  // The order is that of the record, which the player reads back by position: five words, these 8
  // bytes (4 words), then the face name from word 9.
  std::vector<uint8_t> tail = {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet,
                               lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily};
  char face[LF_FACESIZE] = {};
  WCHAR w[LF_FACESIZE] = {};
  std::memcpy(w, lf.lfFaceName, sizeof w);
  // Makes sure the name ends before it is converted with length -1, which reads up to the
  // terminator.
  w[LF_FACESIZE - 1] = 0;
  WideCharToMultiByte(CP_ACP, 0, w, -1, face, LF_FACESIZE - 1, nullptr, nullptr);
  // The face goes out at its full fixed length, padding included, so font records have the same
  // size whatever the name.
  tail.insert(tail.end(), face, face + LF_FACESIZE);
  return tail;
}

// Reads the stock object's description and creates an equal object in the metafile. For a kind
// without a creation record *slot is left alone, which is how SlotOf notices the failure.
void WmfRecorder::CreateStock(int stock, uint16_t* slot) {
  HGDIOBJ o = GetStockObject(stock);
  uint32_t index = ENHMETA_STOCK_OBJECT | uint32_t(stock);
  switch (GetObjectType(o)) {
    case OBJ_PEN: {
      LOGPEN lp{};
      GetObjectA(o, sizeof lp, &lp);
      // The width is a POINT of which only x counts; the 0 fills the place of y.
      Create(index, META_CREATEPENINDIRECT, Join({uint16_t(lp.lopnStyle), uint16_t(Short(lp.lopnWidth.x)), 0}, Color(lp.lopnColor)));
      break;
    }
    case OBJ_BRUSH: {
      LOGBRUSH lb{};
      GetObjectA(o, sizeof lb, &lb);
      Create(index, META_CREATEBRUSHINDIRECT, Join(Join({uint16_t(lb.lbStyle)}, Color(lb.lbColor)), {uint16_t(lb.lbHatch)}));
      break;
    }
    case OBJ_FONT: {
      LOGFONTW lf{};
      GetObjectW(o, sizeof lf, &lf);
      std::vector<uint16_t> words;
      std::vector<uint8_t> tail = FontTail(lf, &words);
      Create(index, META_CREATEFONTINDIRECT, words, tail);
      break;
    }
    case OBJ_PAL: {
      PALETTEENTRY entries[256];
      UINT count = GetPaletteEntries(HPALETTE(o), 0, 256, entries);
      // Only the entries GetPaletteEntries returned are written, so the unset rest of the array
      // isn't touched.
      Create(index, META_CREATEPALETTE, PaletteWords(entries, count));
      break;
    }
    default:
      return;
  }
  *slot = slots_[index];
}

// A stock object has no creation record of its own in the enhanced form, so its first use emits
// one here and later uses find it in slots_. An unknown ordinary index fails, and the caller
// leaves its record out.
bool WmfRecorder::SlotOf(uint32_t index, uint16_t* slot) {
  auto it = slots_.find(index);
  if (it != slots_.end()) {
    *slot = it->second;
    return true;
  }
  if (!(index & ENHMETA_STOCK_OBJECT)) return false;
  uint32_t stock = index & ~ENHMETA_STOCK_OBJECT;
  // Limits the number to the stock range before it is passed to GetStockObject.
  if (stock > DC_PEN) return false;
  *slot = 0xFFFF;
  CreateStock(int(stock), slot);
  return *slot != 0xFFFF;
}

// An enhanced record may hold the DIB's header and its pixels at separate places; the 16-bit form
// wants them packed one after the other.
void WmfRecorder::Dib(std::vector<uint8_t>* out, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                      uint32_t cbBits) const {
  const std::vector<uint8_t>& r = *rec_;
  // Each length is compared with what is left after its offset, because offset plus length could
  // wrap in 32 bits. On a mismatch `out` stays as it was, and the caller emits its record without
  // a bitmap.
  if (offBmi > r.size() || cbBmi > r.size() - offBmi || offBits > r.size() || cbBits > r.size() - offBits) return;
  out->insert(out->end(), r.begin() + offBmi, r.begin() + offBmi + cbBmi);
  out->insert(out->end(), r.begin() + offBits, r.begin() + offBits + cbBits);
}

// The data is a RGNDATA: a 32-byte header with the rectangle count at byte 8, then 16 bytes for
// each rectangle.
void WmfRecorder::RegionBlits(const uint8_t* data, uint32_t count, uint32_t rop) {
  uint32_t n = 0;
  // The length test has to come before count - 32, which would wrap for a shorter block. Dividing
  // the room by 16 avoids multiplying the untrusted n.
  if (!Read32(data, count, 8, &n) || count < 32 || n > (count - 32) / 16) return;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t l = 0, t = 0, r = 0, b = 0;
    Read32(data, count, 32 + 16 * size_t(i), &l);
    Read32(data, count, 36 + 16 * size_t(i), &t);
    Read32(data, count, 40 + 16 * size_t(i), &r);
    Read32(data, count, 44 + 16 * size_t(i), &b);
    // Width and height are taken from the unclamped edges. The rectangle (10, 20)-(110, 70) gives
    // height 50, width 100, top 20, left 10 after the two words of the operation.
    Emit(META_PATBLT, {uint16_t(rop), uint16_t(rop >> 16), uint16_t(ShortSpan(int32_t(t), int32_t(b))),
                       uint16_t(ShortSpan(int32_t(l), int32_t(r))), uint16_t(Short(int32_t(t))), uint16_t(Short(int32_t(l)))});
  }
}

// Rectangles of a region, as it lists them (bands top down).
std::vector<RECT> RectsOf(HRGN region) {
  std::vector<RECT> rects;
  // Asked without a buffer, GetRegionData returns the size needed; the second call must then
  // return that same size. A failure gives an empty list.
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<uint8_t> data(size);
  if (size < sizeof(RGNDATAHEADER) || GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size)
    return rects;
  const RGNDATAHEADER* h = reinterpret_cast<const RGNDATAHEADER*>(data.data());
  rects.resize(h->nCount);
  if (h->nCount) std::memcpy(rects.data(), data.data() + sizeof(RGNDATAHEADER), h->nCount * sizeof(RECT));
  return rects;
}

void WmfRecorder::ClipRegion(DeviceContext& dc, const std::vector<uint8_t>& record) {
  // The 16-bit form can only select a region as the whole clip: a copy, or
  // for RGN_AND the meet with the clip the DC has now. The other modes and
  // the null region have no 16-bit form and are left out.
  const uint32_t count = F(0), mode = F(1);
  // Type, size, count and mode take 16 bytes, and the region data follows them.
  if (record.size() < 16 || count == 0 || count > record.size() - 16) return;
  if (mode != RGN_COPY && mode != RGN_AND) return;
  // The region handles made in this method belong to it, so each is deleted once used.
  HRGN device = ExtCreateRegion(nullptr, count, reinterpret_cast<const RGNDATA*>(record.data() + 16));
  if (!device) return;
  if (mode == RGN_AND) {
    HRGN current = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only if the DC has a clip region. Without one, meeting it with the new
    // region gives the new region itself.
    if (GetClipRgn(dc.handle, current) == 1) CombineRgn(device, device, current, RGN_AND);
    DeleteObject(current);
  }
  // Device pixels to the picture's logical units, then banded anew (an axis
  // the mapping turns over turns the bands round).
  std::vector<RECT> logical;
  for (const RECT& r : RectsOf(device)) {
    POINT a = dc.ToLogical(POINT{r.left, r.top}), b = dc.ToLogical(POINT{r.right, r.bottom});
    logical.push_back(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  }
  DeleteObject(device);
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + logical.size() * sizeof(RECT));
  RGNDATAHEADER* h = reinterpret_cast<RGNDATAHEADER*>(data.data());
  h->dwSize = sizeof(RGNDATAHEADER);
  h->iType = RDH_RECTANGLES;
  h->nCount = DWORD(logical.size());
  h->nRgnSize = DWORD(logical.size() * sizeof(RECT));
  if (!logical.empty()) std::memcpy(data.data() + sizeof(RGNDATAHEADER), logical.data(), h->nRgnSize);
  // Making a region from the converted rectangles and reading it back yields them sorted in bands,
  // which RegionWords relies on.
  HRGN banded = ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
  if (!banded) return;
  std::vector<uint16_t> words = RegionWords(RectsOf(banded));
  DeleteObject(banded);
  Emit(META_CREATEREGION, words);
  // Taken after the creation record so that it matches the slot the player fills. The region gets
  // no entry in slots_, since no enhanced index stands for it.
  const uint16_t slot = TakeWmfSlot();
  Emit(META_SELECTCLIPREGION, {slot});
  // The player's SelectClip works on a region derived from this one, so the object isn't needed
  // after the selection and its slot can be used again at once.
  Emit(META_DELETEOBJECT, {slot});
  wmfUsed_[slot] = false;
}

// The ternary code that does to P and D what a binary raster operation does.
uint32_t Rop3OfRop2(int rop2) {
  // Bit number P * 4 + S * 2 + D of a ternary code is the result for those inputs. S plays no part
  // here, so bits come in equal pairs. For R2_XORPEN the result is 1 where P and D differ, bits 1,
  // 3, 4 and 6, giving 0x5A, the code in PATINVERT.
  uint32_t code = 0;
  for (int bit = 0; bit < 8; ++bit) {
    uint32_t p = (bit >> 2) & 1, d = bit & 1;
    if (Rop2(rop2, p ? ~0u : 0u, d ? ~0u : 0u) & 1) code |= 1u << bit;
  }
  // The code belongs in the third byte of a raster operation; the low word stays 0.
  return code << 16;
}

// Translates one enhanced record into none, one or several 16-bit ones. Most parameter lists run
// backwards: the last argument of the drawing call comes first, so y stands before x. Some cases
// read dc.state, so the DC must still hold the state from before the recorded call.
void WmfRecorder::Add(DeviceContext& dc, const std::vector<uint8_t>& record, const RECT*) {
  rec_ = &record;
  uint32_t type = 0;
  Read32(record.data(), record.size(), 0, &type);
  switch (type) {
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO: {
      // Fields 0 to 3 are the bounds, which the 16-bit form doesn't carry. Field 4 is the point
      // count, and the points start at field 5.
      uint32_t n = F(4);
      std::vector<uint16_t> w;
      // There is no 16-bit "polyline to", so the current position becomes the line's first point:
      // 2 points are recorded as 3.
      if (type == EMR_POLYLINETO) {
        w.push_back(uint16_t(n + 1));
        w.push_back(uint16_t(Short(dc.state.currentPosition.x)));
        w.push_back(uint16_t(Short(dc.state.currentPosition.y)));
      } else {
        w.push_back(uint16_t(n));
      }
      for (uint32_t i = 0; i < n; ++i) {
        w.push_back(W(5 + 2 * i));
        w.push_back(W(6 + 2 * i));
      }
      Emit(type == EMR_POLYGON ? META_POLYGON : META_POLYLINE, w);
      // META_POLYLINE leaves the current position alone, so it is moved to the last point. With n
      // = 2 that point is in fields 7 and 8, written y first.
      if (type == EMR_POLYLINETO && n) Emit(META_MOVETO, {W(6 + 2 * (n - 1)), W(5 + 2 * (n - 1))});
      break;
    }
    case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE: {
      uint32_t polys = F(4), total = F(5);
      // The points follow the bounds, the two totals and one count per polygon: with 2 polygons
      // the counts are fields 6 and 7, and the points start at field 8.
      const size_t pts = 6 + polys;
      if (type == EMR_POLYPOLYGON) {
        std::vector<uint16_t> w{uint16_t(polys)};
        for (uint32_t i = 0; i < polys; ++i) w.push_back(uint16_t(F(6 + i)));
        for (uint32_t i = 0; i < total; ++i) {
          w.push_back(W(pts + 2 * i));
          w.push_back(W(pts + 2 * i + 1));
        }
        Emit(META_POLYPOLYGON, w);
      } else {
        // There is no record for several polylines at once, so each becomes its own. `at` isn't
        // reset between them, because the points of all of them form one run.
        size_t at = 0;
        for (uint32_t p = 0; p < polys; ++p) {
          uint32_t n = F(6 + p);
          std::vector<uint16_t> w{uint16_t(n)};
          for (uint32_t i = 0; i < n; ++i, ++at) {
            w.push_back(W(pts + 2 * at));
            w.push_back(W(pts + 2 * at + 1));
          }
          Emit(META_POLYLINE, w);
        }
      }
      break;
    }
    case EMR_RECTANGLE: Emit(META_RECTANGLE, {W(3), W(2), W(1), W(0)}); break;
    case EMR_ELLIPSE: Emit(META_ELLIPSE, {W(3), W(2), W(1), W(0)}); break;
    case EMR_ROUNDRECT: Emit(META_ROUNDRECT, {W(5), W(4), W(3), W(2), W(1), W(0)}); break;
    case EMR_ARC: case EMR_PIE: case EMR_CHORD:
      // The 16-bit form runs counter-clockwise only: a clockwise arc is the
      // counter-clockwise one from its end to its start.
      if (dc.state.arcDirection == AD_CLOCKWISE)
        Emit(type == EMR_ARC ? META_ARC : type == EMR_PIE ? META_PIE : META_CHORD,
             {W(5), W(4), W(7), W(6), W(3), W(2), W(1), W(0)});
      else
        Emit(type == EMR_ARC ? META_ARC : type == EMR_PIE ? META_PIE : META_CHORD,
             {W(7), W(6), W(5), W(4), W(3), W(2), W(1), W(0)});
      break;
    case EMR_LINETO: Emit(META_LINETO, {W(1), W(0)}); break;
    case EMR_MOVETOEX: Emit(META_MOVETO, {W(1), W(0)}); break;
    // The colour's two words come first, then y and x.
    case EMR_SETPIXELV: Emit(META_SETPIXEL, Join(Color(F(2)), {W(1), W(0)})); break;
    case EMR_EXTFLOODFILL: Emit(META_EXTFLOODFILL, Join(Join({uint16_t(F(3))}, Color(F(2))), {W(1), W(0)})); break;
    case EMR_SETTEXTCOLOR: Emit(META_SETTEXTCOLOR, Color(F(0))); break;
    case EMR_SETBKCOLOR: Emit(META_SETBKCOLOR, Color(F(0))); break;
    case EMR_SETBKMODE: Emit(META_SETBKMODE, {uint16_t(F(0))}); break;
    case EMR_SETROP2: Emit(META_SETROP2, {uint16_t(F(0))}); break;
    case EMR_SETPOLYFILLMODE: Emit(META_SETPOLYFILLMODE, {uint16_t(F(0))}); break;
    case EMR_SETSTRETCHBLTMODE: Emit(META_SETSTRETCHBLTMODE, {uint16_t(F(0))}); break;
    case EMR_SETTEXTALIGN: Emit(META_SETTEXTALIGN, {uint16_t(F(0))}); break;
    case EMR_SETMAPMODE: Emit(META_SETMAPMODE, {uint16_t(F(0))}); break;
    case EMR_SETWINDOWORGEX: Emit(META_SETWINDOWORG, {W(1), W(0)}); break;
    case EMR_SETWINDOWEXTEX: Emit(META_SETWINDOWEXT, {W(1), W(0)}); break;
    case EMR_SETVIEWPORTORGEX: Emit(META_SETVIEWPORTORG, {W(1), W(0)}); break;
    case EMR_SETVIEWPORTEXTEX: Emit(META_SETVIEWPORTEXT, {W(1), W(0)}); break;
    case EMR_SCALEWINDOWEXTEX: Emit(META_SCALEWINDOWEXT, {W(3), W(2), W(1), W(0)}); break;
    case EMR_SCALEVIEWPORTEXTEX: Emit(META_SCALEVIEWPORTEXT, {W(3), W(2), W(1), W(0)}); break;
    case EMR_SAVEDC: Emit(META_SAVEDC, {}); break;
    case EMR_RESTOREDC: Emit(META_RESTOREDC, {W(0)}); break;
    case EMR_INTERSECTCLIPRECT: Emit(META_INTERSECTCLIPRECT, {W(3), W(2), W(1), W(0)}); break;
    case EMR_EXCLUDECLIPRECT: Emit(META_EXCLUDECLIPRECT, {W(3), W(2), W(1), W(0)}); break;
    case EMR_OFFSETCLIPRGN: Emit(META_OFFSETCLIPRGN, {W(1), W(0)}); break;
    case EMR_SELECTOBJECT: {
      uint16_t slot = 0;
      // An object that got no 16-bit counterpart can't be selected, so the earlier one stays
      // selected.
      if (!SlotOf(F(0), &slot)) break;
      Emit(META_SELECTOBJECT, {slot});
      uint32_t index = F(0);
      // The brush index follows only brushes; selecting a pen or a font must not replace it.
      if ((index & ENHMETA_STOCK_OBJECT) ? GetObjectType(GetStockObject(int(index & 0xFF))) == OBJ_BRUSH
                                         : brushSlots_.count(index) != 0)
        brushIndex_ = index;
      break;
    }
    case EMR_DELETEOBJECT: {
      // An object without a slot was not created in this metafile, so nothing has to be deleted.
      auto it = slots_.find(F(0));
      if (it == slots_.end()) break;
      Emit(META_DELETEOBJECT, {it->second});
      // The slot becomes free just where the player frees its own, which keeps both tables in step
      // for the next creation.
      wmfUsed_[it->second] = false;
      slots_.erase(it);
      brushSlots_.erase(F(0));
      break;
    }
    case EMR_CREATEPEN:
      Create(F(0), META_CREATEPENINDIRECT, Join({uint16_t(F(1)), W(2), 0}, Color(F(4))));
      break;
    // An extended pen is reduced to a simple one: style, width and colour. The cast to 16 bits
    // drops the pen type bits such as PS_GEOMETRIC, and the field before the colour, the brush
    // style, is left out.
    case EMR_EXTCREATEPEN:
      Create(F(0), META_CREATEPENINDIRECT, Join({uint16_t(F(5)), W(6), 0}, Color(F(8))));
      break;
    case EMR_CREATEBRUSHINDIRECT:
      Create(F(0), META_CREATEBRUSHINDIRECT, Join(Join({uint16_t(F(1))}, Color(F(2))), {uint16_t(F(3))}));
      brushSlots_.insert(F(0));
      break;
    case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH: {
      std::vector<uint8_t> dib;
      // Offset and length of the header, then offset and length of the pixels, all counted from
      // the record's start.
      Dib(&dib, F(2), F(3), F(4), F(5));
      // BS_PATTERN marks a monochrome pattern drawn in the DC's text and
      // background colours.
      Create(F(0), META_DIBCREATEPATTERNBRUSH,
             {uint16_t(type == EMR_CREATEMONOBRUSH ? BS_PATTERN : BS_DIBPATTERN), uint16_t(F(1))}, dib);
      brushSlots_.insert(F(0));
      break;
    }
    case EMR_CREATEPALETTE: {
      uint16_t count = 0;
      // The 16-bit entry count is at byte 14, after the version, and the entries begin at byte 16.
      Read16(record.data(), record.size(), 14, &count);
      if (count == 0 || count > (record.size() - 16) / 4) break;
      std::vector<PALETTEENTRY> entries(count);
      std::memcpy(entries.data(), record.data() + 16, size_t(count) * 4);
      Create(F(0), META_CREATEPALETTE, PaletteWords(entries.data(), count));
      break;
    }
    case EMR_SELECTPALETTE: {
      uint16_t slot = 0;
      // Palettes have their own selection record, and the player refuses them in
      // META_SELECTOBJECT.
      if (SlotOf(F(0), &slot)) Emit(META_SELECTPALETTE, {slot});
      break;
    }
    case EMR_REALIZEPALETTE: Emit(META_REALIZEPALETTE, {}); break;
    case EMR_EXTSELECTCLIPRGN: ClipRegion(dc, record); break;
    case EMR_EXTCREATEFONTINDIRECTW: {
      LOGFONTW lf{};
      // The LOGFONTW begins at byte 12, after type, size and object index; a shorter record gives
      // no font.
      if (record.size() < 12 + sizeof lf) break;
      std::memcpy(&lf, record.data() + 12, sizeof lf);
      std::vector<uint16_t> words;
      std::vector<uint8_t> tail = FontTail(lf, &words);
      Create(F(0), META_CREATEFONTINDIRECT, words, tail);
      break;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: {
      uint32_t rop = F(8);
      // Field 20 is the length of the bitmap header. With 0 there is no source, so the call is a
      // pattern blit.
      if (F(20) == 0) {
        Emit(META_PATBLT, {uint16_t(rop), uint16_t(rop >> 16), W(7), W(6), W(5), W(4)});
        break;
      }
      std::vector<uint8_t> dib;
      Dib(&dib, F(19), F(20), F(21), F(22));
      // Plain blits are written as stretching ones too: EMR_BITBLT has no source size, so the
      // destination's serves and the scale is 1.
      uint16_t cx = type == EMR_STRETCHBLT ? W(23) : W(6), cy = type == EMR_STRETCHBLT ? W(24) : W(7);
      Emit(META_DIBSTRETCHBLT, {uint16_t(rop), uint16_t(rop >> 16), cy, cx, W(10), W(9), W(7), W(6), W(5), W(4)}, dib);
      break;
    }
    case EMR_STRETCHDIBITS: {
      uint32_t rop = F(15);
      std::vector<uint8_t> dib;
      Dib(&dib, F(10), F(11), F(12), F(13));
      // The eleven fixed words that the player's META_STRETCHDIB expects before the DIB: the
      // operation in two, the colour usage, then height, width, y and x of the source and the same
      // of the destination.
      Emit(META_STRETCHDIB, {uint16_t(rop), uint16_t(rop >> 16), uint16_t(F(14)), W(9), W(8), W(7), W(6), W(17),
                             W(16), W(5), W(4)},
           dib);
      break;
    }
    case EMR_EXTTEXTOUTW: {
      uint32_t n = F(9), off = F(10), options = F(11), offDx = F(16);
      // The offset is tested first, so the subtraction can't wrap, and the doubled length is taken
      // in size_t.
      if (off > record.size() || size_t(n) * 2 > record.size() - off) break;
      std::vector<WCHAR> wide(n);
      if (n) std::memcpy(wide.data(), record.data() + off, size_t(n) * 2);
      std::vector<uint8_t> text(n + 1, 0);
      // The output may take n bytes at most, as the record's count stands both for the characters
      // and for the spacings that follow.
      if (n) WideCharToMultiByte(CP_ACP, 0, wide.data(), int(n), reinterpret_cast<char*>(text.data()), int(n), nullptr, nullptr);
      text.resize(n);
      // The spacings are words and have to start on a word boundary. A text of 5 characters takes
      // 6 bytes, then 10 bytes of spacings.
      if (n % 2) text.push_back(0);
      // The spacings shrink from 32 to 16 bits each. If they are missing they are left out
      // altogether; the player tells by the record's length.
      if (offDx && offDx <= record.size() && size_t(n) * 4 <= record.size() - offDx)
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t v = 0;
          Read32(record.data(), record.size(), offDx + 4 * size_t(i), &v);
          uint16_t s = uint16_t(Short(int32_t(v)));
          text.push_back(uint8_t(s));
          text.push_back(uint8_t(s >> 8));
        }
      std::vector<uint16_t> w{W(8), W(7), uint16_t(n), uint16_t(options)};
      // The rectangle is present only with one of these two options. The player makes the same
      // test to find where the text starts.
      if (options & (ETO_OPAQUE | ETO_CLIPPED)) w = Join(w, {W(12), W(13), W(14), W(15)});
      Emit(META_EXTTEXTOUT, w, text);
      break;
    }
    case EMR_FILLRGN: case EMR_PAINTRGN: case EMR_INVERTRGN: {
      // The region data follows the bounds and its own length, at byte 28. EMR_FILLRGN has the
      // brush index in between, which moves it to byte 32.
      const size_t at = type == EMR_FILLRGN ? 32 : 28;
      uint32_t count = F(4);
      if (record.size() < at || count > record.size() - at) break;
      const uint8_t* data = record.data() + at;
      if (type == EMR_INVERTRGN) {
        RegionBlits(data, count, DSTINVERT);
      } else if (type == EMR_PAINTRGN) {
        // PaintRgn fills with the selected brush under the DC's binary raster operation, so that
        // operation is turned into the blit's ternary one.
        RegionBlits(data, count, Rop3OfRop2(dc.state.rop2));
      } else {
        uint16_t brush = 0, previous = 0;
        // Both slots are found before either selection is emitted, so the fill's brush isn't
        // selected without a way back to the earlier one.
        if (!SlotOf(F(5), &brush) || !SlotOf(brushIndex_, &previous)) break;
        Emit(META_SELECTOBJECT, {brush});
        RegionBlits(data, count, PATCOPY);
        Emit(META_SELECTOBJECT, {previous});
      }
      break;
    }
    default:
      break;  // no 16-bit form: left out
  }
  // The record belongs to the caller and may be gone after this call. Cases that give up with
  // `break` come through here as well.
  rec_ = nullptr;
}

}  // namespace

// WmfRecorder is private to this source file, so other code holds it as a MetaRecorder and uses
// the two functions below.
std::shared_ptr<MetaRecorder> MakeWmfRecorder() { return std::make_shared<WmfRecorder>(); }

std::vector<uint8_t> WmfRecorderBytes(MetaRecorder& recorder) {
  // The cast isn't checked: the recorder must come from MakeWmfRecorder.
  return static_cast<WmfRecorder&>(recorder).Bytes();
}

// Has to run before anything is drawn into the recorder, because it sets the coordinate window for
// the records that follow. The y value comes first in both.
void WmfRecorderWindow(MetaRecorder& recorder, POINT origin, SIZE extent) {
  WmfRecorder& w = static_cast<WmfRecorder&>(recorder);
  w.Emit(META_SETWINDOWORG, {uint16_t(Short(origin.y)), uint16_t(Short(origin.x))});
  w.Emit(META_SETWINDOWEXT, {uint16_t(Short(extent.cy)), uint16_t(Short(extent.cx))});
}

// Brings the bytes into the form the rest of the code expects: the optional 22-byte placeable
// header is cut off, the standard header is checked, and whatever follows the declared length is
// dropped.
bool CheckMetaBytes(std::vector<uint8_t>* bytes) {
  uint32_t key = 0;
  if (Read32(bytes->data(), bytes->size(), 0, &key) && key == ZK_PLACEABLE_KEY) {
    if (bytes->size() < 22) return Fail(ERROR_INVALID_DATA, false);
    bytes->erase(bytes->begin(), bytes->begin() + 22);
  }
  // Taken only now, since the erase above moves the contents and changes the size.
  const uint8_t* p = bytes->data();
  const size_t size = bytes->size();
  uint16_t type = 0, header = 0, version = 0, lo = 0, hi = 0;
  if (!Read16(p, size, 0, &type) || !Read16(p, size, 2, &header) || !Read16(p, size, 4, &version) ||
      !Read16(p, size, 6, &lo) || !Read16(p, size, 8, &hi) || size < 18)
    return Fail(ERROR_INVALID_DATA, false);
  // Kept in 64 bits because the doubling below could overflow: 0x80000000 words would become 0
  // bytes in 32 bits.
  uint64_t words = uint64_t(lo) | uint64_t(hi) << 16;
  if ((type != 1 && type != 2) || header != 9 || (version != 0x300 && version != 0x100) || words < 9 ||
      words * 2 > size)
    return Fail(ERROR_INVALID_DATA, false);
  // WalkWmf takes the vector's size as the end, so trailing bytes must not be read as records.
  bytes->resize(size_t(words * 2));
  return true;
}

namespace {

// ---- The player ------------------------------------------------------------------

struct WmfRecord {
  // The start of the record, its size words included; the parameters begin 6 bytes further on. It
  // points into the bytes being walked, which must outlive this view.
  const uint8_t* p;
  size_t words;  // parameter words
  int16_t S(size_t i) const {
    uint16_t v = 0;
    // Parameter i is at byte 6 + 2 * i, and the limit given is this record's own end, so a short
    // record doesn't read into the next one.
    Read16(p, 6 + 2 * words, 6 + 2 * i, &v);
    return int16_t(v);
  }
  uint16_t U(size_t i) const { return uint16_t(S(i)); }
  uint32_t U32(size_t i) const { return uint32_t(U(i)) | uint32_t(U(i + 1)) << 16; }
  const uint8_t* Bytes(size_t wordIndex) const { return p + 6 + 2 * wordIndex; }
  // Bytes left from a parameter word to the record's end: with 20 words, 18 bytes remain from word
  // 11. It is 0 for a start past the end, where the subtraction would wrap.
  size_t BytesFrom(size_t wordIndex) const { return wordIndex > words ? 0 : 2 * (words - wordIndex); }
};

// Plays one picture into a DC: Begin(), then Play() for each record, then End(). Begin() saves the
// DC and remembers its clip, and the objects the picture makes live in `objects` until End().
class WmfPlayer {
 public:
  explicit WmfPlayer(HDC hdc) : hdc_(hdc) {}
  ~WmfPlayer() {
    if (originalClip_) DeleteObject(originalClip_);
  }
  void Begin(uint16_t slots) {
    objects.Reset(slots);
    originalClip_ = CreateRectRgn(0, 0, 0, 0);
    // Anything but 1 means there is no clip region to keep to, which is noted as a null handle.
    if (GetClipRgn(hdc_, originalClip_) != 1) {
      DeleteObject(originalClip_);
      originalClip_ = 0;
    }
    // META_RESTOREDC compares with this level, so that a picture can't undo more than it saved.
    level_ = SaveDC(hdc_);
  }
  void End() {
    // The DC is restored first: that takes the picture's pens, brushes and fonts out of it before
    // they are cleared, as GDI objects shouldn't be deleted while selected.
    if (level_ > 0) RestoreDC(hdc_, level_);
    objects.Clear();
  }
  void Play(const WmfRecord& r, uint16_t function);
  PlayerObjects objects;

 private:
  void Store(HGDIOBJ o) { objects.PutLowest(o); }
  // The region of a META_CREATEREGION record in this DC's device pixels.
  HRGN Region(const WmfRecord& r) const;
  // A DIB in a record, copied into a block of its own size.
  HGLOBAL DibBlock(const WmfRecord& r, size_t wordIndex, UINT usage, const BITMAPINFO** info, const void** bits);
  // Selects a picture's clip region (logical units), within the clip the
  // target had; null: back to that clip.
  void SelectClip(HRGN logical);
  HDC hdc_;
  int level_ = 0;
  HRGN originalClip_ = 0;
};

HRGN WmfPlayer::Region(const WmfRecord& r) const {
  // nextInChain, ObjectType, ObjectCount (2 words), RegionSize, ScanCount,
  // maxScan, the box (4 words), then each scan: count, top, bottom, count
  // x values (left-right pairs) and the count again.
  const size_t n = r.words;
  // These are the 11 header words. Of them only the scan count is used; the box and the widest
  // scan aren't relied on.
  if (n < 11) return 0;
  const size_t scans = r.U(5);
  std::vector<RECT> rects;
  size_t at = 11;
  for (size_t i = 0; i < scans; ++i) {
    if (at + 3 > n) return 0;
    const size_t count = r.U(at);
    // The x values come in pairs, so an odd count is refused. The first size test keeps the sum in
    // the second small, and the second also covers the repeated count at the scan's end.
    if (count % 2 || count > n - at - 3 || at + 3 + count + 1 > n) return 0;
    const int top = r.S(at + 1), bottom = r.S(at + 2);
    for (size_t k = 0; k < count; k += 2) {
      const int left = r.S(at + 3 + k), right = r.S(at + 4 + k);
      // Empty or inverted rectangles add nothing to the region and are skipped.
      if (left < right && top < bottom) rects.push_back(RECT{left, top, right, bottom});
    }
    // On to the next scan: with one rectangle, count is 2 and `at` goes from 11 to 17.
    at += 3 + count + 1;
  }
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  RGNDATAHEADER* h = reinterpret_cast<RGNDATAHEADER*>(data.data());
  h->dwSize = sizeof(RGNDATAHEADER);
  h->iType = RDH_RECTANGLES;
  h->nCount = DWORD(rects.size());
  h->nRgnSize = DWORD(rects.size() * sizeof(RECT));
  h->rcBound = RECT{0, 0, 0, 0};
  if (!rects.empty()) std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), h->nRgnSize);
  return ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

void WmfPlayer::SelectClip(HRGN logical) {
  HRGN device = 0;
  if (logical) {
    // Logical units to the DC's device pixels through its mapping.
    // The scale is read over 1000 units, so that extents like 254/96 keep
    // their fraction.
    POINT o{0, 0}, far{1000, 1000};
    LPtoDP(hdc_, &o, 1);
    LPtoDP(hdc_, &far, 1);
    XFORM x{};
    // With 254 units mapped to 96 pixels, 1000 units come to 378 pixels, so the scale is 0.378.
    // Measured over a single unit it would round to 0.
    x.eM11 = FLOAT((far.x - o.x) / 1000.0);
    x.eM22 = FLOAT((far.y - o.y) / 1000.0);
    x.eDx = FLOAT(o.x);
    x.eDy = FLOAT(o.y);
    DWORD size = GetRegionData(logical, 0, nullptr);
    std::vector<uint8_t> data(size);
    if (size && GetRegionData(logical, size, reinterpret_cast<RGNDATA*>(data.data())) == size)
      device = ExtCreateRegion(&x, size, reinterpret_cast<const RGNDATA*>(data.data()));
    // If the region can't be converted, the clip stays as it is.
    if (!device) return;
  }
  // Keeps the picture inside the clip the target had before playing.
  if (device && originalClip_) CombineRgn(device, device, originalClip_, RGN_AND);
  // If both handles are null the clip is removed, which is what the DC had at the start.
  // SelectClipRgn copies the region, so it can be deleted afterwards.
  SelectClipRgn(hdc_, device ? device : originalClip_);
  if (device) DeleteObject(device);
}

// On success the caller owns the block and frees it with FreeBlock; *info and *bits point into it.
// On failure the result is 0 and neither pointer is set.
HGLOBAL WmfPlayer::DibBlock(const WmfRecord& r, size_t wordIndex, UINT usage, const BITMAPINFO** info,
                            const void** bits) {
  size_t n = r.BytesFrom(wordIndex);
  if (n < 12) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, n);
  if (!block) return 0;
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
  std::memcpy(p, r.Bytes(wordIndex), n);
  DibInfo dib;
  size_t bitsBytes = 0;
  // The header and colour table have to fit first, so that subtracting them from n for the pixel
  // test can't wrap.
  if (!ReadDibInfo(p, usage, &dib) || dib.headerSize + dib.tableBytes > n ||
      !DibBitsBytes(dib, UINT(dib.height), &bitsBytes) || bitsBytes > n - dib.headerSize - dib.tableBytes) {
    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
  }
  *info = reinterpret_cast<const BITMAPINFO*>(p);
  *bits = p + dib.headerSize + dib.tableBytes;
  return block;
}

// Takes null, so callers needn't test whether the DIB could be read.
void FreeBlock(HGLOBAL b) {
  if (!b) return;
  GlobalUnlock(b);
  GlobalFree(b);
}

// Replays one record as the matching GDI call. A case compares n with the words it needs before it
// acts, and shorter records are skipped. Parameters run backwards, as the recorder writes them:
// LineTo(10, 20) is stored as 20, 10, so x is S(1) and y is S(0).
void WmfPlayer::Play(const WmfRecord& r, uint16_t function) {
  const size_t n = r.words;
  switch (function) {
    case META_SETBKCOLOR: if (n >= 2) SetBkColor(hdc_, r.U32(0)); return;
    case META_SETTEXTCOLOR: if (n >= 2) SetTextColor(hdc_, r.U32(0)); return;
    case META_SETBKMODE: if (n >= 1) SetBkMode(hdc_, r.S(0)); return;
    case META_SETMAPMODE: if (n >= 1) SetMapMode(hdc_, r.S(0)); return;
    case META_SETROP2: if (n >= 1) SetROP2(hdc_, r.S(0)); return;
    case META_SETPOLYFILLMODE: if (n >= 1) SetPolyFillMode(hdc_, r.S(0)); return;
    case META_SETSTRETCHBLTMODE: if (n >= 1) SetStretchBltMode(hdc_, r.S(0)); return;
    case META_SETTEXTALIGN: if (n >= 1) SetTextAlign(hdc_, r.U(0)); return;
    case META_SETWINDOWORG: if (n >= 2) SetWindowOrgEx(hdc_, r.S(1), r.S(0), nullptr); return;
    case META_SETWINDOWEXT: if (n >= 2) SetWindowExtEx(hdc_, r.S(1), r.S(0), nullptr); return;
    case META_SETVIEWPORTORG: if (n >= 2) SetViewportOrgEx(hdc_, r.S(1), r.S(0), nullptr); return;
    case META_SETVIEWPORTEXT: if (n >= 2) SetViewportExtEx(hdc_, r.S(1), r.S(0), nullptr); return;
    case META_OFFSETWINDOWORG: if (n >= 2) OffsetWindowOrgEx(hdc_, r.S(1), r.S(0), nullptr); return;
    case META_OFFSETVIEWPORTORG: if (n >= 2) OffsetViewportOrgEx(hdc_, r.S(1), r.S(0), nullptr); return;
    case META_SCALEWINDOWEXT: if (n >= 4) ScaleWindowExtEx(hdc_, r.S(3), r.S(2), r.S(1), r.S(0), nullptr); return;
    case META_SCALEVIEWPORTEXT: if (n >= 4) ScaleViewportExtEx(hdc_, r.S(3), r.S(2), r.S(1), r.S(0), nullptr); return;
    case META_LINETO: if (n >= 2) LineTo(hdc_, r.S(1), r.S(0)); return;
    case META_MOVETO: if (n >= 2) MoveToEx(hdc_, r.S(1), r.S(0), nullptr); return;
    case META_EXCLUDECLIPRECT: if (n >= 4) ExcludeClipRect(hdc_, r.S(3), r.S(2), r.S(1), r.S(0)); return;
    case META_INTERSECTCLIPRECT: if (n >= 4) IntersectClipRect(hdc_, r.S(3), r.S(2), r.S(1), r.S(0)); return;
    case META_OFFSETCLIPRGN: if (n >= 2) OffsetClipRgn(hdc_, r.S(1), r.S(0)); return;
    case META_RECTANGLE: if (n >= 4) Rectangle(hdc_, r.S(3), r.S(2), r.S(1), r.S(0)); return;
    case META_ELLIPSE: if (n >= 4) Ellipse(hdc_, r.S(3), r.S(2), r.S(1), r.S(0)); return;
    case META_ROUNDRECT: if (n >= 6) RoundRect(hdc_, r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); return;
    case META_ARC: case META_PIE: case META_CHORD:
      if (n < 8) return;
      if (function == META_ARC) Arc(hdc_, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0));
      if (function == META_PIE) Pie(hdc_, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0));
      if (function == META_CHORD) Chord(hdc_, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0));
      return;
    case META_SETPIXEL: if (n >= 4) SetPixelV(hdc_, r.S(3), r.S(2), r.U32(0)); return;
    case META_FLOODFILL: if (n >= 4) FloodFill(hdc_, r.S(3), r.S(2), r.U32(0)); return;
    case META_EXTFLOODFILL: if (n >= 5) ExtFloodFill(hdc_, r.S(4), r.S(3), r.U32(1), r.U(0)); return;
    case META_PATBLT: if (n >= 6) PatBlt(hdc_, r.S(5), r.S(4), r.S(3), r.S(2), r.U32(0)); return;
    case META_SAVEDC: SaveDC(hdc_); return;
    case META_RESTOREDC:
      if (n >= 1 && r.S(0) < 0) {
        // Never past the level the player saved.
        int levels = SaveDC(hdc_);
        RestoreDC(hdc_, -1);
        if (levels - 1 + r.S(0) >= level_) RestoreDC(hdc_, r.S(0));
      }
      return;
    case META_POLYGON: case META_POLYLINE: {
      // The room is divided, not the count multiplied: after the count word, each point takes two
      // words.
      if (n < 1 || r.U(0) > (n - 1) / 2) return;
      std::vector<POINT> p(r.U(0));
      for (size_t i = 0; i < p.size(); ++i) p[i] = POINT{r.S(1 + 2 * i), r.S(2 + 2 * i)};
      if (p.empty()) return;
      if (function == META_POLYGON) Polygon(hdc_, p.data(), int(p.size()));
      else Polyline(hdc_, p.data(), int(p.size()));
      return;
    }
    case META_POLYPOLYGON: {
      if (n < 1) return;
      size_t polys = r.U(0);
      // Each polygon has a count word, so more polygons than words can't be right. This also
      // bounds the allocation below.
      if (polys == 0 || polys > n - 1) return;
      std::vector<INT> counts(polys);
      size_t total = 0;
      for (size_t i = 0; i < polys; ++i) total += counts[i] = r.U(1 + i);
      // `total` was summed from the picture's own counts, so it is compared with the words left
      // after them before any point is read.
      if (total == 0 || total > (n - 1 - polys) / 2) return;
      std::vector<POINT> p(total);
      for (size_t i = 0; i < total; ++i) p[i] = POINT{r.S(1 + polys + 2 * i), r.S(2 + polys + 2 * i)};
      PolyPolygon(hdc_, p.data(), counts.data(), int(polys));
      return;
    }
    case META_TEXTOUT: {
      if (n < 1) return;
      // The text is padded to whole words and y and x follow it: with 5 characters it takes 3
      // words, so y is word 4 and x is word 5.
      size_t count = r.U(0), textWords = (count + 1) / 2;
      if (n < 1 + textWords + 2) return;
      std::vector<char> s(r.Bytes(1), r.Bytes(1) + count);
      TextOutA(hdc_, r.S(2 + textWords), r.S(1 + textWords), s.data(), int(count));
      return;
    }
    case META_EXTTEXTOUT: {
      if (n < 4) return;
      size_t count = r.U(2);
      UINT options = r.U(3);
      size_t at = 4;
      RECT rc{0, 0, 0, 0};
      if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        if (n < 8) return;
        rc = RECT{r.S(4), r.S(5), r.S(6), r.S(7)};
        // Without a rectangle the text starts at word 4, with one at word 8; `at` also tells the
        // call below whether to pass it.
        at = 8;
      }
      size_t textWords = (count + 1) / 2;
      if (n < at + textWords) return;
      std::vector<char> s(r.Bytes(at), r.Bytes(at) + count);
      std::vector<INT> dx;
      // Spacings are used only if there is one for each character; otherwise the font's own widths
      // apply.
      if (n >= at + textWords + count)
        for (size_t i = 0; i < count; ++i) dx.push_back(r.S(at + textWords + i));
      ExtTextOutA(hdc_, r.S(1), r.S(0), options, at == 8 ? &rc : nullptr, s.data(), UINT(count),
                  dx.empty() ? nullptr : dx.data());
      return;
    }
    case META_SELECTOBJECT:
      // Palettes are selected by their own record.
      if (n >= 1 && GetObjectType(objects.At(r.U(0))) != OBJ_PAL) PlayerObjects::SelectInto(hdc_, objects.At(r.U(0)));
      return;
    case META_SELECTPALETTE:
      if (n >= 1 && GetObjectType(objects.At(r.U(0))) == OBJ_PAL) PlayerObjects::SelectInto(hdc_, objects.At(r.U(0)));
      return;
    case META_REALIZEPALETTE:
      RealizePalette(hdc_);
      return;
    case META_DELETEOBJECT:
      if (n >= 1) objects.Delete(r.U(0));
      return;
    case META_CREATEPALETTE: {
      // A LOGPALETTE: version, count, then four bytes an entry.
      if (n < 2 || r.U(1) == 0 || r.U(1) > 256 || r.U(1) > (n - 2) / 2) {
        Store(CreateSolidBrush(0));  // a damaged object still takes its slot
        return;
      }
      // Version and count take 4 bytes and each entry 4 more. The test above has made sure that
      // the record holds them.
      std::vector<uint8_t> pal(4 + 4 * size_t(r.U(1)));
      std::memcpy(pal.data(), r.Bytes(0), pal.size());
      HPALETTE made = CreatePalette(reinterpret_cast<const LOGPALETTE*>(pal.data()));
      Store(made ? HGDIOBJ(made) : HGDIOBJ(CreateSolidBrush(0)));
      return;
    }
    case META_CREATEREGION: {
      HRGN made = Region(r);
      // The brush holds the slot if the region is malformed, so later objects keep their numbers.
      // The region records test the object's kind and pass over it.
      Store(made ? HGDIOBJ(made) : HGDIOBJ(CreateSolidBrush(0)));
      return;
    }
    case META_SELECTCLIPREGION: {
      // A slot without a region gives the target's own clip back.
      if (n < 1) return;
      HGDIOBJ o = objects.At(r.U(0));
      SelectClip(GetObjectType(o) == OBJ_REGION ? HRGN(o) : HRGN(0));
      return;
    }
    case META_FILLREGION: case META_FRAMEREGION: case META_PAINTREGION: case META_INVERTREGION: {
      // Framing needs region, brush, height and width, filling needs region and brush, and the
      // other two only the region.
      const size_t need = function == META_FRAMEREGION ? 4 : function == META_FILLREGION ? 2 : 1;
      if (n < need) return;
      HGDIOBJ region = objects.At(r.U(0));
      if (GetObjectType(region) != OBJ_REGION) return;
      HGDIOBJ brush = need >= 2 ? objects.At(r.U(1)) : HGDIOBJ(0);
      // Slots are filled by the picture, so either may hold any kind of object; both kinds are
      // checked before the handles are cast.
      if (need >= 2 && GetObjectType(brush) != OBJ_BRUSH) return;
      if (function == META_FILLREGION) FillRgn(hdc_, HRGN(region), HBRUSH(brush));
      if (function == META_FRAMEREGION)
        FrameRgn(hdc_, HRGN(region), HBRUSH(brush), std::min(1024, std::max(1, int(r.S(3)))),
                 std::min(1024, std::max(1, int(r.S(2)))));
      if (function == META_PAINTREGION) PaintRgn(hdc_, HRGN(region));
      if (function == META_INVERTREGION) InvertRgn(hdc_, HRGN(region));
      return;
    }
    case META_CREATEPENINDIRECT:
      // As wide as a picture's pens may be (see the enhanced player).
      if (n >= 5) Store(CreatePen(r.S(0), std::min<int>(1024, std::abs(int(r.S(1)))), r.U32(3)));
      return;
    case META_CREATEBRUSHINDIRECT:
      // Styles that need a bitmap or a pointer can't be described by these four words, so they
      // become a plain black brush.
      if (n >= 4) {
        LOGBRUSH lb{r.U(0), r.U32(1), r.U(3)};
        if (lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL || lb.lbStyle == BS_HATCHED)
          Store(CreateBrushIndirect(&lb));
        else
          Store(CreateSolidBrush(0));  // keeps the slots in step
      }
      return;
    case META_CREATEFONTINDIRECT: {
      // Five words of numbers and 8 single bytes make 9 words; the face name after them may be cut
      // short.
      if (n < 9) return;
      LOGFONTW lf{};
      lf.lfHeight = r.S(0);
      lf.lfWidth = r.S(1);
      lf.lfEscapement = r.S(2);
      lf.lfOrientation = r.S(3);
      lf.lfWeight = r.S(4);
      const uint8_t* b = r.Bytes(5);
      lf.lfItalic = b[0];
      lf.lfUnderline = b[1];
      lf.lfStrikeOut = b[2];
      lf.lfCharSet = b[3];
      lf.lfOutPrecision = b[4];
      lf.lfClipPrecision = b[5];
      lf.lfQuality = b[6];
      lf.lfPitchAndFamily = b[7];
      char face[LF_FACESIZE] = {};
      // At most 31 bytes are copied into the zeroed array, so the name stays terminated even if
      // the record has no end mark.
      size_t faceBytes = std::min<size_t>(LF_FACESIZE - 1, r.BytesFrom(9));
      std::memcpy(face, r.Bytes(9), faceBytes);
      MultiByteToWideChar(CP_ACP, 0, face, -1, lf.lfFaceName, LF_FACESIZE);
      Store(CreateFontIndirectW(&lf));
      return;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      if (n < 2) return;
      UINT usage = r.U(1) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      HGLOBAL block = DibBlock(r, 2, usage, &info, &bits);
      HBRUSH brush = 0;
      // A monochrome pattern has to take the DC's text and background colours when drawn, so it is
      // rebuilt as a one-bit bitmap. A brush made straight from the DIB would use the DIB's own
      // colours.
      if (block && r.U(0) == BS_PATTERN && info->bmiHeader.biBitCount == 1) {
        // A negative height marks rows stored top down; the bitmap needs the plain number.
        int h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
        HBITMAP bm = CreateBitmap(info->bmiHeader.biWidth, h, 1, 1, nullptr);
        HDC scratch = CreateCompatibleDC(0);
        if (bm) SetDIBits(scratch, bm, 0, UINT(h), bits, info, DIB_RGB_COLORS);
        DeleteDC(scratch);
        // CreatePatternBrush keeps its own copy of the pattern, so the bitmap can be deleted right
        // after.
        if (bm) brush = CreatePatternBrush(bm);
        if (bm) DeleteObject(bm);
      } else if (block) {
        brush = CreateDIBPatternBrushPt(info, usage);
      }
      FreeBlock(block);
      // A DIB that couldn't be read still fills a slot, so later objects keep their numbers.
      Store(brush ? brush : CreateSolidBrush(0));
      return;
    }
    case META_DIBSTRETCHBLT: case META_DIBBITBLT: {
      const bool stretch = function == META_DIBSTRETCHBLT;
      // The stretching form has the source's height and width as two extra words, which also moves
      // the words after them by two.
      const size_t fixed = stretch ? 10 : 8;
      if (n < fixed) return;
      DWORD rop = r.U32(0);
      int sh = stretch ? r.S(2) : 0, sw = stretch ? r.S(3) : 0;
      size_t k = stretch ? 4 : 2;
      int ys = r.S(k), xs = r.S(k + 1), dh = r.S(k + 2), dw = r.S(k + 3), yd = r.S(k + 4), xd = r.S(k + 5);
      // Without stretching, the source is as large as the destination.
      if (!stretch) {
        sh = dh;
        sw = dw;
      }
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      // A record that ends after the fixed words carries no bitmap. It can then only be a pattern
      // blit, and is drawn only if its operation doesn't use a source.
      HGLOBAL block = n > fixed ? DibBlock(r, fixed, DIB_RGB_COLORS, &info, &bits) : 0;
      if (block) StretchDIBits(hdc_, xd, yd, dw, dh, xs, ys, sw, sh, bits, info, DIB_RGB_COLORS, rop);
      else if (n == fixed && !RopUsesSource(uint8_t(rop >> 16))) PatBlt(hdc_, xd, yd, dw, dh, rop);
      FreeBlock(block);
      return;
    }
    case META_STRETCHDIB: {
      if (n < 11) return;
      DWORD rop = r.U32(0);
      UINT usage = r.U(2) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      // The DIB follows 11 fixed words, and the usage tells how its colour table is to be read.
      HGLOBAL block = DibBlock(r, 11, usage, &info, &bits);
      if (block)
        StretchDIBits(hdc_, r.S(10), r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), bits, info, usage, rop);
      FreeBlock(block);
      return;
    }
    case META_CREATEPATTERNBRUSH:
      // Objects this player does not make still take their slot.
      Store(CreateSolidBrush(0));
      return;
    default:
      return;  // skipped
  }
}

// Walks the records after the header; false when one is damaged (a size
// under 3 words, which includes 0, or past the end).
template <class Visit>
bool WalkWmf(const std::vector<uint8_t>& bytes, Visit visit) {
  const uint8_t* p = bytes.data();
  const size_t size = bytes.size();
  // The first record follows the 18-byte header.
  size_t at = 18;
  while (at < size) {
    uint32_t words = 0;
    uint16_t function = 0;
    if (!Read32(p, size, at, &words) || !Read16(p, size, at + 4, &function)) return false;
    // Comparing words, not bytes, avoids a doubling that could overflow. Since a record has 3
    // words or more, `at` moves on by at least 6 bytes each time and the loop ends.
    if (words < 3 || words > (size - at) / 2) return false;
    if (function == 0) return true;  // the end record
    // A visitor that stops early isn't an error; callers that must tell the two apart keep a flag
    // of their own, as EnumMetaFile does.
    if (!visit(WmfRecord{p + at, size_t(words) - 3}, function)) return true;
    at += size_t(words) * 2;
  }
  // Reaching the end of the bytes without an end record is accepted.
  return true;
}

uint16_t ObjectsOf(const std::vector<uint8_t>& bytes) {
  uint16_t n = 0;
  // The object count in the header, which WmfRecorder::Bytes writes as the sixth word.
  Read16(bytes.data(), bytes.size(), 10, &n);
  return n;
}

}  // namespace

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

HDC CreateMetaFileA(LPCSTR pszFile) {
  auto rec = MakeWmfRecorder();
  HDC hdc = NewRecordingDc(DcKind::MetaRecording, rec);
  // Only the name is kept here; the file is written when CloseMetaFile has the finished bytes. The
  // DC and `rec` share the recorder.
  if (hdc && pszFile) static_cast<WmfRecorder&>(*rec).fileName = pszFile;
  return hdc;
}

HDC CreateMetaFileW(LPCWSTR pszFile) {
  std::string name = NarrowPath(pszFile);
  // A null name must stay null, because it means a metafile in memory.
  return CreateMetaFileA(pszFile ? name.c_str() : nullptr);
}

// Ends the recording first, then builds the bytes from the recorder, which `rec` keeps alive. If
// the file can't be written no handle is returned, and the recording DC is gone all the same.
HMETAFILE CloseMetaFile(HDC hdc) {
  std::shared_ptr<MetaRecorder> rec = EndRecording(hdc, DcKind::MetaRecording);
  if (!rec) return 0;
  const std::string file = static_cast<WmfRecorder&>(*rec).fileName;
  std::vector<uint8_t> bytes = WmfRecorderBytes(*rec);
  if (!file.empty()) {
    // Changes the low byte of the header's type word. The same bytes are then registered, so the
    // handle's copy also says 2.
    bytes[0] = 2;  // on disk
    if (!WriteWholeFile(file.c_str(), bytes)) return 0;
  }
  return RegisterMetaFile(std::move(bytes));
}

BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf) {
  auto mf = LookupMetaFile(hmf);
  if (!mf) return FALSE;
  if (!LookupDc(hdc)) return FALSE;
  // A copy, so the records being walked stay valid even if the metafile is deleted meanwhile.
  std::vector<uint8_t> bytes = mf->bytes;
  WmfPlayer player(hdc);
  player.Begin(ObjectsOf(bytes));
  bool ok = WalkWmf(bytes, [&](const WmfRecord& r, uint16_t function) {
    player.Play(r, function);
    return true;
  });
  // Runs after a malformed record too, so the DC gets its state back. What was drawn before that
  // record stays, though the call fails.
  player.End();
  return ok ? TRUE : Fail(ERROR_INVALID_DATA, FALSE);
}

// Hands the records to the callback without playing them. The object table is made of null handles
// and has at least one entry, so its pointer is usable even if the header announces no objects.
BOOL EnumMetaFile(HDC hdc, HMETAFILE hmf, MFENUMPROC proc, LPARAM param) {
  auto mf = LookupMetaFile(hmf);
  if (!mf) return FALSE;
  if (!proc) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::vector<uint8_t> bytes = mf->bytes;
  std::vector<HGDIOBJ> table(std::max<uint16_t>(1, ObjectsOf(bytes)), HGDIOBJ(0));
  bool stopped = false;
  bool ok = WalkWmf(bytes, [&](const WmfRecord& r, uint16_t) {
    // A METARECORD has the same layout as the stored record, size, function and parameters, so the
    // callback gets a pointer into the local copy, valid only during the enumeration.
    METARECORD* m = reinterpret_cast<METARECORD*>(const_cast<uint8_t*>(r.p));
    if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(table.data()), m, int(table.size()), param)) {
      stopped = true;
      return false;
    }
    return true;
  });
  if (!ok) return Fail(ERROR_INVALID_DATA, FALSE);
  // WalkWmf reports success for an early stop too, so a callback that returned 0 is told apart
  // here.
  return stopped ? FALSE : TRUE;
}

UINT GetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, LPVOID lpData) {
  auto mf = LookupMetaFile(hMF);
  if (!mf) return 0;
  // Without a buffer the call just reports the size needed. A buffer that is too small gets
  // nothing, not a part.
  if (!lpData) return UINT(mf->bytes.size());
  if (cbBuffer < mf->bytes.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, 0u);
  std::memcpy(lpData, mf->bytes.data(), mf->bytes.size());
  return UINT(mf->bytes.size());
}

HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData) {
  if (!lpData || cbBuffer == 0) return Fail(ERROR_INVALID_PARAMETER, HMETAFILE(0));
  std::vector<uint8_t> bytes(lpData, lpData + cbBuffer);
  // The checks also cut off a placeable header and trailing bytes, so the handle may hold fewer
  // bytes than were passed.
  if (!CheckMetaBytes(&bytes)) return 0;
  return RegisterMetaFile(std::move(bytes));
}

HMETAFILE GetMetaFileA(LPCSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER, HMETAFILE(0));
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(lpName, &bytes) || !CheckMetaBytes(&bytes)) return 0;
  return RegisterMetaFile(std::move(bytes));
}

HMETAFILE GetMetaFileW(LPCWSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER, HMETAFILE(0));
  // The converted path is a temporary that lives until the call has returned.
  return GetMetaFileA(NarrowPath(lpName).c_str());
}

HMETAFILE CopyMetaFileA(HMETAFILE hmf, LPCSTR lpFileName) {
  auto mf = LookupMetaFile(hmf);
  if (!mf) return 0;
  std::vector<uint8_t> bytes = mf->bytes;
  // Without a name the copy is in memory only. If the file can't be written, no handle is made.
  if (lpFileName && !WriteWholeFile(lpFileName, bytes)) return 0;
  return RegisterMetaFile(std::move(bytes));
}

BOOL DeleteMetaFile(HMETAFILE hmf) {
  // Checks the kind first, so a handle of another object isn't unregistered by mistake.
  if (!LookupMetaFile(hmf)) return FALSE;
  return UnregisterHandle(hmf) ? TRUE : FALSE;
}

// Converts by playing the enhanced metafile into a 16-bit recorder. Asking for the size alone does
// the whole conversion as well, since the length is known only afterwards.
UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT cbData16, LPBYTE pData16, INT, HDC) {
  auto emf = LookupEnhMetaFile(hemf);
  if (!emf) return 0;
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(hemf, sizeof h, &h);
  // The frame in reference pixels, as the player computes it.
  double perX = h.szlMicrometers.cx ? h.szlDevice.cx / (h.szlMicrometers.cx / 10.0)
                                    : h.szlDevice.cx / (h.szlMillimeters.cx * 100.0);
  // Pixels per hundredth of a millimetre, the unit of the frame. A device of 1920 pixels over
  // 508000 micrometres gives 1920 / 50800, about 0.0378. Without micrometres the millimetre size
  // is used.
  double perY = h.szlMicrometers.cy ? h.szlDevice.cy / (h.szlMicrometers.cy / 10.0)
                                    : h.szlDevice.cy / (h.szlMillimeters.cy * 100.0);
  // Written as a negated test so that the NaN of 0 / 0 is caught too. The fallback is 96 pixels to
  // the inch of 2540 units.
  if (!(perX > 0)) perX = 96.0 / 2540.0;
  if (!(perY > 0)) perY = 96.0 / 2540.0;
  // A frame from outside may be anything: its corners are kept within the
  // layer's coordinate range, so that its size is a plain int.
  auto toPixels = [](double v) {
    // With corners within 2^27 either way, a width or height is at most 2^28 and fits an int. The
    // negated comparisons send NaN to the lower limit, where lround would have no defined result.
    const double limit = double(1 << 27);
    if (!(v > -limit)) return -(1 << 27);
    if (!(v < limit)) return 1 << 27;
    return int(std::lround(v));
  };
  RECT px{toPixels(h.rclFrame.left * perX), toPixels(h.rclFrame.top * perY), toPixels(h.rclFrame.right * perX),
          toPixels(h.rclFrame.bottom * perY)};
  auto rec = MakeWmfRecorder();
  HDC hdc = NewRecordingDc(DcKind::MetaRecording, rec);
  if (!hdc) return 0;
  // The window has to be recorded before the drawing, so that the picture's pixel coordinates fill
  // whatever size it is later played at.
  WmfRecorderWindow(*rec, POINT{px.left, px.top}, SIZE{px.right - px.left, px.bottom - px.top});
  PlayEnhMetaFile(hdc, hemf, &px);
  // The returned recorder isn't needed, because `rec` still holds it and its bytes are read next.
  EndRecording(hdc, DcKind::MetaRecording);
  std::vector<uint8_t> bytes = WmfRecorderBytes(*rec);
  if (!pData16) return UINT(bytes.size());
  if (cbData16 < bytes.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, 0u);
  std::memcpy(pData16, bytes.data(), bytes.size());
  return UINT(bytes.size());
}

HENHMETAFILE SetWinMetaFileBits(UINT nSize, const BYTE* lpMeta16Data, HDC hdcRef, const METAFILEPICT* lpMFP) {
  HMETAFILE mf = SetMetaFileBitsEx(nSize, lpMeta16Data);
  if (!mf) return 0;
  // A size is usable only in these two mapping modes and with both extents above 0. Otherwise no
  // frame is passed to CreateEnhMetaFileA.
  const bool sized = lpMFP && (lpMFP->mm == MM_ANISOTROPIC || lpMFP->mm == MM_ISOTROPIC) && lpMFP->xExt > 0 &&
                     lpMFP->yExt > 0;
  RECT frame{0, 0, sized ? lpMFP->xExt : 0, sized ? lpMFP->yExt : 0};
  HDC hdc = CreateEnhMetaFileA(hdcRef, nullptr, sized ? &frame : nullptr, nullptr);
  if (!hdc) {
    // The temporary 16-bit metafile belongs to this function, so it is deleted on this path too.
    DeleteMetaFile(mf);
    return 0;
  }
  if (sized) {
    // The picture's window fills the frame.
    const int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
    SetMapMode(hdc, lpMFP->mm);
    // The extents are in hundredths of a millimetre, 2540 to the inch: 5080 at 96 dots per inch
    // gives 192 pixels. The mapping mode is set first, because SetViewportExtEx has an effect only
    // in these two modes.
    SetViewportExtEx(hdc, int(std::lround(lpMFP->xExt * dpi / 2540.0)), int(std::lround(lpMFP->yExt * dpi / 2540.0)),
                     nullptr);
  } else if (lpMFP && lpMFP->mm >= MM_TEXT && lpMFP->mm <= MM_TWIPS) {
    // The fixed mapping modes carry their own scale, so no extent is set.
    SetMapMode(hdc, lpMFP->mm);
  }
  // Playing into the recording DC is the conversion itself: each GDI call the player makes is
  // recorded again as an enhanced record.
  PlayMetaFile(hdc, mf);
  DeleteMetaFile(mf);
  return CloseEnhMetaFile(hdc);
}

}  // extern "C"
