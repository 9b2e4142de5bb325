// Layer-internal: module objects in the handle table.
//
// The executable is registered as a module on first use; LoadLibrary (to
// come) registers each library it opens the same way, with its dlopen handle.
#ifndef ZELK_PLATFORM_SRC_MODULES_H
#define ZELK_PLATFORM_SRC_MODULES_H

#include <string>

#include "HandleTable.h"

namespace zk {

class ModuleObject : public KernelObject {
 public:
  ModuleObject(std::string path, void* native)
      : KernelObject(HandleKind::Module), path_(std::move(path)), native_(native) {}

  bool ClosesWithCloseHandle() const override { return false; }

  const std::string& Path() const { return path_; }  // full native path of the file
  void* Native() const { return native_; }            // dlopen handle; null for the executable

 private:
  const std::string path_;
  void* const native_;
};

// The module handle of the running executable.
HMODULE ExecutableModule();

// The full native path of the running executable ("" when unknown).
const std::string& ExecutablePath();

}  // namespace zk

#endif
