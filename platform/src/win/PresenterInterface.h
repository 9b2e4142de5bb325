// Layer-internal: the meeting point of the window system and a presenter,
// the loadable module (zkx11.so) that puts top-level windows on a display.
//
// The two sides meet through two tables of C functions, so that the
// presenter is a plain module with no knowledge of the window system's
// records and the window system never links a display library.
//
// The presenter pulls: it runs a thread of its own that, whenever it is
// woken (Wake) and at least every few dozen milliseconds, asks the layer
// for the top-level windows to show (ListWindows), for the rectangles
// painted since it last asked (TakeDamage) and their pixels (ReadPixels),
// and for the cursor. What the user does on the display goes back through
// the same calls the tests inject input with (Key, MouseMove, ...): into
// the one input queue, or posted to the window. The presenter never sends
// a message and never calls a window procedure.
//
// Locking: every ZkPresenterHost call takes the window system's lock
// itself and must be made without it; the presenter calls them from its
// own thread only, holding none of its own locks. ZkPresenter's Wake may
// be called from any thread, with the window system's lock held or not:
// it only makes the presenter's thread look again (it takes no lock the
// thread could hold while calling the host). Stop is called once, without
// the lock, at process end.
#ifndef ZELK_PLATFORM_SRC_WIN_PRESENTERINTERFACE_H
#define ZELK_PLATFORM_SRC_WIN_PRESENTERINTERFACE_H

#include <windows.h>

#include <stdint.h>

extern "C" {

#define ZK_PRESENTER_VERSION 2

// A top-level window as the presenter shows it.
typedef struct ZkPresentedWindow {
  HWND Handle;
  RECT Rect;           // window rectangle on the screen; the restored one while iconic
  BOOL Iconic;         // minimised: shown as an icon by the desktop, if it has icons
  BOOL Active;         // the active window of the process
  char Title[256];     // window text in UTF-8, cut to fit
  char ClassName[128]; // class name in UTF-8, cut to fit
} ZkPresentedWindow;

// The window system's side; see the locking note above.
typedef struct ZkPresenterHost {
  int Version;  // ZK_PRESENTER_VERSION
  // The visible top-level windows, topmost first; answers how many there
  // are (more than max when they did not all fit).
  int (*ListWindows)(ZkPresentedWindow* out, int max);
  // Takes the rectangles (window coordinates, within the window) painted
  // since the last call: the whole window after it was shown or resized.
  // Answers how many it gave; more than max are merged into their union.
  int (*TakeDamage)(HWND window, RECT* out, int max);
  // Copies the pixels (0x00RRGGBB) of a rectangle in window coordinates
  // into out, row after row `stride` pixels apart; pixels off the window
  // are 0. FALSE when the window is gone.
  BOOL (*ReadPixels)(HWND window, const RECT* rect, uint32_t* out, int stride);
  // The IDC_* number of the cursor set now, 0 when none is set.
  UINT (*CurrentCursor)(void);
  // Input, as the tests inject it. Points are in the window's coordinates
  // on the display; the layer places them by its own window rectangle.
  void (*Key)(UINT vk, BOOL down, WCHAR character);
  void (*MouseMove)(HWND window, int x, int y);
  void (*MouseButton)(HWND window, int x, int y, UINT button, BOOL down);
  void (*MouseWheel)(HWND window, int x, int y, int delta);
  // The display gave (in) or took the keyboard focus of the window.
  void (*Focus)(HWND window, BOOL in);
  // The desktop moved or sized the window (screen coordinates).
  void (*Configure)(HWND window, int x, int y, int width, int height);
  // The desktop asks the window to close (its close button or menu).
  void (*Close)(HWND window);
  // The desktop restored an iconic window.
  void (*Restore)(HWND window);
  // The parts of a rectangle (window coordinates) that the presenter puts
  // from the window's surface: all of it, unless OpenGL draws the window's
  // client area straight on the display; then the rest of the window and
  // the visible child windows (drawn by the layer), never the client area
  // around them. Answers how many parts it gave (at most max).
  int (*PaintedParts)(HWND window, const RECT* rect, RECT* out, int max);
} ZkPresenterHost;

// The presenter's side. The fields after Stop may be null (a presenter
// without them: always running, no clipboard of its display).
typedef struct ZkPresenter {
  void (*Wake)(void);
  void (*Stop)(void);
  // Whether the display is still there (FALSE once it went away).
  BOOL (*Running)(void);
  // The display's clipboard, for text in UTF-8, called on any thread
  // without the window system's lock: PublishText offers the text as the
  // display's clipboard; FetchText answers a copy (freed with FreeText) of
  // the text another program has put there since, or null when there is
  // none or it did not come in time.
  void (*PublishText)(const char* utf8);
  char* (*FetchText)(void);
  void (*FreeText)(char* text);
  // Brings the top-level windows of another program (by its process id,
  // as the windows name it) to the front of the display; FALSE when it
  // shows none. Called on any thread.
  BOOL (*RaiseProcessWindows)(DWORD processId);
} ZkPresenter;

// Exported by a presenter module: connects to its display and starts its
// thread. On failure answers null with a one-line reason in error.
typedef const ZkPresenter* (*ZkPresenterStartFn)(const ZkPresenterHost* host, char* error, int size);
#define ZK_PRESENTER_START "ZkPresenterStart"

}  // extern "C"

#endif
