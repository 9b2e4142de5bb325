// What the hand-over tests share: a processor that keeps the error lines and
// a runtime folder of the test's own, so that the list and the blocks never
// meet another test's.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "ProcessorHarness.h"
#include "TestFiles.h"

class RedirectionTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Folder.Path().empty());
    setenv("ZELK_RUNTIME_DIR", Folder.Path().c_str(), 1);
    ProcessorFixture<>::SetUp();
  }
  void TearDown() override {
    ProcessorFixture<>::TearDown();
    unsetenv("ZELK_RUNTIME_DIR");
  }
  bool Reported(const std::string& text) const { return P->Err.find(text) != std::string::npos; }
  static std::string Pid() { return std::to_string(getpid()); }

  TempFolder Folder;
};
