// Binding records of the three methods the drawing library adds to the
// built-in String class, which scan a pixel String: whether its 3-byte
// pixels are grey, and its smallest and largest element.
#include "DrawBindings.h"
#include "PixelBufferArgs.h"

namespace {

using drawlib::BufferOf;
using drawlib::PixelBuffer;

void IsGrayDIBits(VarRegister& result, VarRegister* args, int count, void*) {
  PixelBuffer pixels = BufferOf(Self(args, count));
  SetBoolean(result, drawlib::IsGrayDIBits(pixels.bytes, pixels.length, args[0].GetVar().GetDoubleNumb()));
}

// Bytes answer as a char, words as an int; other sizes answer nothing.
template <bool (*Find)(const uint8_t*, int32_t, int32_t, int32_t*)>
void FindElement(VarRegister& result, VarRegister* args, int count, void*) {
  PixelBuffer pixels = BufferOf(Self(args, count));
  const int32_t size = args[0].GetVar().GetLongNumb();
  int32_t value = 0;
  if (!Find(pixels.bytes, pixels.length, size, &value)) return;
  if (size == 1) ResultTarget(result) = static_cast<char>(value);
  else SetInt(result, value);
}

const CFuncDef kRecords[] = {
    {IsGrayDIBits, "String::IsGrayDIBits(number)"},
    {FindElement<drawlib::FindMin>, "String::FindMin(int)"},
    {FindElement<drawlib::FindMax>, "String::FindMax(int)"},
};

}  // namespace

ZkBindingGroup StringPixelBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
