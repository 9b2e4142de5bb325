// "SysAnimate32": plays the video frames of an uncompressed AVI clip.
//
// ACM_OPEN reads the whole clip (an "AVI" resource of a module, else a file)
// and keeps its bytes; the AVI layer's parser finds the first video stream
// and its samples. A frame is decoded only to be drawn, into 0x00RRGGBB
// pixels top row first (BI_RGB at 8 bits with the format's colour table,
// 16 (5-5-5), 24 or 32 bits; a sample shorter than its rows is drawn as
// nothing). Frames advance on the window layer's timer at the stream's rate.
//
// The background is the brush the parent answers to WM_CTLCOLORSTATIC (the
// button face without one). With ACS_TRANSPARENT the pixels of the colour of
// the first frame's top-left pixel show that background. With ACS_CENTER
// the frame is centred in the window; without it, opening sizes the window
// to the frame.
#include "platform/ctltoolbar.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "controls/CommonControlLook.h"
#include "controls/ControlState.h"
#include "controls/StandardControls.h"
#include "media/avi/AviRiff.h"

namespace {

using zk::controls::FillSolid;

const UINT_PTR kFrameTimer = 1;
// Limits each side of a frame, so a decoded frame is at most 4096 * 4096 pixels, or 64 MiB at four
// bytes a pixel.
const LONG kMaxFrameSide = 4096;
const size_t kMaxClipBytes = size_t(64) << 20;

// One per window, reached through the pointer in the window's extra bytes. The entries of `frames`
// are offsets into `clip`, so the two must be replaced or cleared together.
struct AnimateState {
  std::string clip;  // the whole AVI file
  BITMAPINFOHEADER format = {};
  std::vector<RGBQUAD> colours;  // an 8-bit format's table
  std::vector<zk::avi::AviSample> frames;
  UINT msPerFrame = 100;
  COLORREF key = CLR_INVALID;  // the first frame's top-left pixel
  int current = 0;
  int from = 0, to = 0;
  int repeatsLeft = 0;  // -1: forever
  bool playing = false;
};

AnimateState* StateOf(HWND hwnd) { return (AnimateState*)GetWindowLongPtrA(hwnd, 0); }

void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

// Bytes of one stored row, rounded up to a multiple of four. Five pixels at 24 bits are 120 bits,
// and (120 + 31) / 32 * 4 gives 16 bytes, the last one padding. The 64-bit type keeps the product
// from overflowing.
uint64_t RowBytes(LONG width, WORD bits) { return (uint64_t(width) * bits + 31) / 32 * 4; }

LONG FrameWidth(const AnimateState& s) { return s.format.biWidth; }
LONG FrameHeight(const AnimateState& s) { return s.format.biHeight < 0 ? -s.format.biHeight : s.format.biHeight; }

// The pixels of frame `index`; empty when its sample is too short.
std::vector<uint32_t> DecodeFrame(const AnimateState& s, int index) {
  std::vector<uint32_t> pixels;
  if (index < 0 || index >= (int)s.frames.size()) return pixels;
  const zk::avi::AviSample& sample = s.frames[(size_t)index];
  LONG w = FrameWidth(s), h = FrameHeight(s);
  WORD bits = s.format.biBitCount;
  uint64_t row = RowBytes(w, bits);
  // Both checks come before the first read: the sample must lie inside the clip and hold all h
  // rows. The empty result makes Paint show the background alone.
  if (uint64_t(sample.Offset) + sample.Size > s.clip.size() || sample.Size < row * (uint64_t)h) return pixels;
  const uint8_t* base = (const uint8_t*)s.clip.data() + sample.Offset;
  pixels.resize(size_t(w) * size_t(h));
  bool bottomUp = s.format.biHeight > 0;
  for (LONG y = 0; y < h; ++y) {
    // A positive biHeight means that the last row is stored first, so output row 0 is read from
    // stored row h - 1.
    const uint8_t* line = base + row * (uint64_t)(bottomUp ? h - 1 - y : y);
    uint32_t* out = &pixels[size_t(y) * size_t(w)];
    for (LONG x = 0; x < w; ++x) {
      uint32_t rgb = 0;
      if (bits == 8) {
        uint8_t i = line[x];
        // An index past the end of a short colour table leaves the pixel black.
        if (i < s.colours.size()) rgb = (uint32_t(s.colours[i].rgbRed) << 16) | (uint32_t(s.colours[i].rgbGreen) << 8) |
                                        s.colours[i].rgbBlue;
      } else if (bits == 16) {
        unsigned v = line[2 * x] | (line[2 * x + 1] << 8);
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // Widens five bits to eight by repeating the top bits at the bottom, so the full range is
        // reached: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
        rgb = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
      } else {
        // 24 and 32 bits both store blue, green, red in that order; the fourth byte of a 32-bit
        // pixel is ignored.
        const uint8_t* p = line + x * (bits / 8);
        rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
      out[x] = rgb;
    }
  }
  return pixels;
}

COLORREF ToColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void Close(HWND hwnd, AnimateState& s) {
  if (s.playing) {
    KillTimer(hwnd, kFrameTimer);
    // Cleared before the parent is told, because SendMessage runs the parent's handler at once and
    // an ACM_ISPLAYING sent from there must already answer FALSE.
    s.playing = false;
    NotifyParent(hwnd, ACN_STOP);
  }
  s.clip.clear();
  s.frames.clear();
  s.colours.clear();
  s.format = BITMAPINFOHEADER{};
  s.key = CLR_INVALID;
  s.current = 0;
  InvalidateRect(hwnd, nullptr, TRUE);
}

bool ReadClipFile(const char* path, std::string* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  struct stat st;
  // Only a regular file within the size limit is read, and the size is checked before the buffer
  // is allocated. A read that comes up short counts as a failure.
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxClipBytes;
  if (ok) {
    out->resize(size_t(st.st_size));
    ok = fread(&(*out)[0], 1, out->size(), f) == out->size();
  }
  fclose(f);
  return ok;
}

bool LoadClip(HWND hwnd, HINSTANCE module, LPCSTR name, std::string* out) {
  // Without a module the resource is looked for in the instance that created the window.
  if (!module) module = (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE);
  if (HRSRC found = FindResourceA(module, name, "AVI")) {
    HGLOBAL data = LoadResource(module, found);
    const void* bytes = data ? LockResource(data) : nullptr;
    DWORD size = SizeofResource(module, found);
    if (!bytes || size > kMaxClipBytes) return false;
    out->assign((const char*)bytes, size);
    return true;
  }
  // A resource id is a small integer and not a pointer, so it must never reach fopen; only a real
  // string is tried as a file name.
  return !IS_INTRESOURCE(name) && ReadClipFile(name, out);
}

void Play(HWND hwnd, AnimateState& s, int repeats, int from, int to);

BOOL Open(HWND hwnd, AnimateState& s, HINSTANCE module, LPCSTR name) {
  // The old clip goes first, so a failed open leaves the control empty. A null name does nothing
  // more than this unloading and succeeds.
  Close(hwnd, s);
  if (!name) return TRUE;
  std::string clip;
  if (!LoadClip(hwnd, module, name, &clip)) return FALSE;
  zk::avi::AviContents contents;
  if (!zk::avi::ParseAvi((const uint8_t*)clip.data(), clip.size(), &contents)) return FALSE;
  const zk::avi::AviStreamData* video = nullptr;
  for (const auto& stream : contents.Streams)
    if (stream.Info.fccType == streamtypeVIDEO) {
      video = &stream;
      break;
    }
  if (!video || video->Format.size() < sizeof(BITMAPINFOHEADER)) return FALSE;
  BITMAPINFOHEADER format;
  memcpy(&format, video->Format.data(), sizeof format);
  LONG h = format.biHeight < 0 ? -format.biHeight : format.biHeight;
  bool bitsKnown = format.biBitCount == 8 || format.biBitCount == 16 || format.biBitCount == 24 ||
                   format.biBitCount == 32;
  // The state is filled only after these checks. DecodeFrame relies on them: it treats every depth
  // other than 8 and 16 as whole bytes of blue, green and red, and it multiplies the sides without
  // testing them.
  if (format.biCompression != BI_RGB || !bitsKnown || format.biWidth <= 0 || h <= 0 ||
      format.biWidth > kMaxFrameSide || h > kMaxFrameSide || video->Samples.empty())
    return FALSE;
  s.clip.swap(clip);
  s.format = format;
  if (format.biBitCount == 8) {
    // The colour table follows the header, whose own biSize may be larger than the plain
    // structure. A biClrUsed of 0 stands for the full 256 entries, and the loop stops early when
    // the format data ends before the table does.
    size_t offset = format.biSize >= sizeof format ? format.biSize : sizeof format;
    size_t count = format.biClrUsed ? format.biClrUsed : 256;
    if (count > 256) count = 256;
    for (size_t i = 0; i < count && offset + 4 * (i + 1) <= video->Format.size(); ++i) {
      RGBQUAD q;
      memcpy(&q, video->Format.data() + offset + 4 * i, 4);
      s.colours.push_back(q);
    }
  }
  s.frames = video->Samples;
  s.msPerFrame = 100;
  if (video->Info.dwRate && video->Info.dwScale) {
    // A frame lasts dwScale / dwRate seconds: scale 1 and rate 15 give 1000 / 15 = 66 ms after
    // truncation. The result is held between 1 ms and 10 seconds, and a stream with either value
    // zero keeps the 100 ms set above.
    uint64_t ms = uint64_t(1000) * video->Info.dwScale / video->Info.dwRate;
    s.msPerFrame = ms < 1 ? 1 : ms > 10000 ? 10000 : (UINT)ms;
  }
  // The transparent colour is taken once from frame 0 and then serves for all later frames,
  // whatever their own corner pixel is.
  std::vector<uint32_t> first = DecodeFrame(s, 0);
  if (!first.empty()) s.key = ToColorRef(first[0]);
  DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
  if (!(style & ACS_CENTER))
    SetWindowPos(hwnd, 0, 0, 0, FrameWidth(s), FrameHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (style & ACS_AUTOPLAY) Play(hwnd, s, -1, 0, -1);
  return TRUE;
}

// Starts, restarts or seeks. Any running timer is stopped first, and the parent hears ACN_START
// only when nothing was playing, so a restart in mid-play sends no second start. Equal ends just
// show that frame, with ACN_STOP if this ended a playback.
void Play(HWND hwnd, AnimateState& s, int repeats, int from, int to) {
  if (s.playing) KillTimer(hwnd, kFrameTimer);
  bool wasPlaying = s.playing;
  s.playing = false;
  s.from = from;
  s.to = to;
  s.current = from;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (from == to) {  // a seek
    if (wasPlaying) NotifyParent(hwnd, ACN_STOP);
    return;
  }
  s.repeatsLeft = repeats;
  s.playing = true;
  if (!wasPlaying) NotifyParent(hwnd, ACN_START);
  SetTimer(hwnd, kFrameTimer, s.msPerFrame, nullptr);
}

void Stop(HWND hwnd, AnimateState& s) {
  if (!s.playing) return;
  KillTimer(hwnd, kFrameTimer);
  s.playing = false;
  NotifyParent(hwnd, ACN_STOP);
}

void Tick(HWND hwnd, AnimateState& s) {
  // Ignores a timer message that is handled after playback has ended.
  if (!s.playing) return;
  if (s.current < s.to) {
    ++s.current;
  } else if (s.repeatsLeft < 0 || --s.repeatsLeft > 0) {
    s.current = s.from;
  } else {
    Stop(hwnd, s);
    return;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Finds a brush's colour by filling a single pixel and reading it back; a patterned brush is thus
// reduced to that one pixel.
COLORREF BrushColour(HDC like, HBRUSH brush) {
  HDC scratch = CreateCompatibleDC(like);
  // Made from `like` because a new memory context holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colour.
  HBITMAP one = CreateCompatibleBitmap(like, 1, 1);
  HGDIOBJ old = SelectObject(scratch, one);
  RECT r{0, 0, 1, 1};
  FillRect(scratch, &r, brush);
  COLORREF c = GetPixel(scratch, 0, 0);
  // The bitmap has to be out of the context before it is deleted.
  SelectObject(scratch, old);
  DeleteObject(one);
  DeleteDC(scratch);
  return c;
}

void Paint(HWND hwnd, AnimateState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HWND parent = GetParent(hwnd);
  // The brush stays the parent's property, so it is not deleted here.
  HBRUSH brush = parent ? (HBRUSH)SendMessageA(parent, WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)hwnd) : 0;
  COLORREF background = GetSysColor(COLOR_BTNFACE);
  if (brush) {
    FillRect(hdc, &client, brush);
    background = BrushColour(hdc, brush);
  } else {
    FillSolid(hdc, client, background);
  }
  std::vector<uint32_t> pixels = DecodeFrame(s, s.current);
  if (!pixels.empty()) {
    LONG w = FrameWidth(s), h = FrameHeight(s);
    if (GetWindowLongA(hwnd, GWL_STYLE) & ACS_TRANSPARENT) {
      // A COLORREF has red in its low byte while decoded pixels have blue there, so both colours
      // are repacked before they are compared or stored.
      uint32_t key = (uint32_t(GetRValue(s.key)) << 16) | (uint32_t(GetGValue(s.key)) << 8) | GetBValue(s.key);
      uint32_t fill = (uint32_t(GetRValue(background)) << 16) | (uint32_t(GetGValue(background)) << 8) |
                      GetBValue(background);
      for (uint32_t& p : pixels)
        if (p == key) p = fill;
    }
    int x = 0, y = 0;
    if (GetWindowLongA(hwnd, GWL_STYLE) & ACS_CENTER) {
      // A frame larger than the window gets a negative origin and is cropped on both sides: width
      // 160 in a client of 100 starts at -30.
      x = (client.right - w) / 2;
      y = (client.bottom - h) / 2;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height marks the rows as top first, the order DecodeFrame produces.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(hdc, x, y, (DWORD)w, (DWORD)h, 0, 0, 0, (UINT)h, pixels.data(), &info, DIB_RGB_COLORS);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK AnimateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  AnimateState* s = StateOf(hwnd);
  // The state is created on WM_NCCREATE; messages that arrive before it, or after the state is
  // gone, get default handling.
  if (!s) {
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    s = new AnimateState;
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)s);
  }
  switch (message) {
    case WM_NCDESTROY:
      // The timer has to end before the state that its ticks use is freed.
      KillTimer(hwnd, kFrameTimer);
      return zk::controls::FreeState(hwnd, s, message, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_TIMER:
      if (wParam == kFrameTimer) Tick(hwnd, *s);
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case ACM_OPENA:
      return Open(hwnd, *s, (HINSTANCE)wParam, (LPCSTR)lParam);
    case ACM_PLAY: {
      if (s->frames.empty()) return FALSE;
      int repeats = (int)wParam;
      int last = (int)s->frames.size() - 1;
      int from = LOWORD(lParam);
      // A high word of 0xFFFF means the last frame: with 10 frames, from 2 and 0xFFFF plays frames
      // 2 to 9. Ranges outside the clip or running backwards are refused below, before Play
      // changes anything.
      int to = HIWORD(lParam) == 0xFFFF ? last : HIWORD(lParam);
      if (repeats == 0 || from > last || to > last || from > to) return FALSE;
      Play(hwnd, *s, repeats, from, to);
      return TRUE;
    }
    case ACM_STOP:
      Stop(hwnd, *s);
      return TRUE;
    case ACM_ISPLAYING:
      return s->playing ? TRUE : FALSE;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Runs during static initialization. The extra window bytes must have room for the one pointer
// that StateOf reads at offset 0.
const bool kAnimateAdded = zk::controls::AddStandardClass(
    {ANIMATE_CLASSA, AnimateProc, CS_GLOBALCLASS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
