// Native code against the main loop: every script runs once as byte code
// and once as native code, on a fresh engine each time, and must print the
// same output and the same error lines and end with the same error code.
//
// Two native forms are checked: the whole text as an rfunc value, and the
// text wrapped into a native function literal `{| ... |}` that byte code
// defines and calls. The wrapped form changes the function that error lines
// name, so there only the output and the error numbers are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BCODE.h"
#include "Func.h"
#include "ExprScan.h"
#include "Owner.h"
#include "RLoop.h"
#include "ScriptCorpus.h"
#include "ScriptHarness.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

struct Outcome {
  int Error = 0;
  std::string Output;
  std::string Errors;
  bool Native = false;  // the function got native code
};

// Runs the text as a function value of the type on an engine of its own.
Outcome RunAs(ZVARTYPE type, const std::string& source) {
  Owner::SetIniFileName((::testing::TempDir() + "native_absent.ini").c_str());
  Outcome outcome;
  {
    ZVConnect registry;
    ScriptEngine engine(&registry);
    Variable function(type, source.c_str());
    outcome.Error = engine.RunValue(function);
    outcome.Output = engine.Output();
    outcome.Errors = engine.Errors();
    outcome.Native = function.GetFunction() && function.GetFunction()->GetRCode();
  }
  Owner::SetIniFileName(nullptr);
  return outcome;
}

// The error numbers of the error lines, in order.
std::string ErrorNumbers(const std::string& lines) {
  std::string numbers;
  std::regex number("Error #(\\d+)");
  for (std::sregex_iterator it(lines.begin(), lines.end(), number), end; it != end; ++it)
    numbers += (*it)[1].str() + " ";
  return numbers;
}

// Thread IDs differ between engines, and native code has no current line
// (so its error lines carry neither the line nor its text).
std::string Normalised(const std::string& text) {
  std::string result = std::regex_replace(text, std::regex("ThreadID = \\d+; "), "ThreadID = #; ");
  return std::regex_replace(result, std::regex("Line: -?\\d+,  [^\r\n]*"), "");
}

void ExpectSameRuns(const std::string& source) {
  Outcome interpreted = RunAs(ZV_SFUNC, source);
  Outcome native = RunAs(ZV_RFUNC, source);
  EXPECT_TRUE(native.Native) << "no native code was made";
  EXPECT_EQ(interpreted.Error, native.Error);
  EXPECT_EQ(interpreted.Output, native.Output);
  EXPECT_EQ(Normalised(interpreted.Errors), Normalised(native.Errors));

  Outcome wrapped = RunAs(ZV_SFUNC, "new __native = {| " + source + "\n|}; return __native();");
  EXPECT_EQ(interpreted.Error, wrapped.Error) << "wrapped";
  EXPECT_EQ(interpreted.Output, wrapped.Output) << "wrapped";
  EXPECT_EQ(ErrorNumbers(interpreted.Errors), ErrorNumbers(wrapped.Errors)) << "wrapped";
}

// ---------------------------------------------------------------- the engine's scripts

const char* const kScripts[] = {
    // control flow
    "new a = 1; if (a == 1) { trace \"one\"; } else { trace \"other\"; }",
    "new k = 0; again: k += 1; if (k < 3) goto again; trace k;",
    "new n = 1; if (n) trace \"no\";",
    "new i = 0; while (i < 5) { trace i; i += 1; }",
    "new i = 0; do { trace i; i += 2; } while (i < 7);",
    "new s = 0; for (new i = 0; i < 10; i += 1) { if (i == 7) break; if (i % 2) continue; s += i; } trace s;",
    "new a = TRUE; new b = FALSE; if (a || b) trace 1; if (a && b) trace 2; if (!b) trace 3;",
    "new n = 3; while (n) { n -= 1; }",
    "global fact = <| param n; if (n <= 1) return 1; return n * fact(n - 1); |>; trace fact(10);",
    "global g = <| trace \"called\"; |>; g(1, [2]);",
    "global f = <| trace \"in \"; end; trace \"no\"; |>; f(); trace \"no\";",
    "trace 1; end; trace 2;",
    "return 1;",
    "rollback; trace 2;",
    // arithmetic
    "new c = char(250); trace int(c + char(10)), int(char(3) - char(5)), int(char(200) / char(3));",
    "trace 7 / 2, -7 % 2, 7 % -2, 6 * 7, 2147483647 + 1;",
    "new i = -2147483647 - 1; new j = -1; trace i / j, i % j;",
    "trace float(1) / 4, float(0.5) + float(0.25), typeof(float(1) * float(2));",
    "new d = double(10); trace d / 4, d - double(0.5), typeof(d * d);",
    "trace 3 + 0.5, typeof(3 + float(0.5)), 7 / double(2), int(char(200) + 100);",
    "trace 2 ** 10, 7 & 3, 5 | 2, 6 ^ 3;",
    "trace int(3.9), int(-3.9), int(1e10), int(char(200));",
    "new x = 5; trace -x, x, ~0, typeof(-double(1));",
    "new x = 5; ++x; trace x; --x; --x; trace x, +x; new f = 1.5; ++f; trace f; new s = \"t\"; ++s;",
    "trace 1 < 2, 2 <= 1, 3 > 2, 3 >= 4, 1 == 1, 1 != 1;",
    "new a = 2147483647; new b = 1; trace a + b, \" \", a - (0 - b), \" \", a * 2, \" \", a & 6, a | b, a ^ b;",
    "new f = float(1.5); new g = float(2.25); trace f + g, \" \", f - g, \" \", f * g, f < g, f >= g, f == f, f != g;",
    "new c = char(250); new d = char(10); trace int(c + d), c < d, c == c;",
    "new i = 5; new f = float(0.5); i += 2; i -= 10; trace i; f += 1; trace f; new s = \"a\"; s += 1;",
    "new t = TRUE; new u = FALSE; trace t == u, t != u, t == t;",
    "trace char(200) < char(100), char(200) > char(100);",
    "trace 2 == 2.0, 1 < 1.5, double(2) == 2;",
    "trace \"ab\" == \"ab\", \"ab\" < \"b\", \"b\" <> \"a\", 1 <> 2, 2 <> 2;",
    "trace TRUE && FALSE, TRUE || FALSE, TRUE ^^ TRUE, !FALSE;",
    "new z = 0; new a = 1 / z; trace a;",
    "new z = 0; new a = 5 % z; trace \"after\";",
    "new s = \"x\"; new a = s - 1;",
    "new t = TRUE; new one = 1; new a = t && one;",
    "new s = \"text\"; new b = -s; trace b;",
    // strings, vectors, assignments
    "new a = \"ab\"; new b = a @ \"cd\"; trace a, \"-\", b;",
    "trace \"x\" @ 'A' @ \"y\";",
    "new v = << 1 >> @ << 2, 3 >>; trace v;",
    "new s = \"a\"; trace typeof(s @ s), s @ s @ s;",
    "new a = \"x\"; new b = a; b @= \"y\"; trace a, b;",
    "new a = \"x\"; new b <- a; trace b, typeof(a);",
    "new b <- 5; trace b;",
    "new a = << 1 >>; new b = << 5, 6 >>; a := b; trace a, b;",
    "new c = char(100); c += char(200); trace int(c);",
    "new x = 2147483647; x += 1; trace x;",
    "new x = 8; x %= 3; trace x; x &= 1; trace x; x |= 6; trace x; x ^= 3; trace x;",
    "new x = 1.5; x *= 2; trace x, typeof(x);",
    "new x = double(10); x /= 4; x -= double(0.5); trace x;",
    "new x = 3; x += 0.5; trace x, typeof(x);",
    "new s = \"ab\"; s @= \"cd\"; trace s;",
    "new v = << 1 >>; v ,= 2; v ,= \"t\"; trace v;",
    "new v = << 1, 2, 3 >>; v[1] += 10; trace v[1], v;",
    "new v = << << 1, 2 >>, 3 >>; v[0][1] = 7; trace v;",
    "trace << 4, 5, 6 >>[2];",
    "new v = << 1, 2 >>; trace v[5];",
    "new x = 1; new p = &x; *p = 9; trace x, typeof(p);",
    "1 = 2;",
    "trace unknownName;",
    "global g; g = 4; trace g; g += 1; trace g;",
    // calls
    "new add = <| param a, b; return a + b; |>; trace add(2, 3), \" \", add(\"a\", \"b\");",
    "new f = <| param a; return a; |>; f();",
    "new twice = {| param x; return x * 2; |}; trace twice(21);",
    "global sum = {| param n; new s = 0; while (n > 0) { s += n; n -= 1; } return s; |}; trace sum(100);",
    "global fib = {| param n; if (n < 2) return n; return fib(n - 1) + fib(n - 2); |}; trace fib(15);",
    // classes
    "class P { a; b; }; new P::P(void) = <| .a = 1; .b = 2; |>; new p = instance P(); trace p.a, p.b;",
    "class C { a; }; new C::C(int) = <| param x; .a = x; |>; new C::m(int) = <| param x; return .a + x; |>; "
    "new o = instance C(5); trace o->m(1), \" \", o->m(10);",
    "class B { x; }; class D : B { y; }; new D::D(void) = <| .x = 3; .y = 4; |>; new d = instance D(); "
    "trace d.x + d.y, typeof(d);",
    "class K { v; }; new K::get(void) = {| return .v; |}; new K::K(int) = <| param n; .v = n; |>; "
    "new k = instance K(7); trace k->get();",
    "class E { a; }; new e = instance E(); e->missing(1);",
    "new o = 5; o->m();",
    // onerror
    "new z = 0; onerror { trace \"caught \"; return; } trace 1; new a = 1 / z; trace \"not here\";",
    "new z = 0; new i = 0; onerror { trace \"e\"; i += 1; if (i > 3) return i; } new y = 1 / z; trace i;",
    "new s = \"a\"; new n = 0; while (n < 50) { onerror { n += 1; } n += 1; if (n < 40) new q = s - 1; } trace n;",
    "new s = \"a\"; new i = 0; while (i < 10000) { onerror { } i += 1; if (i < 9000) new q = s - 1; } trace i;",
    "onerror { trace \"handled\"; return; } new n = 1; if (n) trace \"no\";",
    "onerror { trace \"handled\"; return; } new n = 1; while (n) trace \"no\";",
    "onerror { trace \"rolled\"; return 3; } rollback; trace \"no\";",
    "onerror { trace \"x\"; return; } new v = << 1 >>; trace v[3];",
    "global h = <| onerror { trace \"inner\"; return 5; } new a = 1 / 0; |>; trace h();",
    "#define N 5\ntrace N * 2;",
    // a constant defined after the function compiled: resolved at run time,
    // which replaces the running function by a copy without code
    "global f = {| onerror { return 0; } return LATE; |}; trace f(); "
    "global g = <| #define LATE 7\ntrace \"-\"; |>; g(); trace f(), f();",
};

class NativeDifferentialTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NativeDifferentialTest, NativeRunsLikeTheMainLoop) { ExpectSameRuns(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, NativeDifferentialTest, ::testing::ValuesIn(kScripts));

// ---------------------------------------------------------------- fused groups

// The operand and operation forms that native code runs on its fast path
// (a variable, a parameter or the previous result on the left; a constant,
// a variable or a parameter on the right; the operations, the comparisons
// with the conditional jumps that follow them, `+=`, `-=` and `=` on a
// variable), each with ints that take the fast path, ints at the edges of
// the range, and values that leave it (floats, doubles, text, booleans).
std::vector<std::string> FusedScripts() {
  const char* operators[] = {"+", "-", "*", "&", "|", "^", "<", ">", "<=", ">=", "==", "!=", "%", "&&", "||", "^^"};
  const char* values[][2] = {
      {"7", "3"},           {"-7", "2"},       {"2147483647", "1"}, {"-2147483647 - 1", "-1"},
      {"0", "0"},           {"5", "5"},        {"float(1.5)", "2"}, {"double(2.5)", "double(0.5)"},
      {"\"ab\"", "\"c\""}, {"TRUE", "FALSE"}, {"char(200)", "char(100)"},
  };
  const char* constants[] = {"3", "-5", "2147483647", "0", "-1", "1.5"};
  std::vector<std::string> scripts;
  for (const char* op : operators) {
    for (auto& v : values) {
      std::string a = v[0], b = v[1], o = op;
      // variable op variable, variable op constant, result op constant,
      // parameters, and the comparison as a condition
      std::string script = "new a = " + a + "; new b = " + b + "; new r;";
      script += " r = a " + o + " b; trace r, \" \";";
      script += " r = (a + 0) " + o + " b; trace r, \" \";";
      script += " new f = <| param p, q; return p " + o + " q; |>; trace f(a, b), \" \";";
      script += " new g = <| param p; new l = p; return l " + o + " p; |>; trace g(a), \" \";";
      for (const char* k : constants) {
        script += std::string(" trace a ") + o + " " + k + ", \" \";";
        script += std::string(" trace (a * 1) ") + o + " " + k + ", \" \";";
      }
      scripts.push_back(script);
    }
  }
  // conditional jumps on a comparison: forward (if, while) and backward
  // (the condition of a for loop), on ints and on other values
  const char* relations[] = {"<", ">", "<=", ">=", "==", "!="};
  for (const char* rel : relations) {
    std::string r = rel;
    scripts.push_back("new n = 0; for (new i = 0; i " + r + " 5 && n < 20; i += 1) n += 1; trace n;");
    scripts.push_back("new n = 0; new i = 10; while (i " + r + " 3 && n < 20) { i -= 1; n += 1; } trace n, i;");
    scripts.push_back("new a = 4; new b = 4; if (a " + r + " b) trace 1; else trace 0; if (a " + r +
                      " 5) trace 1; else trace 0;");
    scripts.push_back("new f = <| param p, q; if (p " + r + " q) return 1; return 0; |>; trace f(1, 2), f(2, 1), "
                      "f(2, 2), f(1.5, 2), f(double(3), 2);");
    scripts.push_back("new a = \"x\"; if (a " + r + " 5) trace 1; else trace 0;");
    scripts.push_back("new a = 1.5; new n = 0; while (a " + r + " 4 && n < 5) { a += 1; n += 1; } trace n;");
  }
  // += and -= by a constant, and assignments of results, on ints and on
  // other values; a reference local
  scripts.push_back("new i = 5; i += 3; trace i; i -= 10; trace i; i += 2147483647; trace i; i -= -5; trace i;");
  scripts.push_back("new x = 2147483647; x += 1; trace x; x -= 1; trace x;");
  scripts.push_back("new f = 1.5; f += 1; trace f; new d = double(2); d -= 1; trace d; new s = \"a\"; s += 1;");
  scripts.push_back("new t = TRUE; t += 1;");
  scripts.push_back("new v = << 1 >>; new w = 0; w = v; w += 1; trace w;");
  scripts.push_back("new s = 0; s = s + 1; s = s * 3; trace s; s = 1.5 + s; trace s; s = \"t\"; s = 4 + 1; trace s;");
  scripts.push_back("new v = << 1, 2 >>; new x = 0; x = v[1] + 1; trace x; x = \"ab\" @ \"c\"; trace x;");
  scripts.push_back("new a = 1; new r <- a; r = r + 1; trace a, r;");
  scripts.push_back("new v = << 0, 0, 0 >>; v[1] = 5; v[2] = 1.5; v[0] = v[1]; new c = 7; v[2] = c; "
                    "v[1] = TRUE; trace v, c; c = c; trace c;");
  scripts.push_back("new v = << 1 >>; v[0] = \"s\"; trace v; new w = << 2 >>; w[0] = v; trace w;");
  // indexing: in range, past either end, by other numbers, on other values,
  // through a reference, with and without a handler
  scripts.push_back("new v = << 5, 6, 7 >>; new s = 0; for (new i = 0; i < 3; i += 1) s += v[i]; trace s, v[2];");
  scripts.push_back("new v = << 5, 6 >>; trace v[-1];");
  scripts.push_back("new v = << 5, 6 >>; trace v[2], \"after\";");
  scripts.push_back("new v = << 5, 6 >>; onerror { trace \"caught\"; return; } trace v[7];");
  scripts.push_back("new v = << 5, 6 >>; trace v[1.7], v[char(1)], v[double(0)];");
  scripts.push_back("new s = \"abc\"; trace s[1];");
  scripts.push_back("new n = 5; trace n[0];");
  scripts.push_back("new v = << 1, 2 >>; new r <- v; r[1] = 9; trace v, r[1];");
  scripts.push_back("new f = <| param a; a[0] += 1; return a[0]; |>; new v = << 41 >>; trace f(v), v;");
  scripts.push_back("new e = instance Vector(0); trace e[0];");
  scripts.push_back("new sieve = instance Vector(50); for (new j = 0; j <= 49; j += 1) sieve[j] = 0; "
                    "new c = 0; for (new p = 2; p <= 49; p += 1) { if (sieve[p] == 0) { c += 1; "
                    "for (new m = p * p; m <= 49; m += p) sieve[m] = 1; } } trace c;");
  scripts.push_back("new t = TRUE; new u = FALSE; new i = 0; while (t && i < 3 || u) { i += 1; } "
                    "trace i, t ^^ u, u ^^ u, !(t && u);");
  scripts.push_back("new s = 0; for (new i = 0; i < 1000; i += 1) s = (s + (i % 7) * 3 + (i % 5)) % 1000003; "
                    "trace s;");
  scripts.push_back("new s = 0; for (new i = 0; i < 10; i += 1) { onerror { s += 100; } s = s + i; "
                    "if (i == 5) s = s + \"x\"; } trace s;");
  return scripts;
}

class NativeFusedTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NativeFusedTest, FastPathsRunLikeTheMainLoop) { ExpectSameRuns(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Forms, NativeFusedTest, ::testing::ValuesIn(FusedScripts()));

// ---------------------------------------------------------------- doubles

// Numbers with a double, the forms native code computes in SSE2 registers:
// +, -, *, / and the six comparisons of double with double, int with double
// and double with int, and the compound assignments and stores of doubles.
// Every result is printed with 17 significant digits, so that the last bit
// shows, together with signed zeros, infinities, NaNs (and their signs) and
// subnormals. The operands come designated (variables), as temporaries (a
// call's result) and with a double left in the accumulator.
const char* const kDoublePrelude =
    "new one = double(1); new big = double(1e30); new inf = big * big * big * big * big * big * big * big * big "
    "* big * big; new ninf = double(0) - inf; new nan = inf - inf; new nnan = -nan; new mzero = -double(0); "
    "new tiny = one; for (new t = 0; t < 1070; t += 1) tiny = tiny / 2; new third = one / double(3); "
    "new half = double(2.5); new tenth = double(0) - one / double(10); new id = <| param p; return p; |>; "
    "new P = <| param x; return Printf(\"%.17g \", x); |>;";

const char* const kDoubleNames[] = {"half", "third", "tenth", "inf", "ninf", "nan", "nnan", "mzero", "tiny", "one"};
const char* const kIntNames[] = {"3", "-7", "0", "2147483647"};

std::vector<std::string> DoubleScripts() {
  std::vector<std::string> scripts;
  const char* arithmetic[] = {"+", "-", "*", "/"};
  const char* relations[] = {"<", ">", "<=", ">=", "==", "!="};
  std::vector<std::string> doubles(std::begin(kDoubleNames), std::end(kDoubleNames));
  std::vector<std::string> numbers = doubles;
  for (const char* i : kIntNames) numbers.push_back(std::string("(") + i + ")");
  auto isInt = [](const std::string& name) { return name[0] == '('; };
  auto zero = [](const std::string& name) { return name == "mzero" || name == "(0)" || name == "nan" || name == "nnan"; };
  // Which of two NaNs of different signs a C++ operation passes on is the
  // compiler's choice (the handlers' builds differ in it); native code
  // passes the left one on, as the optimised build does. Such pairs are
  // compared, not computed.
  auto nans = [](const std::string& a, const std::string& b) {
    return (a == "nan" || a == "nnan") && (b == "nan" || b == "nnan") && a != b;
  };
  // one script per pair, short enough that native code keeps every fast
  // path (a function too long for them is laid out without them)
  for (const std::string& left : numbers) {
    for (const std::string& right : numbers) {
      if (isInt(left) && isInt(right)) continue;
      std::string script = std::string(kDoublePrelude) + " new a = " + left + "; new s;";
      for (const char* op : arithmetic) {
        std::string o = op, r = right;
        if ((o == "/" && zero(right)) || nans(left, right)) continue;
        script += " trace P(a " + o + " " + r + "), P(id(a) " + o + " " + r + "), P(a " + o + " id(" + r +
                  ")), P(id(a) " + o + " id(" + r + ")), P(a " + o + " " + r + " " + o + " a);";
        script += " id(a); s = a " + o + " " + r + "; trace P(s), \"\\n\";";
      }
      for (const char* rel : relations) {
        std::string o = rel;
        script += " trace a " + o + " " + right + ", id(a) " + o + " " + right + ", a " + o + " id(" + right +
                  "), (a * one) " + o + " (" + right + " * one), \" \";";
        script += " if (a " + o + " " + right + ") trace 1; else trace 0;";
      }
      scripts.push_back(script);
    }
  }
  // compound assignments on a double destination (and on an int one, which
  // becomes a double), with a designated and a temporary value
  const char* compound[] = {"+=", "-=", "*=", "/="};
  for (const char* op : compound) {
    for (const std::string& left : numbers) {
      std::string o = op, script = std::string(kDoublePrelude) + " new x;";
      for (const std::string& right : numbers) {
        if (isInt(left) && isInt(right)) continue;
        if ((o == "/=" && zero(right)) || nans(left, right)) continue;
        script += " x = " + left + "; x " + o + " " + right + "; trace P(x); x " + o + " id(" + right +
                  "); trace P(x); x " + o + " x; trace P(x);";
      }
      scripts.push_back(script);
    }
  }
  // stores of doubles: designated and temporary values into destinations
  // holding doubles, ints, booleans, text and nothing; a double onto itself
  scripts.push_back(std::string(kDoublePrelude) +
                    " new x = third; x = half; trace P(x); x = id(tenth); trace P(x); x = x; trace P(x);"
                    " new i = 5; i = id(half); trace P(i), typeof(i); i = 5; i = half; trace P(i), typeof(i);"
                    " new b = TRUE; b = id(inf); trace P(b); new s = \"t\"; s = id(nan); trace P(s); s = \"u\"; "
                    "s = third; trace P(s); new e; e = third * one; trace P(e); e = one; e = e * e; trace P(e);"
                    " new v = << 1, 2 >>; v[0] = id(half); v[1] = third; trace P(v[0]), P(v[1]); v[0] = v[1]; "
                    "trace P(v[0]); new r <- x; r = id(third); trace P(x);");
  // a loop of the kind that runs long: sums and products kept in doubles
  scripts.push_back(std::string(kDoublePrelude) +
                    " new s = double(0); new p = one; new d = one; for (new k = 1; k <= 2000; k += 1) { "
                    "s += one / (d * d); p = p * (one + one / (k * k)); if (p > inf) trace \"no\"; d += one; "
                    "} trace P(s), P(p), P(d);");
  // the fused forms: parameters, int constants and the previous result as
  // operands, comparisons that jump (forward and backward), with doubles
  // and ints on either side and the accumulator holding a double before
  for (const std::string& left : numbers) {
    for (const std::string& right : numbers) {
      if ((isInt(left) && isInt(right)) || nans(left, right)) continue;
      std::string script = std::string(kDoublePrelude) + " new a = " + left + "; new b = " + right + ";";
      script += " new f = <| param p, q; trace P(p + q), P(p - q), P(p * q), p < q, p >= q, p == q, p != q; "
                "if (q != 0) trace P(p / q); if (p < q) trace \"lt\"; if (p > q) trace \"gt\"; |>; f(a, b);";
      script += " trace P(a + 2), P(a - 3), P(a * -7), P(a / 4), a < 5, a > 0, a <= 0, a >= 1, a == 0, a != 0;";
      script += " trace P((a * one) + b), P((a + b) * b), P((a - b) - a), P((a * b) / one);";
      script += " new n = 0; new x = a; while (x < b && n < 5) { x = x + one; n += 1; } trace n, P(x);";
      script += " n = 0; for (x = a; x >= b && n < 5; x = x - 2) n += 1; trace n, P(x);";
      script += " n = 0; do { n += 1; } while (a == b && n < 3); trace n; if (a <= b) trace 1; else trace 0;";
      scripts.push_back(script);
    }
  }
  scripts.push_back(std::string(kDoublePrelude) + " new x = half; trace P(x / 0);");
  scripts.push_back(std::string(kDoublePrelude) + " new f = <| param p, q; return p / q; |>; trace P(f(half, mzero));");
  // a zero divisor of either sign, or a NaN, is the handler's error 10;
  // errors inside the out-of-line routines keep their numbers
  for (const char* divisor : {"0", "mzero", "double(0)", "nan"}) {
    scripts.push_back(std::string(kDoublePrelude) + " trace P(half / " + divisor + "), \"after\";");
    scripts.push_back(std::string(kDoublePrelude) + " new x = half; x /= " + divisor + "; trace P(x);");
    scripts.push_back(std::string(kDoublePrelude) + " onerror { trace \"caught\"; return; } trace P(3 / (" +
                      divisor + " * one));");
  }
  scripts.push_back(std::string(kDoublePrelude) + " new s = \"x\"; trace P(half + s);");
  // unary minus: of a variable, a temporary and the accumulator's own
  // double, of ints at the edge of the range, of other values
  for (const std::string& value : numbers)
    scripts.push_back(std::string(kDoublePrelude) + " new a = " + value + "; trace P(-a), P(-id(a)), P(-(a * one)), "
                      "P(-(-a)); new b = -a; trace P(b), P(a);");
  scripts.push_back(std::string(kDoublePrelude) + " new m = -2147483647 - 1; trace -m, -(m + 1), -0, -char(3), "
                    "P(-float(1.5)); new q = \"x\"; trace -q;");
  scripts.push_back(std::string(kDoublePrelude) + " trace half < \"x\", float(1.5) < half, half * float(2);");
  return scripts;
}

class NativeDoubleTest : public ::testing::TestWithParam<std::string> {};

// Every function literal of the text native too, so that the functions'
// parameters run through native code as well.
std::string AllNative(std::string text) {
  for (size_t at = 0; (at = text.find("<|", at)) != std::string::npos;) text.replace(at, 2, "{|");
  for (size_t at = 0; (at = text.find("|>", at)) != std::string::npos;) text.replace(at, 2, "|}");
  return text;
}

// The text's runs as above, and once more with every function literal
// native.
void ExpectSameRunsAllNative(const std::string& source) {
  ExpectSameRuns(source);
  Outcome interpreted = RunAs(ZV_SFUNC, source);
  Outcome native = RunAs(ZV_RFUNC, AllNative(source));
  EXPECT_EQ(interpreted.Error, native.Error) << "all native";
  EXPECT_EQ(interpreted.Output, native.Output) << "all native";
  EXPECT_EQ(ErrorNumbers(interpreted.Errors), ErrorNumbers(native.Errors)) << "all native";
}

TEST_P(NativeDoubleTest, DoublesComputeBitForBitLikeTheMainLoop) {
  ExpectSameRunsAllNative(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Forms, NativeDoubleTest, ::testing::ValuesIn(DoubleScripts()));

// The values the double scripts print are the exact ones, not only the
// same in both forms.
TEST(NativeDoubleValuesTest, ResultsAreExact) {
  std::string source = std::string(kDoublePrelude) +
                       " trace P(half + third), P(3 - half), P(half * 3), P(one / third), P(mzero * 2), "
                       "P(inf + ninf), P(tiny / 2), P(tiny * 1024), half < 3, 3 < half, nan < one, nan == nan;";
  const char* expected =
      "2.8333333333333335 0.5 7.5 3 -0 -nan 3.9525251667299724e-323 8.0947715414629834e-320 TRUEFALSETRUETRUE";
  Outcome interpreted = RunAs(ZV_SFUNC, source);
  Outcome native = RunAs(ZV_RFUNC, source);
  EXPECT_EQ(expected, interpreted.Output);
  EXPECT_EQ(expected, native.Output);
  EXPECT_TRUE(native.Native);
}

// ---------------------------------------------------------------- double expressions

// Whole expressions that native code computes in SSE2 registers (frame
// variables and int constants under +, -, *, / and unary minus), in each of
// their endings: a store into a variable (=, +=, -=, *=, /=), a comparison
// with its jump, a result left for the next instruction. The operands are
// doubles that take the fast path and every value that leaves it (ints,
// floats, text, booleans, nothing, NaNs, zero divisors); the destinations
// hold doubles, ints, text and nothing, or are references; the accumulator
// holds text, a double or a designation before the expression.
std::vector<std::string> ExpressionScripts() {
  const char* operands[][3] = {
      {"half", "third", "tenth"}, {"one", "mzero", "inf"}, {"tiny", "half", "ninf"}, {"nan", "one", "half"},
      {"half", "nan", "third"},   {"3", "half", "third"},  {"half", "7", "-2"},      {"float(1.5)", "half", "one"},
      {"\"t\"", "half", "one"},   {"half", "TRUE", "one"}, {"half", "third", "e"},   {"mzero", "mzero", "mzero"},
  };
  const char* destinations[] = {"third", "5", "\"text\"", "TRUE", ""};
  std::vector<std::string> scripts;
  for (auto& o : operands) {
    std::string head = std::string(kDoublePrelude) + " new e; new a = " + o[0] + "; new b = " + o[1] +
                       "; new c = " + o[2] + "; onerror { trace \" error\"; return; }";
    // stores of whole expressions and of copies into every kind of
    // destination
    std::string stores = head;
    int n = 0;
    for (const char* d : destinations) {
      std::string init = *d ? std::string(" = ") + d : "", k = std::to_string(n++);
      stores += " new r" + k + init + "; r" + k + " = a * b - c * a + b; trace P(r" + k + ");";
      stores += " new q" + k + init + "; q" + k + " = -a * b; trace P(q" + k + "); q" + k + " = b - -c; trace P(q" +
                k + ");";
      stores += " new i" + k + init + "; i" + k + " = 2 * a - 1; trace P(i" + k + "); i" + k +
                " = a / 4 + c / 2; trace P(i" + k + ");";
      stores += " new m" + k + init + "; m" + k + " = a; trace P(m" + k + "); m" + k + " = m" + k + " * m" + k +
                " + m" + k + "; trace P(m" + k + ");";
    }
    stores += " new x = half; new rx <- x; rx = a * b + c; trace P(x); new v = << 1, 2 >>; new rv <- v[1]; "
              "rv = a - b * c; trace P(v[1]);";
    scripts.push_back(stores);
    // in place: the four operations on a double, an int, text and nothing
    std::string inPlace = head;
    int m = 0;
    for (const char* d : destinations) {
      std::string init = *d ? std::string(" = ") + d : "", s = "s" + std::to_string(m++);
      inPlace += " new " + s + init + "; " + s + " += a * b + c; trace P(" + s + "); " + s + " -= a / b; trace P(" +
                 s + "); " + s + " *= -c; trace P(" + s + "); " + s + " /= b * c - a; trace P(" + s + "); " + s +
                 " += a; trace P(" + s + ");";
    }
    scripts.push_back(inPlace);
    // comparisons of whole expressions, forward and backward jumps, and
    // results passed on
    for (const char* rel : {"<", ">", "<=", ">=", "==", "!="}) {
      std::string r = rel, relations = head;
      relations += " if (a * a + b * b " + r + " c) trace 1; else trace 0;";
      relations += " trace a - b " + r + " c * 2, \" \";";
      relations += " new n = 0; new z = half; while (z * z " + r + " a + c && n < 4) { z = z * 2 - 1; n += 1; } "
                   "trace n, \" \";";
      scripts.push_back(relations);
    }
    scripts.push_back(head + " trace P(a * b + c), P(id(a * b - c)), P(-a * b), P(a / b / c);");
    // parameters: read, stored into, compared, passed by reference and
    // missing
    scripts.push_back(head + " new f = <| param p, q, r; new t = p * q - r; trace P(t); p = p * q + r; trace P(p); "
                      "q += p / r; trace P(q); if (p * p < q * r) trace 1; else trace 0; r = -r; return -p * q + r; "
                      "|>; trace P(f(a, b, c)); new x = a; trace P(f(@x, b, c)), P(x); trace P(f(id(a), id(b), id(c))); trace P(f(a, b));");
  }
  // the accumulator holding text, a double, a designation and a result
  // before the expression; zero divisors inside one
  scripts.push_back(std::string(kDoublePrelude) +
                    " new a = half; new b = third; new c = tenth; new r = one; \"ab\" @ \"c\"; r = a * b + c; "
                    "trace P(r); a * b; r = a * b - c; trace P(r); a; r = -a * c; trace P(r); \"x\" @ \"y\"; "
                    "if (a * b < c) trace 1; else trace 0; a * c; r += a * b; trace P(r); \"u\" @ \"v\"; "
                    "trace P(a * b + c * a);");
  for (const char* divisor : {"mzero", "nan", "zero"})
    scripts.push_back(std::string(kDoublePrelude) + " new zero = double(0); new a = half; new d = " + divisor +
                      "; new r = one; onerror { trace \"caught \", P(r); return; } r = a * a / d; trace P(r);");
  scripts.push_back(std::string(kDoublePrelude) + " new a = half; new r = one; r = a / 0; trace P(r);");
  scripts.push_back(std::string(kDoublePrelude) + " new a = half; new r = one; r /= a - a; trace P(r);");
  // many doubles alive at once, so that the thread's list of blocks runs
  // dry, fills and runs dry again; a mandel-like loop
  scripts.push_back(std::string(kDoublePrelude) +
                    " new w = instance Vector(600); new a = third; for (new k = 0; k < 600; k += 1) { new t = "
                    "a * k + a; w[k] = t; new u; u = t * t - a; w[k] = u; } new s = double(0); for (new j = 0; "
                    "j < 600; j += 1) { new y = w[j]; s += y * 2 - a; } trace P(s);");
  scripts.push_back(std::string(kDoublePrelude) +
                    " new four = double(4), two = double(2), inside = 0, total = 0; for (new y = 0; y < 24; "
                    "y += 1) { new ci = two * y / 24 - one; for (new x = 0; x < 24; x += 1) { new cr = "
                    "double(2.5) * x / 24 - two; new zr = double(0), zi = double(0), k = 0; while (k < 50 && "
                    "zr * zr + zi * zi <= four) { new t = zr * zr - zi * zi + cr; zi = two * zr * zi + ci; "
                    "zr = t; k += 1; } if (k == 50) inside += 1; total += k; } } trace inside, \" \", total;");
  return scripts;
}

// The same expressions on ints, which native code computes in machine
// registers (wrapping as the operations do, the remainder by a constant as
// idiv leaves it), with the int-only operations (%, &, |, ^) among them,
// ints at the edges of the range, and operands of every other type.
std::vector<std::string> IntExpressionScripts() {
  const char* operands[][3] = {
      {"7", "3", "-5"},           {"2147483647", "2", "1"},  {"-2147483647 - 1", "-1", "3"}, {"0", "0", "0"},
      {"-9", "4", "2147483647"},  {"char(200)", "3", "1"},   {"5", "double(2.5)", "1"},      {"5", "2", "float(1.5)"},
      {"\"s\"", "1", "2"},        {"4", "TRUE", "1"},        {"4", "2", "e"},
  };
  const char* destinations[] = {"7", "double(0.5)", "\"text\"", ""};
  std::vector<std::string> scripts;
  for (auto& o : operands) {
    std::string head = std::string("new e; new a = ") + o[0] + "; new b = " + o[1] + "; new c = " + o[2] +
                       "; onerror { trace \" error\"; return; }";
    std::string stores = head;
    int n = 0;
    for (const char* d : destinations) {
      std::string init = *d ? std::string(" = ") + d : "", k = std::to_string(n++);
      stores += " new r" + k + init + "; r" + k + " = a * b - c * a + b; trace r" + k + ", typeof(r" + k + "), \" \";";
      stores += " r" + k + " = (a + (b % 7) * 3 + (c % -5)) % 1000003; trace r" + k + ", \" \";";
      stores += " r" + k + " = (a & b) | (c ^ a) + -b; trace r" + k + ", \" \"; r" + k + " = a; trace r" + k + ";";
      stores += " new s" + k + init + "; s" + k + " += a * b + c; trace s" + k + ", \" \"; s" + k + " -= a % 3; "
                "trace s" + k + ", \" \"; s" + k + " *= -c; trace s" + k + ", \" \"; s" + k + " += a; trace s" + k +
                ", \" \";";
    }
    scripts.push_back(stores);
    for (const char* rel : {"<", ">", "<=", ">=", "==", "!="}) {
      std::string r = rel;
      scripts.push_back(head + " if (a * a + b " + r + " c) trace 1; else trace 0; trace a - b % 4 " + r + " c * 2, "
                        "\" \"; new n = 0; new z = 1; while (z * 3 % 7 " + r + " a + c && n < 4) { z = z * 2 + 1; "
                        "n += 1; } trace n, \" \", (a | 1) " + r + " (b ^ c);");
    }
    scripts.push_back(head + " trace a * b + c, \" \", a % 3 - b % 3, \" \", -a * b, \" \", a % -1, \" \", a % 1;");
    scripts.push_back(head + " new f = <| param p, q; p = p * q + 1; q += p % 5; return -p * q + (p ^ q); |>; "
                      "trace f(a, b), \" \"; new x = a; trace f(@x, b), \" \", x;");
  }
  scripts.push_back("new a = 7; new r = 1; onerror { trace \"caught \", r; return; } r = a * a % 0; trace r;");
  scripts.push_back("new s = 0; for (new i = 0; i < 3000; i += 1) s = (s + (i % 7) * 3 + (i % 5)) % 1000003; "
                    "trace s; \"ab\" @ \"c\"; s = s * 2 + 1; trace s; s * 3; s = s - 1 + s; trace s;");
  return scripts;
}

// Comparisons joined by && and || to the boolean before them, in every
// place the compiler puts one (an if, a while, a value passed on, a store,
// a chain of three, the two mixed): the left side a comparison's own
// answer, true and false, or a boolean variable, an int, text or nothing
// (the join's errors); the right side on ints, doubles, a NaN, a pair of
// mixed types and text.
std::vector<std::string> JoinedScripts() {
  const char* lefts[] = {"a < b", "b < a", "yes", "no", "a", "s", "e", "a * a + 1 > b"};
  const char* operands[][2] = {{"3", "-7"}, {"half", "third"}, {"nan", "half"}, {"3", "half"}, {"\"x\"", "2"}};
  std::vector<std::string> scripts;
  for (auto& o : operands)
    for (const char* l : lefts) {
      std::string left = l;
      std::string script = std::string(kDoublePrelude) + " new e; new yes = TRUE; new no = FALSE; new s = \"text\"; "
                           "new a = " + o[0] + "; new b = " + o[1] + "; new c = a; new r = 0; onerror { trace \" "
                           "error\"; return; }";
      script += " if (" + left + " && c * 2 < b) trace 1; else trace 0;";
      script += " if (" + left + " || c - b >= a) trace 1; else trace 0;";
      script += " new n = 0; while (" + left + " && n < 3 || n * 2 < 5) n += 1; trace n, \" \";";
      script += " new m = 0; while (m < 4 && (" + left + " || c == b)) m += 1; trace m, \" \";";
      script += " trace (" + left + " && a <= c), (" + left + " || b != c), \" \";";
      script += " r = " + left + " && b > c; trace r, \" \"; r = " + left + " || c > b; trace r, \" \";";
      script += " if (" + left + " && a == c && b < c * 3) trace 1; else trace 0;";
      script += " if (!(" + left + " && a != c)) trace 1; else trace 0;";
      scripts.push_back(script);
    }
  return scripts;
}

class NativeExpressionTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NativeExpressionTest, ExpressionsComputeBitForBitLikeTheMainLoop) {
  ExpectSameRunsAllNative(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Forms, NativeExpressionTest, ::testing::ValuesIn(ExpressionScripts()));
INSTANTIATE_TEST_SUITE_P(Ints, NativeExpressionTest, ::testing::ValuesIn(IntExpressionScripts()));
INSTANTIATE_TEST_SUITE_P(Joined, NativeExpressionTest, ::testing::ValuesIn(JoinedScripts()));

// The main loop computes the same runs whole: every script prints the same,
// with the same errors, as with each item run one by one.
class ExpressionRunTest : public ::testing::TestWithParam<std::string> {};

Outcome RunItemByItem(const std::string& source) {
  Engine::UseExprRuns = false;
  Outcome outcome = RunAs(ZV_SFUNC, source);
  Engine::UseExprRuns = true;
  return outcome;
}

TEST_P(ExpressionRunTest, RunsComputeLikeTheItemsOneByOne) {
  Outcome items = RunItemByItem(GetParam());
  Outcome runs = RunAs(ZV_SFUNC, GetParam());
  EXPECT_EQ(items.Error, runs.Error);
  EXPECT_EQ(items.Output, runs.Output);
  EXPECT_EQ(Normalised(items.Errors), Normalised(runs.Errors));
}

INSTANTIATE_TEST_SUITE_P(Doubles, ExpressionRunTest, ::testing::ValuesIn(ExpressionScripts()));
INSTANTIATE_TEST_SUITE_P(Ints, ExpressionRunTest, ::testing::ValuesIn(IntExpressionScripts()));
INSTANTIATE_TEST_SUITE_P(Joined, ExpressionRunTest, ::testing::ValuesIn(JoinedScripts()));

// The values are the exact ones, and types stay what they were: an int
// constant stored stays an int, a double result makes a double.
TEST(NativeExpressionValuesTest, ResultsAndTypesAreExact) {
  std::string source = std::string(kDoublePrelude) +
                       " new a = half; new b = third; new k = 0; new r = 5; r = a * b - 1; trace P(r), "
                       "typeof(r), \" \"; k = 7; trace typeof(k), \" \"; k += 1; trace k, \" \"; new s = \"x\"; "
                       "s = -a * 2; trace P(s), typeof(s), \" \"; new d = one; d /= a * 4; trace P(d);";
  const char* expected = "-0.16666666666666674 double int 8 -5 double 0.10000000000000001 ";
  Outcome interpreted = RunAs(ZV_SFUNC, source);
  Outcome native = RunAs(ZV_RFUNC, source);
  EXPECT_EQ(expected, interpreted.Output);
  EXPECT_EQ(expected, native.Output);
  EXPECT_TRUE(native.Native);
}

// ---------------------------------------------------------------- loops in registers

// Loops that native code runs on their int variables in machine registers
// (every relation as the condition, if and else inside, break, continue,
// nested loops, ints wrapping, remainders of either sign, three variables,
// and more, the others in their frame registers, as every kind of operand
// and destination); loops whose entry check sends them to their items (a
// variable of another type or without a value, text in the accumulator on
// entry); loops that are not taken (a remainder by -1 or by a variable);
// and loops on vectors indexed, whose elements of other types, indexes
// outside and vectors that are none send one statement to its items. Some
// scripts print what a native function whose last statement is the loop
// leaves as its value: the accumulator at the loop's exit (a comparison's
// answer, a break's, a store's designation).
const char* const kLoopScripts[] = {
    "new s = 0; for (new i = 0; i < 3000; i += 1) s = (s * 31 + i ^ 5) % 1000003; trace s;",
    "new x = 2147483600; new n = 0; while (n < 100) { x += 1; n += 1; } trace x, \" \", n;",
    "new p = 1; new i = 0; while (i <= 40) { p = p * 3 + i; i += 1; } trace p;",
    "new s = 0; new i = -50; while (i != 50) { s = s + i % 7 - i % -3; i += 1; } trace s;",
    "new s = 0; new i = 60; while (i > -5) { s -= i & 12 | i; i -= 3; } trace s; i = 9; "
    "while (i >= 0) { s = s - i * i; i = i - 1; } trace \" \", s, \" \", i;",
    "new s = 0; new i = 0; while (i < 200) { if (i % 3 == 0) s += i; else s -= 1; i += 1; } trace s;",
    "new s = 0; new i = 0; while (i < 100) { i += 1; if (i == 37) break; if (i % 4 == 1) continue; s += i; } "
    "trace s, \" \", i;",
    "new s = 0; for (new i = 0; i < 30; i += 1) for (new j = i; j > 0; j -= 2) s += i * j - s % 5; trace s;",
    "new a = 1; new b = 1; new n = 0; while (n < 60) { a = a + b; b = a - b; n += 1; } trace a, \" \", b;",
    "new i = 0; do { i += 7; } while (i * i < 5000); trace i;",
    "new i = 0; new k = 10; while (i == 0 || k > 0) { i += 1; k -= 1; } trace i;",
    "new s = 1.5; for (new i = 0; i < 10; i += 1) s = s + i; trace s, typeof(s);",
    "new s = \"t\"; new i = 0; onerror { trace \" error\"; return; } while (i < 3) { s = s + i; i += 1; } trace s;",
    "new e; new i = 0; onerror { trace \" error\"; return; } while (i < 3) { e += i; i += 1; } trace e;",
    "new s = double(0); new i = 0; while (i < 10) { s = s + i; i += 1; } trace s, typeof(s);",
    "new i = 0; \"ab\" @ \"cd\"; while (i < 5) i += 1; trace i;",
    "new a = 0; new b = 0; new c = 0; new d = 0; while (a < 20) { b += a; c = c + b % 3; d -= c; a += 1; } "
    "trace b, \" \", c, \" \", d;",
    "new s = 0; for (new i = 0; i < 20; i += 1) s += i % -1 + i; trace s;",
    "new s = 0; new m = 5; for (new i = 0; i < 20; i += 1) s += i % m; trace s;",
    "new m = 0; new s = 0; onerror { trace \" error\"; return; } for (new i = 0; i < 20; i += 1) s += i % m; trace s;",
    "new f = {| new i = 0; while (i < 3) i += 1; |}; trace f(), typeof(f());",
    "new f = {| new i = 0; while (i < 30) { i += 1; if (i == 7) break; } |}; trace f(), typeof(f());",
    "new f = {| new i = 0; while (i < 10) { i += 2; break; } |}; trace f(), typeof(f());",
    "new f = {| new i = 0; for (;;) { i += 1; if (i > 9) break; } |}; trace f(), typeof(f());",
    // vectors indexed: reads and stores of int elements in registers;
    // an element of another type, an index outside, a vector that is none
    // or empty leave for the statement's own items
    "new n = 2000; new v = instance Vector(n + 1); for (new j = 0; j <= n; j += 1) v[j] = j * 7 % 1000; "
    "new s = 0; for (new k = 0; k < n; k += 1) s += v[k] - v[n - k]; trace s;",
    "new n = 3000; new sieve = instance Vector(n + 1); for (new j = 0; j <= n; j += 1) sieve[j] = 0; "
    "new count = 0; for (new p = 2; p <= n; p += 1) { if (sieve[p] == 0) { count += 1; "
    "for (new m = p * p; m <= n; m += p) sieve[m] = 1; } } trace count;",
    "new v = << 1, 2, double(2.5), 4, \"x\", 6 >>; new t = 0; onerror { trace \" error \", t; return; } "
    "for (new i = 0; i < 6; i += 1) t += v[i]; trace t;",
    "new v = << 1, 2, 3 >>; new t = 0; onerror { trace \" error \", t; return; } for (new i = -1; i < 5; i += 1) "
    "t = t * 10 + v[i] + 1; trace t;",
    "new v = << 1, 2, 3 >>; new t = 0; onerror { trace \" error \", t; return; } for (new i = 0; i < 5; i += 1) "
    "t = t * 10 + v[i]; trace t;",
    "new v = << \"a\", 2, \"c\", 4.5, TRUE >>; new i = 0; while (i < 5) { v[i] = i * i; i += 1; } trace v;",
    "new v = 7; new t = 0; onerror { trace \" error \", t; return; } for (new i = 0; i < 3; i += 1) t += v[i]; "
    "trace t;",
    "new v; new t = 0; onerror { trace \" error \", t; return; } for (new i = 0; i < 3; i += 1) v[i] = i; trace t;",
    "new v = << 0, 0, 0, 0 >>; new w = << 5, 6, 7, 8 >>; for (new i = 0; i < 4; i += 1) v[3 - i] = w[i] * 2 + v[i]; "
    "trace v;",
    "new v = << 3, 1, 2 >>; new k = 0; for (new i = 0; i < 30; i += 1) { k = v[k]; v[i % 3] = (v[i % 3] + i) % 3; } "
    "trace k, \" \", v;",
    "new v = << 1, 2, 3 >>; new i = 0; onerror { trace \" error \", i, v; return; } for (i = 0; i < 6; i += 1) "
    "v[i] = i * 2; trace v;",
    // five and more variables: three or more in their frame registers
    "new a = 1; new b = 2; new c = 3; new d = 4; new e = 5; new f = 6; for (new i = 0; i < 50; i += 1) { "
    "a = b * c + d % 7 - e; b += a & 255; c -= d * 3; d = e ^ f; e += i; f = f * 31 + a; e -= f; d += 2; c = 9; "
    "b = a; } trace a, \" \", b, \" \", c, \" \", d, \" \", e, \" \", f;",
    "new a = 3; new b = -4; new c = 5; new d = 6; new e = 7; new x = 0; while (a < 400) { "
    "x = (a + b) * (c - d) + (e * a - b) % 11 - (x | e) * (d & a); e += (a - d) * (b + c); a += 7; "
    "if (x > e) d -= 1; else d = x % 5; b = b * d + e; } trace x, \" \", e, \" \", d, \" \", b;",
    "new v = instance Vector(16); new a = 0; new b = 1; new c = 2; new d = 3; new s = 0; "
    "for (new i = 0; i < 16; i += 1) v[i] = i; for (new r = 0; r < 40; r += 1) { v[d] = a + b; s += v[c] * v[a]; "
    "a = (a + 3) % 16; b = (b + 5) % 16; c = (c + v[b]) % 16; d = (d + s) % 16; } trace s, \" \", v;",
    // && and || in conditions: the jumps of their short cuts join with a
    // boolean
    "new s = 0; new i = 0; new j = 50; while (i < 100 && j > 0) { s += i * j; i += 3; j -= 2; } trace s, i, j;",
    "new s = 0; for (new i = 0; i < 60; i += 1) { if (i % 3 == 0 || i % 5 == 0) s += i; "
    "if (i > 10 && i < 20 || i == 42) s -= 1; } trace s;",
    "new n = 3000; new sieve = instance Vector(n + 1); for (new j = 0; j <= n; j += 1) sieve[j] = 0; "
    "new count = 0; for (new p = 2; p <= n; p += 1) { if (sieve[p] == 0) { count += 1; "
    "for (new m = p * p; m <= n && p < 46341; m += p) sieve[m] = 1; } } trace count;",
    "new f = {| new i = 0; new k = 9; while (i < 5 || k > 7) { i += 1; k -= 1; } |}; trace f(), typeof(f());",
    // variables stored before they are read in each round: any simple
    // value on entry, an int once stored
    "new s = 0; for (new i = 0; i < 30; i += 1) { new t = i * 3; s += t % 7; } trace s;",
    "new t = 1.5; new s = 0; for (new i = 0; i < 5; i += 1) { t = i * 2; s += t; } trace s, \" \", t, typeof(t);",
    "new t = 1.5; new s = 0; for (new i = 0; i < 0; i += 1) { t = i; s += t; } trace t, typeof(t);",
    "new t = \"x\"; new s = 0; for (new i = 0; i < 5; i += 1) { t = i; s += t; } trace s, typeof(t);",
    "new t; new s = 0; onerror { trace \" error\"; return; } for (new i = 0; i < 9; i += 1) { if (i % 2 == 1) t = i; "
    "s += t; } trace s;",
    "new t = TRUE; new s = 0; for (new i = 0; i < 9; i += 1) { if (i % 2 == 1) t = i; else t = 0 - i; s += t; } "
    "trace s, typeof(t);",
    // unary minus and *=, wrapping, on variables in registers and in their
    // frame registers
    "new m = -2147483647 - 1; new s = 1; for (new i = 0; i < 40; i += 1) { s = -s * 3 + -i; s *= i + 2; m = -m; } "
    "trace s, \" \", m;",
    "new a = 3; new b = 5; new c = 7; new d = 2; new s = 1; for (new i = 1; i < 30; i += 1) { a *= b; b *= -3; "
    "c *= a + i; d *= 2; s = -(a ^ c) + -d; } trace a, \" \", b, \" \", c, \" \", d, \" \", s;",
};

class NativeLoopTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NativeLoopTest, LoopsInRegistersRunLikeTheMainLoop) {
  ExpectSameRunsAllNative(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, NativeLoopTest, ::testing::ValuesIn(kLoopScripts));

// The loops of the table that the generator takes into registers: those
// on ints and on vectors indexed (the fourth variable on in its frame
// register); the ones with a remainder by -1 or by a variable, and a loop
// entered by falling into it (do ... while) rather than by the jump to its
// condition, stay with their items. A loop that is taken may still leave
// at its entry (the other types above).
TEST(NativeLoopMatchTest, LoopsOfIntWorkAreTaken) {
  const size_t taken[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 35, 36, 38, 39, 40, 42, 43, 44, 45, 46, 47, 48, 49};
  const size_t left[] = {9, 17, 18};
  const size_t indexed[] = {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 37};
  auto loopsOf = [](const char* source) {
    Owner::SetIniFileName((::testing::TempDir() + "native_absent.ini").c_str());
    int32_t found = 0;
    {
      ZVConnect registry;
      ScriptEngine engine(&registry);
      Variable function(ZV_SFUNC, source);
      engine.RunValue(function);
      BCode* code = function.GetFunction() ? function.GetFunction()->GetCode() : nullptr;
      if (code) {
        std::vector<uint8_t> targets = Expression::JumpTargets(*code);
        for (const RLoop& loop : RMatchLoops(*code, targets.data())) found += loop.Found();
      }
    }
    Owner::SetIniFileName(nullptr);
    return found;
  };
  for (size_t k : taken) EXPECT_GE(loopsOf(kLoopScripts[k]), 1) << kLoopScripts[k];
  for (size_t k : left) EXPECT_EQ(0, loopsOf(kLoopScripts[k])) << kLoopScripts[k];
  for (size_t k : indexed) EXPECT_GE(loopsOf(kLoopScripts[k]), 1) << kLoopScripts[k];
  EXPECT_EQ(3, loopsOf(kLoopScripts[25]));  // the fill, the outer loop and its inner one
  EXPECT_EQ(3, loopsOf(kLoopScripts[40]));
  EXPECT_EQ(2, loopsOf(kLoopScripts[4]));
  EXPECT_EQ(2, loopsOf(kLoopScripts[7]));  // the outer loop, and the inner one for rounds the outer leaves
}

// ---------------------------------------------------------------- operation out-of-line routines

// The out-of-line routines of ++ and --, !, ~, the int conversions, unary +, the
// remainder, <> and the in-place %=, &=, |=, ^=: the int (and for ++ and
// -- the double) cases in the out-of-line routine, on every kind of place (a local, a
// global, a parameter by value and by reference, an element, a temporary),
// and every other type, the errors and the edge values through the
// handler.
const char* const kStubScripts[] = {
    "new x = 5; ++x; ++x; --x; trace x; new m = 2147483647; ++m; trace m; --m; trace m; "
    "new v = << 1, 2 >>; ++v[1]; --v[0]; trace v;",
    "global g = 9; ++g; trace g; global f = <| param a; ++a; return a; |>; new k = 4; trace f(k), k; trace f(@k), k;",
    "new d = double(0.5); ++d; trace d; --d; --d; trace d; new h = 1e300; ++h; trace h == 1e300; new c = char(255); "
    "++c; trace int(c); new fl = float(1.5); --fl; trace fl;",
    "new s = \"t\"; ++s;",
    "onerror { trace \"caught\"; return; } new b = TRUE; --b; trace \"no\";",
    "new t = TRUE; new f = FALSE; trace !t, !f, t, !(1 < 2); new n = 1; onerror { trace \" e\"; return; } trace !n;",
    "new x = 5; trace ~x, x, ~0, ~(-1), ~char(1); new s = \"a\"; trace ~s;",
    "new i = 300; trace int(i), char(i), int(char(-1)), float(i), float(16777217), float(-7), typeof(float(i)), "
    "typeof(char(i)), int(2.7), char(1.5), float(double(0.1)), int(TRUE);",
    "new x = -3; trace +x, +double(1.5), +\"s\", x; class Q { a; }; new q = instance Q(); trace +q;",
    "new a = 7; new b = -3; new c = 0; trace a % 3, -7 % 3, a % b, (-2147483647 - 1) % -1, a % -1; "
    "trace a % c; trace \"after\";",
    "trace char(200) % char(7), 1 <> 2, 2 <> 2, 3 <> 2, (-2147483647 - 1) <> 2147483647, \"a\" <> \"b\", "
    "1.5 <> 1, 2 <> double(3);",
    "new x = 29; x %= 8; trace x; x &= 3; trace x; x |= 12; trace x; x ^= 5; trace x; x %= -1; trace x; "
    "new v = << 6, 7 >>; v[1] %= 4; v[0] ^= 3; trace v; global g = 10; g &= 6; trace g;",
    "new x = 5; x &= char(1); trace typeof(x); new d = 2.5; d %= 2; trace d; new c = char(7); c |= char(8); "
    "trace int(c); new z = 0; onerror { trace \" caught\"; return; } x %= z; trace \"no\";",
    "global f = <| param a; a %= 3; a |= 8; return a; |>; new k = 10; trace f(k), k; trace f(@k), k;",
    "new e = 7.5; trace e % 2;",
};

class NativeStubTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NativeStubTest, OperationStubsRunLikeTheMainLoop) {
  ExpectSameRunsAllNative(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, NativeStubTest, ::testing::ValuesIn(kStubScripts));

// What the out-of-line routine scripts print is the exact value, not only the same in
// both forms: every script of the table above, with its output and error.
TEST(NativeStubValuesTest, ResultsAreExact) {
  struct Case {
    int Index;
    const char* Output;
    int Error;
  };
  const Case cases[] = {
      {0, "6-21474836482147483647<< 0, 3 >>", 0},
      {1, "105455", 0},
      {2, "1.5-0.5TRUE00.5", 0},
      {3, "", ERR_METHOD_NOT_FOUND},
      {4, "caught", 0},
      {5, "FALSETRUETRUEFALSE e", 0},
      {6, "-65-10\xFE", ERR_METHOD_NOT_FOUND},
      {7, "300,2553001.67772e+07-7floatchar2\\0x10.11", 0},
      {8, "-31.5s-3", ERR_METHOD_NOT_FOUND},
      {9, "1-1100", ERR_DIVIDE_BY_ZERO},
      {10, "\\0x4-101-1-11-1", 0},
      {11, "511380<< 5, 3 >>2", 0},
      {12, "int2.515 caught", 0},
      {13, "91099", 0},
      {14, "", ERR_METHOD_NOT_FOUND},
  };
  for (const Case& c : cases) {
    Outcome interpreted = RunAs(ZV_SFUNC, kStubScripts[c.Index]);
    Outcome native = RunAs(ZV_RFUNC, AllNative(kStubScripts[c.Index]));
    EXPECT_EQ(c.Output, interpreted.Output) << c.Index;
    EXPECT_EQ(c.Error, interpreted.Error) << c.Index;
    EXPECT_EQ(c.Output, native.Output) << c.Index;
    EXPECT_EQ(c.Error, native.Error) << c.Index;
  }
}

// ---------------------------------------------------------------- calls between native functions

// Native code calls a native function by a plain function value directly;
// every other callee, and every case that raises an error before the
// callee runs, goes through the call handler. Both must keep what scripts
// see: results, redefinition while calls run, errors and their numbers.
const char* const kCallScripts[] = {
    "global fib = <| param n; if (n < 2) return n; return fib(n - 1) + fib(n - 2); |>; trace fib(18);",
    "global tak = <| param x, y, z; if (y < x) return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)); "
    "return z; |>; trace tak(12, 8, 4);",
    "global f = <| param n; return n + 1; |>; new s = 0; for (new i = 0; i < 5; i += 1) { s += f(i); "
    "if (i == 2) f = <| param n; return n * 10; |>; } trace s;",
    "global g = <| param n; if (n == 3) g = <| param m; return 0 - m; |>; return n; |>; trace g(1), g(3), g(3);",
    "global h = <| param a, b; return a + b; |>; trace h(1);",
    "global h = <| param a, b; return a + b; |>; onerror { trace \"caught\"; return; } trace h(1);",
    "global k = <| param a; return a; |>; trace k(1, 2, 3), k(\"t\");",
    "global r = <| param n; return r(n + 1); |>; r(0);",
    "global r = <| param n; if (n > 50) return n; return r(n + 1); |>; trace r(0);",
    "global e = <| param n; return 1 / n; |>; trace e(2); trace e(0); trace \"no\";",
    "global e = <| param n; onerror { return -1; } return 1 / n; |>; trace e(0), e(1);",
    "global q = <| trace \"in \"; end; |>; q(); trace \"not after end\";",
    "global v = <| param a; a[0] += 1; return a[0]; |>; new w = << 1 >>; trace v(w), v(w), w;",
    "global s = <| param a; return a @ \"!\"; |>; new p = &s; trace (*p)(\"x\");",
    "global m = <| return 7; |>; new l = m; trace l(), m();",
    "global u; trace u();",
    "new n = 5; trace n(1);",
    "global d = <| param x; return x * 2; |>; delete d; trace d(1);",
    // returns of simple values: a local (moved out), a parameter, a
    // constant, a global, an element and a member (copied), and values
    // with heap data
    "global gv = 3; global r1 = <| new l = 5; return l; |>; global r2 = <| return 'c'; |>; "
    "global r3 = <| return gv; |>; global r4 = <| param v; return v[1]; |>; global r5 = <| param p; return p; |>; "
    "new w = << 1, 2.5 >>; trace r1(), r2(), r3(), gv, r4(w), w, r5(TRUE), r5(float(1.5)), typeof(r1()), "
    "typeof(r4(w)), typeof(r5(char(65)));",
    "global r6 = <| new s = \"t\"; return s; |>; global r7 = <| param x; new d = x * double(2); return d; |>; "
    "trace r6(), r7(3);",
    // a reference into storage the call owns (an element of a by-value
    // parameter, of a local's nested vector, of a local object's field) is
    // returned as a copy; one into the caller's vector stays a reference
    "global r8 = <| param v; return @v[0]; |>; new w = << 7 >>; trace r8(w), w; r8(w) = 9; trace \"not after\";",
    "global n = <| param v; return @v[1][0]; |>; global l = <| new t = << 5, << 6 >> >>; return @t[1][0]; |>; "
    "class P { a; }; new P::P(void) = <| .a = << 4 >>; |>; global o = <| new p = instance P(); return @p.a[0]; |>; "
    "trace n(<< 1, << 2, 3 >> >>), l(), o(), o() + l();",
    "global e = <| param v; return @v[1]; |>; new w = << 1, 2 >>; e(@w) = 5; trace w;",
    "class K { a; }; new K::K(void) = <| .a = 4; |>; new K::get(void) = <| return .a; |>; "
    "new o = instance K(); trace o->get(), o.a;",
    "global e1 = <| new l; return l; |>; global e2 = <| return; |>; trace typeof(e1()), typeof(e2());",
    "class C { a; }; new C::C(int) = <| param x; .a = x; |>; new C::get(void) = <| return .a; |>; "
    "global mk = <| param v; new o = instance C(v); return o->get(); |>; trace mk(4), mk(5);",
    // a call's result of a class derived from Vector is indexed by the `[]`
    // it inherits, the result of a class with its own conversion converted
    "class R : Vector { t; }; global g = <| new r = instance R(); r->Vector(2); r[1] = 4; return r; |>; "
    "class B { n; }; new B::Integer(void) = <| return 6; |>; global b = <| return instance B(); |>; "
    "trace g()[1], typeof(g()[0]), int(b()), g()[2];",
    // one failed look-up asks the handler once, and the script goes on
    "class A { }; global k = 0; global h = <| param c, t; k += 1; |>; handler ERR_METHOD_NOT_FOUND, h; "
    "new a = instance A(); a->No(1); new s = a + 1; new c = a <> 1; new i = a[0]; -a; trace k;",
};

class NativeCallTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NativeCallTest, CallsBetweenNativeFunctionsRunLikeTheMainLoop) {
  ExpectSameRunsAllNative(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, NativeCallTest, ::testing::ValuesIn(kCallScripts));

// ---------------------------------------------------------------- long functions

// The text of a function of `statements` additions, each `step`, that
// traces the sum.
std::string LongFunction(int statements, const char* step) {
  std::string source = "new s = 0;";
  for (int i = 0; i < statements; i++) source += step;
  return source + " trace s;";
}

// Code longer than native code can record runs as byte code, in both forms,
// instead of stopping with error 68.
TEST(NativeLengthTest, AFunctionTooLongForNativeCodeRunsAsByteCode) {
  // 16,000 instructions: within the byte code's limit, past native code's
  // 16-bit length with even the shortest templates.
  std::string source = LongFunction(8000, " ++s;");
  Outcome native = RunAs(ZV_RFUNC, source);
  EXPECT_FALSE(native.Native);
  EXPECT_EQ(0, native.Error);
  EXPECT_EQ("8000", native.Output);
  EXPECT_EQ("", native.Errors);
  Outcome wrapped = RunAs(ZV_SFUNC, "new __native = {| " + source + "\n|}; return __native();");
  EXPECT_EQ(0, wrapped.Error);
  EXPECT_EQ("8000", wrapped.Output);
  EXPECT_EQ("", wrapped.Errors);
}

// Functions of a few thousand instructions, which passed the 16-bit limit
// when every instruction was a routine call, get native code.
TEST(NativeLengthTest, FunctionsOfThousandsOfInstructionsGetNativeCode) {
  Owner::SetIniFileName((::testing::TempDir() + "native_absent.ini").c_str());
  {
    ZVConnect registry;
    ScriptEngine engine(&registry);
    Variable function(ZV_RFUNC, LongFunction(1100, " s += 1;").c_str());
    EXPECT_EQ(0, engine.RunValue(function));
    EXPECT_EQ("1100", engine.Output());
    ASSERT_NE(nullptr, function.GetFunction()->GetCode());
    EXPECT_GT(function.GetFunction()->GetCode()->GetCodeLen(), 3000);
    EXPECT_NE(nullptr, function.GetFunction()->GetRCode());
  }
  Owner::SetIniFileName(nullptr);
}

// ---------------------------------------------------------------- break points and stops

class NativeDebugTest : public ScriptTest {};

// Native code runs without break points: with break points set on its byte
// code it prints what the main loop prints without them.
TEST_F(NativeDebugTest, BreakPointsDoNotStopNativeCode) {
  const char* source = "new i = 0; while (i < 3) { trace i; i += 1; }";
  Outcome interpreted = RunAs(ZV_SFUNC, source);
  Variable function(ZV_RFUNC, source);
  BCode* code = E->CompileFunction(*function.GetFunction(), 0);
  ASSERT_NE(nullptr, code);
  for (uint16_t i = 0; i < code->GetCodeLen(); i++) ASSERT_EQ(1, code->SetBreakPoint(i));
  ASSERT_EQ(1, code->SetTempBreakPoint(0));
  EXPECT_EQ(interpreted.Error, E->RunValue(function));
  EXPECT_EQ(interpreted.Output, E->Output());
  EXPECT_NE(nullptr, function.GetFunction()->GetRCode());
  EXPECT_EQ(1, code->IsBreakPoint(0));
  EXPECT_EQ(0, E->GetStopRequest());
}

// A break point on an item inside an expression run stops the main loop
// there: the run stands aside while the code has break points.
TEST_F(NativeDebugTest, ABreakPointInsideAnExpressionRunStops) {
  Variable function(ZV_SFUNC, "new a = double(1.5); new b = double(2); new r = 0; "
                              "for (new k = 0; k < 3; k += 1) r = a * b + a * b; trace r;");
  BCode* code = E->CompileFunction(*function.GetFunction(), 0);
  ASSERT_NE(nullptr, code);
  int32_t multiply = -1;
  for (uint16_t i = 0; i < code->GetCodeLen(); i++)
    if ((code->GetCodeArray()[i].Word & kOpcodeMask) == BC_MUL) multiply = i;
  ASSERT_GE(multiply, 0);
  ASSERT_EQ(1, code->SetBreakPoint((uint16_t)multiply));
  ScriptEngine* engine = E;
  std::atomic<int> stops{0};
  std::atomic<bool> finished{false};
  std::thread debugger([&] {
    while (!finished) {
      if (engine->GetStopRequest()) {
        stops++;
        engine->SetStopRequest(0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(0, E->RunValue(function));
  finished = true;
  debugger.join();
  EXPECT_EQ("6", E->Output());
  // the break point is on the last multiplication, which each round reaches
  EXPECT_EQ(3, stops.load());
}

// `stop` waits in both forms until the stop request is withdrawn.
TEST_F(NativeDebugTest, StopWaitsInNativeCodeAsInTheMainLoop) {
  for (ZVARTYPE type : {ZV_SFUNC, ZV_RFUNC}) {
    SCOPED_TRACE(type);
    E->ClearOutput();
    Variable function(type, "trace 1; stop; trace 2;");
    ScriptEngine* engine = E;
    std::thread debugger([engine] {
      while (!engine->GetStopRequest()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine->SetStopRequest(0);
    });
    EXPECT_EQ(0, E->RunValue(function));
    debugger.join();
    EXPECT_EQ("12", E->Output());
  }
}

// ---------------------------------------------------------------- the script corpus

class NativeCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NativeCorpusTest, NativeRunsLikeTheMainLoop) {
  std::ifstream file(CorpusFolder() / (GetParam() + ".zk"), std::ios::binary);
  ASSERT_TRUE(file);
  std::ostringstream text;
  text << file.rdbuf();
  ExpectSameRuns(text.str());
}

INSTANTIATE_TEST_SUITE_P(Corpus, NativeCorpusTest, ::testing::ValuesIn(CorpusScripts()), CorpusTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NativeCorpusTest);

}  // namespace
