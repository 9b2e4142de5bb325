/*
 * Brackets each value-model test with a fresh registry, processor and service set, and compares
 * the heap block count before and after. SetUp points the ini name at a per-process temp path
 * before any owner exists. The error queries read the processor's status.
 */
#include "ValueTest.h"

#include <windows.h>

#include "ZelkError.h"

void TestOwner::GlobalErrorHandler(int32_t code, const char*) {
  HandledCodes.push_back(code);
  if (Handler) Handler(code);
}

namespace {

std::string PrivateIniPath() {
  return ::testing::TempDir() + "valuetest_" + std::to_string(GetCurrentProcessId()) + "_absent.ini";
}

}  // namespace

void ValueTest::SetUp() {
  Owner::SetIniFileName(PrivateIniPath().c_str());
  Registry = new ZVConnect;
  Processor = new TestOwner(Registry);
  Services.Install();
  ClearErrors();
  // Taken last, so blocks made by the registry, processor and services belong to the baseline;
  // TearDown compares before deleting them for the same reason.
  ObjectsAtStart = ObjectBlocksInUse();
}

void ValueTest::TearDown() {
  EXPECT_TRUE(Services.Deleted.empty()) << Services.Deleted.size() << " object(s) left parked";
  if (CheckObjectBalance) {
    EXPECT_EQ(0, LiveObjects()) << "heap objects leaked (>0) or released twice (<0)";
  }
  Services.Uninstall();
  delete Processor;
  delete Registry;
  Owner::SetIniFileName(nullptr);
}

uint16_t ValueTest::LastErrorCode() const { return ErrorPending() ? Processor->GetLastError() : 0; }

bool ValueTest::ErrorPending() const { return (Processor->GetErrorStatus() & kErrorPending) != 0; }

std::string ValueTest::LastErrorText() const { return Processor->GetErrorEx(); }

void ValueTest::ClearErrors() {
  Processor->ClearErrorStatus();
  Processor->ClearLastError();
  Processor->HandledCodes.clear();
  Processor->Lines.clear();
}

Variable ValueTest::MakeInstance(uint16_t classID) {
  return Variable(*Services.Class(classID), nullptr, 0);
}
