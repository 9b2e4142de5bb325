// The system-services extension's frame: its numbered exports as the loader
// sees them, the error table, and the four reporters with and without an
// error base.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../common/ExtensionLoader.h"
#include "ProcessorHarness.h"
#include "ShellFrame.h"

namespace {

// Stands for the built library, whose exports are looked up at run time by number or name; the
// text lookups and reporters further down are called directly as functions.
constexpr char kModuleName[] = "servicekit";
using Module = exttest::Extension<kModuleName>;

TEST(ShellExports, IdentificationTextEndsInA) {
  ASSERT_NE(Module::Library(), HMODULE(0));
  auto text = Module::Ordinal<char* (*)(char*, int)>(2);
  ASSERT_NE(text, nullptr);
  char buffer[64];
  // Filling with X makes every byte the export leaves alone visible, which the short-buffer check
  // below depends on.
  memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(text(buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "ZELK Support DLL v3.7 |ZELK version:4.62.12.a");
  // A short buffer gets the first bytes only, and nothing past its end.
  memset(buffer, 'X', sizeof buffer);
  text(buffer, 9);
  // With a size of 9, all nine bytes are text, "ZELK Supp", and no terminator is written. The
  // tenth is still the filler, and the explicit length of 10 is needed because there is no zero to
  // stop at.
  EXPECT_EQ(std::string(buffer, 10), "ZELK SuppX");
  auto instance = reinterpret_cast<HMODULE (*)()>(GetProcAddress(Module::Library(), "ZelkSystemGetLibInst"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), Module::Library());
}

TEST(ShellExports, PackedErrorTable) {
  const struct {
    const char* text;
    const char* name;
  } expected[] = {
      {"No shutdown privileges for process", "NO_SHUTDOWN_PRIVILEGES"},
      {"Service control error", "SERVICE_CONTROL_ERROR"},
      {"Access denied error", "NTSHELL_ACCESS_DENIED_ERROR"},
      {"Directory watcher error.", "NTSHELL_DIR_WATCH_ERROR"},
      {"NetLIB error.", "NETLIB_ERROR"},
      {"WINAPI error.", "WINAPI_NTSHELL_ERROR"},
  };
  auto table = Module::Ordinal<const ZkErrorRecord* (*)()>(4);
  ASSERT_NE(table, nullptr);
  const ZkErrorRecord* records = table();
  // The loader walks the records 10 bytes apart.
  const char* bytes = reinterpret_cast<const char*>(records);
  // Ten is no multiple of a pointer's size, so the records must be packed; ordinary alignment
  // would add padding, and a walk in steps of 10 would then read from the middle of a record.
  EXPECT_EQ(reinterpret_cast<const char*>(&records[1]) - bytes, 10);
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    // A code is the record's own index, 0 to 5, so inserting or reordering records changes the
    // numbers that scripts see.
    EXPECT_EQ(records[i].Code, i);
    EXPECT_STREQ(records[i].Text, expected[i].text);
    EXPECT_STREQ(records[i].Name, expected[i].name);
  }
  // The closing record. Its code 0 is also that of the first real error, so only the null text and
  // name tell the end.
  EXPECT_EQ(records[6].Code, 0);
  EXPECT_EQ(records[6].Text, nullptr);
  EXPECT_EQ(records[6].Name, nullptr);
}

TEST(ShellExports, BindingTableIsTheSameTableEveryCallAndEnded) {
  const CFuncDef* table = Module::Table();
  ASSERT_NE(table, nullptr);
  // The same address on a second call means that the table isn't rebuilt, so pointers to its
  // records stay good between calls.
  EXPECT_EQ(Module::Table(), table);
  int n = 0;
  while (table[n].Handler) ++n;
  EXPECT_EQ(table[n].Signature, nullptr);
  // The export is only looked up, not called.
  auto hook = Module::Ordinal<void (*)(Processor*)>(5);
  ASSERT_NE(hook, nullptr);
}

TEST(ShellNetTexts, StatusTable) {
  // 2276 lies between numbers that have a text and 2100 below them all, so the fallback is checked
  // both for a gap inside the range and for a number outside it.
  const struct {
    uint32_t status;
    const char* text;
  } cases[] = {
      {2136, "A general failure occurred in the network hardware."},
      {2273, "The user name could not be found."},
      {2277, "The maximum number of message aliases has been exceeded."},
      {2278, "A message alias that is also a computer name cannot be deleted."},
      {2283, "The message alias is currently in use. Try again later."},
      {2285, "The message alias is not on the local computer."},
      {2297, "The name specified is already in use as a message alias on the network."},
      {2299, "The message alias was not successfully deleted from all networks."},
      {2276, "Undefined error."},
      {2100, "Undefined error."},
  };
  for (const auto& c : cases) EXPECT_STREQ(ShellNetText(c.status), c.text) << c.status;
}

TEST(ShellSystemTexts, SystemTextOrNumber) {
  // The system's text keeps its closing carriage return and line feed.
  EXPECT_EQ(ShellSystemText(5), "Access is denied.\r\n");
  EXPECT_EQ(ShellSystemText(1722), "The RPC server is unavailable.\r\n");
  // The number is above 2147483647, the largest signed 32-bit value, so it also shows that the
  // fallback prints it unsigned.
  EXPECT_EQ(ShellSystemText(4000000000u), "#4000000000");
}

// A processor that answers a chosen error base for every module.
class BaseProcessor : public ScriptProcessor {
 public:
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return Base; }
  // Public so that a test can change the base between reports; 600 is what the expected codes
  // below are counted from.
  uint16_t Base = 600;
};

// The reporters aren't handed a processor, so the tests read their effect back from the fixture's
// own.
class ShellReporterTest : public ProcessorFixture<BaseProcessor> {
 protected:
  // The code the report left pending and the error lines printed, cleared.
  uint16_t Take(std::string* lines = nullptr) {
    // Code and lines have to be copied out before the two clearing calls wipe them; without that
    // clearing, the next report would be judged together with this one.
    const uint16_t code = Error();
    if (lines) *lines = P->Err;
    P->ClearErrorStatus();
    P->ClearOutput();
    return code;
  }
};

TEST_F(ShellReporterTest, SystemCodesAndTheirErrors) {
  // Three system codes become the run time's own errors, with no base added. 5 has an error of its
  // own in the extension, and the others share WINAPI_NTSHELL_ERROR: that is 5, so 1060 is
  // reported as 605. A code without a system text, such as 77777, shows its number instead.
  const struct {
    int32_t system;
    uint16_t code;
    const char* text;
  } cases[] = {
      {14, ERR_OUT_OF_MEMORY, "Not enough storage is available to complete this operation."},
      {87, ERR_WRONG_PARAMETERS, "The parameter is incorrect."},
      {161, ERR_FILE_OPEN_ERROR, "The specified path is invalid."},
      {5, 600 + NTSHELL_ACCESS_DENIED_ERROR, "Access is denied."},
      {2, 600 + WINAPI_NTSHELL_ERROR, "The system cannot find the file specified."},
      {1060, 600 + WINAPI_NTSHELL_ERROR, "The specified service does not exist as an installed service."},
      {77777, 600 + WINAPI_NTSHELL_ERROR, "#77777"},
  };
  for (const auto& c : cases) {
    std::string lines;
    ShellSystemError(c.system);
    EXPECT_EQ(Take(&lines), c.code) << c.system;
    // A search rather than a comparison, since the printed line holds more than the system's text.
    EXPECT_NE(lines.find(c.text), std::string::npos) << c.system << ": " << lines;
  }
  // -1 reports the thread's last error.
  SetLastError(5);
  // Must follow SetLastError directly, because calls in between could change the thread's value.
  // The stored 5 then takes the same way as a 5 passed in.
  ShellSystemError(-1);
  EXPECT_EQ(Take(), 600 + NTSHELL_ACCESS_DENIED_ERROR);
}

TEST_F(ShellReporterTest, ServiceAndNetworkReportsUnderTheBase) {
  std::string lines;
  ShellServiceError(NO_SHUTDOWN_PRIVILEGES, 12, "Shutdown.cpp");
  EXPECT_EQ(Take(), 600 + NO_SHUTDOWN_PRIVILEGES);
  ShellServiceErrorText(SERVICE_CONTROL_ERROR, "Locked by: other, duration: 3 seconds");
  EXPECT_EQ(Take(&lines), 600 + SERVICE_CONTROL_ERROR);
  EXPECT_NE(lines.find("Locked by: other, duration: 3 seconds"), std::string::npos) << lines;
  // The status is turned into the text ShellNetText gives for 2285, while the pending code is the
  // general NETLIB_ERROR.
  ShellNetError(2285);
  EXPECT_EQ(Take(&lines), 600 + NETLIB_ERROR);
  EXPECT_NE(lines.find("The message alias is not on the local computer."), std::string::npos) << lines;
}

// Without a base (0xFFFF, or 0 for a module the run time does not know)
// scripts see nothing and the debugger output gets the report.
TEST_F(ShellReporterTest, WithoutABaseTheDebuggerOutputGetsTheReport) {
  // Both values are cast so that the braced list has a single element type, which the loop needs
  // to deduce it.
  for (uint16_t base : {uint16_t(0xFFFF), uint16_t(0)}) {
    P->Base = base;
    testing::internal::CaptureStderr();
    ShellServiceError(WINAPI_NTSHELL_ERROR, 42, "Services.cpp", "ignored");
    ShellServiceErrorText(NETLIB_ERROR, "NetLIB detail|");
    ShellSystemError(5);
    const std::string out = testing::internal::GetCapturedStderr();
    // One comparison covers all three reports and their order. The first gives code, line and file
    // and drops its "ignored" text. The second is written as it stands, with no line end, so the
    // third follows directly after the bar and ends with the line end of the system's own text.
    EXPECT_EQ(out, "Shell Service Error: 5, at line 42 in file Services.cpp\r\nNetLIB detail|Access is denied.\r\n")
        << base;
    // No error may be left pending in the processor, or the script would stop on a report it was
    // never meant to see.
    EXPECT_EQ(Take(), 0) << base;
  }
}

}  // namespace
