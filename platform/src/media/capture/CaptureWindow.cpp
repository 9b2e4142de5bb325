// The capture window class: a child window that owns one connected driver,
// its callbacks and the sequence set-up, and answers the WM_CAP_* messages.
// The state of each window lives in a table keyed by the window and is
// dropped with WM_NCDESTROY; the preview timer runs while preview or
// overlay is on, and in preview mode each tick hands a frame to the frame
// callback and paints it (an overlay is drawn by the device, so the tick
// delivers nothing then).
#include <windows.h>

#include <string.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/capture/CaptureDrivers.h"
#include "media/capture/CaptureFile.h"
#include "platform/wincap.h"

namespace zk {
namespace media {

namespace {

const char kCaptureClass[] = "ZkCaptureWindow";

// Everything one capture window remembers between messages. lastFrame is in the driver's current
// format, so whatever changes the driver or the format must clear it.
struct CaptureState {
  std::unique_ptr<CaptureDriver> driver;
  UINT driverNumber = 0;
  LONG_PTR userData = 0;
  CAPERRORCALLBACKA onError = nullptr;
  CAPYIELDCALLBACK onYield = nullptr;
  CAPVIDEOCALLBACK onFrame = nullptr;
  CAPVIDEOCALLBACK onStream = nullptr;
  CAPCONTROLCALLBACK onControl = nullptr;
  std::string captureFile;
  CAPTUREPARMS setup = {};
  bool preview = false;
  bool overlay = false;
  UINT previewRate = 66;
  POINT scroll = {0, 0};
  bool capturing = false;
  bool stopAsked = false;
  DWORD framesCaptured = 0;
  std::vector<BYTE> lastFrame;  // the frame last grabbed, painted by WM_PAINT
  DWORD started = 0;
};

// Guards the table, not the states in it; it is held just for a lookup, insertion or removal,
// never while a callback runs.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::map<HWND, std::shared_ptr<CaptureState>>& Table() {
  static std::map<HWND, std::shared_ptr<CaptureState>> table;
  return table;
}

// Held by the caller for the length of one message, so that a callback that
// destroys the window leaves the state alive until the message returns.
std::shared_ptr<CaptureState> StateOf(HWND window) {
  std::lock_guard<std::mutex> hold(TableLock());
  auto found = Table().find(window);
  return found == Table().end() ? nullptr : found->second;
}

// The defaults ask for about 15 frames a second (1000000 / 66667). The cleared fields leave the
// time limit off.
void DefaultSetup(CAPTUREPARMS& setup) {
  setup = {};
  setup.dwRequestMicroSecPerFrame = 66667;
  setup.wPercentDropForError = 10;
  setup.fYield = FALSE;
  setup.dwIndexSize = 34952;
  setup.wNumVideoRequested = 4;
  setup.vKeyAbort = VK_ESCAPE;
  setup.fAbortLeftMouse = TRUE;
  setup.fAbortRightMouse = TRUE;
}

void ReportError(HWND window, CaptureState& state, int id, const char* text) {
  if (state.onError) state.onError(window, id, text);
}

// Call this after each change of driver, preview, overlay or rate. Setting a timer with an id
// already in use replaces it, so a new rate takes effect at once.
void UpdateTimer(HWND window, CaptureState& state) {
  if (state.driver && (state.preview || state.overlay)) {
    SetTimer(window, ZK_CAPTURE_PREVIEW_TIMER, state.previewRate ? state.previewRate : 1, nullptr);
  } else {
    KillTimer(window, ZK_CAPTURE_PREVIEW_TIMER);
  }
}

// One frame from the driver to the frame callback (and the window's
// picture).
BOOL GrabToCallback(HWND window, CaptureState& state, CAPVIDEOCALLBACK callback) {
  // The frame goes straight into lastFrame, where painting, saving and the file writer find it. A
  // missing driver fails without an error report; a failed grab is reported.
  if (!state.driver || !state.driver->Grab(state.lastFrame)) {
    if (state.driver) ReportError(window, state, 1, "The capture driver delivered no frame.");
    return FALSE;
  }
  InvalidateRect(window, nullptr, FALSE);
  if (callback) {
    VIDEOHDR header = {};
    // The header points into lastFrame without a copy, so the callback must not keep the pointer:
    // the next grab reuses the buffer.
    header.lpData = state.lastFrame.data();
    header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(state.lastFrame.size());
    // Milliseconds since the last sequence began, also for preview frames. Before the first
    // sequence started is 0, so this is the plain tick count. Unsigned subtraction stays right
    // when the tick count wraps.
    header.dwTimeCaptured = GetTickCount() - state.started;
    header.dwFlags = 1 | 2;  // done and prepared
    callback(window, &header);
  }
  return TRUE;
}

// The frames the sequence set-up's time limit allows; 0 for no limit.
DWORD FrameLimit(const CAPTUREPARMS& setup) {
  // Zero stands for "no limit", which is why a limit too short for one frame gives 1 at the end
  // instead of 0.
  if (!setup.fLimitEnabled || setup.wTimeLimit == 0) return 0;
  const DWORD perFrame = setup.dwRequestMicroSecPerFrame ? setup.dwRequestMicroSecPerFrame : 1;
  // Computed in 64 bits, since the product can pass 32 bits. A limit of 2 seconds at 66667
  // microseconds gives 2000000 / 66667 = 29 frames.
  const unsigned long long frames = setup.wTimeLimit * 1000000ull / perFrame;
  return frames ? static_cast<DWORD>(frames < 0xFFFFFFFFull ? frames : 0xFFFFFFFFull) : 1;
}

// Runs a whole capture inside one message and returns when it is over. The capturing flag refuses
// a nested sequence and holds off connects, format changes and preview grabs that callbacks might
// trigger meanwhile.
BOOL RunSequence(HWND window, CaptureState& state, bool toFile) {
  if (!state.driver || state.capturing) return FALSE;
  std::unique_ptr<CaptureFileWriter> file;
  if (toFile) {
    const DWORD perFrame = state.setup.dwRequestMicroSecPerFrame ? state.setup.dwRequestMicroSecPerFrame : 66667;
    // Opened before capturing is set, so a failure here leaves nothing to undo.
    file = CaptureFileWriter::Create(state.captureFile, state.driver->Format(), perFrame);
    if (!file) {
      ReportError(window, state, 2, "The capture file cannot be written.");
      return FALSE;
    }
  }
  state.capturing = true;
  state.stopAsked = false;
  state.framesCaptured = 0;
  state.started = GetTickCount();
  BOOL ok = TRUE;
  // A control callback that returns zero at this point cancels the capture before the first frame.
  // The file has been created by then and is closed as the writer goes out of scope.
  if (state.onControl && !state.onControl(window, CONTROLCALLBACK_PREROLL)) {
    state.capturing = false;
    return FALSE;
  }
  const DWORD limit = FrameLimit(state.setup);
  std::shared_ptr<CaptureState> keep = StateOf(window);
  for (;;) {
    // The callback is asked first because it may itself send a stop message or destroy the window;
    // the next line then sees that before another frame is grabbed.
    if (state.onControl && !state.onControl(window, CONTROLCALLBACK_CAPTURING)) break;
    if (state.stopAsked || !IsWindow(window)) break;
    if (limit && state.framesCaptured >= limit) break;
    // GrabToCallback has already reported a failed grab, so only the result is set here.
    if (!GrabToCallback(window, state, state.onStream)) {
      ok = FALSE;
      break;
    }
    // The append comes after the stream callback, which had a writable pointer to the same bytes,
    // so changes it made end up in the file.
    if (file && !file->Append(state.lastFrame)) {
      ReportError(window, state, 2, "The capture file cannot be written.");
      ok = FALSE;
      break;
    }
    // Counts only frames that were also stored, when there is a file.
    ++state.framesCaptured;
    if (state.onYield) state.onYield(window);
    // With neither a control callback nor a time limit the sequence is a single frame.
    if (!state.onControl && !limit) break;
  }
  // Reached after a failure or a stop as well, so the file is finished with the frames it has.
  if (file && !file->Close()) ok = FALSE;
  state.capturing = false;
  return ok;
}

// Copies at most size bytes, so a caller with a shorter structure gets the leading fields and
// nothing is written past its buffer.
template <class T>
LRESULT CopyOut(const T& value, WPARAM size, LPARAM target) {
  if (!target) return FALSE;
  memcpy(reinterpret_cast<void*>(target), &value, size < sizeof value ? size : sizeof value);
  return TRUE;
}

LRESULT CopyText(const std::string& text, WPARAM size, LPARAM target) {
  // A size of 0 has no room for the terminator, and size - 1 below would wrap to a huge number.
  if (!target || size == 0) return FALSE;
  char* to = reinterpret_cast<char*>(target);
  // Text that is too long is cut: "Camera" with a size of 4 arrives as "Cam" and the terminator.
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(to, text.data(), n);
  to[n] = '\0';
  return TRUE;
}

void Paint(HWND window, CaptureState& state) {
  PAINTSTRUCT paint;
  // Called even when there is nothing to draw: BeginPaint validates the update region, and without
  // it WM_PAINT would keep coming.
  HDC dc = BeginPaint(window, &paint);
  if (state.driver && !state.lastFrame.empty()) {
    std::vector<BYTE> pixels;
    // Asked anew on each paint; it describes lastFrame because that is cleared whenever the format
    // changes.
    BITMAPINFOHEADER format = state.driver->Format();
    if (FrameAsRgb24(format, state.lastFrame, pixels)) {
      // Rows of a DIB are padded to 4 bytes.
      const size_t row = static_cast<size_t>(format.biWidth) * 3, padded = (row + 3) & ~static_cast<size_t>(3);
      std::vector<BYTE> bits(padded * static_cast<size_t>(format.biHeight));
      for (LONG y = 0; y < format.biHeight; ++y) memcpy(&bits[y * padded], &pixels[y * row], row);
      BITMAPINFO info = {};
      // Width and height are kept. The height is positive, since FrameAsRgb24 refused anything
      // else, so the rows are read bottom-up as they are stored.
      info.bmiHeader = format;
      info.bmiHeader.biBitCount = 24;
      info.bmiHeader.biCompression = BI_RGB;
      info.bmiHeader.biSizeImage = static_cast<DWORD>(bits.size());
      // The scroll position moves the picture the opposite way: with scroll.x at 10 it starts 10
      // pixels left of the window's edge.
      SetDIBitsToDevice(dc, -state.scroll.x, -state.scroll.y, static_cast<DWORD>(format.biWidth),
                        static_cast<DWORD>(format.biHeight), 0, 0, 0, static_cast<UINT>(format.biHeight),
                        bits.data(), &info, DIB_RGB_COLORS);
    }
  }
  EndPaint(window, &paint);
}

// Looks up the window's state and handles the message on it; what is not answered here goes on to
// DefWindowProcA at the end.
LRESULT CALLBACK CaptureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state must exist before the lookup below. The message then passes through the switch to
  // DefWindowProcA, whose result lets the creation go on.
  if (message == WM_NCCREATE) {
    auto state = std::make_shared<CaptureState>();
    DefaultSetup(state->setup);
    std::lock_guard<std::mutex> hold(TableLock());
    Table()[window] = state;
  }
  std::shared_ptr<CaptureState> state = StateOf(window);
  // Messages can arrive before WM_NCCREATE or after WM_NCDESTROY, when the table has no state for
  // the window.
  if (!state) return DefWindowProcA(window, message, wParam, lParam);
  CaptureState& s = *state;
  // Taken once before the switch; it does not follow changes a case makes to the driver.
  const bool connected = static_cast<bool>(s.driver);
  switch (message) {
    case WM_NCDESTROY: {
      KillTimer(window, ZK_CAPTURE_PREVIEW_TIMER);
      std::lock_guard<std::mutex> hold(TableLock());
      // Removes the table's reference only. The local pointer keeps the state, and with it the
      // driver, until this call returns, after the lock is released.
      Table().erase(window);
      break;
    }
    case WM_TIMER:
      if (wParam == ZK_CAPTURE_PREVIEW_TIMER) {
        // During a sequence the tick is swallowed, because the sequence grabs into the same
        // lastFrame.
        if (s.preview && !s.capturing) GrabToCallback(window, s, s.onFrame);
        return 0;
      }
      break;
    case WM_PAINT:
      Paint(window, s);
      return 0;
    case WM_CAP_SET_CALLBACK_ERRORA:
      s.onError = reinterpret_cast<CAPERRORCALLBACKA>(lParam);
      return TRUE;
    case WM_CAP_SET_CALLBACK_STATUSA:
      return TRUE;
    case WM_CAP_SET_CALLBACK_YIELD:
      s.onYield = reinterpret_cast<CAPYIELDCALLBACK>(lParam);
      return TRUE;
    case WM_CAP_SET_CALLBACK_FRAME:
      s.onFrame = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
      return TRUE;
    case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
      s.onStream = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
      return TRUE;
    case WM_CAP_SET_CALLBACK_CAPCONTROL:
      s.onControl = reinterpret_cast<CAPCONTROLCALLBACK>(lParam);
      return TRUE;
    case WM_CAP_GET_USER_DATA:
      return s.userData;
    case WM_CAP_SET_USER_DATA:
      s.userData = lParam;
      return TRUE;
    case WM_CAP_DRIVER_CONNECT: {
      if (s.capturing) return FALSE;
      // The new driver is opened first, so when that fails the window keeps the one it had.
      std::unique_ptr<CaptureDriver> driver = OpenCaptureDriver(static_cast<UINT>(wParam));
      if (!driver) {
        ReportError(window, s, 1, "The capture driver cannot be opened.");
        return FALSE;
      }
      s.driver = std::move(driver);
      s.driverNumber = static_cast<UINT>(wParam);
      // The old frame may be in another format than the new driver's.
      s.lastFrame.clear();
      // Preview or overlay survives a reconnect, so the timer has to be set up again.
      UpdateTimer(window, s);
      return TRUE;
    }
    case WM_CAP_DRIVER_DISCONNECT:
      if (!connected || s.capturing) return FALSE;
      s.driver.reset();
      s.preview = s.overlay = false;
      s.lastFrame.clear();
      UpdateTimer(window, s);
      // Erases the background too, which removes the last picture.
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case WM_CAP_DRIVER_GET_NAMEA:
      return connected ? CopyText(s.driver->Name(), wParam, lParam) : FALSE;
    case WM_CAP_DRIVER_GET_CAPS: {
      if (!connected) return FALSE;
      CAPDRIVERCAPS caps = {};
      caps.wDeviceIndex = s.driverNumber;
      caps.fHasOverlay = s.driver->HasOverlay();
      caps.fCaptureInitialized = TRUE;
      return CopyOut(caps, wParam, lParam);
    }
    case WM_CAP_FILE_SET_CAPTURE_FILEA:
      // A sequence under way keeps the file name it was started with.
      if (!lParam || s.capturing) return FALSE;
      s.captureFile = reinterpret_cast<const char*>(lParam);
      return TRUE;
    case WM_CAP_FILE_GET_CAPTURE_FILEA:
      return CopyText(s.captureFile, wParam, lParam);
    case WM_CAP_FILE_SAVEDIBA: {
      if (!connected || !lParam) return FALSE;
      // Saves the frame already grabbed and asks the driver for one only when there is none.
      if (s.lastFrame.empty() && !s.driver->Grab(s.lastFrame)) return FALSE;
      std::vector<BYTE> pixels;
      BITMAPINFOHEADER format = s.driver->Format();
      return FrameAsRgb24(format, s.lastFrame, pixels) &&
             WriteBitmapFile(reinterpret_cast<const char*>(lParam), format.biWidth, format.biHeight, pixels);
    }
    case WM_CAP_DLG_VIDEOFORMAT:
    case WM_CAP_DLG_VIDEOSOURCE:
      // No driver of the layer has dialogs (its caps say so).
      return FALSE;
    case WM_CAP_GET_VIDEOFORMAT: {
      if (!connected) return 0;
      const BITMAPINFOHEADER format = s.driver->Format();
      // A null target only asks for the size, which is returned in either case.
      if (lParam) memcpy(reinterpret_cast<void*>(lParam), &format, wParam < sizeof format ? wParam : sizeof format);
      return sizeof format;
    }
    case WM_CAP_SET_VIDEOFORMAT: {
      if (!connected || !lParam || wParam < sizeof(BITMAPINFOHEADER) || s.capturing) return FALSE;
      BITMAPINFOHEADER format;
      // Only the header is taken; anything after it in the caller's buffer is ignored.
      memcpy(&format, reinterpret_cast<const void*>(lParam), sizeof format);
      if (!s.driver->SetFormat(format)) return FALSE;
      // The kept frame has the old format's size and layout and would be misread under the new
      // one.
      s.lastFrame.clear();
      return TRUE;
    }
    case WM_CAP_SET_PREVIEW:
      if (!connected) return FALSE;
      s.preview = wParam != 0;
      // Preview and overlay exclude each other: turning one on turns the other off, while turning
      // one off leaves the other as it is.
      if (s.preview) s.overlay = false;
      UpdateTimer(window, s);
      return TRUE;
    case WM_CAP_SET_OVERLAY:
      // Turning the overlay off is accepted even from a driver that has none.
      if (!connected || (wParam && !s.driver->HasOverlay())) return FALSE;
      s.overlay = wParam != 0;
      if (s.overlay) s.preview = false;
      UpdateTimer(window, s);
      return TRUE;
    case WM_CAP_SET_PREVIEWRATE:
      // Accepted without a driver as well; the rate is then used once one is connected and preview
      // or overlay is on.
      s.previewRate = static_cast<UINT>(wParam);
      UpdateTimer(window, s);
      return TRUE;
    case WM_CAP_GET_STATUS: {
      CAPSTATUS status = {};
      if (connected) {
        const BITMAPINFOHEADER format = s.driver->Format();
        status.uiImageWidth = static_cast<UINT>(format.biWidth);
        status.uiImageHeight = static_cast<UINT>(format.biHeight);
      }
      status.fLiveWindow = s.preview;
      status.fOverlayWindow = s.overlay;
      status.ptScroll = s.scroll;
      // Asked of the file system on each call, so the answer follows files created or deleted in
      // between.
      status.fCapFileExists = !s.captureFile.empty() && GetFileAttributesA(s.captureFile.c_str()) != INVALID_FILE_ATTRIBUTES;
      status.dwCurrentVideoFrame = s.framesCaptured;
      status.fCapturingNow = s.capturing;
      return CopyOut(status, wParam, lParam);
    }
    case WM_CAP_SET_SCROLL:
      if (!connected || !lParam) return FALSE;
      s.scroll = *reinterpret_cast<const POINT*>(lParam);
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    case WM_CAP_GRAB_FRAME:
      if (!connected || s.capturing) return FALSE;
      // This grab ends preview and overlay; the NOSTOP form below leaves both running.
      s.preview = s.overlay = false;
      UpdateTimer(window, s);
      return GrabToCallback(window, s, s.onFrame);
    case WM_CAP_GRAB_FRAME_NOSTOP:
      if (!connected || s.capturing) return FALSE;
      return GrabToCallback(window, s, s.onFrame);
    case WM_CAP_SEQUENCE:
      return RunSequence(window, s, true);
    case WM_CAP_SEQUENCE_NOFILE:
      return RunSequence(window, s, false);
    case WM_CAP_SET_SEQUENCE_SETUP:
      if (!lParam || s.capturing) return FALSE;
      // A shorter structure replaces only the leading fields, and the rest keep their values.
      memcpy(&s.setup, reinterpret_cast<const void*>(lParam),
             wParam < sizeof s.setup ? wParam : sizeof s.setup);
      return TRUE;
    case WM_CAP_GET_SEQUENCE_SETUP:
      return CopyOut(s.setup, wParam, lParam);
    case WM_CAP_STOP:
    case WM_CAP_ABORT:
      // Only sets a flag that the loop in RunSequence reads before its next grab. Stop and abort
      // act alike: frames already written stay in the file. A flag set while no sequence runs is
      // cleared when the next one starts.
      s.stopAsked = true;
      return TRUE;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterCaptureClass() {
  // The registration runs once, on the first call, and its result is kept, a failure too. A class
  // that already exists counts as success.
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CaptureWindowProc;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = kCaptureClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

}  // namespace media
}  // namespace zk

extern "C" HWND capCreateCaptureWindowA(LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                                        HWND hwndParent, int nID) {
  if (!zk::media::RegisterCaptureClass()) return 0;
  // For a child window the menu argument carries the window's id.
  return CreateWindowExA(0, zk::media::kCaptureClass, lpszWindowName ? lpszWindowName : "", dwStyle, x, y, nWidth,
                         nHeight, hwndParent, (HMENU)(intptr_t)nID, 0, nullptr);
}

extern "C" BOOL capGetDriverDescriptionA(UINT wDriverIndex, LPSTR lpszName, int cbName, LPSTR lpszVer, int cbVer) {
  // The driver is really opened to learn its name and closed again on return, so a device that
  // cannot be opened is reported as absent.
  std::unique_ptr<zk::media::CaptureDriver> driver = zk::media::OpenCaptureDriver(wDriverIndex);
  if (!driver) return FALSE;
  // The size is checked while still signed: a negative count cast to WPARAM would become a huge
  // buffer size.
  if (lpszName && cbName > 0) zk::media::CopyText(driver->Name(), static_cast<WPARAM>(cbName), reinterpret_cast<LPARAM>(lpszName));
  if (lpszVer && cbVer > 0) zk::media::CopyText("1.0", static_cast<WPARAM>(cbVer), reinterpret_cast<LPARAM>(lpszVer));
  return TRUE;
}
