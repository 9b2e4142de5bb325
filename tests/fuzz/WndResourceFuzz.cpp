// What a script window reads out of resources it did not make: the fields
// of a dialog template (its menu name and position), "BGCOLOR" records, and
// bitmaps recoloured and cut into 24-bit rows. The first byte chooses the
// reader; none may read past the bytes it is given.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "FrmWndBitmap.h"
#include "FrmWndTemplate.h"
#include "WndResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t which = data[0] % 4;
  // A copy of exactly the remaining bytes, so that the sanitizer sees any
  // read past them.
  std::vector<uint8_t> bytes(data + 1, data + size);
  uint8_t* at = bytes.empty() ? nullptr : bytes.data();
  switch (which) {
    case 0: {
      const zk::gui::WndTemplateFields f = zk::gui::ReadWndTemplateFields(at, bytes.size());
      (void)zk::gui::WndMenuName(f, "T");
      break;
    }
    case 1: {
      COLORREF colour = 0;
      (void)zk::gui::ReadBgColorRecord(at, bytes.size(), colour);
      break;
    }
    case 2:
      (void)zk::gui::RecolourDibGreys(at, bytes.size(), RGB(255, 0, 0));
      break;
    case 3: {
      if (bytes.size() < 2) break;
      const int width = bytes[0] % 64 - 4, height = bytes[1] % 64 - 4;
      std::string rows;
      (void)zk::gui::UnpadRows24(at + 2, bytes.size() - 2, width, height, rows);
      break;
    }
  }
  return 0;
}
