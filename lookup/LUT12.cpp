// LUT1 (256 entries, 8-bit pixels) and LUT2 (any length, signed 16-bit
// pixels plus BaseLine): constructors, element access and conversions.
#include "LutFrame.h"
#include "LutHandlers.h"

namespace {

// The signed 16-bit pixel i of a little-endian source.
int32_t Pixel16(const uint8_t* source, int32_t i) {
  return static_cast<int16_t>(static_cast<uint16_t>(source[2 * i] | (source[2 * i + 1] << 8)));
}

// The index as a table position, or -1 after VALUE_OUT_OF_RANGE without
// text.
int32_t CheckedIndex(int32_t index, int32_t length) {
  if (index < 0 || index >= length) {
    ReportLutError(VALUE_OUT_OF_RANGE, nullptr);
    return -1;
  }
  return index;
}

}  // namespace

LUT_HANDLER(LutGetTable) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  ReturnBytes(result, image.At, image.Len);
}

LUT_HANDLER(LutSetItem) {
  (void)context;
  Variable& object = TableObject(args, count);
  int32_t index = Arg(args, 0).GetLongNumb();
  uint8_t value = Arg(args, 1).GetCharNumb();
  Image image = ImageOf(object);
  if (CheckedIndex(index, image.Len) < 0) return;
  image.At[index] = value;
}

LUT_HANDLER(LutGetItem) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  int32_t index = CheckedIndex(Arg(args, 0).GetLongNumb(), image.Len);
  if (index >= 0) ReturnChar(result, image.At[index]);
}

// ---- LUT1

LUT_HANDLER(Lut1Identity) {
  (void)result;
  (void)context;
  Image image = ResizeImage(TableObject(args, count), 256);
  for (int32_t i = 0; i < image.Len; ++i) image.At[i] = static_cast<uint8_t>(i);
}

LUT_HANDLER(Lut1FromVector) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  Variable& values = Arg(args, 0);
  Image image = ResizeImage(object, 256);
  if (!image.At) return;
  int32_t n = values.GetDim();
  if (n > 256) n = 256;
  for (int32_t i = 0; i < n; ++i) image.At[i] = values[i].GetCharNumb();
}

LUT_HANDLER(Lut1ConvertVoxel) {
  (void)context;
  Image image = ImageOf(TableObject(args, count));
  int32_t index = CheckedIndex(Arg(args, 0).GetLongNumb(), image.Len);
  if (index >= 0) ReturnChar(result, image.At[index]);
}

namespace {

// The LUT1 conversions: every source byte through the table, written
// `width` times. A table whose image a script cut below 256 bytes reports
// the first byte beyond it and stops there.
void ConvertBytes(VarRegister& result, VarRegister* args, int count, int32_t width) {
  Variable& object = TableObject(args, count);
  Variable& source = Arg(args, 0);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(source.GetData());
  int32_t S = in ? source.GetLen() : 0;
  Variable& target = ResultTarget(result);
  target.Init(ZV_STRING, S * width);
  uint8_t* out = reinterpret_cast<uint8_t*>(target.GetData());
  Image image = ImageOf(object);
  if (!out || !in || !image.At || target.GetLen() != S * width) return;
  for (int32_t i = 0; i < S; ++i) {
    if (in[i] >= image.Len) {
      ReportPixel(i, in[i]);
      return;
    }
    for (int32_t k = 0; k < width; ++k) out[width * i + k] = image.At[in[i]];
  }
}

}  // namespace

LUT_HANDLER(Lut1Convert1To1) {
  (void)context;
  ConvertBytes(result, args, count, 1);
}

LUT_HANDLER(Lut1Convert1To3) {
  (void)context;
  ConvertBytes(result, args, count, 3);
}

// ---- LUT2

LUT_HANDLER(Lut2Default) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  SetBaseLine(object, 0);
  Image image = ResizeImage(object, 2048);
  for (int32_t i = 0; i < image.Len; ++i) image.At[i] = static_cast<uint8_t>(i >> 3);
}

// "LUT2(int)" (two registers) and "LUT2(object Vector, int)" (three). A
// negative size is refused with error 3 and leaves no image.
LUT_HANDLER(Lut2Sized) {
  (void)result;
  (void)context;
  Variable& object = TableObject(args, count);
  if (count >= 3) {
    Variable& values = Arg(args, 0);
    Variable base = Arg(args, 1);
    object("BaseLine") = base;
    base.Clear();
    int32_t n = values.GetDim();
    Image image = ResizeImage(object, n);
    for (int32_t i = 0; i < image.Len; ++i) image.At[i] = values[i].GetCharNumb();
    return;
  }
  int32_t n = Arg(args, 0).GetLongNumb();
  SetBaseLine(object, 0);
  if (n < 0) {
    ZelkError(ERR_WRONG_PARAMETERS, const_cast<char*>("LUT2::LUT2(int): negative size"));
    return;
  }
  int32_t d = n / 256;
  if (d == 0) d = 1;
  Image image = ResizeImage(object, n);
  for (int32_t i = 0; i < image.Len; ++i) image.At[i] = static_cast<uint8_t>(i / d);
}

LUT_HANDLER(Lut2ConvertVoxel) {
  (void)context;
  Variable& object = TableObject(args, count);
  Image image = ImageOf(object);
  int64_t sum = static_cast<int64_t>(Arg(args, 0).GetLongNumb()) + BaseLineOf(object);
  int32_t index = CheckedIndex(sum < 0 || sum > INT32_MAX ? -1 : static_cast<int32_t>(sum), image.Len);
  if (index >= 0) ReturnChar(result, image.At[index]);
}

namespace {

// The LUT2 conversions: each signed 16-bit pixel plus BaseLine indexes the
// table; the entry is written `width` times. A bad index is reported with
// the pixel's number; Convert2To1 stops there, Convert2To3 leaves that pixel
// 0 and goes on.
void ConvertWords(VarRegister& result, VarRegister* args, int count, int32_t width, bool goOn) {
  Variable& object = TableObject(args, count);
  Variable& source = Arg(args, 0);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(source.GetData());
  int32_t pixels = in ? source.GetLen() / 2 : 0;
  int32_t base = BaseLineOf(object);
  Variable& target = ResultTarget(result);
  target.Init(ZV_STRING, pixels * width);
  uint8_t* out = reinterpret_cast<uint8_t*>(target.GetData());
  Image image = ImageOf(object);
  if (!out || !in || !image.At || pixels == 0 || target.GetLen() != pixels * width) return;
  for (int32_t i = 0; i < pixels; ++i) {
    int64_t index = static_cast<int64_t>(Pixel16(in, i)) + base;
    if (index < 0 || index >= image.Len) {
      ReportPixel(i, static_cast<int32_t>(index));
      if (!goOn) return;
      continue;
    }
    for (int32_t k = 0; k < width; ++k) out[width * i + k] = image.At[index];
  }
}

}  // namespace

LUT_HANDLER(Lut2Convert2To1) {
  (void)context;
  ConvertWords(result, args, count, 1, false);
}

LUT_HANDLER(Lut2Convert2To3) {
  (void)context;
  ConvertWords(result, args, count, 3, true);
}
