// What the tests of the connector library share: a processor that keeps
// the error lines (ProcessorFixture), a runtime folder of the test's own,
// so that its buffers and service list never meet another test's, and a
// child process that runs a body and answers its exit code.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ProcessorHarness.h"
#include "TestFiles.h"

class PeerlinkTest : public ProcessorFixture<> {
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

  // Whether the processor printed an error line holding the text.
  bool Reported(const std::string& text) const { return P->Err.find(text) != std::string::npos; }
  static std::string Pid() { return std::to_string(getpid()); }

  // Runs the body in a forked child; its exit code, -1 when it did not exit.
  template <class Body>
  static int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  TempFolder Folder;
};
