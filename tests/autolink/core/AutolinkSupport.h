// What the tests of the extension's shell share: autolink opened as the
// loader opens it, its numbered exports, and a processor that has loaded
// it, so that module errors carry the error base the run time gave it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "../../common/ExtensionLoader.h"
#include "ComModule.h"
#include "ProcessorHarness.h"
#include "ZelkError.h"
#include "ZelkExtension.h"

namespace comtest {

inline constexpr char kModuleName[] = "autolink";
using Module = exttest::Extension<kModuleName>;

// A processor that has loaded autolink; Base is its error base.
class AutolinkFixture : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"autolink\");"), 0) << P->Err;
    Base = P->GetErrorOffset(ComModuleHandle());
    ASSERT_NE(Base, 0);
    ASSERT_NE(Base, 0xFFFF);
    P->ClearOutput();
  }
  // The error code pending and its text; the error state is cleared.
  std::pair<int, std::string> TakeError() {
    const int code = Error();
    const char* text = code ? P->GetErrorEx() : nullptr;
    std::pair<int, std::string> taken(code, text ? text : "");
    P->ClearErrorStatus();
    return taken;
  }

  uint16_t Base = 0;
};

}  // namespace comtest
