// Native handler binding: CFuncDef tables bound by their signature texts
// (global functions, methods, constructors, copy constructors, destructors,
// class members and plain globals), comments attached by signature, the
// look-up of bound functions by signature, and module error tables.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "Buffer.h"
#include "ComParser.h"
#include "Engine.h"
#include "FIELDTAB.h"
#include "Func.h"
#include "Method.h"
#include "TABLES.h"
#include "Token.h"
#include "Tree.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// One printed report, taken apart.
struct Report {
  bool Warning;
  // The number after "Error #", or -1 for a line that does not have the form of a report.
  int Code;
  std::string Text;  // the detail text; empty when there was none
};

// Records the reports and opens the protected parts the tests look at.
class BindEngine : public Engine {
 public:
  explicit BindEngine(ZVConnect* registry) : Engine(registry) {}

  void ErrorOutput(const char* text) override {
    // Group 1 is the kind, group 2 the number and group 4 the detail. The detail part is optional,
    // so group 4 is empty without one. "->ERROR: Error #30: 'Nowhere'  " becomes an error with
    // code 30 and text "Nowhere". The pattern is built once, on the first report.
    static const std::regex kLine("->(WARNING|ERROR): Error #([0-9]+)(: '(.*)')?  ");
    std::cmatch match;
    // Kept whole, so that a line the pattern does not match still shows up in a failed comparison
    // instead of vanishing.
    std::string line = text;
    if (std::regex_search(text, match, kLine))
      Reports.push_back({match[1] == "WARNING", std::stoi(match[2]), match[4]});
    else
      Reports.push_back({false, -1, line});
  }

  // Parses the text as the dereferencing of a String does, then looks it up.
  int Find(const char* signature) {
    Tree tree;
    // Parsing needs its own phase; the caller's is put back before the look-up, also when the
    // parse failed.
    const int32_t phase = GetPhase();
    SetPhase(kPhaseParse);
    Initialize(signature, (int32_t)strlen(signature));
    GetToken();
    ParseS(tree);
    SetPhase(phase);
    // A text that does not parse gives -1, which keeps it apart from the 0 and 1 of the look-up
    // itself.
    if (GetErrorStatus()) return -1;
    return FindFunction(tree);
  }

  // Sets the last error without a report, so that a test can see whether a binding puts it back.
  void SetLastErrorCode(uint16_t code) { LastError = code; }

  using Engine::Accumulator;

  std::vector<Report> Reports;
};

// The process ID in the name keeps test processes that run at the same time from sharing a file.
std::string TempPath(const char* name) {
  return ::testing::TempDir() + "nativebinding_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

uint16_t ID(const char* name) { return Token::GetNameID(name); }

// The tests tell the two handlers apart by address. Their bodies differ, so the addresses stay
// distinct even where a linker folds identical functions.
void First(VarRegister& result, VarRegister* args, int count, void* context) { result.GetVar() = (int32_t)1; }
void Second(VarRegister& result, VarRegister* args, int count, void* context) { result.GetVar() = (int32_t)2; }

// The parameter words and refer list of a native function value.
struct Bound {
  // The defaults describe a value that is not a native function, which is also what a failed
  // look-up yields.
  bool IsNative = false;
  ZelkHandler Handler = nullptr;
  std::vector<uint16_t> Words;
  std::string Refer;  // the transfer bytes as characters; "" for none
  // The name ID of the class for a constructor or copy constructor, 0 for an ordinary method.
  uint16_t ConstrID = 0;
};

Bound Describe(Variable* value) {
  Bound out;
  // Null and values of other types give the empty description, so the result of a look-up can be
  // passed in unchecked; IsNative then tells the test that nothing was bound.
  if (!value || value->GetType() != ZV_CFUNC) return out;
  CFunc* function = value->GetCFunction();
  out.IsNative = true;
  out.Handler = function->GetFunc();
  const unsigned char* bytes = (const unsigned char*)function->GetData();
  // The length counts bytes, and each word is two bytes with the low one first: 0x00 0x40 reads as
  // 0x4000. The bound i + 1 leaves out an odd last byte, and null data gives no words.
  for (int32_t i = 0; bytes && i + 1 < function->GetLen(); i += 2)
    out.Words.push_back((uint16_t)(bytes[i] | bytes[i + 1] << 8));
  // A function without parameters may have no list at all; Refer then stays empty.
  if (function->GetReferList()) out.Refer = function->GetReferList();
  out.ConstrID = function->GetConstrID();
  return out;
}

// Gives each test its own registry and engine. The tables of globals and classes are static and
// outlive both, so the fixture notes what a test enters there and takes it out again in TearDown.
class NativeBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner::SetIniFileName(TempPath("absent.ini").c_str());
    // The engine is built on the registry, so the registry is made first and, in TearDown, deleted
    // last.
    Registry = new ZVConnect;
    Processor = new BindEngine(Registry);
  }
  void TearDown() override {
    // Must name each global a test creates: one left behind would make a later binding of that
    // name warn with 20.
    for (uint16_t name : Globals) Engine::Globals.RemoveWord(name);
    for (VarClass* cls : Classes) {
      // The class is destroyed here, whether or not the table's item would.
      ClassTableItem* item = ClassRegistry::Class.Look(cls->GetClassName());
      // The item lets go of the class first. If removing the item destroyed the class, the delete
      // below would free it a second time.
      if (item) item->Class = nullptr;
      ClassRegistry::Class.RemoveWord(cls->GetClassName());
      delete cls;
    }
    // Emptied after the classes are gone, so that no cached look-up can answer with a deleted
    // class.
    ClassRegistry::ClearClassCache();
    delete Processor;
    delete Registry;
    Owner::SetIniFileName(nullptr);
  }

  // A class with class members, entered into the class table for the test.
  VarClass* Define(const char* name, std::vector<const char*> members = {}) {
    const uint16_t id = ID(name);
    std::vector<Variable> names;
    // The constructor takes member names as values that hold their name IDs.
    for (const char* member : members) names.emplace_back((int32_t)ID(member));
    // A class without members passes a null list with count 0.
    VarClass* cls = new VarClass(nullptr, 0, id, nullptr, 0, names.empty() ? nullptr : names.data(),
                                 (unsigned short)names.size());
    static_cast<ClassTableItem*>(ClassRegistry::Class.InsertWord(id))->Class = cls;
    // An earlier look-up of this name may be cached; without this the new class might not be seen.
    ClassRegistry::ClearClassCache();
    // Hands the class to TearDown, which deletes it; tests must not delete the pointer they get
    // back.
    Classes.push_back(cls);
    return cls;
  }

  // Binds one record; the global of its name is removed after the test.
  int Bind(ZelkHandler handler, const char* signature, const char* global = nullptr) {
    // Noted before the binding, so the name is removed even if the test stops early. A second
    // binding of the same name can leave the argument out.
    if (global) Globals.push_back(ID(global));
    return Processor->SetCFunction(handler, signature);
  }

  Variable* Global(const char* name) { return Engine::Globals.Look(ID(name)); }

  Variable* MethodBody(VarClass* cls, const char* name, std::vector<uint16_t> words) {
    // The look-up goes by name and exact parameter words, so it picks one overload. An empty list
    // is passed as null with count 0, and a missing method gives null.
    Method* method = cls->GetMethodTable()->Look(ID(name), words.empty() ? nullptr : words.data(), (int)words.size());
    return method ? &method->GetBody() : nullptr;
  }

  // The reports since the last call, as "W20 text" / "E15 text" lines.
  std::vector<std::string> TakeReports() {
    // A warning 20 with detail "Twice" becomes "W20 Twice", an error 15 without detail just "E15".
    // The list is emptied, so each check sees only what came after the one before.
    std::vector<std::string> out;
    for (const Report& r : Processor->Reports)
      out.push_back((r.Warning ? "W" : "E") + std::to_string(r.Code) + (r.Text.empty() ? "" : " " + r.Text));
    Processor->Reports.clear();
    return out;
  }

  using Lines = std::vector<std::string>;

  ZVConnect* Registry = nullptr;
  BindEngine* Processor = nullptr;
  std::vector<uint16_t> Globals;
  std::vector<VarClass*> Classes;
};

// ---------------------------------------------------------------- global functions

TEST_F(NativeBindingTest, ParametersBecomeWordsAndReferBytes) {
  struct Case {
    const char* Signature;
    const char* Name;
    std::vector<uint16_t> Words;
    std::string Refer;
  };
  // The name ID of a class is part of the words of an object parameter, so it is looked up rather
  // than written as a number.
  const uint16_t vector = ID("Vector");
  // Words and transfer bytes do not run in step. "Row" has two parameters and four words, because
  // "object" is followed by the class and "pointer" by its target type, but it has one byte for
  // each parameter: 2 by reference, 1 by value. "refer ..." gives byte 4. A missing type counts as
  // "any", and "number" is the sum of char, int, float and double: 4 + 8 + 16 + 32 = 60.
  const Case cases[] = {
      {"Sum(int, int)", "Sum", {8, 8}, "\1\1"},
      {"Tail(int, ...)", "Tail", {8, 0x4000}, "\1\1"},
      {"Any(copy)", "Any", {8192}, "\1"},
      {"Row(refer object Vector, pointer int)", "Row", {2048, vector, 4096, 8}, "\2\1"},
      {"Rest(refer ...)", "Rest", {0x4000}, "\4"},
      {"Loose(refer, pointer)", "Loose", {0x9FFF, 4096, 0x9FFF}, "\2\1"},
      {"Kinds(char, float, double, number, func, any, boolean, empty)", "Kinds",
       {4, 16, 32, 60, 448, 0x9FFF, 1, 0}, "\1\1\1\1\1\1\1\1"},
      {"Nothing()", "Nothing", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signature);
    EXPECT_EQ(1, Bind(First, c.Signature, c.Name));
    Bound bound = Describe(Global(c.Name));
    EXPECT_TRUE(bound.IsNative);
    EXPECT_EQ(First, bound.Handler);
    EXPECT_EQ(c.Words, bound.Words);
    EXPECT_EQ(c.Refer, bound.Refer);
  }
  EXPECT_EQ(Lines{}, TakeReports());
}

TEST_F(NativeBindingTest, SecondBindingOfAGlobalWarnsOnceAndReplacesTheHandler) {
  EXPECT_EQ(1, Bind(First, "Twice(int)", "Twice"));
  EXPECT_EQ(Lines{}, TakeReports());
  // Globals are keyed by name alone: another parameter list replaces the binding, with warning 20,
  // and does not add an overload as it would for a method. The result is still 1.
  EXPECT_EQ(1, Bind(Second, "Twice(int, int)"));
  EXPECT_EQ(Lines{"W20 Twice"}, TakeReports());
  Bound bound = Describe(Global("Twice"));
  EXPECT_EQ(Second, bound.Handler);
  EXPECT_EQ((std::vector<uint16_t>{8, 8}), bound.Words);
}

TEST_F(NativeBindingTest, PlainNameIsCreatedOnceAndThenKept) {
  EXPECT_EQ(1, Bind(First, "Version", "Version"));
  Bound bound = Describe(Global("Version"));
  EXPECT_TRUE(bound.IsNative);
  EXPECT_EQ(First, bound.Handler);
  EXPECT_TRUE(bound.Words.empty());
  EXPECT_EQ("", bound.Refer);

  // Without a parameter list a second binding also warns and returns 1, but the first handler
  // stays. A caller cannot tell from the result that its handler was not taken.
  EXPECT_EQ(1, Bind(Second, "Version"));
  EXPECT_EQ(Lines{"W20 Version"}, TakeReports());
  EXPECT_EQ(First, Describe(Global("Version")).Handler);
}

// ---------------------------------------------------------------- methods

TEST_F(NativeBindingTest, MethodsAndConstructorsEnterTheMethodTable) {
  VarClass* matrix = Define("Matrix");
  const uint16_t vector = ID("Vector");
  EXPECT_EQ(1, Bind(First, "Matrix::SetRow(refer object Vector, int)"));
  EXPECT_EQ(1, Bind(First, "Matrix::Matrix(int, int)"));
  EXPECT_EQ(Lines{}, TakeReports());

  // The words searched for must include the class ID after 2048, or the look-up misses the method.
  Bound row = Describe(MethodBody(matrix, "SetRow", {2048, vector, 8}));
  EXPECT_TRUE(row.IsNative);
  EXPECT_EQ(First, row.Handler);
  EXPECT_EQ("\2\1", row.Refer);
  EXPECT_EQ(0, row.ConstrID);

  // A constructor is entered as a method under the name of its class and also carries that name as
  // its ConstrID.
  Bound constructor = Describe(MethodBody(matrix, "Matrix", {8, 8}));
  EXPECT_EQ(First, constructor.Handler);
  EXPECT_EQ(ID("Matrix"), constructor.ConstrID);

  // A second binding of the same words rebinds the entry; other words are an
  // overload of their own.
  EXPECT_EQ(1, Bind(Second, "Matrix::SetRow(refer object Vector, int)"));
  // Warning 32 marks a method bound again, where a global gives 20.
  EXPECT_EQ(Lines{"W32 SetRow"}, TakeReports());
  EXPECT_EQ(Second, Describe(MethodBody(matrix, "SetRow", {2048, vector, 8})).Handler);
  EXPECT_EQ(1, Bind(Second, "Matrix::SetRow(int)"));
  EXPECT_EQ(Lines{}, TakeReports());
  // The bindings of SetRow in between have left the constructor's entry alone.
  EXPECT_EQ(First, Describe(MethodBody(matrix, "Matrix", {8, 8})).Handler);
}

TEST_F(NativeBindingTest, CopyConstructorTakesAnyArgumentByReference) {
  VarClass* matrix = Define("Matrix");
  EXPECT_EQ(1, Bind(First, "Matrix::Matrix(copy)"));
  Bound copy = Describe(matrix->GetCopyConstructor());
  EXPECT_TRUE(copy.IsNative);
  EXPECT_EQ(First, copy.Handler);
  EXPECT_EQ(std::vector<uint16_t>{8192}, copy.Words);
  // "copy" in a global function gives transfer byte 1, by value; in a copy constructor it is 2, by
  // reference.
  EXPECT_EQ("\2", copy.Refer);
  EXPECT_EQ(ID("Matrix"), copy.ConstrID);
  // The copy constructor has a place of its own in the class, so the method table must not find it
  // under the class name.
  EXPECT_EQ(nullptr, MethodBody(matrix, "Matrix", {8192}));

  Variable text(ZV_STRING, "anything");
  // The register designates the string instead of holding a copy. A string, not a Matrix, is used
  // to show that the parameter check accepts any type.
  VarRegister args[1] = {VarRegister(&text)};
  EXPECT_EQ(1, matrix->GetCopyConstructor()->GetCFunction()->CompareParam(args, 1));

  EXPECT_EQ(1, Bind(Second, "Matrix::Matrix(copy)"));
  EXPECT_EQ(Lines{"W32 Matrix::Matrix(copy)"}, TakeReports());
  EXPECT_EQ(Second, Describe(matrix->GetCopyConstructor()).Handler);

  // In a method, "copy" is allowed only when the name is that of the class; otherwise the
  // signature is refused with error 15 and nothing is bound.
  EXPECT_EQ(0, Bind(First, "Matrix::Clone(copy)"));
  EXPECT_EQ(Lines{"E15"}, TakeReports());
}

TEST_F(NativeBindingTest, DestructorHasNoWords) {
  VarClass* matrix = Define("Matrix");
  EXPECT_EQ(1, Bind(First, "Matrix::~Matrix(void)"));
  Bound destructor = Describe(matrix->GetDestructor());
  EXPECT_EQ(First, destructor.Handler);
  EXPECT_TRUE(destructor.Words.empty());
  EXPECT_EQ(Lines{}, TakeReports());

  // "()" and "(void)" mean the same destructor, so this is a second binding; the warning prints
  // the form with void in either case.
  EXPECT_EQ(1, Bind(Second, "Matrix::~Matrix()"));
  EXPECT_EQ(Lines{"W32 Matrix::~Matrix(void)"}, TakeReports());
  EXPECT_EQ(Second, Describe(matrix->GetDestructor()).Handler);
}

TEST_F(NativeBindingTest, ClassMemberTakesTheHandlerWhenItExists) {
  VarClass* matrix = Define("Matrix", {"Size"});
  EXPECT_EQ(1, Bind(First, "Matrix::Size"));
  // Looked up by class and member name. The class was defined with "Size", and binding only fills
  // that existing member.
  Bound member = Describe(matrix->GetClassMember(ID("Matrix"), ID("Size")));
  EXPECT_EQ(First, member.Handler);
  EXPECT_TRUE(member.Words.empty());

  // A binding does not create class members: a name the class does not have is error 6.
  EXPECT_EQ(0, Bind(First, "Matrix::Missing"));
  EXPECT_EQ(Lines{"E6 Matrix::Missing"}, TakeReports());
}

// ---------------------------------------------------------------- failures

TEST_F(NativeBindingTest, FailuresAreReportedAndBindNothing) {
  Define("Matrix");
  struct Case {
    const char* Signature;
    Lines Reports;
  };
  // An unknown class is error 30 whatever follows it. A text that parses but is no signature is
  // 15, and an unclosed list is 16 with the missing sign as its detail.
  const Case cases[] = {
      {"Nowhere::Run(int)", {"E30 Nowhere"}},
      {"Nowhere::~Nowhere()", {"E30 Nowhere"}},
      {"Nowhere::Member", {"E30 Nowhere"}},
      {"Named(x)", {"E15"}},              // a parameter that is no type
      {"Wrapped(pointer void)", {"E15"}},  // void inside another type
      {"1 + 2", {"E15"}},
      {"(Paren)(int)", {"E15"}},
      {"", {"E15"}},
      {"Open(int", {"E16 )"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signature);
    EXPECT_EQ(0, Bind(First, c.Signature));
    EXPECT_EQ(c.Reports, TakeReports());
    // No error may stay pending after a refused record, or it would affect the next one.
    EXPECT_EQ(0u, Processor->GetErrorStatus());
  }
  // These names are not listed for clean-up, because a refused signature must not create the
  // global in the first place.
  EXPECT_EQ(nullptr, Global("Named"));
  EXPECT_EQ(nullptr, Global("Open"));
}

TEST_F(NativeBindingTest, TableGoesOnAfterABadRecordAndLeavesNoErrorPending) {
  const CFuncDef table[] = {
      {First, "One(int)"},
      {Second, "Two(int"},
      {Second, "Three(int)"},
  };
  // "Two" is listed although its record is broken, so that it would be removed if the test failed
  // and it was made after all.
  Globals = {ID("One"), ID("Two"), ID("Three")};
  // One bad record makes the whole result 0, but the records before and after it are bound. A
  // caller that gets 0 cannot conclude that nothing was bound.
  EXPECT_EQ(0, Processor->SetCFunction(table, 3));
  EXPECT_EQ(First, Describe(Global("One")).Handler);
  EXPECT_EQ(nullptr, Global("Two"));
  EXPECT_EQ(Second, Describe(Global("Three")).Handler);
  EXPECT_EQ(0u, Processor->GetErrorStatus());
  EXPECT_EQ(1u, TakeReports().size());

  // Only the first record is read this time. "One" exists already, so there is a warning, and a
  // warning does not turn the result into 0.
  EXPECT_EQ(1, Processor->SetCFunction(table, 1));
  EXPECT_EQ(Lines{"W20 One"}, TakeReports());
}

TEST_F(NativeBindingTest, RecordWithoutHandlerOrSignatureIsRefused) {
  // Each record lacks one of its two parts. Neither may be followed as a pointer, and either makes
  // the result 0.
  const CFuncDef table[] = {{nullptr, "Null(int)"}, {First, nullptr}};
  Globals = {ID("Null")};
  EXPECT_EQ(0, Processor->SetCFunction(table, 2));
  EXPECT_EQ(nullptr, Global("Null"));
  // With a count of 0 no record is read, so none fails and the result is 1.
  EXPECT_EQ(1, Processor->SetCFunction(table, 0));
}

// A binding made while the processor is half way through a text of its own
// leaves that text's reading, its phase and its error state alone.
TEST_F(NativeBindingTest, BindingKeepsTheProcessorsParseState) {
  const char* text = "alpha beta";
  Processor->Initialize(text, (int32_t)strlen(text));
  // Reads "alpha", so the position now lies inside the text and a binding that started a text of
  // its own would move it.
  Processor->GetToken();
  const int32_t position = Processor->GetPosition();
  // Phase, status and last error are all set to values that differ from a fresh state; a binding
  // that merely reset them would be caught.
  Processor->SetPhase(kPhaseGenerate);
  Processor->SetErrorStatus(kRecoveryMode);
  Processor->SetLastErrorCode(ERR_LOST_ERROR);

  // Three bindings take three ways out: a failed parse, a success, and a success with a warning.
  // The state has to be restored on each.
  EXPECT_EQ(0, Bind(First, "Broken(int"));
  EXPECT_EQ(1, Bind(First, "Kept(int)", "Kept"));
  EXPECT_EQ(1, Bind(First, "Kept(int)"));  // a warning on the way

  EXPECT_EQ(kPhaseGenerate, Processor->GetPhase());
  EXPECT_EQ(kRecoveryMode, Processor->GetErrorStatus());
  EXPECT_EQ(ERR_LOST_ERROR, Processor->GetLastError());
  EXPECT_EQ(position, Processor->GetPosition());
  // Reading on gives "beta", which shows that the text itself was put back and not just the
  // position.
  Processor->GetToken();
  EXPECT_EQ(ID("beta"), Processor->GetName());
}

// ---------------------------------------------------------------- comments

TEST_F(NativeBindingTest, CommentsAttachToWhatIsBound) {
  VarClass* matrix = Define("Matrix", {"Size"});
  Bind(First, "Sum(int, int)", "Sum");
  Bind(First, "Version", "Version");
  Bind(First, "Matrix::SetRow(int)");
  Bind(First, "Matrix::Matrix(copy)");
  Bind(First, "Matrix::~Matrix()");
  Bind(First, "Matrix::Size");
  // Drops whatever the bindings reported, so the check after the comment table sees only that
  // table's reports.
  TakeReports();

  // The signatures need not be spelled as they were when bound: "~Matrix(void)" finds the
  // destructor bound with "()". The class entry is found in spite of the leading blank, the tab
  // and the text in braces.
  const CFuncComments table[] = {
      {"Sum(int, int)", "adds"},
      {"Version", "the version"},
      {"Matrix::SetRow(int)", "sets a row"},
      {"Matrix::Matrix(copy)", "copies"},
      {"Matrix::~Matrix(void)", "frees"},
      {"Matrix::Size", "size"},
      {" class\tMatrix{ ... }", "a matrix"},
      {"Sum(int, int)", nullptr},  // skipped, and counts as attached
  };
  EXPECT_EQ(1, Processor->SetCFunctionComments(table, 8));
  EXPECT_EQ(Lines{}, TakeReports());
  // Still "adds", although the last record names Sum again: its null comment was skipped and
  // erased nothing.
  EXPECT_STREQ("adds", Global("Sum")->GetCFunction()->GetComment());
  EXPECT_STREQ("the version", Global("Version")->GetCFunction()->GetComment());
  EXPECT_STREQ("sets a row", MethodBody(matrix, "SetRow", {8})->GetCFunction()->GetComment());
  EXPECT_STREQ("copies", matrix->GetCopyConstructor()->GetCFunction()->GetComment());
  EXPECT_STREQ("frees", matrix->GetDestructor()->GetCFunction()->GetComment());
  EXPECT_STREQ("size", matrix->GetClassMember(ID("Size"))->GetCFunction()->GetComment());
  EXPECT_STREQ("a matrix", Processor->GetClassComment("Matrix"));
}

TEST_F(NativeBindingTest, MissingCommentTargetsWarn) {
  Define("Matrix");
  Bind(First, "Matrix::SetRow(int)");
  struct Case {
    const char* Signature;
    Lines Reports;
  };
  // A missing target is a warning, 31 when the signature has a parameter list, 24 for a plain name
  // and 6 for a class member. A missing class or a broken text is an error. For an ordinary method
  // the detail leaves the parameters out.
  const Case cases[] = {
      {"Absent(int)", {"W31 Absent"}},
      {"Absent", {"W24 Absent"}},
      {"Matrix::SetRow(char)", {"W31 Matrix::SetRow"}},
      {"Matrix::Matrix(copy)", {"W31 Matrix::Matrix(copy)"}},
      {"Matrix::~Matrix()", {"W31 Matrix::~Matrix(void)"}},
      {"Matrix::Size", {"W6 Matrix::Size"}},
      {"Nowhere::f()", {"E30 Nowhere"}},
      {"f(int", {"E16 )"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signature);
    // The result is 0 for the warnings too, unlike a binding, where a warning still gives 1.
    EXPECT_EQ(0, Processor->SetCFunctionComment(c.Signature, "text"));
    EXPECT_EQ(c.Reports, TakeReports());
    EXPECT_EQ(0u, Processor->GetErrorStatus());
  }
}

TEST_F(NativeBindingTest, CommentTableCountsFailuresAndRestoresTheErrorState) {
  Define("Matrix");
  const CFuncComments table[] = {
      {"class Nowhere", "lost"},
      {"class Matrix", "found"},
  };
  // The bad record comes first, so the comment found on Matrix below shows that the table went on
  // after it; the result is 0 all the same.
  EXPECT_EQ(0, Processor->SetCFunctionComments(table, 2));
  EXPECT_EQ(Lines{"E30 Nowhere"}, TakeReports());
  EXPECT_EQ(0u, Processor->GetErrorStatus());
  EXPECT_STREQ("found", Processor->GetClassComment("Matrix"));
}

TEST_F(NativeBindingTest, ClassCommentNeedsTheClass) {
  Define("Matrix");
  // A class that exists but has no comment answers null, without a report.
  EXPECT_EQ(nullptr, Processor->GetClassComment("Matrix"));
  EXPECT_EQ(1, Processor->SetClassComment("Matrix", "rows and columns"));
  EXPECT_STREQ("rows and columns", Processor->GetClassComment("Matrix"));
  // The class is not created for the comment; a missing one gives 0 and error 30.
  EXPECT_EQ(0, Processor->SetClassComment("Nowhere", "x"));
  EXPECT_EQ(Lines{"E30 Nowhere"}, TakeReports());
}

// ---------------------------------------------------------------- look-up by signature

class FindFunctionTest : public NativeBindingTest {
 protected:
  void SetUp() override {
    // The base makes the engine and has to run before anything is defined or bound.
    NativeBindingTest::SetUp();
    Matrix = Define("Matrix", {"Size"});
    Bind(First, "Sum(int, int)", "Sum");
    Bind(First, "Matrix::SetRow(refer object Vector, int)");
    // Leaves the tests with an empty list, so they can compare reports exactly.
    TakeReports();
  }

  // The text being dereferenced is the accumulator's value.
  int Find(const char* signature) {
    // Set first, because a successful look-up makes the accumulator designate the function, while
    // a failed one must leave this text in it.
    Processor->Accumulator = signature;
    return Processor->Find(signature);
  }
  bool Designates(Variable* place) {
    // Compares addresses, so a copy of the function does not pass. Type 0 is what the accumulator
    // has while it holds the signature text itself, and that is ruled out first.
    return Processor->Accumulator.GetType() != 0 && &Processor->Accumulator.GetVar() == place;
  }

  VarClass* Matrix = nullptr;
};

TEST_F(FindFunctionTest, BoundFunctionsAreDesignated) {
  EXPECT_EQ(1, Find("Sum(int, int)"));
  EXPECT_TRUE(Designates(Global("Sum")));
  EXPECT_EQ(1, Find("Matrix::SetRow(refer object Vector, int)"));
  EXPECT_TRUE(Designates(MethodBody(Matrix, "SetRow", {2048, ID("Vector"), 8})));

  // Bound only here, since the other test expects the copy constructor and destructor to be
  // missing.
  Bind(First, "Matrix::Matrix(copy)");
  Bind(First, "Matrix::~Matrix()");
  EXPECT_EQ(1, Find("Matrix::Matrix(copy)"));
  EXPECT_TRUE(Designates(Matrix->GetCopyConstructor()));
  EXPECT_EQ(1, Find("Matrix::~Matrix(void)"));
  EXPECT_TRUE(Designates(Matrix->GetDestructor()));
  EXPECT_EQ(Lines{}, TakeReports());
}

TEST_F(FindFunctionTest, WhatIsNotBoundIsReportedAndTheAccumulatorKept) {
  struct Case {
    const char* Signature;
    Lines Reports;
  };
  // The detail repeats the signature in its normal form, with "()" written as "(void)". A missing
  // method is 31 and a missing global 24. "Matrix::Size" is refused with 15 although the member
  // exists, because this look-up wants a parameter list.
  const Case cases[] = {
      {"Matrix::SetRow(refer object Vector, char)", {"W31 Matrix::SetRow(refer object Vector, char)"}},
      {"Matrix::SetRow()", {"W31 Matrix::SetRow(void)"}},
      {"Matrix::Matrix(copy)", {"W31 Matrix::Matrix(copy)"}},
      {"Matrix::~Matrix()", {"W31 Matrix::~Matrix(void)"}},
      {"Absent(int)", {"E24 Absent(int)"}},
      {"(1)(int)", {"E24 (1)(int)"}},
      {"Nowhere::f()", {"E30 Nowhere"}},
      {"Matrix::Other(copy)", {"E15"}},
      {"Matrix::Size", {"E15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signature);
    EXPECT_EQ(0, Find(c.Signature));
    EXPECT_EQ(c.Reports, TakeReports());
    // Type 0 and the unchanged text below show that the failed look-up did not touch the
    // accumulator.
    EXPECT_EQ(0, Processor->Accumulator.GetType());
    EXPECT_STREQ(c.Signature, Processor->Accumulator.GetVar().GetData());
    // Find returns -1 whenever the status is set, so a status left by one case would spoil the
    // result of the next.
    Processor->ClearErrorStatus();
  }
}

// ---------------------------------------------------------------- module errors

TEST_F(NativeBindingTest, ModuleErrorBasesFollowEachOther) {
  // Made-up handles: they serve only to tell two modules apart and no module is loaded.
  HMODULE module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x5000));
  HMODULE unknown = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x6000));
  DLLTableItem* record = static_cast<DLLTableItem*>(Engine::DLL.InsertStr("bindtest.dll"));
  ASSERT_NE(nullptr, record);
  // Ties the record to the handle, so that the registration can store the base in it and
  // GetErrorOffset can find it by module.
  record->Module = module;

  // The codes are offsets from the base and leave a gap at 1.
  const ErrorTable first[] = {{0, "first zero"}, {2, "first two"}};
  const uint16_t base = Processor->RegisterErrors(module, first, 2);
  EXPECT_GE(base, kCoreErrorCount);
  EXPECT_EQ(base, record->ErrorBase);
  EXPECT_STREQ("first zero", Processor->GetErrorName(base));
  EXPECT_STREQ("first two", Processor->GetErrorName(base + 2));

  // A module without a record still gets its own base past the last one.
  const ErrorTable second[] = {{0, "second zero"}};
  // The next base lies past the highest code, not past the number of entries: the first table has
  // two entries but its last code is 2, so the new base is base + 3.
  EXPECT_EQ(base + 3, Processor->RegisterErrors(unknown, second, 1));
  EXPECT_STREQ("second zero", Processor->GetErrorName(base + 3));
  EXPECT_EQ(base, record->ErrorBase);
  EXPECT_EQ(base, Processor->GetErrorOffset(module));
  // The errors of the second module are registered, but it has no record to keep its base, so its
  // offset is 0.
  EXPECT_EQ(0, Processor->GetErrorOffset(unknown));
  // The table of modules is static, so the record would otherwise stay for later tests.
  Engine::DLL.RemoveStr("bindtest.dll");
}

}  // namespace

// ---------------------------------------------------------------- end to end

#include "ScriptHarness.h"

namespace {

int32_t Arg(VarRegister* args, int i) { return args[i].GetVar().GetLongNumb(); }

void SumHandler(VarRegister& result, VarRegister* args, int count, void*) { result = (int)(Arg(args, 0) + Arg(args, 1)); }
void CountHandler(VarRegister& result, VarRegister*, int count, void*) { result = count; }
// Writes into its argument. Whether the caller's variable changes depends on the signature it is
// bound with: "refer int" passes the change on, "int" does not.
void BumpHandler(VarRegister&, VarRegister* args, int, void*) { args[0].GetVar() = (int)(Arg(args, 0) + 1); }

// Methods receive the object's value last.
void MatrixConstructor(VarRegister&, VarRegister* args, int count, void*) {
  // For Matrix(3) the count is 2: args[0] is the 3 and args[1] the object, whose member "rows"
  // takes the value.
  args[count - 1].GetVar()("rows") = args[0].GetVar();
}
void MatrixRows(VarRegister& result, VarRegister* args, int count, void*) {
  // A call without arguments still has count 1, so the object is args[0] here.
  result = (int)args[count - 1].GetVar()("rows").GetLongNumb();
}
// Stores 7 in the element whose index is the second argument. The script sees it because the first
// parameter is passed by reference.
void MatrixSetRow(VarRegister&, VarRegister* args, int, void*) { args[0].GetVar()[Arg(args, 1)] = (int)7; }
// Shared by the whole program run, so a test that reads it has to set it to 0 first.
int Destructions = 0;
void MatrixDestructor(VarRegister&, VarRegister*, int, void*) { ++Destructions; }

class NativeScriptTest : public ScriptTest {};

TEST_F(NativeScriptTest, GlobalHandlersGetTheirArguments) {
  // The same handlers are bound under several signatures, so that differences in the output come
  // from the signatures alone.
  const CFuncDef table[] = {
      {SumHandler, "Sum(int, int)"},
      {CountHandler, "Count(int, ...)"},
      {CountHandler, "Kind(copy)"},
      {BumpHandler, "Bump(refer int)"},
      {BumpHandler, "Keep(int)"},
  };
  ASSERT_EQ(1, E->SetCFunction(table, 5));
  // Sum gives 5 and Count 3. Kind gives 1 and then 0, because a "copy" parameter also accepts a
  // call without arguments. Bump changes x to 2, while Keep works on a copy and y stays 1, hence
  // "21".
  EXPECT_EQ(0, E->Run("new x = 1; new y = 1; Bump(x); Keep(y);"
                      "trace Sum(2, 3), \" \", Count(1, \"a\", 2.5), \" \", Kind(\"s\"), Kind(), \" \", x, y;"));
  EXPECT_EQ("5 3 10 21", E->Output());
  EXPECT_EQ("", E->Errors());
}

TEST_F(NativeScriptTest, ArgumentsThatDoNotMatchAreError3) {
  const CFuncDef table[] = {{SumHandler, "Sum(int, int)"}, {CountHandler, "Count(int, ...)"}};
  ASSERT_EQ(1, E->SetCFunction(table, 2));
  // Too few arguments, too many, a wrong type, and for the open list "..." a missing or wrong
  // first argument: the fixed part is still checked.
  for (const char* call : {"Sum(1);", "Sum(1, 2, 3);", "Sum(\"a\", 2);", "Count();", "Count(\"x\", 1);"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(ERR_WRONG_PARAMETERS, E->Run(call));
  }
}

TEST_F(NativeScriptTest, NativeMethodsOfAScriptClass) {
  // The class has to exist before its methods are bound, otherwise each record fails with error
  // 30.
  ASSERT_EQ(0, E->Run("class Matrix { rows; };"));
  const CFuncDef table[] = {
      {MatrixConstructor, "Matrix::Matrix(int)"},
      {MatrixRows, "Matrix::Rows(void)"},
      {MatrixSetRow, "Matrix::SetRow(refer object Vector, int)"},
      {MatrixDestructor, "Matrix::~Matrix()"},
  };
  ASSERT_EQ(1, E->SetCFunction(table, 4));
  Destructions = 0;
  // The constructor stores 3 in "rows" and SetRow puts 7 into v[1], so the trace reads "37".
  // Deleting m runs the destructor once, without an explicit call.
  EXPECT_EQ(0, E->Run("new m = instance Matrix(3); new v = << 0, 0, 0 >>;"
                      "m->SetRow(v, 1); trace m->Rows(), v[1]; delete m;"));
  EXPECT_EQ("37", E->Output());
  EXPECT_EQ(1, Destructions);
  EXPECT_EQ("", E->Errors());
}

TEST_F(NativeScriptTest, ABadRecordIsSkipped) {
  // The second signature lacks its comma, so the parser misses a sign and reports error 16.
  const CFuncDef table[] = {{SumHandler, "One(int, int)"}, {SumHandler, "Two(int int)"}, {SumHandler, "Three(int, int)"}};
  EXPECT_EQ(0, E->SetCFunction(table, 3));
  EXPECT_NE(std::string::npos, E->Errors().find("ERROR: Error #16"));
  // Clears the expected error, so that the output compared below comes from the next script alone.
  E->ClearOutput();
  EXPECT_EQ(0, E->Run("trace One(1, 2), Three(3, 4);"));
  EXPECT_EQ("37", E->Output());
  // The refused record left no global behind, so the call fails as an unknown variable, not as
  // wrong parameters.
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, E->Run("Two(1, 2);"));
}

}  // namespace
