// The binding records of SpeechMike: a dictation microphone on the media
// control driver "DictCtrl".
//
// The driver posts its button events to a window of a worker thread of the
// object's own; the worker keeps the button states and posts each event on
// to the object's notification window, which runs OnButton on the thread
// that made the object. Every object holds its own driver device, worker,
// button states and windows, so a second microphone object (or a first
// made again after one was destroyed) neither shares nor tears down the
// state of another; each registered object hears every event.
//
// The handlers use the device the object opened; DeviceID is written for
// the script to read, and a script that changes it cannot make the object
// close or light a device it does not hold.
#include <windows.h>

#include <string.h>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "platform/afxwin.h"
#include "platform/windictation.h"
#include "platform/winmm.h"

namespace {

const char kClass[] = "SpeechMike";
const char kWorkerClass[] = "SpeechMikeWnd";
constexpr int32_t kButtons = 7;
constexpr DWORD kStartUp = 5000;  // ms the worker has to make its window

struct ButtonEvent {
  WORD event;
  int32_t button;
  bool held;
};
// Each button's press and release; other events are no button's.
const ButtonEvent kEvents[] = {
    {2, 1, true},   {3, 1, false},
    {4, 0, true},   {5, 0, false},
    {20, 0, true},  {21, 0, false},
    {6, 2, true},   {7, 2, false},
    {8, 5, true},   {9, 5, false},
    {10, 6, true},  {11, 6, false},
    {12, 4, true},  {13, 4, false},
    {14, 3, true},  {15, 3, false},
};

// The light codes of the light numbers switched on; any other number
// switched on is code 0, and any number switched off is code 1, all lights
// off.
struct LightNumber {
  int32_t light;
  DWORD code;
};
const LightNumber kLights[] = {{10, 10}, {11, 11}, {12, 6}, {13, 8}, {14, 7}, {15, 9}};

DWORD LightCode(int32_t light, bool on) {
  if (!on) return 1;
  for (const LightNumber& known : kLights)
    if (known.light == light) return known.code;
  return 0;
}

class SpeechMikeObject;

class SpeechMikeNotice : public CWnd {
 public:
  explicit SpeechMikeNotice(SpeechMikeObject* owner) : Owner(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  SpeechMikeObject* Owner;
};

class SpeechMikeObject : public ZelkAss {
 public:
  explicit SpeechMikeObject(void* context) : Notice(this), Context(context) {}
  ~SpeechMikeObject() override { Close(); }

  // Opens the driver and starts the worker; false after the error is
  // reported, with nothing left open.
  bool Open();
  MCIDEVICEID Device() const { return DeviceID; }
  bool Held(int32_t button) const {
    return button >= 0 && button < kButtons && __atomic_load_n(&Buttons[button], __ATOMIC_ACQUIRE) != 0;
  }
  bool SetLight(DWORD code) {
    MCI_DICT_LIGHT_PARMS light = {0, code};
    return DeviceID && mciSendCommandA(DeviceID, MCI_DICT_SET_LIGHT, MCI_DICT_LIGHT,
                                       reinterpret_cast<DWORD_PTR>(&light)) == 0;
  }
  void RunOnButton(int32_t button, bool held);

 private:
  static DWORD WINAPI Work(LPVOID self);
  void Translate(WORD event);
  void EndWorker();
  void CloseDriver(bool report);
  void Close();

  SpeechMikeNotice Notice;
  void* Context;
  int32_t Buttons[kButtons] = {};
  MCIDEVICEID DeviceID = 0;
  HANDLE Started = 0;
  HANDLE Thread = 0;
  HWND Worker = 0;
  // The notification window's handle as the worker posts to it: set before
  // the worker starts and kept while it runs (a post after the window is
  // gone is dropped by the window system).
  HWND NoticeWindow = 0;
};

LRESULT SpeechMikeNotice::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER && Owner) {
    Owner->RunOnButton(static_cast<int32_t>(wParam), lParam != 0);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void SpeechMikeObject::RunOnButton(int32_t button, bool held) {
  Processor* processor = MediaProcessor(Context);
  Variable* object = GetZelkObject();
  if (!processor || !object) return;
  VarRegister args[2];
  args[0].GetVar() = static_cast<int>(button);
  args[1].GetVar().SetBool(held ? 1 : 0);
  VarRegister result;
  processor->SaveRegister();
  processor->RunMethod(result, "OnButton", args, 2, *object);
  processor->RestoreRegister();
  result.GetVar().Clear();
}

DWORD WINAPI SpeechMikeObject::Work(LPVOID self) {
  auto* mike = static_cast<SpeechMikeObject*>(self);
  WNDCLASSA type = {};
  type.lpfnWndProc = DefWindowProcA;
  type.hInstance = MediaModule();
  type.lpszClassName = kWorkerClass;
  RegisterClassA(&type);  // made by the first worker; later ones find it
  const HWND window = CreateWindowExA(0, kWorkerClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, MediaModule(), nullptr);
  if (!window) return 0;
  // Read by the constructor after the start-up event, and at the end by a
  // constructor that stopped waiting before the window was made.
  __atomic_store_n(&mike->Worker, window, __ATOMIC_RELEASE);
  SetEvent(mike->Started);
  MSG message;
  while (GetMessageA(&message, 0, 0, 0) > 0) {
    if (message.hwnd == window && message.message == MM_DICT_BUTTON) {
      mike->Translate(LOWORD(message.lParam));
      continue;
    }
    if (message.hwnd == window && message.message == WM_CLOSE) {
      DestroyWindow(window);
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

void SpeechMikeObject::Translate(WORD event) {
  for (const ButtonEvent& known : kEvents) {
    if (known.event != event) continue;
    __atomic_store_n(&Buttons[known.button], known.held ? 1 : 0, __ATOMIC_RELEASE);
    if (NoticeWindow) PostMessageA(NoticeWindow, WM_USER, static_cast<WPARAM>(known.button), known.held ? 1 : 0);
    return;
  }
}

bool SpeechMikeObject::Open() {
  // The notification window comes first, so that no event the driver
  // delivers right after the registration finds it missing.
  if (!Notice.CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "SpeechMikeCom", WS_POPUP, 0, 0, 0, 0, 0, 0)) {
    ZelkError(ERR_INNER_ERROR);
    return false;
  }
  NoticeWindow = Notice.m_hWnd;
  Started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!Started) {
    ZelkError(ERR_INNER_ERROR);
    return false;
  }
  MCI_OPEN_PARMSA open = {};
  open.lpstrDeviceType = "DictCtrl";
  if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, reinterpret_cast<DWORD_PTR>(&open)) != 0) {
    ZMM_ERROR_TEXT(ZMM_CANT_OPEN_DRIVER, kClass);
    return false;
  }
  DeviceID = open.wDeviceID;
  DWORD threadId = 0;
  Thread = CreateThread(nullptr, 0, Work, this, 0, &threadId);
  if (!Thread) {
    CloseDriver(false);
    ZelkError(ERR_INNER_ERROR);
    return false;
  }
  if (WaitForSingleObject(Started, kStartUp) != WAIT_OBJECT_0) {
    CloseDriver(false);
    ZelkError(ERR_INNER_ERROR);
    return false;
  }
  MCI_GENERIC_PARMS window = {DWORD_PTR(Worker)};
  if (mciSendCommandA(DeviceID, MCI_DICT_REGISTER, 0, reinterpret_cast<DWORD_PTR>(&window)) != 0) {
    ZMM_ERROR_TEXT(ZMM_CANT_OPEN_DRIVER, kClass);
    EndWorker();
    CloseDriver(false);
    return false;
  }
  return true;
}

// The worker destroys its own window and ends. One that never made its
// window has ended already, or ends when it fails to; one still making it
// after the constructor gave up is told as soon as the window is there.
void SpeechMikeObject::EndWorker() {
  if (Thread) {
    bool told = false;
    for (;;) {
      if (!told) {
        if (const HWND window = __atomic_load_n(&Worker, __ATOMIC_ACQUIRE)) {
          PostMessageA(window, WM_CLOSE, 0, 0);
          told = true;
        }
      }
      if (WaitForSingleObject(Thread, told ? INFINITE : 50) != WAIT_TIMEOUT) break;
    }
    CloseHandle(Thread);
  }
  Thread = 0;
  Worker = 0;
}

void SpeechMikeObject::CloseDriver(bool report) {
  if (!DeviceID) return;
  if (mciSendCommandA(DeviceID, MCI_CLOSE, 0, 0) != 0 && report) ZMM_ERROR_TEXT(ZMM_CANT_CLOSE_DRIVER, kClass);
  DeviceID = 0;
}

void SpeechMikeObject::Close() {
  if (DeviceID && Worker && mciSendCommandA(DeviceID, MCI_DICT_UNREGISTER, 0, 0) != 0)
    ZMM_ERROR_TEXT(ZMM_CANT_CLOSE_DRIVER, kClass);
  CloseDriver(true);
  if (Notice.m_hWnd) Notice.DestroyWindow();
  EndWorker();
  if (Started) CloseHandle(Started);
  Started = 0;
}

void NewSpeechMike(VarRegister&, VarRegister* args, int count, void* context) {
  SpeechMikeObject* mike = new SpeechMikeObject(context);
  VarRegister& self = Self(args, count);
  if (!JoinMediaObject(self, mike, context)) return;
  // A microphone that failed to open stays joined, closed, so that its
  // destruction has nothing to report.
  if (!mike->Open()) return;
  Variable& object = Designated(self);
  object(kClass, "DeviceID") = static_cast<int>(mike->Device());
}

void GetButtonState(VarRegister& result, VarRegister* args, int count, void*) {
  SpeechMikeObject* mike = ZMM_PARTNER(SpeechMikeObject, Self(args, count));
  if (!mike) return;
  SetBoolean(result, mike->Held(Designated(args[0]).GetLongNumb()));
}

void SetLight(VarRegister&, VarRegister* args, int count, void*) {
  SpeechMikeObject* mike = ZMM_PARTNER(SpeechMikeObject, Self(args, count));
  if (!mike) return;
  const DWORD code = LightCode(Designated(args[0]).GetLongNumb(), Designated(args[1]).GetLongNumb() != 0);
  if (!mike->SetLight(code)) ZelkError(ERR_INNER_ERROR);
}

const CFuncDef kRecords[] = {
    {NewSpeechMike, "SpeechMike::SpeechMike(void)"},
    {DestroyMediaObject, "SpeechMike::~SpeechMike(void)"},
    {GetButtonState, "SpeechMike::GetButtonState(int)"},
    {SetLight, "SpeechMike::SetLight(int, boolean)"},
};

}  // namespace

ZkBindingGroup SpeechMikeBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
