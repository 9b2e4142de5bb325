// The methods servicekit adds to File, Dir and IniFile, as scripts call
// them: moves and the FileName they leave, delayed moves in the registry,
// attributes of files and folders, and the ini files Init makes.
#include <windows.h>

#include "platform/winfileio.h"
#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../common/ExtensionLoader.h"
#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "ZelkError.h"

namespace {

// SetUp runs this before each test. Both error codes go to one script handler that prints "error",
// the code and a newline, so a test can compare a refused call as ordinary output text instead of
// reading the processor's error state.
const char kPrelude[] = R"(
Zelk->Load("SysKit");
global onError = <| param code, text; trace "error ", code, "\n"; |>;
handler ERR_FILE_OPEN_ERROR, onError;
handler ERR_WRONG_PARAMETERS, onError;
)";

// The internal form a moved file's FileName takes: backslashes.
std::string Backslashed(std::string path) {
  // The path came in by value, so the caller's text keeps its slashes; "/tmp/a" is returned as
  // "\tmp\a".
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Any failure of stat counts as absence, and since stat follows links, a link whose target is gone
// is absent too.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. A
// file that can't be examined gives 0, which matches none of the modes expected below.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Two temporary folders back each test: one stands in for the Windows folder through ZELK_WINDIR,
// the other holds the files to work on. A test builds a short script around quoted paths, runs it
// through Trace and compares the printed text, then looks at the disk itself.
class ShellFileTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp, so that the variable is in place before the processor starts
    // and the prelude loads the extension.
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    ProcessorFixture::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // extension and the error handlers.
    ASSERT_EQ(Run(kPrelude), 0) << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    // The reverse of SetUp: the base TearDown still sees the variable, which is removed last so
    // that it doesn't leak into other tests of the process.
    ProcessorFixture::TearDown();
    unsetenv("ZELK_WINDIR");
  }
  // Returns what this one script printed and nothing from earlier ones. Run's result is ignored
  // because some scripts are meant to fail; the error status is cleared afterwards so that a
  // failure doesn't carry over into the next call.
  std::string Trace(const std::string& source) {
    P->ClearOutput();
    Run(source.c_str());
    P->ClearErrorStatus();
    return P->Out;
  }
  // A script text literal of the path (a backslash written twice).
  static std::string Quoted(const std::string& text) {
    // Only backslashes are escaped, so C:\a becomes "C:\\a" between quotes. The text must not hold
    // a double quote, which would end the literal early.
    std::string literal = "\"";
    for (char c : text) literal += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return literal + "\"";
  }
  std::string Path(const std::string& name) const { return folder_ / name; }

  // The raw bytes of the pending moves, "<none>" when there are none.
  std::string PendingMoves() {
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ZK_PENDING_MOVES_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
    char data[8192];
    DWORD size = sizeof data;
    LSTATUS e = RegQueryValueExA(key, ZK_PENDING_MOVES_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return e == ERROR_SUCCESS ? std::string(data, size) : "<none>";
  }

  // As members, both folders last until the fixture object is destroyed, which is after TearDown
  // has run.
  TempFolder windows_;
  TempFolder folder_;
};

// A named array with static storage, since a string literal can't be a template argument.
constexpr char kModuleName[] = "servicekit";
using Module = exttest::Extension<kModuleName>;

// The five records follow one another in the table, the two moves sharing
// one handler.
TEST(ShellFileBindings, FiveRecordsInTheirOrder) {
  const char* const signatures[] = {
      "IniFile::Init( object String )",         "File::Move( object String )",
      "File::Move( object String, boolean )",   "File::GetAttributes( void )",
      "Dir::GetAttributes( void )",
  };
  const CFuncDef* table = Module::Table();
  ASSERT_NE(table, nullptr);
  const CFuncDef* first = &Module::Binding(signatures[0]);
  // Stops the test here if the first record has no handler, before the loop steps through the
  // records behind it.
  ASSERT_NE(first->Handler, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(first[i].Signature, signatures[i]);
  EXPECT_EQ(first[1].Handler, first[2].Handler);
  EXPECT_NE(first[3].Handler, first[4].Handler);
}

TEST_F(ShellFileTest, MoveRenamesAndKeepsTheNewPathWithBackslashes) {
  folder_.Write("a.txt", "alpha");
  folder_.Write("b.txt", "beta");
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  // Slashes, backslashes, a drive: each names the same file.
  const std::string target = "C:" + Path("sub/c.txt");
  EXPECT_EQ(Trace("new f = instance File(" + Quoted(Path("a.txt")) + "); trace f->Move(" + Quoted(target) +
                  "), \"|\", f.FileName, \"\\n\";"),
            "TRUE|" + Backslashed(target) + "\n");
  EXPECT_FALSE(Exists(Path("a.txt")));
  EXPECT_EQ(folder_.Read("sub/c.txt"), "alpha");
  // An existing target is replaced.
  EXPECT_EQ(Trace("new f = instance File(" + Quoted(Path("sub/c.txt")) + "); trace f->Move(" +
                  Quoted(Path("b.txt")) + ", FALSE), \"\\n\";"),
            "TRUE\n");
  // b.txt held "beta" before the move, so "alpha" shows that it was overwritten.
  EXPECT_EQ(folder_.Read("b.txt"), "alpha");
}

TEST_F(ShellFileTest, AFailedMoveAnswersFalseAndKeepsFileName) {
  folder_.Write("a.txt", "alpha");
  const std::string kept = "|" + Path("a.txt") + "\n";
  const struct {
    const char* what;
    std::string from;
    std::string to;
  } cases[] = {
      {"missing source", Path("none.txt"), Path("b.txt")},
      {"missing folder", Path("a.txt"), Path("no/b.txt")},
      {"another file system", Path("a.txt"), "/dev/shm/zelk-move-" + std::to_string(getpid())},
  };
  // FileName must come back exactly as it was given, forward slashes included; a successful move
  // would have turned them. The last case needs /dev/shm to be a different file system from the
  // temporary folder, and the process ID keeps concurrent runs from sharing a target.
  for (const auto& c : cases) {
    EXPECT_EQ(Trace("new f = instance File(" + Quoted(c.from) + "); trace f->Move(" + Quoted(c.to) + "), \"|\", " +
                    "f.FileName, \"\\n\";"),
              "FALSE|" + c.from + "\n")
        << c.what;
  }
  EXPECT_EQ(folder_.Read("a.txt"), "alpha");
  EXPECT_FALSE(Exists("/dev/shm/zelk-move-" + std::to_string(getpid())));
}

TEST_F(ShellFileTest, MoveChecksItsNames) {
  folder_.Write("a.txt", "alpha");
  const std::string a = Quoted(Path("a.txt"));
  // A source name that is empty or no text is an open error, even for a delayed move. An empty new
  // name is a parameter error with no flag or with FALSE; with TRUE it is accepted, as the delayed
  // test shows.
  const struct {
    const char* source;
    int error;
  } cases[] = {
      {"new f = instance File(\"\"); f->Move(\"x\");", ERR_FILE_OPEN_ERROR},
      {"new f = instance File(\"\"); f->Move(\"\", TRUE);", ERR_FILE_OPEN_ERROR},
      {"new f = instance File(A); f.FileName = 12; f->Move(\"x\");", ERR_FILE_OPEN_ERROR},
      {"new f = instance File(A); f->Move(\"\");", ERR_WRONG_PARAMETERS},
      {"new f = instance File(A); f->Move(\"\", FALSE);", ERR_WRONG_PARAMETERS},
  };
  for (const auto& c : cases) {
    std::string source = c.source;
    // The parentheses belong to the search so that no other capital A is hit, and are put back
    // around the quoted path. Cases without the mark run as written.
    const size_t at = source.find("(A)");
    if (at != std::string::npos) source.replace(at, 3, "(" + a + ")");
    EXPECT_EQ(Trace(source), "error " + std::to_string(c.error) + "\n") << c.source;
  }
  EXPECT_EQ(folder_.Read("a.txt"), "alpha");
}

// A path longer than 260 characters is moved where it says, not to the
// first 260 of them.
TEST_F(ShellFileTest, LongPathsAreMovedWhole) {
  std::string folder = folder_.Path();
  // Each round adds 61 characters, so a start below 300 ends between 300 and 360, while every
  // single name stays at 60, within the usual limit of 255. The folders are made one level at a
  // time because mkdir creates no parents.
  while (folder.size() < 300) {
    folder += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  folder_.Write("a.txt", "alpha");
  const std::string target = folder + "/moved.txt";
  // Turning slashes is one character for one, so the length printed by the script must equal the
  // target's own; a cut name would show in both the number and the text.
  EXPECT_EQ(Trace("new f = instance File(" + Quoted(Path("a.txt")) + "); trace f->Move(" + Quoted(target) +
                  "), \"|\", f.FileName->Len(), \"|\", f.FileName, \"\\n\";"),
            "TRUE|" + std::to_string(target.size()) + "|" + Backslashed(target) + "\n");
  EXPECT_EQ(ReadFile(target), "alpha");
  // And back from there.
  EXPECT_EQ(Trace("new f = instance File(" + Quoted(target) + "); trace f->Move(" + Quoted(Path("b.txt")) + "), \"\\n\";"),
            "TRUE\n");
  EXPECT_EQ(folder_.Read("b.txt"), "alpha");
}

TEST_F(ShellFileTest, DelayedMovesAreListedAndMoveNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "delayed moves are root's";
  folder_.Write("a.txt", "alpha");
  folder_.Write("b.txt", "beta");
  EXPECT_EQ(Trace("new f = instance File(" + Quoted(Path("a.txt")) + "); trace f->Move(" + Quoted(Path("c.txt")) +
                  ", TRUE), \"|\", f.FileName, \"\\n\";"),
            "TRUE|" + Backslashed(Path("c.txt")) + "\n");
  // An empty new path registers a deletion; FileName then holds no text.
  EXPECT_EQ(Trace("new f = instance File(" + Quoted(Path("b.txt")) + "); trace f->Move(\"\", TRUE), \"|\", " +
                  "f.FileName->Len(), \"|\", typeof(f.FileName), \"\\n\";"),
            "TRUE|0|String\n");
  // FileName already names the new path, yet both files are still in their old places.
  EXPECT_EQ(folder_.Read("a.txt"), "alpha");
  EXPECT_EQ(folder_.Read("b.txt"), "beta");
  EXPECT_FALSE(Exists(Path("c.txt")));
  // Each move is a source and a target, both ended by a zero byte, and one more zero ends the
  // list. The "!" before the target marks that an existing file may be replaced; a deletion has an
  // empty target, hence three zeros in a row after b.txt. The whole value is compared, so no other
  // move may be pending when the test starts.
  EXPECT_EQ(PendingMoves(),
            Path("a.txt") + '\0' + "!" + Path("c.txt") + '\0' + Path("b.txt") + '\0' + '\0' + '\0');
}

TEST_F(ShellFileTest, AttributesOfFilesAndFolders) {
  folder_.Write("plain.txt", "x");
  folder_.Write(".hidden", "x");
  folder_.Write("locked.txt", "x");
  ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  // The values are the Windows attribute bits: 0x80 normal, 0x02 hidden, here for a leading dot,
  // 0x01 read-only, here for mode 0444, and 0x10 directory. A path of the wrong kind answers -1
  // just as a missing one does: File on a folder, Dir on a plain file.
  const struct {
    const char* klass;
    std::string path;
    int attributes;
  } cases[] = {
      {"File", Path("plain.txt"), 0x80},
      {"File", Path(".hidden"), 0x02},
      {"File", Path("locked.txt"), 0x01},
      {"File", Path("sub"), -1},
      {"File", Path("missing"), -1},
      {"File", "", -1},
      {"Dir", Path("sub"), 0x10},
      {"Dir", "C:" + Backslashed(Path("sub")), 0x10},
      {"Dir", Path("plain.txt"), -1},
      {"Dir", Path("missing"), -1},
  };
  for (const auto& c : cases) {
    // A Dir keeps the name as given (DIRSTYLE_WITHOUTFD).
    const std::string style = std::string(c.klass) == "Dir" ? ", DIRSTYLE_WITHOUTFD" : "";
    EXPECT_EQ(Trace(std::string("trace instance ") + c.klass + "(" + Quoted(c.path) + style +
                    ")->GetAttributes(), \"\\n\";"),
              std::to_string(c.attributes) + "\n")
        << c.klass << " " << c.path;
  }
}

TEST_F(ShellFileTest, InitMakesTheFileWritableByItsGroupNotByEveryone) {
  // A name without a folder goes to the Windows folder, here the one ZELK_WINDIR points to.
  EXPECT_EQ(Trace("trace instance IniFile()->Init(\"app.ini\"), \"\\n\";"), "TRUE\n");
  const std::string made = windows_ / "app.ini";
  ASSERT_TRUE(Exists(made));
  // Compared exactly because the umask matters: a plain create with 0664 under umask 022 would
  // leave 0644.
  EXPECT_EQ(ModeOf(made), 0664u);
  EXPECT_EQ(ReadFile(made), "");
  // A file that is there keeps its content and its own mode.
  folder_.Write("own.ini", "[Section]\nKey=1\n");
  ASSERT_EQ(chmod(Path("own.ini").c_str(), 0600), 0);
  EXPECT_EQ(Trace("trace instance IniFile()->Init(" + Quoted(Path("own.ini")) + "), \"\\n\";"), "TRUE\n");
  EXPECT_EQ(ModeOf(Path("own.ini")), 0600u);
  EXPECT_EQ(folder_.Read("own.ini"), "[Section]\nKey=1\n");
  // A name with a folder is created there, in either path form.
  EXPECT_EQ(Trace("trace instance IniFile()->Init(" + Quoted("C:" + Backslashed(Path("new.ini"))) + "), \"\\n\";"),
            "TRUE\n");
  EXPECT_EQ(ModeOf(Path("new.ini")), 0664u);
  EXPECT_FALSE(Exists(windows_ / "new.ini"));
  // Init creates the file but not the folder it should be in.
  EXPECT_EQ(Trace("trace instance IniFile()->Init(" + Quoted(Path("no/such.ini")) + "), \"\\n\";"), "FALSE\n");
}

}  // namespace
