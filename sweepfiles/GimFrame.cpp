/*
 * Keeps the module's handle once a lookup finds it, and reports local error codes on top of the
 * base that handle yields.
 */
#include "GimFrame.h"

#include "Owner.h"
#include "ZelkExtension.h"

namespace {

HMODULE ModuleHandle = 0;

// GIM_READ is itself 0, so only the null text can mark the end.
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
  if (const uint16_t base = ZkErrorBase(GimModule())) ZelkError(base + code, text);
}
