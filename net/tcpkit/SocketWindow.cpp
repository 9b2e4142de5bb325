// The hidden window of a socket object (SocketWindow.h).
#include "SocketWindow.h"

#include <string.h>

#include "SocketErrors.h"
#include "SocketObject.h"

const char SocketWindow::CLASS_NAME[] = "ZELKTCPWINDOW";
const char SocketWindow::TITLE[] = "TCPIPWND";

namespace {

// The class belongs to the executable, as every window class of the
// extensions does; the messages go straight to the class library's
// procedure, which hands them to the object that made the window.
bool RegisterSocketClass(const char* name) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA known = {};
  if (GetClassInfoA(instance, name, &known)) return true;
  WNDCLASSA type = {};
  type.style = CS_DBLCLKS;
  type.lpfnWndProc = AfxWndProc;
  type.hInstance = instance;
  type.hIcon = LoadIconA(SocketModule(), "ZK_TCP_ICON");
  type.hCursor = LoadCursorA(0, IDC_ARROW);
  type.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  type.lpszClassName = name;
  return RegisterClassA(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

SocketWindow::SocketWindow(SocketObject* owner, const char* name) : owner(owner) {
  strncpy(className, name ? name : CLASS_NAME, sizeof className - 1);
  className[sizeof className - 1] = '\0';
  if (!RegisterSocketClass(className)) return;
  if (CreateEx(0, className, TITLE, STYLE, 0, 0, WIDTH, HEIGHT, 0, 0)) {
    ::SetWindowTextA(m_hWnd, TITLE);
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

SocketWindow::~SocketWindow() {
  owner = nullptr;
  if (m_hWnd && !destroyed) {
    destroyed = true;
    ::DestroyWindow(m_hWnd);
  }
}

void SocketWindow::Release() {
  owner = nullptr;
  if (m_hWnd && !destroyed) {
    ::DestroyWindow(m_hWnd);  // PostNcDestroy deletes the object
    return;
  }
  delete this;
}

void SocketWindow::PostNcDestroy() {
  if (destroyed) return;  // the destructor destroys the window; it deletes nothing
  destroyed = true;
  if (owner) owner->ForgetWindow();
  delete this;
}

LRESULT SocketWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!timerRunning && m_hWnd && message != WM_DESTROY && message != WM_NCDESTROY) {
    timerRunning = true;
    SetTimer(TIMER_ID, TIMER_PERIOD);
  }
  switch (message) {
    case WM_DESTROY:
      if (timerRunning) {
        KillTimer(TIMER_ID);
        timerRunning = false;
      }
      return DefWindowProc(message, wParam, lParam);
    case WM_QUERYOPEN: return 0;
    case WM_TIMER:
      if (owner) owner->OnTimer();
      return lParam;
    case WM_SOCKET_EVENT:
    case WM_HOST_LOOKUP:
    case WM_SERVICE_LOOKUP: return owner ? owner->Dispatch(message - 1024, wParam, lParam) : 0;
    default: return DefWindowProc(message, wParam, lParam);
  }
}
