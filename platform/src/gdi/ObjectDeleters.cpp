// The deleters of the kinds of drawing objects that live outside the
// object module, for DeleteObject.
#include "gdi/ObjectDeleters.h"

#include <map>
#include <mutex>

namespace zk {

namespace {

struct Registry {
  std::mutex lock;
  std::map<HandleKind, ObjectDeleter> deleters;
};

// Built on first use, so that static initialisers of other files may
// register in any order.
Registry& Deleters() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void SetObjectDeleter(HandleKind kind, ObjectDeleter deleter) {
  Registry& r = Deleters();
  std::lock_guard<std::mutex> hold(r.lock);
  if (deleter) {
    r.deleters[kind] = deleter;
  } else {
    r.deleters.erase(kind);
  }
}

ObjectDeleter FindObjectDeleter(HandleKind kind) {
  Registry& r = Deleters();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.deleters.find(kind);
  return it == r.deleters.end() ? nullptr : it->second;
}

}  // namespace zk

