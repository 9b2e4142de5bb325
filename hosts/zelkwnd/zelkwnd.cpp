// The main window of the hosts: a class-library window object that is the
// main window of the thread that creates it.
#include "zelkwnd.h"

#include <new>

#include "platform/afxwin.h"
#include "platform/winresource.h"
#include "platform/zkpresent.h"

namespace {

// Untouched by any script: the service host finds the main window of a
// program by the first 10 characters.
const char kWindowClass[] = "ZELKWINDOWMAIN";

// The window object. It belongs to its ZelkMainWindow, never to itself:
// the window may be destroyed (by the user, by a script) while the host
// still holds the object.
class MainWnd : public CWnd {
 public:
  // Ends the application: the host's message loop returns and the host
  // exits with the code the script set. The window stays until the host
  // destroys it in its shut-down.
  void EndApplication() {
    Ending = true;
    PostQuitMessage(0);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ZELK_END_APPLICATION) {
      EndApplication();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

  // Closing the main window (its close box, Alt+F4, a WM_CLOSE posted by
  // the service host) ends the application instead of destroying the
  // window under the host.
  void OnClose() override { EndApplication(); }

  bool Ending = false;
};

bool RegisterMainClass(HINSTANCE instance, HICON icon) {
  WNDCLASSA existing;
  if (GetClassInfoA(instance, kWindowClass, &existing)) return true;
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorA(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = kWindowClass;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

struct ZelkMainWindow {
  MainWnd Window;
  Interpreter* Owner = nullptr;  // the interpreter it was created for
  Processor* Attached = nullptr; // the processor attached by SetProcessor
  int Batch = 0;
  int Console = 0;
  bool IconCarried = false;
};

extern "C" {

ZelkMainWindow* CreateMainWindows(HINSTANCE instance, const char* name, const char* iconName,
                                  Interpreter* interpreter) {
  // The icon is the module's group-icon resource of that name, when the
  // module carries one.
  bool carried = iconName && *iconName && FindResourceA((HMODULE)instance, iconName, RT_GROUP_ICON);
  HICON icon = carried ? LoadIconA(instance, iconName) : 0;
  if (!RegisterMainClass(instance, icon)) return nullptr;
  ZelkMainWindow* window = new (std::nothrow) ZelkMainWindow;
  if (!window) return nullptr;
  if (!window->Window.CreateEx(0, kWindowClass, name ? name : "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr)) {
    delete window;
    return nullptr;
  }
  window->Owner = interpreter;
  window->IconCarried = carried;
  if (icon) {
    window->Window.SendMessage(WM_SETICON, ICON_BIG, (LPARAM)icon);
    window->Window.SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)icon);
  }
  AfxSetMainWnd(&window->Window);
  return window;
}

void SetBatch(ZelkMainWindow* window, int flag) {
  if (!window) return;
  window->Batch = flag;
  // No user: the window stays hidden and nothing is put on a display, so
  // boxes take their answers unseen.
  ZkSetUnattended(flag ? TRUE : FALSE);
  if (flag) window->Window.ShowWindow(SW_HIDE);
}

void SetProcessor(ZelkMainWindow* window, Processor* processor) {
  if (window) window->Attached = processor;
}

void SetConsole(ZelkMainWindow* window, int flag) {
  if (window) window->Console = flag;
}

HWND GetMainWindowHandle(ZelkMainWindow* window) { return window ? window->Window.m_hWnd : 0; }

void DestroyMainWindows(ZelkMainWindow* window) {
  if (!window) return;
  // The loop is over: destroying the thread's main window must not leave
  // a quit message behind.
  if (AfxGetMainWnd() == &window->Window) AfxSetMainWnd(nullptr);
  if (window->Window.m_hWnd && IsWindow(window->Window.m_hWnd)) window->Window.DestroyWindow();
  delete window;
}

int IsMainWindowBatch(ZelkMainWindow* window) { return window ? window->Batch : 0; }
int HasMainWindowConsole(ZelkMainWindow* window) { return window ? window->Console : 0; }
Processor* GetMainWindowProcessor(ZelkMainWindow* window) { return window ? window->Attached : nullptr; }
int IsMainWindowIconCarried(ZelkMainWindow* window) { return window && window->IconCarried ? 1 : 0; }

}  // extern "C"
