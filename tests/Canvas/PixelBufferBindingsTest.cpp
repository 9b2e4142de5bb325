// The binding groups of the pixel-buffer functions and String methods:
// their signatures in the table's order, the one handler that the two
// spreading conversions share, and through the handlers the answers and
// errors that reach a script (scripts/pixels_buffers.zk runs them end to
// end).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DrawBindings.h"
#include "DrawSupport.h"

using namespace drawtest;

namespace {

// Copies the texts in record order, so comparing the result with an expected vector checks the
// count and the order as well as each spelling.
std::vector<std::string> Signatures(ZkBindingGroup group) {
  std::vector<std::string> texts;
  for (int i = 0; i < group.Count; ++i) texts.push_back(group.Records[i].Signature);
  return texts;
}

size_t Handlers(ZkBindingGroup group) {
  std::set<const void*> handlers;
  for (int i = 0; i < group.Count; ++i) handlers.insert(reinterpret_cast<const void*>(group.Records[i].Handler));
  return handlers.size();
}

TEST(PixelBufferBindingsTest, SignaturesInTheirOrder) {
  const std::string resample = "(refer object String, number, number, refer object String, number, number)";
  const std::string halve = "(refer object String, int, int)";
  std::vector<std::string> stretch;
  // Six resampling names and then six halving names give the twelve expected records. Within each
  // run the order is Byte, Word, RGB, and a new record has to be added here at its place in the
  // table.
  for (const char* name : {"Stretch_Byte", "Stretch_Word", "Stretch_RGB", "QStretch_Byte", "QStretch_Word",
                           "QStretch_RGB"})
    stretch.push_back(name + resample);
  for (const char* name : {"Stretch2To1_Byte", "Stretch2To1_Word", "Stretch2To1_RGB", "Stretch2To21_Byte",
                           "Stretch2To21_Word", "Stretch2To21_RGB"})
    stretch.push_back(name + halve);
  const std::vector<std::string> widths = {
      "Byte3ToByte(refer object String, int)", "ByteToByte3(refer object String)",
      "ByteToByte3Ex(refer object String, int)", "Byte2ToByte(refer object String, int)",
      "ByteToByte2(refer object String, int)", "WordToWord2(refer object String, int)"};
  const std::vector<std::string> methods = {"String::IsGrayDIBits(number)", "String::FindMin(int)",
                                            "String::FindMax(int)"};
  EXPECT_EQ(Signatures(StretchBindings()), stretch);
  EXPECT_EQ(Signatures(PixelWidthBindings()), widths);
  EXPECT_EQ(Signatures(StringPixelBindings()), methods);
  EXPECT_EQ(Handlers(StretchBindings()), 12u);
  // Six signatures but five handlers: the next line pins the shared one to records 1 and 2,
  // ByteToByte3 and ByteToByte3Ex.
  EXPECT_EQ(Handlers(PixelWidthBindings()), 5u);
  EXPECT_EQ(PixelWidthBindings().Records[1].Handler, PixelWidthBindings().Records[2].Handler);
  EXPECT_EQ(Handlers(StringPixelBindings()), 3u);
}

// Builds a string variable from raw bytes. The length is given to Init, so zero bytes inside the
// data count like any others; an empty vector skips the copy, as its data() may be null.
Variable Text(const std::vector<uint8_t>& bytes) {
  Variable v;
  v.Init(ZV_STRING, int32_t(bytes.size()));
  if (!bytes.empty()) memcpy(v.GetData(), bytes.data(), bytes.size());
  return v;
}

Variable Number(int32_t n) {
  Variable v;
  v = n;
  return v;
}

// Reads GetLen() bytes rather than stopping at a zero, which the zero-filled answers below depend
// on. A variable without data gives an empty vector.
std::vector<uint8_t> BytesOf(Variable& v) {
  const auto* at = reinterpret_cast<const uint8_t*>(v.GetData());
  return at ? std::vector<uint8_t>(at, at + v.GetLen()) : std::vector<uint8_t>();
}

using PixelBufferHandlersTest = DrawFixture;

TEST_F(PixelBufferHandlersTest, ConversionAnswersAndErrors) {
  const struct {
    const char* signature;
    Variable second;
    uint16_t error;
    uint16_t resultType;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"Byte3ToByte(refer object String, int)", Number(-1), 0, ZV_STRING, {20}},
      {"Byte3ToByte(refer object String, int)", Number(3), 0, ZV_EMPTY, {}},
      // a channel that is no number: error 75 and no answer
      {"Byte3ToByte(refer object String, int)", Text({1}), ERR_MUST_BE_NUMBER, ZV_EMPTY, {}},
      {"Byte2ToByte(refer object String, int)", Number(2), ERR_WRONG_PARAMETERS, ZV_STRING, {0}},
      {"ByteToByte2(refer object String, int)", Number(9), ERR_WRONG_PARAMETERS, ZV_STRING, {0, 0, 0, 0, 0, 0}},
      {"WordToWord2(refer object String, int)", Number(-1), ERR_WRONG_PARAMETERS, ZV_STRING, std::vector<uint8_t>(6)},
      {"ByteToByte3Ex(refer object String, int)", Number(5), 0, ZV_STRING, std::vector<uint8_t>(9)},
  };
  // Every case converts the bytes 10, 20, 31 with registers of its own, so no answer carries over.
  // Channel -1 gives (10 + 20 + 31) / 3 = 20. A wrong selector in the two-byte conversions sets
  // the error and still leaves a zeroed string of the full length: three bytes hold one whole
  // pair, so Byte2ToByte leaves one byte, while ByteToByte2 leaves six. ByteToByte3Ex with channel
  // 5 reports no error, yet its nine bytes are zero.
  for (const auto& c : cases) {
    VarRegister args[2] = {VarRegister(Text({10, 20, 31})), VarRegister(c.second)};
    VarRegister result;
    EXPECT_EQ(Call(c.signature, result, args, 2), c.error) << c.signature;
    EXPECT_EQ(result.GetVar().GetType(), c.resultType) << c.signature;
    if (c.resultType == ZV_STRING) EXPECT_EQ(BytesOf(result.GetVar()), c.bytes) << c.signature;
  }
  // The handler shared with ByteToByte3Ex gets a single argument here and must then copy each byte
  // to all three channels.
  VarRegister one[1] = {VarRegister(Text({10, 20}))};
  VarRegister result;
  EXPECT_EQ(Call("ByteToByte3(refer object String)", result, one, 1), 0);
  EXPECT_EQ(BytesOf(result.GetVar()), (std::vector<uint8_t>{10, 10, 10, 20, 20, 20}));
}

TEST_F(PixelBufferHandlersTest, ScanAnswerTypes) {
  VarRegister result;
  // For the String methods the explicit argument comes first and the string itself last, the
  // reverse of the plain functions above.
  VarRegister max[2] = {VarRegister(Number(1)), VarRegister(Text({5, 3, 200}))};
  EXPECT_EQ(Call("String::FindMax(int)", result, max, 2), 0);
  EXPECT_EQ(result.GetVar().GetType(), ZV_CHAR);
  // The cast compares the byte as unsigned: 200 held in a signed char would read as -56.
  EXPECT_EQ(uint8_t(result.GetVar().GetCharNumb()), 200);
  VarRegister words[2] = {VarRegister(Number(2)), VarRegister(Text({0x34, 0x12, 0xCD, 0xAB}))};
  VarRegister wordResult;
  EXPECT_EQ(Call("String::FindMin(int)", wordResult, words, 2), 0);
  EXPECT_EQ(wordResult.GetVar().GetType(), ZV_INT);
  // The words are read low byte first, 0x1234 and 0xABCD, and the smaller one is the answer.
  // Elements of two bytes answer as ZV_INT, single bytes as ZV_CHAR.
  EXPECT_EQ(wordResult.GetVar().GetLongNumb(), 0x1234);
  // An element size of 0 is not an error for the script: the call returns 0 and the answer stays
  // empty.
  VarRegister none[2] = {VarRegister(Number(0)), VarRegister(Text({5, 3}))};
  VarRegister noResult;
  EXPECT_EQ(Call("String::FindMin(int)", noResult, none, 2), 0);
  EXPECT_EQ(noResult.GetVar().GetType(), ZV_EMPTY);
  // The mean of 7, 7, 8 is cut to 7, so the last byte is 1 away and exceeds the tolerance of 0.
  VarRegister grey[2] = {VarRegister(Number(0)), VarRegister(Text({7, 7, 8}))};
  VarRegister greyResult;
  EXPECT_EQ(Call("String::IsGrayDIBits(number)", greyResult, grey, 2), 0);
  EXPECT_EQ(greyResult.GetVar().GetType(), ZV_BOOLEAN);
  EXPECT_FALSE(greyResult.GetVar().IsTrue());
}

TEST_F(PixelBufferHandlersTest, ShortStringsAreError3AndUntouched) {
  Variable destination = Text({9, 9, 9});
  // The destination is passed by address so that the handler's writes show in the variable. The
  // call asks for 4 x 1 bytes from a 2 x 1 source, and the destination holds only three.
  VarRegister args[6] = {VarRegister(&destination), VarRegister(Number(4)), VarRegister(Number(1)),
                         VarRegister(Text({0, 1})), VarRegister(Number(2)), VarRegister(Number(1))};
  VarRegister result;
  EXPECT_EQ(Call("Stretch_Byte(refer object String, number, number, refer object String, number, number)", result,
                 args, 6),
            ERR_WRONG_PARAMETERS);
  EXPECT_EQ(BytesOf(destination), (std::vector<uint8_t>{9, 9, 9}));
  // The registers still point at this variable, so the same args now see four bytes and the call
  // succeeds. The step is 2 / 4 = 0.5: positions 0, 0.5, 1 and 1.5 pick source bytes 0, 0, 1, 1.
  destination = Text({9, 9, 9, 9});
  EXPECT_EQ(Call("Stretch_Byte(refer object String, number, number, refer object String, number, number)", result,
                 args, 6),
            0);
  EXPECT_EQ(BytesOf(destination), (std::vector<uint8_t>{0, 0, 1, 1}));
  Variable image = Text({1, 2, 3});
  // A 2 x 2 image needs 4 bytes at one byte a pixel and 12 as RGB; with three bytes both halvings
  // must refuse before writing.
  VarRegister halve[3] = {VarRegister(&image), VarRegister(Number(2)), VarRegister(Number(2))};
  EXPECT_EQ(Call("Stretch2To1_Byte(refer object String, int, int)", result, halve, 3), ERR_WRONG_PARAMETERS);
  EXPECT_EQ(Call("Stretch2To21_RGB(refer object String, int, int)", result, halve, 3), ERR_WRONG_PARAMETERS);
  EXPECT_EQ(BytesOf(image), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
