// View bindings: what a window shows and where it is. Pixels are read from
// the top-level window's surface, the picture the presenter shows, at the
// window's client points; they are what has been painted so far (scripts
// Pump() first to let pending painting happen).
#include <vector>

#include "ProbeBindings.h"
#include "ZelkArgs.h"
#include "platform/zkwindowsurface.h"

namespace {

using guiprobe::IntArg;
using guiprobe::WindowArg;
using guiprobe::WindowInt;

// The client rectangle's corners of a window in its top-level window's
// surface coordinates; FALSE for a window that does not exist.
bool ClientToSurface(HWND hwnd, RECT& rect, HWND& top) {
  if (!IsWindow(hwnd)) return false;
  top = GetAncestor(hwnd, GA_ROOT);
  RECT frame;
  if (!top || !GetWindowRect(top, &frame)) return false;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ClientToScreen(hwnd, &corners[0]);
  ClientToScreen(hwnd, &corners[1]);
  rect = {corners[0].x - frame.left, corners[0].y - frame.top, corners[1].x - frame.left, corners[1].y - frame.top};
  return true;
}

// ProbePixel(window, x, y) -> int: the colour shown at the client point as
// a COLORREF (0x00BBGGRR); -1 off the surface or for no window.
void Pixel(VarRegister& result, VarRegister* args, int, void*) {
  const int32_t x = IntArg(args[1]), y = IntArg(args[2]);
  RECT rect = {x, y, x + 1, y + 1};
  HWND top = 0;
  int32_t answer = -1;
  if (ClientToSurface(WindowArg(args[0]), rect, top)) {
    std::shared_ptr<zk::Surface> surface = zk::TopLevelSurface(top);
    uint32_t pixel = 0;
    if (surface && rect.left >= 0 && rect.top >= 0 && rect.left < surface->Width() && rect.top < surface->Height() &&
        zk::ReadSurfacePixels(top, rect, &pixel, 1))
      answer = static_cast<int32_t>(((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
  }
  result = static_cast<int>(answer);
}

// ProbePixels(window, left, top, right, bottom) -> String: the client
// rectangle's pixels as 3 bytes each (blue, green, red), rows from the top
// without padding; pixels off the surface are 0. An empty String for no
// window or an empty rectangle.
void Pixels(VarRegister& result, VarRegister* args, int, void*) {
  RECT rect = {IntArg(args[1]), IntArg(args[2]), IntArg(args[3]), IntArg(args[4])};
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  std::string bytes;
  HWND top = 0;
  // 4096 x 4096 is far beyond any window of the fixed screen.
  if (width > 0 && height > 0 && width <= 4096 && height <= 4096 && ClientToSurface(WindowArg(args[0]), rect, top)) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    zk::ReadSurfacePixels(top, rect, pixels.data(), width);
    bytes.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
      bytes.push_back(static_cast<char>(p & 0xFF));
      bytes.push_back(static_cast<char>((p >> 8) & 0xFF));
      bytes.push_back(static_cast<char>((p >> 16) & 0xFF));
    }
  }
  guiprobe::SetBytes(result, bytes);
}

// ProbeText(window) -> String: the window text (Windows-1252).
void Text(VarRegister& result, VarRegister* args, int, void*) {
  HWND hwnd = WindowArg(args[0]);
  std::string text;
  const int length = IsWindow(hwnd) ? GetWindowTextLengthA(hwnd) : 0;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    text.resize(static_cast<size_t>(GetWindowTextA(hwnd, &text[0], length + 1)));
  }
  guiprobe::SetBytes(result, text);
}

// ProbeClass(window) -> String: the window's class name.
void ClassName(VarRegister& result, VarRegister* args, int, void*) {
  char name[256] = "";
  HWND hwnd = WindowArg(args[0]);
  const int n = IsWindow(hwnd) ? GetClassNameA(hwnd, name, sizeof name) : 0;
  guiprobe::SetBytes(result, std::string(name, n > 0 ? static_cast<size_t>(n) : 0));
}

void Focus(VarRegister& result, VarRegister*, int, void*) { result = static_cast<int>(WindowInt(GetFocus())); }
void Capture(VarRegister& result, VarRegister*, int, void*) { result = static_cast<int>(WindowInt(GetCapture())); }
void Active(VarRegister& result, VarRegister*, int, void*) { result = static_cast<int>(WindowInt(GetActiveWindow())); }

void Parent(VarRegister& result, VarRegister* args, int, void*) {
  result = static_cast<int>(WindowInt(GetParent(WindowArg(args[0]))));
}

// ProbeItem(window, id) -> int: the child with that control id, or 0.
void Item(VarRegister& result, VarRegister* args, int, void*) {
  result = static_cast<int>(WindowInt(GetDlgItem(WindowArg(args[0]), IntArg(args[1]))));
}

// ProbeFindWindow(caption) -> int: the first top-level window with that
// caption, or 0.
void FindByCaption(VarRegister& result, VarRegister* args, int, void*) {
  Variable scratch;
  int length = 0;
  const char* caption = ConvertParamToString(scratch, args[0], length, 0);
  std::string text(caption ? caption : "", caption ? static_cast<size_t>(length) : 0);
  scratch.Clear();
  result = static_cast<int>(WindowInt(FindWindowA(nullptr, text.c_str())));
}

void Exists(VarRegister& result, VarRegister* args, int, void*) {
  guiprobe::SetBool(result, IsWindow(WindowArg(args[0])) != FALSE);
}

void Visible(VarRegister& result, VarRegister* args, int, void*) {
  guiprobe::SetBool(result, IsWindowVisible(WindowArg(args[0])) != FALSE);
}

void Enabled(VarRegister& result, VarRegister* args, int, void*) {
  HWND hwnd = WindowArg(args[0]);
  guiprobe::SetBool(result, IsWindow(hwnd) && IsWindowEnabled(hwnd));
}

void RectResult(VarRegister& result, const RECT& r) {
  const int32_t values[4] = {r.left, r.top, r.right, r.bottom};
  guiprobe::SetInts(result, values, 4);
}

// ProbeWindowRect(window) -> [left, top, right, bottom] on the screen.
void WindowRect(VarRegister& result, VarRegister* args, int, void*) {
  RECT r = {0, 0, 0, 0};
  GetWindowRect(WindowArg(args[0]), &r);
  RectResult(result, r);
}

// ProbeClientRect(window) -> [0, 0, width, height].
void ClientRect(VarRegister& result, VarRegister* args, int, void*) {
  RECT r = {0, 0, 0, 0};
  GetClientRect(WindowArg(args[0]), &r);
  RectResult(result, r);
}

// ProbeItemRect(window) -> the window rectangle in its parent's client
// coordinates (on the screen for a top-level window), as layouts place
// children.
void ItemRect(VarRegister& result, VarRegister* args, int, void*) {
  HWND hwnd = WindowArg(args[0]);
  RECT r = {0, 0, 0, 0};
  if (GetWindowRect(hwnd, &r)) {
    HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : 0;
    if (parent) MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  RectResult(result, r);
}

const CFuncDef kRecords[] = {
    {Pixel, "ProbePixel(int, int, int)"},
    {Pixels, "ProbePixels(int, int, int, int, int)"},
    {Text, "ProbeText(int)"},
    {ClassName, "ProbeClass(int)"},
    {Focus, "ProbeFocus(void)"},
    {Capture, "ProbeCapture(void)"},
    {Active, "ProbeActive(void)"},
    {Parent, "ProbeParent(int)"},
    {Item, "ProbeItem(int, int)"},
    {FindByCaption, "ProbeFindWindow(refer object BaseString)"},
    {Exists, "ProbeExists(int)"},
    {Visible, "ProbeVisible(int)"},
    {Enabled, "ProbeEnabled(int)"},
    {WindowRect, "ProbeWindowRect(int)"},
    {ClientRect, "ProbeClientRect(int)"},
    {ItemRect, "ProbeItemRect(int)"},
};

}  // namespace

ZkBindingGroup ProbeViewBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
