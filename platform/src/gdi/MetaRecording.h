// Layer-internal: how the drawing calls reach a metafile being recorded.
//
// A recording DC (CreateEnhMetaFile, CreateMetaFile) has no pixels. Each
// public drawing or state call begins with one hook line:
//   if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_RECTANGLE, {...}, box);
// (state calls record and then go on, so that the DC's own state answers the
// Get calls and maps coordinates for the bounds). The hooks cost one atomic
// load while no DC records.
//
// Every call is described once, as the bytes of an enhanced-metafile record;
// the DC's MetaRecorder keeps them (enhanced metafiles) or turns each into
// Windows-metafile records (CreateMetaFile). Objects a recording DC selects
// get a slot of the recorder's object table and a creation record the first
// time; DeleteObject of such an object records its deletion.
#ifndef ZELK_PLATFORM_SRC_GDI_METARECORDING_H
#define ZELK_PLATFORM_SRC_GDI_METARECORDING_H

#include <windows.h>

#include "platform/winmeta.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace zk {
namespace gdi {

class DeviceContext;

class MetaRecorder {
 public:
  virtual ~MetaRecorder() = default;
  // One record (type, size, fields). deviceBounds: the device pixels the
  // call may touch (inclusive), null for records that draw nothing.
  virtual void Add(DeviceContext& dc, const std::vector<uint8_t>& record, const RECT* deviceBounds) = 0;

  // The object table: slot of each object recorded (slot 0 is never used).
  std::map<HGDIOBJ, DWORD> objects;
  std::vector<bool> slotUsed{true};
  DWORD TakeSlot();
  void FreeSlot(DWORD slot);
};

// Builds one enhanced-metafile record; Finish() sets its size.
class RecordBytes {
 public:
  explicit RecordBytes(DWORD type) { U32(type); U32(0); }
  RecordBytes& U32(uint32_t v);
  RecordBytes& I32(int32_t v) { return U32(uint32_t(v)); }
  RecordBytes& Raw(const void* p, size_t n);
  RecordBytes& Pad4();
  size_t Size() const { return bytes_.size(); }
  void Put32(size_t offset, uint32_t v);
  const std::vector<uint8_t>& Finish();

 private:
  std::vector<uint8_t> bytes_;
};

namespace meta {

// Whether hdc is a recording DC (cheap while no DC records).
bool Recording(HDC hdc);

// A record of 32-bit fields that draws inside the logical box.
BOOL Draw(HDC hdc, DWORD type, std::initializer_list<int32_t> fields, const RECT& logicalBox);
// A record of 32-bit fields that only changes state.
void State(HDC hdc, DWORD type, std::initializer_list<int32_t> fields);
// EMR_POLYGON, EMR_POLYLINE, EMR_POLYLINETO, EMR_POLYBEZIER, EMR_POLYBEZIERTO.
BOOL Points(HDC hdc, DWORD type, const POINT* points, DWORD count);
// EMR_POLYPOLYGON, EMR_POLYPOLYLINE.
BOOL PolyPoints(HDC hdc, DWORD type, const POINT* points, const DWORD* counts, DWORD polys);
// LineTo from the current position.
BOOL Line(HDC hdc, int x, int y);
// BitBlt, StretchBlt and PatBlt (src 0): the source pixels go along as a DIB.
BOOL Blt(HDC hdc, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop,
         DWORD type);
BOOL DibBlt(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
            const BITMAPINFO* bmi, UINT usage, DWORD rop);
// FillRect, FrameRect, InvertRect as pattern blits with the brush.
BOOL BrushRect(HDC hdc, const RECT& r, HBRUSH brush, bool frame);
BOOL InvertBox(HDC hdc, const RECT& r);
// FillRgn, FrameRgn, PaintRgn, InvertRgn.
BOOL RegionCall(HDC hdc, DWORD type, HRGN region, HBRUSH brush, int w, int h);
void ClipRegion(HDC hdc, HRGN region, int mode);
// TextOut and ExtTextOut; DrawText's lines (left-top placed, clipped to
// `clip` when given).
void Text(HDC hdc, int x, int y, UINT options, const RECT* rect, const std::u16string& text,
          const INT* dx);
void TextLine(HDC hdc, int x, int y, const RECT* clip, const std::u16string& text);
void Select(HDC hdc, HGDIOBJ object);
// SelectPalette (the palette made the first time, as other objects are).
void Palette(HDC hdc, HPALETTE palette);
// DeleteObject: every recording DC that recorded the object records its end.
void Forget(HGDIOBJ object);

}  // namespace meta
}  // namespace gdi
}  // namespace zk

#endif
