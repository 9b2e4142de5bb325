/*
 * One process-wide multimap holds pairs of object address and watcher, and each function does its
 * map work under the registry's lock. Registration scans the object's pairs first, so a single
 * removal undoes it however often it was repeated. An announcement copies the watchers out and
 * erases their pairs under the lock, then calls them once the lock is released.
 */
#include "DrawObjectWatch.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct Registry {
  std::recursive_mutex lock;
  std::multimap<const MHandle*, DrawObjectWatcher*> watchers;
};

// Never destroyed: drawing objects held in static storage may die after
// the registry would have.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void WatchDrawObject(const MHandle* object, DrawObjectWatcher* watcher) {
  if (!object || !watcher) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  auto range = r.watchers.equal_range(object);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == watcher) return;
  r.watchers.emplace(object, watcher);
}

void UnwatchDrawObject(const MHandle* object, DrawObjectWatcher* watcher) {
  if (!object || !watcher) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  auto range = r.watchers.equal_range(object);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == watcher) {
      r.watchers.erase(it);
      return;
    }
}

void UnwatchAllDrawObjects(DrawObjectWatcher* watcher) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  // The map is keyed by object, so finding a watcher's pairs takes a full walk; erase returns the
  // next iterator because the erased one is dead.
  for (auto it = r.watchers.begin(); it != r.watchers.end();) {
    if (it->second == watcher)
      it = r.watchers.erase(it);
    else
      ++it;
  }
}

void AnnounceDrawObjectGone(const MHandle* object) {
  if (!object) return;
  std::vector<DrawObjectWatcher*> told;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    auto range = r.watchers.equal_range(object);
    if (range.first == range.second) return;
    for (auto it = range.first; it != range.second; ++it) told.push_back(it->second);
    // Erased before the calls, so a second announcement of the same address finds an empty range
    // and returns early.
    r.watchers.erase(range.first, range.second);
  }
  for (DrawObjectWatcher* watcher : told) watcher->DrawObjectGone(object);
}

int DrawObjectWatcherCount(const MHandle* object) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  return int(r.watchers.count(object));
}
