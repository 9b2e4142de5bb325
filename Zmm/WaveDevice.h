// The base that AudioIn and AudioOut share: the device's format record, its
// number (-1 for the wave mapper), its handle, the list of buffers handed to
// the driver, and a hidden notification window that brings the driver's
// completion notices onto the thread that built the object.
//
// The driver calls back on a thread of its own, where no other wave call is
// allowed; the callback only records what it must and posts WM_USER with the
// header's address to the window. The window's procedure then runs the
// completion handler on the creating thread, when that thread dispatches its
// messages. Destroying the object destroys the window, and with it every
// notice still queued for it.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "WaveFormatRecord.h"
#include "ZelkJoin.h"
#include "platform/afxwin.h"

class Processor;
class WaveDevice;

// One buffer of the list: the header the driver sees and the data block its
// lpData points at. Entries are held by pointer, so a header keeps its
// address while the driver holds it.
struct WaveBuffer {
  WAVEHDR Header;
  std::vector<char> Data;
};

class WaveNotifyWindow : public CWnd {
 public:
  explicit WaveNotifyWindow(WaveDevice* owner) : Owner(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  WaveDevice* Owner;
};

class WaveDevice : public ZelkAss {
 public:
  // The window is made here, on the creating thread; a failure reports core
  // error 2. The device is opened by the derived constructor.
  WaveDevice(const WaveFormatRecord& format, int32_t deviceNumber, void* context);
  ~WaveDevice() override;

  virtual void Open() = 0;
  virtual void Close() = 0;
  // On the window's thread, with the header the driver returned.
  virtual void OnCompletion(WAVEHDR* header) = 0;
  // On the driver's thread, with the driver's message and header.
  virtual void OnDriverNotice(UINT message, WAVEHDR* header) = 0;

  const WaveFormatRecord& Format() const { return FormatRecord; }
  // Takes the format, then closes and opens the device again with it.
  void SetFormat(const WaveFormatRecord& format);
  HANDLE Handle() const { return Device; }
  Processor* OwnerProcessor() const;

 protected:
  // The callback function handed to waveInOpen and waveOutOpen, with the
  // object as its instance data.
  static void WaveCallback(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR second);
  UINT DeviceID() const { return DeviceNumber < 0 ? WAVE_MAPPER : static_cast<UINT>(DeviceNumber); }
  // Posts the header to the notification window.
  void Notify(WAVEHDR* header);
  // A new entry of `size` bytes (zero-filled) whose header points at its data.
  static std::unique_ptr<WaveBuffer> MakeBuffer(size_t size);

  WaveNotifyWindow Window;
  WaveFormatRecord FormatRecord;
  int32_t DeviceNumber;
  std::deque<std::unique_ptr<WaveBuffer>> Buffers;
  HANDLE Device;
  int32_t Playing;

 private:
  void* Context;
};

// The window class of the notification windows, registered once.
LPCSTR WaveNotifyClass();
