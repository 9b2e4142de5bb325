// libFuzzer entry point for the reader of the trash's ".trashinfo" records:
// every input is read as a record. What it accepts names a place that a
// restore could use: a path that is not empty, holds no zero byte and no
// ".." part, and a deletion date line without its line end.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>

#include "platform/winfileop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ZkTrashInfo info;
  if (!ZkReadTrashInfo(text, info)) return 0;
  if (info.path.empty() || info.path.find('\0') != std::string::npos) std::abort();
  if (info.deletionDate.find('\n') != std::string::npos) std::abort();
  const std::string wrapped = "/" + info.path + "/";
  if (wrapped.find("/../") != std::string::npos) std::abort();
  return 0;
}
