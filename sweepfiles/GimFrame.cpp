#include "GimFrame.h"

#include "Owner.h"

namespace {

HMODULE ModuleHandle = 0;

const ZkErrorRecord kErrors[] = {
    {GIM_READ, "Gim Binary File read error", "GIM_READ"},
    {GIM_WRITE, "Gim Binary File write error", "GIM_WRITE"},
    {0, nullptr, nullptr},
};

}  // namespace

HMODULE GimModule() {
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("sweepfiles");
  return ModuleHandle;
}

const ZkErrorRecord* GimErrorTable() { return kErrors; }

void GimError(int32_t code, const char* text) {
  Owner* owner = GetOwner();
  if (!owner) return;
  const uint16_t base = owner->GetErrorOffset(GimModule());
  if (base == 0xFFFF || base == 0) return;
  ZelkError(base + code, text);
}
