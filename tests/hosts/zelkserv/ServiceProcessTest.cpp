// The service host as a service: installed, started, controlled and
// stopped with zksvc, running the programs of its list. Each test has a
// folder of its own holding the registry store and zelk.ini (ZELK_WINDIR),
// the run folder (ZELK_SVC_RUNDIR) and a copy of zelkserv, beside which the
// host looks for its list and writes its log. The programs are shell
// scripts and a Zelk application that leave markers; a stop looks 10 ms
// apart (ZELK_SERVICE_STOP_CHECK_MS), so the 300 checks take 3 s.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kService[] = "Zelk Object Broker";

struct Outcome {
  std::string Out;
  std::string Err;
  int Code = -1;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Starts the program with its output in files of the folder.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& folder) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int out = open((folder / "program.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open((folder / "program.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

Outcome Finish(pid_t pid, const fs::path& folder) {
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.Out = ReadFile(folder / "program.out");
  outcome.Err = ReadFile(folder / "program.err");
  outcome.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

template <typename Condition>
bool WaitFor(Condition condition, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class ServiceHostProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zkserv-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    for (const char* sub : {"win", "run", "bin"}) fs::create_directory(Folder / sub);
    fs::permissions(Folder / "run", fs::perms::owner_all);
    fs::copy_file(ZELKSERV_PATH, Host());
    setenv("ZELK_WINDIR", (Folder / "win").c_str(), 1);
    setenv("ZELK_SVC_RUNDIR", (Folder / "run").c_str(), 1);
    setenv("ZELK_SERVICE_STOP_CHECK_MS", "10", 1);
    WriteFile(Folder / "close.sh", "echo \"$$ $1 $2\" > \"$0.$1.marker\"\nexec sleep 60\n");
    WriteFile(Folder / "obstinate.sh", "trap '' TERM\necho \"$$ $1 $2\" > \"$0.marker\"\nexec sleep 60\n");
    WriteFile(Folder / "quick.sh", "echo \"$$ $1 $2\" > \"$0.marker\"\n");
  }
  void TearDown() override {
    Tool({"stop", kService});
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }

  fs::path Host() const { return Folder / "bin" / "zelkserv"; }
  std::string Sh(const char* script, const char* word = "") const {
    std::string line = "/bin/sh " + (Folder / script).string();
    return *word ? line + " " + word : line;
  }
  Outcome Tool(const std::vector<std::string>& args) { return Finish(Spawn(ZKSVC_PATH, args, Folder), Folder); }

  // A Zelk project of one script, run by zkapp in batch mode.
  Outcome RunScript(const std::string& name, const std::string& source) {
    WriteFile(Folder / (name + ".zlk"), source);
    Outcome packed = Finish(
        Spawn(ZKPACK_PATH, {"project", (Folder / (name + ".prj")).string(), (Folder / (name + ".zlk")).string()},
              Folder),
        Folder);
    EXPECT_EQ(packed.Code, 0) << packed.Err;
    return Finish(Spawn(ZKAPP_PATH, {"/p" + (Folder / (name + ".prj")).string(), "/BATCH"}, Folder), Folder);
  }
  // Writes zksrvlst.dat at the path: the packed function whose body is
  // the statements, returning the list they build.
  void WriteList(const fs::path& path, const std::string& body) {
    Outcome made = RunScript("mklist", "Zelk->Load(\"zelkserv.dll\");\nnew make = <|\n" + body +
                                           "|>;\nZelk->SerializeToFile(Zelk->Compress(make), \"" + path.string() +
                                           "\");\n");
    ASSERT_EQ(made.Code, 0) << made.Out << made.Err;
    ASSERT_TRUE(fs::exists(path));
  }
  void InstallAndStart(const char* displayName = "Broker") {
    Outcome installed = Tool({"install", kService, Host().string(), displayName});
    ASSERT_EQ(installed.Code, 0) << installed.Err;
    Outcome started = Tool({"start", kService});
    ASSERT_EQ(started.Code, 0) << started.Err;
    EXPECT_EQ(started.Out, "RUNNING 5\n");
  }
  fs::path Marker(const char* name) const { return Folder / name; }
  pid_t MarkerPid(const char* name) const { return (pid_t)atoi(ReadFile(Marker(name)).c_str()); }
  bool HasMarker(const char* name) const {
    return WaitFor([&] { return fs::exists(Marker(name)) && !ReadFile(Marker(name)).empty(); });
  }
  // What the service wrote on its standard output and error.
  std::string ServiceOutput() const { return ReadFile(Folder / "run" / "zelk%20object%20broker.out"); }
  // The command lines of the log, in order.
  std::vector<std::string> LoggedCommands() const {
    std::vector<std::string> lines;
    std::stringstream log(ReadFile(Folder / "bin" / "zelkserv.log"));
    std::string line;
    while (std::getline(log, line))
      if (line.find(" /BATCH") != std::string::npos) lines.push_back(line);
    return lines;
  }

  fs::path Folder;
};

// Started from a command line the host is no service: the dispatcher
// fails, nothing of the list runs, and the hidden window keeps the host
// until it is told to end.
TEST_F(ServiceHostProcess, RunDirectlyTheDispatcherFails) {
  WriteList(Folder / "bin" / "zksrvlst.dat",
            "  return << instance ZelkServiceSpec(\"" + Sh("quick.sh", "direct") + "\") >>;\n");
  pid_t host = Spawn(Host().string(), {}, Folder);
  EXPECT_TRUE(WaitFor([&] { return !ReadFile(Folder / "program.out").empty(); }));
  EXPECT_FALSE(ProcessGone(host));
  kill(host, SIGTERM);
  Outcome run = Finish(host, Folder);
  EXPECT_EQ(run.Out, "Zelk Start Service error 1063\n");
  EXPECT_EQ(run.Code, 0);
  EXPECT_FALSE(fs::exists(Marker("quick.sh.marker")));
}

TEST_F(ServiceHostProcess, RunsTheListAndStopsItsPrograms) {
  // A Zelk program takes its marker's path behind "--": the host's /BATCH
  // must come before it to stay a switch.
  const std::string zelkProgram = std::string(ZKAPP_PATH) + " /p" + (Folder / "marker.prj").string();
  const std::string zelkWords = " -- " + Marker("zelk.marker").string();
  {
    Outcome made = RunScript("marker", "");  // the project file; its script is written below
    ASSERT_EQ(made.Code, 0) << made.Err;
  }
  WriteFile(Folder / "marker.zlk", "Zelk->SerializeToFile(\"ran\", CmdLine[0]);\n");
  WriteList(Folder / "bin" / "zksrvlst.dat",
            "  new extra = instance ZelkServiceSpec(\"" + Sh("close.sh", "extra") + "\");\n"
            "  ZelkServ->StartService(extra);\n"
            "  new name = ZelkServ->GetServiceName(), line = \"" + Sh("close.sh") + " \";\n"
            "  line->Insert(name, line->Len());\n"
            "  new a = instance ZelkServiceSpec(line);\n"
            "  new b = instance ZelkServiceSpec(\"" + Sh("close.sh", "b") + "\");\n"
            "  b.FormatVer = 2; b.IsAutoStart = 0;\n"
            "  new c = instance ZelkServiceSpec(\"" + Sh("close.sh", "c") + "\");\n"
            "  c.IsAutoStart = 0;\n"
            "  return << a, b, c, instance ZelkServiceSpec(\"" + Sh("obstinate.sh") + "\"),\n"
            "    instance ZelkServiceSpec(\"" + Sh("quick.sh") + "\"),\n"
            "    instance ZelkServiceSpec(\"" + zelkProgram + zelkWords + "\"),\n"
            "    << \"" + Sh("close.sh", "old") + "\", \"\", \"\", TRUE >> >>;\n");
  InstallAndStart("Broker");

  for (const char* marker : {"close.sh.extra.marker", "close.sh.Broker.marker", "close.sh.b.marker",
                             "obstinate.sh.marker", "quick.sh.marker", "zelk.marker", "close.sh.old.marker"})
    EXPECT_TRUE(HasMarker(marker)) << marker;
  EXPECT_FALSE(fs::exists(Marker("close.sh.c.marker")));
  EXPECT_NE(ReadFile(Marker("close.sh.b.marker")).find(" b /BATCH\n"), std::string::npos);
  const std::vector<std::string> expected = {
      Sh("close.sh", "extra") + " /BATCH\r", Sh("close.sh", "Broker") + " /BATCH\r",
      Sh("close.sh", "b") + " /BATCH\r",     Sh("obstinate.sh") + " /BATCH\r",
      Sh("quick.sh") + " /BATCH\r",          zelkProgram + " /BATCH" + zelkWords + "\r",
      Sh("close.sh", "old") + " /BATCH\r"};
  EXPECT_EQ(LoggedCommands(), expected) << ReadFile(Folder / "bin" / "zelkserv.log") << ServiceOutput();

  Outcome status = Tool({"status", kService});
  EXPECT_EQ(status.Out, "RUNNING 5\n");
  Outcome paused = Tool({"pause", kService});
  EXPECT_EQ(paused.Code, 1);
  EXPECT_EQ(paused.Err, "zksvc: pause failed: error 1052\n");
  EXPECT_EQ(Tool({"continue", kService}).Err, "zksvc: continue failed: error 1052\n");

  const pid_t running[] = {MarkerPid("close.sh.extra.marker"), MarkerPid("close.sh.Broker.marker"),
                           MarkerPid("close.sh.b.marker"), MarkerPid("close.sh.old.marker"),
                           MarkerPid("obstinate.sh.marker")};
  for (pid_t pid : running) EXPECT_FALSE(ProcessGone(pid)) << pid;
  auto start = std::chrono::steady_clock::now();
  Outcome stopped = Tool({"stop", kService});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(stopped.Out, "STOPPED 5\n") << stopped.Err;
  // The obstinate one had its 300 checks before it was killed.
  EXPECT_GE(seconds, 3.0);
  for (pid_t pid : running) EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid); })) << pid;
  EXPECT_TRUE(WaitFor([&] { return Tool({"status", kService}).Out == "STOPPED 0\n"; }));
}

TEST_F(ServiceHostProcess, MissingListIsReportedForBothFolders) {
  WriteFile(Folder / "win" / "zelk.ini", "[ZelkInterp]\nZelkDat=" + (Folder / "data").string() + "\n");
  InstallAndStart();
  const std::string expected = "File '" + (Folder / "data" / "zksrvlst.dat").string() + "' not found\nFile '" +
                               (Folder / "bin" / "zksrvlst.dat").string() + "' not found\n";
  EXPECT_TRUE(WaitFor([&] { return ServiceOutput().find(expected) != std::string::npos; })) << ServiceOutput();
  EXPECT_EQ(Tool({"status", kService}).Out, "RUNNING 5\n");
  EXPECT_EQ(Tool({"stop", kService}).Out, "STOPPED 5\n");
}

// The folder zelk.ini names gives the list; a list that other users may
// change is not run, and the one beside the host is taken instead.
TEST_F(ServiceHostProcess, ListFromTheIniFolderOnlyWhenOthersCannotChangeIt) {
  fs::create_directory(Folder / "data");
  WriteFile(Folder / "win" / "zelk.ini", "[ZelkInterp]\nZelkDat=" + (Folder / "data").string() + "/\n");
  WriteList(Folder / "data" / "zksrvlst.dat",
            "  return << instance ZelkServiceSpec(\"" + Sh("quick.sh", "data") + "\") >>;\n");
  WriteList(Folder / "bin" / "zksrvlst.dat",
            "  return << instance ZelkServiceSpec(\"" + Sh("quick.sh", "beside") + "\") >>;\n");
  struct Case {
    const char* What;
    fs::perms Mode;
    const char* Marked;
  } cases[] = {
      {"the owner's alone", fs::perms::owner_read | fs::perms::owner_write, "data /BATCH\n"},
      {"writable by all", fs::perms::all, "beside /BATCH\n"},
  };
  for (const Case& c : cases) {
    fs::remove(Marker("quick.sh.marker"));
    fs::permissions(Folder / "data" / "zksrvlst.dat", c.Mode);
    Tool({"uninstall", kService});
    InstallAndStart();
    ASSERT_TRUE(HasMarker("quick.sh.marker")) << c.What;
    std::string marker = ReadFile(Marker("quick.sh.marker"));
    EXPECT_EQ(marker.substr(marker.find(' ') + 1), c.Marked) << c.What;
    EXPECT_EQ(Tool({"stop", kService}).Out, "STOPPED 5\n") << c.What;
  }
  EXPECT_NE(ServiceOutput().find("File '" + (Folder / "data" / "zksrvlst.dat").string() +
                                 "' may be changed by other users\n"),
            std::string::npos);
}

}  // namespace

namespace {

pid_t ParentOf(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  int parent = 0;
  char state;
  sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent);
  return (pid_t)parent;
}

// The system's shut-down reaches a service as SIGTERM: it is control 5,
// which stops the programs and the service.
TEST_F(ServiceHostProcess, ShutDownSignalStopsTheProgramsAndTheService) {
  WriteList(Folder / "bin" / "zksrvlst.dat",
            "  return << instance ZelkServiceSpec(\"" + Sh("close.sh", "down") + "\") >>;\n");
  InstallAndStart();
  ASSERT_TRUE(HasMarker("close.sh.down.marker"));
  pid_t program = MarkerPid("close.sh.down.marker");
  pid_t service = ParentOf(program);
  ASSERT_GT(service, 1);
  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(program); }));
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(service); }));
  EXPECT_EQ(Tool({"status", kService}).Out, "STOPPED 0\n");
}

}  // namespace

namespace {

// An IsSystemAccount that is no boolean is error 73, and the program is
// started as the account, whose logon fails here: nothing runs, and the
// failed start's answer is no process the host would stop.
TEST_F(ServiceHostProcess, AccountFormForANonBooleanSystemFlag) {
  WriteList(Folder / "bin" / "zksrvlst.dat",
            "  new a = instance ZelkServiceSpec(\"" + Sh("quick.sh", "account") + "\");\n"
            "  a.IsSystemAccount = 1; a.Account = \"zkserv-nobody\"; a.Password = Zelk->CodePassword(\"pass-Zq9\");\n"
            "  return << a >>;\n");
  InstallAndStart();
  const fs::path log = Folder / "bin" / "zelkserv.log";
  EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find("LogonUser: Error #") != std::string::npos; })) << ReadFile(log);
  EXPECT_NE(ReadFile(log).find("->ERROR: Error #73"), std::string::npos) << ReadFile(log);
  EXPECT_EQ(ReadFile(log).find("pass-Zq9"), std::string::npos);
  EXPECT_EQ(Tool({"stop", kService}).Out, "STOPPED 5\n");
  EXPECT_FALSE(fs::exists(Marker("quick.sh.marker")));
}

}  // namespace
