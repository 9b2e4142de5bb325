/*
 * Records sound through the Windows waveIn functions into prepared buffers and hands the filled
 * ones to a script. Alloc builds and queues the buffers, Start runs the device, and the driver's
 * notice puts a filled buffer's index into Filled. OnCompletion then calls the script's OnRecord,
 * and TakeBuffer copies out the oldest block and queues free buffers again, so recording lasts
 * only while the script keeps taking blocks.
 */
#include "AudioIn.h"

#include <string.h>

#include <algorithm>

#include "MediaFrame.h"

AudioIn::AudioIn(const WaveFormatRecord& format, int32_t deviceNumber, void* context)
    : WaveDevice(format, deviceNumber, context), StartedFlag(0) {
  // The lock must exist before Open, which enters it to clear Filled.
  InitializeCriticalSection(&Lock);
  Open();
}

AudioIn::~AudioIn() {
  // Close still enters the lock, and its reset can bring notices that do the same, so the lock is
  // deleted last.
  Close();
  DeleteCriticalSection(&Lock);
}

void AudioIn::Open() {
  HWAVEIN handle = 0;
  const MMRESULT answer =
      waveInOpen(&handle, DeviceID(), FormatRecord.Format(), reinterpret_cast<DWORD_PTR>(&WaveDevice::WaveCallback),
                 reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  Device = answer == MMSYSERR_NOERROR ? handle : 0;
  if (answer != MMSYSERR_NOERROR) ZMM_ERROR(ZMM_CANT_OPEN_DRIVER);
  StartedFlag = 0;
  EnterCriticalSection(&Lock);
  Filled.clear();
  LeaveCriticalSection(&Lock);
}

void AudioIn::Close() {
  ReleaseBuffers();
  if (Device) waveInClose(Device);
  Device = 0;
}

void AudioIn::ReleaseBuffers() {
  StartedFlag = 0;
  if (Device) waveInReset(Device);
  EnterCriticalSection(&Lock);
  // Cleared after the reset, since waveInReset hands queued buffers back and their notices append
  // to Filled; clearing first would leave indices of buffers about to be freed.
  Filled.clear();
  LeaveCriticalSection(&Lock);
  for (auto& buffer : Buffers) waveInUnprepareHeader(Device, &buffer->Header, sizeof(WAVEHDR));
  Buffers.clear();
}

void AudioIn::Alloc(int32_t count, int32_t size) {
  // This also stops a running recording and clears the started flag, so Start must be called again
  // after Alloc.
  ReleaseBuffers();
  if (size < 0) size = 0;
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<WaveBuffer> buffer = MakeBuffer(static_cast<size_t>(size));
    buffer->Header.dwUser = static_cast<DWORD_PTR>(i);
    const MMRESULT answer = waveInPrepareHeader(Device, &buffer->Header, sizeof(WAVEHDR));
    // Stored before the answer is checked, so that ReleaseBuffers covers the failed buffer too.
    Buffers.push_back(std::move(buffer));
    if (answer != MMSYSERR_NOERROR) {
      ReleaseBuffers();
      ZMM_ERROR(ZMM_AUDIO_REG_ERROR);
      return;
    }
  }
  for (auto& buffer : Buffers) waveInAddBuffer(Device, &buffer->Header, sizeof(WAVEHDR));
}

void AudioIn::Start() {
  if (StartedFlag) return;
  StartedFlag = 1;
  // A buffer the driver still holds is refused, which is as it should be.
  for (auto& buffer : Buffers) waveInAddBuffer(Device, &buffer->Header, sizeof(WAVEHDR));
  waveInStart(Device);
}

void AudioIn::Stop() {
  if (!StartedFlag) return;
  StartedFlag = 0;
  waveInReset(Device);
  EnterCriticalSection(&Lock);
  Filled.clear();
  LeaveCriticalSection(&Lock);
}

void AudioIn::OnDriverNotice(UINT message, WAVEHDR* header) {
  if (message != WIM_DATA || !header) return;
  const uint32_t index = static_cast<uint32_t>(header->dwUser);
  EnterCriticalSection(&Lock);
  // Removing an earlier entry keeps each index unique: with 0, 1 in the queue, a new notice for 0
  // leaves 1, 0.
  Filled.erase(std::remove(Filled.begin(), Filled.end(), index), Filled.end());
  Filled.push_back(index);
  LeaveCriticalSection(&Lock);
  Notify(header);
}

void AudioIn::OnCompletion(WAVEHDR*) {
  Processor* processor = OwnerProcessor();
  Variable* object = GetZelkObject();
  if (!processor || !object) return;
  VarRegister result;
  processor->RunMethod(result, "OnRecord", nullptr, 0, *object);
  result.GetVar().Clear();
}

bool AudioIn::TakeBuffer(std::string& bytes) {
  EnterCriticalSection(&Lock);
  if (Filled.empty()) {
    LeaveCriticalSection(&Lock);
    return false;
  }
  const uint32_t index = Filled.front();
  Filled.pop_front();
  if (index < Buffers.size()) {
    WAVEHDR& header = Buffers[index]->Header;
    const DWORD recorded = std::min<DWORD>(header.dwBytesRecorded, header.dwBufferLength);
    bytes.assign(header.lpData ? header.lpData : "", header.lpData ? recorded : 0);
    if (header.lpData) memset(header.lpData, 0, recorded);
  } else {
    bytes.clear();
  }
  // Recording goes on into every buffer the script has emptied.
  for (size_t i = 0; i < Buffers.size(); ++i) {
    WAVEHDR& header = Buffers[i]->Header;
    // With three buffers and 1, 2 in Filled, taking 1 leaves 2 waiting; 0 and 1 are queued again
    // unless the driver still holds them.
    const bool waiting = std::find(Filled.begin(), Filled.end(), static_cast<uint32_t>(i)) != Filled.end();
    if (!waiting && !(__atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_INQUEUE))
      waveInAddBuffer(Device, &header, sizeof(WAVEHDR));
  }
  LeaveCriticalSection(&Lock);
  return true;
}

size_t AudioIn::FilledCount() {
  EnterCriticalSection(&Lock);
  const size_t n = Filled.size();
  LeaveCriticalSection(&Lock);
  return n;
}

std::deque<std::string> WaveInDeviceNames() {
  std::deque<std::string> names;
  const UINT count = waveInGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEINCAPSA caps;
    memset(&caps, 0, sizeof caps);
    // A failed query still adds an empty name, so that positions in the list stay equal to device
    // numbers.
    if (waveInGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) caps.szPname[0] = 0;
    caps.szPname[sizeof caps.szPname - 1] = 0;
    names.push_back(caps.szPname);
  }
  return names;
}
