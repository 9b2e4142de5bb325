/*
 * Script calls are carried to the WaveDevice joined to the calling object, with a WaveFormatRecord
 * translating the format in both directions. Without such a partner the format handlers return and
 * change nothing.
 */
#include "WaveBindingSupport.h"

#include <string.h>

#include "MediaFrame.h"
#include "WaveDevice.h"

void GetWaveFormat(VarRegister& result, VarRegister* args, int count, void* context) {
  WaveDevice* device = ZMM_PARTNER(WaveDevice, Self(args, count));
  if (!device) return;
  Variable& target = result.GetVar();
  // Cleared first, so the result is empty when WriteTo cannot make an instance.
  target.Clear();
  device->Format().WriteTo(target, MediaProcessor(context));
}

void SetWaveFormat(VarRegister&, VarRegister* args, int count, void*) {
  WaveDevice* device = ZMM_PARTNER(WaveDevice, Self(args, count));
  if (!device) return;
  WaveFormatRecord format;
  format.ReadFrom(args[0].GetVar());
  device->SetFormat(format);
}

void BytesToString(Variable& target, const std::string& bytes) {
  target.Init(ZV_STRING, static_cast<int32_t>(bytes.size()));
  if (char* data = target.GetData()) memcpy(data, bytes.data(), bytes.size());
}

void NamesToResult(VarRegister& result, const std::deque<std::string>& names) {
  Variable& target = result.GetVar();
  target.Clear();
  target.Init(ZV_VECTOR, 0);
  for (const std::string& name : names) {
    Variable item;
    // Assigned as C text, so a name ends at its first zero byte, whereas BytesToString keeps every
    // byte.
    item = name.c_str();
    target.vAppend(item);
  }
}
