// The DICOM RLE decoder against dcmtk: an image with uncompressed pixels is
// made with dump2dcm from raw pixel bytes, compressed with dcmcrle, and the
// fragments of its pixel data decode to the raw bytes again (16-bit
// samples most significant byte first, or as stored with the order
// argument). Skipped when dcmtk is not installed.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "PixpackHarness.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

uint32_t Little32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
                               static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint8_t>(s[at + 3]) << 24);
}

// The fragments of the encapsulated pixel data of a one-frame file, joined:
// the items after the offset table up to the sequence delimiter.
std::string PixelFragments(const std::string& file) {
  const std::string tag = B({0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  size_t at = file.rfind(tag);
  if (at == std::string::npos) return "";
  at += tag.size();
  std::string joined;
  for (bool table = true; at + 8 <= file.size(); table = false) {
    const uint32_t item = Little32(file, at), length = Little32(file, at + 4);
    if (item != 0xE000FFFEu) break;  // the delimiter FFFE,E0DD ends it
    if (!table) joined += file.substr(at + 8, length);
    at += 8 + length;
  }
  return joined;
}

class DicomPeerTest : public PixpackTest {
 protected:
  void SetUp() override {
    PixpackTest::SetUp();
    if (system("command -v dump2dcm >/dev/null 2>&1 && command -v dcmcrle >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "no dcmtk";
    char folder[] = "/tmp/pixpack-dicom-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
  }
  void TearDown() override {
    if (!Folder.empty()) system(("rm -rf " + Folder).c_str());
    PixpackTest::TearDown();
  }

  // The RLE fragments of an image of the raw pixels.
  std::string Compressed(const std::string& pixels, int rows, int columns, int samples, int bits) {
    std::ofstream(Folder + "/pixels.raw", std::ios::binary) << pixels;
    std::ofstream dump(Folder + "/image.dump");
    dump << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
         << "(0008,0018) UI 1.2.826.0.1.3680043.2.1143.42\n"
         << "(0028,0002) US " << samples << "\n"
         << "(0028,0004) CS " << (samples == 3 ? "RGB" : "MONOCHROME2") << "\n";
    if (samples == 3) dump << "(0028,0006) US 0\n";
    dump << "(0028,0010) US " << rows << "\n"
         << "(0028,0011) US " << columns << "\n"
         << "(0028,0100) US " << bits << "\n"
         << "(0028,0101) US " << bits << "\n"
         << "(0028,0102) US " << bits - 1 << "\n"
         << "(0028,0103) US 0\n"
         << "(7fe0,0010) " << (bits == 16 ? "OW" : "OB") << " =" << Folder << "/pixels.raw\n";
    dump.close();
    const std::string make = "cd " + Folder + " && dump2dcm +te image.dump plain.dcm && dcmcrle plain.dcm rle.dcm";
    EXPECT_EQ(system(make.c_str()), 0) << make;
    return PixelFragments(ReadAll(Folder + "/rle.dcm"));
  }

  std::string Folder;
};

// Samples with runs and with changes from pixel to pixel, so that the
// segments hold both kinds of PackBits runs.
std::string Pixels16(int rows, int columns) {
  std::string raw;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      const int v = x < columns / 3 ? 0x1234 : (x * 37 + y * 1001) & 0xFFFF;
      raw += B({v & 0xFF, v >> 8});
    }
  return raw;
}

std::string Swapped16(const std::string& raw) {
  std::string out = raw;
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

TEST_F(DicomPeerTest, SixteenBitFragmentsDecodeToThePixels) {
  // The second image is larger than the decoder's first 600000 bytes.
  for (const auto& size : {std::pair<int, int>{4, 5}, std::pair<int, int>{500, 700}}) {
    const std::string raw = Pixels16(size.first, size.second);
    const std::string rle = Compressed(raw, size.first, size.second, 1, 16);
    ASSERT_FALSE(rle.empty());
    ASSERT_EQ(Little32(rle, 0), 2u);
    EXPECT_TRUE(Call("DecodeDicomRLE", rle).Bytes == Swapped16(raw)) << size.second;
    const CodecAnswer stored = Call("DecodeDicomRLE", rle, ", 1");
    EXPECT_TRUE(stored.Bytes == raw) << size.second;
    EXPECT_TRUE(stored.Errors.empty());
  }
}

TEST_F(DicomPeerTest, ColourFragmentsDecodeToInterleavedPixels) {
  std::string raw;
  for (int i = 0; i < 7 * 3; ++i) raw += B({i < 9 ? 200 : i * 11, 7, i * 5 & 0xFF});
  const std::string rle = Compressed(raw, 3, 7, 3, 8);
  ASSERT_FALSE(rle.empty());
  ASSERT_EQ(Little32(rle, 0), 3u);
  EXPECT_EQ(Call("DecodeDicomRLE", rle).Bytes, raw);
}

}  // namespace
