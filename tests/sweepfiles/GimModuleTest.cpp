// The extension as the loader sees it: its identification text, its error
// and binding tables and its instance export, and the module reporter at
// each kind of error base.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "GimFrame.h"
#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "platform/winlibrary.h"

namespace {

// Loads the extension on first use and keeps the one handle for the whole run; it is never freed,
// so table pointers and functions taken from it stay valid between tests.
HMODULE Library() {
  static HMODULE module = LoadLibraryA("sweepfiles");
  return module;
}

template <class T>
T Ordinal(int n) {
  // Exports are fetched by number, not by name: 2 is the identification text, 3 the binding table
  // and 4 the error table. The caller's T must match the export's real signature, as the cast
  // checks nothing.
  return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

typedef char* (*VersionText)(char*, int);
typedef const ZkErrorRecord* (*ErrorTable)();
typedef const CFuncDef* (*BindingTable)(Processor*);
typedef HMODULE (*InstanceExport)();

// The text has 45 characters. A buffer of 45 gets them without a terminator, 46 adds one zero, and
// 50 is padded with five. The X filling shows that nothing is written at or past the given size.
TEST(GimModule, IdentificationTextEndsInDotA) {
  ASSERT_NE(Library(), HMODULE(0));
  const std::string text = "ZELK Support DLL v3.7 |ZELK version:4.62.12.a";
  const struct {
    int size;
    size_t copied;
    int zeros;
  } cases[] = {{10, 10, 0}, {45, 45, 0}, {46, 45, 1}, {50, 45, 5}};
  for (const auto& c : cases) {
    std::vector<char> buffer(64, 'X');
    EXPECT_EQ(Ordinal<VersionText>(2)(buffer.data(), c.size), buffer.data());
    EXPECT_EQ(std::string(buffer.data(), c.copied), text.substr(0, c.copied)) << c.size;
    for (int i = 0; i < c.zeros; ++i) EXPECT_EQ(buffer[c.copied + i], 0) << c.size;
    EXPECT_EQ(buffer[c.size], 'X') << c.size;
  }
}

// Both tables end with a record of null pointers, which is what a loader walking them stops at.
// The codes are relative, starting from 0; the reporter adds the error base.
TEST(GimModule, TablesAndInstance) {
  const ZkErrorRecord* errors = Ordinal<ErrorTable>(4)();
  EXPECT_EQ(errors[0].Code, 0);
  EXPECT_STREQ(errors[0].Text, "Gim Binary File read error");
  EXPECT_STREQ(errors[0].Name, "GIM_READ");
  EXPECT_EQ(errors[1].Code, 1);
  EXPECT_STREQ(errors[1].Text, "Gim Binary File write error");
  EXPECT_STREQ(errors[1].Name, "GIM_WRITE");
  EXPECT_EQ(errors[2].Text, nullptr);

  const CFuncDef* bindings = Ordinal<BindingTable>(3)(nullptr);
  const char* expected[] = {"GimFileIO::Read(refer object String)", "GimFileIO::ReadComment(refer object String)",
                            "GimFileIO::Write(refer object TFunc, refer object String)"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(bindings[i].Signature, expected[i]);
    EXPECT_NE(bindings[i].Handler, nullptr);
  }
  EXPECT_EQ(bindings[3].Handler, nullptr);
  EXPECT_EQ(bindings[3].Signature, nullptr);

  auto instance = reinterpret_cast<InstanceExport>(GetProcAddress(Library(), "GimIOGetLibInst"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), Library());
}

// A processor that answers a chosen error base.
class BaseProcessor : public ScriptProcessor {
 public:
  // Starts with base 0xFFFF, under which nothing is reported until a test sets another.
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return Base; }
  uint16_t Base = 0xFFFF;
};

class GimReporter : public ProcessorFixture<BaseProcessor> {};

// Base 65535 reports nothing, nor does base 0 (base + code would be a core
// error); another base gives base + code with the text.
TEST_F(GimReporter, ReportsAtEachBase) {
  // A seen value of 0 means no error is pending.
  const struct {
    uint16_t base;
    int32_t code;
    uint16_t seen;
  } cases[] = {{0xFFFF, GIM_WRITE, 0}, {0, GIM_READ, 0}, {0, GIM_WRITE, 0}, {300, GIM_READ, 300}, {300, GIM_WRITE, 301}};
  for (const auto& c : cases) {
    P->Base = c.base;
    // Without this, an error left by one case would be taken for the result of the next.
    P->ClearErrorStatus();
    GimError(c.code, "/data/curve.gim");
    EXPECT_EQ(Error(), c.seen) << c.base << " " << c.code;
    if (c.seen) {
      EXPECT_STREQ(P->GetErrorEx(), "/data/curve.gim");
    }
  }
  P->ClearErrorStatus();
}

}  // namespace
