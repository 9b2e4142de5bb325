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
// (ZELK_DISPLAY=headless, no DISPLAY), whatever its starter had. Only own
// processes are made here; the other types are named for the listing
// calls and refused by CreateServiceA.
#define SERVICE_KERNEL_DRIVER 0x00000001u
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002u
#define SERVICE_ADAPTER 0x00000004u
#define SERVICE_RECOGNIZER_DRIVER 0x00000008u
#define SERVICE_DRIVER 0x0000000Bu
#define SERVICE_WIN32_OWN_PROCESS 0x00000010u
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020u
#define SERVICE_WIN32 0x00000030u
#define SERVICE_INTERACTIVE_PROCESS 0x00000100u

// "Leave as it is" for the numbers and texts of ChangeServiceConfigA.
#define SERVICE_NO_CHANGE 0xFFFFFFFFu

// The states EnumServicesStatusA lists.
#define SERVICE_ACTIVE 0x1u
#define SERVICE_INACTIVE 0x2u
#define SERVICE_STATE_ALL 0x3u

// The information levels of ChangeServiceConfig2A.
#define SERVICE_CONFIG_DESCRIPTION 1u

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

// Access rights. Root and the owner of the Windows folder (the store's
// owner) get what they ask; anyone else only connects, enumerates and
// queries (the manager's lock status, a service's configuration, status
// and dependents), and asking for more is ERROR_ACCESS_DENIED. Each call
// needs its right on the handle it is given.
#define SC_MANAGER_ALL_ACCESS 0xF003Fu
#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_CREATE_SERVICE 0x0002u
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004u
#define SC_MANAGER_LOCK 0x0008u
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010u
#define SC_MANAGER_MODIFY_BOOT_CONFIG 0x0020u
#define SERVICE_QUERY_CONFIG 0x0001u
#define SERVICE_CHANGE_CONFIG 0x0002u
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008u
#define SERVICE_START 0x0010u
#define SERVICE_STOP 0x0020u
#define SERVICE_PAUSE_CONTINUE 0x0040u
#define SERVICE_INTERROGATE 0x0080u
#define SERVICE_USER_DEFINED_CONTROL 0x0100u
#define SERVICE_ALL_ACCESS 0xF01FFu
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000u
#endif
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
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124u
#endif
#define ERROR_SERVICE_DATABASE_LOCKED 1055u
#define ERROR_SERVICE_LOGON_FAILED 1069u
#define ERROR_INVALID_SERVICE_LOCK 1071u
#define ERROR_SERVICE_MARKED_FOR_DELETE 1072u
#define ERROR_SERVICE_EXISTS 1073u
#define ERROR_DUPLICATE_SERVICE_NAME 1078u
#ifndef RPC_S_SERVER_UNAVAILABLE
#define RPC_S_SERVER_UNAVAILABLE 1722u
#endif

typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

typedef uint32_t SC_LOCK;

typedef struct _QUERY_SERVICE_CONFIGA {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPSTR lpBinaryPathName;
  LPSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPSTR lpDependencies;
  LPSTR lpServiceStartName;
  LPSTR lpDisplayName;
} QUERY_SERVICE_CONFIGA, *LPQUERY_SERVICE_CONFIGA;

typedef struct _SERVICE_DESCRIPTIONA {
  LPSTR lpDescription;
} SERVICE_DESCRIPTIONA, *LPSERVICE_DESCRIPTIONA;

typedef struct _ENUM_SERVICE_STATUSA {
  LPSTR lpServiceName;
  LPSTR lpDisplayName;
  SERVICE_STATUS ServiceStatus;
} ENUM_SERVICE_STATUSA, *LPENUM_SERVICE_STATUSA;

typedef struct _QUERY_SERVICE_LOCK_STATUSA {
  DWORD fIsLocked;
  LPSTR lpLockOwner;
  DWORD dwLockDuration;
} QUERY_SERVICE_LOCK_STATUSA, *LPQUERY_SERVICE_LOCK_STATUSA;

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

// Only the local machine: a null or empty name, or the host name (without
// case, with or without "\\\\" before it); another machine is
// RPC_S_SERVER_UNAVAILABLE, another database ERROR_INVALID_NAME. The access
// is checked as said above (ERROR_ACCESS_DENIED).
SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
// Registers the service; the binary path is the program itself (no
// arguments and no shell: it is run as it stands). ERROR_SERVICE_EXISTS
// for a name already there, ERROR_INVALID_NAME for an empty name, one
// with '/' or '\' or longer than 256 characters, ERROR_INVALID_PARAMETER
// for a type other than SERVICE_WIN32_OWN_PROCESS (with or without
// SERVICE_INTERACTIVE_PROCESS; drivers too) or a start type beyond
// SERVICE_DISABLED, ERROR_DUPLICATE_SERVICE_NAME when the display name is
// another service's name or display name. The dependencies (a list of
// names, each ended by a zero, ended by one more) are kept. An account
// other than "LocalSystem" (with or without ".\\") is kept by name; its
// password is checked once by LogonUserA (a wrong one is
// ERROR_SERVICE_LOGON_FAILED) and is never stored. The load order group
// is not kept.
SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD type,
                                DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                                LPDWORD tagId, LPCSTR dependencies, LPCSTR account, LPCSTR password);
SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
BOOL WINAPI CloseServiceHandle(SC_HANDLE handle);
// Removes the service's entry. A running service is only marked: its entry
// goes with the first manager call that finds it stopped, and another
// DeleteService meanwhile is ERROR_SERVICE_MARKED_FOR_DELETE.
BOOL WINAPI DeleteService(SC_HANDLE service);
// Changes what is not SERVICE_NO_CHANGE (numbers) or null (texts); an
// account is checked as by CreateServiceA, an empty dependency list clears
// them. The load order group and the tag are not kept.
BOOL WINAPI ChangeServiceConfigA(SC_HANDLE service, DWORD type, DWORD startType, DWORD errorControl,
                                 LPCSTR binaryPath, LPCSTR loadOrderGroup, LPDWORD tagId, LPCSTR dependencies,
                                 LPCSTR account, LPCSTR password, LPCSTR displayName);
// The configuration in the caller's buffer, its texts after the record.
// A buffer too small (or none) is ERROR_INSUFFICIENT_BUFFER with the size
// needed in *needed. The account is "LocalSystem" when none is kept.
BOOL WINAPI QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config, DWORD size, LPDWORD needed);
// Level SERVICE_CONFIG_DESCRIPTION only (else ERROR_INVALID_LEVEL); a null
// description leaves it, an empty one removes it.
BOOL WINAPI ChangeServiceConfig2A(SC_HANDLE service, DWORD level, LPVOID info);
// Lists the services of the types and states asked for, sorted by name
// without case, as many as the buffer holds from *resume on; ERROR_MORE_DATA
// with the bytes the rest needs in *needed and *resume where to go on.
BOOL WINAPI EnumServicesStatusA(SC_HANDLE manager, DWORD types, DWORD states, LPENUM_SERVICE_STATUSA services,
                                DWORD size, LPDWORD needed, LPDWORD count, LPDWORD resume);
// The database lock: a lock file in the Windows folder held by one process
// at a time (ERROR_SERVICE_DATABASE_LOCKED while another holds it), freed
// by UnlockServiceDatabase or when the holder ends.
SC_LOCK WINAPI LockServiceDatabase(SC_HANDLE manager);
BOOL WINAPI UnlockServiceDatabase(SC_LOCK lock);
// Whether the database is locked, by whom (the holder's user name) and
// for how many seconds; sized as QueryServiceConfigA.
BOOL WINAPI QueryServiceLockStatusA(SC_HANDLE manager, LPQUERY_SERVICE_LOCK_STATUSA status, DWORD size,
                                    LPDWORD needed);
// Starts the program as a daemon and returns once its dispatcher listens
// (at most $ZELK_SERVICE_START_WAIT_MS milliseconds, 30000 by default:
// ERROR_SERVICE_REQUEST_TIMEOUT). ERROR_SERVICE_ALREADY_RUNNING,
// ERROR_SERVICE_DISABLED, ERROR_FILE_NOT_FOUND when the program cannot
// be run, ERROR_PROCESS_ABORTED when it ended before its dispatcher ran.
// The arguments are not passed on. A service without an account (the
// system's) runs as its starter; one with an account runs as that user,
// which takes root when the user is another (else
// ERROR_SERVICE_LOGON_FAILED, as for an account that is no user here).
BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
// Sends the control and fills the status as the service reports it after
// its handler returned. ERROR_SERVICE_NOT_ACTIVE when the service does not
// run; ERROR_INVALID_PARAMETER for SERVICE_CONTROL_SHUTDOWN, which only
// the system sends.
BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
// The running service's status, or SERVICE_STOPPED with no controls. Right
// after a start, until the program reports, SERVICE_START_PENDING with
// checkpoint 0 and a wait hint of 2000 ms.
BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);

#ifdef __cplusplus
}
#endif
