// DrawObjectWatch: how a drawing object that dies tells the drawing
// contexts that still refer to it.
//
// A drawing context does not own the pen, brush, font or palette a script
// selected into it, nor the bitmap it has open as its target: the script
// objects own them and may destroy them at any time. So a context that
// starts referring to such an object registers as its watcher, and the
// object's base destructor (MHandle) announces its end; each watcher then
// drops its pointer and falls back to its own tool, or closes the bitmap
// target, before the memory is gone. The registry is a multimap from the
// object's address to its watchers, kept under a lock of its own (native
// code may delete drawing objects outside script threads). While an object
// is announced it is no longer in the registry, so a watcher may change its
// registrations from within the call.
#ifndef ZELK_CANVAS_DRAWOBJECTWATCH_H
#define ZELK_CANVAS_DRAWOBJECTWATCH_H

class MHandle;

class DrawObjectWatcher {
 public:
  virtual ~DrawObjectWatcher() {}
  // The object is being destroyed: its derived parts are already gone, so
  // only its address may be compared; never call into it.
  virtual void DrawObjectGone(const MHandle* object) = 0;
};

// Registers the watcher for the object; registering twice counts once.
void WatchDrawObject(const MHandle* object, DrawObjectWatcher* watcher);
// Removes one registration; nothing when there is none.
void UnwatchDrawObject(const MHandle* object, DrawObjectWatcher* watcher);
// Removes every registration of the watcher (a dying context).
void UnwatchAllDrawObjects(DrawObjectWatcher* watcher);
// Called by MHandle's destructor: tells every watcher of the object, once.
void AnnounceDrawObjectGone(const MHandle* object);
// The number of watchers of the object (for tests).
int DrawObjectWatcherCount(const MHandle* object);

#endif
