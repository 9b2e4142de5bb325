// The binding records of AudioOut: the device list, construction on the
// default or a given device, the format, the play queue and its control.
#include <new>

#include "AudioOut.h"
#include "MediaBindings.h"
#include "MediaFrame.h"
#include "WaveBindingSupport.h"

namespace {

// Finds the native AudioOut behind the script object for the methods below, which do nothing when
// it is null.
AudioOut* OutputOf(VarRegister* args, int count, int32_t line) {
  return MediaPartnerAt<AudioOut>(Self(args, count), line, __FILE__);
}

void GetDeviceNames(VarRegister& result, VarRegister*, int, void*) { NamesToResult(result, WaveOutDeviceNames()); }

void NewOutput(VarRegister&, VarRegister* args, int count, void* context) {
  WaveFormatRecord format;
  format.ReadFrom(args[0].GetVar());
  // The object itself is counted among the arguments, so a given device number means a count of 3;
  // with 2 the default device, -1, is used.
  const int32_t device = count >= 3 ? args[1].GetVar().GetLongNumb() : -1;
  // The constructor reports a failed open but does not throw, so the object is joined even without
  // a usable device.
  JoinMediaObject(Self(args, count), new (std::nothrow) AudioOut(format, device, context), context);
}

void GetQueueLen(VarRegister& result, VarRegister* args, int count, void*) {
  // Without a native object the result is left untouched. Otherwise it counts blocks whose done
  // notice has not been handled yet, including any that have already finished sounding.
  if (AudioOut* output = OutputOf(args, count, __LINE__)) SetInt(result, output->QueueLength());
}

void Reset(VarRegister&, VarRegister* args, int count, void*) {
  if (AudioOut* output = OutputOf(args, count, __LINE__)) output->Reset();
}

void Pause(VarRegister&, VarRegister* args, int count, void*) {
  if (AudioOut* output = OutputOf(args, count, __LINE__)) output->Pause();
}

void Resume(VarRegister&, VarRegister* args, int count, void*) {
  if (AudioOut* output = OutputOf(args, count, __LINE__)) output->Resume();
}

void Play(VarRegister&, VarRegister* args, int count, void*) {
  AudioOut* output = OutputOf(args, count, __LINE__);
  if (!output) return;
  Variable& block = *args[0].GetVar().FollowIndirect();
  const char* data = block.GetData();
  // A null pointer is always paired with length 0, and AudioOut::Play copies nothing for that
  // length, so the pointer is not read.
  output->Play(data, data ? static_cast<size_t>(block.GetLen()) : 0);
}

// NewOutput serves both constructor signatures and chooses the device by argument count, so a
// further form must keep the format first and the device number second.
const CFuncDef kRecords[] = {
    {GetDeviceNames, "AudioOut::GetDeviceNames"},
    {NewOutput, "AudioOut::AudioOut(refer object AudioFormat)"},
    {NewOutput, "AudioOut::AudioOut(refer object AudioFormat, int)"},
    {DestroyMediaObject, "AudioOut::~AudioOut(void)"},
    {GetWaveFormat, "AudioOut::GetFormat(void)"},
    {SetWaveFormat, "AudioOut::SetFormat(refer object AudioFormat)"},
    {GetQueueLen, "AudioOut::GetQueueLen(void)"},
    {Reset, "AudioOut::Reset(void)"},
    {Pause, "AudioOut::Pause(void)"},
    {Resume, "AudioOut::Resume(void)"},
    {Play, "AudioOut::Play(refer object String)"},
};

}  // namespace

// The count is computed from the table, so an added record is included without a change here.
ZkBindingGroup AudioOutBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
