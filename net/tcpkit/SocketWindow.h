// SocketWindow: the hidden window of one socket object, through which the
// socket layer posts the object's events (0x465) and the answers of its
// asynchronous look-ups (0x466 hosts, 0x467 services).
//
// Each of the three messages reaches the owner's OnMessage as the code
// message - 1024 (101, 102, 103) with wParam and lParam unchanged; a timer
// (10, every 2000 ms) started at the first message reaches its OnTimer. The
// window is never shown and refuses to be restored from an icon.
//
// The socket object owns the window and releases it, which destroys it
// once; the object deletes itself after its final message, so that a socket
// object let go inside one of its own events leaves nothing behind that
// the message still uses. A window destroyed by other means (its thread
// ending) tells its owner and goes the same way.
#pragma once

#include <windows.h>

#include "platform/afxwin.h"

class SocketObject;

class SocketWindow : public CWnd {
 public:
  enum : UINT_PTR { TIMER_ID = 10 };
  enum : UINT { TIMER_PERIOD = 2000 };
  enum : UINT { WM_SOCKET_EVENT = 0x465, WM_HOST_LOOKUP = 0x466, WM_SERVICE_LOOKUP = 0x467 };
  enum : DWORD { STYLE = WS_POPUP | WS_BORDER | WS_SYSMENU };  // 0x80880000
  enum : int { WIDTH = 100, HEIGHT = 40 };

  static const char CLASS_NAME[];  // "ZELKTCPWINDOW"
  static const char TITLE[];       // "TCPIPWND"

  // Registers the class (once per executable) and creates the hidden
  // window; without a class or a window the object has no handle. A null
  // class name stands for CLASS_NAME.
  SocketWindow(SocketObject* owner, const char* className = nullptr);
  ~SocketWindow() override;

  // The owner is going: no more calls into it; the window is destroyed
  // and the object deleted after the window's final message (at once when
  // there is no window).
  void Release();
  const char* GetWindowClassName() const { return className; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  bool destroyed = false;     // destruction has begun; it happens once
  bool timerRunning = false;  // the window's timer has been started
  SocketObject* owner;        // not owned
  char className[256];
};
