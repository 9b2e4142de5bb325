/*
 * Answers the font messages and the dialog code itself and leaves the rest to CWnd, with the whole
 * dispatch running inside GUIGuardMessage.
 */
#include "guictrl.h"

#include "GUICORE.h"

LRESULT GUIControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return GUIGuardMessage(
      [&]() -> LRESULT {
        switch (message) {
          case WM_GETFONT:
            return static_cast<LRESULT>(fontHandle);
          case WM_SETFONT:
            fontHandle = static_cast<HFONT>(wParam);
            // The low word of lParam is the redraw flag; the window test matters because
            // InvalidateRect with a null handle would invalidate every window.
            if (LOWORD(lParam) && m_hWnd) {
              ::InvalidateRect(m_hWnd, nullptr, TRUE);
              ::UpdateWindow(m_hWnd);
            }
            return 0;
          case WM_GETDLGCODE:
            return DLGC_STATIC;
          default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
      },
      0);
}
