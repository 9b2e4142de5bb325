// Starting programs: the words a program receives, its exit code through
// the process handle, and programs that cannot be started.
#include <signal.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "TestFiles.h"
#include "platform/windir.h"
#include "platform/winprocess.h"

namespace {

// Runs the line and waits; the exit code, or -1 when it did not start.
int64_t RunLine(const char* application, std::string line, const char* folder = nullptr, WORD show = SW_SHOW) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(application, &line[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, folder, &startup,
                      &started))
    return -1;
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_TRUE(CloseHandle(started.hProcess));
  return code;
}

TEST(Processes, ProgramsGetTheWordsOfTheLine) {
  TempFolder folder;
  const std::string blanks = folder / "with blank";
  ASSERT_TRUE(CreateDirectoryA(blanks.c_str(), nullptr));
  // Writes one word a line into "words" of its working folder.
  const std::string program = blanks + "/words";
  ASSERT_TRUE(WriteFile(program, "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done > words\n"));
  ASSERT_TRUE(ZkMakeExecutable(program.c_str()));
  struct Case {
    std::string Line;
    std::string Words;
  };
  const Case cases[] = {
      // The program's own folder has a blank; the words after it are cut at blanks.
      {program + " stage2 /l" + blanks + "\\x.log " + folder.Path(),
       "stage2\n/l" + folder.Path() + "/with\nblank\\x.log\n" + folder.Path() + "\n"},
      {program + "  \"quoted words\"\ttab", "quoted words\ntab\n"},
      {program, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    ASSERT_EQ(RunLine(program.c_str(), c.Line, folder.Path().c_str()), 0);
    EXPECT_EQ(folder.Read("words"), c.Words);
  }
}

TEST(Processes, ExitCodesAndSignalsComeThroughTheHandle) {
  EXPECT_EQ(RunLine("/bin/sh", "/bin/sh -c \"exit 3\""), 3);
  EXPECT_EQ(RunLine(nullptr, "/bin/sh -c \"kill -9 $$\""), 128 + 9);
  // A hidden program writes into the null device.
  EXPECT_EQ(RunLine(nullptr, "/bin/sh -c \"test $(readlink /proc/$$/fd/1) = /dev/null\"", nullptr, SW_HIDE), 0);

  STARTUPINFOA startup = {};
  PROCESS_INFORMATION started = {};
  char line[] = "/bin/sleep 5";
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), WAIT_TIMEOUT);
  kill(static_cast<pid_t>(started.dwProcessId), SIGTERM);
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(started.hProcess);
}

// A host's console-control watcher keeps SIGINT, SIGHUP and SIGTERM blocked
// in its threads; a program started from such a thread still begins with
// nothing blocked and every disposition default, so SIGTERM ends it.
TEST(Processes, ProgramsStartWithTheSignalStateOfANewProcess) {
  int64_t code = -1;
  std::thread([&code] {
    sigset_t console;
    sigemptyset(&console);
    sigaddset(&console, SIGINT);
    sigaddset(&console, SIGHUP);
    sigaddset(&console, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &console, nullptr);
    signal(SIGUSR1, SIG_IGN);
    code = RunLine(nullptr, "/bin/sh -c \"kill -USR1 $$; kill -TERM $$; exit 3\"");
    signal(SIGUSR1, SIG_DFL);
  }).join();
  EXPECT_EQ(code, 128 + SIGUSR1);
}

TEST(Processes, ProgramsThatCannotStartAreRefused) {
  TempFolder folder;
  // The first word names the program, not a longer run of words that
  // happens to name a file.
  const std::string longer = folder / "prog extra";
  ASSERT_TRUE(WriteFile(longer, "#!/bin/sh\nexit 0\n"));
  ASSERT_TRUE(ZkMakeExecutable(longer.c_str()));
  struct Case {
    const char* Application;
    std::string Line;
    DWORD Error;
  };
  const Case cases[] = {
      {nullptr, longer, ERROR_FILE_NOT_FOUND},
      {nullptr, folder / "absent", ERROR_FILE_NOT_FOUND},
      {nullptr, "", ERROR_INVALID_PARAMETER},
      {nullptr, "/bin/true \"open", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    STARTUPINFOA startup = {};
    PROCESS_INFORMATION started = {};
    std::string line = c.Line;
    EXPECT_FALSE(CreateProcessA(c.Application, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &started));
    EXPECT_EQ(GetLastError(), c.Error);
  }
  EXPECT_EQ(RunLine(longer.c_str(), "\"" + longer + "\""), 0);
}

}  // namespace
