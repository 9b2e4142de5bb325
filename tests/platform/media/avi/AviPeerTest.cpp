// The AVI files of the layer against ffmpeg's: ffprobe reads what the
// writer makes, and the reader gives back the frames ffmpeg decodes from
// rawvideo files of its own. Skipped where ffmpeg is not installed.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

#include <string>

#include "TestFiles.h"
#include "platform/winvfw.h"

namespace {

// Compares the AVI reader and writer with ffmpeg in both directions. One test writes files, has
// ffprobe describe them and ffmpeg decode them; the other lets ffmpeg make a file and reads it
// frame by frame. The two sides lay pictures out differently, DIB rows being bottom first and
// padded to 4 bytes and ffmpeg's raw output top first and unpadded, so the tests convert before
// they compare. Both programs must start successfully, or the fixture skips the test.
bool HaveFfmpeg() { return system("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") == 0; }

// What the command writes to its standard output.
std::string Output(const std::string& command) {
  // A pipe that can't be opened gives an empty text. The command's exit status isn't passed on, so
  // a failed command shows through output that doesn't match. Appending by length keeps the zero
  // bytes of raw pictures.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
  pclose(pipe);
  return out;
}

class AviPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests themselves needn't ask for
    // ffmpeg.
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    AVIFileInit();
  }
  void TearDown() override { AVIFileExit(); }
  TempFolder folder_;
};

TEST_F(AviPeerTest, FfprobeCountsTheFramesOfAWrittenFile) {
  struct Case {
    LONG width, height;
    int frames;
    const char* probed;
  } cases[] = {
      {5, 3, 7, "rawvideo,5,3,7\n"},
      {16, 8, 2, "rawvideo,16,8,2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string path = folder_ / ("probe" + std::to_string(c.width) + ".avi");
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr));
    // Width 5 needs 15 bytes and gets a row of 16, while width 16 fills its 48 bytes exactly, so
    // the cases cover rows with and without padding.
    LONG row = (c.width * 3 + 3) / 4 * 4;
    AVISTREAMINFOA info = {};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 10;
    info.dwSampleSize = DWORD(row * c.height);
    info.rcFrame = {0, 0, c.width, c.height};
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &stream, &info));
    BITMAPINFOHEADER format = {sizeof format, c.width, c.height, 1, 24, BI_RGB, DWORD(row * c.height), 0, 0, 0, 0};
    ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(stream, 0, &format, sizeof format));
    // Row y (bottom first) is all 0x10 + y; ffmpeg gives the top row first.
    std::string frame, topFirst;
    // With a height of 3 the stored rows are 0x10, 0x11, 0x12 and the expected ones 0x12, 0x11,
    // 0x10. The stored rows carry their padding, the expected ones only width * 3 bytes.
    for (LONG y = 0; y < c.height; ++y) {
      frame += std::string(size_t(row), char(0x10 + y));
      topFirst += std::string(size_t(c.width * 3), char(0x10 + c.height - 1 - y));
    }
    for (int n = 0; n < c.frames; ++n)
      ASSERT_EQ(AVIERR_OK, AVIStreamWrite(stream, n, 1, &frame[0], LONG(frame.size()), AVIIF_KEYFRAME, 0, 0));
    // The stream and the file are released before other programs open the path, so that they find
    // a finished file.
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    // The csv line has the codec name, width, height and the number of frames actually read,
    // without a section name in front.
    EXPECT_EQ(c.probed, Output("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " +
                            path));
    // Every frame decodes to the picture written.
    std::string decoded;
    for (int n = 0; n < c.frames; ++n) decoded += topFirst;
    EXPECT_EQ(decoded, Output("ffmpeg -v error -i " + path + " -f rawvideo -pix_fmt bgr24 -"));
  }
}

TEST_F(AviPeerTest, FramesOfFfmpegsRawFilesReadAsItDecodesThem) {
  // Widths with and without row padding.
  for (int width : {7, 8}) {
    SCOPED_TRACE(width);
    const int height = 5, frames = 4;
    std::string avi = folder_ / ("ffmpeg" + std::to_string(width) + ".avi");
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The pictures come from ffmpeg's own test source, so neither the file's layout nor its
    // contents depend on the writer of the layer.
    ASSERT_EQ(0, system(("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=5 -frames:v 4 -c:v rawvideo "
                         "-pix_fmt bgr24 " + avi)
                            .c_str()));
    std::string raw = Output("ffmpeg -v error -i " + avi + " -f rawvideo -pix_fmt bgr24 -");
    const size_t rowBytes = size_t(width) * 3, frameBytes = rowBytes * height;
    // Unpadded frames of 7 x 5 are 105 bytes, so four make 420. The ASSERT also keeps the substr
    // calls below within the text.
    ASSERT_EQ(frameBytes * frames, raw.size());

    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, avi.c_str(), OF_READ, nullptr));
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileGetStream(file, &stream, streamtypeVIDEO, 0));
    EXPECT_EQ(frames, AVIStreamLength(stream));
    PGETFRAME get = AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_NE(nullptr, get);
    // A row of 7 pixels has 21 bytes and starts every 24; one of 8 pixels has 24 and no padding.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    for (int n = 0; n < frames; ++n) {
      const BITMAPINFOHEADER* dib = (const BITMAPINFOHEADER*)AVIStreamGetFrame(get, n);
      ASSERT_NE(nullptr, dib);
      // A positive height marks the DIB as bottom-up, which the row loop below relies on.
      ASSERT_EQ(height, dib->biHeight);
      const char* bits = (const char*)(dib + 1);
      // The DIB is bottom row first, ffmpeg's output top row first.
      std::string topFirst;
      // For a height of 5 the copy starts at row 4 and goes down to 0, and takes rowBytes of each
      // stride so that the padding is dropped.
      for (int y = height - 1; y >= 0; --y) topFirst.append(bits + y * stride, rowBytes);
      EXPECT_EQ(raw.substr(n * frameBytes, frameBytes), topFirst) << "frame " << n;
    }
    // Frames count from 0, so the frame count itself is the first position without a picture.
    EXPECT_EQ(nullptr, AVIStreamGetFrame(get, frames));
    AVIStreamGetFrameClose(get);
    AVIStreamRelease(stream);
    AVIFileRelease(file);
  }
}

}  // namespace
