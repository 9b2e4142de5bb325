// The handlers of the eight functions. Each takes the input String as its
// first argument (the system object comes last), leaves it unchanged (but
// for ExtractOverlays16, which reduces the samples in place) and answers a
// new String, or nothing after an error.
#include "CodecBindings.h"

#include <string.h>

#include <new>
#include <vector>

#include "CodecFrame.h"
#include "Huffman.h"
#include "PixelPlanes.h"
#include "RunLength.h"
#include "ZDecompress.h"
#include "ZelkError.h"

namespace pixpack {

namespace {

typedef bool (*Coder)(const uint8_t* in, int32_t length, Variable& out);

void Code(VarRegister& result, VarRegister* args, Coder coder) {
  const Bytes in = BytesOf(Arg(args, 0));
  Variable made;
  if (coder(in.At, in.Len, made)) ReturnMade(result, made);
}

void EncodeRLE2Handler(VarRegister& result, VarRegister* args, int, void*) { Code(result, args, EncodeRLE2); }
void DecodeRLE2Handler(VarRegister& result, VarRegister* args, int, void*) { Code(result, args, DecodeRLE2); }
void EncodeHuffHandler(VarRegister& result, VarRegister* args, int, void*) { Code(result, args, EncodeHuff); }
void DecodeHuffHandler(VarRegister& result, VarRegister* args, int, void*) { Code(result, args, DecodeHuff); }

// The order argument is optional: the system object is the last argument.
void DecodeDicomRLEHandler(VarRegister& result, VarRegister* args, int count, void*) {
  const Bytes in = BytesOf(Arg(args, 0));
  const bool reversed = count > 2 && Arg(args, 1).GetLongNumb() != 0;
  Variable made;
  DecodeDicomRLE(in.At, in.Len, reversed, made);
  // A refused header still answers its empty String.
  if (made.GetType() == ZV_STRING) ReturnMade(result, made);
}

// The output buffer's exceptions stay inside: they become the core's
// out-of-memory error with the buffer's text.
void ZDecompressHandler(VarRegister& result, VarRegister* args, int, void*) {
  const Bytes in = BytesOf(Arg(args, 0));
  try {
    string_t out(0);
    if (!ModuleZDecoder().Decode(in.At, in.Len, out)) return;
    Variable made(ZV_STRING, out.length());
    if (made.GetLen() != out.length()) return;
    if (out.length()) memcpy(made.GetData(), out.data(), static_cast<size_t>(out.length()));
    ReturnMade(result, made);
  } catch (const class_exception& e) {
    ZelkError(ERR_OUT_OF_MEMORY, e.Text());
  } catch (const std::bad_alloc&) {
    ZelkError(ERR_OUT_OF_MEMORY, "out of memory");
  }
}

void ExtractOverlays16Handler(VarRegister& result, VarRegister* args, int, void*) {
  const ErrorMark mark;
  Variable& samples = Arg(args, 0);
  const bool sign = Arg(args, 1).IsTrue() != 0;
  const int hi = Arg(args, 2).GetLongNumb();
  const int lo = Arg(args, 3).GetLongNumb();
  Variable& list = Arg(args, 4);
  const int32_t count = list.GetArray() ? list.GetDim() : 0;
  std::vector<int32_t> bits;
  try {
    bits.resize(count > 16 ? 0 : static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    ZelkError(ERR_OUT_OF_MEMORY, "out of memory");
    return;
  }
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = list[static_cast<int32_t>(i)].GetLongNumb();
  if (mark.Failed()) return;
  uint8_t* at = reinterpret_cast<uint8_t*>(samples.GetData());
  Variable made;
  ExtractOverlays16(at, at ? samples.GetLen() : 0, sign, hi, lo, bits.data(), count, made);
  if (made.GetType() != ZV_EMPTY) ReturnMade(result, made);
}

void NormalizePlanarHandler(VarRegister& result, VarRegister* args, int, void*) {
  const Bytes in = BytesOf(Arg(args, 0));
  const bool wide = Arg(args, 1).IsTrue() != 0;
  Variable made;
  NormalizePlanar(in.At, in.Len, wide, made);
  if (made.GetType() == ZV_STRING) ReturnMade(result, made);
}

const CFuncDef kBindings[] = {
    {DecodeDicomRLEHandler, "Zelk::DecodeDicomRLE( refer object String, ... )"},
    {EncodeRLE2Handler, "Zelk::EncodeRLE2( refer object String )"},
    {DecodeRLE2Handler, "Zelk::DecodeRLE2( refer object String )"},
    {ZDecompressHandler, "Zelk::ZDecompress( refer object String )"},
    {EncodeHuffHandler, "Zelk::EncodeHuff( refer object String )"},
    {DecodeHuffHandler, "Zelk::DecodeHuff( refer object String )"},
    {ExtractOverlays16Handler,
     "Zelk::ExtractOverlays16( refer object String, boolean, int, int, refer object Vector )"},
    {NormalizePlanarHandler, "Zelk::NormalizePlanarConfiguration( refer object String, boolean )"},
    {nullptr, nullptr},
};
static_assert(sizeof kBindings / sizeof kBindings[0] == 9, "eight records and the end record");

}  // namespace

const CFuncDef* CodecBindings() { return kBindings; }

}  // namespace pixpack
