// The process list and its records on a processor of the test's own, where
// the test switches the system version the layer reports, so that all three
// listings run, and reads /proc itself to know what they must find.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "platform/winversion.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path.c_str());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of /proc/PID/stat after the name, from the state on.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string text = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::vector<std::string> fields;
  std::string word;
  while (rest >> word) fields.push_back(word);
  return fields;
}

std::string Comm(pid_t pid) {
  std::string comm = ReadAll("/proc/" + std::to_string(pid) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// The sums of the process's file-backed mappings: data (no access, read
// only, read/write, write copy) and code (the four executable kinds).
void ImageSums(pid_t pid, unsigned long long* memory, unsigned long long* code) {
  std::istringstream lines(ReadAll("/proc/" + std::to_string(pid) + "/maps"));
  std::string line;
  *memory = *code = 0;
  while (std::getline(lines, line)) {
    unsigned long long start, end, inode;
    char perms[5], path[4096] = {0};
    if (sscanf(line.c_str(), "%llx-%llx %4s %*s %*s %llu %4095[^\n]", &start, &end, perms, &inode, path) < 4) continue;
    if (!inode || path[0] != '/') continue;
    (perms[2] == 'x' ? *code : *memory) += end - start;
  }
}

class ProcessHandlerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture<>::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"SysKit\");"), 0) << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    ZkSetReportedVersion(2, 5);
    for (pid_t child : Children) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (!Copy.empty()) {
      unlink(Copy.c_str());
      rmdir(Copy.substr(0, Copy.rfind('/')).c_str());
    }
    ProcessorFixture<>::TearDown();
  }
  // A child running a copy of sleep named nap.bin, so that its name has a
  // dot.
  pid_t StartNap() {
    char folder[] = "/tmp/systools_procs_XXXXXX";
    if (!mkdtemp(folder)) return -1;
    Copy = std::string(folder) + "/nap.bin";
    std::ofstream(Copy.c_str(), std::ios::binary) << std::ifstream("/bin/sleep", std::ios::binary).rdbuf();
    chmod(Copy.c_str(), 0700);
    const pid_t child = fork();
    if (child == 0) {
      execl(Copy.c_str(), "nap.bin", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    Children.push_back(child);
    // Until the child runs the copy.
    for (int i = 0; i < 200 && Comm(child) != "nap.bin"; ++i) usleep(10000);
    return child;
  }
  pid_t StartBusy() {
    const pid_t child = fork();
    if (child == 0)
      for (volatile unsigned long i = 0;; ++i) {
      }
    Children.push_back(child);
    usleep(300000);
    return child;
  }
  // Traces "<type of Name> <Name> <threads> <CPU time type>|" for each PID
  // in the list of the version now reported.
  std::string Listed(const std::vector<pid_t>& pids) {
    std::string script = "new list = Zelk->GetProcessList(); new i;";
    for (pid_t pid : pids)
      script += " i = 0; while (i < GetDim(list)) { if (list[i].PID == " + std::to_string(pid) +
                ") trace typeof(list[i].Name), \" \", instance String(list[i].Name), \" \", list[i].NumberOfThreads, \" \","
                " typeof(list[i].CPUTime), \"|\"; i = i + 1; }";
    script += " trace GetDim(list) > 2;";
    P->ClearOutput();
    EXPECT_EQ(Run(script.c_str()), 0) << P->Err;
    return P->Out;
  }
  std::vector<pid_t> Children;
  std::string Copy;
};

// Looked up by the memory figures themselves: no listing has stored the
// indexes yet in this process.
TEST_F(ProcessHandlerTest, MemoryUsageAgreesWithTheMaps) {
  const std::string script = "new r = instance ProcessData(); r.PID = " + std::to_string(getpid()) +
                             "; r->GetMemoryUsage(); trace r.MemorySize, \" \", r.CodeSize;";
  ASSERT_EQ(Run(script.c_str()), 0) << P->Err;
  unsigned long long memory, code;
  ImageSums(getpid(), &memory, &code);
  EXPECT_EQ(P->Out, std::to_string(memory) + " " + std::to_string(code));
  EXPECT_EQ(P->Err, "");
  P->ClearOutput();
  ASSERT_EQ(Run("new r = instance ProcessData(); r.PID = 2147483632; r->GetMemoryUsage();"
                "trace typeof(r.MemorySize);"),
            0);
  EXPECT_EQ(P->Out, "empty");
  EXPECT_NE(P->Err.find("[GetMemoryUsage] instance not found"), std::string::npos) << P->Err;
}

// The newer family from version 5 names the executable as a WString with
// the thread count, the older family names its module up to the first dot,
// version 4 names the performance instance (the short name) with the
// processor time.
TEST_F(ProcessHandlerTest, EveryVersionListsItsOwnForm) {
  const pid_t nap = StartNap();
  ASSERT_GT(nap, 0);
  ASSERT_EQ(Comm(nap), "nap.bin");
  const std::string own = Comm(getpid());
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::string path(exe, static_cast<size_t>(n));
  const std::string file = path.substr(path.rfind('/') + 1);
  const std::string threads = StatFields(getpid())[17];

  EXPECT_EQ(Listed({getpid(), nap}), "WString " + file + " " + threads + " empty|WString nap.bin 1 empty|TRUE");
  ASSERT_TRUE(ZkSetReportedVersion(1, 4));
  EXPECT_EQ(Listed({getpid(), nap}), "String " + file.substr(0, file.find('.')) + " EMPTY empty|String nap EMPTY empty|TRUE");
  ASSERT_TRUE(ZkSetReportedVersion(2, 4));
  EXPECT_EQ(Listed({getpid(), nap}), "WString " + own + " EMPTY double|WString nap.bin EMPTY double|TRUE");
  EXPECT_EQ(P->Err, "");
}

// A busy child: its processor time, its start to the millisecond in local
// time, its owner; a process that cannot be opened changes nothing.
TEST_F(ProcessHandlerTest, ProcessInfoOfABusyChild) {
  const pid_t busy = StartBusy();
  ASSERT_GT(busy, 0);
  const std::string script = "new r = instance ProcessData(); r.PID = " + std::to_string(busy) +
                             "; r->GetProcessInfo(); trace r.CPUTime > 0, \" \", r.OwnerName, \" \","
                             " typeof(r.OwnerDomain), \" \", r.LaunchTime->GetTimeAsVector(),"
                             " r.LaunchTime->GetDateAsVector();";
  ASSERT_EQ(Run(script.c_str()), 0) << P->Err;
  const std::vector<std::string> fields = StatFields(busy);
  const unsigned long long ticks = std::stoull(fields[19]);
  const long perSecond = sysconf(_SC_CLK_TCK);
  std::istringstream stat(ReadAll("/proc/stat"));
  std::string line;
  unsigned long long boot = 0;
  while (std::getline(stat, line))
    if (line.compare(0, 6, "btime ") == 0) boot = std::stoull(line.substr(6));
  const time_t start = static_cast<time_t>(boot + ticks / perSecond);
  const unsigned ms = static_cast<unsigned>(ticks % perSecond * 1000 / perSecond);
  struct tm local;
  localtime_r(&start, &local);
  char expected[128];
  snprintf(expected, sizeof expected, "<< %d, %d, %d, %u >><< %d, %d, %d >>", local.tm_hour, local.tm_min,
           local.tm_sec, ms, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  const std::string owner = getpwuid(geteuid())->pw_name;
  EXPECT_EQ(P->Out, "TRUE " + owner + " String " + expected);

  // Version 4 lists it with the processor time of its performance instance.
  ASSERT_TRUE(ZkSetReportedVersion(2, 4));
  P->ClearOutput();
  ASSERT_EQ(Run(("new list = Zelk->GetProcessList(); new i = 0; while (i < GetDim(list)) {"
                 " if (list[i].PID == " + std::to_string(busy) + ") trace list[i].CPUTime > 0; i = i + 1; }")
                    .c_str()),
            0);
  EXPECT_EQ(P->Out, "TRUE");

  // The older family has no owner per process: the caller's user, no domain.
  ASSERT_TRUE(ZkSetReportedVersion(1, 4));
  P->ClearOutput();
  ASSERT_EQ(Run(("new r = instance ProcessData(); r.PID = " + std::to_string(busy) +
                 "; r->GetProcessInfo(); trace r.OwnerName, \" \", typeof(r.OwnerDomain);")
                    .c_str()),
            0);
  EXPECT_EQ(P->Out, owner + " empty");

  // Seen by another user, the child cannot be opened: nothing changes.
  if (geteuid() == 0) {
    ASSERT_EQ(seteuid(65534), 0);
    P->ClearOutput();
    const int code = Run(("new r = instance ProcessData(); r.PID = " + std::to_string(busy) +
                          "; r->GetProcessInfo(); trace typeof(r.CPUTime), typeof(r.LaunchTime), typeof(r.OwnerName);")
                             .c_str());
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(P->Out, "emptyemptyempty");
  }

  P->ClearOutput();
  ASSERT_EQ(Run("new r = instance ProcessData(); r.PID = 2147483632; r->GetProcessInfo();"
                "trace typeof(r.CPUTime), typeof(r.LaunchTime), typeof(r.OwnerName);"),
            0);
  EXPECT_EQ(P->Out, "emptyemptyempty");
  EXPECT_EQ(P->Err, "");
}

}  // namespace
