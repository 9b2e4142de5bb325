// The binding records of AudioIn: the device list, construction on the
// default or a given device, the format, the buffers, recording, the filled
// buffers and the level measure.
#include <string.h>

#include <new>
#include <string>

#include "AudioIn.h"
#include "AudioLevel.h"
#include "MediaBindings.h"
#include "MediaFrame.h"
#include "WaveBindingSupport.h"

namespace {

const char kClass[] = "AudioIn";

// Finds the native AudioIn behind the script object; the caller passes its own line, and every
// caller does nothing more when the answer is null.
AudioIn* InputOf(VarRegister* args, int count, int32_t line) {
  return MediaPartnerAt<AudioIn>(Self(args, count), line, __FILE__);
}

void GetDeviceNames(VarRegister& result, VarRegister*, int, void*) { NamesToResult(result, WaveInDeviceNames()); }

void NewInput(VarRegister&, VarRegister* args, int count, void* context) {
  WaveFormatRecord format;
  format.ReadFrom(args[0].GetVar());
  // The count includes the object itself, so the form with a device number arrives with 3 and the
  // format-only form with 2, which selects the default device, -1.
  const int32_t device = count >= 3 ? args[1].GetVar().GetLongNumb() : -1;
  // Running out of memory gives a null pointer here instead of an exception. A device that fails
  // to open still yields an object, which is joined all the same.
  JoinMediaObject(Self(args, count), new (std::nothrow) AudioIn(format, device, context), context);
}

void Alloc(VarRegister&, VarRegister* args, int count, void*) {
  if (AudioIn* input = InputOf(args, count, __LINE__))
    input->Alloc(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
}

void Start(VarRegister&, VarRegister* args, int count, void*) {
  if (AudioIn* input = InputOf(args, count, __LINE__)) input->Start();
}

void Stop(VarRegister&, VarRegister* args, int count, void*) {
  if (AudioIn* input = InputOf(args, count, __LINE__)) input->Stop();
}

void GetBuffer(VarRegister& result, VarRegister* args, int count, void*) {
  AudioIn* input = InputOf(args, count, __LINE__);
  if (!input) return;
  std::string bytes;
  Variable& target = result.GetVar();
  // Cleared before the attempt, so the script gets an emptied result when no filled buffer waits.
  target.Clear();
  if (input->TakeBuffer(bytes)) BytesToString(target, bytes);
}

void GetDev(VarRegister& result, VarRegister* args, int count, void*) {
  AudioIn* input = InputOf(args, count, __LINE__);
  if (!input) return;
  // LevelOfBlock leaves the PCM check to its caller; any other format reports an error and returns
  // 0.
  if (!input->Format().IsPCM()) {
    ZMM_ERROR(ZMM_MUST_BE_PCM);
    SetFloat(result, 0.0f);
    return;
  }
  Variable& block = *args[0].GetVar().FollowIndirect();
  const char* data = block.GetData();
  // Missing data counts as length 0, for which the level is 0.
  const size_t length = data ? static_cast<size_t>(block.GetLen()) : 0;
  SetFloat(result, LevelOfBlock(*input->Format().Format(), reinterpret_cast<const unsigned char*>(data), length));
}

// Both constructor forms share NewInput, which tells them apart by the argument count.
const CFuncDef kRecords[] = {
    {GetDeviceNames, "AudioIn::GetDeviceNames"},
    {NewInput, "AudioIn::AudioIn(refer object AudioFormat)"},
    {NewInput, "AudioIn::AudioIn(refer object AudioFormat, int)"},
    {DestroyMediaObject, "AudioIn::~AudioIn(void)"},
    {GetWaveFormat, "AudioIn::GetFormat(void)"},
    {SetWaveFormat, "AudioIn::SetFormat(refer object AudioFormat)"},
    {Alloc, "AudioIn::Alloc(int, int)"},
    {Start, "AudioIn::Start(void)"},
    {Stop, "AudioIn::Stop(void)"},
    {GetBuffer, "AudioIn::GetBuffer(void)"},
    {GetDev, "AudioIn::GetDev(refer object String)"},
};

}  // namespace

ZkBindingGroup AudioInBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
