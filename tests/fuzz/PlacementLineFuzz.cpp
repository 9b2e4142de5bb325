// The placement lines a window reads back from the ini file, and the keys
// made of template names: a line either reads as five numbers in range and
// formats back to the same placement, or is refused; a key holds only the
// characters that cannot end a key or start a section.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "WndStoredPlacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zk::gui::StoredPlacement placement;
  if (zk::gui::ParsePlacement(text.c_str(), placement)) {
    zk::gui::StoredPlacement again;
    if (!zk::gui::ParsePlacement(zk::gui::FormatPlacement(placement), again)) abort();
    if (again.Restored.left != placement.Restored.left || again.Restored.top != placement.Restored.top ||
        again.Restored.right != placement.Restored.right || again.Restored.bottom != placement.Restored.bottom ||
        again.State != placement.State)
      abort();
  }
  for (char c : zk::gui::PlacementKey(text)) {
    if (c == '=' || c == '[' || c == ']' || c == '\n' || c == '\r' || c == ';' || c == 0) abort();
  }
  return 0;
}
