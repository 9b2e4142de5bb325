// The run time's file and process services: file-name conversion and its
// refusal of names that would be cut, complete and failing file copies,
// command lines split into argument vectors, programs started with and
// without waiting, environment blocks, and starting as another account.
// Errors land on the calling thread's processor, the harness engine.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>

#include "LibArgs.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "SysServices.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A native path in Windows form, as a script may give it: "C:\\tmp\\x".
std::string WindowsForm(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "C:" + path;
}

class SysServicesTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    char pattern[] = "/tmp/zelk_sysservices_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    Folder = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + Folder + "'";
    EXPECT_EQ(0, system(command.c_str()));
    ScriptTest::TearDown();
  }
  std::string Path(const char* name) const { return Folder + "/" + name; }
  // The names in the folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* dir = opendir(Folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    if (dir) closedir(dir);
    return names;
  }
  // The error code left pending, after which it is cleared.
  int TakeError() { return E->TakeError(); }
  int Copy(const std::string& target, const std::string& source) {
    Variable to(ZV_STRING, target.c_str());
    Variable from(ZV_STRING, source.c_str());
    return CopyFileContents(to, from);
  }

  std::string Folder;
};

// ---------------------------------------------------------------- file names

TEST_F(SysServicesTest, ConvertFileName) {
  struct Case {
    Variable name;
    const char* converted;
  };
  const std::string longest(kFileNameLimit, 'n');
  const std::string tooLong(kFileNameLimit + 1, 'n');
  Case cases[] = {
      {Variable(ZV_STRING, "C:/zelk/lib\\file.zlk"), "C:\\zelk\\lib\\file.zlk"},
      {Variable(ZV_STRING, ""), ""},
      {Variable((int32_t)42), ""},
      {Variable(ZV_STRING, longest.c_str()), longest.c_str()},
  };
  char out[kFileNameLimit + 1];
  for (Case& c : cases) {
    memset(out, 'x', sizeof out);
    EXPECT_EQ(1, ConvertFileName(out, c.name)) << c.converted;
    EXPECT_STREQ(c.converted, out);
    c.name.Clear();
  }
  // A name that would be cut is refused and gives no name at all.
  Variable refused(ZV_STRING, tooLong.c_str());
  EXPECT_EQ(0, ConvertFileName(out, refused));
  EXPECT_STREQ("", out);
  refused.Clear();
  EXPECT_EQ(0, TakeError());
}

TEST_F(SysServicesTest, ConvertFileNameReadsAWString) {
  // Through a script: the probe answers what the conversion gives.
  ASSERT_EQ(1, E->SetCFunction(
                   [](VarRegister& result, VarRegister* args, int, void*) {
                     char out[kFileNameLimit + 1];
                     int whole = ConvertFileName(out, ArgValue(args[0]));
                     result = (std::string(out) + (whole ? "" : " refused")).c_str();
                   },
                   "FileName(any)"));
  E->ClearOutput();
  EXPECT_EQ(0, E->Run("trace FileName(instance WString(\"d:/a\xE9/b\")), \"|\", FileName(<< 1 >>);")) << E->Errors();
  EXPECT_EQ("d:\\a\xE9\\b|", E->Output());
}

// The wide form writes UTF-16 units under the narrow form's rules. The probe
// answers the units it got, ASCII as itself and any other unit as <hex>,
// and " refused" for a refused name.
TEST_F(SysServicesTest, ConvertFileNameToWideText) {
  ASSERT_EQ(1, E->SetCFunction(
                   [](VarRegister& result, VarRegister* args, int, void*) {
                     char16_t out[kFileNameLimit + 1];
                     for (char16_t& unit : out) unit = u'x';
                     int whole = ConvertFileName(out, ArgValue(args[0]));
                     std::string shown;
                     for (const char16_t* unit = out; *unit; ++unit) {
                       char hex[16];
                       snprintf(hex, sizeof hex, "<%x>", (unsigned)*unit);
                       shown += *unit < 0x80 ? std::string(1, (char)*unit) : std::string(hex);
                     }
                     result = (shown + (whole ? "" : " refused")).c_str();
                   },
                   "WideFileName(any)"));
  const std::string longest(kFileNameLimit, 'n');
  const std::string tooLong(kFileNameLimit + 1, 'n');
  const std::string longestSource =
      "trace WideFileName(instance WString(\"" + longest + "\")) == \"" + longest + "\";";
  const TraceCase cases[] = {
      {"a String: '/' becomes '\\', '\\' stays, nothing else changes",
       "trace WideFileName(\"C:/zelk//lib\\\\File.ZLK \");", "C:\\zelk\\\\lib\\File.ZLK "},
      {"a String's bytes are widened from the ANSI code page", "trace WideFileName(\"a\xE9\x80/b\");",
       "a<e9><20ac>\\b"},
      {"a WString gives its own units, also those outside the ANSI code page",
       "new w = instance WString(\"d:/a\"); w @= 0x3a9; w @= \"/b\"; trace WideFileName(w);", "d:\\a<3a9>\\b"},
      {"a WString and a String of the same characters give the same name",
       "trace WideFileName(instance WString(\"x/y\xE9\")) == WideFileName(\"x/y\xE9\");", "TRUE"},
      {"the name ends at its first zero", "new w = instance WString(\"ab\"); w @= 0; w @= \"cd\"; trace WideFileName(w);",
       "ab"},
      {"values without text give the empty name", "trace WideFileName(42), \"|\", WideFileName(<< 1 >>), \"|\";", "||"},
      {"a name of the longest length is kept whole",
       longestSource.c_str(), "TRUE"},
  };
  for (const TraceCase& c : cases) {
    E->ClearOutput();
    EXPECT_EQ(0, E->Run(c.source)) << c.what << "\n" << E->Errors();
    EXPECT_EQ(c.output, E->Output()) << c.what;
  }
  // A name that would be cut is refused and gives no name at all, from a
  // String and from a WString alike.
  E->ClearOutput();
  const std::string refused = "trace WideFileName(\"" + tooLong + "\"), \"|\", WideFileName(instance WString(\"" +
                              tooLong + "\"));";
  EXPECT_EQ(0, E->Run(refused.c_str())) << E->Errors();
  EXPECT_EQ(" refused| refused", E->Output());
  EXPECT_EQ(0, TakeError());
}

// ---------------------------------------------------------------- copies

TEST_F(SysServicesTest, CopyIsExactAndKeepsTheModificationTime) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes.push_back((char)(i * 7 % 256));
  WriteAll(Path("source.bin"), bytes);
  chmod(Path("source.bin").c_str(), 0640);
  struct utimbuf stamp = {1500000000, 1400000000};
  ASSERT_EQ(0, utime(Path("source.bin").c_str(), &stamp));

  ASSERT_EQ(1, Copy(Path("copy.bin"), Path("source.bin"))) << E->Errors();
  EXPECT_EQ(0, TakeError());
  EXPECT_EQ(bytes, ReadAll(Path("copy.bin")));
  struct stat info;
  ASSERT_EQ(0, stat(Path("copy.bin").c_str(), &info));
  EXPECT_EQ(1400000000, info.st_mtime);
  EXPECT_EQ(0640u, info.st_mode & 0777);

  // Over an existing target: its content is replaced, its permissions kept,
  // and nothing is left beside it.
  WriteAll(Path("old.bin"), "old");
  chmod(Path("old.bin").c_str(), 0604);
  ASSERT_EQ(1, Copy(Path("old.bin"), Path("source.bin")));
  EXPECT_EQ(bytes, ReadAll(Path("old.bin")));
  ASSERT_EQ(0, stat(Path("old.bin").c_str(), &info));
  EXPECT_EQ(0604u, info.st_mode & 0777);
  EXPECT_EQ(3u, Entries().size());
}

TEST_F(SysServicesTest, CopiesThatCannotOpenAFile) {
  WriteAll(Path("source.txt"), "text");
  mkdir(Path("folder").c_str(), 0755);
  const std::string longName = Folder + "/" + std::string(kFileNameLimit, 'x');
  struct Case {
    const char* what;
    std::string target;
    std::string source;
    std::string named;  // the file the error names
  };
  const Case cases[] = {
      {"a missing source", Path("copy.txt"), Path("absent.txt"), Path("absent.txt")},
      {"a missing source in Windows form", Path("copy.txt"), WindowsForm(Path("absent.txt")), Path("absent.txt")},
      {"a source that is a folder", Path("copy.txt"), Path("folder"), Path("folder")},
      {"a target in a missing folder", Path("absent/copy.txt"), Path("source.txt"), Path("absent/copy.txt")},
      {"a target that is a folder", Path("folder"), WindowsForm(Path("source.txt")), Path("folder")},
      {"a target name that would be cut", longName, Path("source.txt"), longName},
      {"a target name in Windows form that would be cut", WindowsForm(longName), Path("source.txt"), longName},
  };
  for (const Case& c : cases) {
    E->ClearOutput();
    EXPECT_EQ(0, Copy(c.target, c.source)) << c.what;
    EXPECT_EQ(ERR_FILE_OPEN_ERROR, TakeError()) << c.what;
    EXPECT_NE(E->Errors().find("'" + c.named + "'"), std::string::npos) << c.what << "\n" << E->Errors();
  }
  EXPECT_EQ(2u, Entries().size());  // source.txt and folder, nothing else
}

// A source that fails while it is read is error 54, and the target is not
// made.
TEST_F(SysServicesTest, ReadErrorFailsTheCopy) {
  EXPECT_EQ(0, Copy(Path("copy.bin"), "/proc/self/mem"));
  EXPECT_EQ(ERR_FILE_READ_ERROR, TakeError());
  EXPECT_NE(E->Errors().find("'/proc/self/mem'"), std::string::npos) << E->Errors();
  EXPECT_TRUE(Entries().empty());
}

// A target that cannot take all the bytes is error 55, and the old target
// stays as it was.
TEST_F(SysServicesTest, WriteErrorFailsTheCopyAndKeepsTheTarget) {
  WriteAll(Path("big.bin"), std::string(200000, 'b'));
  WriteAll(Path("target.bin"), "keep me");
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  small.rlim_cur = 65536;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  int copied = Copy(Path("target.bin"), Path("big.bin"));
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(0, copied);
  EXPECT_EQ(ERR_FILE_WRITE_ERROR, TakeError());
  EXPECT_NE(E->Errors().find("'" + Path("target.bin") + "'"), std::string::npos) << E->Errors();
  EXPECT_EQ("keep me", ReadAll(Path("target.bin")));
  EXPECT_EQ(2u, Entries().size());
}

// ---------------------------------------------------------------- command lines

TEST(SysServicesCommandLine, SplitsIntoWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"prog", {"prog"}},
      {"  prog  a\tb ", {"prog", "a", "b"}},
      {"sh -c \"exit 3\"", {"sh", "-c", "exit 3"}},
      // A quote inside a word is a character of it: only a word's first
      // character opens a quoted word (the rule the hosts read their lines by).
      {"a\"b c\"d e", {"a\"b", "c\"d", "e"}},
      {"echo \"\"", {"echo", ""}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"x 'single quotes' ; rm", {"x", "'single", "quotes'", ";", "rm"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.words, SplitCommandLine(c.line)) << c.line;
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

// ---------------------------------------------------------------- programs

TEST_F(SysServicesTest, ExecProcessWaitsForTheExitCode) {
  struct Case {
    const char* line;
    int32_t answer;
  };
  const Case cases[] = {
      {"/bin/true", 0},
      {"/bin/sh -c \"exit 3\"", 3},
      {"false", 1},
      // A signal ends a program with 128 plus its number, never with 0.
      {"/bin/sh -c \"kill -9 $$\"", 128 + 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, ExecProcess(c.line, 1, 0, nullptr, 0, 0x20, 0)) << c.line;
    EXPECT_EQ(0, TakeError()) << c.line;
  }
}

TEST_F(SysServicesTest, ExecProcessThatCannotStart) {
  for (const char* line : {"/nonexistent/zelk-program a b", "", "  ", "\"\""}) {
    E->ClearOutput();
    EXPECT_EQ(0, ExecProcess(line, 1, 0, nullptr, 0, 0x20, 0)) << line;
    EXPECT_EQ(ERR_CANT_LOAD_MODULE, TakeError()) << line;
    EXPECT_NE(E->Errors().find(std::string("Error #62: '") + line + "'"), std::string::npos) << E->Errors();
  }
}

// A program that is not waited for answers its ID, and once it has ended
// the next start collects it, so that it leaves no entry behind.
TEST_F(SysServicesTest, ProgramNotWaitedForIsCollected) {
  int32_t pid = ExecProcess("/bin/true", 0, 0, nullptr, 0, 0x20, 0);
  ASSERT_GT(pid, 0);
  ::Sleep(200);
  EXPECT_EQ(0, ExecProcess("/bin/true", 1, 0, nullptr, 0, 0x20, 0));
  int status = 0;
  EXPECT_EQ(-1, waitpid(pid, &status, WNOHANG));
  EXPECT_EQ(ECHILD, errno);
}

TEST_F(SysServicesTest, ExecProcessWithAnEnvironmentBlock) {
  const char block[] = "ZELK_ONLY=yes\0OTHER=1\0";
  EXPECT_EQ(0, ExecProcess("/bin/sh -c \"test \\\"$ZELK_ONLY$HOME\\\" = yes\"", 1, 0, block, 0, 0x20, 0));
}

TEST_F(SysServicesTest, EnvironmentBlockMergesSortsAndKeepsTheList) {
  setenv("ZELK_SVC_B", "old", 1);
  setenv("ZELK_SVC_EQ", "x=y", 1);
  Variable list;
  // {name, value} pairs built as a script would hand them over.
  auto pair = [](const char* name, const char* value) {
    Variable p(ZV_VECTOR, (int32_t)0);
    Variable n(ZV_STRING, name), v(ZV_STRING, value);
    p.vMoveAppend(n);
    p.vMoveAppend(v);
    return p;
  };
  list.Init(ZV_VECTOR, (int32_t)0);
  Variable items[] = {pair("zelk_svc_b", "new"), pair("ZELK_SVC_A", "first"), Variable((int32_t)7)};
  for (Variable& item : items) list.vMoveAppend(item);
  std::string block = BuildEnvironmentBlock(list);

  std::vector<std::string> entries;
  for (size_t at = 0; at < block.size() && block[at]; at += entries.back().size() + 1)
    entries.push_back(block.c_str() + at);
  EXPECT_EQ(block.size(), [&] {
    size_t n = 1;
    for (const std::string& e : entries) n += e.size() + 1;
    return n;
  }());
  auto has = [&](const std::string& entry) {
    for (const std::string& e : entries)
      if (e == entry) return true;
    return false;
  };
  EXPECT_TRUE(has("ZELK_SVC_B=new"));
  EXPECT_TRUE(has("ZELK_SVC_A=first"));
  EXPECT_TRUE(has("ZELK_SVC_EQ=x=y"));
  EXPECT_FALSE(has("zelk_svc_b=new"));
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LE(entries[i - 1], entries[i]);
  // The list handed in is not changed.
  ASSERT_EQ(3, list.GetDim());
  EXPECT_STREQ("new", list.GetArray()[0].GetArray()[1].GetData());
  list.Clear();
  unsetenv("ZELK_SVC_B");
  unsetenv("ZELK_SVC_EQ");
}

TEST_F(SysServicesTest, ExecProcessAsUser) {
  // Without a user it is a start without waiting.
  int32_t pid = ExecProcessAsUser("/bin/true", 0, "", "", "", nullptr, 0, 0x20, 0);
  EXPECT_GT(pid, 0);
  EXPECT_EQ(0, TakeError());
  // This machine knows no domain but its own: the logon fails before the
  // password is looked at.
  struct Case {
    const char* user;
    const char* domain;
    const char* account;
  };
  const Case cases[] = {
      {"bob", "WORK", "WORK\\bob"},
      {"HOME\\alice", "WORK", "HOME\\alice"},
      {"HOME\\alice", "", "HOME\\alice"},
  };
  for (const Case& c : cases) {
    E->ClearOutput();
    EXPECT_EQ(5, ExecProcessAsUser("/bin/true", 0, c.user, c.domain, "pw-text", nullptr, 0, 0x20, 1)) << c.user;
    EXPECT_EQ(ERR_LOGON_FAILED, TakeError());
    EXPECT_NE(E->Errors().find("Error #81: 'LogonUser: Error #1355'"), std::string::npos) << E->Errors();
    EXPECT_NE(E->Errors().find(std::string("Error #87: '") + c.account + "'"), std::string::npos) << E->Errors();
    EXPECT_EQ(E->Errors().find("pw-text"), std::string::npos);
  }
  // An unknown account is refused as a wrong password is.
  E->ClearOutput();
  EXPECT_EQ(0, CheckAccountLogon("zelk-no-such-account", "", "pw-text"));
  EXPECT_EQ(ERR_LOGON_FAILED, TakeError());
  EXPECT_NE(E->Errors().find("Error #81: 'LogonUser: Error #1326'"), std::string::npos) << E->Errors();
  EXPECT_EQ(E->Errors().find("pw-text"), std::string::npos);
}

// ---------------------------------------------------------------- start options

TEST(SysServicesProcess, PriorityClassesAndTheirNiceValues) {
  struct Case {
    uint32_t flags;
    int classed;
    int nice;
  };
  const Case cases[] = {
      {0x20, 0, 0},     // normal: the run time's own priority
      {0, 0, 0},        // no class at all
      {0x10, 0, 0},     // a new console, no class
      {0x40, 1, 19},    // idle
      {0x80, 1, -10},   // high
      {0x100, 1, -20},  // real time
      {0x10 | 0x40, 1, 19},
      {0x80 | 0x40, 1, -10},  // the higher class wins
      {0x100 | 0x20, 1, -20},
  };
  for (const Case& c : cases) {
    int nice = 12345;
    EXPECT_EQ(c.classed, ProgramNiceValue(c.flags, nice)) << c.flags;
    EXPECT_EQ(c.classed ? c.nice : 12345, nice) << c.flags;
  }
}

// The state letter of a process, read as the services read it.
char StateOf(int32_t pid) {
  std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

TEST_F(SysServicesTest, AProgramGetsThePriorityOfItsClass) {
  const int own = getpriority(PRIO_PROCESS, 0);
  struct Case {
    uint32_t flags;
    int nice;
  };
  // Lowering needs no privilege; the normal class keeps the run time's.
  const Case cases[] = {{0x40, 19}, {0x20, own}};
  for (const Case& c : cases) {
    int32_t pid = ExecProcess("/bin/sleep 5", 0, 1, nullptr, 0, c.flags, 0);
    ASSERT_GT(pid, 0);
    errno = 0;
    EXPECT_EQ(c.nice, getpriority(PRIO_PROCESS, (id_t)pid)) << c.flags;
    EXPECT_EQ(1, TerminateProcessByID(pid));
  }
}

// A hidden program shows nothing: its output goes to the null device,
// where a shown one writes to the run time's own output.
TEST_F(SysServicesTest, AHiddenProgramShowsNothing) {
  struct Case {
    int hidden;
    const char* shown;
  };
  const Case cases[] = {{0, "out err "}, {1, ""}};
  for (const Case& c : cases) {
    const std::string capture = Path("shown.txt");
    fflush(stdout);
    fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    int file = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 1);
    dup2(file, 2);
    int32_t answer = ExecProcess("/bin/sh -c \"printf 'out '; printf 'err ' >&2\"", 1, c.hidden, nullptr, 0,
                                 0x20, 0);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(file);
    EXPECT_EQ(0, answer);
    EXPECT_EQ(c.shown, ReadAll(capture)) << c.hidden;
  }
  // Its input is the null device too: a read ends at once.
  EXPECT_EQ(1, ExecProcess("/bin/sh -c \"read x\"", 1, 1, nullptr, 0, 0x20, 0));
}

// Waiting until a program is ready for input ends once it first waits for
// something: without the wait a busy program is seen running (on a loaded
// machine it may need a moment to be given the processor), and after the
// wait a program that was busy with its start is sleeping.
TEST_F(SysServicesTest, WaitingUntilAProgramIsReadyForInput) {
  struct Case {
    const char* command;
    int wait;
    char state;
  };
  const Case cases[] = {
      {"/bin/sh -c \"while :; do :; done\"", 0, 'R'},
      {"/bin/sh -c \"i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done; exec sleep 5\"", 1, 'S'},
  };
  for (const Case& c : cases) {
    int32_t pid = ExecProcess(c.command, 0, 0, nullptr, 0, 0x20, c.wait);
    ASSERT_GT(pid, 0);
    char state = StateOf(pid);
    for (int tries = 0; c.wait == 0 && state != 'R' && tries < 500; ++tries) {
      usleep(2000);
      state = StateOf(pid);
    }
    EXPECT_EQ(c.state, state) << c.wait;
    EXPECT_EQ(1, TerminateProcessByID(pid));
  }
  // A program that ends before it waits ends the wait too.
  EXPECT_GT(ExecProcess("/bin/true", 0, 0, nullptr, 0, 0x20, 1), 0);
}

TEST(SysServicesProcess, TerminateRefusesGroupsAndAbsentProcesses) {
  for (int32_t id : {0, -1, -200, 2147483647}) EXPECT_EQ(0, TerminateProcessByID(id)) << id;
}

}  // namespace
