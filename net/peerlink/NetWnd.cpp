// The connector's hidden window (NetWnd.h).
#include "NetWnd.h"

#include <stdio.h>
#include <string.h>

#include "Connector.h"
#include "Processor.h"
#include "ZVConnect.h"
#include "platform/winlocalmessages.h"
#include "platform/winversion.h"

const char NetWnd::CLASS_NAME[] = "ZELKCOMMWINDOW";

namespace {

// The class library's idle message, which keeps its idle processing going
// on platforms whose message loops would not.
const UINT kKickIdle = 0x036A;

// Windows of the class take the messages straight to the class library's
// procedure, which hands them to the object that created the window.
bool RegisterConnectorClass(HINSTANCE instance) {
  WNDCLASSA known = {};
  if (GetClassInfoA(instance, NetWnd::CLASS_NAME, &known)) return true;
  // A request carried over from another thread names its done flag and
  // values by address: the message must never come from another process.
  ZkKeepMessageInProcess(WM_CONNECTOR_RUN);
  WNDCLASSA type = {};
  type.style = CS_DBLCLKS;
  type.lpfnWndProc = AfxWndProc;
  type.hInstance = instance;
  type.hIcon = LoadIconA(ConnectorModule(), "ZK_CONN_ICON");
  type.hCursor = LoadCursorA(0, IDC_ARROW);
  type.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  type.lpszClassName = NetWnd::CLASS_NAME;
  return RegisterClassA(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void ReportWindowError(int code) {
  char text[48];
  snprintf(text, sizeof text, "WINAPI Error # %d", (int)GetLastError());
  NCDLLError(code, text);
}

}  // namespace

NetWnd::NetWnd(Connector* owner, const char* title) : connector(owner) {
  strncpy(className, CLASS_NAME, sizeof className);
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  oldWindows = GetVersionExA(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT;
  if (!RegisterConnectorClass(GetAppInstance())) {
    ReportWindowError(CANT_REGISTER_SOCKET_WINDOW_CLASS);
  } else if (!CreateEx(0, className, title, STYLE, 0, 0, WIDTH, HEIGHT, 0, 0)) {
    ReportWindowError(CANT_OPEN_SOCKET_WINDOW);
  } else {
    ::SetWindowTextA(m_hWnd, title);
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
  ready = 1;
}

NetWnd::~NetWnd() {
  // Reached only when the window was never made or PostNcDestroy did not
  // run (a failed creation): a window left over is destroyed first.
  if (m_hWnd && !destroying) {
    destroying = 1;
    ::DestroyWindow(m_hWnd);
  }
  if (Connector* owner = connector) {
    connector = nullptr;
    owner->ForgetWindow();
    delete owner;
  }
}

void NetWnd::PostNcDestroy() { delete this; }

LRESULT NetWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!timerStarted && m_hWnd) {
    timerStarted = 1;
    SetTimer(TIMER_ID, TIMER_PERIOD);
  }
  if (!ready) return DefWindowProc(message, wParam, lParam);
  if (!connector) {
    // The connector is gone: the window closes itself at the next message.
    if (message == WM_DESTROY || message == WM_NCDESTROY || message == WM_CLOSE) {
      if (message == WM_DESTROY && timerStarted) KillTimer(TIMER_ID);
      if (message == WM_CLOSE) {
        destroying = 1;
        ::DestroyWindow(m_hWnd);
        return 0;
      }
      return DefWindowProc(message, wParam, lParam);
    }
    if (!closePosted) {
      closePosted = 1;
      PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
    return DefWindowProc(message, wParam, lParam);
  }
  Processor* processor = CallingProcessor();
  if (processor) processor->SetBusy();
  Connector* owner = connector;
  owner->SetBusy();
  LRESULT result = Dispatch(message, wParam, lParam);
  // The window may have lost its connector while handling (WM_DESTROY).
  if (connector == owner) {
    owner->ResetBusy();
    if (owner->IsDeleted()) owner->Delete();
  }
  if (processor) processor->ResetBusy();
  if (oldWindows && message != kKickIdle && m_hWnd && IsWindow(m_hWnd)) PostMessageA(m_hWnd, kKickIdle, 0, 0);
  return result;
}

LRESULT NetWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT own = 0;
  if (connector->OwnWindowMessage(message, wParam, lParam, own)) return own;
  switch (message) {
    case WM_CONNECTOR:
      return connector->MessageProc((unsigned)wParam, (unsigned long)lParam);
    case WM_CONNECTOR_RECEIVE:
      connector->ReceiveNotify();
      return 1;
    case WM_CONNECTOR_SOCKET:
      return connector->MessageProc(CMD_SOCKET_EVENT, (unsigned long)lParam);
    case DirectLinkGate::WM_CONNECTOR_OPENING:
      connector->OnOpeningEvent((SOCKET)wParam, (unsigned long)lParam);
      return 0;
    case WM_CONNECTOR_LOOKUP:
      return connector->MessageProc(CMD_LOOKUP_REPLY, (unsigned long)lParam);
    case WM_CONNECTOR_RUN: {
      // Another thread of this process waits for the done flag, not for
      // the send: it is released at once, and the flag says when the
      // request has been answered.
      int* done = reinterpret_cast<int*>(wParam);
      Variable** values = reinterpret_cast<Variable**>(lParam);
      if (InSendMessage()) ReplyMessage(1);
      if (Processor* processor = CallingProcessor()) processor->ResetRequestToInterrupt();
      if (values && values[0] && values[1]) connector->ProcessQuery(*values[0], *values[1]);
      if (done) *reinterpret_cast<volatile int*>(done) = 1;
      return 1;
    }
    case WM_CONNECTOR_NOTIFY:
      connector->ReceiveNotify((int)lParam);
      return 1;
    case WM_TIMER:
      if (wParam == TIMER_ID) {
        connector->OnTimer();
        connector->CheckContact();
        return 0;
      }
      break;
    case WM_QUERYOPEN:
      return 0;
    case WM_CLOSE:
      destroying = 1;
      ::DestroyWindow(m_hWnd);
      return 0;
    case WM_DESTROY:
      Destroying();
      return 0;
    default:
      break;
  }
  return DefWindowProc(message, wParam, lParam);
}

void NetWnd::Destroying() {
  destroying = 1;
  if (timerStarted) KillTimer(TIMER_ID);
  Connector* owner = connector;
  if (!owner || owner->GetLocalWnd() != this) return;
  if (owner->IsConnection()) owner->ConnectionLost();
  connector = nullptr;
  owner->ForgetWindow();
  owner->ResetBusy();
  delete owner;
}
