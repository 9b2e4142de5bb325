// The setup library of the rig's driver entry: the SQLite driver brings no
// ConfigDSN of its own here, so the installer's requests reach this one,
// which writes and removes the data source through the installer's own ini
// calls. The installer has set the user or system mode before it calls, so
// the same calls serve both kinds.
#include <odbcinst.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Pairs;

// The "key=value\0...\0\0" list as pairs.
Pairs ParseAttributes(const char* list) {
  Pairs pairs;
  if (!list) return pairs;
  for (const char* at = list; *at; at += strlen(at) + 1) {
    const char* eq = strchr(at, '=');
    if (!eq) {
      pairs.emplace_back(at, "");
      continue;
    }
    pairs.emplace_back(std::string(at, eq), std::string(eq + 1));
  }
  return pairs;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL ConfigDSN(HWND, WORD request, LPCSTR driver,
                                                                 LPCSTR attributes) {
  Pairs pairs = ParseAttributes(attributes);
  std::string dsn;
  for (const auto& pair : pairs)
    if (pair.first == "DSN") dsn = pair.second;
  if (dsn.empty()) return 0;
  switch (request) {
    case ODBC_ADD_DSN:
    case ODBC_ADD_SYS_DSN:
      if (!SQLWriteDSNToIni(dsn.c_str(), driver)) return 0;
      // fall through: the attributes of a new data source
    case ODBC_CONFIG_DSN:
    case ODBC_CONFIG_SYS_DSN:
      for (const auto& pair : pairs) {
        if (pair.first == "DSN") continue;
        if (!SQLWritePrivateProfileString(dsn.c_str(), pair.first.c_str(), pair.second.c_str(), "odbc.ini"))
          return 0;
      }
      return 1;
    case ODBC_REMOVE_DSN:
    case ODBC_REMOVE_SYS_DSN:
      return SQLRemoveDSNFromIni(dsn.c_str());
    default:
      return 0;
  }
}
