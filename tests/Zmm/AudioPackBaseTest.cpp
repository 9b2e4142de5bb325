// Packing on a processor that answers no error base (0xffff): a non-PCM
// Compress writes the debugger line with the local code 7, the reporting
// line and file, and the script sees no error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <string>

#include "ProcessorHarness.h"
#include "TestFiles.h"

namespace {

class NoBaseProcessor : public ScriptProcessor {
 public:
  explicit NoBaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return 0xFFFF; }
};

class AudioPackBaseTest : public ProcessorFixture<NoBaseProcessor> {
 protected:
  void SetUp() override {
    folder_.Write("zelkmedia.ini", "[Device0]\nKind=null\n[SoundCards]\nList=no\n");
    setenv("ZELK_WINDIR", folder_.Path().c_str(), 1);
    ProcessorFixture::SetUp();
  }
  void TearDown() override {
    ProcessorFixture::TearDown();
    unsetenv("ZELK_WINDIR");
  }
  TempFolder folder_;
};

TEST_F(AudioPackBaseTest, NonPcmCompressWritesTheDebuggerLineOnly) {
  ASSERT_EQ(Run("Zelk->Load(\"soundcap\");"
                "global f = instance AudioFormat();"
                "f.Tag = 1; f.Channels = 1; f.SamplesPerSec = 8000; f.AvgBytesPerSec = 8000; f.BlockAlign = 1; f.BitsPerSample = 8;"
                "global r = instance AudioIn(f, 0); f.Tag = 0x31; r->SetFormat(f);"),
            0)
      << P->Err;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run("new p = r->Compress(\"abc\"); trace typeof(p);"), 0) << P->Err;
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(line, std::regex("Zelk Multimedia Error: 7, at line [0-9]+ in file .*AudioPackBindings\\.cpp\r\n")))
      << line;
  EXPECT_EQ(Error(), 0);
}

}  // namespace
