// The other side of bench_parsegen: a recognizer made of a flex scanner and
// a bison parser. The benchmark generates their C files, compiles them and
// links them with this driver. The driver times the same work as the
// engine's side: scanning the whole input into tokens, then scanning and
// parsing it. Each round starts from a fresh copy of the input in memory,
// and the best of several rounds counts.
//
// Usage: recognizer INPUT ROUNDS
// Prints one line: tokens N scan_ms X parse_ms Y
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

extern "C" {
typedef struct yy_buffer_state* YY_BUFFER_STATE;
YY_BUFFER_STATE yy_scan_bytes(const char* bytes, int length);
void yy_delete_buffer(YY_BUFFER_STATE buffer);
int yylex(void);
int yyparse(void);
void yyerror(const char* message) { fprintf(stderr, "recognizer: %s\n", message); }
}

namespace {

// The best time of rounds calls of f, in milliseconds.
template <class F>
double Best(int rounds, F&& f) {
  double best = -1;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    f();
    double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || took < best) best = took;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: recognizer INPUT ROUNDS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "recognizer: cannot read %s\n", argv[1]);
    return 2;
  }
  std::ostringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  int rounds = atoi(argv[2]);
  if (rounds < 1) rounds = 1;

  long tokens = 0;
  double scan = Best(rounds, [&] {
    YY_BUFFER_STATE buffer = yy_scan_bytes(text.data(), static_cast<int>(text.size()));
    long count = 0;
    while (yylex() != 0) ++count;
    yy_delete_buffer(buffer);
    tokens = count;
  });
  bool accepted = true;
  double parse = Best(rounds, [&] {
    YY_BUFFER_STATE buffer = yy_scan_bytes(text.data(), static_cast<int>(text.size()));
    if (yyparse() != 0) accepted = false;
    yy_delete_buffer(buffer);
  });
  if (!accepted) {
    fprintf(stderr, "recognizer: the input was not accepted\n");
    return 1;
  }
  printf("tokens %ld scan_ms %.3f parse_ms %.3f\n", tokens, scan, parse);
  return 0;
}
