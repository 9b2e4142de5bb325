// The script caret over the window system's one caret.
#include "CARET.h"

int32_t GCaret::CaretCount = 0;

bool GCaret::Create(HWND window, int width, int height) {
  if (CaretCount != 0 || CaretWnd || !::CreateCaret(window, 0, width, height)) return false;
  CaretWnd = window;
  CaretCount = 1;
  return true;
}

GCaret::~GCaret() {
  if (!CaretWnd) return;
  if (CaretCount > 0) --CaretCount;
  // A window that has gone took its caret along; the caret there now, if
  // any, belongs to someone else.
  if (::IsWindow(CaretWnd)) ::DestroyCaret();
}

void GCaret::Show() const {
  if (CaretWnd) ::ShowCaret(CaretWnd);
}

void GCaret::Hide() const {
  if (CaretWnd) ::HideCaret(CaretWnd);
}
