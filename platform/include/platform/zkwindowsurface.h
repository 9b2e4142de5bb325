// zkwindowsurface.h: the pixels of top-level windows, for a presenter.
//
// Each top-level window owns a zk::Surface the size of its window
// rectangle; its children draw into it. A presenter (the X11 one, or a test)
// reads those pixels and learns of changes through a listener:
//
//   zk::AddSurfaceListener(OnSurface, me);   // on any thread
//   void OnSurface(HWND top, zk::SurfaceEvent e, const RECT& r, void* me) {
//     // record (top, r) and wake the presenter's own thread; nothing else
//   }
//   ... later, on the presenter's thread:
//   zk::ReadSurfacePixels(top, r, buffer, stride);
//
// Listeners are called on the thread that drew, with the layer's locks
// held: they must only note the event and return, never call back into the
// layer. ReadSurfacePixels takes the drawing lock, so it never sees half
// of a drawing call.
#ifndef ZELK_PLATFORM_ZKWINDOWSURFACE_H
#define ZELK_PLATFORM_ZKWINDOWSURFACE_H

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/zksurface.h"

namespace zk {

enum class SurfaceEvent {
  Changed,    // pixels inside the rectangle (surface coordinates) changed
  Resized,    // the surface has a new size, the rectangle (0, 0, width, height)
  Destroyed,  // the window is going; the rectangle is empty
};

typedef void (*SurfaceListener)(HWND topLevel, SurfaceEvent event, const RECT& rect, void* data);

// Registers a listener; answers an id for RemoveSurfaceListener (0 when
// the listener is null).
int AddSurfaceListener(SurfaceListener listener, void* data);
void RemoveSurfaceListener(int id);

// The surface of a top-level window, or null for a child or an unknown
// window. Read its pixels through ReadSurfacePixels.
std::shared_ptr<Surface> TopLevelSurface(HWND hwnd);

// Copies the part of `rect` (surface coordinates) that lies on the
// window's surface into `out` (row y of the rectangle at out + y * stride
// pixels, 0x00RRGGBB); false for an unknown or child window.
bool ReadSurfacePixels(HWND topLevel, const RECT& rect, uint32_t* out, int stride);

}  // namespace zk

#endif
