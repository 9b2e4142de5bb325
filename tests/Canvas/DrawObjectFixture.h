// A processor that has loaded the base library module (RECT and POINT)
// and then the drawing library module, as the main host does, with the
// screen put back to 32 bits at 96 pixels per inch after each test.
#pragma once

#include "DrawSupport.h"

namespace drawtest {

class DrawObjectFixture : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Canvas\");"), 0) << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    ZkSetScreenMode(32, 96);
    ProcessorFixture::TearDown();
  }
  // The integer a script answers, or minus the first error it raised.
  int32_t Answer(const std::string& source) { return Eval(source); }
  // What a script traces; errors go to Err.
  std::string Traced(const std::string& source) {
    P->ClearOutput();
    Run(source.c_str());
    P->ClearErrorStatus();
    return P->Out;
  }
};

}  // namespace drawtest
