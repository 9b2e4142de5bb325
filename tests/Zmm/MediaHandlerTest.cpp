// The checks every handler of the audio classes makes before it touches its
// native object: a value that is no instance, an instance without a native
// object, and the shared destructor's own reports.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <vector>

#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace {

// Calls the module's native handlers directly from its function table, not through script, so that
// a test picks the value each one gets as its object. Handler finds an entry by the exact text of
// its signature and gives nullptr when the table or the signature is absent. Call lays out the
// registers, runs the entry and hands back the error it left. The tests pass a number first and
// then a script instance with no audio device behind it.
ZelkHandler Handler(const char* signature) {
  static HMODULE module = LoadLibraryA("mediakit");
  auto table = reinterpret_cast<const CFuncDef* (*)(Processor*)>(GetProcAddress(module, ZK_ORDINAL(3)));
  if (!table) return nullptr;
  // The table ends at the entry whose Handler is null.
  for (const CFuncDef* at = table(nullptr); at->Handler; ++at)
    if (strcmp(at->Signature, signature) == 0) return at->Handler;
  return nullptr;
}

class MediaHandlers : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"soundcap\");"), 0);
    // An AudioFormat is an object, so it passes the instance check and fails at the next one, for
    // the native object.
    ASSERT_EQ(Run("global plain = instance AudioFormat();"), 0);
  }

  // The first error the handler reports with the value as its object.
  uint16_t Call(const char* signature, Variable& object, int extra = 0) {
    ZelkHandler handler = Handler(signature);
    EXPECT_NE(handler, nullptr) << signature;
    // 0xFFFF stands for a missing handler, so the caller's comparison fails as well.
    if (!handler) return 0xFFFF;
    P->ClearErrorStatus();
    std::vector<Variable> values(static_cast<size_t>(extra));
    std::vector<VarRegister> regs;
    // Reserved in full so that the registers stay where they are while the list grows.
    regs.reserve(values.size() + 1);
    for (Variable& v : values) regs.emplace_back(&v);
    // The object comes after the arguments: with extra = 2 the handler gets three registers and
    // the object is at index 2.
    regs.emplace_back(&object);
    VarRegister result;
    handler(result, regs.data(), static_cast<int>(regs.size()), static_cast<Engine*>(P));
    // Read before the result is cleared and the status reset, since the reset would lose it.
    const uint16_t code = Error();
    result.Clear();
    P->ClearErrorStatus();
    return code;
  }
};

TEST_F(MediaHandlers, NoInstanceAndNoNativeObjectAreReported) {
  Variable number;
  number = 5;
  Variable* plain = P->GetGlobalVar("plain");
  ASSERT_NE(plain, nullptr);
  const struct {
    const char* Signature;
    int Extra;
  } cases[] = {
      {"AudioIn::Start(void)", 0},
      {"AudioIn::GetBuffer(void)", 0},
      {"AudioIn::Alloc(int, int)", 2},
      {"AudioIn::GetDev(refer object String)", 1},
      {"AudioIn::GetFormat(void)", 0},
      {"AudioOut::GetQueueLen(void)", 0},
      {"AudioOut::Play(refer object String)", 1},
      {"AudioOut::Reset(void)", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.Signature, number, c.Extra), ERR_NON_OBJECT) << c.Signature;
    EXPECT_EQ(Call(c.Signature, *plain, c.Extra), ERR_ABSENT_ASSOCIATED_OBJECT) << c.Signature;
  }
}

TEST_F(MediaHandlers, SharedDestructorReportsEachCaseOnce) {
  Variable number;
  number = 5;
  Variable* plain = P->GetGlobalVar("plain");
  ASSERT_NE(plain, nullptr);
  for (const char* signature : {"AudioIn::~AudioIn(void)", "AudioOut::~AudioOut(void)"}) {
    EXPECT_EQ(Call(signature, number), ERR_NON_OBJECT) << signature;
    EXPECT_EQ(Call(signature, *plain), ERR_ABSENT_ASSOCIATED_OBJECT) << signature;
  }
}

}  // namespace
