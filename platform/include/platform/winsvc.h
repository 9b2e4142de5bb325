// Services: the dispatcher, control handler and status calls a service
// program makes, and the manager calls a tool makes to install, start,
// control and query one.
//
// A service is an entry of the registry store under HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\<name>" (ImagePath, DisplayName,
// Type, Start), so it lives in the Windows folder with the rest of the
// store. There is no manager process: StartServiceA itself starts the
// program as a daemon (its own session, standard input the null device,
// standard output and error appended to "<name>.out" in the run folder),
// and the program's dispatcher listens on a socket of its own in that
// folder, "<name>.sock", through which ControlService and
// QueryServiceStatus reach the control handler. The run folder is
// $ZELK_SVC_RUNDIR when set (tests), else "zelk-svc" under
// $XDG_RUNTIME_DIR, else /tmp/zelk-svc-<uid>; it is made 0700 and refused
// when it is a link, another user's or open to anyone else, and a peer of
// another user is refused on the socket. In file names a service name is
// lower-cased and every byte other than a letter or digit becomes %XX, so
// names that differ only in case meet at one socket, as they name one
// service.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t SC_HANDLE;
typedef uint32_t SERVICE_STATUS_HANDLE;

// Service types. A service that is not interactive runs without a display
// (ZELK_DISPLAY=headless, no DISPLAY), whatever its starter had.
#define SERVICE_WIN32_OWN_PROCESS 0x00000010u
#define SERVICE_INTERACTIVE_PROCESS 0x00000100u

// Start types.
#define SERVICE_BOOT_START 0u
#define SERVICE_SYSTEM_START 1u
#define SERVICE_AUTO_START 2u
#define SERVICE_DEMAND_START 3u
#define SERVICE_DISABLED 4u

#define SERVICE_ERROR_IGNORE 0u
#define SERVICE_ERROR_NORMAL 1u

// States.
#define SERVICE_STOPPED 1u
#define SERVICE_START_PENDING 2u
#define SERVICE_STOP_PENDING 3u
#define SERVICE_RUNNING 4u
#define SERVICE_CONTINUE_PENDING 5u
#define SERVICE_PAUSE_PENDING 6u
#define SERVICE_PAUSED 7u

// Controls, and the bits of the controls a service accepts.
#define SERVICE_CONTROL_STOP 1u
#define SERVICE_CONTROL_PAUSE 2u
#define SERVICE_CONTROL_CONTINUE 3u
#define SERVICE_CONTROL_INTERROGATE 4u
#define SERVICE_CONTROL_SHUTDOWN 5u
#define SERVICE_ACCEPT_STOP 0x1u
#define SERVICE_ACCEPT_PAUSE_CONTINUE 0x2u
#define SERVICE_ACCEPT_SHUTDOWN 0x4u

// Access rights: taken and not checked (the run folder is the user's own).
#define SC_MANAGER_ALL_ACCESS 0xF003Fu
#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_CREATE_SERVICE 0x0002u
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_START 0x0010u
#define SERVICE_STOP 0x0020u
#define SERVICE_PAUSE_CONTINUE 0x0040u
#define SERVICE_ALL_ACCESS 0xF01FFu
#ifndef DELETE
#define DELETE 0x00010000u
#endif

#define ERROR_INVALID_SERVICE_CONTROL 1052u
#define ERROR_SERVICE_REQUEST_TIMEOUT 1053u
#define ERROR_SERVICE_ALREADY_RUNNING 1056u
#define ERROR_SERVICE_DISABLED 1058u
#define ERROR_SERVICE_DOES_NOT_EXIST 1060u
#define ERROR_SERVICE_CANNOT_ACCEPT_CTRL 1061u
#define ERROR_SERVICE_NOT_ACTIVE 1062u
#define ERROR_FAILED_SERVICE_CONTROLLER_CONNECT 1063u
#define ERROR_PROCESS_ABORTED 1067u
#define ERROR_SERVICE_EXISTS 1073u

typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

typedef void(WINAPI* LPSERVICE_MAIN_FUNCTIONA)(DWORD argc, LPSTR* argv);
typedef void(WINAPI* LPHANDLER_FUNCTION)(DWORD control);

typedef struct _SERVICE_TABLE_ENTRYA {
  LPSTR lpServiceName;
  LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
} SERVICE_TABLE_ENTRYA, *LPSERVICE_TABLE_ENTRYA;

// ---- the service program

// Runs the service: its main function on a thread of its own with the
// service name as the one argument, the control handler on this thread.
// Returns TRUE once the service has reported SERVICE_STOPPED. A program
// not started by StartServiceA fails at once with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT. The table's first entry is the
// service (one service per process).
BOOL WINAPI StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table);
// The status handle of the running service; 0 with
// ERROR_SERVICE_DOES_NOT_EXIST for another name, or with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT outside a dispatcher.
SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerA(LPCSTR name, LPHANDLER_FUNCTION handler);
// The status the manager calls see from now on. A control is passed to
// the handler only when the status accepts it (interrogate always);
// otherwise the caller gets ERROR_INVALID_SERVICE_CONTROL, or
// ERROR_SERVICE_CANNOT_ACCEPT_CTRL while nothing is accepted in a pending
// state. SERVICE_STOPPED lets the dispatcher return.
BOOL WINAPI SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status);

// ---- the manager

// Only the local machine (null or empty name) and the active database.
SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
// Registers the service; the binary path is the program itself (no
// arguments and no shell: it is run as it stands). ERROR_SERVICE_EXISTS
// for a name already there, ERROR_INVALID_NAME for an empty name, one
// with '/' or '\' or longer than 256 characters, ERROR_INVALID_PARAMETER
// for a type other than SERVICE_WIN32_OWN_PROCESS (with or without
// SERVICE_INTERACTIVE_PROCESS) or a start type beyond SERVICE_DISABLED.
// Account, dependencies and load order are not kept (a service runs as
// the user who starts it).
SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD type,
                                DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                                LPDWORD tagId, LPCSTR dependencies, LPCSTR account, LPCSTR password);
SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
BOOL WINAPI CloseServiceHandle(SC_HANDLE handle);
// Removes the service's entry; a running service runs on until it stops.
BOOL WINAPI DeleteService(SC_HANDLE service);
// Starts the program as a daemon and returns once its dispatcher listens
// (at most $ZELK_SERVICE_START_WAIT_MS milliseconds, 30000 by default:
// ERROR_SERVICE_REQUEST_TIMEOUT). ERROR_SERVICE_ALREADY_RUNNING,
// ERROR_SERVICE_DISABLED, ERROR_FILE_NOT_FOUND when the program cannot
// be run, ERROR_PROCESS_ABORTED when it ended before its dispatcher ran.
// The arguments are not passed on.
BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
// Sends the control and fills the status as the service reports it after
// its handler returned. ERROR_SERVICE_NOT_ACTIVE when the service does not
// run; ERROR_INVALID_PARAMETER for SERVICE_CONTROL_SHUTDOWN, which only
// the system sends.
BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
// The running service's status, or SERVICE_STOPPED with no controls.
BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);

#ifdef __cplusplus
}
#endif
