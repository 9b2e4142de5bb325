#include "MHandle.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Native objects may die outside the global lock (objects native code made
// for itself), so the list has a lock of its own.
std::mutex& WatchLock() {
  static std::mutex lock;
  return lock;
}

std::vector<DrawObjectWatcher*>& Watchers() {
  static std::vector<DrawObjectWatcher*> watchers;
  return watchers;
}

}  // namespace

void WatchDrawObjects(DrawObjectWatcher* watcher) {
  if (!watcher) return;
  std::lock_guard<std::mutex> guard(WatchLock());
  std::vector<DrawObjectWatcher*>& watchers = Watchers();
  if (std::find(watchers.begin(), watchers.end(), watcher) == watchers.end()) watchers.push_back(watcher);
}

void UnwatchDrawObjects(DrawObjectWatcher* watcher) {
  std::lock_guard<std::mutex> guard(WatchLock());
  std::vector<DrawObjectWatcher*>& watchers = Watchers();
  watchers.erase(std::remove(watchers.begin(), watchers.end(), watcher), watchers.end());
}

void AnnounceDrawObjectGone(const MHandle* object) {
  // A watcher may unwatch, or a dying context may delete its own tools,
  // while it is told: the watchers are told from a copy, each only while it
  // is still watching.
  std::vector<DrawObjectWatcher*> told;
  {
    std::lock_guard<std::mutex> guard(WatchLock());
    if (Watchers().empty()) return;
    told = Watchers();
  }
  for (DrawObjectWatcher* watcher : told) {
    {
      std::lock_guard<std::mutex> guard(WatchLock());
      const std::vector<DrawObjectWatcher*>& now = Watchers();
      if (std::find(now.begin(), now.end(), watcher) == now.end()) continue;
    }
    watcher->DrawObjectGone(object);
  }
}
