// Wave input and output on the listed devices: the test devices of the
// settings file and the sound cards after them.
//
// Each open device has a thread of its own that completes the queued
// buffers in order through the device's endpoint (WaveEndpoint.h): a card's
// buffer, or a test device's with Timing=realtime, takes as long as its
// samples last; a test device's otherwise completes as soon as it is queued. The thread calls the callback without holding the device's
// lock, so the callback may queue the next buffer. A reset completes the
// pending buffers on the calling thread, after any completion the thread is
// delivering.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HandleTable.h"
#include "media/AlsaDevices.h"
#include "media/SoundDevices.h"
#include "media/WavFile.h"
#include "media/WaveEndpoint.h"

namespace zk {
namespace media {
namespace {

// One open device: its queue, its state and its worker thread. The lock guards the queue, the
// flags of the queued headers and the counters; callers change state under it and wake the worker,
// which checks everything again. The headers stay the caller's memory, and the queue holds only
// pointers to them until each buffer is completed.
class WaveDevice : public KernelObject {
 public:
  WaveDevice(bool input, UINT index, const SoundDeviceSettings& settings, const WAVEFORMATEX& format,
             std::unique_ptr<WaveEndpoint> endpoint)
      : KernelObject(input ? HandleKind::WaveIn : HandleKind::WaveOut),
        input_(input),
        index_(index),
        settings_(settings),
        format_(format),
        endpoint_(std::move(endpoint)) {}
  ~WaveDevice() override { Shut(); }

  bool input_;
  UINT index_;
  SoundDeviceSettings settings_;
  WAVEFORMATEX format_;
  std::unique_ptr<WaveEndpoint> endpoint_;
  // Set before the worker starts, because the worker passes it to the callback.
  HANDLE self_ = 0;
  DWORD callbackKind_ = CALLBACK_NULL;
  DWORD_PTR callback_ = 0;
  DWORD_PTR instance_ = 0;

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<LPWAVEHDR> queue_;
  bool running_ = false;  // input: started; output: not paused
  // Read by a card's transfer outside the lock, to end it early.
  std::atomic<bool> quit_{false};
  std::atomic<unsigned> generation_{0};  // changes whenever a wait on the front buffer must end
  // Above zero while the worker is inside a callback without the lock; a reset waits for it to
  // fall.
  int delivering_ = 0;
  bool transferring_ = false;  // a paced transfer runs without the lock
  int resetting_ = 0;          // resets waiting for the thread: it starts no transfer
  // Kept when a transfer is stopped, so the endpoint gets the count back on the next try; cleared
  // when the buffer completes or is reset.
  DWORD progress_ = 0;         // bytes of the front buffer already moved
  std::thread worker_;

  void Start() { worker_ = std::thread([this] { Run(); }); }

  void Shut() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Set under the lock, so the worker cannot check the flag, miss the change and then sleep
      // through the wake-up.
      quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
      if (worker_.get_id() == std::this_thread::get_id())
        worker_.detach();
      else
        worker_.join();
    }
  }

  // Must be called with the lock free: the callback may enter Queue or Reset, and the mutex is not
  // recursive. A window gets the handle and the header but not the instance value, for which a
  // message has no room.
  void Notify(UINT message, LPWAVEHDR header) {
    if (callbackKind_ == CALLBACK_FUNCTION && callback_) {
      reinterpret_cast<LPWAVECALLBACK>(callback_)(self_, message, instance_,
                                                  reinterpret_cast<DWORD_PTR>(header), 0);
    } else if (callbackKind_ == CALLBACK_WINDOW && callback_) {
      PostMessageA(HWND(callback_), message, WPARAM(self_), reinterpret_cast<LPARAM>(header));
    }
  }

  // The mixer's microphone meter answers the loudest sample of the buffer
  // recorded last, per channel.
  void RecordPeak(LPWAVEHDR h) {
    LONG peak[2] = {0, 0};
    const size_t width = format_.wBitsPerSample / 8;
    // Samples of the channels alternate, so n modulo the channel count gives the channel: in
    // stereo, samples 0, 2, 4 belong to channel 0. A trailing part of a sample is left out.
    for (size_t at = 0, n = 0; at + width <= h->dwBytesRecorded; at += width, ++n) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(h->lpData) + at;
      // 8-bit samples are unsigned with silence at 128. Scaled to the 16-bit range, 0 becomes
      // -32768 and 255 becomes 32512.
      LONG v = width == 1 ? (LONG(p[0]) - 128) * 256 : LONG(int16_t(p[0] | p[1] << 8));
      // -32768 has no positive 16-bit counterpart, so it counts as 32767.
      if (v < 0) v = v == -32768 ? 32767 : -v;
      LONG& channelPeak = peak[n % format_.nChannels];
      if (v > channelPeak) channelPeak = v;
    }
    SetInputPeak(index_, 0, peak[0]);
    // A mono recording shows the same peak on both channels.
    SetInputPeak(index_, 1, format_.nChannels == 2 ? peak[1] : peak[0]);
  }

  // The worker's loop. It holds the lock except while it waits, during a paced transfer and during
  // the callback, so after each of these the state may have changed and is looked at again.
  void Run() {
    std::unique_lock<std::mutex> held(lock_);
    while (!quit_) {
      // Told on each pass and before the wait, so a pause reaches the endpoint even when no buffer
      // is queued.
      if (!input_) endpoint_->Hold(!running_);
      if (queue_.empty() || !running_ || resetting_ || endpoint_->Exhausted()) {
        // Going back to the top tests all conditions again, so a wake-up meant for someone else
        // does no harm.
        wake_.wait(held);
        continue;
      }
      // The header stays at the front during the transfer, so Busy still counts it and a reset
      // still finds it.
      LPWAVEHDR h = queue_.front();
      const unsigned generation = generation_;
      // Comparing numbers also catches a pause and restart in quick succession: the number goes
      // from 5 to 7, while the running flag would look unchanged.
      auto stop = [this, generation] { return quit_ || generation_ != generation; };
      // A paced transfer can last as long as its samples, so it runs without the lock to let other
      // calls in. The others run under the lock.
      if (endpoint_->Paced()) {
        transferring_ = true;
        held.unlock();
        const bool whole = endpoint_->Transfer(h, &progress_, stop);
        held.lock();
        transferring_ = false;
        // A reset may be waiting for the transfer to end.
        wake_.notify_all();
        // A stopped transfer completes nothing: the buffer stays at the front and is tried again
        // once the conditions allow.
        if (!whole) continue;
      } else {
        endpoint_->Transfer(h, &progress_, stop);
      }
      progress_ = 0;
      queue_.pop_front();
      if (input_) RecordPeak(h);
      // The header is out of the queue and marked done before the callback runs, so the callback
      // can queue this same header again.
      h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      // Raised under the same hold of the lock as the removal, so a reset cannot slip in between
      // and deliver later buffers first.
      ++delivering_;
      held.unlock();
      Notify(input_ ? WIM_DATA : WOM_DONE, h);
      held.lock();
      --delivering_;
      wake_.notify_all();
    }
  }

  // Adds a buffer at the end of the queue, for recording and playing alike. The flags are tested
  // under the lock because the worker changes them, and a header already queued is refused, so it
  // cannot stand in the queue twice.
  MMRESULT Queue(LPWAVEHDR h, UINT size) {
    if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(lock_);
    if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Clearing the done flag lets a prepared header be used again and again without preparing it
    // anew.
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (input_) h->dwBytesRecorded = 0;
    queue_.push_back(h);
    wake_.notify_all();
    return MMSYSERR_NOERROR;
  }

  // Serves start, stop, pause and restart. The new generation makes a paced transfer under way
  // return early; its buffer stays in the queue, and the worker then either takes it up again or
  // waits.
  void SetRunning(bool running) {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = running;
    ++generation_;
    wake_.notify_all();
  }

  // Hands back all queued buffers as done. It first ends the worker's transfer and waits for it,
  // then empties the queue under the lock, and calls the callbacks only after the lock is
  // released.
  void Reset() {
    std::vector<LPWAVEHDR> pending;
    {
      std::unique_lock<std::mutex> held(lock_);
      // An input needs a new start after this; an output keeps the running state it had.
      if (input_) running_ = false;
      ++generation_;
      // Without this the worker could begin the next transfer before the waiting thread gets the
      // lock back. It is a counter because several threads may reset at once.
      ++resetting_;
      wake_.notify_all();
      // A reset from within the callback runs on the worker itself, where the delivery count
      // cannot fall until the callback returns, so waiting would hang.
      if (worker_.get_id() != std::this_thread::get_id())
        wake_.wait(held, [&] { return delivering_ == 0 && !transferring_; });
      --resetting_;
      wake_.notify_all();
      endpoint_->Discard();
      progress_ = 0;
      for (LPWAVEHDR h : queue_) {
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        // A recording cut short reports no bytes, even if part of the buffer was filled.
        if (input_) h->dwBytesRecorded = 0;
        pending.push_back(h);
      }
      queue_.clear();
    }
    // Works on the local list, so buffers that a callback queues now go into the emptied queue and
    // are not completed here.
    for (LPWAVEHDR h : pending) Notify(input_ ? WIM_DATA : WOM_DONE, h);
  }

  // Counts the buffer being transferred, but not one whose callback is running, as that has
  // already left the queue.
  bool Busy() {
    std::lock_guard<std::mutex> hold(lock_);
    return !queue_.empty();
  }
};

// The shared pointer keeps the device alive for the length of the call, even if another thread
// closes the handle meanwhile.
std::shared_ptr<WaveDevice> Lookup(HANDLE handle, bool input) {
  return LookupHandleOf<WaveDevice>(handle, input ? HandleKind::WaveIn : HandleKind::WaveOut);
}

MMRESULT Open(bool input, HANDLE* phandle, UINT number, LPCWAVEFORMATEX format, DWORD_PTR callback,
              DWORD_PTR instance, DWORD flags) {
  if (!format) return MMSYSERR_INVALPARAM;
  const DWORD kind = flags & CALLBACK_TYPEMASK;
  // Only these three kinds of callback are served; a thread or event callback is refused.
  if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION && kind != CALLBACK_WINDOW)
    return MMSYSERR_INVALFLAG;
  UINT index;
  SoundDeviceSettings settings;
  if (!FindSoundDevice(number, &index, &settings)) return MMSYSERR_BADDEVICEID;
  if (!IsDevicePcm(*format)) return WAVERR_BADFORMAT;
  // A query ends here, before a handle pointer is needed and before an endpoint is opened, so it
  // tells only that the format is acceptable, not that the device can be opened.
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!phandle) return MMSYSERR_INVALPARAM;
  WAVEFORMATEX record = *format;
  // The format check does not look at the extra size, which has no meaning for plain PCM.
  record.cbSize = 0;
  std::unique_ptr<WaveEndpoint> endpoint;
  // A card number decides first, then a PCM name; a device with neither is a test device. The
  // endpoint is opened before a handle exists, so a failure leaves nothing to undo.
  const MMRESULT opened = settings.card >= 0     ? OpenCardEndpoint(input, settings.card, record, &endpoint)
                         : !settings.pcm.empty() ? OpenPcmEndpoint(input, settings.pcm.c_str(), record, &endpoint)
                                                 : OpenTestEndpoint(input, settings, record, &endpoint);
  if (opened) return opened;
  auto device = std::make_shared<WaveDevice>(input, index, settings, record, std::move(endpoint));
  device->callbackKind_ = kind;
  device->callback_ = callback;
  device->instance_ = instance;
  // An output plays from its first write, while an input waits for waveInStart.
  device->running_ = !input;
  const HANDLE handle = RegisterHandle(device);
  if (!handle) return MMSYSERR_NOMEM;
  device->self_ = handle;
  device->Start();
  *phandle = handle;
  // Sent on the calling thread and after the handle is stored, so the callback can already use the
  // caller's variable.
  device->Notify(input ? WIM_OPEN : WOM_OPEN, nullptr);
  return MMSYSERR_NOERROR;
}

MMRESULT Close(bool input, HANDLE handle) {
  auto device = Lookup(handle, input);
  if (!device) return MMSYSERR_INVALHANDLE;
  // Queued buffers are not dropped by a close: the caller lets them finish or resets the device
  // first.
  if (device->Busy()) return WAVERR_STILLPLAYING;
  device->Shut();
  UnregisterHandle(handle);
  // Comes after the worker has been shut down and the handle removed; the local pointer still
  // keeps the device for this last message.
  device->Notify(input ? WIM_CLOSE : WOM_CLOSE, nullptr);
  return MMSYSERR_NOERROR;
}

MMRESULT Prepare(bool input, HANDLE handle, LPWAVEHDR h, UINT size) {
  auto device = Lookup(handle, input);
  if (!device) return MMSYSERR_INVALHANDLE;
  // A null data pointer is accepted only with a length of 0.
  if (!h || size < sizeof(WAVEHDR) || (!h->lpData && h->dwBufferLength)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock_);
  h->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT Unprepare(bool input, HANDLE handle, LPWAVEHDR h, UINT size) {
  auto device = Lookup(handle, input);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock_);
  // The worker may still write to a queued buffer. A header that was never prepared passes without
  // an error.
  if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  h->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

template <class Caps>
MMRESULT Capabilities(bool input, UINT_PTR id, Caps* caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  UINT index = UINT(id);
  // The id may be an open handle or a device number; the handle is tried first, and anything else
  // is taken as a number.
  if (auto device = Lookup(HANDLE(id), input)) index = device->index_;
  SoundDeviceSettings settings;
  if (!FindSoundDevice(index, &index, &settings)) return MMSYSERR_BADDEVICEID;
  Caps full;
  std::memset(&full, 0, sizeof full);
  full.vDriverVersion = 0x0100;
  std::strncpy(full.szPname, settings.name.c_str(), MAXPNAMELEN - 1);
  full.dwFormats = 0x0FFF;
  full.wChannels = 2;
  // Filled in a full local structure and then cut to the caller's size, so a shorter structure
  // gets just its leading fields.
  std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
  return MMSYSERR_NOERROR;
}

// Looks the code up in one table shared by input and output. An unknown code empties the text and
// is reported as such; a null text or a length of 0 still gives the return code.
MMRESULT ErrorText(MMRESULT code, LPSTR text, UINT length) {
  static const struct {
    MMRESULT code;
    const char* text;
  } kTexts[] = {
      {MMSYSERR_NOERROR, "No error."},
      {MMSYSERR_ERROR, "The sound device failed."},
      {MMSYSERR_BADDEVICEID, "There is no sound device of that number."},
      {MMSYSERR_NOTENABLED, "The sound device is not enabled."},
      {MMSYSERR_ALLOCATED, "The sound device is in use."},
      {MMSYSERR_INVALHANDLE, "The sound device handle is not valid."},
      {MMSYSERR_NODRIVER, "The sound device cannot be opened."},
      {MMSYSERR_NOMEM, "There is not enough memory for the sound device."},
      {MMSYSERR_NOTSUPPORTED, "The sound device does not support this function."},
      {MMSYSERR_BADERRNUM, "The error number is not known."},
      {MMSYSERR_INVALFLAG, "A flag is not valid."},
      {MMSYSERR_INVALPARAM, "A parameter is not valid."},
      {MMSYSERR_HANDLEBUSY, "The sound device handle is busy on another thread."},
      {WAVERR_BADFORMAT, "The sound device does not take this wave format."},
      {WAVERR_STILLPLAYING, "The sound device still holds buffers."},
      {WAVERR_UNPREPARED, "The wave header is not prepared."},
      {WAVERR_SYNC, "The sound device cannot be opened synchronously."},
  };
  for (const auto& entry : kTexts) {
    if (entry.code != code) continue;
    if (text && length) {
      // strncpy adds no terminating null when it cuts, so the next line does: with a length of 4,
      // "No error." becomes "No " and the null.
      std::strncpy(text, entry.text, length - 1);
      text[length - 1] = 0;
    }
    return MMSYSERR_NOERROR;
  }
  if (text && length) text[0] = 0;
  return MMSYSERR_BADERRNUM;
}

}  // namespace

bool WaveInDeviceOf(HWAVEIN handle, UINT* index) {
  auto device = Lookup(handle, true);
  // The index is left untouched when the handle is not an open input.
  if (device && index) *index = device->index_;
  return bool(device);
}

bool WaveOutDeviceOf(HWAVEOUT handle, UINT* index) {
  auto device = Lookup(handle, false);
  if (device && index) *index = device->index_;
  return bool(device);
}

}  // namespace media
}  // namespace zk

using namespace zk::media;

extern "C" {

UINT waveInGetNumDevs(void) { return UINT(ListSoundDevices().size()); }
UINT waveOutGetNumDevs(void) { return UINT(ListSoundDevices().size()); }

MMRESULT waveInGetDevCapsA(UINT_PTR id, LPWAVEINCAPSA caps, UINT size) {
  return Capabilities(true, id, caps, size);
}
MMRESULT waveOutGetDevCapsA(UINT_PTR id, LPWAVEOUTCAPSA caps, UINT size) {
  return Capabilities(false, id, caps, size);
}

MMRESULT waveInOpen(LPHWAVEIN phwi, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  return Open(true, phwi, id, format, callback, instance, flags);
}
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  return Open(false, phwo, id, format, callback, instance, flags);
}

MMRESULT waveInClose(HWAVEIN h) { return Close(true, h); }
MMRESULT waveOutClose(HWAVEOUT h) { return Close(false, h); }

MMRESULT waveInPrepareHeader(HWAVEIN h, LPWAVEHDR hdr, UINT size) { return Prepare(true, h, hdr, size); }
MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
  return Prepare(false, h, hdr, size);
}
MMRESULT waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR hdr, UINT size) {
  return Unprepare(true, h, hdr, size);
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
  return Unprepare(false, h, hdr, size);
}

MMRESULT waveInAddBuffer(HWAVEIN h, LPWAVEHDR hdr, UINT size) {
  auto device = Lookup(h, true);
  return device ? device->Queue(hdr, size) : MMSYSERR_INVALHANDLE;
}
MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
  auto device = Lookup(h, false);
  return device ? device->Queue(hdr, size) : MMSYSERR_INVALHANDLE;
}

// Buffers may be queued before this; they wait until the device runs.
MMRESULT waveInStart(HWAVEIN h) {
  auto device = Lookup(h, true);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->SetRunning(true);
  return MMSYSERR_NOERROR;
}
// A partly filled buffer is not handed back here; it stays queued until a new start or a reset.
MMRESULT waveInStop(HWAVEIN h) {
  auto device = Lookup(h, true);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->SetRunning(false);
  return MMSYSERR_NOERROR;
}
MMRESULT waveOutPause(HWAVEOUT h) {
  auto device = Lookup(h, false);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->SetRunning(false);
  return MMSYSERR_NOERROR;
}
MMRESULT waveOutRestart(HWAVEOUT h) {
  auto device = Lookup(h, false);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->SetRunning(true);
  return MMSYSERR_NOERROR;
}

// When this returns, the callbacks for the buffers it took from the queue have been made on this
// thread.
MMRESULT waveInReset(HWAVEIN h) {
  auto device = Lookup(h, true);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->Reset();
  return MMSYSERR_NOERROR;
}
MMRESULT waveOutReset(HWAVEOUT h) {
  auto device = Lookup(h, false);
  if (!device) return MMSYSERR_INVALHANDLE;
  device->Reset();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorTextA(MMRESULT code, LPSTR text, UINT length) {
  return ErrorText(code, text, length);
}
MMRESULT waveOutGetErrorTextA(MMRESULT code, LPSTR text, UINT length) {
  return ErrorText(code, text, length);
}
}
