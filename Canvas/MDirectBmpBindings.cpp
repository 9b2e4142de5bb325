// Binding records of the direct-access bitmap MDirectBmp: its constructor,
// the two section loads, the bits String and the four copies into the
// pixel memory.
//
// Copies stay inside their source: a String gives its own bytes, a Buffer
// the bytes of its native buffer as the run time reports them (its script
// fields Address and Len are only a report, which a script may overwrite,
// so they are never read); an offset and length that do not lie within the
// source are error 9 and nothing is copied.
#include <string.h>

#include <vector>

#include "BufferView.h"
#include "DrawBindings.h"
#include "DrawFrame.h"
#include "MDirectBmp.h"

namespace {

const char kFile[] = "MDBMP";

MDirectBmp* Bmp(VarRegister* args, int count, int32_t line) {
  return DrawPartnerAt<MDirectBmp>(Self(args, count), line, kFile);
}

struct Source {
  const uint8_t* bytes;
  int32_t length;
};

Source StringSource(VarRegister& reg) {
  Variable* value = reg.GetVar().FollowIndirect();
  const auto* bytes = value ? reinterpret_cast<const uint8_t*>(value->GetData()) : nullptr;
  const int32_t length = bytes ? value->GetLen() : 0;
  return {bytes, length > 0 ? length : 0};
}

// A Buffer's native bytes; a value that is no Buffer is error 3, a
// disconnected Buffer has no bytes.
bool BufferSource(VarRegister& reg, Source* source, int32_t line) {
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  const ZkBufferState state = ZkBufferBytes(reg.GetVar(), &bytes, &length);
  if (state == kNotABuffer) {
    ZelkError(ERR_WRONG_PARAMETERS, line, kFile, nullptr);
    return false;
  }
  if (state != kBufferConnected || !bytes || length < 0) length = 0;
  *source = {bytes, length};
  return true;
}

// The part of the source from `offset`, `length` bytes long; false after
// error 9 when it does not lie within the source.
bool Part(Source* source, VarRegister& offsetArg, VarRegister& lengthArg, int32_t line) {
  const ErrorMark mark;
  const int32_t offset = offsetArg.GetVar().GetLongNumb();
  const int32_t length = lengthArg.GetVar().GetLongNumb();
  if (mark.Failed()) return false;
  if (offset < 0 || length < 0 || int64_t(offset) + length > source->length) {
    ZelkError(ERR_OUT_OF_BUFFER, line, kFile, nullptr);
    return false;
  }
  *source = {source->bytes ? source->bytes + offset : nullptr, length};
  return true;
}

void Construct(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MDirectBmp(), context);
}

void LoadTrueColour(VarRegister&, VarRegister* args, int count, void*) {
  MDirectBmp* bmp = Bmp(args, count, __LINE__);
  if (!bmp) return;
  const int32_t width = args[0].GetVar().GetLongNumb(), height = args[1].GetVar().GetLongNumb();
  bmp->Load(width, height);
}

// The Palette object's byte part: one 0x00bbggrr word per colour.
void LoadPaletted(VarRegister&, VarRegister* args, int count, void*) {
  MDirectBmp* bmp = Bmp(args, count, __LINE__);
  if (!bmp) return;
  Source table = StringSource(args[0]);
  std::vector<COLORREF> colours(size_t(table.length / 4));
  if (!colours.empty()) memcpy(colours.data(), table.bytes, colours.size() * 4);
  const int32_t width = args[1].GetVar().GetLongNumb(), height = args[2].GetVar().GetLongNumb();
  bmp->Load(colours.data(), int32_t(colours.size()), width, height);
}

void GetBitmapBits(VarRegister& result, VarRegister* args, int count, void*) {
  MDirectBmp* bmp = Bmp(args, count, __LINE__);
  if (!bmp) return;
  if (Object* text = bmp->Bits().GetObject()) result.GetTemp().Init(ZV_REFER, text);
}

// Ranged: (source, offset, length) rather than the whole source.
template <bool Ranged>
void CopyString(VarRegister&, VarRegister* args, int count, void*) {
  MDirectBmp* bmp = Bmp(args, count, __LINE__);
  if (!bmp) return;
  Source source = StringSource(args[0]);
  if (Ranged && !Part(&source, args[1], args[2], __LINE__)) return;
  bmp->CopyToBitmapBits(source.bytes, source.length);
}

template <bool Ranged>
void CopyBuffer(VarRegister&, VarRegister* args, int count, void*) {
  MDirectBmp* bmp = Bmp(args, count, __LINE__);
  if (!bmp) return;
  Source source;
  if (!BufferSource(args[0], &source, __LINE__)) return;
  if (Ranged && !Part(&source, args[1], args[2], __LINE__)) return;
  bmp->CopyToBitmapBits(source.bytes, source.length);
}

const CFuncDef kRecords[] = {
    {Construct, "MDirectBmp::MDirectBmp(void)"},
    {LoadTrueColour, "MDirectBmp::Load(int, int)"},
    {LoadPaletted, "MDirectBmp::Load(refer object Palette, int, int)"},
    {GetBitmapBits, "MDirectBmp::GetBitmapBits(void)"},
    {CopyString<false>, "MDirectBmp::CopyToBitmapBits(refer object String)"},
    {CopyString<true>, "MDirectBmp::CopyToBitmapBits(refer object String, int, int)"},
    {CopyBuffer<false>, "MDirectBmp::CopyToBitmapBits(refer object Buffer)"},
    {CopyBuffer<true>, "MDirectBmp::CopyToBitmapBits(refer object Buffer, int, int)"},
};

}  // namespace

ZkBindingGroup MDirectBmpBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
