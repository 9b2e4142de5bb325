// Built without SANE: the fake sources are all there is.
#include "TwainDevices.h"

namespace twain {
void AddSaneDevices(std::vector<std::unique_ptr<Device>>&) {}
}  // namespace twain
