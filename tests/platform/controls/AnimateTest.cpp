// The animation control over clips written by the AVI layer: sizing,
// playing on the virtual clock with repeats and seeks, the start and stop
// reports, the transparent and centred drawing, and the clips it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "TestFiles.h"
#include "platform/afxctltoolbar.h"
#include "platform/testhooks.h"
#include "platform/winvfw.h"

namespace {

using controltest::PixelAt;
using controltest::Pump;

const uint32_t kKey = 0xFF00FF;  // the top-left pixel of every frame
const uint32_t kFrameColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
const COLORREF kParentBrushColour = RGB(255, 255, 0);

std::vector<WORD> g_codes;  // ACN_ codes heard by the parent
HBRUSH g_brush = 0;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    g_codes.push_back(HIWORD(wParam));
    return 0;
  }
  if (message == WM_CTLCOLORSTATIC) return (LRESULT)g_brush;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Three 4 x 3 frames at 10 frames a second, 24-bit bottom-up rows.
void WriteClip(const std::string& path) {
  const LONG w = 4, h = 3, row = 12;
  BITMAPINFOHEADER format = {};
  format.biSize = sizeof format;
  format.biWidth = w;
  format.biHeight = h;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biCompression = BI_RGB;
  format.biSizeImage = row * h;
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr));
  AVISTREAMINFOA info = {};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 10;
  info.dwSuggestedBufferSize = format.biSizeImage;
  info.rcFrame = {0, 0, w, h};
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &stream, &info));
  ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(stream, 0, &format, sizeof format));
  for (int n = 0; n < 3; ++n) {
    std::string bytes(size_t(row * h), '\0');
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        uint32_t rgb = (x == 0 && y == 0) ? kKey : kFrameColours[n];
        size_t at = size_t((h - 1 - y) * row + x * 3);  // bottom row first
        bytes[at] = char(rgb & 0xFF);
        bytes[at + 1] = char((rgb >> 8) & 0xFF);
        bytes[at + 2] = char(rgb >> 16);
      }
    ASSERT_EQ(AVIERR_OK, AVIStreamWrite(stream, n, 1, &bytes[0], LONG(bytes.size()), AVIIF_KEYFRAME, nullptr,
                                        nullptr));
  }
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

class AnimateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("AnimateTestParent", ParentProc);
      registered = true;
    }
    g_codes.clear();
    g_brush = CreateSolidBrush(kParentBrushColour);
    clip_ = folder_.Path() + "/clip.avi";
    WriteClip(clip_);
    ZkUseVirtualClock(TRUE);
    parent_ = CreateWindowExA(0, "AnimateTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, 0);
    ASSERT_NE(parent_, (HWND)0);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    Pump();
    DeleteObject(g_brush);
    ZkUseVirtualClock(FALSE);
  }
  HWND Make(DWORD style, int cx = 50, int cy = 50) {
    return CreateWindowExA(0, ANIMATE_CLASSA, "", WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, parent_,
                           (HMENU)106, 0, 0);
  }
  // A pixel of the animation at its client point.
  uint32_t Pixel(int x, int y) {
    Pump();
    return PixelAt(parent_, 10 + x, 10 + y);
  }
  TempFolder folder_;
  std::string clip_;
  HWND parent_ = 0;
};

TEST_F(AnimateTest, OpeningSizesTheWindowAndFramesAdvanceAtTheClipsRate) {
  HWND anim = Make(0);
  ASSERT_TRUE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)clip_.c_str()));
  RECT r;
  GetWindowRect(anim, &r);
  EXPECT_EQ(r.right - r.left, 4);
  EXPECT_EQ(r.bottom - r.top, 3);
  EXPECT_EQ(Pixel(1, 1), kFrameColours[0]);
  EXPECT_EQ(Pixel(0, 0), kKey);  // opaque: the key colour is drawn

  // Twice through the three frames, 100 ms each, then it stops on the last.
  ASSERT_TRUE(SendMessageA(anim, ACM_PLAY, 2, MAKELPARAM(0, 0xFFFF)));
  EXPECT_EQ(g_codes, (std::vector<WORD>{ACN_START}));
  const uint32_t expected[] = {kFrameColours[1], kFrameColours[2], kFrameColours[0], kFrameColours[1],
                               kFrameColours[2]};
  for (uint32_t colour : expected) {
    ZkAdvanceClock(100);
    EXPECT_EQ(Pixel(1, 1), colour);
  }
  EXPECT_TRUE(SendMessageA(anim, ACM_ISPLAYING, 0, 0));
  ZkAdvanceClock(100);
  EXPECT_FALSE(SendMessageA(anim, ACM_ISPLAYING, 0, 0));
  EXPECT_EQ(Pixel(1, 1), kFrameColours[2]);
  EXPECT_EQ(g_codes, (std::vector<WORD>{ACN_START, ACN_STOP}));

  // A seek (from = to) shows the frame without playing.
  g_codes.clear();
  CAnimateCtrl ctrl;
  ctrl.Attach(anim);
  EXPECT_TRUE(ctrl.Seek(1));
  EXPECT_FALSE(ctrl.IsPlaying());
  EXPECT_EQ(Pixel(1, 1), kFrameColours[1]);
  EXPECT_TRUE(g_codes.empty());
  // Forever until stopped; closing a playing clip reports the stop.
  EXPECT_TRUE(ctrl.Play(0, (UINT)-1, (UINT)-1));
  ZkAdvanceClock(1000);
  EXPECT_TRUE(ctrl.IsPlaying());
  EXPECT_TRUE(ctrl.Close());
  EXPECT_FALSE(ctrl.IsPlaying());
  EXPECT_EQ(g_codes, (std::vector<WORD>{ACN_START, ACN_STOP}));
  ctrl.Detach();
}

TEST_F(AnimateTest, TransparentCentredFramesShowTheParentsBackground) {
  HWND anim = Make(ACS_CENTER | ACS_TRANSPARENT, 20, 13);
  ASSERT_TRUE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)clip_.c_str()));
  RECT r;
  GetWindowRect(anim, &r);
  EXPECT_EQ(r.right - r.left, 20);  // centred clips keep the window's size
  const uint32_t yellow = 0xFFFF00;
  EXPECT_EQ(Pixel(8, 5), yellow);  // the key pixel at the frame's corner
  EXPECT_EQ(Pixel(9, 6), kFrameColours[0]);
  EXPECT_EQ(Pixel(0, 0), yellow);
  EXPECT_EQ(Pixel(7, 5), yellow);
}

TEST_F(AnimateTest, AutoPlayStartsOnOpening) {
  HWND anim = Make(ACS_AUTOPLAY);
  ASSERT_TRUE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)clip_.c_str()));
  EXPECT_TRUE(SendMessageA(anim, ACM_ISPLAYING, 0, 0));
  EXPECT_EQ(g_codes, (std::vector<WORD>{ACN_START}));
  DestroyWindow(anim);
  ZkAdvanceClock(500);  // no timer outlives the window
}

// The clip the build draws for the views' busy animation.
TEST_F(AnimateTest, TheBuiltBusyClipTurnsItsLitDotClockwise) {
  HWND anim = Make(ACS_TRANSPARENT);
  ASSERT_TRUE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)BUSY_CLIP));
  RECT r;
  GetWindowRect(anim, &r);
  EXPECT_EQ(r, (RECT{10, 10, 42, 42}));
  EXPECT_EQ(Pixel(0, 0), 0xFFFF00u);  // the magenta background is transparent
  EXPECT_EQ(Pixel(16, 4), 0x000080u);  // frame 0: the top dot is lit
  EXPECT_EQ(Pixel(23, 8), 0xC0C0C0u);
  ASSERT_TRUE(SendMessageA(anim, ACM_PLAY, 1, MAKELPARAM(0, 0xFFFF)));
  ZkAdvanceClock(100);
  EXPECT_EQ(Pixel(16, 4), 0x808080u);
  EXPECT_EQ(Pixel(23, 8), 0x000080u);
  ZkAdvanceClock(700);  // eight frames in all
  EXPECT_FALSE(SendMessageA(anim, ACM_ISPLAYING, 0, 0));
}

// The clip as an "AVI" resource of a module, by name and by number.
TEST_F(AnimateTest, ClipsComeFromAModulesAviResources) {
  HMODULE module = LoadLibraryA("zkctlres");
  ASSERT_NE(module, 0u) << "zkctlres.so is built beside the tests";
  HWND anim = Make(0);
  for (LPCSTR name : {(LPCSTR) "BUSY", (LPCSTR)MAKEINTRESOURCEA(106)}) {
    ASSERT_TRUE(SendMessageA(anim, ACM_OPENA, (WPARAM)module, (LPARAM)name));
    RECT r;
    GetWindowRect(anim, &r);
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(Pixel(16, 4), 0x000080u);
  }
  // The tool bar of the same module, as the resource compiler made it.
  HRSRC bar = FindResourceA(module, MAKEINTRESOURCEA(224), RT_TOOLBAR);
  ASSERT_NE(bar, 0u);
  ASSERT_EQ(SizeofResource(module, bar), 16u);
  const WORD* words = (const WORD*)LockResource(LoadResource(module, bar));
  EXPECT_EQ(std::vector<WORD>(words, words + 8), (std::vector<WORD>{1, 16, 15, 4, 105, 0, 225, 226}));
  DestroyWindow(anim);
  FreeLibrary(module);
}

TEST_F(AnimateTest, WhatItRefuses) {
  HWND anim = Make(0);
  EXPECT_FALSE(SendMessageA(anim, ACM_PLAY, 1, MAKELPARAM(0, 0xFFFF)));  // nothing open
  std::string notAvi = folder_.Path() + "/not.avi";
  ASSERT_TRUE(WriteFile(notAvi, std::string("RIFF\x04\0\0\0WAVE", 12)));
  std::string missing = folder_.Path() + "/missing.avi";
  EXPECT_FALSE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)notAvi.c_str()));
  EXPECT_FALSE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)missing.c_str()));
  EXPECT_FALSE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)MAKEINTRESOURCEA(4242)));  // no such resource

  ASSERT_TRUE(SendMessageA(anim, ACM_OPENA, 0, (LPARAM)clip_.c_str()));
  const struct {
    WPARAM repeats;
    WORD from, to;
  } bad[] = {{0, 0, 2}, {1, 2, 1}, {1, 0, 3}, {1, 3, 0xFFFF}};
  for (const auto& b : bad)
    EXPECT_FALSE(SendMessageA(anim, ACM_PLAY, b.repeats, MAKELPARAM(b.from, b.to))) << b.from << " " << b.to;
  EXPECT_TRUE(g_codes.empty());
}

}  // namespace
