// bench_parsegen: the parser generator engine against Debian's bison and
// flex, on the same grammars and the same input, in one run.
//
// For the small C-like grammar of the tests and for the larger one beside
// this file it builds the canonical LR(1) tables with the engine and runs
// bison (canonical LR) on the same productions, comparing state counts and
// construction times. Then it generates a multi-MB program from the C-like
// corpus and scans it, and scans and parses it, with the engine and with a
// recognizer compiled here from flex and bison output. The other side is
// timed from outside for the construction (bison is a program: its times
// include starting it, packing its tables and writing its C file) and from
// inside for scanning and parsing (the recognizer times its own loops).
// Every time is the best of several rounds.
//
// Usage: bench_parsegen [--megabytes N] [--rounds N] [--work DIR] [--no-scripts]
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CLexScanner.h"
#include "CShiftReduce.h"

namespace {

struct Options {
  int megabytes = 4;
  int rounds = 5;
  std::string work = BENCH_PARSEGEN_WORK;
  bool scripts = true;  // the script layer's rows, through zkapp
};

// The script layer's figures over the clike input, -1 when not measured.
struct ScriptMeasures {
  long long tokens = -1;
  double tokenize = -1;
  double shiftReduce = -1;
  double engine = -1;
};

struct Language {
  const char* name;
  std::string lex;      // the engine's lexical rules
  std::string grammar;  // the engine's grammar
  std::string flex;     // the same tokens for flex
};

// What one grammar measured on both sides; negative where not measured.
struct Measures {
  int productions = 0;
  int states = 0;
  double construct = 0;
  int foreignStates = -1;
  double foreignConstruct = -1;
  int64_t tokens = 0;
  double scan = 0;
  double parse = 0;
  int64_t foreignTokens = -1;
  double foreignScan = -1;
  double foreignParse = -1;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The best time of rounds calls of f.
template <class F>
double Best(int rounds, F&& f) {
  double best = -1;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    f();
    double took = Milliseconds(start);
    if (best < 0 || took < best) best = took;
  }
  return best;
}

bool Run(const std::string& command) { return system(command.c_str()) == 0; }

bool Have(const char* tool) { return Run(std::string("command -v ") + tool + " >/dev/null 2>&1"); }

// A program of the C-like language of at least bytes bytes: copies of the
// corpus, every identifier of copy k renamed name_k, so that the scanner
// meets many distinct names, and the same text on every run.
std::string GenerateInput(const std::string& corpus, size_t bytes) {
  static const std::set<std::string> keywords = {"int",    "void",  "if",       "else", "while",
                                                 "do",     "for",   "return",   "break", "continue"};
  std::string out;
  for (int copy = 0; out.size() < bytes; ++copy) {
    std::string suffix = "_" + std::to_string(copy);
    for (size_t i = 0; i < corpus.size();) {
      char c = corpus[i];
      if (c == '/' && i + 1 < corpus.size() && corpus[i + 1] == '/') {
        size_t end = corpus.find('\n', i);
        if (end == std::string::npos) end = corpus.size();
        out.append(corpus, i, end - i);
        i = end;
      } else if (c == '"') {
        size_t end = corpus.find('"', i + 1);
        end = end == std::string::npos ? corpus.size() : end + 1;
        out.append(corpus, i, end - i);
        i = end;
      } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t end = i;
        while (end < corpus.size() && (isalnum(static_cast<unsigned char>(corpus[end])) || corpus[end] == '_')) ++end;
        std::string word = corpus.substr(i, end - i);
        out += word;
        if (!keywords.count(word)) out += suffix;
        i = end;
      } else if (isdigit(static_cast<unsigned char>(c))) {
        // Numbers vary too, staying the same width class.
        size_t end = i;
        while (end < corpus.size() && isdigit(static_cast<unsigned char>(corpus[end]))) ++end;
        out.append(corpus, i, end - i);
        if (copy % 3 == 0) out += std::to_string(copy % 10);
        i = end;
      } else {
        out += c;
        ++i;
      }
    }
    out += "\n";
  }
  return out;
}

// The engine's productions in bison's notation, terminals named t<code>
// with their own codes so that the scanner's codes reach bison unchanged,
// nonterminals n<k>.
std::string ForeignGrammar(const CShiftReduce& parser) {
  const CGramSet& g = parser.Grammar();
  std::set<int> terminals;
  std::string rules;
  for (int p = 1; p < g.ProductionCount(); ++p) {
    rules += "n" + std::to_string(-parser.Actions().At(p).left) + " :";
    const production_t& right = g.Production(p);
    for (int i = 0; i < right.Length(); ++i) {
      int s = right.Data()[i];
      if (s >= 0) terminals.insert(s);
      rules += s >= 0 ? " t" + std::to_string(s) : " n" + std::to_string(-s);
    }
    rules += " ;\n";
  }
  std::string text = "%{\nint yylex(void);\nvoid yyerror(const char* message);\n%}\n";
  for (int t : terminals) text += "%token t" + std::to_string(t) + " " + std::to_string(t) + "\n";
  text += "%start n" + std::to_string(-g.Production(0).Data()[0]) + "\n%%\n";
  return text + rules;
}

// The scanner's token names as C macros T_<name>, for the flex rules.
std::string TokenHeader(const CLexScanner& scanner) {
  std::string text = "/* Written by bench_parsegen from the engine's scanner. */\n";
  const ConstSymTable& names = scanner.Dfa().Constants();
  for (int32_t i = 0; i < names.ItemCount(); ++i) {
    const CHashTableItem* item = names.ItemAt(i);
    text += "#define T_" + std::string(item->Key) + " " + std::to_string(item->value) + "\n";
  }
  return text;
}

// The state count bison wrote into its parser, or -1.
int GeneratedStateCount(const std::string& path) {
  std::string c = ReadFile(path);
  size_t at = c.find("#define YYNSTATES");
  if (at == std::string::npos) return -1;
  return atoi(c.c_str() + at + strlen("#define YYNSTATES"));
}

class Bench {
 public:
  explicit Bench(const Options& options) : options(options) {}

  int Main() {
    foreign = Have("bison") && Have("flex") && Have(BENCH_PARSEGEN_CC) && Have(BENCH_PARSEGEN_CXX);
    std::filesystem::create_directories(options.work);
    std::string data = BENCH_PARSEGEN_TEST_DATA;
    std::string source = BENCH_PARSEGEN_SOURCE;
    input = GenerateInput(ReadFile(data + "/program.c"), static_cast<size_t>(options.megabytes) << 20);
    inputPath = options.work + "/input.c";
    WriteFile(inputPath, input);

    const Language languages[] = {
        {"clike", ReadFile(data + "/clike.lex"), ReadFile(data + "/clike.grammar"), source + "/clike.l"},
        {"big", ReadFile(source + "/data/big.lex"), ReadFile(source + "/data/big.grammar"), source + "/big.l"},
    };
    std::vector<Measures> results;
    for (const Language& language : languages) results.push_back(Measure(language));
    Print(languages, results);
    if (options.scripts) PrintScripts(MeasureScripts(languages[0]), results[0]);
    return 0;
  }

 private:
  Measures Measure(const Language& language) {
    fprintf(stderr, "bench_parsegen: %s ...\n", language.name);
    Measures m;
    CLexScanner scanner;
    scanner.Dfa().Build(string_t<char>(language.lex.c_str()), true);
    string_t<char> grammar(language.grammar.c_str());

    // Each round builds a fresh parser; the previous one is destroyed
    // outside the timed part.
    std::unique_ptr<CShiftReduce> parser;
    for (int r = 0; r < options.rounds; ++r) {
      auto fresh = std::make_unique<CShiftReduce>();
      auto start = std::chrono::steady_clock::now();
      fresh->Construct(grammar, scanner, true, true);
      double took = Milliseconds(start);
      if (r == 0 || took < m.construct) m.construct = took;
      parser = std::move(fresh);
    }
    m.states = parser->StateCount();
    m.productions = parser->Grammar().ProductionCount();

    string_t<char> text(input.c_str());
    m.scan = Best(options.rounds, [&] {
      scanner.LoadBuffer(text);
      CLexToken token;
      int64_t count = 0;
      try {
        for (;;) {
          scanner.GetToken(token);
          ++count;
        }
      } catch (const CLexScanner::class_exception& e) {
        if (e.code != CLexScanner::kEndOfInput) throw;
      }
      m.tokens = count;
    });
    m.parse = Best(options.rounds, [&] {
      scanner.LoadBuffer(text);
      parser->Parse(scanner);
    });

    if (foreign) MeasureForeign(language, *parser, scanner, m);
    return m;
  }

  void MeasureForeign(const Language& language, const CShiftReduce& parser, const CLexScanner& scanner, Measures& m) {
    std::string dir = options.work + "/" + language.name;
    std::filesystem::create_directories(dir);
    WriteFile(dir + "/parser.y", ForeignGrammar(parser));
    WriteFile(dir + "/tokens.h", TokenHeader(scanner));

    std::string bison = "cd '" + dir + "' && LC_ALL=C bison -Dlr.type=canonical-lr -o parser.c parser.y 2>bison.log";
    bool built = true;
    m.foreignConstruct = Best(options.rounds, [&] { built = built && Run(bison); });
    if (!built) {
      fprintf(stderr, "bench_parsegen: bison failed, see %s/bison.log\n", dir.c_str());
      m.foreignConstruct = -1;
      return;
    }
    m.foreignStates = GeneratedStateCount(dir + "/parser.c");

    std::string compile = "cd '" + dir + "' && flex -o scanner.c '" + language.flex + "' 2>compile.log && " +
                          BENCH_PARSEGEN_CC + " " + BENCH_PARSEGEN_CFLAGS + " -I. -c parser.c scanner.c 2>>compile.log && " +
                          BENCH_PARSEGEN_CXX + " " + BENCH_PARSEGEN_CXXFLAGS + " -o recognizer parser.o scanner.o '" +
                          BENCH_PARSEGEN_SOURCE + "/foreign_driver.cpp' 2>>compile.log";
    if (!Run(compile)) {
      fprintf(stderr, "bench_parsegen: building the recognizer failed, see %s/compile.log\n", dir.c_str());
      return;
    }
    std::string command = "'" + dir + "/recognizer' '" + inputPath + "' " + std::to_string(options.rounds);
    FILE* out = popen(command.c_str(), "r");
    if (!out) return;
    long long tokens = -1;
    double scan = -1, parse = -1;
    int read = fscanf(out, "tokens %lld scan_ms %lf parse_ms %lf", &tokens, &scan, &parse);
    if (pclose(out) == 0 && read == 3) {
      m.foreignTokens = tokens;
      m.foreignScan = scan;
      m.foreignParse = parse;
    } else {
      fprintf(stderr, "bench_parsegen: the %s recognizer failed on %s\n", language.name, inputPath.c_str());
    }
  }

  // One run of zkapp over a project in the work folder: the script
  // measures its own calls with the process clock.
  ScriptMeasures MeasureScripts(const Language& language) {
    ScriptMeasures m;
    std::string dir = options.work + "/scripts";
    std::filesystem::create_directories(dir);
    WriteFile(dir + "/clike.lex", language.lex);
    WriteFile(dir + "/clike.grammar", language.grammar);
    WriteFile(dir + "/input.c", input);
    WriteFile(dir + "/script_layer.zlk", ReadFile(std::string(BENCH_PARSEGEN_SOURCE) + "/script_layer.zk"));
    fprintf(stderr, "bench_parsegen: the script layer through zkapp ...\n");
    std::string pack = "cd '" + dir + "' && '" BENCH_PARSEGEN_ZKPACK "' project script_layer.prj script_layer.zlk";
    if (!Run(pack)) return m;
    std::string command = "cd '" + dir + "' && '" BENCH_PARSEGEN_ZKAPP "' /BATCH /pscript_layer.prj 2>zkapp.log";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return m;
    int tree = 0, reductions = 0;
    int read = fscanf(out, "tokens %lld tokenize_ms %lf shiftreduce_ms %lf engine_ms %lf tree %d reductions %d",
                      &m.tokens, &m.tokenize, &m.shiftReduce, &m.engine, &tree, &reductions);
    if (pclose(out) != 0 || read != 6 || !tree) {
      fprintf(stderr, "bench_parsegen: the script layer failed, see %s/zkapp.log\n", dir.c_str());
      return ScriptMeasures();
    }
    return m;
  }

  void PrintScripts(const ScriptMeasures& s, const Measures& m) const {
    printf("\nThe script layer through zkapp, clike, the same input (one run)\n");
    printf("%-34s %10s %12s %10s %15s\n", "", "ms", "engine ms", "/ engine", "/ flex(+bison)");
    printf("%-34s %10s %12s %10s %15s\n", "LexScanner::Tokenize", Number(s.tokenize, 1).c_str(),
           Number(m.scan, 1).c_str(), Ratio(s.tokenize, m.scan).c_str(), Ratio(s.tokenize, m.foreignScan).c_str());
    printf("%-34s %10s %12s %10s %15s\n", "ShiftReduce::Parse (tree)", Number(s.shiftReduce, 1).c_str(),
           Number(m.parse, 1).c_str(), Ratio(s.shiftReduce, m.parse).c_str(),
           Ratio(s.shiftReduce, m.foreignParse).c_str());
    printf("%-34s %10s %12s %10s %15s\n", "ShiftReduceEngine::Parse (script)", Number(s.engine, 1).c_str(),
           Number(m.parse, 1).c_str(), Ratio(s.engine, m.parse).c_str(), Ratio(s.engine, m.foreignParse).c_str());
    if (s.tokens >= 0 && s.tokens != m.tokens) printf("(the token counts differ: %lld)\n", s.tokens);
  }

  static std::string Number(double v, int decimals) {
    if (v < 0) return "-";
    char text[32];
    snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
  }
  static std::string Ratio(double engine, double other) {
    return engine < 0 || other <= 0 ? "-" : Number(engine / other, 2);
  }

  void Print(const Language* languages, const std::vector<Measures>& results) const {
    printf("bench_parsegen: %s build, best of %d rounds; bison %s\n", BENCH_PARSEGEN_CONFIG, options.rounds,
           foreign ? "and flex present" : "or flex missing: their columns are empty");
    printf("\nCanonical LR(1) construction (bison: the whole program run, tables packed and C written)\n");
    printf("%-6s %11s | %9s %9s | %9s %9s %13s\n", "", "", "states", "", "build ms", "", "");
    printf("%-6s %11s | %9s %9s | %9s %9s %13s\n", "", "productions", "engine", "bison", "engine", "bison",
           "engine/bison");
    for (size_t i = 0; i < results.size(); ++i) {
      const Measures& m = results[i];
      printf("%-6s %11d | %9d %9s | %9s %9s %13s\n", languages[i].name, m.productions, m.states,
             m.foreignStates < 0 ? "-" : std::to_string(m.foreignStates).c_str(), Number(m.construct, 1).c_str(),
             Number(m.foreignConstruct, 1).c_str(), Ratio(m.construct, m.foreignConstruct).c_str());
    }
    printf("(bison counts one state more: the one after the end marker)\n");

    printf("\nScanning, and scanning and parsing, %.1f MB of generated C-like program (%zu bytes)\n",
           static_cast<double>(input.size()) / (1 << 20), input.size());
    printf("%-6s %8s | %-29s | %-36s\n", "", "", "scan ms", "scan and parse ms");
    printf("%-6s %8s | %9s %9s %9s | %9s %14s %11s\n", "", "tokens", "engine", "flex", "engine/", "engine",
           "flex+bison", "engine/");
    printf("%-6s %8s | %9s %9s %9s | %9s %14s %11s\n", "", "", "", "", "flex", "", "", "flex+bison");
    for (size_t i = 0; i < results.size(); ++i) {
      const Measures& m = results[i];
      bool same = m.foreignTokens < 0 || m.foreignTokens == m.tokens;
      printf("%-6s %8lld | %9s %9s %9s | %9s %14s %11s%s\n", languages[i].name, static_cast<long long>(m.tokens),
             Number(m.scan, 1).c_str(), Number(m.foreignScan, 1).c_str(), Ratio(m.scan, m.foreignScan).c_str(),
             Number(m.parse, 1).c_str(), Number(m.foreignParse, 1).c_str(), Ratio(m.parse, m.foreignParse).c_str(),
             same ? "" : "  (the token counts differ)");
    }
  }

  Options options;
  bool foreign = false;
  std::string input;
  std::string inputPath;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--megabytes" && i + 1 < argc) {
      options.megabytes = std::max(1, atoi(argv[++i]));
    } else if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::max(1, atoi(argv[++i]));
    } else if (arg == "--work" && i + 1 < argc) {
      options.work = argv[++i];
    } else if (arg == "--no-scripts") {
      options.scripts = false;
    } else {
      fprintf(stderr, "usage: bench_parsegen [--megabytes N] [--rounds N] [--work DIR] [--no-scripts]\n");
      return 2;
    }
  }
  try {
    return Bench(options).Main();
  } catch (const exception_base& e) {
    fprintf(stderr, "bench_parsegen: %s\n", e.GetMessageText());
  } catch (const std::exception& e) {
    fprintf(stderr, "bench_parsegen: %s\n", e.what());
  }
  return 1;
}
