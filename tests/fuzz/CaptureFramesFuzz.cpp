// libFuzzer entry point for the capture windows' frame conversions: the
// first 12 bytes give the frame's width and height (0 to 63), its bytes per
// pixel (1 to 4), the rectangle's four sides (signed, so that it may lie
// anywhere) and the output's size; the rest is the driver's frame, as long
// as the input makes it. Every routine must refuse what does not fit and
// never touch a byte outside the frame, the reference or the output, which
// are copied into blocks of exactly their sizes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "CaptureFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const int32_t width = data[0] & 63;
  const int32_t height = data[1] & 63;
  const int32_t bytesPerPixel = 1 + (data[2] & 3);
  CaptureRectangle rect;
  rect.left = static_cast<int8_t>(data[3]);
  rect.top = static_cast<int8_t>(data[4]);
  rect.right = static_cast<int8_t>(data[5]);
  rect.bottom = static_cast<int8_t>(data[6]);
  const size_t outSize = static_cast<size_t>(data[7] | data[8] << 8);
  const bool within = RectangleWithin(rect, width, height);
  std::vector<uint8_t> frame(data + 12, data + size);
  std::vector<uint8_t> out(outSize);

  const FrameConversion result =
      ConvertCaptureFrame(frame.data(), frame.size(), bytesPerPixel, width, height, rect, out.data(), out.size());
  if (result == FrameConversion::kDone && (!within || out.size() < rect.PackedBytes())) __builtin_trap();

  std::string cut;
  if (CutSubFrame(frame.data(), frame.size(), width, height, rect, cut) && cut.size() != rect.PackedBytes())
    __builtin_trap();
  const int32_t diff =
      SubFrameDifference(frame.data(), frame.size(), width, height, rect, out.data(), out.size());
  if (diff > 255) __builtin_trap();

  const std::string preview = PreviewPixels(frame.data(), frame.size(), bytesPerPixel * 8, width, height);
  if (preview.size() != FrameBytes(width, height)) __builtin_trap();
  std::vector<uint8_t> samples(out.size() / 2 * 2);
  BlueWords(frame.data(), frame.size(), samples.data(), samples.size() / 2);
  BlueBytes(frame.data(), frame.size(), samples.data(), samples.size());
  return 0;
}
