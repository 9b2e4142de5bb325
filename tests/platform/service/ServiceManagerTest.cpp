// The manager calls of the service layer in this process: entries in the
// registry store, their refusals, and starts of programs that never become
// services. The store and the run folder are the test's own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/winreg.h"
#include "platform/winsvc.h"
#include "service/ServiceChannel.h"

namespace {

namespace fs = std::filesystem;

class ServiceManager : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zksvc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    setenv("ZELK_WINDIR", (Folder / "win").c_str(), 1);
    setenv("ZELK_SVC_RUNDIR", (Folder / "run").c_str(), 1);
    Manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(Manager, 0u);
  }
  void TearDown() override {
    CloseServiceHandle(Manager);
    unsetenv("ZELK_SVC_RUNDIR");
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  // Display names are unique like names, so each service shows its name
  // unless it is given another.
  SC_HANDLE Create(const char* name, const char* program, DWORD type = SERVICE_WIN32_OWN_PROCESS,
                   DWORD start = SERVICE_DEMAND_START, const char* shown = nullptr) {
    return CreateServiceA(Manager, name, shown ? shown : name, SERVICE_ALL_ACCESS, type, start, SERVICE_ERROR_NORMAL,
                          program, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  fs::path Folder;
  SC_HANDLE Manager = 0;
};

TEST_F(ServiceManager, EntryLivesInTheRegistryStoreUntilDeleted) {
  SC_HANDLE service = Create("Test Broker", "/bin/true", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, "Shown Name");
  ASSERT_NE(service, 0u);
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Test Broker", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char text[64] = {0};
  DWORD size = sizeof text, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "DisplayName", nullptr, &type, (LPBYTE)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(text, "Shown Name");
  RegCloseKey(key);

  // Names compare without case, as the store's keys do.
  EXPECT_EQ(Create("test broker", "/bin/true"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
  SC_HANDLE again = OpenServiceA(Manager, "TEST BROKER", SERVICE_ALL_ACCESS);
  ASSERT_NE(again, 0u);
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryServiceStatus(again, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(status.dwControlsAccepted, 0u);
  EXPECT_EQ(status.dwServiceType, SERVICE_WIN32_OWN_PROCESS);
  EXPECT_FALSE(ControlService(again, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

  ASSERT_TRUE(DeleteService(again));
  EXPECT_EQ(OpenServiceA(Manager, "Test Broker", SERVICE_ALL_ACCESS), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_TRUE(CloseServiceHandle(service));
  EXPECT_TRUE(CloseServiceHandle(again));
  EXPECT_FALSE(CloseServiceHandle(again));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ServiceManager, CreateRefusesWhatNoServiceCanBe) {
  const std::string tooLong(257, 'n');
  struct Case {
    const char* What;
    const char* Name;
    const char* Program;
    DWORD Type;
    DWORD Start;
    DWORD Error;
  } cases[] = {
      {"an empty name", "", "/bin/true", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, ERROR_INVALID_NAME},
      {"a slash", "a/b", "/bin/true", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, ERROR_INVALID_NAME},
      {"a backslash", "a\\b", "/bin/true", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, ERROR_INVALID_NAME},
      {"257 characters", tooLong.c_str(), "/bin/true", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
       ERROR_INVALID_NAME},
      {"a shared process", "s", "/bin/true", 0x20, SERVICE_DEMAND_START, ERROR_INVALID_PARAMETER},
      {"a start type beyond disabled", "s", "/bin/true", SERVICE_WIN32_OWN_PROCESS, 5, ERROR_INVALID_PARAMETER},
      {"no program", "s", "", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(Create(c.Name, c.Program, c.Type, c.Start), 0u) << c.What;
    EXPECT_EQ(GetLastError(), c.Error) << c.What;
  }
  SC_HANDLE interactive = Create("i", "/bin/true", SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS);
  EXPECT_NE(interactive, 0u);
  CloseServiceHandle(interactive);
}

// A program that ends before a dispatcher listens, one that cannot run,
// a disabled service, and the control only the system sends.
TEST_F(ServiceManager, StartsThatGiveNoService) {
  struct Case {
    const char* Name;
    const char* Program;
    DWORD Start;
    DWORD Error;
  } cases[] = {
      {"ends", "/bin/true", SERVICE_DEMAND_START, ERROR_PROCESS_ABORTED},
      {"missing", "/nonexistent/program", SERVICE_DEMAND_START, ERROR_FILE_NOT_FOUND},
      {"disabled", "/bin/true", SERVICE_DISABLED, ERROR_SERVICE_DISABLED},
  };
  for (const Case& c : cases) {
    SC_HANDLE service = Create(c.Name, c.Program, SERVICE_WIN32_OWN_PROCESS, c.Start);
    ASSERT_NE(service, 0u) << c.Name;
    EXPECT_FALSE(StartServiceA(service, 0, nullptr)) << c.Name;
    EXPECT_EQ(GetLastError(), c.Error) << c.Name;
    SERVICE_STATUS status;
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_SHUTDOWN, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseServiceHandle(service);
  }
}

// An image path with arguments is a command line: the program gets the
// words as its arguments, split without a shell (quotes keep blanks, and
// nothing of the shell's is expanded); a path that names a program as a
// whole, blanks and all, is that program alone.
TEST_F(ServiceManager, ImagePathArgumentsReachTheProgram) {
  fs::create_directories(Folder / "with blank");
  const fs::path script = Folder / "with blank" / "args.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done > \"" << (Folder / "args.txt").string()
        << "\"\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const std::string quoted = "\"" + script.string() + "\"";
  struct Case {
    const char* Name;
    std::string Path;
    std::string Got;
  } cases[] = {
      {"whole", script.string(), "[" + script.string() + "]"},
      {"arguments", quoted + " one \"two words\" $HOME", "[" + script.string() + "][one][two words][$HOME]"},
      {"blanks around", "  " + quoted + "\tlast  ", "[" + script.string() + "][last]"},
  };
  for (const Case& c : cases) {
    fs::remove(Folder / "args.txt");
    SC_HANDLE service = Create(c.Name, c.Path.c_str());
    ASSERT_NE(service, 0u) << c.Name;
    EXPECT_FALSE(StartServiceA(service, 0, nullptr)) << c.Name;
    EXPECT_EQ(GetLastError(), ERROR_PROCESS_ABORTED) << c.Name;
    std::ifstream in(Folder / "args.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), c.Got) << c.Name;
    CloseServiceHandle(service);
  }
  // A program that is not there, or an unclosed quote, is no program.
  const struct {
    const char* Name;
    const char* Path;
  } broken[] = {{"missing", "/nonexistent/program one"}, {"unclosed", "\"/bin/true one"}};
  for (const auto& b : broken) {
    SC_HANDLE service = Create(b.Name, b.Path);
    ASSERT_NE(service, 0u) << b.Name;
    EXPECT_FALSE(StartServiceA(service, 0, nullptr)) << b.Name;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << b.Name;
    CloseServiceHandle(service);
  }
}

// What the daemon gets: the service's name and ready pipe, the root folder,
// and a display only when the service is interactive. The program here is
// a script that writes what it got and ends.
TEST_F(ServiceManager, DaemonEnvironmentFollowsTheServiceType) {
  const fs::path script = Folder / "env.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\n{ env; pwd; } > \"" << (Folder / "env.txt").string() << "\"\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  setenv("DISPLAY", ":77", 1);
  setenv("ZELK_DISPLAY", "x11", 1);
  struct Case {
    const char* Name;
    DWORD Type;
    bool Display;
  } cases[] = {
      {"plain", SERVICE_WIN32_OWN_PROCESS, false},
      {"interactive", SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, true},
  };
  for (const Case& c : cases) {
    fs::remove(Folder / "env.txt");
    SC_HANDLE service = Create(c.Name, script.c_str(), c.Type);
    ASSERT_NE(service, 0u) << c.Name;
    EXPECT_FALSE(StartServiceA(service, 0, nullptr)) << c.Name;
    EXPECT_EQ(GetLastError(), ERROR_PROCESS_ABORTED) << c.Name;
    std::ifstream in(Folder / "env.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string env = "\n" + text.str();
    EXPECT_NE(env.find(std::string("\nZELK_SERVICE_NAME=") + c.Name + "\n"), std::string::npos) << c.Name;
    EXPECT_NE(env.find("\nZELK_SERVICE_START_FD=3\n"), std::string::npos) << c.Name;
    EXPECT_EQ(env.find("\nDISPLAY=:77\n") != std::string::npos, c.Display) << c.Name;
    EXPECT_NE(env.find(c.Display ? "\nZELK_DISPLAY=x11\n" : "\nZELK_DISPLAY=headless\n"), std::string::npos) << c.Name;
    EXPECT_NE(env.find("\n/\n"), std::string::npos) << c.Name;
    CloseServiceHandle(service);
  }
  unsetenv("DISPLAY");
  setenv("ZELK_DISPLAY", "headless", 1);
}

TEST(ServiceChannel, FileNamesMeetForNamesThatDifferInCase) {
  struct Case {
    const char* Name;
    const char* File;
  } cases[] = {
      {"Zelk Object Broker", "zelk%20object%20broker"},
      {"zelk object broker", "zelk%20object%20broker"},
      {"a%b.c", "a%25b%2Ec"},
      {"\xE9t\xE9", "%E9t%E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(zk::service::FileName(c.Name), c.File) << c.Name;
}

// The run folder is the user's alone: one that others may enter is refused.
TEST_F(ServiceManager, RunFolderOpenToOthersIsRefused) {
  fs::path open = Folder / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  setenv("ZELK_SVC_RUNDIR", open.c_str(), 1);
  std::string path;
  EXPECT_FALSE(zk::service::RunFolder(&path));
  SC_HANDLE service = Create("x", "/bin/true");
  ASSERT_NE(service, 0u);
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseServiceHandle(service);
}

}  // namespace
