/*
 * Writes captured frames to disk, either as the samples of an AVI stream or as a single bitmap
 * file. A writer comes from Create, takes frames through Append and is finished by Close; each
 * frame is converted to packed 24-bit pixels and then copied row by row into padded rows. One
 * failed Append marks the writer as failed for good, and Close reports that.
 */
#include "media/capture/CaptureFile.h"

#include <stdio.h>
#include <string.h>

#include "media/capture/CaptureDrivers.h"
#include "platform/winvfw.h"

namespace zk {
namespace media {

// Owns the AVI handles. The stream is released before its file, and AVIFileExit comes last to
// match the AVIFileInit in Create.
struct CaptureFileWriter::Streams {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  ~Streams() {
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
    AVIFileExit();
  }
};

namespace {

// Bytes of a 24-bit row rounded up to a multiple of 4: a width of 5 gives 15, then 18 & ~3 = 16.
size_t PaddedRow(LONG width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }

}  // namespace

std::unique_ptr<CaptureFileWriter> CaptureFileWriter::Create(const std::string& path, const BITMAPINFOHEADER& format,
                                                             DWORD microSecondsPerFrame) {
  if (path.empty() || format.biWidth <= 0 || format.biHeight <= 0) return nullptr;
  std::unique_ptr<CaptureFileWriter> writer(new CaptureFileWriter);
  // Append needs the driver's own format to decode frames, so it is kept beside the 24-bit format
  // of the file.
  writer->Driver = format;
  writer->Format = format;
  writer->Format.biBitCount = 24;
  writer->Format.biCompression = BI_RGB;
  writer->Format.biSizeImage = static_cast<DWORD>(PaddedRow(format.biWidth) * static_cast<size_t>(format.biHeight));
  // Must come before Streams is made, because from then on each early return runs AVIFileExit
  // through its destructor.
  AVIFileInit();
  writer->Open.reset(new Streams);
  if (AVIFileOpenA(&writer->Open->file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) != 0) return nullptr;
  AVISTREAMINFOA info = {};
  info.fccType = streamtypeVIDEO;
  // Rate over scale is frames per second: 1000000 / 66667 is about 15. A frame time of 0 becomes 1
  // so that the scale is never zero.
  info.dwScale = microSecondsPerFrame ? microSecondsPerFrame : 1;
  info.dwRate = 1000000;
  info.dwSuggestedBufferSize = writer->Format.biSizeImage;
  info.dwQuality = 10000;
  info.dwSampleSize = writer->Format.biSizeImage;
  info.rcFrame.right = format.biWidth;
  info.rcFrame.bottom = format.biHeight;
  if (AVIFileCreateStreamA(writer->Open->file, &writer->Open->stream, &info) != 0) return nullptr;
  if (AVIStreamSetFormat(writer->Open->stream, 0, &writer->Format, sizeof writer->Format) != 0) return nullptr;
  return writer;
}

// Defined here because unique_ptr needs the complete Streams type to delete it.
CaptureFileWriter::~CaptureFileWriter() = default;

bool CaptureFileWriter::Append(const std::vector<BYTE>& frame) {
  if (!Open || Failed) return false;
  std::vector<BYTE> pixels;
  if (!FrameAsRgb24(Driver, frame, pixels)) {
    Failed = true;
    return false;
  }
  const size_t row = static_cast<size_t>(Format.biWidth) * 3, padded = PaddedRow(Format.biWidth);
  std::vector<BYTE> bits(padded * static_cast<size_t>(Format.biHeight));
  // The padding bytes at the end of each row stay at the zero the vector was made with.
  for (LONG y = 0; y < Format.biHeight; ++y) memcpy(&bits[y * padded], &pixels[y * row], row);
  if (AVIStreamWrite(Open->stream, Frames, 1, bits.data(), static_cast<LONG>(bits.size()), AVIIF_KEYFRAME, nullptr,
                     nullptr) != 0) {
    Failed = true;
    return false;
  }
  // Frames is the position of the next sample, so it moves on only after a successful write and
  // the samples stay without gaps.
  ++Frames;
  return true;
}

bool CaptureFileWriter::Close() {
  // Dropping the handles finishes the file; a later Append finds Open null and returns false.
  Open.reset();
  return !Failed;
}

bool WriteBitmapFile(const char* path, LONG width, LONG height, const std::vector<BYTE>& pixels) {
  if (!path || width <= 0 || height <= 0) return false;
  const size_t row = static_cast<size_t>(width) * 3, padded = PaddedRow(width);
  if (pixels.size() < row * static_cast<size_t>(height)) return false;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(padded * static_cast<size_t>(height));
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  // For 5 x 2 pixels the image is 2 rows of 16 bytes, so the size is 54 bytes of headers plus 32,
  // or 86.
  file.bfSize = file.bfOffBits + info.biSizeImage;
  FILE* out = fopen(path, "wb");
  if (!out) return false;
  bool ok = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1;
  std::vector<BYTE> line(padded, 0);
  for (LONG y = 0; ok && y < height; ++y) {
    memcpy(line.data(), &pixels[static_cast<size_t>(y) * row], row);
    ok = fwrite(line.data(), padded, 1, out) == 1;
  }
  // fclose stands first so that it runs even after a failed write, and its own failure counts too.
  ok = fclose(out) == 0 && ok;
  // A partly written bitmap is not left behind.
  if (!ok) remove(path);
  return ok;
}

}  // namespace media
}  // namespace zk
