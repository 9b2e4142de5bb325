/*
 * Moves driver completions from the driver's thread to the window's thread: WaveCallback finds the
 * device from its instance data, the derived class may call Notify, and the posted header reaches
 * OnCompletion through WindowProc. Only the header's address travels, so the buffer must outlive
 * the message.
 */
#include "WaveDevice.h"

#include <string>

#include "MediaFrame.h"

LPCSTR WaveNotifyClass() {
  // The static string keeps the registered name alive for the pointer returned here.
  static const std::string name = AfxRegisterWndClass(0, 0, 0, 0);
  return name.c_str();
}

LRESULT WaveNotifyWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER && Owner) {
    Owner->OnCompletion(reinterpret_cast<WAVEHDR*>(static_cast<uintptr_t>(lParam)));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

WaveDevice::WaveDevice(const WaveFormatRecord& format, int32_t deviceNumber, void* context)
    : Window(this), FormatRecord(format), DeviceNumber(deviceNumber), Device(0), Playing(0), Context(context) {
  if (!Window.CreateEx(0, WaveNotifyClass(), "", WS_POPUP, 0, 0, 0, 0, 0, 0)) ZelkError(ERR_INNER_ERROR);
}

WaveDevice::~WaveDevice() {
  if (Window.m_hWnd) Window.DestroyWindow();
}

void WaveDevice::SetFormat(const WaveFormatRecord& format) {
  // Stored before the device is reopened, so that the derived Open finds the new format in
  // FormatRecord.
  FormatRecord = format;
  Close();
  Open();
}

Processor* WaveDevice::OwnerProcessor() const { return MediaProcessor(Context); }

void WaveDevice::WaveCallback(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR) {
  auto* device = reinterpret_cast<WaveDevice*>(instance);
  if (device) device->OnDriverNotice(message, reinterpret_cast<WAVEHDR*>(first));
}

void WaveDevice::Notify(WAVEHDR* header) {
  if (Window.m_hWnd) PostMessageA(Window.m_hWnd, WM_USER, 0, static_cast<LPARAM>(reinterpret_cast<uintptr_t>(header)));
}

std::unique_ptr<WaveBuffer> WaveDevice::MakeBuffer(size_t size) {
  std::unique_ptr<WaveBuffer> buffer(new WaveBuffer);
  memset(&buffer->Header, 0, sizeof buffer->Header);
  buffer->Data.assign(size, 0);
  // A block of size 0 has no storage to point at, so its header gets a null lpData and length 0.
  buffer->Header.lpData = buffer->Data.empty() ? nullptr : buffer->Data.data();
  buffer->Header.dwBufferLength = static_cast<DWORD>(size);
  return buffer;
}
