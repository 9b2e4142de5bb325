// The binding groups of the pixel-buffer functions and String methods:
// their signatures in the table's order and the one handler that the two
// spreading conversions share (scripts/pixels_buffers.zk runs them).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DrawBindings.h"

namespace {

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
  EXPECT_EQ(Handlers(PixelWidthBindings()), 5u);
  EXPECT_EQ(PixelWidthBindings().Records[1].Handler, PixelWidthBindings().Records[2].Handler);
  EXPECT_EQ(Handlers(StringPixelBindings()), 3u);
}

}  // namespace
