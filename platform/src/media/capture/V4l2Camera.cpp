// A V4L2 device through the kernel's interface alone: the device is asked
// for YUYV, then for packed RGB, at its current size; frames come through
// four mmap buffers in streaming mode and are turned into bottom-up 24-bit
// BGR rows. Streaming starts with the first grab and stops when the size
// changes or the driver is closed.
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "media/capture/CaptureDrivers.h"

namespace zk {
namespace media {

namespace {

// Repeats a call that a signal cut short. Other errors come back as -1, including EAGAIN, which
// the non-blocking descriptor can give.
int Control(int fd, unsigned long request, void* arg) {
  int result;
  do {
    result = ioctl(fd, request, arg);
  } while (result < 0 && errno == EINTR);
  return result;
}

// Keeps colour sums in byte range: a luma byte of 255 with neutral chroma gives 278, which a bare
// cast would wrap to 22.
BYTE Clamp(int value) { return static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value); }

class V4l2Camera : public CaptureDriver {
 public:
  // Stop comes first because its ioctls need the descriptor still open.
  ~V4l2Camera() override {
    Stop();
    if (Fd >= 0) close(Fd);
  }

  // A failure after the open leaves Fd set, and the destructor closes it. Success means Choose has
  // filled in the pixel form, size and stride.
  bool Open(const std::string& device) {
    Fd = open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) return false;
    v4l2_capability caps = {};
    if (Control(Fd, VIDIOC_QUERYCAP, &caps) < 0) return false;
    // With V4L2_CAP_DEVICE_CAPS set, capabilities covers the whole physical device, and
    // device_caps just the node opened here.
    const __u32 flags = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(flags & V4L2_CAP_VIDEO_CAPTURE) || !(flags & V4L2_CAP_STREAMING)) return false;
    Label.assign(reinterpret_cast<const char*>(caps.card), strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
    v4l2_format format = {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Control(Fd, VIDIOC_G_FMT, &format) < 0) return false;
    return Choose(format.fmt.pix.width, format.fmt.pix.height);
  }

  std::string Name() const override { return Label; }
  bool HasOverlay() const override { return false; }

  BITMAPINFOHEADER Format() const override {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(Width);
    header.biHeight = static_cast<LONG>(Height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = Width * Height * 3;
    return header;
  }

  // Buffers are released before Choose because drivers refuse a new format while they are
  // allocated. The driver may adjust the size, so callers should read Format() again; the next
  // Grab restarts streaming.
  bool SetFormat(const BITMAPINFOHEADER& format) override {
    if (format.biBitCount != 24 || format.biCompression != BI_RGB || format.biWidth <= 0 || format.biHeight <= 0)
      return false;
    Stop();
    return Choose(static_cast<__u32>(format.biWidth), static_cast<__u32>(format.biHeight));
  }

  bool Grab(std::vector<BYTE>& frame) override {
    if (!Streaming && !Start()) return false;
    pollfd ready = {Fd, POLLIN, 0};
    // Waits up to two seconds for a filled buffer. A timeout (0) and an error (-1) both fail the
    // grab.
    if (poll(&ready, 1, 2000) <= 0) return false;
    v4l2_buffer buffer = {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (Control(Fd, VIDIOC_DQBUF, &buffer) < 0 || buffer.index >= Maps.size()) return false;
    // Where the driver reports no byte count, the mapped length stands in for it.
    const bool converted = Convert(static_cast<const BYTE*>(Maps[buffer.index].first),
                                   buffer.bytesused ? buffer.bytesused : Maps[buffer.index].second, frame);
    // The buffer goes back even when conversion failed, or the queue would run dry. It must follow
    // Convert, since the driver may overwrite a queued buffer.
    Control(Fd, VIDIOC_QBUF, &buffer);
    return converted;
  }

 private:
  // VIDIOC_S_FMT can succeed with values other than those asked for, so the pixel form is compared
  // and the returned size is adopted.
  bool Choose(__u32 width, __u32 height) {
    for (__u32 pixels : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_RGB24}) {
      v4l2_format format = {};
      format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      format.fmt.pix.width = width;
      format.fmt.pix.height = height;
      format.fmt.pix.pixelformat = pixels;
      format.fmt.pix.field = V4L2_FIELD_NONE;
      if (Control(Fd, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != pixels) continue;
      // The 8192 limit also keeps Width * Height * 3 within 32 bits: at most 201,326,592.
      if (format.fmt.pix.width == 0 || format.fmt.pix.height == 0 || format.fmt.pix.width > 8192 ||
          format.fmt.pix.height > 8192)
        continue;
      Pixels = pixels;
      Width = format.fmt.pix.width;
      Height = format.fmt.pix.height;
      // Rows may carry padding. For YUYV at width 640 the least is 1280: a reported 1344 is kept,
      // a reported 0 becomes 1280.
      const __u32 least = Width * (pixels == V4L2_PIX_FMT_YUYV ? 2 : 3);
      Stride = format.fmt.pix.bytesperline >= least ? format.fmt.pix.bytesperline : least;
      return true;
    }
    return false;
  }

  // The driver may grant a number of buffers other than four, so the loop follows the returned
  // count. Each is mapped and queued before streaming starts.
  bool Start() {
    v4l2_requestbuffers request = {};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Control(Fd, VIDIOC_REQBUFS, &request) < 0 || request.count == 0) return false;
    for (__u32 i = 0; i < request.count; ++i) {
      v4l2_buffer buffer = {};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (Control(Fd, VIDIOC_QUERYBUF, &buffer) < 0) return Fail();
      void* map = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, buffer.m.offset);
      if (map == MAP_FAILED) return Fail();
      // Recorded before queueing, so that Stop unmaps it if queueing fails. Position in Maps
      // equals the driver's buffer index, which Grab relies on.
      Maps.emplace_back(map, buffer.length);
      if (Control(Fd, VIDIOC_QBUF, &buffer) < 0) return Fail();
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Control(Fd, VIDIOC_STREAMON, &type) < 0) return Fail();
    Streaming = true;
    return true;
  }

  bool Fail() {
    Stop();
    return false;
  }

  // Works from any state, including a half-finished Start or a device that never opened. Mappings
  // go before the buffers are released, as a driver may refuse to free mapped ones.
  void Stop() {
    if (Streaming) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      Control(Fd, VIDIOC_STREAMOFF, &type);
      Streaming = false;
    }
    for (auto& map : Maps) munmap(map.first, map.second);
    Maps.clear();
    if (Fd >= 0) {
      // The zeroed count asks the driver to free its buffers.
      v4l2_requestbuffers release = {};
      release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      release.memory = V4L2_MEMORY_MMAP;
      Control(Fd, VIDIOC_REQBUFS, &release);
    }
  }

  // The device's top-down rows into bottom-up BGR rows.
  bool Convert(const BYTE* data, size_t length, std::vector<BYTE>& frame) const {
    // A short frame is refused before the output is touched; 640x480 YUYV with stride 1280 needs
    // 614,400 bytes.
    if (length < static_cast<size_t>(Stride) * Height) return false;
    frame.resize(static_cast<size_t>(Width) * Height * 3);
    for (__u32 y = 0; y < Height; ++y) {
      const BYTE* from = data + static_cast<size_t>(y) * Stride;
      // With height 480, device row 0 lands in output row 479.
      BYTE* to = &frame[static_cast<size_t>(Height - 1 - y) * Width * 3];
      if (Pixels == V4L2_PIX_FMT_YUYV) {
        for (__u32 x = 0; x < Width; ++x) {
          // Two pixels share four bytes: luma, U, luma, V. Pixel 5 uses the group at byte 8 and
          // its second luma, pair[2].
          const BYTE* pair = from + (x / 2) * 4;
          const int luma = (x & 1 ? pair[2] : pair[0]) - 16;
          const int u = pair[1] - 128, v = pair[3] - 128;
          // Video-range YUV in fixed point scaled by 256, with 128 added for rounding. With
          // neutral chroma, luma 16 gives 0 and luma 235 gives 65390 >> 8 = 255.
          to[3 * x] = Clamp((298 * luma + 516 * u + 128) >> 8);
          to[3 * x + 1] = Clamp((298 * luma - 100 * u - 208 * v + 128) >> 8);
          to[3 * x + 2] = Clamp((298 * luma + 409 * v + 128) >> 8);
        }
      } else {
        for (__u32 x = 0; x < Width; ++x) {
          const BYTE* p = from + 3 * x;
          const bool rgb = Pixels == V4L2_PIX_FMT_RGB24;
          to[3 * x] = rgb ? p[2] : p[0];
          to[3 * x + 1] = p[1];
          to[3 * x + 2] = rgb ? p[0] : p[2];
        }
      }
    }
    return true;
  }

  int Fd = -1;
  std::string Label;
  __u32 Pixels = 0, Width = 0, Height = 0, Stride = 0;
  std::vector<std::pair<void*, size_t>> Maps;
  bool Streaming = false;
};

}  // namespace

// On failure the unique_ptr destroys the camera, which closes any descriptor Open obtained.
std::unique_ptr<CaptureDriver> OpenV4l2Camera(const std::string& device) {
  std::unique_ptr<V4l2Camera> camera(new V4l2Camera);
  if (!camera->Open(device)) return nullptr;
  return std::unique_ptr<CaptureDriver>(camera.release());
}

}  // namespace media
}  // namespace zk
