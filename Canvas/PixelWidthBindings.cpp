// Binding records of the global functions that convert pixel Strings
// between element widths: 3-byte pixels and bytes, bytes and words, words
// and 32-bit values. Each answers a new String; a selector other than 0 or
// 1 is error 3 and leaves the zero-filled String of the right length.
#include "DrawBindings.h"
#include "PixelBufferArgs.h"

namespace {

using drawlib::BufferOf;
using drawlib::Bytes;
using drawlib::BytesToResult;
using drawlib::PixelBuffer;

const char kFile[] = "CONVERT";

// A channel outside -1..2, or an error while reading it, answers nothing.
void Byte3ToByte(VarRegister& result, VarRegister* args, int, void*) {
  const ErrorMark mark;
  PixelBuffer source = BufferOf(args[0]);
  const int32_t channel = args[1].GetVar().GetLongNumb();
  if (mark.Failed()) return;
  Bytes out;
  if (drawlib::Byte3ToByte(source.bytes, source.length, channel, &out)) BytesToResult(result, out);
}

// ByteToByte3 (one argument) and ByteToByte3Ex (a channel as the second).
void ByteToByte3(VarRegister& result, VarRegister* args, int count, void*) {
  PixelBuffer source = BufferOf(args[0]);
  Bytes out;
  if (count >= 2) drawlib::ByteToByte3Ex(source.bytes, source.length, args[1].GetVar().GetLongNumb(), &out);
  else drawlib::ByteToByte3(source.bytes, source.length, &out);
  BytesToResult(result, out);
}

template <bool (*Convert)(const uint8_t*, int32_t, int32_t, Bytes*), int32_t Line>
void SelectorConversion(VarRegister& result, VarRegister* args, int, void*) {
  PixelBuffer source = BufferOf(args[0]);
  const int32_t selector = args[1].GetVar().GetLongNumb();
  Bytes out;
  const bool ok = Convert(source.bytes, source.length, selector, &out);
  BytesToResult(result, out);
  if (!ok) ZelkError(ERR_WRONG_PARAMETERS, Line, kFile, nullptr);
}

const CFuncDef kRecords[] = {
    {Byte3ToByte, "Byte3ToByte(refer object String, int)"},
    {ByteToByte3, "ByteToByte3(refer object String)"},
    {ByteToByte3, "ByteToByte3Ex(refer object String, int)"},
    {SelectorConversion<drawlib::Byte2ToByte, __LINE__>, "Byte2ToByte(refer object String, int)"},
    {SelectorConversion<drawlib::ByteToByte2, __LINE__>, "ByteToByte2(refer object String, int)"},
    {SelectorConversion<drawlib::WordToWord2, __LINE__>, "WordToWord2(refer object String, int)"},
};

}  // namespace

ZkBindingGroup PixelWidthBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
