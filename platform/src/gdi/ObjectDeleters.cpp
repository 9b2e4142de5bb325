// DeleteObject: finds the deleter registered for the handle's kind.
#include "gdi/ObjectDeleters.h"
#include "gdi/MetaRecording.h"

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

}  // namespace zk

extern "C" BOOL DeleteObject(HGDIOBJ ho) {
  std::shared_ptr<zk::KernelObject> object = zk::LookupHandle(ho);
  if (!object) return FALSE;
  zk::ObjectDeleter deleter = nullptr;
  {
    zk::Registry& r = zk::Deleters();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.deleters.find(object->Kind());
    if (it != r.deleters.end()) deleter = it->second;
  }
  if (!deleter) return FALSE;
  zk::gdi::meta::Forget(ho);
  return deleter(ho);
}
