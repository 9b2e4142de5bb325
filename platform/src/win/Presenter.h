// Layer-internal: the window system's side of presentation on a display.
//
// Headless is the default. When the environment asks for a display
// (DISPLAY set and ZELK_DISPLAY not "headless"), the first top-level window
// shown loads the presenter module zkx11.so from beside the platform
// library; a module that is missing or cannot reach its display leaves the
// process headless, with one line on standard error. PresenterInterface.h
// holds the contract between the two sides and its locking rules.
//
// The layer keeps, per presented window, the rectangles of its surface
// painted since the presenter last took them (the painting code reports
// them through its surface listener); a window newly shown or resized is
// damaged whole. Pixels come from the window's surface.
#ifndef ZELK_PLATFORM_SRC_WIN_PRESENTER_H
#define ZELK_PLATFORM_SRC_WIN_PRESENTER_H

#include <windows.h>

#include <stdint.h>

#include <string>

#include "PresenterInterface.h"

namespace zk {
namespace win {

// Something a presenter shows may have changed (a top-level window shown,
// hidden, moved, sized or gone, the cursor set). Starts the presenter the
// first time when the environment asks for one. The window system's lock
// may be held.
void PresenterNotify();

// Whether a user sees the windows: not unattended and a presenter runs on
// a display that is still there (reached at the first call when the
// environment asks for one). Lock not held.
bool PresenterShowsWindows();

// A rectangle (window coordinates) of a top-level window's surface was
// painted. The window system's lock may be held.
void PresenterDamaged(HWND topLevel, const RECT& rect);

// Tests: a reader of pixels in place of the windows' surfaces (null goes
// back to them). It copies a rectangle (window coordinates) of a top-level
// window's pixels, leaving those off the window alone; it is called on the
// presenter's thread without the window system's lock.
typedef BOOL (*SurfaceReader)(HWND topLevel, const RECT& rect, uint32_t* out, int stride);
void SetPresenterSurfaceReader(SurfaceReader reader);

// The message the layer posts to a window to act, on the window's own
// thread, on what the presenter reported (activation, a new place).
// DefWindowProc hands it to HandlePresenterMessage.
const UINT kPresenterMessage = 0x03FE;
LRESULT HandlePresenterMessage(HWND hwnd, WPARAM wParam, LPARAM lParam);

// What the environment asks for: "" for headless, else the path of the
// presenter module to load. libraryFolder ends with '/'.
std::string PresenterModuleFor(const char* zelkDisplay, const char* display, const std::string& libraryFolder);

// Tests: the layer's side of the contract, and a presenter to use in place
// of a loaded one (null for none; the loader then stays off).
const ZkPresenterHost* PresenterHost();
void UsePresenter(const ZkPresenter* presenter);

}  // namespace win
}  // namespace zk

#endif
