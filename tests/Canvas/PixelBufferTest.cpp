// The pixel-buffer algorithms: the width conversions, the grey and
// extreme scans, nearest-neighbour and bilinear resampling, and the two
// halvings, each over tables of small buffers with their exact bytes; and
// the length checks that keep stated sizes inside the buffers.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "PixelBuffers.h"

namespace {

using drawlib::Bytes;

// ---- conversions

struct ChannelCase {
  Bytes source;
  int32_t channel;
  bool answers;
  Bytes expected;
};

TEST(PixelBufferTest, Byte3ToByteTakesAChannelOrTheFlooredMean) {
  const ChannelCase cases[] = {
      {{10, 20, 31}, -1, true, {20}},            // (10 + 20 + 31) / 3 = 20.33
      {{10, 20, 31}, 0, true, {10}},
      {{10, 20, 31}, 2, true, {31}},
      {{10, 20, 31, 1, 2, 3, 99}, 1, true, {20, 2}},  // the byte of no pixel is left out
      {{10, 20}, -1, true, {}},                  // shorter than a pixel: empty
      {{10, 20, 31}, 3, false, {}},              // no such channel: no answer
      {{10, 20, 31}, -2, false, {}},
  };
  for (const ChannelCase& c : cases) {
    Bytes out = {0xEE};
    EXPECT_EQ(drawlib::Byte3ToByte(c.source.data(), int32_t(c.source.size()), c.channel, &out), c.answers)
        << "channel " << c.channel;
    EXPECT_EQ(out, c.expected) << "channel " << c.channel;
  }
}

TEST(PixelBufferTest, BytesSpreadToPixels) {
  const Bytes source = {4, 9};
  Bytes out;
  drawlib::ByteToByte3(source.data(), 2, &out);
  EXPECT_EQ(out, (Bytes{4, 4, 4, 9, 9, 9}));
  const ChannelCase cases[] = {
      {source, 0, true, {4, 0, 0, 9, 0, 0}},
      {source, 1, true, {0, 4, 0, 0, 9, 0}},
      {source, 2, true, {0, 0, 4, 0, 0, 9}},
      {source, 5, true, {0, 0, 0, 0, 0, 0}},  // an unknown channel: 3n zero bytes
      {source, -1, true, {0, 0, 0, 0, 0, 0}},
  };
  for (const ChannelCase& c : cases) {
    drawlib::ByteToByte3Ex(c.source.data(), 2, c.channel, &out);
    EXPECT_EQ(out, c.expected) << "channel " << c.channel;
  }
  drawlib::ByteToByte3(nullptr, 0, &out);
  EXPECT_TRUE(out.empty());
}

using SelectorConversion = bool (*)(const uint8_t*, int32_t, int32_t, Bytes*);

struct SelectorCase {
  const char* name;
  SelectorConversion convert;
  Bytes source;
  int32_t selector;
  bool ok;
  Bytes expected;
};

TEST(PixelBufferTest, SelectorConversions) {
  const Bytes words = {0x34, 0x12, 0xCD, 0xAB};  // 0x1234, 0xABCD
  const SelectorCase cases[] = {
      {"Byte2ToByte", drawlib::Byte2ToByte, words, 0, true, {0x34, 0xCD}},
      {"Byte2ToByte", drawlib::Byte2ToByte, words, 1, true, {0x12, 0xAB}},
      {"Byte2ToByte", drawlib::Byte2ToByte, words, 2, false, {0, 0}},
      {"Byte2ToByte", drawlib::Byte2ToByte, {7, 8, 9}, 0, true, {7}},
      {"ByteToByte2", drawlib::ByteToByte2, {1, 2}, 0, true, {1, 0, 2, 0}},
      {"ByteToByte2", drawlib::ByteToByte2, {1, 2}, 1, true, {0, 1, 0, 2}},
      {"ByteToByte2", drawlib::ByteToByte2, {1, 2}, -1, false, {0, 0, 0, 0}},
      {"WordToWord2", drawlib::WordToWord2, words, 0, true, {0x34, 0x12, 0, 0, 0xCD, 0xAB, 0, 0}},
      // 0x12340000 and 0xABCD0000
      {"WordToWord2", drawlib::WordToWord2, words, 1, true, {0, 0, 0x34, 0x12, 0, 0, 0xCD, 0xAB}},
      // an odd length: twice the bytes, the last two zero
      {"WordToWord2", drawlib::WordToWord2, {0x34, 0x12, 0x77}, 0, true, {0x34, 0x12, 0, 0, 0, 0}},
      {"WordToWord2", drawlib::WordToWord2, words, 7, false, Bytes(8, 0)},
      {"WordToWord2", drawlib::WordToWord2, {}, 0, true, {}},
  };
  for (const SelectorCase& c : cases) {
    Bytes out = {0xEE};
    EXPECT_EQ(c.convert(c.source.data(), int32_t(c.source.size()), c.selector, &out), c.ok)
        << c.name << " selector " << c.selector;
    EXPECT_EQ(out, c.expected) << c.name << " selector " << c.selector;
  }
}

// ---- scans

TEST(PixelBufferTest, GreyPixelsWithinTheTolerance) {
  struct Case {
    Bytes pixels;
    double tolerance;
    bool grey;
  } cases[] = {
      {{7, 7, 7}, 0, true},
      {{7, 7, 8}, 0, false},  // mean 7, a difference of 1
      {{7, 7, 8}, 1, true},
      {{7, 7, 8}, 0.5, false},
      {{7, 7, 7, 0, 0, 9}, 2, false},  // the second pixel fails: mean 3, 9 is 6 away
      {{7, 7, 7, 200}, 0, true},       // a byte of no whole pixel is not looked at
      {{}, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drawlib::IsGrayDIBits(c.pixels.data(), int32_t(c.pixels.size()), c.tolerance), c.grey)
        << "tolerance " << c.tolerance << ", " << c.pixels.size() << " bytes";
}

TEST(PixelBufferTest, SmallestAndLargestElement) {
  struct Case {
    Bytes bytes;
    int32_t size;
    bool found;
    int32_t min, max;
  } cases[] = {
      {{5, 3, 9}, 1, true, 3, 9},                   // the maximum in the last byte
      {{2, 5, 3}, 1, true, 2, 5},                   // the minimum in the first
      {{0x01, 0x02, 0xFF, 0x00, 0x07}, 2, true, 0xFF, 0x0201},  // words 0x0201, 0x00FF
      {{0x00, 0x80}, 2, true, 0x8000, 0x8000},
      {{5, 3, 9}, 3, false, 0, 0},
      {{5, 3, 9}, 0, false, 0, 0},                  // size 0 has no element count
      {{5, 3, 9}, -1, false, 0, 0},
      {{5}, 2, false, 0, 0},                        // no whole element
      {{}, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t min = -7, max = -7;
    EXPECT_EQ(drawlib::FindMin(c.bytes.data(), int32_t(c.bytes.size()), c.size, &min), c.found) << c.size;
    EXPECT_EQ(drawlib::FindMax(c.bytes.data(), int32_t(c.bytes.size()), c.size, &max), c.found) << c.size;
    if (c.found) {
      EXPECT_EQ(min, c.min) << c.size;
      EXPECT_EQ(max, c.max) << c.size;
    } else {
      EXPECT_EQ(min, -7);
      EXPECT_EQ(max, -7);
    }
  }
}

// ---- resampling

struct StretchCase {
  const char* name;
  Bytes source;
  int32_t sw, sh, dw, dh, size;
  drawlib::PixelOutcome outcome;
  Bytes expected;  // the destination afterwards (filled with 0xEE before)
};

void RunStretchCases(decltype(&drawlib::Stretch) resample, const std::vector<StretchCase>& cases) {
  for (const StretchCase& c : cases) {
    const int32_t room = c.dw > 0 && c.dh > 0 ? c.dw * c.dh * c.size : 4;
    Bytes destination(size_t(room), 0xEE);
    EXPECT_EQ(resample(destination.data(), room, c.dw, c.dh, c.source.data(), int32_t(c.source.size()), c.sw, c.sh,
                       c.size),
              c.outcome)
        << c.name;
    EXPECT_EQ(destination, c.expected) << c.name;
  }
}

TEST(PixelBufferTest, NearestNeighbourSteps) {
  const Bytes E2(2, 0xEE);
  RunStretchCases(drawlib::Stretch,
                  {
                      {"2 to 4", {0, 1}, 2, 1, 4, 1, 1, drawlib::kPixelsDone, {0, 0, 1, 1}},
                      {"4 to 2", {10, 11, 12, 13}, 4, 1, 2, 1, 1, drawlib::kPixelsDone, {10, 12}},
                      // steps 5/3 and 3/7 as floats: positions 0, 1.67, 3.33 and 0, 0.43, ... 2.57
                      {"5 to 3", {0, 1, 2, 3, 4}, 5, 1, 3, 1, 1, drawlib::kPixelsDone, {0, 1, 3}},
                      {"3 to 7", {0, 1, 2}, 3, 1, 7, 1, 1, drawlib::kPixelsDone, {0, 0, 0, 1, 1, 2, 2}},
                      {"rows 1x2 to 1x4", {5, 6}, 1, 2, 1, 4, 1, drawlib::kPixelsDone, {5, 5, 6, 6}},
                      {"same size", {1, 2, 3, 4}, 2, 2, 2, 2, 1, drawlib::kPixelsDone, {1, 2, 3, 4}},
                      {"words", {0x34, 0x12, 0xCD, 0xAB}, 2, 1, 3, 1, 2, drawlib::kPixelsDone,
                       {0x34, 0x12, 0x34, 0x12, 0xCD, 0xAB}},
                      {"pixels", {1, 2, 3, 4, 5, 6}, 2, 1, 1, 1, 3, drawlib::kPixelsDone, {1, 2, 3}},
                      {"a zero size", {1, 2}, 2, 1, 0, 1, 1, drawlib::kPixelsNothing, Bytes(4, 0xEE)},
                      {"negative equal sizes", {1, 2, 3, 4}, -2, -2, -2, -2, 1, drawlib::kPixelsNothing,
                       Bytes(4, 0xEE)},
                      // the source holds 2 of the 3 stated bytes: nothing is read or written
                      {"short source", {1, 2}, 3, 1, 2, 1, 1, drawlib::kShortBuffer, E2},
                      {"short same-size source", {1, 2}, 3, 1, 3, 1, 1, drawlib::kShortBuffer, Bytes(3, 0xEE)},
                  });
}

TEST(PixelBufferTest, NearestNeighbourRefusesAShortDestination) {
  const Bytes source = {1, 2, 3, 4};
  Bytes destination(7, 0xEE);  // 4 x 2 asks for 8
  EXPECT_EQ(drawlib::Stretch(destination.data(), 7, 4, 2, source.data(), 4, 2, 2, 1), drawlib::kShortBuffer);
  EXPECT_EQ(destination, Bytes(7, 0xEE));
  EXPECT_EQ(drawlib::Stretch(destination.data(), 7, 2, 2, source.data(), 4, 2, 2, 2), drawlib::kShortBuffer);
  EXPECT_EQ(destination, Bytes(7, 0xEE));
}

TEST(PixelBufferTest, BilinearSamples) {
  // The expected bytes follow the float steps (3 - 1.1) / 4, (3 - 1.1) / 3
  // and the weights cut toward zero at each stage.
  const Bytes ramp = {0, 100, 200, 50, 150, 250, 10, 20, 30};
  const Bytes checker = {0, 255, 0, 255, 0, 255, 0, 255, 0};
  RunStretchCases(drawlib::QStretch,
                  {
                      {"3x3 to 5x4", ramp, 3, 3, 5, 4, 1, drawlib::kPixelsDone,
                       {0, 47, 94, 142, 189, 31, 78, 125, 173, 220, 39, 75, 111, 147, 183, 14, 23, 32, 41, 50}},
                      {"3x3 to 4x4", checker, 3, 3, 4, 4, 1, drawlib::kPixelsDone,
                       {0, 161, 187, 25, 161, 117, 111, 154, 187, 111, 98, 174, 25, 154, 174, 45}},
                      {"same size", ramp, 3, 3, 3, 3, 1, drawlib::kPixelsDone, ramp},
                      {"a size of 2", ramp, 3, 3, 2, 4, 1, drawlib::kPixelsNothing, Bytes(8, 0xEE)},
                      {"a source of 2", {1, 2, 3, 4, 5, 6}, 2, 3, 3, 3, 1, drawlib::kPixelsNothing, Bytes(9, 0xEE)},
                      {"short source", Bytes(8, 1), 3, 3, 4, 4, 1, drawlib::kShortBuffer, Bytes(16, 0xEE)},
                  });
}

TEST(PixelBufferTest, BilinearTakesEachChannelAndWords) {
  // The ramp as the middle channel of pixels gives the bytes' samples; as
  // words v << 8 it is sampled at 16 bits.
  const Bytes ramp = {0, 100, 200, 50, 150, 250, 10, 20, 30};
  const Bytes expected = {0, 47, 94, 142, 189, 31, 78, 125, 173, 220, 39, 75, 111, 147, 183, 14, 23, 32, 41, 50};
  const std::vector<uint32_t> expectedWords = {0,     12159, 24319, 36479, 48639, 8106,  20265,
                                               32425, 44585, 56745, 10069, 19310, 28552, 37793,
                                               47035, 3584,  5894,  8204,  10515, 12825};
  Bytes pixels, words;
  for (uint8_t v : ramp) {
    pixels.insert(pixels.end(), {uint8_t(255 - v), v, 7});
    words.insert(words.end(), {0, v});
  }
  Bytes rgb(60), word(40);
  ASSERT_EQ(drawlib::QStretch(rgb.data(), 60, 5, 4, pixels.data(), 27, 3, 3, 3), drawlib::kPixelsDone);
  ASSERT_EQ(drawlib::QStretch(word.data(), 40, 5, 4, words.data(), 18, 3, 3, 2), drawlib::kPixelsDone);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rgb[3 * i + 1], expected[i]) << i;
    EXPECT_EQ(rgb[3 * i + 2], 7) << i;
    EXPECT_EQ(word[2 * i] | (word[2 * i + 1] << 8), expectedWords[i]) << i;
  }
}

// Every size pair up to 9 on exactly sized buffers: the positions never
// leave the source (the sanitizer build sees any stray read), and every
// destination byte is written: the nearest neighbour copies the constant,
// the bilinear samples of it may lose one to the cuts toward zero (a
// weight rounded to a float below 1 - fy), as they always have.
TEST(PixelBufferTest, ResamplingStaysInsideExactlySizedBuffers) {
  for (int32_t k = 1; k <= 3; ++k)
    for (int32_t sw = 1; sw <= 9; ++sw)
      for (int32_t sh = 1; sh <= 9; sh += 2)
        for (int32_t dw = 1; dw <= 9; ++dw)
          for (int32_t dh = 1; dh <= 9; dh += 4) {
            std::vector<uint8_t> source(size_t(sw * sh * k), 0x5A);
            for (auto resample : {drawlib::Stretch, drawlib::QStretch}) {
              std::vector<uint8_t> destination(size_t(dw * dh * k), 0);
              const drawlib::PixelOutcome outcome =
                  resample(destination.data(), int32_t(destination.size()), dw, dh, source.data(),
                           int32_t(source.size()), sw, sh, k);
              const bool small = resample == drawlib::QStretch && !(sw == dw && sh == dh) &&
                                 (sw < 3 || sh < 3 || dw < 3 || dh < 3);
              ASSERT_EQ(outcome, small ? drawlib::kPixelsNothing : drawlib::kPixelsDone)
                  << k << ": " << sw << "x" << sh << " to " << dw << "x" << dh;
              if (small) continue;
              const uint8_t lowest = resample == drawlib::Stretch ? 0x5A : 0x59;
              for (uint8_t v : destination)
                ASSERT_TRUE(v == 0x5A || v == lowest) << k << ": " << sw << "x" << sh << " to " << dw << "x" << dh;
            }
          }
}

// ---- halving

TEST(PixelBufferTest, HalvingKeepsEverySecondElementOfEverySecondRow) {
  Bytes image = {0, 1, 2, 3, 4, 5, 6, 7};  // 4 x 2
  EXPECT_EQ(drawlib::Stretch2To1(image.data(), 8, 4, 2, 1), drawlib::kPixelsDone);
  EXPECT_EQ(image, (Bytes{0, 2, 2, 3, 4, 5, 6, 7}));  // only the first hw * hh bytes change

  Bytes words = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                 15, 15};  // 4 x 4 words
  EXPECT_EQ(drawlib::Stretch2To1(words.data(), 32, 4, 4, 2), drawlib::kPixelsDone);
  EXPECT_EQ(Bytes(words.begin(), words.begin() + 8), (Bytes{0, 0, 2, 2, 8, 8, 10, 10}));

  Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2 pixels
  EXPECT_EQ(drawlib::Stretch2To1(pixels.data(), 12, 2, 2, 3), drawlib::kPixelsDone);
  EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 3), (Bytes{1, 2, 3}));
}

TEST(PixelBufferTest, HalvingAnOddWidthDriftsOneElementARow) {
  // 3 x 4: hw = 1, hh = 2, input stride 2 * 1 + 3 = 5, so output element 1
  // is input element 5 (row 1, column 2), not 6 (row 2, column 0). Images
  // halved so far were made this way, so the drift stays.
  Bytes image = {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32};
  EXPECT_EQ(drawlib::Stretch2To1(image.data(), 12, 3, 4, 1), drawlib::kPixelsDone);
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[1], 12);
}

TEST(PixelBufferTest, HalvingChecksItsSizes) {
  struct Case {
    const char* name;
    int32_t length, w, h, size;
    drawlib::PixelOutcome both, rows;  // Stretch2To1, Stretch2To21
  } cases[] = {
      {"width 1", 8, 1, 8, 1, drawlib::kPixelsNothing, drawlib::kPixelsDone},
      {"height 1", 8, 8, 1, 1, drawlib::kPixelsNothing, drawlib::kPixelsNothing},
      {"negative width", 8, -4, 2, 1, drawlib::kPixelsNothing, drawlib::kPixelsNothing},
      {"one byte short", 7, 4, 2, 1, drawlib::kShortBuffer, drawlib::kShortBuffer},
      {"words one byte short", 15, 4, 2, 2, drawlib::kShortBuffer, drawlib::kShortBuffer},
      {"sizes past 32 bits", 8, 0x40000000, 0x40000000, 3, drawlib::kShortBuffer, drawlib::kShortBuffer},
  };
  for (const Case& c : cases) {
    Bytes image(16, 0xEE);
    EXPECT_EQ(drawlib::Stretch2To1(image.data(), c.length, c.w, c.h, c.size), c.both) << c.name;
    EXPECT_EQ(drawlib::Stretch2To21(image.data(), c.length, c.w, c.h, c.size), c.rows) << c.name;
    EXPECT_EQ(image, Bytes(16, 0xEE)) << c.name;
  }
}

TEST(PixelBufferTest, RowHalvingKeepsTheEvenRows) {
  Bytes image = {0, 1, 10, 11, 20, 21, 30, 31, 40, 41};  // 2 x 5
  EXPECT_EQ(drawlib::Stretch2To21(image.data(), 10, 2, 5, 1), drawlib::kPixelsDone);
  EXPECT_EQ(image, (Bytes{0, 1, 20, 21, 20, 21, 30, 31, 40, 41}));
  Bytes one = {1, 2, 3};
  EXPECT_EQ(drawlib::Stretch2To21(one.data(), 3, 1, 1, 3), drawlib::kPixelsNothing);
  EXPECT_EQ(one, (Bytes{1, 2, 3}));
}

}  // namespace
