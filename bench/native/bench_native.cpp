// bench_native: interpreted against native code on the same functions.
//
// Each workload is one script text whose function literals are written
// with a marker that becomes `<| |>` (byte code) or `{| |}` (native code),
// and which is itself run as an sfunc or an rfunc value, so that both runs
// execute the same instructions. Both runs must print the same text; the
// best of a few rounds is reported for each, and the ratio interpreted /
// native.
//
// Usage: bench_native [rounds]
#include <windows.h>

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "Engine.h"
#include "Func.h"
#include "Owner.h"
#include "Variable.h"
#include "ZVConnect.h"

namespace {

class BenchEngine : public Engine {
 public:
  explicit BenchEngine(ZVConnect* registry) : Engine(registry) {}
  void DataOutput(const char* text) override {
    if (text) Out += text;
  }
  void ErrorOutput(const char* text) override {
    if (text) Err += text;
  }
  // Runs the value as a host's call does, under the global lock.
  void RunValue(Variable& function) {
    ResetEnd();
    EnterCriticalSection();
    RunZelkFunction(function, nullptr, 0);
    LeaveCriticalSection();
    ClearErrorStatus();
  }
  std::string Out;
  std::string Err;
};

struct Workload {
  const char* Name;
  const char* Source;  // OPEN and CLOSE stand for the literal delimiters
};

const Workload kWorkloads[] = {
    {"loop", "new s = 0; new i = 0; while (i < 3000000) { s += i & 7; i += 1; } trace s;"},
    {"calls",
     "global fib = OPEN param n; if (n < 2) return n; return fib(n - 1) + fib(n - 2); CLOSE; trace fib(25);"},
    {"arithmetic",
     "new x = 1.5; new y = 0.0; new k = 0; new i = 0; "
     "while (i < 1000000) { y = y + x * 2 - i / 3; k = k + (i % 5) * 7 - (i & 3); i += 1; } trace y, \" \", k;"},
};

std::string Expand(std::string text, bool native) {
  const std::string open = native ? "{|" : "<|";
  const std::string close = native ? "|}" : "|>";
  for (size_t at; (at = text.find("OPEN")) != std::string::npos;) text.replace(at, 4, open);
  for (size_t at; (at = text.find("CLOSE")) != std::string::npos;) text.replace(at, 5, close);
  return text;
}

// Milliseconds of the best round, and what the run printed.
double Measure(ZVConnect& registry, const Workload& workload, bool native, int rounds, std::string& printed) {
  double best = 1e30;
  std::string source = Expand(workload.Source, native);
  for (int round = 0; round < rounds; round++) {
    BenchEngine engine(&registry);
    Variable function(native ? ZV_RFUNC : ZV_SFUNC, source.c_str());
    auto start = std::chrono::steady_clock::now();
    engine.RunValue(function);
    auto end = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(end - start).count();
    if (ms < best) best = ms;
    printed = engine.Out + engine.Err;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 3;
  if (rounds < 1) rounds = 1;
  Owner::SetIniFileName("bench_native_absent.ini");
  ZVConnect registry;
  printf("%-12s %14s %12s %8s\n", "workload", "interpreted ms", "native ms", "ratio");
  int status = 0;
  for (const Workload& workload : kWorkloads) {
    std::string interpretedOut, nativeOut;
    double interpreted = Measure(registry, workload, false, rounds, interpretedOut);
    double native = Measure(registry, workload, true, rounds, nativeOut);
    printf("%-12s %14.1f %12.1f %7.2fx\n", workload.Name, interpreted, native, interpreted / native);
    if (interpretedOut != nativeOut) {
      printf("  outputs differ: interpreted \"%s\", native \"%s\"\n", interpretedOut.c_str(), nativeOut.c_str());
      status = 1;
    }
  }
  return status;
}
