// The hosts as separate processes: each test writes scripts and project
// files into a folder of its own, runs zkapp (or a packaged host) there and
// checks what it printed, its log and its exit code. The ini file is looked
// for in that folder too (ZELK_WINDIR), so nothing of the machine leaks in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::string Out;
  std::string Err;
  int Code = -1;         // the exit code; -1 when the process did not exit
  bool Signalled = false;  // it was ended by a signal it did not handle
  bool TimedOut = false;   // it had to be killed
  double Seconds = 0;
};

struct RunOptions {
  // Send SIGTERM after this many milliseconds (0: never), or as soon as
  // standard output holds the text when one is given.
  int TermAfterMs = 0;
  std::string TermOnOutput;
  // Kill the process after this many milliseconds.
  int KillAfterMs = 10000;
  std::vector<std::string> Environment;  // NAME=value additions
};

// Runs the program with the arguments in the folder.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& folder,
            const RunOptions& options = RunOptions()) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return Outcome();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("ZELK_WINDIR", folder.c_str(), 1);
    for (const std::string& entry : options.Environment) putenv(strdup(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome result;
  bool termSent = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000;
    bool outputSeen = !options.TermOnOutput.empty() && result.Out.find(options.TermOnOutput) != std::string::npos;
    if (!termSent && (outputSeen || (options.TermAfterMs && elapsed >= options.TermAfterMs))) {
      kill(pid, SIGTERM);
      termSent = true;
    }
    if (elapsed >= options.KillAfterMs) {
      kill(pid, SIGKILL);
      result.TimedOut = true;
      break;
    }
    if (poll(fds, 2, 20) <= 0) continue;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
        continue;
      }
      (i == 0 ? result.Out : result.Err).append(buffer, (size_t)n);
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) result.Code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signalled = true;
  return result;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HostProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zkhost-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream out(Folder / name, std::ios::binary);
    out << text;
  }
  // A project file (made with the system's packer) listing the scripts.
  void Project(const std::string& name, const std::vector<std::string>& files) {
    std::vector<std::string> args = {"project", (Folder / name).string()};
    for (const std::string& f : files) args.push_back(f);
    Outcome packed = RunProgram(ZKPACK_PATH, args, Folder);
    ASSERT_EQ(packed.Code, 0) << packed.Err;
  }
  // A one-script project named after the script.
  void ScriptProject(const std::string& name, const std::string& source) {
    Write(name + ".zlk", source);
    Project(name + ".prj", {name + ".zlk"});
  }
  Outcome Host(const std::vector<std::string>& args, const RunOptions& options = RunOptions()) {
    return RunProgram(ZKAPP_PATH, args, Folder, options);
  }

  fs::path Folder;
};

// The error and trace lines without the run time's note of each library
// it loads.
std::string WithoutLoadNotes(const std::string& text) {
  return std::regex_replace(text, std::regex("Load DLL: [^\r\n]*\r?\n"), "");
}

// ---------------------------------------------------------------- running applications

TEST_F(HostProcess, RunsTheProjectWithItsWordsAndExitsWithTheScriptsCode) {
  ScriptProject("app",
                "trace \"words:\", CmdLine->Len(), \" \", CmdLine[0], \" \", CmdLine[1], \"\\n\";\n"
                "trace typeof(LogStackOnError), \" \", LogStackOnError, \"\\n\";\n"
                "Zelk->SetExitCode(7);\nend;\ntrace \"not reached\";\n");
  Outcome r = Host({"/BATCH", "/papp.prj", "first", "\"two words\""});
  EXPECT_EQ(r.Code, 7);
  EXPECT_EQ(r.Out, "words:2 first two words\nboolean FALSE\n");
  EXPECT_EQ(WithoutLoadNotes(r.Err), "");
}

// The interpreter is torn down while it is still the registered processor,
// so the destructors of objects the script's globals hold run at the end
// (and native objects joined to them are freed).
TEST_F(HostProcess, GlobalObjectsAreDestroyedWithTheirDestructorsAtTheEnd) {
  ScriptProject("app",
                "class K { name; };\n"
                "new K::K(object String) = <| param s; .name = s; |>;\n"
                "new K::~K(void) = <| trace \"~\", .name, \"\\n\"; |>;\n"
                "global G = instance K(\"global\");\n"
                "global V = instance Vector(1); V[0] = instance K(\"in vector\");\n"
                "new L = instance K(\"local\");\n"
                "trace \"end\\n\";\n");
  Outcome r = Host({"/BATCH", "/papp.prj"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out.rfind("end\n~local\n", 0), 0u) << r.Out;
  // By then the host has let its communicator go: what the late destructors
  // trace reaches the standard error.
  std::string all = r.Out + WithoutLoadNotes(r.Err);
  EXPECT_NE(all.find("~global\n"), std::string::npos) << all;
  EXPECT_NE(all.find("~in vector\n"), std::string::npos) << all;
  EXPECT_EQ(all.size(), std::string("end\n~local\n~global\n~in vector\n").size()) << all;
}

// COM activation passes "Embedding": the line's first character is blanked,
// so its first switch becomes a word.
// The base library module gives String and WString their ReplaceAll, on
// which the built-in Dir class builds its folder names.
TEST_F(HostProcess, TheBaseModuleReplacesTextForDirNames) {
  ScriptProject("app",
                "new s = \"a/b//c\"; s->ReplaceAll(\"/\", \"--\"); trace s, \"|\";\n"
                "new t = \"xx\"; t->ReplaceAll(\"x\", \"xx\"); trace t, \"|\";\n"
                "new w = instance WString(\"p/q\"); w->ReplaceAll(\"/\", \"\\\\\"); trace w->Len(), \"|\";\n"
                "new d = instance Dir(\"/tmp/x\"); trace d->GetName(), \"|\";\n"
                "trace instance Dir(\"C:\\\\tmp\\\\x\")->GetName(), \"|\","
                " instance Dir(instance WString(\"tmp\\\\x\"))->GetName()->Len(), \"\\n\";\nend;\n");
  Outcome r = Host({"/BATCH", "/papp.prj"});
  EXPECT_EQ(r.Code, 0);
  // Dir names are native paths, also when the script gives them in Windows form.
  EXPECT_EQ(r.Out, "a--b----c|xxxx|3|/tmp/x/|/tmp/x/|6\n");
  EXPECT_EQ(WithoutLoadNotes(r.Err), "");
}

// Every switch also begins with '-', and "--" hands the script the words
// behind it as they are: absolute paths, and words that look like switches.
TEST_F(HostProcess, PathsAndSwitchLikeWordsReachTheScript) {
  ScriptProject("app",
                "for (new i = 0; i < CmdLine->Len(); i += 1) trace CmdLine[i], \"|\";\n"
                "trace \"\\n\";\nend;\n");
  const struct {
    std::vector<std::string> Args;
    const char* Out;
  } cases[] = {
      {{"/BATCH", "/papp.prj", "/tmp/data.txt"}, "/tmp/data.txt|\n"},
      {{"-batch", "-Papp.prj", "--", "/lfoo", "-BATCH", "/tmp/x", "--", "two words"},
       "/lfoo|-BATCH|/tmp/x|--|two words|\n"},
      {{"--", "/BATCH", "/papp.prj"}, nullptr},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.KillAfterMs = 5000;
    Outcome r = Host(c.Args, options);
    EXPECT_FALSE(r.TimedOut) << c.Args[0];
    if (!c.Out) {
      // Nothing named a project: the usage.
      EXPECT_EQ(r.Code, 2);
      continue;
    }
    EXPECT_EQ(r.Code, 0) << r.Err;
    // The trace reached standard output: no log file was named.
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_FALSE(fs::exists(Folder / "foo"));
    EXPECT_EQ(WithoutLoadNotes(r.Err), "");
  }
}

TEST_F(HostProcess, AnEmbeddingLineLosesItsFirstCharacter) {
  ScriptProject("app", "for (new i = 0; i < CmdLine->Len(); i += 1) trace CmdLine[i], \"|\";\nend;\n");
  Outcome r = Host({"/Automation", "-Embedding", "/BATCH", "/papp.prj"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "Automation|-Embedding|");
  // A server registered with its project ("-p..." as well) keeps it: the
  // Embedding word loses its switch character instead.
  Outcome served = Host({"-papp.prj", "-Embedding", "/BATCH"});
  EXPECT_EQ(served.Code, 0);
  EXPECT_EQ(served.Out, "Embedding|");
  // Behind "--" the word is the script's: COM did not start the host.
  RunOptions options;
  options.KillAfterMs = 5000;
  Outcome own = Host({"/BATCH", "/papp.prj", "--", "-Embedding"}, options);
  EXPECT_FALSE(own.TimedOut);
  EXPECT_EQ(own.Code, 0);
  EXPECT_EQ(own.Out, "-Embedding|");
}

TEST_F(HostProcess, FilesOfTheProjectRunInOrderAndAFailingOneDoesNotStopTheNext) {
  Write("one.zlk", "trace \"one\\n\"; new z = 0; new x = 1 / z;\n");
  Write("two.zlk", "trace \"two\\n\"; end;\n");
  Project("app.prj", {"one.zlk", "two.zlk"});
  Outcome r = Host({"/BATCH", "/papp.prj"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "one\ntwo\n");
  EXPECT_NE(r.Err.find("ERROR"), std::string::npos);
}

TEST_F(HostProcess, LogSwitchWritesEntriesWithTheirHeads) {
  Write("fail.zlk", "global f = <| new z = 0; new y = 1 / z; |>;\nf();\n");
  Write("end.zlk", "end;\n");
  Project("app.prj", {"fail.zlk", "end.zlk"});
  Outcome r = Host({"/BATCH", "/papp.prj", "/lrun.log"});
  EXPECT_EQ(r.Code, 0);
  std::string log = ReadFile(Folder / "run.log");
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d, PID = \d+)"))) << log;
  EXPECT_NE(log.find("->ERROR: "), std::string::npos) << log;
  EXPECT_EQ(r.Err.find("->ERROR: "), std::string::npos) << "the error went to the log only";
}

TEST_F(HostProcess, StackSwitchAddsTheCallStackToLoggedErrors) {
  Write("fail.zlk", "global inner = <| new z = 0; new y = 1 / z; |>;\nglobal outer = <| inner(); |>;\nouter();\n");
  Write("end.zlk", "end;\n");
  Project("app.prj", {"fail.zlk", "end.zlk"});
  Outcome plain = Host({"/BATCH", "/papp.prj", "/lplain.log"});
  Outcome stacked = Host({"/BATCH", "/papp.prj", "/lstack.log", "/STACK"});
  EXPECT_EQ(plain.Code, 0);
  EXPECT_EQ(stacked.Code, 0);
  std::string without = ReadFile(Folder / "plain.log");
  std::string with = ReadFile(Folder / "stack.log");
  EXPECT_EQ(without.find("outer"), std::string::npos) << without;
  EXPECT_NE(with.find("outer"), std::string::npos) << with;
}

TEST_F(HostProcess, NoSilentSwitchShowsErrorsThatSilentWouldHide) {
  Write("fail.zlk", "new quiet = instance Silent();\nnew z = 0;\nnew y = 1 / z;\n");
  Write("end.zlk", "end;\n");
  Project("app.prj", {"fail.zlk", "end.zlk"});
  Outcome silent = Host({"/BATCH", "/papp.prj"});
  Outcome loud = Host({"/BATCH", "/papp.prj", "/NOSILENT"});
  EXPECT_EQ(WithoutLoadNotes(silent.Err).find("->ERROR: "), std::string::npos) << silent.Err;
  EXPECT_NE(loud.Err.find("->ERROR: "), std::string::npos) << loud.Err;
}

TEST_F(HostProcess, LocaleSwitchIsAssignedAsAValue) {
  ScriptProject("app", "trace \"[\", CurLocale.Code, \"]\\n\";\nend;\n");
  // A code with a quote and a statement behind it stays one text.
  Outcome r = Host({"/BATCH", "/papp.prj", "/tde\";Zelk->SetExitCode(9);\""});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "[de\";Zelk->SetExitCode(9);\"]\n");
}

TEST_F(HostProcess, HideSwitchAndTheHideFunction) {
  ScriptProject("app",
                "Zelk->HideMainWindow(TRUE);\nZelk->HideMainWindow(FALSE);\n"
                "trace \"shown\\n\";\nend;\n");
  Outcome r = Host({"/HIDE", "/papp.prj"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "shown\n");
  EXPECT_EQ(WithoutLoadNotes(r.Err), "");
}

// The connector library is bound, so /DEBUG waits for a debugger's contact;
// when none comes the project runs after that one wait (2 s), not after
// the second one that follows a contact, and its output stays on standard
// output, since no debugger took it.
TEST_F(HostProcess, DebugSwitchWithoutADebuggerWaitsOnlyForContact) {
  ScriptProject("app", "trace \"no debugger\\n\";\nZelk->SetExitCode(7);\nend;\n");
  Outcome r = Host({"/BATCH", "/DEBUG", "/papp.prj"});
  EXPECT_EQ(r.Code, 7);
  EXPECT_EQ(r.Out, "no debugger\n");
  EXPECT_GE(r.Seconds, 1.9);
  EXPECT_LT(r.Seconds, 3.9);
}

TEST_F(HostProcess, HostFunctionsTellTheProjectAndTheHome) {
  ScriptProject("app",
                "trace Zelk->GetProjectName(), \"\\n\";\ntrace Zelk->GetHomePath() == Printf(\"%s\", "
                "ExeName)->Left(Zelk->GetHomePath()->Len()), \"\\n\";\n"
                "trace \"[\", Zelk->GetResDLLName(), \"]\\n\";\nend;\n");
  Outcome r = Host({"/BATCH", "/papp.prj"});
  EXPECT_EQ(r.Out, "app.prj\nTRUE\n[]\n");
}

// The project named in Windows form: what the host hands the script (the
// project, the log file beside it, the executable) is native.
TEST_F(HostProcess, PathsTheHostHandsOutAreNative) {
  ScriptProject("app",
                "trace Zelk->GetProjectName(), \"|\", LogFile, \"|\", ExeName->Find(\"\\\\\"),"
                " Zelk->GetHomePath()->Find(\"\\\\\"), \"\\n\";\nend;\n");
  std::string windows = "C:" + (Folder / "app.prj").string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  Outcome r = Host({"/BATCH", "/p" + windows, "/lrun.log"});
  EXPECT_EQ(r.Code, 0);
  std::string shown = r.Out + ReadFile(Folder / "run.log");
  EXPECT_EQ(shown, (Folder / "app.prj").string() + "|" + (Folder / "run.log").string() + "|-1-1\n");
}

// ---------------------------------------------------------------- ending

TEST_F(HostProcess, TerminationEndsARunningScriptCleanly) {
  ScriptProject("app", "trace \"spinning\\n\";\nwhile (TRUE) { }\n");
  RunOptions options;
  options.TermOnOutput = "spinning\n";
  Outcome r = Host({"/BATCH", "/papp.prj"}, options);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_FALSE(r.Signalled);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "spinning\n");
}

// Outside batch mode the user ends the program by closing its main window.
// Without a user who could (no display, or the window hidden), a project
// that cannot be loaded is reported and the host ends as a batch run does.
// (On a display it waits for the user: tests/x11/smoke.sh.)
TEST_F(HostProcess, AFailedProjectWithoutAUserEndsWithTheFailureCode) {
  Write("empty.prj", "");
  const struct {
    std::vector<std::string> Args;
    std::vector<std::string> Environment;
    const char* Err;
  } cases[] = {
      {{"/pnothere.prj"}, {}, "Can't open project file nothere.prj\r\n"},
      {{"/HIDE", "/pnothere.prj"}, {}, "Can't open project file nothere.prj\r\n"},
      {{"/pempty.prj"}, {}, "Project is empty\r\n"},
      // A display that names no reachable server leaves the host headless.
      {{"/pnothere.prj"}, {"ZELK_DISPLAY=x11", "DISPLAY=:4093"},
       "zelk: windows stay headless: cannot open display :4093\nCan't open project file nothere.prj\r\n"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.KillAfterMs = 5000;
    options.Environment = c.Environment;
    Outcome r = Host(c.Args, options);
    EXPECT_FALSE(r.TimedOut) << c.Args.back();
    EXPECT_EQ(r.Code, 1) << c.Args.back();
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(WithoutLoadNotes(r.Err), c.Err);
  }
}

// How a batch run ends: when the application's files have run and nothing
// is left to do, with the code the script set; after an error that stopped
// the loading, with 1; without any application, with the usage and 2. None
// may wait: a run that is not over within the limit is killed and fails.
TEST_F(HostProcess, BatchRunsEndOnTheirOwn) {
  const std::string usageHead = "usage: zkapp [switches] [words...]\n";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    const char* Script;  // app.zlk in app.prj; null: no project made
    int Code;
    const char* Out;
    const char* Err;     // what standard error holds beside the load notes; "": nothing
  } cases[] = {
      {"no end statement", {"/BATCH", "/papp.prj"}, "trace \"ran\\n\";\n", 0, "ran\n", ""},
      {"the exit code without end", {"/BATCH", "/papp.prj"}, "Zelk->SetExitCode(5);\n", 5, "", ""},
      {"an error stops the file", {"/BATCH", "/papp.prj"},
       "trace \"a\\n\"; new z = 0; new y = 1 / z; end;\n", 1, "a\n", "Error In File: app.zlk\r\n"},
      {"/STOP without a debugger", {"/BATCH", "/STOP", "/papp.prj"}, "trace \"ran\\n\"; end;\n", 0, "ran\n", ""},
      {"a missing project", {"/BATCH", "/pnothere.prj"}, nullptr, 1, "", "Can't open project file nothere.prj\r\n"},
      {"a source given as the project", {"/BATCH", "/papp.zlk"}, "end;\n", 1, "", "Project is empty\r\n"},
      {"a project path with a blank behind it", {"/BATCH", "/papp.prj "}, "end;\n", 1, "",
       "Can't open project file app.prj \r\n"},
      {"nothing to run", {}, nullptr, 2, "", usageHead.c_str()},
      {"nothing to run in batch mode", {"/BATCH"}, nullptr, 2, "", usageHead.c_str()},
      {"a word asking for help", {"--help"}, nullptr, 2, "", usageHead.c_str()},
  };
  for (const auto& c : cases) {
    if (c.Script) ScriptProject("app", c.Script);
    RunOptions options;
    options.KillAfterMs = 5000;
    Outcome r = Host(c.Args, options);
    EXPECT_FALSE(r.TimedOut) << c.Name;
    EXPECT_EQ(r.Code, c.Code) << c.Name << "\n" << r.Err;
    EXPECT_EQ(r.Out, c.Out) << c.Name;
    std::string err = WithoutLoadNotes(r.Err);
    if (*c.Err)
      EXPECT_NE(err.find(c.Err), std::string::npos) << c.Name << "\n" << err;
    else
      EXPECT_EQ(err, "") << c.Name;
    std::error_code ignored;
    fs::remove(Folder / "app.prj", ignored);
  }
}

TEST_F(HostProcess, TheUsageNamesTheProgramAndItsSwitches) {
  fs::copy_file(ZKAPP_PATH, Folder / "other");
  Outcome r = RunProgram((Folder / "other").string(), {}, Folder);
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out, "");
  std::string err = WithoutLoadNotes(r.Err);
  EXPECT_EQ(err.substr(0, err.find('\n', err.find('\n') + 1) + 1),
            "usage: other [switches] [words...]\n"
            "Runs a Zelk application: the modules of the program's own image, else the project file\n");
  for (const char* word : {"[other] of zelk.ini", "/p<file>", "/BATCH", "/HIDE", "/l[<file>]", "/STACK", "/NOSILENT",
                           "/t<code>", "/TRACELOADTIME", "/DEBUG", "/STOP", "CmdLine", "\n  --  ", "-p<file>",
                           "-BATCH"})
    EXPECT_NE(err.find(word), std::string::npos) << word;
}

// A script thread can still bring work: the run ends when the thread ends it.
TEST_F(HostProcess, ABatchRunWaitsForItsScriptThreads) {
  ScriptProject("app",
                "Zelk->OpenThread(<| param v; Zelk->Delay(0.3); trace \"thread\\n\"; Zelk->SetExitCode(3); end; |>, "
                "<< >>);\ntrace \"main\\n\";\n");
  RunOptions options;
  options.KillAfterMs = 5000;
  Outcome r = Host({"/BATCH", "/papp.prj"}, options);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.Code, 3);
  EXPECT_EQ(r.Out, "main\nthread\n");
}

// A file that fails makes the run fail only when the application has not
// ended by itself while it loaded.
TEST_F(HostProcess, AFailedFileFailsTheBatchRunThatDoesNotEnd) {
  Write("one.zlk", "new z = 0; new x = 1 / z;\n");
  Write("two.zlk", "trace \"two\\n\";\n");
  Project("app.prj", {"one.zlk", "two.zlk", "missing.zlk"});
  RunOptions options;
  options.KillAfterMs = 5000;
  Outcome r = Host({"/BATCH", "/papp.prj"}, options);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, "two\n");
  EXPECT_NE(r.Err.find("Error In File: one.zlk\r\n"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Can't open source file missing.zlk\r\n"), std::string::npos) << r.Err;
}

// A library of the project's list that does not load fails a batch run
// that does not end by itself; the files of the list still run.
TEST_F(HostProcess, AMissingLibraryOfTheProjectFailsTheBatchRun) {
  ScriptProject("make",
                "class MadeProject { DLLList; FileList; };\n"
                "new p = instance MadeProject(); p.DLLList = << \"nothere\" >>; p.FileList = << \"app.zlk\" >>;\n"
                "new name = \"app.prj\"; Zelk->SerializeToFile(p, name);\nend;\n");
  Write("app.zlk", "trace \"ran\\n\";\n");
  Outcome made = Host({"/BATCH", "/pmake.prj"});
  ASSERT_EQ(made.Code, 0) << made.Err;
  RunOptions options;
  options.KillAfterMs = 5000;
  Outcome r = Host({"/BATCH", "/papp.prj"}, options);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, "ran\n");
  EXPECT_NE(r.Err.find("Error #62"), std::string::npos) << r.Err;
}

// The host loaded the base module as basemod.dll; under any other of its
// names it is the same module and does not run again.
TEST_F(HostProcess, TheBaseModuleIsLoadedOnceUnderAllItsNames) {
  std::string full = (fs::path(ZKAPP_PATH).parent_path() / "basemod.so").string();
  ScriptProject("app", "trace Zelk->Load(\"basemod\"), Zelk->Load(\"BaseMod.SO\"), Zelk->Load(\"basemod.dll\"), "
                       "Zelk->Load(\"" + full + "\"), \"\\n\";\nend;\n");
  Outcome r = Host({"/BATCH", "/papp.prj"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "FALSEFALSEFALSEFALSE\n");
  EXPECT_EQ(WithoutLoadNotes(r.Err), "");
}

// ---------------------------------------------------------------- bad projects

// In batch mode a project that gives no application fails the run.
TEST_F(HostProcess, AProjectThatIsNoSerializedValueIsEmpty) {
  Write("bad.prj", "this is not a project at all");
  RunOptions options;
  options.KillAfterMs = 5000;
  Outcome r = Host({"/BATCH", "/pbad.prj"}, options);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(WithoutLoadNotes(r.Err), "Project is empty\r\n");
}

TEST_F(HostProcess, AListElementWithoutTextIsCorruptedAndTheNextRuns) {
  Write("good.zlk", "trace \"good\\n\"; end;\n");
  Project("app.prj", {"", "good.zlk"});
  Outcome r = Host({"/BATCH", "/papp.prj"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "good\n");
  EXPECT_EQ(WithoutLoadNotes(r.Err), "Project is corrupted\r\n");
}

TEST_F(HostProcess, TheIniRouteWithAMissingResourceLibrary) {
  Write("listed.zlk", "trace \"from the list\\n\"; Zelk->SetExitCode(4); end;\n");
  Write("list.txt", "listed.zlk\n");
  Write("zelk.ini", "[zkapp]\nResource=nothere.so\nProject=" + (Folder / "list.txt").string() + "\n");
  Outcome r = Host({"/BATCH"});
  EXPECT_EQ(r.Code, 4);
  EXPECT_EQ(r.Out, "from the list\n");
  EXPECT_NE(r.Err.find("Can't load resource file nothere.so\r\n"), std::string::npos) << r.Err;
}

// The version tests run a test build of the host, which takes a stand-in
// for the run time's version text from ZELK_HOST_TEST_VERSION. A batch run
// that cannot start fails; otherwise the exit code stays 0.
TEST_F(HostProcess, AWrongRunTimeVersionStopsTheStart) {
  ScriptProject("app", "trace \"ran\\n\";\nend;\n");
  RunOptions options;
  options.Environment = {"ZELK_HOST_TEST_VERSION=4.61.12.a"};
  const std::string message =
      "Incompatible ZELK Version\nApplication was built for ZELK v4.62.12.\r\nImpossible run application "
      "with incompatible ZELK v4.61.12.a virtual machine!\n";
  Outcome batch = RunProgram(ZKAPP_VERSION_TEST_PATH, {"/BATCH", "/papp.prj"}, Folder, options);
  EXPECT_EQ(batch.Code, 1);
  EXPECT_EQ(batch.Out, "");
  EXPECT_EQ(batch.Err, message);
  Outcome shown = RunProgram(ZKAPP_VERSION_TEST_PATH, {"/papp.prj"}, Folder, options);
  EXPECT_EQ(shown.Code, 0);
  EXPECT_EQ(shown.Err, message);
  // The test build runs an application with a version that fits.
  options.Environment = {"ZELK_HOST_TEST_VERSION=4.62.20.a"};
  Outcome fits = RunProgram(ZKAPP_VERSION_TEST_PATH, {"/BATCH", "/papp.prj"}, Folder, options);
  EXPECT_EQ(fits.Code, 0);
  EXPECT_EQ(fits.Out, "ran\n");
}

// The version box is a message box: without a user it takes OK, prints its
// caption and text as before and is written to the UI log.
TEST_F(HostProcess, TheVersionBoxLandsInTheUiLog) {
  ScriptProject("app", "trace \"ran\\n\";\nend;\n");
  RunOptions options;
  options.Environment = {"ZELK_HOST_TEST_VERSION=4.61.12.a", "ZELK_UI_LOG=" + (Folder / "ui.log").string()};
  Outcome batch = RunProgram(ZKAPP_VERSION_TEST_PATH, {"/BATCH", "/papp.prj"}, Folder, options);
  EXPECT_EQ(batch.Code, 1);
  EXPECT_EQ(batch.Err.substr(0, 26), "Incompatible ZELK Version\n");
  EXPECT_EQ(ReadFile(Folder / "ui.log"),
            "box caption=\"Incompatible ZELK Version\" text=\"Application was built for ZELK v4.62.12.\\r\\n"
            "Impossible run application with incompatible ZELK v4.61.12.a virtual machine!\" style=0x00000010 "
            "answer=1\n");
}

// A host without /BATCH keeps its main window until someone closes it; a
// UI script step that closes it ends the host with the script's exit code.
TEST_F(HostProcess, AUiScriptStepClosesTheMainWindow) {
  ScriptProject("app", "trace \"up\\n\";\nZelk->SetExitCode(5);\nend;\n");
  Write("ui.txt", "# end the run\nclose ZELKWINDOW\n");
  RunOptions options;
  options.Environment = {"ZELK_UI_SCRIPT=" + (Folder / "ui.txt").string()};
  Outcome r = Host({"/papp.prj"}, options);
  EXPECT_EQ(r.Code, 5);
  EXPECT_EQ(r.Out, "up\n");
}

// Every way of ending the main window's application ends the host with
// the code the script set: the script's own end (message 0x465), the close
// step, and Alt+F4 on the main window once the script has shown it.
TEST_F(HostProcess, TheMainWindowEndsTheApplicationWithTheScriptsCode) {
  struct Case {
    const char* How;
    const char* Switch;
    const char* Script;
    const char* Steps;
    int Code;
    const char* Out;
  } cases[] = {
      {"script end", "/HIDE", "trace \"a\\n\";\nZelk->SetExitCode(9);\nend;\ntrace \"b\\n\";\n", "", 9, "a\n"},
      {"close step", "/HIDE", "Zelk->SetExitCode(4);\ntrace \"waits\\n\";\n", "close ZELKWINDOW\n", 4, "waits\n"},
      {"Alt+F4", "/HIDE", "Zelk->HideMainWindow(FALSE);\nZelk->SetExitCode(6);\ntrace \"shown\\n\";\n",
       "key 18 down\nkey 115 down\nkey 115 up\nkey 18 up\n", 6, "shown\n"},
      {"minimised, closed", "", "trace \"min\\n\";\n", "close\n", 0, "min\n"},
  };
  for (const Case& c : cases) {
    ScriptProject("app", c.Script);
    Write("ui.txt", c.Steps);
    RunOptions options;
    options.Environment = {"ZELK_UI_SCRIPT=" + (Folder / "ui.txt").string()};
    std::vector<std::string> args = {"/papp.prj"};
    if (c.Switch[0]) args.insert(args.begin(), c.Switch);
    Outcome r = Host(args, options);
    EXPECT_EQ(r.Code, c.Code) << c.How << "\n" << r.Err;
    EXPECT_EQ(r.Out, c.Out) << c.How;
    EXPECT_FALSE(r.Signalled) << c.How;
  }
}

// A display that cannot be reached leaves the host headless, with one line
// on standard error, and the application runs as without a display.
TEST_F(HostProcess, AnUnreachableDisplayLeavesTheHostHeadless) {
  ScriptProject("app", "Zelk->HideMainWindow(FALSE);\nZelk->SetExitCode(3);\ntrace \"shown\\n\";\n");
  Write("ui.txt", "close ZELKWINDOW\n");
  RunOptions options;
  options.Environment = {"ZELK_UI_SCRIPT=" + (Folder / "ui.txt").string(), "ZELK_DISPLAY=x11",
                         "DISPLAY=:4093"};
  Outcome r = Host({"/HIDE", "/papp.prj"}, options);
  EXPECT_EQ(r.Code, 3);
  EXPECT_EQ(r.Out, "shown\n");
  EXPECT_EQ(WithoutLoadNotes(r.Err), "zelk: windows stay headless: cannot open display :4093\n");
}

// A batch run never reaches for a display, not even for the version box
// it shows before its main window exists.
TEST_F(HostProcess, ABatchRunNeverOpensTheDisplay) {
  ScriptProject("app", "trace \"ran\\n\";\nend;\n");
  RunOptions options;
  options.Environment = {"ZELK_HOST_TEST_VERSION=4.61.12.a", "ZELK_DISPLAY=x11", "DISPLAY=:4093"};
  Outcome wrong = RunProgram(ZKAPP_VERSION_TEST_PATH, {"/BATCH", "/papp.prj"}, Folder, options);
  EXPECT_EQ(wrong.Code, 1);
  EXPECT_EQ(wrong.Err.find("zelk: windows stay headless"), std::string::npos) << wrong.Err;
  EXPECT_EQ(wrong.Err.substr(0, 26), "Incompatible ZELK Version\n");
  Outcome fits = Host({"/BATCH", "/papp.prj"}, options);
  EXPECT_EQ(fits.Code, 0);
  EXPECT_EQ(fits.Out, "ran\n");
  EXPECT_EQ(WithoutLoadNotes(fits.Err), "");
}

// The shipped host reads no test variable: it checks the version of the
// run time it runs on.
TEST_F(HostProcess, TheShippedHostIgnoresTheTestVersion) {
  ScriptProject("app", "trace \"ran\\n\";\nend;\n");
  RunOptions options;
  options.Environment = {"ZELK_HOST_TEST_VERSION=4.61.12.a"};
  Outcome r = Host({"/BATCH", "/papp.prj"}, options);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "ran\n");
  EXPECT_EQ(WithoutLoadNotes(r.Err), "");
}

// ---------------------------------------------------------------- packaged hosts

TEST_F(HostProcess, PackagedHostsRunTheirOwnApplication) {
  Outcome second = RunProgram(ZELKAPPL2_PATH, {"/BATCH", "Ann", "/pC:\\x.prj", "/TRACELOADTIME"}, Folder);
  EXPECT_EQ(second.Code, 0);
  EXPECT_EQ(second.Out, "Hello, Ann!\nlocale: eng\nproject: C:\\x.prj\n");
  Write("a.txt", "one two\nthree\n");
  Outcome report = RunProgram(ZELKAPPL_PATH, {"/BATCH", "a.txt", "missing.txt"}, Folder);
  EXPECT_EQ(report.Code, 1);
  EXPECT_NE(report.Out.find("     2       3       14       7  a.txt\n"), std::string::npos) << report.Out;
  EXPECT_NE(report.Out.find("not read: missing.txt: cannot be read\n"), std::string::npos) << report.Out;
}

// A script's usage text names the program it runs in.
TEST_F(HostProcess, TheReportsUsageNamesItsProgram) {
  Outcome packaged = RunProgram(ZELKAPPL_PATH, {"/BATCH"}, Folder);
  EXPECT_EQ(packaged.Code, 2);
  EXPECT_EQ(packaged.Out, std::string("usage: ") + ZELKAPPL_PATH + " [/BATCH] [--] FILE...\n");
  Outcome main = Host({"/BATCH", "/p" ZELK_REPORT_PROJECT});
  EXPECT_EQ(main.Code, 2);
  EXPECT_EQ(main.Out.rfind(std::string("usage: ") + ZKAPP_PATH + " /BATCH /p", 0), 0u) << main.Out;
  EXPECT_NE(main.Out.find("report.prj -- FILE...\n"), std::string::npos) << main.Out;
}

TEST_F(HostProcess, ThePackagedHostsNameTheirBuildWhenTheVersionIsWrong) {
  RunOptions options;
  options.Environment = {"ZELK_HOST_TEST_VERSION=4.62.20.b"};
  Outcome r = RunProgram(ZELKAPPL2_VERSION_TEST_PATH, {"/BATCH"}, Folder, options);
  EXPECT_NE(r.Err.find("built for ZELK v4.62.13."), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out, "");
}

// A script packages an application: it reads the resource tree of one
// packaged host and writes it into a copy of the other, which then runs the
// first one's application.
TEST_F(HostProcess, AScriptCopiesTheResourcesOfAPackagedHost) {
  fs::copy_file(ZELKAPPL_PATH, Folder / "copy");
  fs::copy_file(ZELKAPPL2_PATH, Folder / "greeting");
  ScriptProject("pack",
                "new t = Zelk->LoadResDir(CmdLine[0]);\n"
                "trace t->GetNumberEntries(), \" \", t->GetNumberDirs(), \"\\n\";\n"
                "Zelk->CopyResource(CmdLine[1], t);\n"
                "trace t.NamedEntries[0].NamedEntries[0].DataEntry > 0, \"\\n\";\n"
                "Zelk->LoadResDir(\"nothere\");\nend;\n");
  Outcome r = Host({"/BATCH", "/ppack.prj", "greeting", "copy"});
  EXPECT_EQ(r.Out, "4 3\nTRUE\n");
  EXPECT_NE(r.Err.find("Error #65: 'nothere'"), std::string::npos) << r.Err;
  Outcome copy = RunProgram((Folder / "copy").string(), {"/BATCH", "Bob"}, Folder);
  EXPECT_EQ(copy.Out, "Hello, Bob!\nlocale: eng\n");
}

// An application that allows only some locales keeps a code it allows and
// replaces any other by its default.
TEST_F(HostProcess, APackagedApplicationChoosesAmongItsLocales) {
  fs::copy_file(ZELKAPPL2_PATH, Folder / "app");
  ScriptProject("locales",
                "new t = Zelk->LoadResDir(CmdLine[0]);\n"
                "new data = Zelk->Compress(<< \"eng\", << \"eng\", \"rus\" >> >>);\n"
                "for (new i = 0; i < t.NamedEntries->Len(); i += 1)\n"
                "  if (Printf(\"%s\", t.NamedEntries[i].Name) == \"ZK_LOCALE\") {\n"
                "    t.NamedEntries[i].NamedEntries[0].Data = data;\n"
                "    t.NamedEntries[i].NamedEntries[0].DataLen = data->Len();\n"
                "  }\n"
                "Zelk->CopyResource(CmdLine[0], t);\nend;\n");
  Outcome packed = Host({"/BATCH", "/plocales.prj", "app"});
  ASSERT_EQ(WithoutLoadNotes(packed.Err), "");
  const struct {
    const char* Switch;
    const char* Locale;
  } cases[] = {{"/tdeu", "eng"}, {"/trus", "rus"}, {"/teng", "eng"}};
  for (const auto& c : cases) {
    Outcome r = RunProgram((Folder / "app").string(), {"/BATCH", c.Switch}, Folder);
    EXPECT_EQ(r.Out, std::string("Hello, world!\nlocale: ") + c.Locale + "\n") << c.Switch;
  }
}

}  // namespace
