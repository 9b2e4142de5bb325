// Console control events: SetConsoleCtrlHandler.
//
// A console program on Windows learns of Ctrl+C, Ctrl+Break, the closing of
// its console and the end of the session through handler routines that run
// on a thread of their own. Here the events are the signals SIGINT
// (CTRL_C_EVENT), SIGHUP (CTRL_CLOSE_EVENT) and SIGTERM
// (CTRL_SHUTDOWN_EVENT): the first handler added blocks them in the calling
// thread, and a watcher thread receives them and calls the handlers, the
// most recently added first, until one answers TRUE. When none does, the
// process ends with exit code 128 + the signal number, as the default
// action would end it. Add the first handler before the process starts
// other threads, so that they inherit the blocked signals.
#ifndef ZELK_PLATFORM_WINCONSOLE_H
#define ZELK_PLATFORM_WINCONSOLE_H

#include "platform/wintypes.h"

#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define CTRL_CLOSE_EVENT 2
#define CTRL_LOGOFF_EVENT 5
#define CTRL_SHUTDOWN_EVENT 6

typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD dwCtrlType);

extern "C" {

// Adds (bAdd TRUE) or removes the handler; FALSE for a null handler or when
// the watcher thread cannot start.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL bAdd);

}  // extern "C"

#endif
