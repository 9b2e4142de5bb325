// A parent window for control tests: a 300 x 200 popup at (100, 100)
// without a frame (its client area is its surface, so client points are
// pixel positions), with a white background. It records what its children
// tell it (WM_COMMAND, WM_HSCROLL, WM_VSCROLL, WM_CTLCOLOR*) and can answer
// the colour requests with a brush of the test's choice.
#ifndef ZELK_TESTS_PLATFORM_CONTROLS_CONTROLTESTSUPPORT_H
#define ZELK_TESTS_PLATFORM_CONTROLS_CONTROLTESTSUPPORT_H

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace controltest {

struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Heard& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};

inline std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "{0x" << std::hex << h.message << ", 0x" << h.wParam << ", 0x" << h.lParam << std::dec << "}";
}

inline std::vector<Heard>& Log() {
  static std::vector<Heard> log;
  return log;
}

inline HBRUSH& AnswerBrush() {
  static HBRUSH brush = 0;
  return brush;
}

// The text colour the parent sets on a colour request; CLR_INVALID for
// none.
inline COLORREF& AnswerTextColour() {
  static COLORREF colour = CLR_INVALID;
  return colour;
}

// The WM_DRAWITEM records the parent got; it fills each rectangle red.
inline std::vector<DRAWITEMSTRUCT>& Drawn() {
  static std::vector<DRAWITEMSTRUCT> drawn;
  return drawn;
}

inline bool IsColorRequest(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL) {
    Log().push_back({message, wParam, lParam});
    return 0;
  }
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
    Drawn().push_back(*item);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(item->hDC, &item->rcItem, red);
    DeleteObject(red);
    return TRUE;
  }
  if (IsColorRequest(message)) {
    // The device context is not a stable value: it is kept as 0.
    Log().push_back({message, 0, lParam});
    if (AnswerTextColour() != CLR_INVALID) SetTextColor((HDC)wParam, AnswerTextColour());
    return (LRESULT)AnswerBrush();
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkResetInput();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZkControlTestParent";
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "ZkControlTestParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, 0, 0, 0,
                              nullptr);
    ASSERT_NE(parent_, (HWND)0);
    ZkPumpMessages();
    Log().clear();
    Drawn().clear();
    AnswerBrush() = 0;
    AnswerTextColour() = CLR_INVALID;
  }
  void TearDown() override {
    if (IsWindow(parent_)) DestroyWindow(parent_);
    if (AnswerBrush()) DeleteObject(AnswerBrush());
    AnswerBrush() = 0;
    AnswerTextColour() = CLR_INVALID;
    ReleaseCapture();
    ZkResetInput();
    ZkPumpMessages();
    Log().clear();
  }
  HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_, (HMENU)(uintptr_t)id, 0,
                           nullptr);
  }
  // The pixel at a client point of the parent, 0x00RRGGBB, after painting.
  uint32_t Pixel(int x, int y) {
    UpdateWindow(parent_);
    ZkPumpMessages();
    uint32_t value = 0xDEADBEEF;
    RECT r{x, y, x + 1, y + 1};
    zk::ReadSurfacePixels(parent_, r, &value, 1);
    return value;
  }
  // A system colour as ReadSurfacePixels gives it.
  static uint32_t Sys(int index) {
    COLORREF c = GetSysColor(index);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  }
  // How many pixels of a parent client rectangle have the colour.
  int CountPixels(const RECT& r, uint32_t colour) {
    UpdateWindow(parent_);
    ZkPumpMessages();
    std::vector<uint32_t> pixels((r.right - r.left) * (r.bottom - r.top), 0);
    zk::ReadSurfacePixels(parent_, r, pixels.data(), r.right - r.left);
    int count = 0;
    for (uint32_t p : pixels) count += p == colour;
    return count;
  }
  std::vector<Heard> CommandsAndScrolls() const {
    std::vector<Heard> out;
    for (const Heard& h : Log())
      if (!IsColorRequest(h.message)) out.push_back(h);
    return out;
  }
  // A click at a client point of the parent, through the input queue.
  void Click(int x, int y) {
    ZkInjectMouseMove(100 + x, 100 + y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    ZkPumpMessages();
  }
  HWND parent_ = 0;
};

inline Heard Command(HWND control, int code) {
  return {WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), (LPARAM)control};
}

}  // namespace controltest

#endif
