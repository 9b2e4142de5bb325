// Recording: the recording DCs, the hooks the drawing calls begin with, the
// records they make and the enhanced-metafile recorder that keeps them.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "../LastError.h"
#include "DibFormat.h"
#include "Metafiles.h"
#include "RegionObject.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

// ---- Record bytes and object slots --------------------------------------------

RecordBytes& RecordBytes::U32(uint32_t v) {
  // The bytes go out lowest first, whatever the host's byte order: 0x01020304 is stored as 04 03
  // 02 01.
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  return *this;
}

RecordBytes& RecordBytes::Raw(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  bytes_.insert(bytes_.end(), b, b + n);
  return *this;
}

// Zero bytes are added until the length divides by 4, so 5 bytes become 8 and a length of 8 stays
// as it is.
RecordBytes& RecordBytes::Pad4() {
  while (bytes_.size() % 4) bytes_.push_back(0);
  return *this;
}

// This overwrites bytes that are already there and does not grow the vector, so offset + 4 must
// not pass its end.
void RecordBytes::Put32(size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

// The size is known only once the padding is in, so it is patched into the second 32-bit field
// last. The record must therefore already hold at least 8 bytes. The result refers to this
// object's own storage and lasts only as long as the record does.
const std::vector<uint8_t>& RecordBytes::Finish() {
  Pad4();
  Put32(4, uint32_t(bytes_.size()));
  return bytes_;
}

// Gives the lowest free slot, or grows the table by one. The search starts at 1 because index 0 of
// an enhanced metafile's handle table stands for the metafile itself. The table does not shrink
// here, so its size stays the highest count needed, which the header later reports.
DWORD MetaRecorder::TakeSlot() {
  for (size_t i = 1; i < slotUsed.size(); ++i)
    if (!slotUsed[i]) {
      slotUsed[i] = true;
      return DWORD(i);
    }
  slotUsed.push_back(true);
  return DWORD(slotUsed.size() - 1);
}

// A slot number beyond the table is ignored. The entry is only marked free, so the next TakeSlot
// can hand the same number out again.
void MetaRecorder::FreeSlot(DWORD slot) {
  if (slot < slotUsed.size()) slotUsed[slot] = false;
}

namespace {

// ---- The enhanced-metafile recorder -------------------------------------------

class EmfRecorder : public MetaRecorder {
 public:
  // Each record is appended and counted, but only one with a proper box widens the picture. A null
  // or inverted box leaves the bounds alone, which is how state and object records pass through.
  void Add(DeviceContext&, const std::vector<uint8_t>& record, const RECT* b) override {
    body.insert(body.end(), record.begin(), record.end());
    ++records;
    if (!b || b->right < b->left || b->bottom < b->top) return;
    if (!hasBounds) {
      // The first box is copied, not merged: a merge with the initial {0,0,-1,-1} would pull the
      // origin into a picture drawn far from it.
      bounds = *b;
      hasBounds = true;
    } else {
      bounds.left = std::min(bounds.left, b->left);
      bounds.top = std::min(bounds.top, b->top);
      bounds.right = std::max(bounds.right, b->right);
      bounds.bottom = std::max(bounds.bottom, b->bottom);
    }
  }
  std::vector<uint8_t> Bytes() const;

  // Finished records back to back, without the header and the end record, which Bytes adds.
  std::vector<uint8_t> body;
  // Counts only what is in body, so the header adds 2 for itself and the end record.
  DWORD records = 0;
  bool hasBounds = false;
  // Inclusive device pixels. A right edge left of the left edge means empty.
  RECT bounds{0, 0, -1, -1};
  bool hasFrame = false;
  // In hundredths of a millimetre, as the header stores it. It is used only when hasFrame is set.
  RECT frame{0, 0, 0, 0};
  std::u16string description;  // with its 0 characters
  std::string fileName;        // empty: in memory
};

// The cast cuts toward zero, so the half is added away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Builds the complete metafile: a zeroed header, the body, the end record, and then the header
// fields, which need the final size. It changes no member, so the recorder keeps its contents.
std::vector<uint8_t> EmfRecorder::Bytes() const {
  const ScreenMode& screen = Screen();
  // 27 fields of 4 bytes, the header form that ends with the screen size in micrometres. It must
  // agree with the fields array below.
  const size_t headerSize = 108;
  // Two bytes a character, rounded up to a multiple of 4 so that the next record stays aligned: 5
  // characters take 10 bytes and occupy 12.
  const size_t descBytes = (description.size() * 2 + 3) & ~size_t(3);
  const size_t headerRecord = headerSize + descBytes;
  const size_t eofSize = 20;
  std::vector<uint8_t> out(headerRecord, 0);
  out.insert(out.end(), body.begin(), body.end());
  RecordBytes eof(EMR_EOF);
  // No palette entries, their offset 16, and the record's own length once more as its last field:
  // 8 + 3 * 4 = 20. A reader can step back from the end of the file with that last value.
  eof.U32(0).U32(16).U32(uint32_t(eofSize));
  const std::vector<uint8_t>& e = eof.Finish();
  out.insert(out.end(), e.begin(), e.end());

  RECT b = hasBounds ? bounds : RECT{0, 0, -1, -1};
  RECT f = frame;
  if (!hasFrame) {
    // The frame of what was drawn: its right and bottom are the edge after
    // the last pixel, so that the frame's pixel size is the picture's.
    const double perPixel = 2540.0 / screen.dpi;
    // At 96 dpi a pixel is 26.458 units, so bounds of 0 to 95 give a right edge of 96 * 26.458 =
    // 2540, which is 25.4 mm or one inch.
    f = hasBounds ? RECT{Round(b.left * perPixel), Round(b.top * perPixel), Round((b.right + 1) * perPixel),
                         Round((b.bottom + 1) * perPixel)}
                  : RECT{0, 0, 0, 0};
  }
  // The order is that of ENHMETAHEADER. The handle count is a 16-bit field there, followed by 16
  // reserved bits, so one 32-bit value fills both as long as the count stays below 65536. A screen
  // 1920 wide at 96 dpi gives 508 mm and 508000 micrometres.
  uint32_t fields[27] = {EMR_HEADER,
                         uint32_t(headerRecord),
                         uint32_t(b.left),
                         uint32_t(b.top),
                         uint32_t(b.right),
                         uint32_t(b.bottom),
                         uint32_t(f.left),
                         uint32_t(f.top),
                         uint32_t(f.right),
                         uint32_t(f.bottom),
                         ENHMETA_SIGNATURE,
                         0x10000u,
                         uint32_t(out.size()),
                         records + 2,
                         uint32_t(slotUsed.size()),  // nHandles (and sReserved 0)
                         uint32_t(description.size()),
                         description.empty() ? 0u : uint32_t(headerSize),
                         0,  // nPalEntries
                         uint32_t(screen.width),
                         uint32_t(screen.height),
                         uint32_t(Round(screen.width * 25.4 / screen.dpi)),
                         uint32_t(Round(screen.height * 25.4 / screen.dpi)),
                         0,
                         0,
                         0,
                         uint32_t(Round(screen.width * 25400.0 / screen.dpi)),
                         uint32_t(Round(screen.height * 25400.0 / screen.dpi))};
  for (size_t i = 0; i < 27; ++i) Put32(out, i * 4, fields[i]);
  // The text sits right after the fixed header, low byte first. Padding bytes behind it keep the
  // zeros from the initial fill.
  for (size_t i = 0; i < description.size(); ++i) {
    out[headerSize + 2 * i] = uint8_t(description[i]);
    out[headerSize + 2 * i + 1] = uint8_t(description[i] >> 8);
  }
  return out;
}

// ---- Which DCs record ----------------------------------------------------------

std::atomic<int> g_recordingDcs{0};

// The vector is never destroyed, so it can still be used while static objects are being torn down.
// Its users here hold GdiLock while they read or change it. The weak pointers do not keep a DC
// alive.
std::vector<std::weak_ptr<DeviceContext>>& RecordingDcs() {
  static auto* dcs = new std::vector<std::weak_ptr<DeviceContext>>;
  return *dcs;
}

// The recording DC hdc names, or null.
std::shared_ptr<DeviceContext> RecordingDc(HDC hdc) {
  auto dc = LookupHandleOf<DeviceContext>(hdc, HandleKind::DC);
  // A DC whose recorder EndRecording has taken away no longer counts as recording, even while its
  // handle still exists.
  if (!dc || !dc->recorder) return nullptr;
  return dc;
}

// Inclusive device box of a half-open logical box, widened by the pen.
RECT ShapeBounds(DeviceContext& dc, const RECT& r, bool halfOpen) {
  // The mapping may flip an axis, so the corners are sorted after the conversion, not before. With
  // an unscaled mapping and a pen 5 wide, e is 3, and a half-open span of 10 to 20 becomes 7 to
  // 22.
  POINT a = dc.ToDevice({r.left, r.top}), b = dc.ToDevice({r.right, r.bottom});
  int e = dc.state.pen && dc.state.pen->width > 1 ? dc.state.pen->width / 2 + 1 : 0;
  int shrink = halfOpen ? 1 : 0;
  return RECT{std::min(a.x, b.x) - e, std::min(a.y, b.y) - e, std::max(a.x, b.x) - shrink + e,
              std::max(a.y, b.y) - shrink + e};
}

// The first point seeds the box, so n must be at least 1. Both edges are inclusive.
RECT BoxOfPoints(const POINT* p, DWORD n) {
  RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (DWORD i = 1; i < n; ++i) {
    r.left = std::min(r.left, p[i].x);
    r.top = std::min(r.top, p[i].y);
    r.right = std::max(r.right, p[i].x);
    r.bottom = std::max(r.bottom, p[i].y);
  }
  return r;
}

// The DC must have a recorder. Null bounds mean that the record draws nothing itself and must not
// widen the picture.
void AddRecord(DeviceContext& dc, RecordBytes& r, const RECT* bounds) {
  dc.recorder->Add(dc, r.Finish(), bounds);
}

// A DIB of a pixel box (rgb values, top row first): 32 bits, or 1 bit with
// the two given colours when `mono`.
void MakeDib(int w, int h, const std::vector<uint32_t>& values, bool mono, uint32_t rgb0, uint32_t rgb1,
             std::vector<uint8_t>* bmi, std::vector<uint8_t>* bits) {
  BITMAPINFOHEADER hd{};
  hd.biSize = sizeof hd;
  hd.biWidth = w;
  // A negative height marks the rows as top first, so they can be stored in the order of values
  // without turning the picture over.
  hd.biHeight = -h;
  hd.biPlanes = 1;
  hd.biBitCount = WORD(mono ? 1 : 32);
  hd.biCompression = BI_RGB;
  // Rows of 1-bit pixels are padded to 32 bits: a width of 33 takes 2 units, or 8 bytes. Rows of
  // 32-bit pixels are aligned already.
  size_t row = mono ? ((size_t(w) + 31) / 32) * 4 : size_t(w) * 4;
  hd.biSizeImage = DWORD(row * size_t(h));
  bmi->assign(reinterpret_cast<uint8_t*>(&hd), reinterpret_cast<uint8_t*>(&hd) + sizeof hd);
  if (mono) {
    // The values hold blue in the low byte, the reverse of a COLORREF, and RGBQUAD begins with
    // blue, so the bytes are taken from the bottom up.
    RGBQUAD q[2] = {{BYTE(rgb0), BYTE(rgb0 >> 8), BYTE(rgb0 >> 16), 0},
                    {BYTE(rgb1), BYTE(rgb1 >> 8), BYTE(rgb1 >> 16), 0}};
    bmi->insert(bmi->end(), reinterpret_cast<uint8_t*>(q), reinterpret_cast<uint8_t*>(q) + sizeof q);
  }
  bits->assign(hd.biSizeImage, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = values[size_t(y) * size_t(w) + size_t(x)];
      uint8_t* rowp = bits->data() + row * size_t(y);
      if (mono) {
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
        if (v) rowp[x / 8] |= uint8_t(0x80 >> (x % 8));
      } else {
        std::memcpy(rowp + 4 * size_t(x), &v, 4);
      }
    }
}

// Slot of a stock object, or -1.
int StockIndexOf(const GdiObject* o) {
  // Objects are compared by identity, so a user's pen that merely looks like a stock pen is not
  // taken for one. Indexes without an object are passed over.
  for (int i = 0; i <= DC_PEN; ++i) {
    std::shared_ptr<GdiObject> s = StockObject(i);
    if (s && s.get() == o) return i;
  }
  return -1;
}

// The creation record of an object in `slot`; false for kinds not recorded.
bool CreationRecord(DeviceContext& dc, GdiObject& o, DWORD slot) {
  // A false result means that nothing was added to the recording. ObjectIndex relies on this when
  // it gives the slot back.
  if (o.Kind() == HandleKind::Pen) {
    PenObject& p = static_cast<PenObject&>(o);
    if (p.extended) {
      RecordBytes r(EMR_EXTCREATEPEN);
      r.U32(slot).U32(0).U32(0).U32(0).U32(0);  // no DIB brush
      r.U32(p.style).U32(DWORD(p.width)).U32(p.brushStyle).U32(p.color).U32(DWORD(p.hatch));
      r.U32(DWORD(p.styleEntries.size()));
      for (DWORD d : p.styleEntries) r.U32(d);
      AddRecord(dc, r, nullptr);
    } else {
      RecordBytes r(EMR_CREATEPEN);
      // The width is a point in this record. Only its x counts, so y is written as 0.
      r.U32(slot).U32(p.style).I32(p.width).I32(0).U32(p.color);
      AddRecord(dc, r, nullptr);
    }
    return true;
  }
  if (o.Kind() == HandleKind::Font) {
    FontObject& f = static_cast<FontObject&>(o);
    RecordBytes r(EMR_EXTCREATEFONTINDIRECTW);
    r.U32(slot).Raw(&f.logFont, sizeof f.logFont);
    AddRecord(dc, r, nullptr);
    return true;
  }
  if (o.Kind() == HandleKind::Palette) {
    // A LOGPALETTE: version 0x300, the count, the entries.
    PaletteObject& p = static_cast<PaletteObject&>(o);
    // An empty palette gets no creation record, so it cannot be named in the recording.
    if (p.entries.empty()) return false;
    RecordBytes r(EMR_CREATEPALETTE);
    // The version fills the low 16 bits and the count the high 16: 256 entries give 0x01000300.
    r.U32(slot).U32(0x300u | (uint32_t(p.entries.size()) << 16));
    r.Raw(p.entries.data(), p.entries.size() * sizeof(PALETTEENTRY));
    AddRecord(dc, r, nullptr);
    return true;
  }
  if (o.Kind() != HandleKind::Brush) return false;
  BrushObject& b = static_cast<BrushObject&>(o);
  if (b.style == BS_SOLID || b.style == BS_NULL || b.style == BS_HATCHED) {
    RecordBytes r(EMR_CREATEBRUSHINDIRECT);
    r.U32(slot).U32(b.style).U32(b.color).U32(b.style == BS_HATCHED ? DWORD(b.hatch) : 0);
    AddRecord(dc, r, nullptr);
    return true;
  }
  if (b.patternWidth <= 0 || b.patternHeight <= 0) return false;
  // Work on a copy: palette indexes are turned into colours below, and the brush itself must keep
  // its indexes. The colours are those of the DC's palette at this moment.
  std::vector<uint32_t> values = b.pattern;
  if (b.patternPalIndex)
    for (uint32_t& v : values) v = dc.state.palette->RgbAt(v);
  std::vector<uint8_t> bmi, bits;
  MakeDib(b.patternWidth, b.patternHeight, values, b.patternMono, 0x000000, 0xFFFFFF, &bmi, &bits);
  RecordBytes r(b.patternMono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT);
  // The fixed part is 8 bytes of type and size plus six fields, 32 in all, and the DIB header
  // follows directly. A 32-bit pattern has a 40-byte header, so its bits begin at 72; a monochrome
  // one adds two colours and begins at 80.
  r.U32(slot).U32(DIB_RGB_COLORS).U32(32).U32(DWORD(bmi.size())).U32(DWORD(32 + bmi.size()));
  r.U32(DWORD(bits.size())).Raw(bmi.data(), bmi.size()).Raw(bits.data(), bits.size());
  AddRecord(dc, r, nullptr);
  return true;
}

// The table index a recording names the object by: a stock index, or a
// slot given (with its creation record) the first time.
bool ObjectIndex(DeviceContext& dc, GdiObject& o, DWORD* index) {
  // Stock objects come first because they need neither a slot nor a creation record, only their
  // index with the stock flag set.
  int stock = StockIndexOf(&o);
  if (stock >= 0) {
    *index = ENHMETA_STOCK_OBJECT | DWORD(stock);
    return true;
  }
  MetaRecorder& rec = *dc.recorder;
  auto it = rec.objects.find(o.handle);
  if (it != rec.objects.end()) {
    *index = it->second;
    return true;
  }
  // The slot is taken before the creation record, which has to contain it. The handle enters the
  // map only after success, so a failed object leaves no entry and its slot is free again.
  DWORD slot = rec.TakeSlot();
  if (!CreationRecord(dc, o, slot)) {
    rec.FreeSlot(slot);
    return false;
  }
  rec.objects[o.handle] = slot;
  *index = slot;
  return true;
}

// ObjectIndex may add a creation record of its own, so it runs before the select record is built
// and added; playback must meet the object before its selection. An object that cannot be recorded
// leaves no record at all.
void SelectRecord(DeviceContext& dc, GdiObject& o) {
  DWORD index = 0;
  if (!ObjectIndex(dc, o, &index)) return;
  RecordBytes r(EMR_SELECTOBJECT);
  r.U32(index);
  AddRecord(dc, r, nullptr);
}

// Region data of a region object (its rectangles as they are).
std::vector<uint8_t> RegionBytes(HRGN region) {
  // The first call asks for the size and the second fills the buffer. If either fails, the result
  // is empty instead of partly filled.
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<uint8_t> data(size);
  if (size == 0 || GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size)
    data.clear();
  return data;
}

RECT RegionBox(HRGN region) {
  RECT box{0, 0, 0, 0};
  GetRgnBox(region, &box);
  return box;
}

}  // namespace

// ---- Recording DCs -------------------------------------------------------------

HDC NewRecordingDc(DcKind kind, std::shared_ptr<MetaRecorder> recorder) {
  // The DC joins the list only after it has a handle, so a failed registration leaves the list and
  // the count untouched.
  Guard guard(GdiLock());
  auto dc = std::make_shared<DeviceContext>(kind);
  dc->recorder = std::move(recorder);
  dc->handle = RegisterHandle(dc);
  if (!dc->handle) return 0;
  auto& dcs = RecordingDcs();
  // Expired entries are dropped only when a recording begins or ends. Until then the count may be
  // too high, which costs a lookup but does not give a wrong answer.
  dcs.erase(std::remove_if(dcs.begin(), dcs.end(), [](const std::weak_ptr<DeviceContext>& w) { return w.expired(); }),
            dcs.end());
  dcs.push_back(dc);
  g_recordingDcs.store(int(dcs.size()));
  return dc->handle;
}

// Takes the recorder out of the DC and then deletes the DC. A handle of the wrong kind fails
// before anything is changed, so that recording goes on.
std::shared_ptr<MetaRecorder> EndRecording(HDC hdc, DcKind kind) {
  std::shared_ptr<MetaRecorder> recorder;
  {
    Guard guard(GdiLock());
    auto dc = RecordingDc(hdc);
    if (!dc || dc->kind != kind) return Fail(ERROR_INVALID_HANDLE, std::shared_ptr<MetaRecorder>());
    recorder = std::move(dc->recorder);
    dc->recorder.reset();
    auto& dcs = RecordingDcs();
    dcs.erase(std::remove_if(dcs.begin(), dcs.end(),
                             [&](const std::weak_ptr<DeviceContext>& w) {
                               auto d = w.lock();
                               return !d || d == dc;
                             }),
              dcs.end());
    g_recordingDcs.store(int(dcs.size()));
  }
  // By now the recorder is detached and this function's lock is released, so the handle no longer
  // looks like a recording to the hooks.
  DeleteDC(hdc);
  return recorder;
}

namespace meta {

bool Recording(HDC hdc) {
  // With no recording DC this costs one atomic read and no lock. The relaxed order is enough
  // because the list itself is only read under the lock.
  if (g_recordingDcs.load(std::memory_order_relaxed) == 0) return false;
  Guard guard(GdiLock());
  return RecordingDc(hdc) != nullptr;
}

// Each hook looks its DC up again under the lock: the DC may have gone
// between the check and the call.
#define RECORDING_DC(hdc, failed)      \
  Guard guard(GdiLock());              \
  auto dc = RecordingDc(hdc);          \
  if (!dc) return failed;

// The caller's fields are written as they come; the box only widens the picture and is not stored
// in the record. Pixel and flood-fill boxes are taken as inclusive, the others as half-open.
BOOL Draw(HDC hdc, DWORD type, std::initializer_list<int32_t> fields, const RECT& logicalBox) {
  RECORDING_DC(hdc, FALSE);
  RecordBytes r(type);
  for (int32_t v : fields) r.I32(v);
  RECT b = ShapeBounds(*dc, logicalBox, type != EMR_SETPIXELV && type != EMR_EXTFLOODFILL);
  if (type == EMR_SETPIXELV) b = ShapeBounds(*dc, logicalBox, false);
  AddRecord(*dc, r, &b);
  return TRUE;
}

void State(HDC hdc, DWORD type, std::initializer_list<int32_t> fields) {
  // The empty second argument turns the macro's failure path into a plain return, as a void
  // function needs.
  RECORDING_DC(hdc, );
  RecordBytes r(type);
  for (int32_t v : fields) r.I32(v);
  AddRecord(*dc, r, nullptr);
}

BOOL Points(HDC hdc, DWORD type, const POINT* points, DWORD count) {
  RECORDING_DC(hdc, FALSE);
  if (!points || count == 0 || count > 0x1000000u) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::vector<POINT> all(points, points + count);
  // These two types start at the current position, which the record does not store. It is added
  // for the bounds only; the count written below is still the caller's.
  if (type == EMR_POLYLINETO || type == EMR_POLYBEZIERTO) all.push_back(dc->state.currentPosition);
  RECT box = ShapeBounds(*dc, BoxOfPoints(all.data(), DWORD(all.size())), false);
  RecordBytes r(type);
  r.I32(box.left).I32(box.top).I32(box.right).I32(box.bottom).U32(count);
  for (DWORD i = 0; i < count; ++i) r.I32(points[i].x).I32(points[i].y);
  AddRecord(*dc, r, &box);
  // The position is kept up to date while recording, because the next line or curve takes its
  // bounds from it.
  if (type == EMR_POLYLINETO || type == EMR_POLYBEZIERTO) dc->state.currentPosition = points[count - 1];
  return TRUE;
}

BOOL PolyPoints(HDC hdc, DWORD type, const POINT* points, const DWORD* counts, DWORD polys) {
  RECORDING_DC(hdc, FALSE);
  if (!points || !counts || polys == 0 || polys > 0x100000u) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The sum is 64 bits wide, so large counts cannot wrap round to a small total that would pass
  // the check below.
  uint64_t total = 0;
  for (DWORD i = 0; i < polys; ++i) total += counts[i];
  if (total == 0 || total > 0x1000000u) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  RECT box = ShapeBounds(*dc, BoxOfPoints(points, DWORD(total)), false);
  RecordBytes r(type);
  r.I32(box.left).I32(box.top).I32(box.right).I32(box.bottom).U32(polys).U32(DWORD(total));
  // All counts come first, then the points of all polygons in one run.
  for (DWORD i = 0; i < polys; ++i) r.U32(counts[i]);
  for (uint64_t i = 0; i < total; ++i) r.I32(points[i].x).I32(points[i].y);
  AddRecord(*dc, r, &box);
  return TRUE;
}

BOOL Line(HDC hdc, int x, int y) {
  RECORDING_DC(hdc, FALSE);
  // The record holds only the end point, so the start is taken from the DC to get the bounds.
  POINT both[2] = {dc->state.currentPosition, {x, y}};
  RECT box = ShapeBounds(*dc, BoxOfPoints(both, 2), false);
  RecordBytes r(EMR_LINETO);
  r.I32(x).I32(y);
  AddRecord(*dc, r, &box);
  dc->state.currentPosition = POINT{x, y};
  return TRUE;
}

namespace {

// x + w held within the int range (a caller's sizes are not checked).
int EndOf(int x, int w) {
  // The sum is formed in 64 bits and then limited: INT32_MAX - 5 plus 10 gives INT32_MAX instead
  // of a negative edge.
  const int64_t end = int64_t(x) + w;
  return end > INT32_MAX ? INT32_MAX : end < INT32_MIN ? INT32_MIN : int(end);
}

// An EMR_BITBLT or EMR_STRETCHBLT record; bmi/bits empty for no source.
void BltRecord(DeviceContext& dc, DWORD type, int x, int y, int w, int h, DWORD rop, int xs, int ys,
               int ws, int hs, COLORREF srcBk, const std::vector<uint8_t>& bmi,
               const std::vector<uint8_t>& bits) {
  RECT box = ShapeBounds(dc, RECT{x, y, EndOf(x, w), EndOf(y, h)}, true);
  RecordBytes r(type);
  r.I32(box.left).I32(box.top).I32(box.right).I32(box.bottom);
  r.I32(x).I32(y).I32(w).I32(h).U32(rop).I32(xs).I32(ys);
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  r.Raw(identity, sizeof identity).U32(srcBk).U32(DIB_RGB_COLORS);
  // The size of the fields before the DIB: 100 bytes for a plain blit, and 8 more for the source
  // width and height that only the stretch record has. With a 40-byte header the bits of a plain
  // blit begin at 140.
  const DWORD fixed = type == EMR_STRETCHBLT ? 108 : 100;
  r.U32(bmi.empty() ? 0 : fixed).U32(DWORD(bmi.size()));
  r.U32(bmi.empty() ? 0 : fixed + DWORD(bmi.size())).U32(DWORD(bits.size()));
  if (type == EMR_STRETCHBLT) r.I32(ws).I32(hs);
  r.Raw(bmi.data(), bmi.size()).Raw(bits.data(), bits.size());
  AddRecord(dc, r, &box);
}

}  // namespace

BOOL Blt(HDC hdc, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop,
         DWORD type) {
  RECORDING_DC(hdc, FALSE);
  std::vector<uint8_t> bmi, bits;
  // Bits 16 to 23 of the raster operation tell whether it reads a source. Without one the record
  // carries no bitmap, and its offsets and sizes are 0.
  if (!RopUsesSource(uint8_t(rop >> 16)) || !src) {
    BltRecord(*dc, type, x, y, w, h, rop, 0, 0, ws, hs, 0, bmi, bits);
    return TRUE;
  }
  auto source = LookupDc(src);
  if (!source) return FALSE;
  DrawTarget t;
  if (!source->GetTarget(&t)) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // The source pixels the blit can sample: the device box of the source
  // rectangle, one pixel wider on each side, within the bitmap.
  POINT a = source->ToDevice({xs, ys}), b = source->ToDevice({xs + ws, ys + hs});
  // The pixels are copied now, so later drawing into the source does not change the recording.
  // With an unscaled mapping, xs = 10 and ws = 20 give left 9 and right 31: 22 columns, in which
  // the source begins at 1.
  int left = std::max(0, std::min(a.x, b.x) - 1), top = std::max(0, std::min(a.y, b.y) - 1);
  int right = std::min(t.view.width, std::max(a.x, b.x) + 1);
  int bottom = std::min(t.view.height, std::max(a.y, b.y) + 1);
  if (right <= left || bottom <= top) {
    left = top = 0;
    right = bottom = 1;  // nothing there: a pixel the blit never samples
  }
  int bw = right - left, bh = bottom - top;
  // The product is taken in 64 bits and checked before the buffer is allocated.
  if (uint64_t(bw) * uint64_t(bh) > kMaxPixels) return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  bool mono = t.bitmap->IsMonochromeDdb();
  std::vector<uint32_t> values(size_t(bw) * size_t(bh), 0);
  for (int py = 0; py < bh; ++py)
    for (int px = 0; px < bw; ++px) {
      // Pixels outside the view keep the 0 they were filled with.
      if (!t.view.Contains(left + px, top + py)) continue;
      uint32_t v = t.view.Get(left + px, top + py);
      values[size_t(py) * size_t(bw) + size_t(px)] = mono ? v : t.bitmap->RgbOfValue(v);
    }
  // A monochrome bitmap draws in the destination's text and background
  // colours; the DIB carries them as its table.
  MakeDib(bw, bh, values, mono, dc->ResolveRgb(dc->state.textColor), dc->ResolveRgb(dc->state.bkColor), &bmi,
          &bits);
  // Source coordinates are now relative to the copied box and in the source's device pixels. An
  // extent turns negative when the source mapping flips that axis, which keeps the mirroring.
  BltRecord(*dc, type, x, y, w, h, rop, a.x - left, a.y - top, b.x - a.x, b.y - a.y, source->state.bkColor,
            bmi, bits);
  return TRUE;
}

BOOL DibBlt(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
            const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  RECORDING_DC(hdc, FALSE);
  DibInfo dib;
  if (!bmi || !ReadDibInfo(bmi, usage, &dib)) return FALSE;
  size_t bitsBytes = 0;
  if (!DibBitsBytes(dib, UINT(dib.height), &bitsBytes)) return FALSE;
  // Missing bits are accepted only for an operation that does not read them; the record then gives
  // their size as 0.
  if (!bits && RopUsesSource(uint8_t(rop >> 16))) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  size_t bmiBytes = dib.headerSize + dib.tableBytes;
  RECT box = ShapeBounds(*dc, RECT{xd, yd, xd + wd, yd + hd}, true);
  RecordBytes r(EMR_STRETCHDIBITS);
  r.I32(box.left).I32(box.top).I32(box.right).I32(box.bottom);
  r.I32(xd).I32(yd).I32(xs).I32(ys).I32(ws).I32(hs);
  // The fields before the header take 80 bytes. The header and its colour table are copied in one
  // piece, so the bits start at 80 + bmiBytes.
  r.U32(80).U32(DWORD(bmiBytes)).U32(DWORD(80 + bmiBytes)).U32(bits ? DWORD(bitsBytes) : 0);
  r.U32(usage).U32(rop).I32(wd).I32(hd);
  r.Raw(bmi, bmiBytes);
  if (bits) r.Raw(bits, bitsBytes);
  AddRecord(*dc, r, &box);
  return 1;
}

BOOL BrushRect(HDC hdc, const RECT& rc, HBRUSH brush, bool frame) {
  RECORDING_DC(hdc, FALSE);
  auto b = LookupHandleOf<BrushObject>(brush, HandleKind::Brush);
  if (!b) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // The DC's own brush does not change here. Only the recording switches to the given brush, and
  // the last step selects this one again so that later records play with the right brush.
  std::shared_ptr<BrushObject> old = dc->state.brush;
  SelectRecord(*dc, *b);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w > 0 && h > 0) {
    std::vector<uint8_t> none;
    if (!frame) {
      BltRecord(*dc, EMR_BITBLT, rc.left, rc.top, w, h, PATCOPY, 0, 0, w, h, 0, none, none);
    } else {
      // The frame is four strips one unit thick: top, bottom, left and right. For {0,0,10,5} they
      // lie at y = 0, y = 4, x = 0 and x = 9. The corners are painted twice, which PATCOPY allows
      // because it ignores what is there.
      BltRecord(*dc, EMR_BITBLT, rc.left, rc.top, w, 1, PATCOPY, 0, 0, w, 1, 0, none, none);
      BltRecord(*dc, EMR_BITBLT, rc.left, rc.bottom - 1, w, 1, PATCOPY, 0, 0, w, 1, 0, none, none);
      BltRecord(*dc, EMR_BITBLT, rc.left, rc.top, 1, h, PATCOPY, 0, 0, 1, h, 0, none, none);
      BltRecord(*dc, EMR_BITBLT, rc.right - 1, rc.top, 1, h, PATCOPY, 0, 0, 1, h, 0, none, none);
    }
  }
  SelectRecord(*dc, *old);
  return TRUE;
}

BOOL InvertBox(HDC hdc, const RECT& rc) {
  RECORDING_DC(hdc, FALSE);
  std::vector<uint8_t> none;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // DSTINVERT reads only the destination, so the record needs neither a source nor a selected
  // brush.
  BltRecord(*dc, EMR_BITBLT, rc.left, rc.top, w, h, DSTINVERT, 0, 0, w, h, 0, none, none);
  return TRUE;
}

BOOL RegionCall(HDC hdc, DWORD type, HRGN region, HBRUSH brush, int w, int h) {
  RECORDING_DC(hdc, FALSE);
  if (!LookupHandleOf<KernelObject>(region, HandleKind::Region)) return Fail(ERROR_INVALID_HANDLE, FALSE);
  DWORD index = 0;
  if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
    auto b = LookupHandleOf<BrushObject>(brush, HandleKind::Brush);
    if (!b) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // This may add the brush's creation record, which must come before the record that uses its
    // index.
    if (!ObjectIndex(*dc, *b, &index)) return FALSE;
  }
  std::vector<uint8_t> data = RegionBytes(region);
  RECT box = ShapeBounds(*dc, RegionBox(region), true);
  RecordBytes r(type);
  r.I32(box.left).I32(box.top).I32(box.right).I32(box.bottom).U32(DWORD(data.size()));
  // The order of the fields depends on the type: a fill adds the brush index, a frame also its
  // width and height, and the region data is last in every case.
  if (type == EMR_FILLRGN || type == EMR_FRAMERGN) r.U32(index);
  if (type == EMR_FRAMERGN) r.I32(w).I32(h);
  r.Raw(data.data(), data.size());
  AddRecord(*dc, r, &box);
  return TRUE;
}

void ClipRegion(HDC hdc, HRGN region, int mode) {
  RECORDING_DC(hdc, );
  std::vector<uint8_t> data;
  // With no region the data stays empty. Played with RGN_COPY, such a record removes the clip.
  if (region) data = RegionBytes(region);
  RecordBytes r(EMR_EXTSELECTCLIPRGN);
  r.U32(DWORD(data.size())).U32(DWORD(mode)).Raw(data.data(), data.size());
  AddRecord(*dc, r, nullptr);
}

void Text(HDC hdc, int x, int y, UINT options, const RECT* rect, const std::u16string& text,
          const INT* dx) {
  RECORDING_DC(hdc, );
  SIZE extent{0, 0};
  // GdiLock is recursive, so a call made from here may take it again on the same thread.
  GetTextExtentPoint32W(hdc, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()), &extent);
  // Depending on the alignment the text may lie on either side of the reference point, so the box
  // reaches a full extent each way. It may be larger than the text, but is not tied to one
  // alignment.
  RECT logical{x - extent.cx, y - extent.cy, x + extent.cx + 1, y + extent.cy + 1};
  RECT box = ShapeBounds(*dc, logical, true);
  if (rect && (options & ETO_OPAQUE)) {
    RECT r = ShapeBounds(*dc, *rect, true);
    box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
  }
  const DWORD n = DWORD(text.size());
  const DWORD offString = 76;
  // This must match the Pad4 after the characters. Three characters take 6 bytes, padded to 8, so
  // the distances begin at 84.
  const DWORD offDx = offString + ((n * 2 + 3) & ~3u);
  RecordBytes r(EMR_EXTTEXTOUTW);
  r.I32(box.left).I32(box.top).I32(box.right).I32(box.bottom);
  r.U32(GM_COMPATIBLE).U32(0).U32(0);  // graphics mode, exScale, eyScale
  r.I32(x).I32(y).U32(n).U32(offString).U32(options);
  RECT rc = rect ? *rect : RECT{0, 0, 0, 0};
  r.I32(rc.left).I32(rc.top).I32(rc.right).I32(rc.bottom).U32(dx ? offDx : 0);
  for (char16_t c : text) r.Raw(&c, 2);
  r.Pad4();
  if (dx)
    for (DWORD i = 0; i < n; ++i) r.I32(dx[i]);
  AddRecord(*dc, r, &box);
}

void TextLine(HDC hdc, int x, int y, const RECT* clip, const std::u16string& text) {
  UINT align = 0;
  {
    RECORDING_DC(hdc, );
    // Only the alignment is read in this scope. State and Text below look the DC up and lock for
    // themselves.
    align = dc->state.textAlign;
  }
  const UINT placed = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  // The text is to be placed by its top left corner, so the recording switches the alignment for
  // this one line and back afterwards. The DC's own alignment is untouched, and nothing extra is
  // recorded when it already fits.
  if (align != placed) State(hdc, EMR_SETTEXTALIGN, {int32_t(placed)});
  Text(hdc, x, y, clip ? ETO_CLIPPED : 0, clip, text, nullptr);
  if (align != placed) State(hdc, EMR_SETTEXTALIGN, {int32_t(align)});
}

void Select(HDC hdc, HGDIOBJ object) {
  RECORDING_DC(hdc, );
  std::shared_ptr<KernelObject> o = LookupHandle(object);
  if (!o) return;
  // A region is selected as the clip, which ExtSelectClipRgn records.
  if (o->Kind() == HandleKind::Pen || o->Kind() == HandleKind::Brush || o->Kind() == HandleKind::Font)
    SelectRecord(*dc, static_cast<GdiObject&>(*o));
}

void Palette(HDC hdc, HPALETTE palette) {
  RECORDING_DC(hdc, );
  std::shared_ptr<KernelObject> o = LookupHandle(palette);
  if (!o || o->Kind() != HandleKind::Palette) return;
  DWORD index = 0;
  // A palette is named through the same object table, but selected by its own record type.
  if (!ObjectIndex(*dc, static_cast<GdiObject&>(*o), &index)) return;
  RecordBytes r(EMR_SELECTPALETTE);
  r.U32(index);
  AddRecord(*dc, r, nullptr);
}

// Ends an object's life in every recording that has named it. Afterwards the same handle value,
// should it come up again, counts as a new object and gets a new creation record.
void Forget(HGDIOBJ object) {
  if (g_recordingDcs.load(std::memory_order_relaxed) == 0) return;
  Guard guard(GdiLock());
  for (const std::weak_ptr<DeviceContext>& w : RecordingDcs()) {
    auto dc = w.lock();
    if (!dc || !dc->recorder) continue;
    auto it = dc->recorder->objects.find(object);
    if (it == dc->recorder->objects.end()) continue;
    DWORD slot = it->second;
    dc->recorder->objects.erase(it);
    RecordBytes r(EMR_DELETEOBJECT);
    r.U32(slot);
    AddRecord(*dc, r, nullptr);
    // The slot is freed after the delete record is added, so its number can be given out again
    // only behind that record.
    dc->recorder->FreeSlot(slot);
  }
}

}  // namespace meta

// ---- The public calls ------------------------------------------------------------

namespace {

std::u16string DescriptionOf(const char16_t* d) {
  std::u16string out;
  if (!d) return out;
  // Two texts, each ended by a 0 character.
  for (int texts = 0; texts < 2; ++texts) {
    while (*d) out.push_back(*d++);
    // The 0 is part of the result, since the header counts it. "App", 0, "Pic", 0, 0 gives 8
    // characters, and "App", 0, 0 gives 4. The check below reads one character past each 0, so the
    // input must end with a double 0.
    out.push_back(0);
    ++d;
    if (!*d) break;
  }
  return out;
}

std::u16string WidenAnsi(LPCSTR s) {
  std::u16string out;
  if (!s) return out;
  int n = 0;
  while (s[n] || s[n + 1]) ++n;  // up to the double 0
  // Includes both closing zeros: for "App", 0, "Pic", 0, 0 the loop stops at 7 and 9 bytes are
  // converted.
  n += 2;
  // Zero-filled and one longer than needed, so the text stays terminated even when several bytes
  // make one wide character.
  std::vector<WCHAR> w(size_t(n) + 1, 0);
  MultiByteToWideChar(CP_ACP, 0, s, n, w.data(), n);
  return DescriptionOf(reinterpret_cast<const char16_t*>(w.data()));
}

HDC CreateEnh(HDC hdcRef, std::string file, const RECT* frame, std::u16string description) {
  // The reference DC is only checked for being valid. The sizes in the header come from the
  // screen.
  if (hdcRef && !LookupDc(hdcRef)) return 0;
  auto rec = std::make_shared<EmfRecorder>();
  rec->fileName = std::move(file);
  // Without a frame the recorder works one out from the bounds when the recording is closed.
  if (frame) {
    rec->hasFrame = true;
    rec->frame = *frame;
  }
  rec->description = std::move(description);
  return NewRecordingDc(DcKind::EnhMetaRecording, rec);
}

}  // namespace

std::string NarrowPath(LPCWSTR path) {
  std::string out;
  if (!path) return out;
  // A length of -1 makes the count include the closing 0, so a path of 8 single-byte characters
  // gives 9, and the last resize drops the 0 again.
  int n = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(size_t(n));
  WideCharToMultiByte(CP_ACP, 0, path, -1, &out[0], n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

}  // namespace gdi
}  // namespace zk

using namespace zk::gdi;

extern "C" {

HDC CreateEnhMetaFileA(HDC hdcRef, LPCSTR lpFilename, const RECT* lpRect, LPCSTR lpDesc) {
  // A null name becomes the empty string, which keeps the metafile in memory.
  return CreateEnh(hdcRef, lpFilename ? lpFilename : "", lpRect, WidenAnsi(lpDesc));
}

HDC CreateEnhMetaFileW(HDC hdcRef, LPCWSTR lpFilename, const RECT* lpRect, LPCWSTR lpDesc) {
  return CreateEnh(hdcRef, NarrowPath(lpFilename), lpRect,
                   DescriptionOf(reinterpret_cast<const char16_t*>(lpDesc)));
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  std::shared_ptr<MetaRecorder> rec = EndRecording(hdc, DcKind::EnhMetaRecording);
  if (!rec) return 0;
  // The cast holds because EndRecording has checked the kind, and CreateEnh gives DCs of that kind
  // an EmfRecorder.
  EmfRecorder& emf = static_cast<EmfRecorder&>(*rec);
  std::vector<uint8_t> bytes = emf.Bytes();
  // The file is written before a handle is made, so a failed write returns 0 and registers
  // nothing. The DC is already gone at this point, so closing cannot be tried again.
  if (!emf.fileName.empty() && !WriteWholeFile(emf.fileName.c_str(), bytes)) return 0;
  return RegisterEnhMetaFile(std::move(bytes));
}

}  // extern "C"
