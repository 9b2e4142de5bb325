// The media extension as the loader sees it (identification, error table,
// binding records of the audio classes in table order) and the frame's
// reports when the run time answers no error base.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MediaFrame.h"
#include "MediaHook.h"
#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "platform/winlibrary.h"

namespace {

// The module is loaded at the first call and the handle kept for all tests; it is never released
// here. A failed load stays 0, which the identification test checks.
HMODULE Library() {
  static HMODULE module = LoadLibraryA("mediakit");
  return module;
}

// T must be the exact function pointer type of the export, since the cast checks nothing. An
// ordinal that is not exported gives null, so callers test the result before using it.
template <class T>
T Ordinal(int n) {
  return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

// Walks the binding table behind ordinal 3, which ends at the first record without a handler. A
// missing export gives an empty list, so the tests fail on their checks and not on a null call.
std::vector<std::string> Signatures() {
  auto table = Ordinal<const CFuncDef* (*)(Processor*)>(3);
  std::vector<std::string> out;
  if (!table) return out;
  for (const CFuncDef* at = table(nullptr); at->Handler; ++at) out.push_back(at->Signature);
  return out;
}

// The audio classes' records stand together in the table's order; the
// groups of the other classes come before (SendMCICommand, Joystick) and
// after them, and between AudioIn and AudioOut only AudioIn::Compress.
TEST(MediaFrame, AudioRecordsStandInTableOrder) {
  const std::vector<std::string> expected = {
      "AudioFormat::OpenDialog(refer object GWnd, ...)",
      "AudioIn::GetDeviceNames",
      "AudioIn::AudioIn(refer object AudioFormat)",
      "AudioIn::AudioIn(refer object AudioFormat, int)",
      "AudioIn::~AudioIn(void)",
      "AudioIn::GetFormat(void)",
      "AudioIn::SetFormat(refer object AudioFormat)",
      "AudioIn::Alloc(int, int)",
      "AudioIn::Start(void)",
      "AudioIn::Stop(void)",
      "AudioIn::GetBuffer(void)",
      "AudioIn::GetDev(refer object String)",
  };
  const std::vector<std::string> outputs = {
      "AudioOut::GetDeviceNames",
      "AudioOut::AudioOut(refer object AudioFormat)",
      "AudioOut::AudioOut(refer object AudioFormat, int)",
      "AudioOut::~AudioOut(void)",
      "AudioOut::GetFormat(void)",
      "AudioOut::SetFormat(refer object AudioFormat)",
      "AudioOut::GetQueueLen(void)",
      "AudioOut::Reset(void)",
      "AudioOut::Pause(void)",
      "AudioOut::Resume(void)",
      "AudioOut::Play(refer object String)",
  };
  const std::vector<std::string> table = Signatures();
  // The position is searched for, not fixed, so records added before the audio classes do not
  // break this test.
  auto first = std::find(table.begin(), table.end(), expected.front());
  ASSERT_NE(first, table.end());
  const size_t at = static_cast<size_t>(first - table.begin());
  ASSERT_GE(table.size(), at + expected.size() + outputs.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(table[at + i], expected[i]) << i;
  size_t out = at + expected.size();
  // The Compress record may or may not stand between the two groups; if it does, the AudioOut
  // records are expected one place later.
  if (table[out] == "AudioIn::Compress(refer object String)") ++out;
  for (size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(table[out + i], outputs[i]) << i;
  // Nothing of the audio classes before OpenDialog.
  for (size_t i = 0; i < at; ++i) EXPECT_EQ(table[i].rfind("Audio", 0), std::string::npos) << table[i];
}

// The table holds 97 records, the classes' groups in their fixed order
// with these counts; no class has a record beyond its own (AudioControl and
// CapPtr have no destructor record).
TEST(MediaFrame, TableHoldsEachClassGroupInOrder) {
  // The counts add up to the 97 records checked below, so a changed binding group means changing
  // both its count here and the total.
  const std::vector<std::pair<std::string, int>> expected = {
      {"SendMCICommand", 1}, {"CapWnd", 2},      {"VfwCapWnd", 18}, {"CapPtr", 4},
      {"Joystick", 4},       {"AudioFormat", 1}, {"AudioIn", 12},   {"AudioOut", 12},
      {"AudioControl", 5},   {"AudioConv", 3},   {"GSMCodec", 8},   {"AVIReadFileStream", 6},
      {"AVIWriteFileStream", 7}, {"TwainSource", 10}, {"SpeechMike", 4},
  };
  std::vector<std::pair<std::string, int>> groups;
  const std::vector<std::string> table = Signatures();
  for (const std::string& signature : table) {
    const size_t scope = signature.find("::");
    // The owner is the text before "::", or for a plain function the text before its parenthesis,
    // as with SendMCICommand.
    const std::string owner = signature.substr(0, scope == std::string::npos ? signature.find('(') : scope);
    // Only neighbouring records are counted together. A class whose records were split would give
    // two entries and fail the comparison, even with the right total.
    if (groups.empty() || groups.back().first != owner)
      groups.emplace_back(owner, 1);
    else
      ++groups.back().second;
  }
  EXPECT_EQ(table.size(), 97u);
  EXPECT_EQ(groups, expected);
}

TEST(MediaFrame, IdentificationCarriesTheVersionAndTheLetter) {
  ASSERT_NE(Library(), static_cast<HMODULE>(0));
  auto identify = Ordinal<char* (*)(char*, int)>(2);
  ASSERT_NE(identify, nullptr);
  char buffer[80];
  // The filler shows how far the function writes: in the short case below, anything past the four
  // allowed bytes would replace an x.
  memset(buffer, 'x', sizeof buffer);
  identify(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ZELK Support DLL v3.7 |ZELK version:4.62.12.a");
  // A short buffer gets what fits and no terminating zero.
  char shortBuffer[8];
  memset(shortBuffer, 'x', sizeof shortBuffer);
  identify(shortBuffer, 4);
  EXPECT_EQ(std::string(shortBuffer, 8), "ZELKxxxx");
}

TEST(MediaFrame, ErrorTableHasTwelveCodesInOrder) {
  auto errors = Ordinal<const ZkErrorRecord* (*)()>(4);
  ASSERT_NE(errors, nullptr);
  const struct {
    const char* Name;
    const char* Text;
  } expected[] = {
      {"CANT_OPEN_DRIVER", "Can't open driver"},
      {"CANT_CLOSE_DRIVER", "Can't close driver"},
      {"VIDEO_REG_ERROR", "Video registration error"},
      {"SMALL_BUFFER", "Small buffer to input/output image"},
      {"MCI_ERROR", "MCI error"},
      {"NO_JOYSTICK", "No joystick"},
      {"AUDIO_REG_ERROR", "Audio registration error"},
      {"MUST_BE_PCM", "Audio format must be PCM"},
      {"AUDIO_CONTROL_UNSUPPORTED", "This audio control is unsupported by device"},
      {"AUDIO_WRONG_COMPRESS_FORMAT", "This is not Zelk Audio Compression format"},
      {"AVIWRITEFILESTREAM_ERROR", "AVIWriteFileStream error"},
      {"AVIREADFILESTREAM_ERROR", "AVIReadFileStream error"},
  };
  const ZkErrorRecord* table = errors();
  for (int i = 0; i < 12; ++i) {
    // A code equals its position in the table, so inserting a record in the middle would renumber
    // the ones after it.
    EXPECT_EQ(table[i].Code, i);
    EXPECT_STREQ(table[i].Name, expected[i].Name);
    EXPECT_STREQ(table[i].Text, expected[i].Text);
  }
  // A record without text ends the table, after the twelve real ones.
  EXPECT_EQ(table[12].Text, nullptr);
}

TEST(MediaFrame, MessageHookWithoutSourcesConsumesNothing) {
  auto hook = reinterpret_cast<int (*)(MSG*)>(GetProcAddress(Library(), "ZMM_PreTranslateMessage"));
  ASSERT_NE(hook, nullptr);
  MSG message = {};
  message.message = WM_KEYDOWN;
  EXPECT_EQ(hook(&message), 0);
}

// Sources that consume, destroy a later source while they run, or pass.
struct Source : MediaMessageSource {
  bool Consume = false;
  Source* Victim = nullptr;
  int Seen = 0;
  // Deleting the victim inside the call changes the set of sources while the hook is still going
  // through it, which is the case the hook has to survive.
  bool ProcessMessage(MSG*) override {
    ++Seen;
    if (Victim) {
      delete Victim;
      Victim = nullptr;
    }
    return Consume;
  }
};

// The first source consumes the message and destroys the second during the same pass. The hook
// must skip the destroyed one, still reach the last, and report 1 because one source consumed.
TEST(MediaFrame, MessageHookOffersEverySourceAndDropsDestroyedOnes) {
  auto* first = new Source;
  auto* doomed = new Source;
  auto* last = new Source;
  first->Consume = true;
  first->Victim = doomed;
  RegisterMessageSource(first);
  RegisterMessageSource(doomed);
  RegisterMessageSource(last);
  MSG message = {};
  EXPECT_EQ(ZMM_PreTranslateMessage(&message), 1);
  EXPECT_EQ(first->Seen, 1);
  EXPECT_EQ(last->Seen, 1);  // still offered after one consumed
  // Three sources were registered; after the pass the destroyed one no longer takes a slot.
  EXPECT_EQ(MessageSourceSlots(), 2);
  // Deleting a source is enough to withdraw it, with no separate call. The one that remains does
  // not consume, so the hook now answers 0.
  delete first;
  EXPECT_EQ(ZMM_PreTranslateMessage(&message), 0);
  EXPECT_EQ(last->Seen, 2);
  delete last;
  EXPECT_EQ(ZMM_PreTranslateMessage(&message), 0);
  EXPECT_EQ(MessageSourceSlots(), 0);
}

// A processor that answers a chosen error base.
class BaseProcessor : public ScriptProcessor {
 public:
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE module) override {
    return Forced >= 0 ? static_cast<uint16_t>(Forced) : ScriptProcessor::GetErrorOffset(module);
  }
  // Negative means that the real answer is used. The field is an int so that every 16-bit base,
  // 0xFFFF included, can still be forced.
  int Forced = -1;
};

class MediaReports : public ProcessorFixture<BaseProcessor> {};

TEST_F(MediaReports, WithoutABaseTheReportsGoToTheDebuggerOutput) {
  // 0xFFFF is the answer for no base. The reports then go out as text, captured from standard
  // error, and leave the script's error status at 0.
  P->Forced = 0xFFFF;
  // The lambdas capture nothing, so they convert to plain function pointers. The short error and
  // the warning print the local code alone, without their second argument.
  const struct {
    void (*Report)();
    const char* Text;
  } cases[] = {
      {[] { MediaError(7, 120, "AudioPacking.cpp"); },
       "Zelk Multimedia Error: 7, at line 120 in file AudioPacking.cpp\r\n"},
      {[] { MediaErrorShort(3, "GSM"); }, "Zelk Multimedia Error: 3\r\n"},
      {[] { MediaWarning(8, "mixer"); }, "Zelk Multimedia Warning: 8\r\n"},
  };
  for (const auto& c : cases) {
    // Cleared before each report, so that a 0 afterwards speaks for this report and not for an
    // earlier one.
    P->ClearErrorStatus();
    testing::internal::CaptureStderr();
    c.Report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Text);
    EXPECT_EQ(Error(), 0);
  }
}

TEST_F(MediaReports, WithABaseTheLocalCodeIsAddedToIt) {
  // With base 500 the script sees base plus local code: 500 + 7 for MUST_BE_PCM and 500 + 3 for
  // SMALL_BUFFER, the positions these names have in the error table.
  P->Forced = 500;
  P->ClearErrorStatus();
  MediaError(ZMM_MUST_BE_PCM, 12, "file.cpp");
  EXPECT_EQ(Error(), 507);
  P->ClearErrorStatus();
  MediaErrorShort(ZMM_SMALL_BUFFER, "GSM");
  EXPECT_EQ(Error(), 503);
  P->ClearErrorStatus();
}

}  // namespace
