// The script test harness: an engine that keeps what scripts print, and the
// fixture that builds one per test.
#include "ScriptHarness.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "Func.h"
#include "Owner.h"

namespace {

// A path in the test's temporary folder that does not exist, so the
// registry's defaults hold whatever lies beside the test program.
std::string AbsentIniPath() {
  return ::testing::TempDir() + "scriptharness_" + std::to_string(GetCurrentProcessId()) + "_absent.ini";
}

// Error code that RunFile answers for a file it cannot read (no error of
// the run time has it).
constexpr int kUnreadableFile = 1000;

}  // namespace

ScriptEngine::ScriptEngine(ZVConnect* registry) : Engine(registry) {}

ScriptEngine::~ScriptEngine() {}

void ScriptEngine::DataOutput(const char* text) {
  if (text) Out += text;
}

void ScriptEngine::ErrorOutput(const char* text) {
  if (text) Err += text;
}

int ScriptEngine::TakeError() {
  int code = 0;
  if (ErrorStatus) code = LastError ? LastError : -1;
  ClearErrorStatus();
  ClearLastError();
  ResetEnd();
  return code;
}

int ScriptEngine::RunValue(Variable& function) {
  // A run starts fresh even after a script ended its thread with `end`.
  ResetEnd();
  // A host's call holds the global lock while script code runs.
  EnterCriticalSection();
  RunZelkFunction(function, nullptr, 0);
  LeaveCriticalSection();
  return TakeError();
}

int ScriptEngine::Run(const char* source) {
  Variable function(ZV_SFUNC, source);
  return RunValue(function);
}

int ScriptEngine::RunFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return kUnreadableFile;
  std::ostringstream text;
  text << file.rdbuf();
  Files.push_back(path);
  Variable function(ZV_SFUNC, text.str().c_str());
  if (VFunc* body = function.GetFunction()) body->SetFileName(Files.back().c_str());
  return RunValue(function);
}

AbsentIniFile::AbsentIniFile() { Owner::SetIniFileName(AbsentIniPath().c_str()); }

AbsentIniFile::~AbsentIniFile() { Owner::SetIniFileName(nullptr); }
