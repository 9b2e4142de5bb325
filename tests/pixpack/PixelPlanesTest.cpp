// ExtractOverlays16 and NormalizePlanarConfiguration through the script
// calls: the planes and reduced samples of exact cases, the core errors
// with their texts, and the planar reorder of 8- and 16-bit samples.
#include <string>
#include <vector>

#include "PixpackHarness.h"

namespace {

const std::string kCore3 = "core " + std::to_string(ERR_WRONG_PARAMETERS) + ": ";

std::string Samples(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += B({v & 0xFF, v >> 8 & 0xFF});
  return s;
}

using PixelPlanesTest = PixpackTest;

TEST_F(PixelPlanesTest, OverlaysAndReducedSamples) {
  const struct {
    const char* Name;
    std::string In;
    const char* Arguments;  // signed, hi, lo, bits
    std::vector<std::string> Planes;
    std::string Reduced;
  } cases[] = {
      {"bit 15 unsigned", Samples({0x8123}), ", FALSE, 12, 0, << 15 >>", {B({1})}, Samples({0x0123})},
      {"bit 15 signed", Samples({0x8123}), ", TRUE, 12, 0, << 15 >>", {B({1})}, Samples({0x0123})},
      {"sign from bit 11", Samples({0x0923}), ", TRUE, 12, 0, << 15 >>", {B({0})}, Samples({0xF923})},
      // Bit 16: the sign of a signed sample, never set for an unsigned one.
      {"bit 16 signed", Samples({0x8000, 0x7FFF}), ", TRUE, 16, 0, << 16 >>", {B({1, 0})}, Samples({0x8000, 0x7FFF})},
      {"bit 16 unsigned", Samples({0x8000, 0x7FFF}), ", FALSE, 16, 0, << 16 >>", {B({0, 0})},
       Samples({0x8000, 0x7FFF})},
      // Data bits 4 to 11 keep their place above lo: (s << 4) >> 8.
      {"two planes, lo 4", Samples({0x1FF0, 0x2005}), ", FALSE, 12, 4, << 12, 13 >>", {B({1, 0}), B({0, 1})},
       Samples({0x00FF, 0x0000})},
      // An odd last byte is no sample.
      {"odd length", Samples({0x8001}) + B({0x55}), ", FALSE, 12, 0, << 0 >>", {B({1})}, Samples({0x0001}) + B({0x55})},
  };
  for (const auto& c : cases) {
    std::string samples;
    const CodecAnswer a = Call("ExtractOverlays16", c.In, c.Arguments, &samples);
    EXPECT_EQ(a.Elements, c.Planes) << c.Name;
    EXPECT_EQ(samples, c.Reduced) << c.Name;
    EXPECT_TRUE(a.Errors.empty()) << c.Name;
  }
}

TEST_F(PixelPlanesTest, OverlayListsOutOfBounds) {
  std::string samples;
  // No bits: the samples are only reduced and nothing is answered.
  CodecAnswer a = Call("ExtractOverlays16", Samples({0x8123}), ", FALSE, 12, 0, instance Vector(0)", &samples);
  EXPECT_FALSE(a.Has);
  EXPECT_EQ(samples, Samples({0x0123}));

  a = Call("ExtractOverlays16", Samples({0x8123}), ", FALSE, 12, 0, << 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16 >>",
           &samples);
  EXPECT_FALSE(a.Has);
  EXPECT_EQ(samples, Samples({0x8123}));
  EXPECT_EQ(a.Errors, std::vector<std::string>{kCore3 + "Number of overlays is to mach. More then 16."});

  // The second bit is bad: the first plane is made, the samples unchanged.
  a = Call("ExtractOverlays16", Samples({0x8123}), ", FALSE, 12, 0, << 15, 17 >>", &samples);
  EXPECT_EQ(samples, Samples({0x8123}));
  ASSERT_EQ(a.Elements.size(), 2u);
  EXPECT_EQ(a.Elements[0], B({0}));
  EXPECT_EQ(a.Errors, std::vector<std::string>{kCore3 +
                                               "Bad overlays bit. More then 16 or less then 0. Overlay number 2 bit 17."});
  a = Call("ExtractOverlays16", Samples({0x8123}), ", FALSE, 12, 0, << -1 >>", &samples);
  EXPECT_EQ(a.Errors, std::vector<std::string>{kCore3 +
                                               "Bad overlays bit. More then 16 or less then 0. Overlay number 1 bit -1."});
}

TEST_F(PixelPlanesTest, PlanarSamplesInterleave) {
  const struct {
    const char* Name;
    std::string In;
    const char* Wide;
    std::string Out;
    std::vector<std::string> Errors;
  } cases[] = {
      {"8-bit", B({1, 2, 3, 4, 5, 6}), ", FALSE", B({1, 3, 5, 2, 4, 6}), {}},
      {"16-bit", Samples({1, 2, 3, 4, 5, 6}), ", TRUE", Samples({1, 3, 5, 2, 4, 6}), {}},
      // Planes at 0, 2 and 4; the seventh byte stays 0.
      {"length 7", B({1, 2, 3, 4, 5, 6, 7}), ", FALSE", B({1, 3, 5, 2, 4, 6, 0}),
       {kCore3 + "Input data len must be divisible by 3."}},
      // Planes at bytes 0, 3 and 6: one value each.
      {"16-bit length 9", B({1, 0, 9, 2, 0, 9, 3, 0, 9}), ", TRUE", B({1, 0, 2, 0, 3, 0, 0, 0, 0}),
       {kCore3 + "Input data len must be divisible by 2."}},
      {"empty", "", ", FALSE", "", {}},
  };
  for (const auto& c : cases) {
    const CodecAnswer a = Call("NormalizePlanarConfiguration", c.In, c.Wide);
    EXPECT_TRUE(a.Has) << c.Name;
    EXPECT_EQ(a.Bytes, c.Out) << c.Name;
    EXPECT_EQ(a.Errors, c.Errors) << c.Name;
  }
}

}  // namespace
