// libFuzzer entry point for the resource-script compiler. An input is a
// script, optionally followed by a zero byte and the bytes of a file: every
// file the script names (an include, an icon, a cursor, a bitmap, data) is
// answered with those bytes, so the readers of image files see fuzzed input
// too. The compiler must never crash, hang or read outside its input, and
// must answer either resources or one "FILE(LINE): message" error.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ResourceScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* zero = memchr(text, 0, size);
  const size_t scriptSize = zero ? size_t(static_cast<const char*>(zero) - text) : size;
  const std::string script(text, scriptSize);
  const std::string file = zero ? std::string(text + scriptSize + 1, size - scriptSize - 1) : std::string();
  zk::ResourceScriptOptions options;
  options.IncludeFolders = {"include"};
  options.ReadFile = [&](const std::string&, std::string& bytes) {
    if (!zero) return false;
    bytes = file;
    return true;
  };
  std::vector<zk::ResourceItem> items;
  std::string error;
  const bool compiled = zk::CompileResourceScriptText("fuzz.rc", script, options, items, error);
  if (compiled != error.empty()) abort();
  if (!compiled && error.find("): ") == std::string::npos) abort();
  if (!compiled && !items.empty()) abort();
  return 0;
}
