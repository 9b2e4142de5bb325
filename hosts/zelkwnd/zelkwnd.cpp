// The headless main window of the hosts.
#include "zelkwnd.h"

#include <new>

struct ZelkMainWindow {
  HWND Handle = 0;
  Interpreter* Owner = nullptr;  // the interpreter it was created for
  Processor* Attached = nullptr; // the processor attached by SetProcessor
  int Batch = 0;
  int Console = 0;
};

namespace {

const char kWindowClass[] = "ZELKWINDOWMAIN";

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ZELK_END_APPLICATION:
      // The application ended: the host's message loop returns.
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

bool RegisterMainClass(HINSTANCE instance) {
  WNDCLASSA existing;
  if (GetClassInfoA(instance, kWindowClass, &existing)) return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

extern "C" {

ZelkMainWindow* CreateMainWindows(HINSTANCE instance, const char* name, const char* iconName,
                                  Interpreter* interpreter) {
  (void)iconName;  // a headless window shows no icon
  if (!RegisterMainClass(instance)) return nullptr;
  ZelkMainWindow* window = new (std::nothrow) ZelkMainWindow;
  if (!window) return nullptr;
  window->Handle = CreateWindowExA(0, kWindowClass, name ? name : "", 0, 0, 0, 0, 0, 0, 0, instance, nullptr);
  if (!window->Handle) {
    delete window;
    return nullptr;
  }
  window->Owner = interpreter;
  return window;
}

void SetBatch(ZelkMainWindow* window, int flag) {
  if (!window) return;
  window->Batch = flag;
  if (flag) ShowWindow(window->Handle, SW_HIDE);
}

void SetProcessor(ZelkMainWindow* window, Processor* processor) {
  if (window) window->Attached = processor;
}

void SetConsole(ZelkMainWindow* window, int flag) {
  if (window) window->Console = flag;
}

HWND GetMainWindowHandle(ZelkMainWindow* window) { return window ? window->Handle : 0; }

void DestroyMainWindows(ZelkMainWindow* window) {
  if (!window) return;
  if (window->Handle && IsWindow(window->Handle)) {
    // Destroying the window must not leave a quit message for a loop that
    // is already over.
    SetWindowLongPtrA(window->Handle, GWLP_WNDPROC, (LONG_PTR)DefWindowProcA);
    DestroyWindow(window->Handle);
  }
  delete window;
}

int IsMainWindowBatch(ZelkMainWindow* window) { return window ? window->Batch : 0; }
int HasMainWindowConsole(ZelkMainWindow* window) { return window ? window->Console : 0; }
Processor* GetMainWindowProcessor(ZelkMainWindow* window) { return window ? window->Attached : nullptr; }

}  // extern "C"
