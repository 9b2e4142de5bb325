/*
 * Checks the pixel arithmetic on captured frames with small frames whose every byte can be
 * computed by hand. Frames are stored bottom row first, while rectangles count rows from the top.
 * Conversion gives rows top first in 24-bit pixels, whereas a cut sub-frame keeps the stored order
 * so that it can serve as the reference for a later difference. The refusal cases fix which result
 * each bad size, depth or rectangle gives.
 */
#include "CaptureFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 24-bit frame stored bottom row first whose pixel at image column x,
// image row y (top row 0) is blue x, green y, red x + y (low bytes).
std::vector<uint8_t> Frame24(int32_t w, int32_t h) {
  std::vector<uint8_t> frame(static_cast<size_t>(w * h * 3));
  for (int32_t stored = 0; stored < h; ++stored) {
    // The first stored row is the bottom one: with h = 240, stored row 0 is image row 239.
    const int32_t y = h - 1 - stored;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &frame[static_cast<size_t>((stored * w + x) * 3)];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x + y);
    }
  }
  return frame;
}

TEST(CaptureFrames, RectangleOf320By240GivesFiftyRowsOf300BytesFromRow20) {
  const std::vector<uint8_t> frame = Frame24(320, 240);
  const CaptureRectangle rect{10, 20, 110, 70};
  // The rectangle is 110 - 10 = 100 pixels wide and 70 - 20 = 50 rows high, so a row takes 300
  // bytes without padding.
  std::vector<uint8_t> out(50 * 300, 0xEE);
  ASSERT_EQ(ConvertCaptureFrame(frame.data(), frame.size(), 3, 320, 240, rect, out.data(), out.size()),
            FrameConversion::kDone);
  for (int32_t row = 0; row < 50; ++row) {
    for (int32_t x = 0; x < 100; ++x) {
      const uint8_t* p = &out[static_cast<size_t>(row * 300 + x * 3)];
      ASSERT_EQ(p[0], 10 + x);
      ASSERT_EQ(p[1], 20 + row) << "row " << row;
      ASSERT_EQ(p[2], static_cast<uint8_t>(30 + x + row));
    }
  }
}

TEST(CaptureFrames, SixteenBitPixelsExpandShiftedLeftByThree) {
  // 2 x 1 frame: blue 31 green 0 red 1, then blue 1 green 2 red 3.
  const uint8_t frame[] = {0x1F, 0x04, 0x41, 0x0C};
  std::vector<uint8_t> out(6);
  ASSERT_EQ(ConvertCaptureFrame(frame, sizeof frame, 2, 2, 1, {0, 0, 2, 1}, out.data(), out.size()),
            FrameConversion::kDone);
  EXPECT_EQ(out, (std::vector<uint8_t>{248, 0, 8, 8, 16, 24}));
  const std::string preview = PreviewPixels(frame, sizeof frame, 16, 2, 1);
  // The length is given because the expected bytes contain a zero, which would end a plain C
  // string.
  EXPECT_EQ(preview, std::string("\xF8\x00\x08\x08\x10\x18", 6));
  // A depth of 8 gives black pixels of the full size, 2 x 1 x 3 = 6 bytes.
  EXPECT_EQ(PreviewPixels(frame, sizeof frame, 8, 2, 1), std::string(6, '\0'));
}

TEST(CaptureFrames, ConversionRefusals) {
  const std::vector<uint8_t> frame = Frame24(8, 6);
  std::vector<uint8_t> out(8 * 6 * 3);
  struct Case {
    CaptureRectangle rect;
    int32_t bytesPerPixel;
    size_t frameLength;
    size_t outSize;
    FrameConversion expected;
  };
  // Right and bottom are exclusive, so 8 and 6 are still inside. An empty rectangle succeeds even
  // with no output room. The last case needs 4 x 3 pixels of 3 bytes, 36 in all, and is offered
  // 35.
  const Case cases[] = {
      {{0, 0, 8, 6}, 3, frame.size(), out.size(), FrameConversion::kDone},
      {{2, 2, 2, 5}, 3, frame.size(), 0, FrameConversion::kDone},  // empty
      {{0, 0, 8, 6}, 4, frame.size(), out.size(), FrameConversion::kUnsupportedDepth},
      {{0, 0, 9, 6}, 3, frame.size(), out.size(), FrameConversion::kBadRectangle},
      {{-1, 0, 4, 4}, 3, frame.size(), out.size(), FrameConversion::kBadRectangle},
      {{4, 0, 2, 4}, 3, frame.size(), out.size(), FrameConversion::kBadRectangle},
      {{0, 3, 4, 7}, 3, frame.size(), out.size(), FrameConversion::kBadRectangle},
      {{0, 0, 8, 6}, 3, frame.size() - 1, out.size(), FrameConversion::kShortFrame},
      {{1, 1, 5, 4}, 3, frame.size(), 4 * 3 * 3 - 1, FrameConversion::kSmallOutput},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertCaptureFrame(frame.data(), c.frameLength, c.bytesPerPixel, 8, 6, c.rect, out.data(), c.outSize),
              c.expected)
        << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
  }
}

TEST(CaptureFrames, SubFrameKeepsStoredOrderAndDiffersByLargestByte) {
  const std::vector<uint8_t> frame = Frame24(4, 3);
  std::string cut;
  ASSERT_TRUE(CutSubFrame(frame.data(), frame.size(), 4, 3, {1, 0, 3, 2}, cut));
  // Stored bottom row first: image row 1, then image row 0.
  EXPECT_EQ(cut, std::string("\x01\x01\x02\x02\x01\x03\x01\x00\x01\x02\x00\x02", 12));
  std::string reference = cut;
  EXPECT_EQ(SubFrameDifference(frame.data(), frame.size(), 4, 3, {1, 0, 3, 2},
                               reinterpret_cast<const uint8_t*>(reference.data()), reference.size()),
            0);
  // Byte 7 is the green of the first pixel in the second stored row, which was 0. The difference
  // counts it as unsigned, 240 and not -16.
  reference[7] = static_cast<char>(0xF0);
  EXPECT_EQ(SubFrameDifference(frame.data(), frame.size(), 4, 3, {1, 0, 3, 2},
                               reinterpret_cast<const uint8_t*>(reference.data()), reference.size()),
            0xF0);
  // An empty rectangle has nothing to compare, so a null reference is accepted.
  EXPECT_EQ(SubFrameDifference(frame.data(), frame.size(), 4, 3, {1, 1, 1, 2}, nullptr, 0), 0);
  // A reference of the wrong length gives -1, which no byte difference from 0 to 255 can be
  // mistaken for.
  EXPECT_EQ(SubFrameDifference(frame.data(), frame.size(), 4, 3, {1, 0, 3, 2},
                               reinterpret_cast<const uint8_t*>(reference.data()), reference.size() - 1),
            -1);
  EXPECT_FALSE(CutSubFrame(frame.data(), frame.size() - 1, 4, 3, {1, 0, 3, 2}, cut));
  EXPECT_FALSE(CutSubFrame(frame.data(), frame.size(), 4, 3, {1, 0, 3, 4}, cut));
}

TEST(CaptureFrames, BlueSamplesStayWithinPixelsAndCount) {
  const uint8_t pixels[] = {7, 1, 2, 15, 3, 4};
  uint8_t bytes[3] = {0xAA, 0xAA, 0xAA};
  // Room for three samples is offered but there are only two pixels, so the third byte keeps its
  // 0xAA.
  EXPECT_EQ(BlueBytes(pixels, sizeof pixels, bytes, 3), 2u);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[1], 15);
  EXPECT_EQ(bytes[2], 0xAA);
  uint8_t words[4] = {};
  // The count is in words, not bytes. Blue 7 becomes the little-endian word 0x0070, seven times
  // 16, and the second word stays untouched.
  EXPECT_EQ(BlueWords(pixels, sizeof pixels, words, 1), 1u);
  EXPECT_EQ(words[0], 0x70);
  EXPECT_EQ(words[1], 0x00);
  EXPECT_EQ(words[2], 0x00);
}

}  // namespace
