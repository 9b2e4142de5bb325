// AVI files through AVIFile*/AVIStream*: what the writer puts into the file,
// what the reader makes of files of its own and of broken ones, and the
// codec list the writer compresses through.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "media/avi/AviRiff.h"
#include "platform/testhooks.h"
#include "platform/winvfw.h"

namespace {

// Writes small AVI files through the AVIFile/AVIStream calls and checks them from three sides: the
// raw bytes on disk, the samples and decoded frames read back, and the video codecs that a
// compressed stream can use. Header and Frame make a matching format and picture, WriteAvi stores
// them and releases the file, and Reader opens the result again. Le32 and At32 turn numbers to and
// from little-endian bytes, so that headers can be compared or forged at fixed offsets. The calls
// must run between AVIFileInit and AVIFileExit, which the fixture puts around each test.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
uint32_t At32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

BITMAPINFOHEADER Header(LONG width, LONG height, WORD bits = 24) {
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = BI_RGB;
  // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes, and 3 rows make 48. A negative height means top-down rows and counts by
  // its absolute value.
  h.biSizeImage = DWORD(((width * bits + 31) / 32) * 4 * (height < 0 ? -height : height));
  return h;
}

// Frame n of a width x height 24-bit picture with 4-byte rows: every byte
// tells its frame, row and column.
std::string Frame(int n, LONG width, LONG height) {
  LONG row = (width * 3 + 3) / 4 * 4;
  // The string starts as zeros and the loops fill only width * 3 bytes of each row, so the padding
  // stays 0. For width 5 that is 15 bytes of 16. Tests compare whole frames, padding included.
  std::string f(size_t(row * height), '\0');
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width * 3; ++x) f[size_t(y * row + x)] = char(n * 16 + y * 4 + x);
  return f;
}

// Writes the frames as a video stream, through a compressed stream when
// handler is not 0.
void WriteAvi(const std::string& path, BITMAPINFOHEADER format, const std::vector<std::string>& frames,
              DWORD rate = 25, DWORD handler = 0) {
  // The ASSERT macros return from this helper only, which is why it has to be void. After a
  // failure here the calling test still goes on to its next line.
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr));
  AVISTREAMINFOA info = {};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = rate;
  info.dwSuggestedBufferSize = format.biSizeImage;
  info.dwSampleSize = format.biSizeImage;
  info.rcFrame = {0, 0, format.biWidth, format.biHeight};
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &stream, &info));
  // The format and the samples go to target, which is the file's own stream unless a codec is put
  // in front of it.
  PAVISTREAM target = stream;
  if (handler) {
    AVICOMPRESSOPTIONS options = {};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = handler;
    options.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES;
    ASSERT_EQ(AVIERR_OK, AVIMakeCompressedStream(&target, stream, &options, nullptr));
  }
  ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(target, 0, &format, sizeof format));
  for (size_t n = 0; n < frames.size(); ++n) {
    LONG samples = 0, bytes = 0;
    ASSERT_EQ(AVIERR_OK, AVIStreamWrite(target, LONG(n), 1, (void*)frames[n].data(), LONG(frames[n].size()),
                                        AVIIF_KEYFRAME, &samples, &bytes));
    EXPECT_EQ(1, samples);
    EXPECT_EQ(LONG(frames[n].size()), bytes);
  }
  // Without a handler target is the same pointer as stream, and releasing both would drop one
  // reference twice. The file goes last, after the streams made from it, and callers read the path
  // only once this function has returned.
  if (target != stream) AVIStreamRelease(target);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

// Opens a file for reading and owns the three handles. A refused file leaves stream null, so a
// test has to check opened before it uses stream or Bits.
struct Reader {
  explicit Reader(const std::string& path) {
    opened = AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr);
    if (opened == AVIERR_OK) AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
  }
  // The handles go in the reverse order of their making: the frame getter depends on the stream,
  // and the stream on the file.
  ~Reader() {
    if (frames) AVIStreamGetFrameClose(frames);
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
  }
  // The bits of frame n as the decompressor gives them, "" for none.
  std::string Bits(LONG n) {
    // The decompressor is opened at the first call and kept for later ones, so tests that only
    // look at samples never start it.
    if (!frames) frames = AVIStreamGetFrameOpen(stream, nullptr);
    if (!frames) return "";
    const BITMAPINFOHEADER* dib = (const BITMAPINFOHEADER*)AVIStreamGetFrame(frames, n);
    if (!dib) return "";
    // The pixels follow the header directly, as a 24-bit DIB has no colour table. They are copied
    // because the memory belongs to the frame getter and may change with the next frame.
    return std::string((const char*)(dib + 1), dib->biSizeImage);
  }
  HRESULT opened;
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PGETFRAME frames = nullptr;
};

// A Reader local to a test body is destroyed before TearDown runs, so its handles are released
// before AVIFileExit. The folder is a member and outlives both.
class AviFileTest : public ::testing::Test {
 protected:
  void SetUp() override { AVIFileInit(); }
  void TearDown() override { AVIFileExit(); }
  TempFolder folder_;
};

TEST_F(AviFileTest, AWrittenFileHasItsChunksWhereReadersLookForThem) {
  std::string path = folder_ / "three.avi";
  WriteAvi(path, Header(5, 3), {Frame(0, 5, 3), Frame(1, 5, 3), Frame(2, 5, 3)}, 15);
  std::string bytes = ReadFile(path);
  const uint32_t movi = zk::avi::kAviHeaderRoom;
  const uint32_t chunk = 8 + 48;  // "00db", its size and 3 rows of 16 bytes
  // After the header room come 12 bytes of list header, three chunks of 56, 8 bytes of index
  // header and three index entries of 16: movi + 236 in all. The ASSERT stops the test before the
  // fixed offsets below could reach outside a shorter file.
  ASSERT_EQ(movi + 12 + 3 * chunk + 8 + 3 * 16, bytes.size());
  EXPECT_EQ("RIFF", bytes.substr(0, 4));
  // A RIFF size leaves out the first 8 bytes, which are the tag and the size itself.
  EXPECT_EQ(bytes.size() - 8, At32(bytes, 4));
  // The pieces skip the list size at offset 16, which this test doesn't pin down.
  EXPECT_EQ("AVI LISThdrlavih", bytes.substr(8, 4) + bytes.substr(12, 4) + bytes.substr(20, 8));
  // Ten consecutive fields of the main header, 40 bytes. The first is the frame time in
  // microseconds, cut to a whole number: 1000000 / 15 gives 66666. Then follow the flags, 3
  // frames, 1 stream, a buffer of 48 bytes and the size of 5 x 3.
  EXPECT_EQ(Le32(66666) + Le32(0) + Le32(0) + Le32(AVIF_HASINDEX) + Le32(3) + Le32(0) + Le32(1) + Le32(48) +
                Le32(5) + Le32(3),
            bytes.substr(32, 40));
  EXPECT_EQ("LIST", bytes.substr(movi, 4));
  // The list size counts the word "movi" and the chunks but not its own 8-byte head: 4 + 168 =
  // 172.
  EXPECT_EQ(4 + 3 * chunk, At32(bytes, movi + 4));
  EXPECT_EQ("movi00db", bytes.substr(movi + 8, 8));
  EXPECT_EQ(48u, At32(bytes, movi + 16));
  EXPECT_EQ(Frame(0, 5, 3), bytes.substr(movi + 20, 48));
  size_t index = movi + 12 + 3 * chunk;
  EXPECT_EQ("idx1", bytes.substr(index, 4));
  // An index entry is the chunk id, flags, offset and size. Offsets count from the word "movi", so
  // the first chunk is at 4 and the third, read from its entry's third field below, at 4 + 2 * 56
  // = 116.
  EXPECT_EQ("00db" + Le32(AVIIF_KEYFRAME) + Le32(4) + Le32(48), bytes.substr(index + 8, 16));
  EXPECT_EQ(4 + 2 * chunk, At32(bytes, index + 8 + 2 * 16 + 8));

  Reader reader(path);
  ASSERT_EQ(AVIERR_OK, reader.opened);
  AVISTREAMINFOA info;
  ASSERT_EQ(AVIERR_OK, AVIStreamInfoA(reader.stream, &info, sizeof info));
  EXPECT_EQ(3u, info.dwLength);
  EXPECT_EQ(15u, info.dwRate);
  EXPECT_EQ(3, AVIStreamLength(reader.stream));
  LONG size = 0;
  // A null buffer asks only for the size of the format, 40 bytes for a header without a colour
  // table.
  ASSERT_EQ(AVIERR_OK, AVIStreamReadFormat(reader.stream, 0, nullptr, &size));
  ASSERT_EQ(40, size);
  BITMAPINFOHEADER format;
  ASSERT_EQ(AVIERR_OK, AVIStreamReadFormat(reader.stream, 0, &format, &size));
  BITMAPINFOHEADER written = Header(5, 3);
  EXPECT_EQ(0, memcmp(&written, &format, sizeof format));
  char sample[48];
  LONG bytesRead = 0, samplesRead = 0;
  ASSERT_EQ(AVIERR_OK, AVIStreamRead(reader.stream, 2, 1, sample, sizeof sample, &bytesRead, &samplesRead));
  EXPECT_EQ(Frame(2, 5, 3), std::string(sample, 48));
  // Samples count from 0, so 3 is the first position past the end. The raw read reports it as an
  // error, and the frame getter below as no picture.
  EXPECT_EQ(AVIERR_NODATA, AVIStreamRead(reader.stream, 3, 1, sample, sizeof sample, &bytesRead, &samplesRead));
  EXPECT_EQ(Frame(1, 5, 3), reader.Bits(1));
  EXPECT_EQ("", reader.Bits(3));
}

TEST_F(AviFileTest, APositionPastTheEndIsReachedThroughEmptySamples) {
  std::string path = folder_ / "gap.avi";
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr));
  AVISTREAMINFOA info = {};
  info.fccType = streamtypeVIDEO;
  info.dwRate = 5;
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &stream, &info));
  BITMAPINFOHEADER format = Header(2, 2);
  std::string frame = Frame(1, 2, 2);
  // The same write succeeds once a format is set, so the refusal is about the missing format and
  // not the data.
  EXPECT_EQ(AVIERR_BADFORMAT, AVIStreamWrite(stream, 0, 1, &frame[0], 16, AVIIF_KEYFRAME, nullptr, nullptr));
  ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(stream, 0, &format, sizeof format));
  ASSERT_EQ(AVIERR_OK, AVIStreamWrite(stream, 0, 1, &frame[0], 16, AVIIF_KEYFRAME, nullptr, nullptr));
  // Writing position 2 right after 0 leaves 1 to be filled by the writer. The length is then 3,
  // and position 1 can no longer be written, because samples go in forward order.
  ASSERT_EQ(AVIERR_OK, AVIStreamWrite(stream, 2, 1, &frame[0], 16, AVIIF_KEYFRAME, nullptr, nullptr));
  EXPECT_EQ(AVIERR_UNSUPPORTED, AVIStreamWrite(stream, 1, 1, &frame[0], 16, AVIIF_KEYFRAME, nullptr, nullptr));
  EXPECT_EQ(3, AVIStreamLength(stream));
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  Reader reader(path);
  ASSERT_EQ(AVIERR_OK, reader.opened);
  LONG bytes[3];
  // With a null buffer the read only tells the sample's size. The gap answers AVIERR_OK with 0
  // bytes, which sets it apart from a position past the end.
  for (LONG n = 0; n < 3; ++n) ASSERT_EQ(AVIERR_OK, AVIStreamRead(reader.stream, n, 1, nullptr, 0, &bytes[n], nullptr));
  EXPECT_EQ(16, bytes[0]);
  EXPECT_EQ(0, bytes[1]);
  EXPECT_EQ(16, bytes[2]);
  // The decompressor still gives a full picture for an empty sample: two 8-byte rows of zeros.
  EXPECT_EQ(std::string(16, '\0'), reader.Bits(1));
  EXPECT_EQ(frame, reader.Bits(2));
}

TEST_F(AviFileTest, TheDecompressorGivesBottomFirst24BitRowsOfEverySource) {
  // A top-down 32-bit source of 2 x 2: its rows turn round, the fourth byte goes.
  BITMAPINFOHEADER format = Header(2, -2, 32);
  std::string top = "\x01\x02\x03\xFF\x04\x05\x06\xFF", bottom = "\x11\x12\x13\xFF\x14\x15\x16\xFF";
  std::string path = folder_ / "topdown.avi";
  // The second frame is only 8 of the 16 bytes that the format announces. In a top-down source
  // those are the upper row, so in the bottom-first result they land in the second half.
  WriteAvi(path, format, {top + bottom, top});
  Reader reader(path);
  ASSERT_EQ(AVIERR_OK, reader.opened);
  // Each output row is 6 colour bytes and 2 of padding. The explicit length 16 is needed because
  // the literal holds zeros, at which the string would otherwise end.
  EXPECT_EQ(std::string("\x11\x12\x13\x14\x15\x16\0\0\x01\x02\x03\x04\x05\x06\0\0", 16), reader.Bits(0));
  // A short sample keeps its missing rows black.
  EXPECT_EQ(std::string(8, '\0') + std::string("\x01\x02\x03\x04\x05\x06\0\0", 8), reader.Bits(1));

  // 5-5-5 pixels: blue 1, green 2, red 3 and all bits set; each 5-bit value
  // shifted left by 3.
  std::string packed = "\x41\x0C\xFF\x7F";
  std::string path16 = folder_ / "fifteen.avi";
  // The first pixel is 0x0C41 in little-endian order: 1 + (2 << 5) + (3 << 10), which becomes 08
  // 10 18. The second is 0x7FFF, and its full values give 31 << 3 = 0xF8, not 0xFF. Two pixels of
  // 16 bits fill one 4-byte row exactly.
  WriteAvi(path16, Header(2, 1, 16), {packed});
  Reader reader16(path16);
  ASSERT_EQ(AVIERR_OK, reader16.opened);
  EXPECT_EQ(std::string("\x08\x10\x18\xF8\xF8\xF8\0\0", 8), reader16.Bits(0));
}

TEST_F(AviFileTest, BrokenFilesAreRefusedOrReadWithinTheirBytes) {
  std::string good = folder_ / "good.avi";
  WriteAvi(good, Header(2, 2), {Frame(0, 2, 2), Frame(1, 2, 2)});
  std::string bytes = ReadFile(good);
  const size_t movi = zk::avi::kAviHeaderRoom;
  std::string lyingChunk = bytes;
  // The field is the size of the first chunk, behind the list's 12 bytes and the chunk id. The
  // value is 256 short of 2^32, so adding a file position of 256 or more in 32 bits would wrap to
  // a small number.
  lyingChunk.replace(movi + 16, 4, Le32(0xFFFFFF00u));  // the first frame claims more than the file
  struct Case {
    const char* what;
    std::string bytes;
    HRESULT opened;
    LONG frames;
  } cases[] = {
      {"empty", "", AVIERR_BADFORMAT, 0},
      {"no AVI form", "RIFF" + Le32(4) + "WAVE", AVIERR_BADFORMAT, 0},
      {"headers only", bytes.substr(0, movi), AVIERR_OK, 0},
      {"cut in the second frame", bytes.substr(0, movi + 12 + 24 + 8 + 10), AVIERR_OK, 2},
      {"a frame larger than the file", lyingChunk, AVIERR_OK, 1},
      {"no stream list", "RIFF" + Le32(16) + "AVI LIST" + Le32(4) + "movi", AVIERR_BADFORMAT, 0},
  };
  // The path is the same for each case. The Reader ends with its pass of the loop, so the file is
  // released before the next case overwrites it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = folder_ / "case.avi";
    ASSERT_TRUE(WriteFile(path, c.bytes));
    Reader reader(path);
    EXPECT_EQ(c.opened, reader.opened);
    if (c.opened != AVIERR_OK) continue;
    EXPECT_EQ(c.frames, AVIStreamLength(reader.stream));
    // Damaged samples too must decode to the full picture size, two rows of 8 bytes.
    for (LONG n = 0; n < c.frames; ++n) EXPECT_EQ(16u, reader.Bits(n).size());
  }
  Reader missing(folder_ / "missing.avi");
  // A file that is not there has its own error, apart from AVIERR_BADFORMAT for one with unusable
  // contents.
  EXPECT_EQ(AVIERR_FILEOPEN, missing.opened);
}

TEST_F(AviFileTest, TheCodecListHasTheUncompressedAndTheTestCodec) {
  struct Listed {
    DWORD code;
    const char16_t* name;
    LRESULT configureQuery;
  } listed[] = {
      {mmioFOURCC('D', 'I', 'B', ' '), u"Uncompressed", ICERR_UNSUPPORTED},
      {mmioFOURCC('Z', 'T', 'S', 'T'), u"Test codec", ICERR_OK},
  };
  BITMAPINFOHEADER rgb24 = Header(5, 4), rgb8 = Header(5, 4, 8), rle = Header(5, 4);
  // The header stays 24-bit and differs from rgb24 only in this field, so the refusal below can
  // come only from the compression.
  rle.biCompression = 1;
  // The position in the list is part of the check: index 0 must be the uncompressed codec and
  // index 1 the test codec.
  for (DWORD n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    ICINFO info;
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, n, &info));
    EXPECT_EQ(listed[n].code, info.fccHandler);
    HIC codec = ICOpen(info.fccType, info.fccHandler, ICMODE_QUERY);
    ASSERT_NE(HIC(0), codec);
    ICINFO got;
    EXPECT_EQ(LRESULT(sizeof got), ICGetInfo(codec, &got, sizeof got));
    EXPECT_EQ(std::u16string(listed[n].name), std::u16string(got.szName));
    EXPECT_EQ(ICERR_OK, ICSendMessage(codec, ICM_COMPRESS_QUERY, DWORD_PTR(&rgb24), 0));
    EXPECT_EQ(ICERR_BADFORMAT, ICSendMessage(codec, ICM_COMPRESS_QUERY, DWORD_PTR(&rgb8), 0));
    EXPECT_EQ(ICERR_BADFORMAT, ICSendMessage(codec, ICM_COMPRESS_QUERY, DWORD_PTR(&rle), 0));
    // The query flag with -1 asks whether the codec has a settings dialog, without showing one.
    EXPECT_EQ(listed[n].configureQuery,
              ICSendMessage(codec, ICM_CONFIGURE, DWORD_PTR(-1), ICMF_CONFIGURE_QUERY));
    EXPECT_EQ(ICERR_OK, ICClose(codec));
    // This is the message that succeeded before the close, so the error comes from the closed
    // handle.
    EXPECT_EQ(ICERR_BADHANDLE, ICSendMessage(codec, ICM_COMPRESS_QUERY, DWORD_PTR(&rgb24), 0));
  }
  ICINFO none;
  EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 2, &none));
  // A well-formed code that isn't in the list gives a null handle.
  EXPECT_EQ(HIC(0), ICOpen(ICTYPE_VIDEO, mmioFOURCC('c', 'v', 'i', 'd'), ICMODE_QUERY));
}

TEST_F(AviFileTest, TheTestCodecsDialogIsABoxOfTheWindowLayer) {
  // The comparison below takes the whole log, so boxes of earlier tests must be gone.
  ZkClearUiLog();
  // The list has this code in capitals; opening it in small letters shows that the case of the
  // code doesn't matter.
  HIC codec = ICOpen(ICTYPE_VIDEO, mmioFOURCC('z', 't', 's', 't'), ICMODE_QUERY);
  ASSERT_NE(HIC(0), codec);
  EXPECT_EQ(ICERR_OK, ICSendMessage(codec, ICM_CONFIGURE, 0, 0));
  ICClose(codec);
  char log[512];
  ZkGetUiLog(log, sizeof log);
  EXPECT_STREQ(
      "box caption=\"Test codec settings\" text=\"The test codec keeps every frame as it is.\" style=0x00000041 "
      "answer=1\n",
      log);
}

TEST_F(AviFileTest, ACompressedStreamNeedsACodecThatIsListed) {
  std::string path = folder_ / "codec.avi";
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr));
  AVISTREAMINFOA info = {};
  info.fccType = streamtypeVIDEO;
  info.dwRate = 10;
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &stream, &info));
  AVICOMPRESSOPTIONS options = {};
  options.fccType = streamtypeVIDEO;
  options.fccHandler = mmioFOURCC('C', 'V', 'I', 'D');
  // A pointer that isn't null at the start lets the check below prove that a failed call sets it
  // to null.
  PAVISTREAM compressed = (PAVISTREAM)1;
  EXPECT_EQ(AVIERR_NOCOMPRESSOR, AVIMakeCompressedStream(&compressed, stream, &options, nullptr));
  EXPECT_EQ(nullptr, compressed);
  options.fccHandler = mmioFOURCC('Z', 'T', 'S', 'T');
  ASSERT_EQ(AVIERR_OK, AVIMakeCompressedStream(&compressed, stream, &options, nullptr));
  BITMAPINFOHEADER rgb8 = Header(4, 4, 8);
  // The codec's limit to 24-bit input already shows when the format is set, before a sample is
  // written.
  EXPECT_EQ(AVIERR_BADFORMAT, AVIStreamSetFormat(compressed, 0, &rgb8, sizeof rgb8));
  AVIStreamRelease(compressed);
  AVIStreamRelease(stream);
  AVIFileRelease(file);

  // The path is written anew, now that the handles on it are released. The frame must come back
  // unchanged through the codec, padding included.
  WriteAvi(path, Header(4, 2), {Frame(0, 4, 2)}, 25, mmioFOURCC('Z', 'T', 'S', 'T'));
  Reader reader(path);
  ASSERT_EQ(AVIERR_OK, reader.opened);
  EXPECT_EQ(Frame(0, 4, 2), reader.Bits(0));
}

}  // namespace
