// Zelk::FormatCode end to end: the layout of every statement and operator
// form, the constants (reals included, beyond the int range too), the
// answer's type, the failures; a corpus of sources under data/format that
// must come out exactly as the expected files; and the script corpora of
// tests/scripts, whose formatted text must format to itself again, compile,
// and (for the run corpus) print what the original prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptCases.h"
#include "Func.h"
#include "ScriptHarness.h"
#include "TestFiles.h"
#include "Variable.h"

namespace {

namespace fs = std::filesystem;

// The text as a Zelk string literal.
std::string Literal(const std::string& text) {
  // Quotes and backslashes are escaped so the script parser gives back exactly the given text: a"b
  // goes into the script as "a\"b". Line breaks and tabs become escapes too, which keeps a source
  // of several lines inside one literal. Other bytes pass through as they are.
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Built from the path the compiler was given for this source, so the data folders are found
// relative to the test source. If that path is relative, it resolves against the directory the
// test runs in.
fs::path Here() { return fs::path(__FILE__).parent_path(); }

// The error_code form of the iterator makes a folder that can't be opened look empty instead of
// throwing. Callers therefore have to check the size of the result, or a wrong path would pass
// with nothing tested.
std::vector<fs::path> Sources(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".zk") files.push_back(entry.path());
  // Directory order is unspecified; sorting gives the same sequence of cases on every machine.
  std::sort(files.begin(), files.end());
  return files;
}

// Works on the engine E of the script harness. Format and Compiles hand text to it, Trace runs a
// script for its printed output, and the tests compare the results.
class FormatCodeTest : public ScriptTest {
 protected:
  // The formatted text of the source at the default indent; a failure of
  // the call is a test failure.
  // The answer is read from the returned value, since a trace line shows
  // only the beginning of a long text.
  std::string Format(const std::string& source) {
    E->ClearOutput();
    // The source travels as a string value, so the formatter gets a string rather than a function;
    // the return leaves the answer in the accumulator, where it is read below.
    std::string script = "return Zelk->FormatCode(" + Literal(source) + ");";
    int error = E->Run(script.c_str());
    // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
    // value. After a failed run the code goes on and returns whatever the accumulator holds.
    EXPECT_EQ(error, 0) << source << "\n" << E->Errors();
    Variable& answer = E->Accumulator().GetVar();
    // Data may be null, and building a std::string from a null pointer is undefined, so that case
    // becomes an empty string. The explicit length means the copy doesn't depend on a terminator.
    return answer.GetData() ? std::string(answer.GetData(), answer.GetLen()) : std::string();
  }
  // Pairs one extra TearDown with one extra SetUp, so gtest's own calls around the test stay
  // balanced. Take copies of anything needed from the old E before calling this.
  void Restart() {
    TearDown();
    SetUp();
  }
  // Whether the text compiles as a function body (without running it).
  bool Compiles(const std::string& text) {
    E->ClearOutput();
    Variable function(ZV_SFUNC, text.c_str());
    bool compiled = E->_CompileFunction(*function.GetFunction()) != nullptr;
    // TakeError stands first so that the short circuit can't skip it when compilation gave no
    // function. Both conditions must hold: no error, and a function that isn't null.
    return E->TakeError() == 0 && compiled;
  }
  std::string Trace(const char* script) {
    E->ClearOutput();
    int error = E->Run(script);
    EXPECT_EQ(error, 0) << script << "\n" << E->Errors();
    return E->Output();
  }
  // The count is a parameter because the array decays to a pointer here and sizeof could no longer
  // give its length. A failed case is reported by its label and the loop continues with the next.
  void ExpectLayouts(const TraceCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(Format(cases[i].source), cases[i].output) << cases[i].what;
      // Every layout reads back into itself.
      std::string once = Format(cases[i].source);
      // Formatting must be a fixed point: "x=1;" becomes a tab, "x = 1;" and CRLF, and formatting
      // that text again may not add another tab, blank or line.
      EXPECT_EQ(Format(once), once) << cases[i].what;
    }
  }
};

// The expected texts fix the default layout: one tab before a statement, CRLF after it, blanks
// around binary operators and none after unary ones. Exceptions worth noting are param and parest,
// which stand one level further out, the tab between the name and value of a #define, and lone
// semicolons, which disappear.
TEST_F(FormatCodeTest, ExpressionsAndSimpleStatements) {
  const TraceCase cases[] = {
      {"assignment", "x=1;", "\tx = 1;\r\n"},
      {"binary blanks", "a=b+c*d-e/f%g**h;", "\ta = b + c * d - e / f % g ** h;\r\n"},
      {"compound", "a+=1;a-=2;a:=b;a@=c;a,=d;", "\ta += 1;\r\n\ta -= 2;\r\n\ta := b;\r\n\ta @= c;\r\n\ta ,= d;\r\n"},
      {"logic and compare", "x=a&&b||c^^d<e<>f;", "\tx = a && b || c ^^ d < e <> f;\r\n"},
      {"unary", "x=-a;y=!b;z=~c;++i;--j;p=&q;r=*s;t=@u;v=::w;",
       "\tx = -a;\r\n\ty = !b;\r\n\tz = ~c;\r\n\t++i;\r\n\t--j;\r\n\tp = &q;\r\n\tr = *s;\r\n\tt = @u;\r\n\tv = ::w;\r\n"},
      {"members and calls", "x=a.b->c(1,2)[3];C::M;self.f;.g;",
       "\tx = a.b->c(1, 2)[3];\r\n\tC::M;\r\n\tself.f;\r\n\t.g;\r\n"},
      {"parentheses kept", "x=(a+b)*c;", "\tx = (a + b) * c;\r\n"},
      {"parenthesised list", "f((a,b));", "\tf((a, b));\r\n"},
      {"question mark", "x=a?b:c;", "\tx = a ? b : c;\r\n"},
      {"vector and push", "v=<<1,a>>;[x];", "\tv = <<1, a>>;\r\n\t[x];\r\n"},
      {"new and global", "new a,b=2;global g;", "\tnew a, b = 2;\r\n\tglobal g;\r\n"},
      {"return", "return;return a+1;", "\treturn;\r\n\treturn a + 1;\r\n"},
      {"keywords", "break;continue;stop;end;rollback;", "\tbreak;\r\n\tcontinue;\r\n\tstop;\r\n\tend;\r\n\trollback;\r\n"},
      {"goto and label", "goto L;L:x=1;", "\tgoto L;\r\n\tL:\r\n\tx = 1;\r\n"},
      {"trace and cast", "trace a,b;cast a to String;", "\ttrace a, b;\r\n\tcast a to String;\r\n"},
      {"typeof instance simulate", "x=typeof(a);y=instance C(1,2);simulate(a,b)();simulate(a,b)(1,2);",
       "\tx = typeof(a);\r\n\ty = instance C(1, 2);\r\n\tsimulate (a, b)();\r\n\tsimulate (a, b)(1, 2);\r\n"},
      {"conversions", "x=int(a);y=double(b);z=boolean(c);", "\tx = int(a);\r\n\ty = double(b);\r\n\tz = boolean(c);\r\n"},
      {"parameters one level out", "param a,b;parest c;", "param a, b;\r\nparest c;\r\n"},
      {"define without semicolon", "#define X 12\r\ny=X;", "\t#define X\t12\r\n\ty = X;\r\n"},
      {"delete uclass", "delete a;uclass C;", "\tdelete a;\r\n\tuclass C;\r\n"},
      {"event and handler", "event 5,f;handler 3,g;", "\tevent 5, f;\r\n\thandler 3, g;\r\n"},
      {"method signature", "new C::M(void,int,refer object String,pointer int,...);",
       "\tnew C::M(void, int, refer object String, pointer int, ...);\r\n"},
      {"empty statements skipped", ";;x=1;;", "\tx = 1;\r\n"},
      {"empty source", "", ""},
  };
  // Dividing the sizes works because cases is still an array here, so new rows are counted without
  // further changes.
  ExpectLayouts(cases, sizeof cases / sizeof cases[0]);
}

// The output must read back as the same value and type. Hence the blanks in "- -b", "* *p" and "&
// &q": joined, they would read as the operators --, ** and &&. In a string the quote and backslash
// stay escaped, but an escaped line feed comes out as a real one. Among the reals, 123.456 keeps
// its point form while 1000.5 becomes 1.0005e+003, with a three-digit exponent; 3.14159265 is
// wrapped in double(...).
TEST_F(FormatCodeTest, Constants) {
  const TraceCase cases[] = {
      {"int", "x=-7;y=2147483647;z=-2147483648;", "\tx = -7;\r\n\ty = 2147483647;\r\n\tz = -2147483648;\r\n"},
      {"prefix operators kept apart", "a=- -b;c=-(-d);e=* *p;f=& &q;g=- -1;",
       "\ta = - -b;\r\n\tc = -(-d);\r\n\te = * *p;\r\n\tf = & &q;\r\n\tg = - -1;\r\n"},
      {"chars", "a='x';b='\\'';c='\\\\';", "\ta = 'x';\r\n\tb = '\\'';\r\n\tc = '\\\\';\r\n"},
      {"text", "s=\"a\\\"b\\\\c\\n\";", "\ts = \"a\\\"b\\\\c\n\";\r\n"},
      {"float point form", "a=0.5;b=2.0;c=0.001;d=1000.5;e=123.456;", "\ta = 0.5;\r\n\tb = 2.0;\r\n\tc = 0.001;\r\n\td = 1.0005e+003;\r\n\te = 123.456;\r\n"},
      {"float exponent form", "a=12345.5;b=0.0005;c=1.5e-20;", "\ta = 1.23455e+004;\r\n\tb = 5.0e-004;\r\n\tc = 1.5e-020;\r\n"},
      {"whole floats beyond int", "a=3000000000.0;b=1e30;", "\ta = 3.0e+009;\r\n\tb = 1.0e+030;\r\n"},
      {"whole float below 2^24", "a=16777215.0;b=-40000.0;", "\ta = double(16777215.0);\r\n\tb = -40000.0;\r\n"},
      {"doubles", "a=3.14159265;b=double(0.25);c=12345678.9;", "\ta = double(3.14159265);\r\n\tb = double(0.25);\r\n\tc = double(1.23456789e+007);\r\n"},
      {"function literals", "a=f(<|x|>,{|y|});", "\ta = f(<|x|>, {|y|});\r\n"},
  };
  ExpectLayouts(cases, sizeof cases / sizeof cases[0]);
}

// Braces depend on meaning, not on the source. A block of one plain statement loses them, but one
// that declares with new keeps them, and a case that declares gains its own pair. An if directly
// inside an if is braced, so the else visibly stays with the inner one; an if after else is only
// indented one level deeper.
TEST_F(FormatCodeTest, ControlStatements) {
  const TraceCase cases[] = {
      {"if else", "if(a)b;else c;", "\tif (a)\r\n\t\tb;\r\n\telse\r\n\t\tc;\r\n"},
      {"if with block", "if(a){b;c;}", "\tif (a)\r\n\t{\r\n\t\tb;\r\n\t\tc;\r\n\t}\r\n"},
      {"inner if braced", "if(a)if(b)c;else d;",
       "\tif (a)\r\n\t{\r\n\t\tif (b)\r\n\t\t\tc;\r\n\t\telse\r\n\t\t\td;\r\n\t}\r\n"},
      {"else if", "if(a)b;else if(c)d;",
       "\tif (a)\r\n\t\tb;\r\n\telse\r\n\t\tif (c)\r\n\t\t\td;\r\n"},
      {"while one statement", "while(a){b;}", "\twhile (a)\r\n\t\tb;\r\n"},
      {"while declaring", "while(a){new x=1;b;}", "\twhile (a)\r\n\t{\r\n\t\tnew x = 1;\r\n\t\tb;\r\n\t}\r\n"},
      {"while empty", "while(a);", "\twhile (a)\r\n\t\t;\r\n"},
      {"for", "for(i=0;i<3;++i)f(i);", "\tfor (i = 0; i < 3; ++i)\r\n\t\tf(i);\r\n"},
      {"a new in the head does not make the body declare", "for(new i=0;i<3;++i){f(i);}",
       "\tfor (new i = 0; i < 3; ++i)\r\n\t\tf(i);\r\n"},
      {"do", "do a;while(b);", "\tdo\r\n\t\ta;\r\n\twhile (b);\r\n"},
      {"block", "{a;b;}", "\t{\r\n\t\ta;\r\n\t\tb;\r\n\t}\r\n"},
      {"onerror", "onerror{a;}", "\tonerror {\r\n\t\ta;\r\n\t}\r\n"},
      {"switch", "switch(a){case 1:b;break;default:c;}",
       "\tswitch (a)\r\n\t{\r\n\tcase 1:\r\n\t\tb;\r\n\t\tbreak;\r\n\tdefault :\r\n\t\tc;\r\n\t}\r\n"},
      {"switch declaring case", "switch(a){case 1:new z=1;f(z);}",
       "\tswitch (a)\r\n\t{\r\n\tcase 1:\r\n\t\t{\r\n\t\t\tnew z = 1;\r\n\t\t\tf(z);\r\n\t\t}\r\n\t}\r\n"},
  };
  ExpectLayouts(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FormatCodeTest, FunctionsAndClasses) {
  const TraceCase cases[] = {
      {"function banner with comment", "/** Adds. **/ new f=<|param a;return a+1;|>;",
       "\t//===========================================\r\n/** Adds. **/\r\n"
       "//===========================================\r\nnew f = <|\r\n"
       "\tparam a;\r\n\t\treturn a + 1;\r\n|>;\r\n"},
      {"method of native code", "new C::M(int)={|return 1;|};",
       "\t//===========================================\r\n/****/\r\n"
       "//===========================================\r\nnew C::M(int) = {|\r\n"
       "\t\treturn 1;\r\n|};\r\n"},
      {"global function", "global g=<||>;",
       "\t//===========================================\r\n/****/\r\n"
       "//===========================================\r\nglobal g = <|\r\n|>;\r\n"},
      {"class", "/** A point. **/ class P:Base{x;y;global:n;};",
       "\t//////////////////////////////////////////////\r\n/** A point. **/\r\n"
       "//////////////////////////////////////////////\r\n\tclass P : Base {\r\n\t\t\tx;\r\n\t\t\ty;\r\n\t\t\t"
       "\r\nglobal :\r\n\t\t\tn;\r\n\t\t\t\r\n\t};\r\n"},
      {"rclass", "rclass R{a;};",
       "\t//////////////////////////////////////////////\r\n/****/\r\n"
       "//////////////////////////////////////////////\r\n\trclass R {\r\n\t\t\ta;\r\n\t\t\t\r\n\t};\r\n"},
  };
  ExpectLayouts(cases, sizeof cases / sizeof cases[0]);
}

// The answer keeps the kind of the source; the indent may be given.
TEST_F(FormatCodeTest, AnswerTypeAndIndent) {
  // Both sides come from the engine, so the test doesn't depend on how the string type is spelled.
  // Each Trace clears the output first, so the order in which the two arguments are evaluated
  // doesn't matter.
  EXPECT_EQ(Trace("trace typeof(Zelk->FormatCode(\"x=1;\"));"), Trace("trace typeof(\"\");"));
  // A function value must come back with its own delimiters, <| |> here and {| |} below. TRUE
  // touches the text because trace puts nothing between its arguments.
  EXPECT_EQ(Trace("new f = <|x=1;|>; new r = Zelk->FormatCode(f); trace typeof(r) == typeof(f), r;"),
            "TRUE<|\tx = 1;\r\n|>");
  EXPECT_EQ(Trace("new f = {|x=1;|}; new r = Zelk->FormatCode(f); trace typeof(r) == typeof(f), r;"),
            "TRUE{|\tx = 1;\r\n|}");
  // The indent sets the level of the outermost statement and nesting adds to it: with 0 the if has
  // no tab and its body has one.
  EXPECT_EQ(Trace("trace Zelk->FormatCode(\"if(a)b;\", 0);"), "if (a)\r\n\tb;\r\n");
  EXPECT_EQ(Trace("trace Zelk->FormatCode(\"x=1;\", 3);"), "\t\t\tx = 1;\r\n");
}

TEST_F(FormatCodeTest, Failures) {
  // Each script sets r to 5 before the call and its handler prints r. An output of "5" thus proves
  // both that the handler ran and that the failed call assigned nothing.
  const ErrorCase cases[] = {
      {"parse error gives no answer", "new r = 5; onerror { trace r; return; }; r = Zelk->FormatCode(\"x = (1;\");", 16, "5"},
      {"negative indent", "new r = 5; onerror { trace r; return; }; r = Zelk->FormatCode(\"x;\", -1);", 3, "5"},
      {"huge indent", "new r = 5; onerror { trace r; return; }; r = Zelk->FormatCode(\"x;\", 1000000);", 3, "5"},
  };
  for (const ErrorCase& c : cases) {
    E->ClearOutput();
    // The onerror block ends the script, so the run itself succeeds.
    EXPECT_EQ(E->Run(c.source), 0) << c.what << "\n" << E->Errors();
    // With a run result of 0 the code can't come from Run, so it is looked for in the error text.
    EXPECT_TRUE(Reports(E->Errors(), c.error)) << c.what << "\n" << E->Errors();
    EXPECT_EQ(E->Output(), c.output) << c.what;
  }
}

// Each NAME.zk of data/format comes out exactly as NAME.out, and that
// output formats to itself.
TEST_F(FormatCodeTest, CorpusComesOutAsExpected) {
  std::vector<fs::path> files = Sources(Here() / "data" / "format");
  // Pins the number of samples, so a missing folder or a lost file fails here instead of passing
  // with fewer checks. Adding a sample means raising this number.
  ASSERT_EQ(files.size(), 5u);
  for (const fs::path& file : files) {
    fs::path expected = file;
    // Sources lists only .zk files, so the expected .out files can lie beside them without being
    // formatted as input.
    expected.replace_extension(".out");
    std::string once = Format(ReadFile(file));
    EXPECT_EQ(once, ReadFile(expected)) << file;
    EXPECT_EQ(Format(once), once) << file;
  }
}

// The formatted scripts of tests/scripts format to themselves, compile,
// and the run corpus prints and fails exactly as the original does (the
// compile corpus is only compiled: some of its scripts never end).
TEST_F(FormatCodeTest, ScriptCorporaKeepTheirMeaning) {
  // Two levels up from tests/runtime/library is tests, which gives tests/scripts.
  fs::path scripts = Here() / ".." / ".." / "scripts";
  std::vector<fs::path> compiled = Sources(scripts / "compile");
  std::vector<fs::path> run = Sources(scripts / "run");
  // The corpora may grow freely, so only emptiness is checked; without this an unreadable folder
  // would let the loop pass without a single script.
  ASSERT_FALSE(compiled.empty());
  ASSERT_FALSE(run.empty());
  // Pointers rather than copies, so that the address comparison below can tell which corpus is
  // being processed.
  for (const std::vector<fs::path>* set : {&compiled, &run}) {
    for (const fs::path& file : *set) {
      std::string original = ReadFile(file);
      std::string once = Format(original);
      EXPECT_EQ(Format(once), once) << file;
      if (set == &compiled) {
        EXPECT_TRUE(Compiles(once)) << file << "\n" << once << E->Errors();
        continue;
      }
      // Each run on a fresh engine, so the classes of one are not there
      // for the next.
      Restart();
      // The result need not be 0: a script that fails is useful too, since its formatted text must
      // fail with the same code. Error and output are copied now because the next Restart replaces
      // the engine they come from.
      int originalError = E->Run(original.c_str());
      std::string originalOutput = E->Output();
      // Without this second restart the formatted text would run on top of what its original had
      // already defined.
      Restart();
      int formattedError = E->Run(once.c_str());
      EXPECT_EQ(formattedError, originalError) << file << "\n" << once << E->Errors();
      EXPECT_EQ(E->Output(), originalOutput) << file << "\n" << once;
    }
  }
}

}  // namespace
