// Odbc on the rig: the environment, the data sources by kind, the drivers,
// and the installer's six requests through the rig's setup library, which
// change the rig's user and system ini files.
#include <string>

#include "OdbcInstaller.h"
#include "OdbcInstallerLoader.h"
#include "RigSql.h"
#include "SqlTestSupport.h"
#include "platform/testhooks.h"

namespace {

using sqltest::RunOutcome;
using sqltest::SqlFixture;

// A script line that traces a list of DataSourceSpec records as
// "Name=Description;" pairs on one line (the description is the driver's).
const char kTraceSources[] =
    "global TraceSources = <| param list; for (new i = 0; i < list->Len(); i += 1) "
    "trace list[i].Name, \"=\", list[i].Description, \";\"; trace \"\\n\"; |>;\n";

TEST_F(SqlFixture, EnvironmentIsValid) {
  EXPECT_EQ(Traced("trace OdbcDs::ODBC->IsValid(), \" \", instance Odbc()->IsValid(), \"\\n\";"), "TRUE TRUE\n");
}

TEST_F(SqlFixture, DataSourcesByKind) {
  EXPECT_EQ(Traced(std::string(kTraceSources) +
                   "new odbc = instance Odbc();\n"
                   "TraceSources(odbc->GetDataSourcesList());\n"
                   "TraceSources(odbc->GetUserDataSourcesList());\n"
                   "TraceSources(odbc->GetSysDataSourcesList());\n"
                   "trace typeof(odbc->GetUserDataSourcesList()[1].Description), \"\\n\";\n"),
            "ZelkRig=ZelkSQLite;ZelkRigWide=ZelkSQLite;ZelkRigSystem=ZelkSQLite;\n"
            "ZelkRig=ZelkSQLite;ZelkRigWide=ZelkSQLite;\n"
            "ZelkRigSystem=ZelkSQLite;\n"
            "String\n");
}

// A driver manager below 3.00 knows only the list of all data sources: the
// user and system lists keep the names with a registry key, which this
// system has none of.
TEST_F(SqlFixture, OldDriverManagerListsThroughTheRegistrySeam) {
  const struct {
    int32_t version;
    int direction;
    int32_t count;
  } cases[] = {{250, 2, 3}, {250, 31, 0}, {250, 32, 0}, {299, 31, 0}, {300, 31, 2}, {352, 32, 1}};
  for (const auto& c : cases) {
    Variable list;
    rigsql::ListWithVersion(c.version, c.direction, list, P);
    EXPECT_EQ(list.GetType() & ZV_VECTOR, ZV_VECTOR) << c.version << " " << c.direction;
    EXPECT_EQ(list.GetDim(), c.count) << c.version << " " << c.direction;
    list.Clear();
  }
}

TEST_F(SqlFixture, DriversAnswerTheirFirstAttribute) {
  EXPECT_EQ(Traced("new list = instance Odbc()->GetDriversList();\n"
                   "trace list->Len(), \" \", list[0].Descr, \" [\", list[0].Arttrib, \"]\\n\";\n"),
            "1 ZelkSQLite [Description=SQLite 3 for the Zelk tests]\n");
}

// Add, configure and remove, as a user and as a system data source; the
// installer writes the rig's two ini files through the setup library.
TEST_F(SqlFixture, InstallerRequestsChangeTheIniFiles) {
  const odbcrig::OdbcRig& rig = odbcrig::Rig();
  const struct {
    const char* prefix;  // "" user, "Sys" system
    const char* ini;     // the file it changes
  } kinds[] = {{"", "user-odbc.ini"}, {"Sys", "odbc.ini"}};
  for (const auto& kind : kinds) {
    const std::string p = kind.prefix;
    const std::string name = "Added" + p;
    EXPECT_EQ(Traced("new odbc = instance Odbc();\n"
                     "trace odbc->Add" + p + "DataSource(\"ZelkSQLite\", \"DSN=" + name +
                     ";Description=first;Database=" + rig.Database + "\"), \"\\n\";\n"),
              "TRUE\n")
        << p;
    std::string ini = rig.IniText(kind.ini);
    EXPECT_NE(ini.find("[" + name + "]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("first"), std::string::npos) << ini;
    EXPECT_EQ(Traced("trace instance OdbcDs(\"DSN=" + name + ";\")->GetInfo(17), \" \", instance Odbc()->Config" + p +
                     "DataSource(\"ZelkSQLite\", \"DSN=" + name + ";Description=second;\"), \"\\n\";\n"),
              "SQLite TRUE\n");
    ini = rig.IniText(kind.ini);
    EXPECT_NE(ini.find("second"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("first"), std::string::npos) << ini;
    EXPECT_EQ(Traced("trace instance Odbc()->Remove" + p + "DataSource(\"ZelkSQLite\", \"DSN=" + name + "\"), \"\\n\";\n"),
              "TRUE\n");
    EXPECT_EQ(rig.IniText(kind.ini).find("[" + name + "]"), std::string::npos) << rig.IniText(kind.ini);
  }
  // The rig's own entries stay.
  EXPECT_NE(rig.IniText("user-odbc.ini").find("[ZelkRig]"), std::string::npos);
  EXPECT_NE(rig.IniText("odbc.ini").find("[ZelkRigSystem]"), std::string::npos);
}

TEST_F(SqlFixture, InstallerWindowMustBeAGWnd) {
  EXPECT_EQ(Traced("new odbc = instance Odbc();\n"
                   "trace \"[\", odbc->AddDataSource(\"ZelkSQLite\", \"DSN=Never\", odbc), \"]\\n\";\n"
                   "trace \"[\", odbc->RemoveSysDataSource(\"ZelkSQLite\", \"DSN=Never\", 7), \"]\\n\";\n"),
            "core 5:  from 'Odbc' to 'GWnd' \n[EMPTY]\ncore 5:  from 'int' to 'GWnd' \n[EMPTY]\n");
  EXPECT_EQ(odbcrig::Rig().IniText("user-odbc.ini").find("Never"), std::string::npos);
}

TEST(InstallerAttributes, ListOfPairs) {
  const struct {
    const char* text;
    std::string list;
  } cases[] = {
      {"DSN=a;Database=b", std::string("DSN=a\0Database=b\0\0", 18)},
      {"DSN=a;Database=b;", std::string("DSN=a\0Database=b\0\0", 18)},
      {";;DSN=a;;", std::string("DSN=a\0\0", 7)},
      {"DSN=a", std::string("DSN=a\0\0", 7)},
      {"", std::string("\0\0", 2)},
      {";", std::string("\0\0", 2)},
  };
  for (const auto& c : cases) {
    int32_t size = 0;
    char* list = InstallerAttributeList(c.text, &size);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list, size), c.list) << c.text;
    FreeInstallerAttributeList(list);
  }
}

TEST(InstallerVersion, SystemRequestsFromTheVersionText) {
  const struct {
    const char* text;
    bool system;
  } cases[] = {{"03.52", true},  {"03.52.0000", true}, {"02.50", true},   {"2.50.1", true}, {"03.00", false},
               {"03.49.9", false}, {"01.50", false},    {"03", false},     {"", false},      {"03.", false}};
  for (const auto& c : cases) EXPECT_EQ(VersionTakesSystemRequests(c.text), c.system) << c.text;
  EXPECT_FALSE(VersionTakesSystemRequests(nullptr));
}

// The log of the boxes shown so far.
std::string UiLog() {
  std::string log(ZkGetUiLog(nullptr, 0) + 1, '\0');
  log.resize(ZkGetUiLog(&log[0], static_cast<int>(log.size())));
  return log;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// This program's own copy of the installer calls, with the installer's
// name set to a file that does not exist and to a library without the
// entry: every request shows its box and fails.
TEST(InstallerMissing, EveryRequestShowsTheBoxAndFails) {
  odbcrig::Rig();
  ForgetInstaller();
  setenv("ZELK_ODBC_INSTALLER", "/nonexistent/libnoinstaller.so", 1);
  ZkClearUiLog();
  EXPECT_FALSE(InstallerConfigDataSource(0, INSTALL_ADD_DSN, "ZelkSQLite", "DSN=x"));
  EXPECT_FALSE(InstallerConfigDataSource(0, INSTALL_REMOVE_DSN, "ZelkSQLite", "DSN=x"));
  std::string log = UiLog();
  EXPECT_EQ(Count(log, "box caption=\"ODBC Installer Error\" text=\"The ODBC installer DLL (ODBCCP32.DLL) is not "
                       "installed on this system.\""),
            2u)
      << log;

  ForgetInstaller();
  setenv("ZELK_ODBC_INSTALLER", "libuuid.so.1", 1);
  ZkClearUiLog();
  EXPECT_FALSE(InstallerConfigDataSource(0, INSTALL_ADD_DSN, "ZelkSQLite", "DSN=x"));
  log = UiLog();
  EXPECT_EQ(Count(log, "attempted to call the function SQLConfigDataSource which is not supported in the loaded ODBC "
                       "installer DLL ("),
            1u)
      << log;
  EXPECT_NE(log.find("libuuid.so.1).  Press OK to proceed.\""), std::string::npos) << log;

  unsetenv("ZELK_ODBC_INSTALLER");
  ForgetInstaller();
  ZkClearUiLog();
}

}  // namespace
