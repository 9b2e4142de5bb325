// Layer-internal: the video capture drivers behind the capture windows.
//
// A driver hands out whole frames on request (Grab): the bits of its
// current format as a bottom-up DIB without row padding, so that a frame
// of w x h pixels at b bits is exactly w x h x b / 8 bytes. Driver n (0 to
// 15) comes from section [Capture<n>] of "zelkmedia.ini", read again on
// every connect: Kind=fake is the test camera (Name, Width, Height,
// Format=rgb555|rgb24|compressed, Overlay=yes|no), Kind=v4l2 a V4L2 device
// (Device, default /dev/video<n>); a number without a section is the V4L2
// device /dev/video<n> when that exists. Kind=none hides a number.
#ifndef ZELK_PLATFORM_SRC_MEDIA_CAPTURE_CAPTUREDRIVERS_H
#define ZELK_PLATFORM_SRC_MEDIA_CAPTURE_CAPTUREDRIVERS_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/wincap.h"

namespace zk {
namespace media {

class CaptureDriver {
 public:
  virtual ~CaptureDriver() = default;
  virtual std::string Name() const = 0;
  virtual bool HasOverlay() const = 0;
  // The current format: a 40-byte header, biSizeImage the frame's bytes.
  virtual BITMAPINFOHEADER Format() const = 0;
  // Takes the format when the driver can deliver it; false leaves the
  // current one.
  virtual bool SetFormat(const BITMAPINFOHEADER& format) = 0;
  // The next frame in the current format; false when none came.
  virtual bool Grab(std::vector<BYTE>& frame) = 0;
};

// The driver of number n, or null when none answers.
std::unique_ptr<CaptureDriver> OpenCaptureDriver(UINT number);

// The parts of the drivers (FakeCamera.cpp, V4l2Camera.cpp).
std::unique_ptr<CaptureDriver> OpenFakeCamera(UINT number, const std::string& section);
std::unique_ptr<CaptureDriver> OpenV4l2Camera(const std::string& device);

// A frame as 24-bit pixels, bottom row first, no padding: 16-bit frames
// expanded (5-5-5), the test camera's compressed form taken as it is.
// False for any other format or a frame shorter than its size.
bool FrameAsRgb24(const BITMAPINFOHEADER& format, const std::vector<BYTE>& frame, std::vector<BYTE>& pixels);

}  // namespace media
}  // namespace zk

#endif
