// libFuzzer entry point for the region-data reader: every input is handed to
// ExtCreateRegion as region data, once as it is and once through a scaling
// and translation. A region it accepts must give back data that makes an
// equal region; damaged data must be refused without reading outside the
// input.
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

namespace {

void Check(HRGN region) {
  if (!region) return;
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> data(size);
  if (GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size) std::abort();
  HRGN again = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data()));
  if (!again || !EqualRgn(region, again)) std::abort();
  RECT box;
  GetRgnBox(region, &box);
  PtInRegion(region, box.left, box.top);
  DeleteObject(again);
  DeleteObject(region);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // A copy of exactly the input's length, so that any read past it is seen.
  std::vector<uint8_t> bytes(data, data + size);
  const RGNDATA* input = reinterpret_cast<const RGNDATA*>(bytes.data());
  Check(ExtCreateRegion(nullptr, static_cast<DWORD>(size), input));
  XFORM scale{3, 0, 0, -2, 7, 1};
  Check(ExtCreateRegion(&scale, static_cast<DWORD>(size), input));
  return 0;
}
