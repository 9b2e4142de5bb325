// The binding records of the script class MBmp: eight constructors, the
// shared destructor, loading and saving (BMP files, BMP images in Strings,
// pixel Strings, GIF files), the clipboard, the palette, the pixel answers,
// and the turns and mirror that answer new MBmp objects.
//
// Pixel Strings are measured before anything is made or changed: a String
// shorter than its layout needs for the given width and height is refused
// with error 3, a constructor then joins nothing (the object answers 43
// from then on) and a Load changes nothing.
//
// The turns and the mirror work on the GetDIBits pixels (BitmapRotation.h)
// and fill a new MBmp from the result; the cut-out turn needs a rectangle
// inside the picture (error 3 otherwise, and no answer), and a turn whose
// target would be larger than any picture may be is refused with error 1.
#include <string.h>

#include <vector>

#include "BitmapRotation.h"
#include "DrawBindings.h"
#include "DrawFrame.h"
#include "MBmp.h"
#include "MBmpPixels.h"
#include "MPalette.h"
#include "PackedDib.h"
#include "PaletteSupport.h"
#include "ZelkError.h"

namespace {

const char kClass[] = "MBmp";

MBmp* BitmapOf(VarRegister* args, int count) { return DrawPartner<MBmp>(Self(args, count), kClass); }

// The value an argument stands for, followed through pointers and
// references.

int32_t Number(VarRegister& reg) { return reg.GetVar().GetLongNumb(); }

// The bytes of a String argument (null for any other value) and their count.
struct Bytes {
  const BYTE* data = nullptr;
  int64_t length = 0;
};
Bytes BytesOf(VarRegister& reg) {
  Variable& value = Designated(reg);
  Bytes bytes;
  if (value.GetType() != ZV_STRING) return bytes;
  bytes.data = reinterpret_cast<const BYTE*>(value.GetData());
  bytes.length = bytes.data ? value.GetLen() : 0;
  return bytes;
}

// The colours of a Palette object: its bytes, 4 a colour.
std::vector<COLORREF> PaletteColours(VarRegister& reg) {
  Variable& palette = Designated(reg);
  const char* data = palette.GetData();
  int32_t n = data ? palette.GetLen() / 4 : 0;
  std::vector<COLORREF> colours(n > 0 ? n : 0);
  if (n > 0) memcpy(colours.data(), data, size_t(n) * 4);
  return colours;
}

// The bytes the pixel layouts take for width x height (0 for an empty
// size, whose pictures the bitmap refuses by itself).
int64_t RgbBytes(int32_t width, int32_t height) {
  return width > 0 && height > 0 ? 3 * int64_t(width) * height : 0;
}
int64_t RawRgbBytes(int32_t width, int32_t height) {
  return width > 0 && height > 0 ? int64_t(drawlib::DibRowBytes(width, 24)) * height : 0;
}
int64_t IndexBytes(int32_t colours, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  if (colours == 2) return int64_t((width + 15) / 16) * 2 * height;
  if (colours < 17) return int64_t((width + 1) / 2) * height;
  return int64_t(width) * height;
}

// Whether the String holds at least `needed` bytes; error 3 when it does
// not.
bool LongEnough(const Bytes& bytes, int64_t needed) {
  if (bytes.data && bytes.length >= needed) return true;
  ZelkError(ERR_WRONG_PARAMETERS);
  return false;
}

// A new native bitmap made by `make`, joined to the constructor's object.
template <class Make>
void Construct(VarRegister* args, int count, void* context, Make make) {
  auto* bitmap = new MBmp();
  make(*bitmap);
  JoinDrawObject(Self(args, count), bitmap, context);
}

// ---- constructors

void MBmpEmpty(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MBmp(), context);
}

void MBmpOfSize(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MBmp(Number(args[0]), Number(args[1]), nullptr), context);
}

void MBmpOfFile(VarRegister&, VarRegister* args, int count, void* context) {
  JoinDrawObject(Self(args, count), new MBmp(Designated(args[0])), context);
}

void MBmpOfIndexes(VarRegister&, VarRegister* args, int count, void* context) {
  std::vector<COLORREF> colours = PaletteColours(args[0]);
  Bytes pixels = BytesOf(args[1]);
  const int32_t width = Number(args[2]), height = Number(args[3]);
  if (!LongEnough(pixels, IndexBytes(int32_t(colours.size()), width, height))) return;
  Construct(args, count, context, [&](MBmp& b) {
    b.Load(colours.data(), int32_t(colours.size()), pixels.data, width, height);
  });
}

void MBmpCopy(VarRegister&, VarRegister* args, int count, void* context) {
  MBmp* source = DrawPartner<MBmp>(args[0], kClass);
  if (!source) return;
  JoinDrawObject(Self(args, count), new MBmp(*source), context);
}

void MBmpOfRgb(VarRegister&, VarRegister* args, int count, void* context) {
  Bytes pixels = BytesOf(args[0]);
  const int32_t width = Number(args[1]), height = Number(args[2]);
  if (!LongEnough(pixels, RgbBytes(width, height))) return;
  Construct(args, count, context, [&](MBmp& b) { b.LoadRGBBmp(pixels.data, width, height, nullptr); });
}

void MBmpOfSizeAndPalette(VarRegister&, VarRegister* args, int count, void* context) {
  // A value that is no object reports 40 and the bitmap has no palette.
  const MPalette* palette = DrawArgument<MPalette>(args[2]);
  JoinDrawObject(Self(args, count), new MBmp(Number(args[0]), Number(args[1]), palette), context);
}

// Element 0 the bitmap handle, element 1 the palette handle; a missing
// element counts as 0.
void MBmpOfHandles(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& list = Designated(args[0]);
  if (list.GetType() != ZV_VECTOR) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  Variable* elements = list.GetArray();
  const int32_t n = elements ? list.GetDim() : 0;
  auto handle = [&](int32_t i) -> uint32_t {
    return i < n ? static_cast<uint32_t>(elements[i].FollowIndirect()->GetLongNumb()) : 0;
  };
  HBITMAP bitmap = static_cast<HBITMAP>(handle(0));
  HPALETTE palette = static_cast<HPALETTE>(handle(1));
  JoinDrawObject(Self(args, count), new MBmp(bitmap, palette), context);
}

// ---- copies, loading and saving

void MBmpCopyFrom(VarRegister&, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  MBmp* source = DrawArgument<MBmp>(args[0]);
  if (source) bitmap->Copy(*source);
}

// The window is a handle given as a number, or an object asked for its
// handle through its GetID method.
void MBmpCopyWinRect(VarRegister& result, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  Variable& window = Designated(args[0]);
  uint32_t handle = 0;
  if (window.GetType() == ZV_OBJECT) {
    Processor* processor = HandlerProcessor(context);
    if (!processor) return;
    VarRegister answer;
    processor->RunMethodAsIs(answer, "GetID", nullptr, 0, window);
    handle = static_cast<uint32_t>(answer.GetVar().GetLongNumb());
    answer.Clear();
    if (mark.Failed()) return;
  } else {
    handle = static_cast<uint32_t>(window.GetLongNumb());
  }
  RECT rect = RectFromObject(Designated(args[1]));
  SetBoolean(result, bitmap->CopyWinRect(static_cast<HWND>(handle), rect) != 0);
}

void MBmpLoadFromFile(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  SetBoolean(result, bitmap->Load(Designated(args[0])) != 0);
}

void MBmpLoadImage(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  Bytes image = BytesOf(args[0]);
  SetBoolean(result, bitmap->Load(image.data, size_t(image.length)) != 0);
}

void MBmpLoadIndexes(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  std::vector<COLORREF> colours = PaletteColours(args[0]);
  Bytes pixels = BytesOf(args[1]);
  const int32_t width = Number(args[2]), height = Number(args[3]);
  if (!LongEnough(pixels, IndexBytes(int32_t(colours.size()), width, height))) {
    SetBoolean(result, false);
    return;
  }
  SetBoolean(result, bitmap->Load(colours.data(), int32_t(colours.size()), pixels.data, width, height) != 0);
}

void MBmpLoadRgb(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  Bytes pixels = BytesOf(args[0]);
  const int32_t width = Number(args[1]), height = Number(args[2]);
  if (!LongEnough(pixels, RgbBytes(width, height))) {
    SetBoolean(result, false);
    return;
  }
  SetBoolean(result, bitmap->LoadRGBBmp(pixels.data, width, height, nullptr) != 0);
}

void MBmpLoadRaw(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  Bytes pixels = BytesOf(args[0]);
  const int32_t width = Number(args[1]), height = Number(args[2]);
  if (!LongEnough(pixels, RawRgbBytes(width, height))) {
    SetBoolean(result, false);
    return;
  }
  SetBoolean(result, bitmap->LoadRawRGBBmp(pixels.data, width, height, nullptr) != 0);
}

void MBmpSaveToFile(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  SetBoolean(result, bitmap->Save(Designated(args[0])) != 0);
}

void MBmpSaveByPalette(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  SetBoolean(result, bitmap->SavePaletteImage(Designated(args[0])) != 0);
}

void MBmpLoadGif(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  SetBoolean(result, bitmap->LoadGIF(Designated(args[0])) != 0);
}

void MBmpSaveGif(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  SetBoolean(result, bitmap->SaveGIF(Designated(args[0])) != 0);
}

// ---- state, the clipboard and the palette

void MBmpGetWidth(VarRegister& result, VarRegister* args, int count, void*) {
  if (MBmp* bitmap = BitmapOf(args, count)) SetInt(result, bitmap->GetWidth());
}

void MBmpGetHeight(VarRegister& result, VarRegister* args, int count, void*) {
  if (MBmp* bitmap = BitmapOf(args, count)) SetInt(result, bitmap->GetHeight());
}

void MBmpIsRGBBitmap(VarRegister& result, VarRegister* args, int count, void*) {
  if (MBmp* bitmap = BitmapOf(args, count)) SetBoolean(result, bitmap->IsRGBBitmap());
}

void MBmpFromClipboard(VarRegister& result, VarRegister* args, int count, void*) {
  if (MBmp* bitmap = BitmapOf(args, count)) SetBoolean(result, bitmap->ClipboardToMBmp() != 0);
}

void MBmpToClipboard(VarRegister& result, VarRegister* args, int count, void*) {
  if (MBmp* bitmap = BitmapOf(args, count)) SetBoolean(result, bitmap->MBmpToClipboard() != 0);
}

void MBmpSetColourList(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  std::vector<COLORREF> colours;
  if (!drawlib::VectorColours(args[0].GetVar(), colours)) {
    SetBoolean(result, false);
    return;
  }
  SetBoolean(result, bitmap->SetRGBPalette(colours.data(), int32_t(colours.size())) != 0);
}

void MBmpSetPaletteColours(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  std::vector<COLORREF> colours = PaletteColours(args[0]);
  if (colours.empty()) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kClass);
    return;
  }
  SetBoolean(result, bitmap->SetRGBPalette(colours.data(), int32_t(colours.size())) != 0);
}

void MBmpGetRGBPalette(VarRegister& result, VarRegister* args, int count, void* context) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  COLORREF colours[256];
  const int32_t n = bitmap->GetRGBPalette(colours, 256);
  if (n <= 0) return;
  Variable& list = ResultTarget(result);
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (int32_t i = 0; i < n; ++i) {
    VarRegister element;
    ColorToResult(element, colours[i], context);
    list.vMoveAppend(element.GetVar());
  }
}

void MBmpGetNumColors(VarRegister& result, VarRegister* args, int count, void*) {
  if (MBmp* bitmap = BitmapOf(args, count)) SetInt(result, bitmap->GetNumColors());
}

void MBmpSetInverse(VarRegister&, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  Variable& flag = Designated(args[0]);
  if (flag.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    bitmap->SetInverse(0);
    return;
  }
  bitmap->SetInverse(flag.IsTrue() ? 1 : 0);
}

// ---- pixels

// A new String of `length` bytes in the result, or null.
BYTE* NewString(VarRegister& result, int64_t length) {
  Variable& target = ResultTarget(result);
  if (length < 0 || length > INT32_MAX) return nullptr;
  target.Init(ZV_STRING, static_cast<int32_t>(length));
  char* data = target.GetData();
  if (!data || target.GetLen() != length) {
    target.Clear();
    return nullptr;
  }
  return reinterpret_cast<BYTE*>(data);
}

void MBmpGetBitmapBits(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap || !bitmap->HasPicture()) return;
  const int64_t length = drawlib::DeviceBitsLength(*bitmap);
  BYTE* bytes = NewString(result, length);
  if (!bytes) return;
  memset(bytes, 0, size_t(length));
  if (!bitmap->GetBitmapBits(bytes, int32_t(length))) ResultTarget(result).Clear();
}

void MBmpGetDIBits(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap || !bitmap->HasPicture()) return;
  std::vector<BYTE> pixels;
  if (!drawlib::PackedRgbPixels(*bitmap, &pixels)) {
    ResultTarget(result).Clear();
    return;
  }
  BYTE* bytes = NewString(result, int64_t(pixels.size()));
  if (bytes && !pixels.empty()) memcpy(bytes, pixels.data(), pixels.size());
}

void MBmpSetBitmapBits(VarRegister& result, VarRegister* args, int count, void*) {
  MBmp* bitmap = BitmapOf(args, count);
  if (!bitmap) return;
  Bytes bits = BytesOf(args[0]);
  SetBoolean(result, bitmap->SetBitmapBits(bits.data, int32_t(bits.length)) != 0);
}

// ---- turns and the mirror

// The GetDIBits pixels of the bitmap, false without them.
bool PicturePixels(MBmp* bitmap, std::vector<BYTE>* pixels) {
  const ErrorMark mark;
  if (!bitmap || !bitmap->HasPicture()) return false;
  if (!drawlib::PackedRgbPixels(*bitmap, pixels)) return false;
  return !mark.Failed();
}

// The method's bitmap (errors 40 and 43 without one) and its pixels.
bool SourcePixels(VarRegister* args, int count, MBmp** bitmap, std::vector<BYTE>* pixels) {
  *bitmap = BitmapOf(args, count);
  return PicturePixels(*bitmap, pixels);
}

// A new MBmp object in the result holding the block, unless the method
// reported since its mark (also an error that a script handler took).
void AnswerBlock(VarRegister& result, const drawlib::PixelBlock& block, void* context, const ErrorMark& mark) {
  if (mark.Failed() || block.width <= 0 || block.height <= 0) return;
  auto* made = new MBmp();
  if (!made->LoadRGBBmp(block.bytes.data(), block.width, block.height, nullptr) && mark.Failed()) {
    delete made;
    return;
  }
  MakeDrawResult(context, ResultTarget(result), kClass, made);
}

void MBmpRotate(VarRegister& result, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  MBmp* bitmap;
  std::vector<BYTE> pixels;
  if (!SourcePixels(args, count, &bitmap, &pixels)) return;
  const double angle = args[0].GetVar().GetDoubleNumb();
  AnswerBlock(result, drawlib::RotateInPlace(pixels.data(), bitmap->GetWidth(), bitmap->GetHeight(), angle),
              context, mark);
}

// Turned about (x, y) into the frame that holds the turned picture's
// corners; error 1 when that frame is larger than any picture may be.
void Turn(VarRegister& result, const drawlib::PixelBlock& source, int32_t x, int32_t y, double angle,
          void* context, const ErrorMark& mark) {
  drawlib::PixelBlock turned;
  if (!drawlib::RotateAbout(source.bytes.data(), source.width, source.height, x, y, angle, &turned)) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  AnswerBlock(result, turned, context, mark);
}

void MBmpRotateAbout(VarRegister& result, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  MBmp* bitmap;
  drawlib::PixelBlock source;
  if (!SourcePixels(args, count, &bitmap, &source.bytes)) return;
  const double angle = args[0].GetVar().GetDoubleNumb();
  const int32_t x = Number(args[1]), y = Number(args[2]);
  source.width = bitmap->GetWidth();
  source.height = bitmap->GetHeight();
  Turn(result, source, x, y, angle, context, mark);
}

// A rectangle outside the picture would have the cut-out read past the
// pixels: it is refused with error 3 and no bitmap is answered.
void MBmpRotatePart(VarRegister& result, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  MBmp* bitmap;
  std::vector<BYTE> pixels;
  if (!SourcePixels(args, count, &bitmap, &pixels)) return;
  const double angle = args[0].GetVar().GetDoubleNumb();
  const RECT rect = RectFromObject(Designated(args[1]));
  const int32_t x = Number(args[2]), y = Number(args[3]);
  if (mark.Failed()) return;
  if (!drawlib::RectInside(rect, bitmap->GetWidth(), bitmap->GetHeight())) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  Turn(result, drawlib::CutOut(pixels.data(), bitmap->GetWidth(), rect), x, y, angle, context, mark);
}

// An object without a native bitmap is left alone without a report (a
// value that is no object still reports 40).
void MBmpFlip(VarRegister& result, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  std::vector<BYTE> pixels;
  MBmp* bitmap = DrawArgument<MBmp>(Self(args, count));
  if (!PicturePixels(bitmap, &pixels)) return;
  const double x1 = args[0].GetVar().GetDoubleNumb(), y1 = args[1].GetVar().GetDoubleNumb();
  const double x2 = args[2].GetVar().GetDoubleNumb(), y2 = args[3].GetVar().GetDoubleNumb();
  drawlib::PixelBlock flipped;
  if (!drawlib::FlipPixels(pixels.data(), bitmap->GetWidth(), bitmap->GetHeight(), x1, y1, x2, y2, &flipped)) {
    ZelkError(ERR_DIVIDE_BY_ZERO);
    return;
  }
  AnswerBlock(result, flipped, context, mark);
}

const CFuncDef kRecords[] = {
    {MBmpEmpty, "MBmp::MBmp(void)"},
    {MBmpOfSize, "MBmp::MBmp(number, number)"},
    {MBmpOfFile, "MBmp::MBmp(refer object BaseString)"},
    {MBmpOfIndexes, "MBmp::MBmp(refer object Palette, refer object String, int, int)"},
    {MBmpCopy, "MBmp::MBmp(copy)"},
    {MBmpOfRgb, "MBmp::MBmp(refer object String, int, int)"},
    {MBmpOfSizeAndPalette, "MBmp::MBmp(number, number, refer object MPalette)"},
    {MBmpOfHandles, "MBmp::MBmp(object Vector)"},
    {DestroyDrawObject, "MBmp::~MBmp(void)"},
    {MBmpCopyFrom, "MBmp::Copy(refer object MBmp)"},
    {MBmpCopyWinRect, "MBmp::CopyWinRect(refer object GWnd, refer object RECT)"},
    {MBmpCopyWinRect, "MBmp::CopyWinRect(int, refer object RECT)"},
    {MBmpLoadFromFile, "MBmp::LoadFromFile(refer object BaseString)"},
    {MBmpLoadGif, "MBmp::LoadGIF(refer object BaseString)"},
    {MBmpLoadImage, "MBmp::Load(refer object String)"},
    {MBmpLoadIndexes, "MBmp::Load(refer object Palette, refer object String, int, int)"},
    {MBmpLoadRgb, "MBmp::Load(refer object String, int, int)"},
    {MBmpLoadRaw, "MBmp::LoadRaw(refer object String, int, int)"},
    {MBmpSaveToFile, "MBmp::SaveToFile(refer object BaseString)"},
    {MBmpSaveByPalette, "MBmp::SaveByPalette(refer object BaseString)"},
    {MBmpSaveGif, "MBmp::SaveGIF(refer object BaseString)"},
    {MBmpGetWidth, "MBmp::GetWidth(void)"},
    {MBmpGetHeight, "MBmp::GetHeight(void)"},
    {MBmpIsRGBBitmap, "MBmp::IsRGBBitmap(void)"},
    {MBmpFromClipboard, "MBmp::ClipboardToMBmp(void)"},
    {MBmpToClipboard, "MBmp::MBmpToClipboard(void)"},
    {MBmpSetColourList, "MBmp::SetRGBPalette(refer object Vector)"},
    {MBmpSetPaletteColours, "MBmp::SetRGBPalette(refer object Palette)"},
    {MBmpGetRGBPalette, "MBmp::GetRGBPalette(void)"},
    {MBmpGetBitmapBits, "MBmp::GetBitmapBits(void)"},
    {MBmpGetDIBits, "MBmp::GetDIBits(void)"},
    {MBmpSetBitmapBits, "MBmp::SetBitmapBits(refer object String)"},
    {MBmpGetNumColors, "MBmp::GetNumColors(void)"},
    {MBmpSetInverse, "MBmp::SetInverse(boolean)"},
    {MBmpRotate, "MBmp::Rotate(number)"},
    {MBmpRotateAbout, "MBmp::Rotate(number, number, number)"},
    {MBmpRotatePart, "MBmp::Rotate(number, object RECT, number, number)"},
    {MBmpFlip, "MBmp::Flip(number, number, number, number)"},
};

}  // namespace

ZkBindingGroup MBmpBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
