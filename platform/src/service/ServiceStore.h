// Layer-internal: what the manager calls share about handles and the
// services' entries in the registry store.
//
// An SC_HANDLE names the manager (an empty service name) or one service,
// with the access it was opened for; every call says which right it needs
// and is refused with ERROR_ACCESS_DENIED without it. A service's entry is
// the key "SYSTEM\CurrentControlSet\Services\<name>" under
// HKEY_LOCAL_MACHINE; a value DeleteFlag marks an entry that DeleteService
// could not remove because the service ran, and the entry goes as soon as
// a call finds the service stopped.
#pragma once

#include <string>

#include "platform/winreg.h"
#include "platform/winsvc.h"

namespace zk::service {

struct Entry {
  std::string Service;  // empty for the manager
  DWORD Access = 0;
};

SC_HANDLE NewHandle(const std::string& service, DWORD access);
// The entry of a handle of the wanted kind that holds `needed`; false with
// ERROR_INVALID_HANDLE or ERROR_ACCESS_DENIED.
bool Lookup(SC_HANDLE handle, bool service, DWORD needed, Entry* entry);
bool ForgetHandle(SC_HANDLE handle);

// Whether this process may change services: root, or the owner of the
// Windows folder, which holds the store.
bool MayChange();
// The rights someone who may not change services can have.
constexpr DWORD kManagerReadAccess = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kServiceReadAccess =
    SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE | READ_CONTROL;

// Whether a machine name names this one: null, empty, or the host name
// without case, "\\" before it or not.
bool IsLocalMachine(const char* machine);

extern const char kServicesKey[];
std::string KeyOf(const std::string& service);
// The service's key opened for reading; 0 with ERROR_SERVICE_DOES_NOT_EXIST
// (also for an entry marked for deletion whose service has stopped, which
// is removed on the way) or the store's error.
HKEY OpenServiceKey(const std::string& service);
bool ReadText(HKEY key, const char* value, std::string* text);
DWORD ReadNumber(HKEY key, const char* value, DWORD fallback);
// The names of a REG_MULTI_SZ value, each followed by a zero; empty when
// there is none.
std::string ReadList(HKEY key, const char* value);
// The length of a list of zero-ended names ended by one more zero, with
// its last zero.
size_t ListLength(const char* list);

// Whether the service runs: its dispatcher answers with a state other
// than SERVICE_STOPPED.
bool Running(const std::string& service);
// The status the service reports, or SERVICE_STOPPED with the entry's
// type when it does not run.
SERVICE_STATUS CurrentStatus(const std::string& service);

// The service whose name or display name is `name`, other than `except`;
// empty when none.
std::string ServiceNamed(const std::string& name, const std::string& except);

// An account as the store keeps it: empty for the system account (null,
// empty, "LocalSystem" or ".\LocalSystem"), else the name, once its password
// passed LogonUserA. False with ERROR_SERVICE_LOGON_FAILED for a password
// the logon refuses, or the logon's own error for anything else.
bool CheckedAccount(const char* account, const char* password, std::string* kept);

bool Fail(DWORD code);

}  // namespace zk::service
