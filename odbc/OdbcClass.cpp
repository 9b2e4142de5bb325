// The script class Odbc: one ODBC environment, its data-source and driver
// lists, and the installer requests that add, configure and remove data
// sources.
#include <string.h>

#include "OdbcConnection.h"
#include "OdbcEnvironment.h"
#include "OdbcInstaller.h"
#include "SqlBindings.h"
#include "SqlFrame.h"

namespace {

const char kClass[] = "Odbc";

// The object itself travels as the last register, after the script's arguments, and count includes
// it. AddDataSource with two strings arrives with count 3 and the object in args[2]; with a window
// as well, count is 4, the window is args[2] and the object args[3].
inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// Handlers that get null from here return at once and leave their result register untouched.
OdbcEnvironment* EnvironmentOf(VarRegister* args, int count) {
  return PartnerOf<OdbcEnvironment>(Self(args, count), kClass);
}

// Joins a new environment to the object being constructed.
void JoinNewEnvironment(VarRegister& self, void* context) {
  if (!ObjectOf(self)) {
    ReportCoreError(40);
    return;
  }
  OdbcEnvironment* environment = OdbcEnvironment::Create();
  // Without an environment the script object stays without a partner, and nothing is joined.
  if (!environment) return;
  environment->Join(&self.GetVar(), context);
}

void NewOdbc(VarRegister&, VarRegister* args, int count, void* context) {
  JoinNewEnvironment(Self(args, count), context);
}

// A copy gets an environment of its own; nothing of the source is copied.
void CopyOdbc(VarRegister&, VarRegister* args, int count, void* context) {
  JoinNewEnvironment(Self(args, count), context);
}

void DeleteOdbc(VarRegister&, VarRegister* args, int count, void*) {
  ZObject* object = ObjectOf(Self(args, count));
  if (!object) {
    ReportCoreError(40);
    return;
  }
  // The cast also yields null for an object that has no partner, for instance after a constructor
  // that could not create its environment; there is nothing to release then.
  OdbcEnvironment* environment = dynamic_cast<OdbcEnvironment*>(PartnerOfObject(object));
  if (!environment) return;
  // The joint goes first: the environment may live on while connections still count on it, and it
  // must not stay tied to a script object that is being destroyed.
  environment->BreakJoint();
  environment->RequestDelete();
}

void IsValid(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcEnvironment* environment = EnvironmentOf(args, count);
  if (!environment) return;
  ReturnBool(result, environment->valid != 0);
}

// The three list handlers differ just in direction, the fetch code that starts the enumeration:
// all sources, system sources or user sources.
void ListDataSources(VarRegister& result, VarRegister* args, int count, void* context, SQLUSMALLINT direction) {
  OdbcEnvironment* environment = EnvironmentOf(args, count);
  if (!environment) return;
  Variable list;
  environment->DataSources(list, direction, context);
  // When DataSources leaves something other than a vector, the result stays unset. The Clear below
  // runs on both paths, so a list that was not moved is given up as well.
  if (list.GetType() & ZV_VECTOR) ResultValue(result).Move(list);
  list.Clear();
}

void GetDataSourcesList(VarRegister& result, VarRegister* args, int count, void* context) {
  ListDataSources(result, args, count, context, SQL_FETCH_FIRST);
}
void GetSysDataSourcesList(VarRegister& result, VarRegister* args, int count, void* context) {
  ListDataSources(result, args, count, context, SQL_FETCH_FIRST_SYSTEM);
}
void GetUserDataSourcesList(VarRegister& result, VarRegister* args, int count, void* context) {
  ListDataSources(result, args, count, context, SQL_FETCH_FIRST_USER);
}

void GetDriversList(VarRegister& result, VarRegister* args, int count, void* context) {
  OdbcEnvironment* environment = EnvironmentOf(args, count);
  if (!environment) return;
  Variable list;
  environment->Drivers(list, context);
  ResultValue(result).Move(list);
  list.Clear();
}

// The driver manager's version text, read on a connection handle of its
// own; empty when it cannot be read (error 6 reported).
bool DriverManagerVersion(OdbcEnvironment* environment, char* text, size_t size) {
  text[0] = 0;
  OdbcConnection* probe = OdbcConnection::Create(environment);
  if (!probe) return false;
  SQLSMALLINT length = 0;
  // The driver manager itself answers SQL_ODBC_VER, so a handle that was never connected is
  // enough. Comparing with 1 matters because CheckRetCode answers -1 for "no data", which a plain
  // truth test would take for success.
  bool ok = probe->CheckRetCode(SQLGetInfo(probe->hdbc, SQL_ODBC_VER, text, static_cast<SQLSMALLINT>(size - 1),
                                           &length)) == 1;
  if (!ok) {
    text[0] = 0;
    probe->ReportError(SQL_ERR_GET_INFO);
  }
  text[size - 1] = 0;
  // The probe was never joined to a script object and has no statements, so it is destroyed
  // directly instead of through RequestDelete.
  OdbcConnection::Destroy(probe);
  return ok;
}

// The six requests: driver, attributes and an optional GWnd window.
void Request(VarRegister& result, VarRegister* args, int count, uint16_t userRequest, uint16_t systemRequest) {
  OdbcEnvironment* environment = EnvironmentOf(args, count);
  if (!environment) return;
  // Stays 0, meaning no window, when the script passes just the two strings.
  uint32_t window = 0;
  if (count >= 4) {
    Variable& value = Arg(args, 2);
    if (!IsOfClass(value, "GWnd")) {
      // An argument of another class ends the request before the installer is called, and the
      // result stays unset.
      ReportCastingError(value, "GWnd");
      return;
    }
    WindowHandleOf(value, &window);
  }
  uint16_t request = userRequest;
  // The plain requests pass the same code twice and so skip the version probe. For
  // AddSysDataSource the codes differ: INSTALL_ADD_SYS_DSN is sent if the version can be read and
  // is accepted, otherwise INSTALL_ADD_DSN goes out.
  if (systemRequest != userRequest) {
    char version[255];
    if (DriverManagerVersion(environment, version, sizeof version) && VersionTakesSystemRequests(version))
      request = systemRequest;
  }
  const bool done = InstallerConfigDataSource(window, request, TextArg(args[0].GetVar()), TextArg(args[1].GetVar()));
  ReturnBool(result, done);
}

void AddDataSource(VarRegister& result, VarRegister* args, int count, void*) {
  Request(result, args, count, INSTALL_ADD_DSN, INSTALL_ADD_DSN);
}
void ConfigDataSource(VarRegister& result, VarRegister* args, int count, void*) {
  Request(result, args, count, INSTALL_CONFIG_DSN, INSTALL_CONFIG_DSN);
}
void RemoveDataSource(VarRegister& result, VarRegister* args, int count, void*) {
  Request(result, args, count, INSTALL_REMOVE_DSN, INSTALL_REMOVE_DSN);
}
void AddSysDataSource(VarRegister& result, VarRegister* args, int count, void*) {
  Request(result, args, count, INSTALL_ADD_DSN, INSTALL_ADD_SYS_DSN);
}
void ConfigSysDataSource(VarRegister& result, VarRegister* args, int count, void*) {
  Request(result, args, count, INSTALL_CONFIG_DSN, INSTALL_CONFIG_SYS_DSN);
}
void RemoveSysDataSource(VarRegister& result, VarRegister* args, int count, void*) {
  Request(result, args, count, INSTALL_REMOVE_DSN, INSTALL_REMOVE_SYS_DSN);
}

// Each record ties a handler to the script signature it serves. The "refer ..." tail of the six
// requests is what admits the optional window, which Request detects by count.
const CFuncDef kBindings[] = {
    {NewOdbc, "Odbc::Odbc(void)"},
    {CopyOdbc, "Odbc::Odbc(copy)"},
    {DeleteOdbc, "Odbc::~Odbc(void)"},
    {IsValid, "Odbc::IsValid(void)"},
    {GetDataSourcesList, "Odbc::GetDataSourcesList(void)"},
    {GetSysDataSourcesList, "Odbc::GetSysDataSourcesList(void)"},
    {GetUserDataSourcesList, "Odbc::GetUserDataSourcesList(void)"},
    {GetDriversList, "Odbc::GetDriversList(void)"},
    {AddDataSource, "Odbc::AddDataSource(object String, object String, refer ...)"},
    {ConfigDataSource, "Odbc::ConfigDataSource(object String, object String, refer ...)"},
    {RemoveDataSource, "Odbc::RemoveDataSource(object String, object String, refer ...)"},
    {AddSysDataSource, "Odbc::AddSysDataSource(object String, object String, refer ...)"},
    {ConfigSysDataSource, "Odbc::ConfigSysDataSource(object String, object String, refer ...)"},
    {RemoveSysDataSource, "Odbc::RemoveSysDataSource(object String, object String, refer ...)"},
};
// OdbcBindings gives the count as a literal, so a record added or removed without changing both
// numbers stops the build here.
static_assert(sizeof kBindings / sizeof kBindings[0] == 14, "14 Odbc records");

}  // namespace

SqlBindingGroup OdbcBindings() { return {kBindings, 14}; }
