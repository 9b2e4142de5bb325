// The ODBC installer: the library that adds, configures and removes data
// sources (SQLConfigDataSource), opened by name the first time a request
// needs it and kept open. Its name is a setting, ZELK_ODBC_INSTALLER,
// whose default is the driver manager's own installer, libodbcinst.so.2.
//
// A library that cannot be opened, or has no SQLConfigDataSource, is told
// with a message box titled "ODBC Installer Error" on every request, and the
// request fails; a later request tries to open the library again.
#pragma once

#include <stdint.h>

// The installer's request numbers.
enum OdbcInstallerRequest : uint16_t {
  INSTALL_ADD_DSN = 1,
  INSTALL_CONFIG_DSN = 2,
  INSTALL_REMOVE_DSN = 3,
  INSTALL_ADD_SYS_DSN = 4,
  INSTALL_CONFIG_SYS_DSN = 5,
  INSTALL_REMOVE_SYS_DSN = 6,
};

// The installer's answer to the request (the window, 0 for none, becomes
// the parent of the driver's dialogs); false after a message box when the
// installer is missing.
bool InstallerConfigDataSource(uint32_t window, uint16_t request, const char* driver, const char* attributes);

// The installer's list form of a "k=v;k=v" text: pairs split at ";", empty
// pieces skipped, each pair ended by a zero and the list by an empty pair.
// `size` receives the bytes of the list, both terminators included.
char* InstallerAttributeList(const char* text, int32_t* size);
void FreeInstallerAttributeList(char* list);

// Whether a driver-manager version text ("03.52.0000") takes the system
// requests: its first number at least 2 and its second at least 50, each
// compared by itself; a missing third part counts as 0. A null text, or
// one without a second part, takes the user requests.
bool VersionTakesSystemRequests(const char* versionText);
