// NetWnd: the hidden window of a connector, of the class "ZELKCOMMWINDOW".
//
// Peers find a connector by this window and send it the commands of the
// window protocol (message 0x465); the window also carries the socket
// events of the TCP channel, the one-second timer (10, 1000 ms) that
// measures the traffic rates and notices a lost peer, and the two messages
// by which another thread hands a debugger request or notification over.
//
// The window and its connector live and die together: the connector's
// destructor cuts the link (the window then closes itself within a second,
// the timer guaranteeing a message to notice it by), and a window destroyed
// first (its thread ending) destroys its connector. While a connector is
// linked, every message is handled inside a busy bracket (the processor's
// busy count and the connector's), after which a connector marked deleted
// is destroyed: never in the middle of a message that runs inside it.
//
// The window object owns itself and is deleted after its last message.
#pragma once

#include <stdint.h>

#include <windows.h>

#include "platform/afxwin.h"

class Connector;

class NetWnd : public CWnd {
 public:
  enum : UINT_PTR { TIMER_ID = 10 };
  enum : UINT { TIMER_PERIOD = 1000 };
  enum : DWORD { STYLE = WS_POPUP | WS_BORDER | WS_SYSMENU };  // 0x80880000
  enum : int { WIDTH = 100, HEIGHT = 40 };

  // Creates the hidden window titled so; on failure the window has no
  // handle (the error is reported).
  NetWnd(Connector* owner, const char* title);
  ~NetWnd() override;

  // The connector is going: no more calls into it.
  void ForgetConnector() { connector = nullptr; }
  Connector* GetConnector() const { return connector; }
  int IsReady() const { return ready; }

  static const char CLASS_NAME[];

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void Destroying();

  Connector* connector;   // the owner; null once it is gone
  int destroying = 0;     // destruction has begun
  int closePosted = 0;    // the window has posted itself WM_CLOSE
  int timerStarted = 0;   // the one-second timer runs
  char className[100];    // "ZELKCOMMWINDOW"
  int oldWindows = 0;     // the platform is outside the NT family
  int ready = 0;          // creation has finished (also after a failure)
};
