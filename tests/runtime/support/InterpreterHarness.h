// InterpreterHarness: scripts on an interpreter, the processor kind that
// owns script threads, for tests of threads and of what threads share.
//
// Every interpreter of a test, the main one and those its script threads
// make, prints into one `Sink`; the sink's lock orders their writes, and a
// test reads the texts through the fixture while threads may still write.
// `InterpreterFixture` builds the main interpreter on a registry that reads
// no ini file and, when the test ends, ends every script thread and waits
// for them before the interpreter and the registry go.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "Interpreter.h"
#include "Owner.h"
#include "ScriptHarness.h"
#include "VarRegister.h"
#include "ZVConnect.h"

struct Sink {
  std::mutex Lock;              // held for every read and write of the texts
  std::string Text;             // the `trace` output of all interpreters
  std::vector<DWORD> Threads;   // the printing thread of each piece of Text
  std::string Errors;           // their error and warning lines
};

class SinkInterpreter : public Interpreter {
 public:
  SinkInterpreter(ZVConnect* registry, Sink* sink) : Interpreter(registry), Out(sink) {}
  void DataOutput(const char* text) override {
    std::lock_guard<std::mutex> hold(Out->Lock);
    if (text) Out->Text += text;
    Out->Threads.push_back(::GetCurrentThreadId());
  }
  void ErrorOutput(const char* text) override {
    std::lock_guard<std::mutex> hold(Out->Lock);
    if (text) Out->Errors += text;
  }
  // The interpreters of new script threads print into the same sink.
  Processor* CreateProcessor(int) override { return new SinkInterpreter(Owner::GetPVC(), Out); }

  Sink* Out;
};

// Polls the condition for at most the given time; whether it came true.
template <class Condition>
bool Within(int milliseconds, Condition condition) {
  DWORD start = ::GetTickCount();
  while (!condition()) {
    if (::GetTickCount() - start > (DWORD)milliseconds) return false;
    ::Sleep(2);
  }
  return true;
}

class InterpreterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry = new ZVConnect;
    Main = new SinkInterpreter(Registry, &Out);
  }
  void TearDown() override {
    Main->SetExclusiveCriticalSectionUsage(0);
    Registry->EndAllThreads();
    EXPECT_TRUE(Within(5000, [] { return Processor::GetRunningThreads() == 0; }));
    Registry->Clear();
    delete Main;
    Main = nullptr;
    Registry->ClearZelkList();
    delete Registry;
    Registry = nullptr;
  }

  // Runs the text on the main interpreter: the error code of the run. The
  // result is released under the global lock, which script threads share.
  int Run(const std::string& source) {
    VarRegister result;
    int code = Main->RunFunction(result, source.c_str(), nullptr, 0);
    Main->EnterCriticalSection();
    result.Clear();
    Main->LeaveCriticalSection();
    return code;
  }
  std::string Output() {
    std::lock_guard<std::mutex> hold(Out.Lock);
    return Out.Text;
  }
  std::string Errors() {
    std::lock_guard<std::mutex> hold(Out.Lock);
    return Out.Errors;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(Out.Lock);
    Out.Text.clear();
    Out.Errors.clear();
  }

  AbsentIniFile Ini;  // first member: in place before the registry is built
  Sink Out;
  ZVConnect* Registry = nullptr;
  SinkInterpreter* Main = nullptr;
};
