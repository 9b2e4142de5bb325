// The shell-services extension's frame: its numbered exports as the loader
// sees them, the error table, the binding table, the declaration text, the
// reporters with and without an error base, and the two conversions of
// directory iteration and the ini folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "../common/ExtensionLoader.h"
#include "DirSearch.h"
#include "ProcessorHarness.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "platform/winfile.h"

namespace {

using namespace systools;

// Checks the extension from two sides: through the exports of the loaded library, reached by
// Module, and through direct calls to the functions behind its tables, declarations, reports and
// folders. The export, table and conversion tests need no processor. The reporter tests run on one
// whose error base the test chooses; there each report is made, then read and cleared by Take
// before the next. The module name is a named array because a string literal cannot be a template
// argument.
constexpr char kModuleName[] = "systools";
using Module = exttest::Extension<kModuleName>;

TEST(ToolsExports, IdentificationTextEndsInA) {
  ASSERT_NE(Module::Library(), HMODULE(0));
  auto text = Module::Ordinal<char* (*)(char*, int)>(2);
  ASSERT_NE(text, nullptr);
  // The text is 45 characters long, so the rows try a size of 48, which leaves 3 over, then 45,
  // which has no room for a closing zero, and 9, which cuts the text short.
  exttest::ExpectBoundedCopies(text, "ZELK Support DLL v3.7 |ZELK version:4.62.12.a",
                               {{48, 45, 3}, {45, 45, 0}, {9, 9, 0}});
  // This export is looked up by name, unlike the numbered ones, and must return the same handle
  // that the loader gave for the library.
  auto instance = reinterpret_cast<HMODULE (*)()>(GetProcAddress(Module::Library(), "ZelkSystemGetLibInst"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), Module::Library());
  EXPECT_NE(Module::Ordinal<void (*)(Processor*)>(5), nullptr);
}

// A record's position is not its code: 7, 8 and 9 are absent and 14 stands after 18. The
// comparison goes by position, so moving a record fails the test even if its code and texts stay
// the same.
TEST(ToolsExports, SixteenErrorRecordsZsyncLast) {
  const struct {
    uint16_t code;
    const char* name;
    const char* text;
  } expected[] = {
      {0, "INI_FILE_ERROR", "INI file error"},
      {1, "REGISTRY_ERROR", "Registry error"},
      {2, "UNSUPPORTED_REGISTRY_TYPE", "Unsupported type of registry value"},
      {3, "REGISTRY_CORRUPTED", "Registry is corrupted"},
      {4, "CANT_CONNECT_SHELL", "Can't connect to shell"},
      {5, "TOO_MANY_SHELLS", "Too many shells"},
      {6, "CANT_EXEC_SHELL_COMMAND", "Can't execute shell command"},
      {10, "DIR_ITERATOR_ERROR", "DirIterator error"},
      {11, "NO_ASSOC_EXE", "No EXE associated to document"},
      {12, "DIR_INTERNET_ERROR", "WinInet Error"},
      {13, "DIR_WINAPI_ERROR", "WinAPI Error"},
      {15, "RAS_CALLBACK_ERROR", "RAS Error"},
      {16, "RAS_DIAL_ERROR", "RAS Dial Error "},
      {17, "RAS_HANGUP_ERROR", "RAS Hangup Error "},
      {18, "RAS_UNKNOWN_ERROR", "Unknown RAS Error "},
      {14, "ZSYNC_ERROR", "ZSYNC Error"},
  };
  auto table = Module::Ordinal<const ZkErrorRecord* (*)()>(4);
  ASSERT_NE(table, nullptr);
  const ZkErrorRecord* records = table();
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(records[i].Code, expected[i].code) << i;
    EXPECT_STREQ(records[i].Name, expected[i].name) << i;
    EXPECT_STREQ(records[i].Text, expected[i].text) << i;
  }
  // The null Name and Text mark the end. Code 0 could not do so by itself, because the first
  // record, INI_FILE_ERROR, has code 0 too.
  EXPECT_EQ(records[16].Code, 0);
  EXPECT_EQ(records[16].Text, nullptr);
  EXPECT_EQ(records[16].Name, nullptr);
}

// The whole table, in its order: every group holds its records.
TEST(ToolsExports, BindingTableInOrderAndEnded) {
  // Signatures are compared letter by letter, spaces included, so "(void)" and "( void )" count as
  // different. A binding added, moved or respaced must be changed here as well, and an added one
  // also in the counts of the next test.
  const char* const expected[] = {
      "IniFile::ReadStr(object String, object String)",
      "IniFile::WriteStr(object String, object String, object String)",
      "IniFile::DeleteKey(object String, object String)",
      "IniFile::DeleteSection(object String)",
      "IniFile::ReadSectionKeys(object String)",
      "IniFile::ReadSection(object String)",
      "IniFileSection::ReadStr(object String)",
      "IniFileSection::WriteStr(object String, object String)",
      "IniFileSection::DeleteKey(object String)",
      "IniFileSection::Delete(void)",
      "IniFileSection::ReadKeys(void)",
      "IniFileSection::Read(void)",
      "GetIniPath(void)",
      "RegKey::IsExist(void)",
      "RegKey::CreateKey(void)",
      "RegKey::DeleteKey(void)",
      "RegKey::ReadSubKeys(void)",
      "RegKey::ReadValue(refer object String)",
      "RegKey::ReadValueType(refer object String)",
      "RegKey::ReadValues(void)",
      "RegKey::WriteValue(refer object String, refer any)",
      "RegKey::WriteValue(refer object String, refer any, int)",
      "RegKey::DeleteValue(refer object String)",
      "Zelk::GetProcessList(void)",
      "ProcessData::GetProcessInfo(void)",
      "ProcessData::GetMemoryUsage(void)",
      "SysKit::SysKit(void)",
      "SysKit::~SysKit(void)",
      "SysKit::ExecPMCommand(refer object String)",
      "SysKit::ExitWindows( int )",
      "SysKit::IsNTSystem(void)",
      "SysKit::GetSystemDefaultLangID(void)",
      "SysKit::GetDriveType( object String )",
      "SysKit::GetVolumeName( object String )",
      "SysKit::FindAssocExe(object String)",
      "SharedMem::Alloc(object String, int)",
      "SharedMem::Use(object String, int)",
      "SharedMem::Free(void)",
      "SharedMem::CopyToMem(int, refer object String, int, int)",
      "SharedMem::CopyFromMem(int, refer object String, int, int)",
      "Dir::Rename(refer object BaseString)",
      "File::GetVersion( void )",
      "DirIterator::New( void )",
      "DirIterator::~DirIterator( void )",
      "DirIterator::SetDir( refer object BaseString )",
      "DirIterator::GetDir( void )",
      "DirIterator::FindFirst( refer object BaseString )",
      "DirIterator::FindNext( void )",
      "DirIterator::NeedFindFirst( void )",
      "FtpConnection::FtpConnection( void )",
      "FtpConnection::~FtpConnection( void )",
      "FtpConnection::Open( refer object BaseString, refer object BaseString, refer object BaseString, boolean, ... )",
      "FtpConnection::Close( void )",
      "FtpConnection::GetDir( void )",
      "FtpConnection::GetDirAsURL( void )",
      "FtpConnection::CreateDir( refer object BaseString )",
      "FtpConnection::RemoveDir( refer object BaseString )",
      "FtpConnection::SetDir( refer object BaseString )",
      "FtpConnection::GetFile( refer object BaseString, refer object BaseString, ... )",
      "FtpConnection::PutFile( refer object BaseString, refer object BaseString, ... )",
      "FtpConnection::RenameFile( refer object BaseString, refer object BaseString )",
      "FtpConnection::RemoveFile( refer object BaseString )",
      "FtpConnection::FindFirst( refer object BaseString )",
      "FtpConnection::FindNext( void )",
      "FtpConnection::NeedFindFirst( void )",
      "FtpConnection::EnableStatusCallback( void )",
      "FtpConnection::DisableStatusCallback( void )",
      "ZSync::ZSync( void )",
      "ZSync::~ZSync( void )",
      "ZSync::IsValid( void )",
      "ZSync::IsLocked( void )",
      "ZSync::Lock( void )",
      "ZSync::Lock( int )",
      "ZSync::Lock( int, boolean )",
      "ZSync::UnLock( void )",
      "Mutex::Mutex( refer object String, ... )",
      "Semaphore::Semaphore( refer object String, ... )",
      "CriticalSection::CriticalSection( void )",
      "PulseTimer::PulseTimer( void )",
      "PulseTimer::PulseTimer( boolean )",
      "PulseTimer::~PulseTimer( void )",
      "PulseTimer::SetCallBackFunc( func )",
      "PulseTimer::SetCallBackMethod( refer object String, refer any )",
      "PulseTimer::SetTimer( int )",
      "PulseTimer::RestartTimer( void )",
      "PulseTimer::ReleaseTimer( void )",
      "RasClient::RasClient( void )",
      "RasClient::~RasClient( void )",
      "RasClient::Dial( object String, object String, object String, object String, object String )",
      "RasClient::HangUp( void )",
      "RasClient::IsConnected( void )",
      "HtmlHelpFile::Close( void )",
      "HtmlHelpFile::DisplayContents( refer ... )",
      "HtmlHelpFile::DisplayContents( refer object String , refer ... )",
      "HtmlHelpFile::DisplayTopic( refer object String, refer ... )",
      "HtmlHelpFile::DisplayTopic( int, refer ... )",
      "HtmlHelpFile::SearchTopic( refer object String, refer ... )",
      "HtmlHelpFile::DisplayIndex( refer object String, refer ... )",
      "HelpFile::Close(void)",
      "HelpFile::DisplayContents(void)",
      "HelpFile::DisplayTopic(int)",
      "HelpFile::DisplayTopic(object String)",
      "HelpFile::SearchTopic(object String)",
  };
  const CFuncDef* table = Module::Table();
  ASSERT_NE(table, nullptr);
  // A second call must give the same address, so a pointer taken earlier still refers to the table
  // in use.
  EXPECT_EQ(Module::Table(), table);
  std::vector<std::string> got;
  // The table carries no length: the first record with a null Handler ends it, and that record's
  // Signature must be null as well.
  for (const CFuncDef* at = table; at->Handler; ++at) got.push_back(at->Signature);
  EXPECT_EQ(got, std::vector<std::string>(std::begin(expected), std::end(expected)));
  EXPECT_EQ(table[got.size()].Signature, nullptr);
}

// The table's 103 records: every group holds exactly its share.
TEST(ToolsExports, GroupsHoldTheirShareOf103) {
  int count = 0;
  const ToolsBindingGroup* groups = ToolsBindingGroups(&count);
  ASSERT_EQ(count, 12);
  // The shares follow the order of the signature list above: 13 for the ini classes and
  // GetIniPath, 10 for RegKey, 3 for processes, 9 for SysKit, and so on to 12 for the two help
  // classes.
  const int planned[] = {13, 10, 3, 9, 5, 2, 7, 18, 11, 8, 5, 12};
  int total = 0, written = 0;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(groups[i].Planned, planned[i]) << i;
    // The planned number and the number of records are separate figures. Comparing them group by
    // group keeps a group that is one short from being hidden by another that has one too many.
    const int n = groups[i].Records().Count;
    EXPECT_EQ(n, groups[i].Planned) << i;
    total += groups[i].Planned;
    written += n;
  }
  EXPECT_EQ(total, 103);
  EXPECT_EQ(written, 103);
  const CFuncDef* table = ToolsBindingTable();
  int n = 0;
  while (table[n].Handler) ++n;
  // Walking to the first null Handler must reach the full 103. A record without a handler in the
  // middle would end the walk early and make n smaller.
  EXPECT_EQ(n, written);
}

TEST(ToolsDeclarations, LinesJoinedByCrLfAndPaddedWithTabs) {
  const char* const lines[] = {
      "if ( !Zelk->IsClass( \"ZSync\") )",
      "{",
      "\tclass ZSync {",
      "\t\t};",
      "",
      "\tclass Mutex : ZSync {",
      "\t\t};",
      "",
      "\tclass Semaphore : ZSync {",
      "\t\t};",
      "",
      "\tclass CriticalSection : ZSync {",
      "\t\t};",
      "",
      "\tclass PulseTimer {",
      "\t\t};",
      "\tnew PulseTimer::OnTimer( ... ) =",
      "\t<|",
      "\t|>;",
      "",
      "\tclass RasClient{",
      "\t};",
      "",
      "",
      "}",
  };
  // The text is cut at each CR LF and the padding taken off before the comparison, so the number
  // of closing tabs is left open, though each line must have at least one, the empty ones
  // included.
  const std::string& text = ToolsDeclarationText();
  std::vector<std::string> got;
  for (size_t at = 0;;) {
    const size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // This has to be an ASSERT, since back() on an empty string is undefined.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\t') << got.size();
    // Only closing tabs go; those that indent the line stay. For a line of nothing but tabs
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is erased and
    // matches "".
    line.erase(line.find_last_not_of('\t') + 1);
    got.push_back(line);
    // The last line has no CR LF after it, so the search failing there is the normal way out,
    // taken after that line has been stored.
    if (end == std::string::npos) break;
    at = end + 2;
  }
  EXPECT_EQ(got, std::vector<std::string>(std::begin(lines), std::end(lines)));
}

// A processor that answers a chosen error base for every module.
class BaseProcessor : public ScriptProcessor {
 public:
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  // The module handle is ignored, so a report's pending code is Base plus the module's own code:
  // 700 + 10 = 710 for DIR_ITERATOR_ERROR.
  uint16_t GetErrorOffset(HMODULE) override { return Base; }
  uint16_t Base = 700;
};

class ToolsProcessorTest : public ProcessorFixture<BaseProcessor> {
 protected:
  // The code the report left pending and the error lines printed, cleared.
  uint16_t Take(std::string* lines = nullptr) {
    // Code and lines are copied before the clearing calls, which would otherwise wipe them.
    // Leaving out a Take lets one report run into the next check.
    const uint16_t code = Error();
    if (lines) *lines = P->Err;
    P->ClearErrorStatus();
    P->ClearOutput();
    return code;
  }
};

// The guard makes a second run declare nothing, and the classes are there
// for the handlers: PulseTimer::OnTimer takes any arguments.
TEST_F(ToolsProcessorTest, DeclarationsRunOnceAndTwice) {
  RunToolsDeclarations(P);
  EXPECT_EQ(Take(), 0);
  RunToolsDeclarations(P);
  EXPECT_EQ(Take(), 0);
  // The guard in the declarations asks for ZSync alone, so the other classes are asked for by name
  // here, and PulseTimer is proved by making one.
  EXPECT_EQ(Eval("return Zelk->IsClass(\"Mutex\") && Zelk->IsClass(\"Semaphore\") && "
                 "Zelk->IsClass(\"CriticalSection\") && Zelk->IsClass(\"RasClient\");"),
            1);
  EXPECT_EQ(Run("new t = instance PulseTimer(); t->OnTimer(); t->OnTimer(1, 2, 3);"), 0);
}

// Every system error, those servicekit sends to core errors included,
// reports as DIR_WINAPI_ERROR with the system's text.
TEST_F(ToolsProcessorTest, SystemErrorsAreWinApiErrors) {
  const struct {
    DWORD system;
    const char* text;
  } cases[] = {
      {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
      {161, "The specified path is invalid."},
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {77777, "#77777"},
  };
  for (const auto& c : cases) {
    std::string lines;
    // ShellSystemError is given just a line and a file; the error itself comes from the thread's
    // last error, so nothing that could change it may stand between these two calls.
    SetLastError(c.system);
    ShellSystemError(31, "Sync.cpp");
    EXPECT_EQ(Take(&lines), 700 + DIR_WINAPI_ERROR) << c.system;
    EXPECT_NE(lines.find(c.text), std::string::npos) << c.system << ": " << lines;
  }
  // The number is above 2147483647, so it shows that the fallback prints unsigned; as a signed
  // value it would read -294967296.
  EXPECT_EQ(ShellSystemText(4000000000u), "#4000000000");
}

TEST_F(ToolsProcessorTest, ServiceReportsUnderTheBase) {
  std::string lines;
  ShellServiceError(DIR_ITERATOR_ERROR, 12, "Dir.cpp", "detail of ten");
  EXPECT_EQ(Take(&lines), 700 + DIR_ITERATOR_ERROR);
  EXPECT_NE(lines.find("detail of ten"), std::string::npos) << lines;
  ShellServiceErrorText(ZSYNC_ERROR, "detail of fourteen");
  EXPECT_EQ(Take(&lines), 700 + ZSYNC_ERROR);
  EXPECT_NE(lines.find("detail of fourteen"), std::string::npos) << lines;
}

// Without a base (0xFFFF, or 0 for a module the run time does not know)
// scripts see nothing; a report with a position goes to the debugger
// output, one with a text alone is dropped.
TEST_F(ToolsProcessorTest, WithoutABaseOnlyPositionedReportsAreWritten) {
  // Both values must behave alike. Neither may be added to a code, so the lines below show the
  // bare 10 and 13.
  for (uint16_t base : {uint16_t(0xFFFF), uint16_t(0)}) {
    P->Base = base;
    testing::internal::CaptureStderr();
    ShellServiceError(DIR_ITERATOR_ERROR, 42, "Dir.cpp", "ignored");
    ShellServiceErrorText(ZSYNC_ERROR, "dropped");
    SetLastError(5);
    ShellSystemError(7, "Sync.cpp");
    // Fetching the text also ends the capture, which has to happen before the next round starts a
    // new one. The detail "ignored" and the text of system error 5 are not part of the output.
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "Shell Service Error: 10, at line 42 in file Dir.cpp\r\n"
              "Shell Service Error: 13, at line 7 in file Sync.cpp\r\n")
        << base;
    EXPECT_EQ(Take(), 0) << base;
  }
}

// The drive prefix goes, backslashes turn into slashes, and one closing slash is added where it is
// lacking, so "C:" becomes "/". A relative name stays relative, and an empty one stays empty,
// since a slash added to it would name the root.
TEST(ToolsDirectories, NativeFormWithClosingSeparator) {
  const struct {
    const char* given;
    const char* directory;
  } cases[] = {
      {"C:/data/logs", "/data/logs/"},
      {"C:\\data\\logs\\", "/data/logs/"},
      {"/tmp", "/tmp/"},
      {"/tmp/", "/tmp/"},
      {"C:", "/"},
      {"sub", "sub/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalisedDirectory(c.given), c.directory) << c.given;
}

TEST(ToolsDirectories, FileTimesInUniversalFieldsWithMilliseconds) {
  const struct {
    uint64_t ticks;
    // The order is hour, minute, second, millisecond, day, month, year. Ticks are 100 ns long,
    // 10000 to a millisecond, so the extra 4567 in the second case are less than one and are cut
    // off, leaving 123. The third case is the last millisecond of a leap day.
    int32_t fields[7];
  } cases[] = {
      // 1970-01-01 00:00:00.000
      {116444736000000000ull, {0, 0, 0, 0, 1, 1, 1970}},
      // 2020-03-04 05:06:07.123
      {116444736000000000ull + 1583298367123ull * 10000ull + 4567, {5, 6, 7, 123, 4, 3, 2020}},
      // 2000-02-29 23:59:59.999
      {116444736000000000ull + 951868799999ull * 10000ull, {23, 59, 59, 999, 29, 2, 2000}},
  };
  for (const auto& c : cases) {
    FILETIME time;
    // The cast keeps the low 32 bits and the shift below brings down the high 32, as FILETIME
    // holds the count in two halves.
    time.dwLowDateTime = static_cast<DWORD>(c.ticks);
    time.dwHighDateTime = static_cast<DWORD>(c.ticks >> 32);
    int32_t fields[7] = {};
    ASSERT_TRUE(UniversalFields(time, fields)) << c.ticks;
    EXPECT_EQ(std::vector<int32_t>(fields, fields + 7), std::vector<int32_t>(c.fields, c.fields + 7)) << c.ticks;
  }
}

// The Windows folder with its closing '/', unless a zelk.ini lies beside
// the executable.
TEST(ToolsIniFolder, WindowsFolderElseTheExecutablesFolder) {
  // mkdtemp writes the name it chose over the six X, so both names must be writable arrays, not
  // pointers to literals.
  char windows[] = "/tmp/systools_windir_XXXXXX";
  char program[] = "/tmp/systools_program_XXXXXX";
  ASSERT_NE(mkdtemp(windows), nullptr);
  ASSERT_NE(mkdtemp(program), nullptr);
  const char* before = getenv("ZELK_WINDIR");
  // The value is copied because setenv may make the pointer from getenv stale; after that, the
  // pointer serves merely to tell whether the variable was set.
  const std::string saved = before ? before : "";
  setenv("ZELK_WINDIR", windows, 1);
  const std::string executable = std::string(program) + "/zkapp";
  const std::string ini = std::string(program) + "/zelk.ini";
  EXPECT_EQ(IniFolder(), std::string(windows) + "/");
  // No file called zkapp is ever made: the folder part of its path is what counts, and that folder
  // has no zelk.ini yet.
  EXPECT_EQ(IniFolderOf(executable.c_str()), std::string(windows) + "/");
  EXPECT_EQ(IniFolderOf(nullptr), std::string(windows) + "/");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // next call looks for it.
  std::ofstream(ini.c_str()) << "[Zelk]\n";
  EXPECT_EQ(IniFolderOf(executable.c_str()), std::string(program) + "/");
  // A bare program name has no folder to look in, so the answer is the Windows folder although the
  // zelk.ini still exists.
  EXPECT_EQ(IniFolderOf("zkapp"), std::string(windows) + "/");
  // The file must go before the rmdir calls below, because rmdir removes just empty folders.
  unlink(ini.c_str());
  if (before)
    setenv("ZELK_WINDIR", saved.c_str(), 1);
  else
    unsetenv("ZELK_WINDIR");
  rmdir(program);
  rmdir(windows);
}

}  // namespace
