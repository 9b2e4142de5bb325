// Layer-internal: what the capture windows write to disk. A capture file is
// an AVI file of one uncompressed 24-bit video stream made through the
// layer's AVI file streams, whatever form the driver delivers (frames are
// turned into 24-bit pixels first); a saved frame is a 24-bit BMP file.
#ifndef ZELK_PLATFORM_SRC_MEDIA_CAPTURE_CAPTUREFILE_H
#define ZELK_PLATFORM_SRC_MEDIA_CAPTURE_CAPTUREFILE_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace zk {
namespace media {

class CaptureFileWriter {
 public:
  // A new (or truncated) file for frames of the format, or null.
  static std::unique_ptr<CaptureFileWriter> Create(const std::string& path, const BITMAPINFOHEADER& format,
                                                   DWORD microSecondsPerFrame);
  ~CaptureFileWriter();
  bool Append(const std::vector<BYTE>& frame);
  // Writes the headers and the index; false when the file is incomplete.
  bool Close();

 private:
  CaptureFileWriter() = default;
  struct Streams;
  std::unique_ptr<Streams> Open;
  BITMAPINFOHEADER Driver = {};  // what the frames come in
  BITMAPINFOHEADER Format = {};  // what the file holds
  LONG Frames = 0;
  bool Failed = false;
};

// A bottom-up 24-bit BMP file of w x h pixels (rows unpadded in `pixels`).
bool WriteBitmapFile(const char* path, LONG width, LONG height, const std::vector<BYTE>& pixels);

}  // namespace media
}  // namespace zk

#endif
