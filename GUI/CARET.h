// GCaret: the text caret in a script window that draws its own text.
//
// The window system keeps one caret per thread, so the library allows one
// script caret at a time. CaretCount counts the carets that were made and
// are alive: 0 or 1. A refused object (another caret alive, or a closed
// window) has no window and counts for nothing, so the caret of the first
// object goes exactly when that object dies and a new one may follow.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "ZelkJoin.h"

class GCaret : public ZelkAss {
 public:
  // The live carets that were made.
  static int32_t CaretCount;

  // Refused, without a window.
  GCaret() : CaretWnd(0) {}
  ~GCaret() override;
  GCaret(const GCaret&) = delete;
  GCaret& operator=(const GCaret&) = delete;

  // Makes a solid caret of the size for the open window, hidden as the
  // window system makes it. False, and the object stays refused, when
  // another caret is alive or the caret cannot be made.
  bool Create(HWND window, int width, int height);

  // Nothing for a refused caret.
  void Show() const;
  void Hide() const;

  HWND Window() const { return CaretWnd; }

 private:
  HWND CaretWnd;  // the window the caret was made for; 0 when refused
};
