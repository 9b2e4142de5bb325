// zkbench: runs one Zelk benchmark program and prints what it traces.
//
// The program runs as a script function on an engine of its own, as a host
// runs an application's code. With --native every function literal of the
// text, and the text itself, become native-code functions: "<|" and "|>"
// are written "{|" and "|}" before the text is compiled, so both runs
// execute the same program.
//
// Usage: zkbench [--native] FILE.zk     exit status 1 when the program failed
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Engine.h"
#include "Owner.h"
#include "Variable.h"
#include "ZVConnect.h"

namespace {

class BenchEngine : public Engine {
 public:
  explicit BenchEngine(ZVConnect* registry) : Engine(registry) {}
  void DataOutput(const char* text) override {
    if (text) fputs(text, stdout);
  }
  void ErrorOutput(const char* text) override {
    if (!text) return;
    fputs(text, stderr);
    Failed = true;
  }
  // Runs the program under the global lock, as a host's call does.
  void Run(Variable& program) {
    ResetEnd();
    EnterCriticalSection();
    RunZelkFunction(program, nullptr, 0);
    if (GetErrorStatus()) Failed = true;
    program.Clear();
    LeaveCriticalSection();
  }
  bool Failed = false;
};

std::string Native(std::string text) {
  for (size_t at = 0; (at = text.find("<|", at)) != std::string::npos; at += 2) text[at] = '{';
  for (size_t at = 0; (at = text.find("|>", at)) != std::string::npos; at += 2) text[at + 1] = '}';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bool native = argc > 2 && strcmp(argv[1], "--native") == 0;
  const char* path = argv[argc - 1];
  if (argc < 2 || (argc > 2 && !native)) {
    fprintf(stderr, "usage: zkbench [--native] FILE.zk\n");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "zkbench: cannot read %s\n", path);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string source = native ? Native(text.str()) : text.str();

  Owner::SetIniFileName("/nonexistent/zkbench.ini");
  ZVConnect* registry = new ZVConnect;
  int status = 0;
  {
    BenchEngine engine(registry);
    if (native) Engine::SetUseRealCode(1);
    Variable program(native ? ZV_RFUNC : ZV_SFUNC, source.c_str());
    engine.Run(program);
    status = engine.Failed ? 1 : 0;
  }
  fflush(stdout);
  delete registry;
  return status;
}
