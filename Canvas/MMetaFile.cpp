/*
 * Loads, converts, merges, saves and plays Windows metafiles, and passes them through the
 * clipboard. Load goes by LoadFile to LoadBytes, which takes placeable bytes directly and sends
 * enhanced ones through Convert. Sizes are held in pixels and turned into file units by way of
 * Inch, so Inch has to be set before HiMetricToSize is called. The loaders begin with Delete,
 * which means a failed load leaves no picture behind. CmpMet and PatchMetaRecord work on byte
 * copies from BytesOf and build a new handle from the result.
 */
#include "MMetaFile.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "MetaFileBytes.h"
#include "platform/winfileio.h"
#include "Variable.h"
#include "ZelkError.h"

// The run time's path form (SysServices): at most 260 characters.
int ConvertFileName(char* out, const Variable& name);

namespace {

// Room for the 260 characters of ConvertFileName and the ending zero.
constexpr int kPathRoom = 261;
// Files larger than this are no metafiles a script draws with; reading
// stops there rather than taking all memory.
constexpr DWORD kLargestFile = 256u << 20;

struct ScreenCaps {
  int32_t widthMm, heightMm, widthPx, heightPx, logX, logY;
};

ScreenCaps Screen() {
  HDC dc = GetDC(0);
  ScreenCaps caps = {GetDeviceCaps(dc, HORZSIZE), GetDeviceCaps(dc, VERTSIZE), GetDeviceCaps(dc, HORZRES),
                     GetDeviceCaps(dc, VERTRES),  GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
  ReleaseDC(0, dc);
  // Both values are divisors in SizeToHiMetric and Convert, so a device that reports none is taken
  // as 96.
  if (caps.logX <= 0) caps.logX = 96;
  if (caps.logY <= 0) caps.logY = 96;
  return caps;
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (ok()) CloseHandle(h_);
  }
  // CreateFileA fails with INVALID_HANDLE_VALUE, not 0; both count as no file, and the destructor
  // closes neither.
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != 0; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// A double truncated toward zero into 32 bits, held at the ends of the
// range (sizes from outside bytes may lie anywhere).
int32_t Truncated(double v) {
  // Only NaN differs from itself. The range tests come before the cast because converting a double
  // outside the 32-bit range is undefined: 3e9 gives INT32_MAX here.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& data) {
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
  if (!file.ok()) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file.get(), &high);
  // The size is checked before memory is taken; a non-zero high part means 4 GB or more. An empty
  // file still counts as read, with no bytes.
  if (size == INVALID_FILE_SIZE || high != 0 || size > kLargestFile) return false;
  data.resize(size);
  DWORD done = 0;
  if (size && (!ReadFile(file.get(), data.data(), size, &done, nullptr) || done != size)) return false;
  return true;
}

}  // namespace

// ---- making and copying

void MMetaFile::InitEmpty() {
  // Has to run before Load, Convert or SetMETAFILEPICT in a constructor: they start with Delete,
  // which tests Hnd and leaves Inch untouched.
  Hnd = 0;
  Inch = GetDispayInch();
  XExt = YExt = 0;
  MapMode = MM_ANISOTROPIC;
}

MMetaFile::MMetaFile(const Variable& fileName) : MHandle(TYPE_METAFILE) {
  InitEmpty();
  Load(fileName);
}

MMetaFile::MMetaFile(const METAFILEPICT& picture) : MHandle(TYPE_METAFILE) {
  InitEmpty();
  SetMETAFILEPICT(picture);
}

MMetaFile::MMetaFile(int32_t width, int32_t height) : MHandle(TYPE_METAFILE) {
  InitEmpty();
  XExt = width;
  YExt = height;
}

MMetaFile::MMetaFile(const MMetaFile& other) : MHandle(other) {
  // Hnd is set in both cases, replacing whatever the base copy put there; two objects holding one
  // handle would both delete it.
  Hnd = other.Hnd ? Copy(other.GetMetaFile()) : 0;
  Inch = other.Inch;
  XExt = other.XExt;
  YExt = other.YExt;
  MapMode = other.MapMode;
}

MMetaFile::MMetaFile(HENHMETAFILE enhanced) : MHandle(TYPE_METAFILE) {
  InitEmpty();
  Convert(enhanced);
}

MMetaFile::MMetaFile(HMETAFILE metafile, int32_t width, int32_t height) : MHandle(TYPE_METAFILE) {
  InitEmpty();
  Hnd = metafile ? Copy(metafile) : 0;
  XExt = width;
  YExt = height;
}

MMetaFile::~MMetaFile() { Delete(); }

MMetaFile& MMetaFile::operator=(const MMetaFile& other) {
  if (this == &other) return *this;
  // Copied before Delete. If the copy fails, this object ends without a picture but still takes
  // the other's sizes.
  HMETAFILE copy = other.Hnd ? Copy(other.GetMetaFile()) : 0;
  Delete();
  Hnd = copy;
  Inch = other.Inch;
  XExt = other.XExt;
  YExt = other.YExt;
  MapMode = other.MapMode;
  return *this;
}

// A null file name makes CopyMetaFileA keep the copy in memory.
HMETAFILE MMetaFile::Copy(HMETAFILE metafile) { return metafile ? CopyMetaFileA(metafile, nullptr) : 0; }

void MMetaFile::Delete() {
  if (Hnd) DeleteMetaFile(GetMetaFile());
  Hnd = 0;
  XExt = YExt = 0;
  MapMode = MM_ANISOTROPIC;
}

std::vector<uint8_t> MMetaFile::BytesOf(HMETAFILE metafile) {
  std::vector<uint8_t> bytes;
  if (!metafile) return bytes;
  // The first call, without a buffer, asks for the size; the second must deliver exactly that many
  // bytes. Callers read an empty result as failure.
  UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
  if (!size) return bytes;
  bytes.resize(size);
  if (GetMetaFileBitsEx(metafile, size, bytes.data()) != size) bytes.clear();
  return bytes;
}

// ---- units

int32_t MMetaFile::GetDispayInch() {
  // Hundredths of a millimetre per pixel times logical pixels per inch, the larger of the two
  // axes. A screen 480 mm and 1920 pixels wide gives 48000 / 1920 = 25, and at 96 per inch 2400.
  ScreenCaps s = Screen();
  double x = s.widthPx > 0 ? double(s.widthMm) * 100 / s.widthPx * s.logX : 0;
  double y = s.heightPx > 0 ? double(s.heightMm) * 100 / s.heightPx * s.logY : 0;
  return int32_t(x > y ? x : y);
}

void MMetaFile::SizeToHiMetric(int32_t& w, int32_t& h) const {
  ScreenCaps s = Screen();
  // The product is formed in 64 bits and the division drops the fraction: 100 pixels at Inch 2540
  // and 96 per inch are 254000 / 96 = 2645.
  w = int32_t(int64_t(w) * Inch / s.logX);
  h = int32_t(int64_t(h) * Inch / s.logY);
}

void MMetaFile::HiMetricToSize(int32_t& w, int32_t& h) const {
  // An inch of 0 has no size to convert to: the sizes become 0.
  if (Inch == 0) {
    w = h = 0;
    return;
  }
  ScreenCaps s = Screen();
  // Adding a half before truncating rounds a positive size to the nearest pixel. The 2645 units
  // that SizeToHiMetric makes of 100 pixels give 99.97 + 0.5, which truncates back to 100.
  w = Truncated(double(w) * s.logX / Inch + 0.5);
  h = Truncated(double(h) * s.logY / Inch + 0.5);
}

// ---- files

int MMetaFile::Load(const Variable& fileName) {
  char path[kPathRoom];
  if (!ConvertFileName(path, fileName)) {
    Delete();
    return 0;
  }
  return LoadFile(path);
}

int MMetaFile::LoadFile(const char* path) {
  Delete();
  std::vector<uint8_t> data;
  if (!path || !ReadWholeFile(path, data)) return 0;
  return LoadBytes(data.data(), data.size());
}

int MMetaFile::LoadBytes(const uint8_t* data, size_t length) {
  Delete();
  drawlib::PlaceableHeader header;
  size_t metaLength = 0;
  switch (drawlib::CheckPlaceable(data, length, &header, &metaLength)) {
    case drawlib::PlaceableResult::kAccepted:
      break;
    case drawlib::PlaceableResult::kRefused:
      // Even a refused header leaves its inch in the object, while the picture is gone and the
      // sizes are 0.
      Inch = header.inch;
      return 0;
    case drawlib::PlaceableResult::kNotPlaceable: {
      if (!drawlib::HasEnhancedSignature(data, length)) return 0;
      HENHMETAFILE enhanced = SetEnhMetaFileBits(UINT(length), data);
      if (!enhanced) return 0;
      int ok = Convert(enhanced);
      // Convert only reads the handle, so the one made here is deleted whether or not it
      // succeeded.
      DeleteEnhMetaFile(enhanced);
      return ok;
    }
  }
  // A box in units of an inch of 0 cannot be measured.
  if (header.inch == 0) return 0;
  HMETAFILE metafile = SetMetaFileBitsEx(UINT(metaLength), data + drawlib::kPlaceableHeaderSize);
  if (!metafile) return 0;
  // Set before HiMetricToSize, which divides by it. A box 1440 wide at inch 1440 becomes 96 pixels
  // on a screen of 96 per inch.
  Inch = header.inch;
  Hnd = metafile;
  int32_t w = int32_t(header.right) - header.left;
  int32_t h = int32_t(header.bottom) - header.top;
  HiMetricToSize(w, h);
  XExt = w;
  YExt = h;
  return 1;
}

int MMetaFile::Save(const Variable& fileName) {
  char path[kPathRoom];
  if (!ConvertFileName(path, fileName)) return 0;
  return SaveFile(path);
}

int MMetaFile::SaveFile(const char* path) {
  std::vector<uint8_t> bytes = BytesOf(GetMetaFile());
  if (bytes.size() < drawlib::kMetaHeaderSize || !path) return 0;
  // The first word of the metafile header, low byte first, is its type; 1 stands for a memory
  // metafile.
  bytes[0] = 1;
  bytes[1] = 0;
  // Local copies, because SizeToHiMetric changes its arguments in place and the object must keep
  // its pixel sizes.
  int32_t w = XExt, h = YExt;
  SizeToHiMetric(w, h);
  uint8_t header[drawlib::kPlaceableHeaderSize];
  drawlib::BuildPlaceableHeader(int16_t(w), int16_t(h), uint16_t(Inch), header);
  DeleteFileA(path);
  FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
  if (!file.ok()) return 0;
  DWORD done = 0;
  if (!WriteFile(file.get(), header, sizeof header, &done, nullptr) || done == 0) return 0;
  if (done != sizeof header) return 0;
  if (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &done, nullptr) || done != bytes.size()) return 0;
  return 1;
}

// ---- enhanced metafiles

int MMetaFile::Convert(HENHMETAFILE enhanced) {
  Delete();
  if (!enhanced) return 0;
  ENHMETAHEADER header;
  memset(&header, 0, sizeof header);
  if (!GetEnhMetaFileHeader(enhanced, sizeof header, &header)) return 0;
  HDC screen = GetDC(0);
  UINT size = GetWinMetaFileBits(enhanced, 0, nullptr, MM_ANISOTROPIC, screen);
  std::vector<uint8_t> bytes(size);
  // A failed second call is turned into size 0, so the screen context is released once for both
  // outcomes before the test.
  if (size && GetWinMetaFileBits(enhanced, size, bytes.data(), MM_ANISOTROPIC, screen) != size) size = 0;
  ReleaseDC(0, screen);
  if (!size) return 0;
  // The reference device's HiMetric units per logical inch. A device of
  // no size (outside bytes may claim one) gives no measure: the screen's
  // value is taken instead, so that the sizes stay defined.
  ScreenCaps s = Screen();
  const SIZEL& px = header.szlDevice;
  const SIZEL& mm = header.szlMillimeters;
  // The inner division is in whole numbers: 508 mm over 1920 pixels is 50800 / 1920 = 26, times 96
  // is 2496. Below, only the low 16 bits are kept, and a result of 0 also falls back to the
  // screen's value.
  double x = px.cx > 0 ? double(int64_t(mm.cx) * 100 / px.cx) * s.logX : 0;
  double y = px.cy > 0 ? double(int64_t(mm.cy) * 100 / px.cy) * s.logY : 0;
  int32_t inch = int32_t(uint16_t(int64_t(x > y ? x : y)));
  if (inch == 0) inch = GetDispayInch();
  HMETAFILE metafile = SetMetaFileBitsEx(size, bytes.data());
  if (!metafile) return 0;
  Hnd = metafile;
  Inch = inch;
  // The frame is in 0.01 mm. It is subtracted in doubles because the corners come from outside and
  // their difference may not fit 32 bits.
  int32_t w = Truncated(double(header.rclFrame.right) - header.rclFrame.left);
  int32_t h = Truncated(double(header.rclFrame.bottom) - header.rclFrame.top);
  HiMetricToSize(w, h);
  XExt = w;
  YExt = h;
  // Halved until the box Save writes fits a signed 16-bit value; never
  // below 1, where halving would make the sizes unmeasurable.
  double mx = double(XExt) / s.logX, my = double(YExt) / s.logY;
  // The longer side in inches. With 1920 pixels at 96 per inch it is 20; Inch 2540 would need
  // 50800 units, so one halving to 1270 brings it to 25400. XExt and YExt were worked out with the
  // full Inch and do not change.
  double m = mx > my ? mx : my;
  while (Inch > 1 && Inch * m > 32767) Inch = int32_t(uint16_t(Inch) >> 1);
  return 1;
}

// ---- appending and patching

void MMetaFile::CmpMet(HMETAFILE other) {
  if (!Hnd) {
    if (other) Hnd = Copy(other);
    return;
  }
  if (!other) return;
  std::vector<uint8_t> mine = BytesOf(GetMetaFile());
  std::vector<uint8_t> theirs = BytesOf(other);
  if (mine.empty() || theirs.empty()) return;
  std::vector<uint8_t> merged = drawlib::AppendMetaRecords(mine, theirs);
  if (merged.empty()) return;
  HMETAFILE combined = SetMetaFileBitsEx(UINT(merged.size()), merged.data());
  if (!combined) return;
  // The old metafile goes only once the merged one exists, so each earlier return leaves the
  // picture as it was. The sizes stay those of this object.
  DeleteMetaFile(GetMetaFile());
  Hnd = combined;
}

HMETAFILE MMetaFile::PatchMetaRecord(HMETAFILE metafile, uint16_t function, const int32_t* values, int32_t count) {
  std::vector<uint8_t> bytes = BytesOf(metafile);
  if (bytes.empty()) return 0;
  // Only the byte copy is patched; the given metafile stays as it was.
  drawlib::PatchMetaRecordBytes(bytes, function, values, count);
  return SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
}

// ---- pictures and the clipboard

// A METAFILEPICT's extents are 0.01 mm whatever the object's inch (a
// loaded or converted metafile keeps the inch of its file), so the
// clipboard's sizes are converted at the screen's HiMetric inch; the
// picture then keeps its size in pixels across the clipboard.
void MMetaFile::GetMETAFILEPICT(METAFILEPICT& picture) const {
  // An empty object used only for its Inch, which InitEmpty takes from the screen.
  MMetaFile measure(0, 0);
  int32_t w = XExt, h = YExt;
  measure.SizeToHiMetric(w, h);
  picture.mm = MapMode;
  picture.xExt = w;
  picture.yExt = h;
  picture.hMF = Hnd ? Copy(GetMetaFile()) : 0;
}

void MMetaFile::SetMETAFILEPICT(const METAFILEPICT& picture) {
  Delete();
  // Set after Delete, which would put the mode back to MM_ANISOTROPIC.
  MapMode = picture.mm;
  int32_t w = picture.xExt, h = picture.yExt;
  if (picture.hMF) Hnd = Copy(picture.hMF);
  MMetaFile measure(0, 0);
  measure.HiMetricToSize(w, h);
  XExt = w;
  YExt = h;
}

bool MMetaFile::ClipboardToMetaFile() {
  if (!IsClipboardFormatAvailable(CF_METAFILEPICT) || !OpenClipboard(0)) return false;
  HANDLE data = GetClipboardData(CF_METAFILEPICT);
  bool ok = false;
  if (data) {
    const METAFILEPICT* picture = static_cast<const METAFILEPICT*>(GlobalLock(HGLOBAL(data)));
    // The block must be large enough for the structure before it is read.
    if (picture && GlobalSize(HGLOBAL(data)) >= sizeof(METAFILEPICT)) {
      METAFILEPICT copy = *picture;
      GlobalUnlock(HGLOBAL(data));
      // The metafile inside still belongs to the clipboard, so SetMETAFILEPICT makes its own copy
      // before CloseClipboard.
      SetMETAFILEPICT(copy);
      ok = true;
    } else {
      if (picture) GlobalUnlock(HGLOBAL(data));
      ZelkError(ERR_OUT_OF_MEMORY);
    }
  }
  CloseClipboard();
  return ok;
}

bool MMetaFile::MetaFileToClipboard() {
  if (!OpenClipboard(0)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  if (!block) {
    CloseClipboard();
    return false;
  }
  METAFILEPICT* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
  if (!picture) {
    ZelkError(ERR_OUT_OF_MEMORY);
    GlobalFree(block);
    CloseClipboard();
    return false;
  }
  GetMETAFILEPICT(*picture);
  // Kept aside because the block cannot be read through the pointer once unlocked. If
  // SetClipboardData succeeds, the system owns block and metafile; if it fails, both are freed
  // here, as freeing the block alone would leak the metafile.
  HMETAFILE inside = picture->hMF;
  GlobalUnlock(block);
  if (!SetClipboardData(CF_METAFILEPICT, block)) {
    if (inside) DeleteMetaFile(inside);
    GlobalFree(block);
    CloseClipboard();
    return false;
  }
  CloseClipboard();
  return true;
}

// ---- playing

BOOL MMetaFile::PlayOnto(HDC dc, const RECT& rect, HWND window) const {
  if (!dc || !Hnd) return FALSE;
  const int saved = SaveDC(dc);
  // Converted while the caller's mapping is still in force, so before SetMapMode. Taking the
  // difference of two points removes the origin.
  POINT size[2] = {{0, 0}, {XExt, YExt}};
  LPtoDP(dc, size, 2);
  const int32_t w = size[1].x - size[0].x, h = size[1].y - size[0].y;
  RECT d = rect;
  if (rect.right == 0 || rect.bottom == 0) {
    if (w != 0 && h != 0) {
      // With a picture of 200 by 100 device units, a rectangle of 10, 20, 0, 0 becomes 10, 20,
      // 210, 120.
      d = RECT{rect.left, rect.top, rect.left + w, rect.top + h};
    } else {
      d = RECT{0, 0, 0, 0};
      ::GetClientRect(window && IsWindow(window) ? window : GetDesktopWindow(), &d);
    }
  }
  // The clip region is in device units and holds the records inside the rectangle. SelectClipRgn
  // uses a copy, so the region remains ours to delete.
  HRGN clip = CreateRectRgn(d.left, d.top, d.right, d.bottom);
  if (clip) SelectClipRgn(dc, clip);
  SetMapMode(dc, MapMode);
  SetViewportOrgEx(dc, d.left, d.top, nullptr);
  if (MapMode == MM_ISOTROPIC) {
    // In MM_ISOTROPIC the window extent has to be set before the viewport extent, which GDI
    // adjusts to keep both axes at one scale.
    if (w != 0 && h != 0) SetWindowExtEx(dc, w, h, nullptr);
    SetViewportExtEx(dc, d.right - d.left, d.bottom - d.top, nullptr);
  } else if (MapMode == MM_ANISOTROPIC) {
    SetViewportExtEx(dc, d.right - d.left, d.bottom - d.top, nullptr);
  }
  BOOL played = PlayMetaFile(dc, GetMetaFile());
  // Also undoes the clip region and any state the played records changed.
  RestoreDC(dc, saved);
  if (clip) DeleteObject(clip);
  return played;
}
