// The library of a library-module container: a shared object with no logic of
// its own. Its modules are resources placed behind its image by zkpack; it
// only answers the run time's identification call (ordinal 2) and keeps its
// own instance.
#include <dlfcn.h>
#include <string.h>

#include "platform/winlibrary.h"

namespace {

const char kIdentification[] = "ZELK Library v2.0";

// The container's instance: the base address of its image, as a module
// entry point receives it. Nothing in the container reads it; it is kept as
// every container keeps it.
const void* Instance = nullptr;

// The image's entry point on load.
__attribute__((constructor)) void StoreInstance() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&StoreInstance), &info)) Instance = info.dli_fbase;
}

}  // namespace

// Copies the identification text with strncpy's rules: at most size bytes,
// zero bytes after the text up to size, and no terminating zero when the
// text fills the buffer. A size below 1 writes nothing.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size)->char* {
  if (buffer && size > 0) strncpy(buffer, kIdentification, static_cast<size_t>(size));
  return buffer;
}
