// OdbcRig: a hermetic ODBC set-up for the database tests.
//
// The driver manager reads its drivers from odbcinst.ini and its data
// sources from a system odbc.ini, both in the folder ODBCSYSINI names, and
// from the user's file that ODBCINI names. The rig writes all three into a
// fresh temporary folder, with one driver entry for the SQLite ODBC driver
// (its Setup= library is the tests' own, whose ConfigDSN writes through the
// installer) and two data sources on one SQLite file in that folder:
//   - kMainDsn sets NoWCHAR=1, so the driver reports text as narrow types;
//   - kWideDsn leaves it out, so text comes as the wide types.
// Nothing under /etc or the home folder is read or touched. The variables
// are set for this process, before the driver manager first reads them;
// Environment() gives the same pairs for a child process (zkapp).
//
// Use one rig per test program, made before the first ODBC call (for
// instance by a ::testing::Environment, or by the first fixture that needs
// it: Rig() makes it on first use and keeps it for the process).
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#ifndef ZELK_SQLITE_ODBC_DRIVER
#error "ZELK_SQLITE_ODBC_DRIVER must name the SQLite ODBC driver's library"
#endif
#ifndef ZELK_ODBC_RIG_SETUP
#error "ZELK_ODBC_RIG_SETUP must name the rig's setup library"
#endif

namespace odbcrig {

constexpr char kDriverName[] = "ZelkSQLite";
constexpr char kMainDsn[] = "ZelkRig";
constexpr char kWideDsn[] = "ZelkRigWide";
constexpr char kSystemDsn[] = "ZelkRigSystem";

class OdbcRig {
 public:
  OdbcRig() {
    char pattern[] = "/tmp/zelk-odbc-rig-XXXXXX";
    const char* made = mkdtemp(pattern);
    Folder = made ? made : "";
    Database = Folder + "/rig.sqlite";
    UserIni = Folder + "/user-odbc.ini";
    Write(Folder + "/odbcinst.ini", std::string("[") + kDriverName +
                                        "]\n"
                                        "Description=SQLite 3 for the Zelk tests\n"
                                        "Driver=" ZELK_SQLITE_ODBC_DRIVER
                                        "\n"
                                        "Setup=" ZELK_ODBC_RIG_SETUP "\n");
    Write(Folder + "/odbc.ini", std::string("[") + kSystemDsn + "]\nDriver=" + kDriverName +
                                    "\nDescription=system data source\nDatabase=" + Database + "\nNoWCHAR=1\n");
    Write(UserIni, std::string("[") + kMainDsn + "]\nDriver=" + kDriverName +
                       "\nDescription=main data source\nDatabase=" + Database + "\nNoWCHAR=1\n\n[" + kWideDsn +
                       "]\nDriver=" + kDriverName + "\nDescription=\nDatabase=" + Database + "\n");
    for (const auto& pair : Environment()) setenv(pair.first.c_str(), pair.second.c_str(), 1);
  }
  // Removes the folder with whatever the tests left in it (the rig makes
  // no subfolders).
  ~OdbcRig() {
    if (Folder.empty()) return;
    if (DIR* dir = opendir(Folder.c_str())) {
      std::vector<std::string> names;
      while (dirent* entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
      closedir(dir);
      for (const std::string& name : names) unlink((Folder + "/" + name).c_str());
    }
    rmdir(Folder.c_str());
  }
  OdbcRig(const OdbcRig&) = delete;
  OdbcRig& operator=(const OdbcRig&) = delete;

  // The variables that point the driver manager at the rig.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"ODBCSYSINI", Folder}, {"ODBCINSTINI", "odbcinst.ini"}, {"ODBCINI", UserIni}};
  }

  // "DSN=name;" connection texts.
  static std::string Dsn(const char* name) { return std::string("DSN=") + name + ";"; }

  // The text of one of the rig's ini files ("odbc.ini", "odbcinst.ini" or
  // "user-odbc.ini"), empty when it cannot be read.
  std::string IniText(const char* name) const {
    std::string text;
    FILE* file = fopen((Folder + "/" + name).c_str(), "rb");
    if (!file) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    fclose(file);
    return text;
  }

  std::string Folder;    // the temporary folder; empty when it could not be made
  std::string Database;  // the SQLite file behind every data source
  std::string UserIni;   // the user's odbc.ini

 private:
  static void Write(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
};

// The process's rig, made on first use.
inline OdbcRig& Rig() {
  static OdbcRig rig;
  return rig;
}

}  // namespace odbcrig
