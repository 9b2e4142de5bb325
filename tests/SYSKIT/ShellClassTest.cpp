// The shell class SysKit and the Dir and File additions on a processor of
// the test's own, beside what scripts cannot set up: a Program Manager
// server in this process, association folders, a mount table, images with
// version resources.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "platform/windde.h"
#include "platform/windrive.h"
#include "platform/winlanguage.h"
#include "platform/winversion.h"
#include "platform/winvolume.h"

namespace {

// Runs script text on the fixture's processor and compares what it traced with one expected
// string. The reporter script, run in SetUp, installs handlers that trace an error where it
// happens, so its place between the bars tells which call raised it; module codes are printed
// relative to ERR_INI_FILE_ERROR. Globals made in one Traced call live on into the next ones of
// the same test. Folders, environment variables and platform settings must be in place before the
// script runs, and most tests put them back before they compare.
const char kReporter[] =
    "Zelk->Load(\"SysKit\");"
    "global onError = <| param code, text; trace \"[error \", code - ERR_INI_FILE_ERROR, \" \", text, \"]\"; |>;"
    "global onCore = <| param code, text; trace \"[core \", code, \" \", text, \"]\"; |>;"
    "handler ERR_CANT_CONNECT_SHELL, onError; handler ERR_TOO_MANY_SHELLS, onError;"
    "handler ERR_CANT_EXEC_SHELL_COMMAND, onError; handler ERR_NO_ASSOC_EXE, onError;"
    "handler ERR_FILE_OPEN_ERROR, onCore;";

// The Program Manager of the tests: it records each command, refuses
// "[fail]" and, for "[warn]", tells the client of an error.
std::vector<std::string> Commands;

// Returning 1 for XTYP_CONNECT accepts the conversation. The size from DdeAccessData counts the
// closing zero, so "[fail]" is compared as 7 bytes, not 6.
HDDEDATA CALLBACK ProgramManager(UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_CONNECT) return 1;
  if (type != XTYP_EXECUTE) return 0;
  DWORD size = 0;
  LPBYTE bytes = DdeAccessData(data, &size);
  const std::string command(reinterpret_cast<char*>(bytes), size);
  Commands.push_back(command);
  if (command == std::string("[warn]", 7)) ZkDdeSendError(conv, DMLERR_LOW_MEMORY);
  return command == std::string("[fail]", 7) ? DDE_FNOTPROCESSED : DDE_FACK;
}

class ShellClassTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture<>::SetUp();
    ASSERT_EQ(Run(kReporter), 0) << P->Err;
    // Commands is shared by the tests of this process, so each one must start with an empty list.
    Commands.clear();
  }
  // What the script traced; the errors its handlers took leave their code
  // as the run's, so the code is not asked.
  std::string Traced(const std::string& script) {
    // Output is emptied first so that the result holds this script's traces alone; the error
    // status is cleared afterwards so that a handled code doesn't reach the next run.
    P->Out.clear();
    Run(script.c_str());
    P->ClearErrorStatus();
    return P->Out;
  }
};

TEST_F(ShellClassTest, CommandsReachTheProgramManagerWithTheirZero) {
  DWORD server = 0;
  ASSERT_EQ(DdeInitializeA(&server, ProgramManager, 0, 0), DMLERR_NO_ERROR);
  const HSZ name = DdeCreateStringHandleA(server, "PROGMAN", CP_WINANSI);
  ASSERT_NE(DdeNameService(server, name, 0, DNS_REGISTER), 0u);
  // The refused command gives error 6 with its own text. "[warn]" itself is acknowledged and
  // traces nothing, but the error sent with it costs s its conversation: the following
  // "[AddItem(x)]" gives error 4 and is missing from Commands, while the new object t connects
  // afresh.
  EXPECT_EQ(Traced("global s = instance SysKit(); s->ExecPMCommand(\"[CreateGroup(Zelk)]\");"
                   "s->ExecPMCommand(\"[fail]\"); trace \"|\"; s->ExecPMCommand(\"[warn]\"); trace \"|\";"
                   "s->ExecPMCommand(\"[AddItem(x)]\"); new t = instance SysKit(); t->ExecPMCommand(\"[again]\");"),
            "[error 6 [fail]]||[error 4 ]");
  EXPECT_EQ(Commands, (std::vector<std::string>{std::string("[CreateGroup(Zelk)]", 20), std::string("[fail]", 7),
                                                std::string("[warn]", 7), std::string("[again]", 8)}));
  DdeFreeStringHandle(server, name);
  DdeUninitialize(server);
  // No Program Manager here of its own.
  EXPECT_EQ(Traced("s->ExecPMCommand(\"[x]\");"), "[error 4 ]");
}

// 100 clients fit the table; the 101st is told, and works outside it;
// a freed slot is taken again.
TEST_F(ShellClassTest, TheHundredAndFirstShell) {
  // Indexes 0 to 99 fill the table silently and v[100] brings the one error before the first bar.
  // The global vector keeps the clients alive; emptying v[3] makes room for w, so nothing stands
  // between the bars.
  EXPECT_EQ(Traced("global v = instance Vector(101); for (new i = 0; i < 101; i += 1) v[i] = instance SysKit();"
                   "trace \"|\"; v[3] = EMPTY; new w = instance SysKit(); trace \"|\";"),
            "[error 5 ]||");
}

TEST_F(ShellClassTest, SystemFamilyLanguageAndShutdown) {
  ZkSetVersionPlatform(VER_PLATFORM_WIN32_WINDOWS);
  const std::string nine = Traced("global k = instance SysKit(); trace k->IsNTSystem();");
  ZkSetVersionPlatform(VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(nine + Traced("trace k->IsNTSystem();"), "FALSETRUE");
  ZkSetDefaultLangID(0x0409);
  EXPECT_EQ(Traced("trace k->GetSystemDefaultLangID();"), "1033");
  ZkSetDefaultLangID(0);
  // The request reaches the shutdown backend with the privilege enabled.
  TempFolder folder;
  setenv("ZELK_SHUTDOWN_RECORD", (folder / "record").c_str(), 1);
  EXPECT_EQ(Traced("k->ExitWindows(2);"), "");
  unsetenv("ZELK_SHUTDOWN_RECORD");
  // The 27 characters end with the first letter of the next field, so the rest of the record is
  // left open.
  EXPECT_EQ(folder.Read("record").substr(0, 27), "shutdown reboot=1 force=0 t");
}

TEST_F(ShellClassTest, DrivesAndLabels) {
  TempFolder folder;
  // The mount at "/" names /dev/zkdisk1 as its source, and the link called System points to the
  // same device; that match gives the label.
  folder.Write("mountinfo", "20 1 8:1 / / rw - ext4 /dev/zkdisk1 rw\n");
  ASSERT_EQ(mkdir((folder / "labels").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/zkdisk1", (folder / "labels/System").c_str()), 0);
  ZkSetMountInfoPath((folder / "mountinfo").c_str());
  ZkSetDiskLabelFolder((folder / "labels").c_str());
  const std::string out =
      Traced("new k = instance SysKit(); trace k->GetDriveType(\"C:\\\\Windows\"), \" \", k->GetDriveType(\"C:\"), \" \","
             "k->GetDriveType(\"Windows\") == EMPTY, \" \", k->GetVolumeName(\"C:\"), \" \", k->GetVolumeName(\"C:/\"),"
             "\" \", k->GetVolumeName(\"" + folder.Path() + "/none\") == EMPTY;");
  ZkSetMountInfoPath(nullptr);
  ZkSetDiskLabelFolder(nullptr);
  EXPECT_EQ(out, "3 3 TRUE System System TRUE");
}

TEST_F(ShellClassTest, AssociatedPrograms) {
  TempFolder folder;
  for (const char* sub : {"mime", "applications", "config"}) ASSERT_EQ(mkdir((folder / sub).c_str(), 0700), 0);
  folder.Write("mime/globs2", "50:text/plain:*.txt\n50:application/x-odd:*.odd\n");
  folder.Write("applications/edit.desktop", "[Desktop Entry]\nExec=/usr/bin/zkedit %f\n");
  folder.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=edit.desktop\n");
  folder.Write("a.txt", "");
  folder.Write("b.odd", "");
  const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
  std::vector<std::string> saved;
  // A variable that was not set is remembered as a single zero byte, which no environment value
  // can contain, so it stays distinct from one set to an empty text.
  for (const char* n : names) saved.push_back(getenv(n) ? getenv(n) : std::string(1, '\0'));
  setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
  setenv("XDG_DATA_DIRS", (folder / "none").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (folder / "none").c_str(), 1);
  // For a.txt the path goes from *.txt to text/plain, to edit.desktop, to its Exec line without
  // %f. The type of b.odd has no default program, hence error 11; c.txt does not exist, hence core
  // error 65.
  const std::string out = Traced("new k = instance SysKit(); trace k->FindAssocExe(\"" + folder.Path() +
                                 "/a.txt\"), \"|\"; k->FindAssocExe(\"" + folder.Path() + "/b.odd\"); trace \"|\";"
                                 "k->FindAssocExe(\"" + folder.Path() + "/c.txt\");");
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] == std::string(1, '\0'))
      unsetenv(names[i]);
    else
      setenv(names[i], saved[i].c_str(), 1);
  }
  EXPECT_EQ(out, "/usr/bin/zkedit|[error 11 ]|[core 65 ]");
}

}  // namespace
