// Scenes on windows that are not shown as X windows (here every window,
// the tests being headless): the picture is rendered aside and put on the
// window's part of its top-level surface through the window's DC, at
// Flush for a single-buffered scene and at SwapBuffers for a
// double-buffered one.
#include "GlApi.h"
#include "Render3dSupport.h"

using namespace gltest;

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "Render3dTestWindow";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    top = CreateWindowExA(0, "Render3dTestWindow", "top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 150, 0, 0, 0, nullptr);
    ASSERT_NE(top, 0u);
    child = CreateWindowExA(0, "Render3dTestWindow", "child", WS_CHILD | WS_VISIBLE, 30, 20, 40, 30, top, 0, 0, nullptr);
    ASSERT_NE(child, 0u);
  }
  void TearDown() override {
    DestroyWindow(top);
    SceneFixture::TearDown();
  }
  HWND top = 0;
  HWND child = 0;
};

TEST_F(WindowSceneTest, ChildWindowShowsTheClearedSceneInItsOwnArea) {
  for (bool doubleBuffered : {false, true}) {
    HDC dc = GetDC(child);
    ASSERT_NE(dc, 0u);
    HDC topDc = GetDC(top);
    NewCanvas("c", dc, 40, 30);
    SceneContext* scene = NewScene("s");
    ASSERT_NE(scene, nullptr);
    scene->doubleBuffer = doubleBuffered;
    ASSERT_EQ(CallWith("s", "Scene3D::Open(refer object Canvas)", "c"), 0) << ErrorText;
    // Red single-buffered, then green double-buffered.
    const COLORREF colour = doubleBuffered ? 0x00FF00u : 0x0000FFu;
    CallOn("s", "Scene3D::SetClearColor(number, number, number)",
           {Number(doubleBuffered ? 0 : 1), Number(doubleBuffered ? 1 : 0), Number(0)});
    CallOn("s", "Scene3D::Clear(void)");
    CallOn("s", "Scene3D::Flush(void)");
    if (doubleBuffered) {
      EXPECT_EQ(GetPixel(dc, 5, 5), 0x0000FFu) << "the last picture until the swap";
      CallOn("s", "Scene3D::SwapBuffers(void)");
    }
    EXPECT_EQ(GetPixel(dc, 0, 0), colour) << doubleBuffered;
    EXPECT_EQ(GetPixel(dc, 39, 29), colour) << doubleBuffered;
    // The parent's pixels around the child (at 30, 20 in the parent's
    // client area, 40 x 30) stay as they were.
    EXPECT_EQ(GetPixel(topDc, 35, 25), colour) << doubleBuffered;
    const POINT outside[] = {{29, 25}, {70, 25}, {45, 50}, {45, 19}};
    for (POINT p : outside) {
      const COLORREF seen = GetPixel(topDc, p.x, p.y);
      EXPECT_TRUE(seen != 0x0000FFu && seen != 0x00FF00u) << p.x << "," << p.y << " " << doubleBuffered;
    }
    CallOn("s", "Scene3D::Close(void)");
    ReleaseDC(top, topDc);
    ReleaseDC(child, dc);
  }
}

}  // namespace
