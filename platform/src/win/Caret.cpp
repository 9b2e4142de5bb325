// The caret's pixels on its window's surface.
//
// The caret is drawn by inverting its rectangle (exclusive or), so drawing
// it twice removes it and the window's own pixels come back unchanged. The
// layer keeps what it last inverted (the ink: window, rectangle, bitmap)
// apart from the caret's state, and RefreshCaret brings the two together:
// when the caret should be seen where no ink is, it inverts; when ink is
// where the caret should not be seen (hidden, moved, destroyed, blinked
// off, its window no longer active), it inverts the ink away. The caret
// calls, activation and every GetMessage/PeekMessage run it, and a thread
// waiting for messages wakes when its caret's blink flips, so the blink
// follows the layer's clock, the virtual one too.
//
// A solid caret inverts every bit; the grey caret ((HBITMAP)1) inverts with
// a 50% grey; a bitmap caret inverts with the bitmap's pixels at the
// bitmap's size. Painting hides the caret first (BeginPaint), so that a
// window never paints over ink.
#include <mutex>

#include "VirtualClock.h"
#include "WindowSystem.h"
#include "platform/wingdi.h"

namespace zk {
namespace win {

namespace {

struct Ink {
  bool Drawn = false;
  HWND Window = 0;
  RECT Rect = {0, 0, 0, 0};  // client coordinates of Window
  HBITMAP Bitmap = 0;
  bool operator==(const Ink& o) const {
    return Drawn == o.Drawn && Window == o.Window && Bitmap == o.Bitmap && Rect.left == o.Rect.left &&
           Rect.top == o.Rect.top && Rect.right == o.Rect.right && Rect.bottom == o.Rect.bottom;
  }
};

// Taken before the window system's lock, never inside it.
std::mutex& InkLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

Ink& CurrentInk() {
  static auto* ink = new Ink;
  return *ink;
}

bool Invert(const Ink& ink) {
  HDC dc = GetDC(ink.Window);
  if (!dc) return false;
  int x = ink.Rect.left, y = ink.Rect.top;
  int width = ink.Rect.right - ink.Rect.left, height = ink.Rect.bottom - ink.Rect.top;
  bool done = false;
  if (ink.Bitmap == (HBITMAP)1) {
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, grey);
    done = PatBlt(dc, x, y, width, height, PATINVERT) != FALSE;
    SelectObject(dc, old);
    DeleteObject(grey);
  } else if (ink.Bitmap) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, ink.Bitmap);
    done = old && BitBlt(dc, x, y, width, height, memory, 0, 0, SRCINVERT) != FALSE;
    if (old) SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    done = PatBlt(dc, x, y, width, height, DSTINVERT) != FALSE;
  }
  ReleaseDC(ink.Window, dc);
  return done;
}

// Where the caret should be seen now, if anywhere. Lock held.
Ink WantedInk() {
  Ink want;
  if (!CaretVisibleNow()) return want;
  const CaretState& caret = S().Caret;
  Window* window = FindWindowRecord(caret.Owner);
  if (!window || window->Destroying || !IsVisibleChain(*window)) return want;
  want.Drawn = true;
  want.Window = caret.Owner;
  want.Bitmap = caret.Bitmap;
  want.Rect = RECT{caret.Pos.x, caret.Pos.y, caret.Pos.x + caret.Width, caret.Pos.y + caret.Height};
  return want;
}

}  // namespace

bool CaretVisibleNow() {
  const CaretState& caret = S().Caret;
  if (!caret.Owner || caret.HideCount > 0 || S().Active != RootOf(caret.Owner)) return false;
  if (S().CaretBlink == 0 || S().CaretBlink == INFINITE) return true;
  return ((NowMs() - caret.PhaseStart) / S().CaretBlink) % 2 == 0;
}

uint64_t NextCaretFlip(DWORD threadID) {
  const CaretState& caret = S().Caret;
  UINT blink = S().CaretBlink;
  if (!caret.Owner || caret.HideCount > 0 || blink == 0 || blink == INFINITE) return UINT64_MAX;
  Window* window = FindWindowRecord(caret.Owner);
  if (!window || window->ThreadID != threadID) return UINT64_MAX;
  uint64_t now = NowMs();
  uint64_t phases = (now - caret.PhaseStart) / blink;
  return caret.PhaseStart + (phases + 1) * blink;
}

void RefreshCaret() {
  std::lock_guard<std::mutex> inkHold(InkLock());
  Ink want;
  {
    Hold hold(S().Lock);
    want = WantedInk();
  }
  Ink& ink = CurrentInk();
  if (want == ink) return;
  if (ink.Drawn) Invert(ink);  // fails harmlessly when the window is gone
  ink = Ink();
  if (want.Drawn && Invert(want)) ink = want;
}

}  // namespace win
}  // namespace zk
