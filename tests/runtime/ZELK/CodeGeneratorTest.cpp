// The code generator: the instructions that expressions, declarations,
// member access and calls compile to, the variable and constant numbering,
// the errors with their detail texts, the bounds on tree depth and code
// length, and a corpus of script files that must compile cleanly.
#include <gtest/gtest.h>

#include <windows.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BCODE.h"
#include "CodeGenerator.h"
#include "CompilerHarness.h"
#include "OPDEF.h"
#include "OPERATOR.h"
#include "TABLES.h"
#include "Token.h"
#include "Tree.h"
#include "VarClass.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// A processor that keeps its error lines and exposes the generator's
// protected parts a test needs.
class Compiler : public LineRecorder<CodeGenerator> {
 public:
  using LineRecorder::LineRecorder;
  using CodeGenerator::Generate;
  const LabTable& GetLabels() const { return Labels; }
};

// Tests share one Processor, and each compile replaces Code, so a test that needs two results must
// read the first before it compiles again. Classes made with Define live in a global registry and
// outlast the fixture unless TearDown takes them out.
class CodeGeneratorTest : public RegistryFixture<Compiler, Vocabulary::Fresh> {
 protected:
  void TearDown() override {
    // Classes go in the reverse of their order of definition, so a derived class is detached from
    // its parents before the parents' own turn comes. Define takes parents as pointers, so a base
    // always stands earlier in the list.
    for (auto it = Classes.rbegin(); it != Classes.rend(); ++it) {
      VarClass* cls = *it;
      if (cls->IsComplete())
        for (int i = 0; i < cls->GetNumberParents(); ++i) cls->GetParent(i)->RemoveChild(cls);
      ClassRegistry::Class.RemoveWord(cls->GetClassName());
    }
    // The cache is emptied after the last removal, so no lookup in a later test can answer one of
    // the classes just taken out.
    ClassRegistry::ClearClassCache();
    delete Code;
    RegistryFixture::TearDown();
  }

  // Parses the text (folding constants) and compiles it into a new Code;
  // the parse must succeed. Answers the dump.
  std::string Compile(const std::string& text, uint16_t classContext = 0) {
    // The parser and the generator get raw pointers into the text. It is kept in the fixture so
    // that it outlives the call, and so that CompileTree can hand the same text to Generate.
    Text = text;
    Processor->ClearErrorStatus();
    Processor->ClearLastError();
    Tree root;
    Processor->Parse(Text.data(), (int32_t)Text.size(), root, 1);
    // A failed expectation does not stop the function: the tree is still generated, and the errors
    // a test then reads are those of generation alone, because CompileTree clears the status
    // first.
    EXPECT_EQ(Processor->GetErrorStatus(), 0u) << "parse of: " << text;
    return CompileTree(root, classContext);
  }
  // Also the entry for trees built by hand, where Text is still empty and the generator gets a
  // source of length 0. The dump is answered after an error too, so a caller must check Error() to
  // know whether the code is good.
  std::string CompileTree(Tree& root, uint16_t classContext = 0) {
    delete Code;
    Code = new BCode;
    Processor->ClearErrorStatus();
    Processor->ClearLastError();
    Processor->Generate(Text.data(), (int32_t)Text.size(), 0, root, *Code, classContext);
    return DumpCode(*Code, true);
  }
  // The last error counts only while the pending bit is set, so 0 means that the latest compile
  // went through.
  uint16_t Error() const { return (Processor->GetErrorStatus() & kErrorPending) ? Processor->GetLastError() : 0; }
  std::string Detail() const { return Processor->GetErrorEx() ? Processor->GetErrorEx() : ""; }

  uint16_t ID(const char* name) { return Token::GetNameID(name); }
  // Builds a class and enters it in the global registry under its name. Parents must be defined
  // earlier in the same test. An empty list is passed as a null pointer with count 0.
  VarClass* Define(const char* name, std::vector<VarClass*> parents, std::vector<const char*> fields,
                   std::vector<const char*> members) {
    std::vector<Variable> fieldNames, memberNames;
    for (const char* field : fields) fieldNames.emplace_back((int32_t)ID(field));
    for (const char* member : members) memberNames.emplace_back((int32_t)ID(member));
    VarClass* cls = new VarClass(parents.empty() ? nullptr : parents.data(), (unsigned short)parents.size(),
                                 ID(name), fieldNames.empty() ? nullptr : fieldNames.data(),
                                 (unsigned short)fieldNames.size(),
                                 memberNames.empty() ? nullptr : memberNames.data(),
                                 (unsigned short)memberNames.size());
    static_cast<ClassTableItem*>(ClassRegistry::Class.InsertWord(ID(name)))->Class = cls;
    // A lookup made before this definition may have left its answer in the cache, so the cache is
    // dropped once the item points to the class.
    ClassRegistry::ClearClassCache();
    Classes.push_back(cls);
    return cls;
  }

  BCode* Code = nullptr;
  std::string Text;
  std::vector<VarClass*> Classes;
};

struct CodeCase {
  const char* text;
  // The expected dump: an opcode and its operand, with instructions parted by "; ". Jump operands
  // are positions counted from 0: in "a || b;" TJMP 5 goes past LOR, at position 4, to the closing
  // return. Braces hold the extra operands: class and member for member access and messages,
  // argument count and class for CREATE.
  const char* code;
};

// Locals and globals share one run of slots, given out in the order the code needs them and not in
// reading order. In "a = b;" the right side is compiled first, so b gets slot 0 and a slot 1. A
// closed block does not give its slot back: in "{ new x; } x;" the outer x is global slot 1.
// Parameters count back from the top, so of two the first is -2. A negative count in CALL or
// MESSAGE means that the last argument is a bracketed vector.
const CodeCase kExpressions[] = {
    // names: locals of open blocks, parameters, and globals otherwise
    {"x;", "LDGLOBVAR 0; CRETURN 0"},
    {"new a, b; a = b;", "PUSHVAR 1; LDVAR 0; ASSIGN 1; CRETURN 0"},
    {"new b; new a <- b;", "PUSHVAR 0; LDVAR 1; MOVE 1; CRETURN 0"},
    {"new x; { new x; x; } x;", "LDVAR 1; LDVAR 0; CRETURN 0"},
    {"{ new x; } x;", "LDGLOBVAR 1; CRETURN 0"},
    {"param a, b; a; b; c;", "LDPARVAR -2; LDPARVAR -1; LDGLOBVAR 0; CRETURN 0"},
    {"parest r; r;", "PARAMREST 0; LDVAR 0; CRETURN 0"},
    {"new x; param a; a;", "LDPARVAR -1; CRETURN 0"},
    {"::g;", "LDGLOBVAR 0; CRETURN 0"},
    // the object: any use of it makes the function a method, whose object
    // is the last argument, below which the parameters lie
    {"param a; a; self;", "LDPARVAR -2; LDTHIS 0; CRETURN 0"},
    // operators by shape
    {"a + 1;", "PUSHGLOBVAR 0; PUSHCONST 0; ADD 2; CRETURN 0"},
    {"a = b;", "PUSHGLOBVAR 0; LDGLOBVAR 1; ASSIGN 1; CRETURN 0"},
    {"a[i] = 1;", "PUSHCONST 0; PUSHGLOBVAR 0; LDGLOBVAR 1; SQ 1; ASSIGN 1; CRETURN 0"},
    {"-a;", "LDGLOBVAR 0; MINUS 0; CRETURN 0"},
    {"int(a);", "LDGLOBVAR 0; TOLONG 0; CRETURN 0"},
    {"typeof(a);", "LDGLOBVAR 0; TYPEOF 0; CRETURN 0"},
    {"trace a, 1;", "PUSHGLOBVAR 0; PUSHCONST 0; TRACE 2; CRETURN 0"},
    {"stop;", "STOP 0; CRETURN 0"},
    {"<< a, b >>;", "PUSHGLOBVAR 0; PUSHGLOBVAR 1; MAKEVECTOR 2; CRETURN 0"},
    // logical operators: "||" and "&&" skip the right side, "^^" does not
    {"a || b;", "LDGLOBVAR 0; TJMP 5; PUSH 0; PUSHGLOBVAR 1; LOR 2; CRETURN 0"},
    {"a && b;", "LDGLOBVAR 0; FJMP 5; PUSH 0; PUSHGLOBVAR 1; LAND 2; CRETURN 0"},
    {"a ^^ b;", "PUSHGLOBVAR 0; PUSHGLOBVAR 1; LXOR 2; CRETURN 0"},
    {"x = c ? a : b;", "LDGLOBVAR 0; TJMP 4; LDGLOBVAR 1; JMP 5; LDGLOBVAR 2; PUSH 0; LDGLOBVAR 3; ASSIGN 1; CRETURN 0"},
    // member and class member access
    {"o.m;", "LDGLOBVAR 0; LDMEMBER 0 {0,m}; CRETURN 0"},
    {"o.m + 1;", "LDGLOBVAR 0; PUSHMEMBER 0 {0,m}; PUSHCONST 0; ADD 2; CRETURN 0"},
    {"o.C::m;", "LDGLOBVAR 0; LDMEMBER 0 {C,m}; CRETURN 0"},
    {"o.*n;", "PUSHGLOBVAR 0; LDGLOBVAR 1; LDMEMBER 0 {0,0}; CRETURN 0"},
    {"C::m;", "LDCLASSMEMBER 0 {C,m}; CRETURN 0"},
    {"C::m + 1;", "PUSHCLASSMEMBER 0 {C,m}; PUSHCONST 0; ADD 2; CRETURN 0"},
    {".*n;", "PUSHGLOBVAR 0; LDTHIS 0; LDMEMBER 0 {0,0}; CRETURN 0"},
    {".C::x;", "LDTHISMEMBER 0; CRETURN 0"},
    // calls, messages and instances
    {"f(a);", "PUSHGLOBVAR 0; LDGLOBVAR 1; CALL 1; CRETURN 0"},
    {"f(a, [v]);", "PUSHGLOBVAR 0; PUSHGLOBVAR 1; LDGLOBVAR 2; CALL -2; CRETURN 0"},
    {"o->m(a);", "PUSHGLOBVAR 0; PUSHGLOBVAR 1; MESSAGE 2 {0,m}; CRETURN 0"},
    {"o->m(a, [v]);", "PUSHGLOBVAR 0; PUSHGLOBVAR 1; PUSHGLOBVAR 2; MESSAGE -3 {0,m}; CRETURN 0"},
    {"o->m;", "PUSHGLOBVAR 0; MESSAGE 0 {0,m}; CRETURN 0"},
    {"instance C(a);", "PUSHGLOBVAR 0; CREATE 0 {1,C}; CRETURN 0"},
    {"instance C;", "CREATE 0 {0,C}; CRETURN 0"},
    {"simulate(5, o)(a);", "PUSHGLOBVAR 0; PUSHGLOBVAR 1; LDCONST 0; SIMULATE 2; CRETURN 0"},
    // "@": a reference for a callee, a reference value elsewhere
    {"f(@a);", "LDGLOBVAR 0; TAKEREF 0; PUSH 0; LDGLOBVAR 1; CALL 1; CRETURN 0"},
    {"x = @a;", "LDGLOBVAR 0; TAKEMPOINTER 0; PUSH 0; LDGLOBVAR 1; ASSIGN 1; CRETURN 0"},
    {"return @a;", "LDGLOBVAR 0; TAKEREF 0; TRETURN 0"},
    {"f([@v]);", "LDGLOBVAR 0; TAKEREF 0; PUSH 0; LDGLOBVAR 1; CALL -1; CRETURN 0"},
    // declarations
    {"global g = 1;", "PUSHCONST 0; MAKEGLOBAL g; LDGLOBVAR 0; ASSIGN 1; CRETURN 0"},
    {"global g;", "MAKEGLOBAL g; CRETURN 0"},
    {"new a = 1, b;", "PUSHCONST 0; LDVAR 0; ASSIGN 1; CRETURN 0"},
};

TEST_F(CodeGeneratorTest, ExpressionsCompileToTheirInstructions) {
  for (const CodeCase& c : kExpressions) {
    // The comparison is exact, closing return included. All cases run through the same processor,
    // so slots or constants left over from one case would shift the numbers of the next.
    EXPECT_EQ(Compile(c.text), c.code) << c.text;
    EXPECT_EQ(Error(), 0) << c.text << ": " << Detail();
  }
}

// A shape is a class of opcode and not the operand printed in a dump. Where the count is fixed it
// is often one more than the dumped operand: ASSIGN 1 has shape 2, ADD 2 has shape 3, TYPEOF 0 has
// shape 1. MAKEVECTOR, TRACE and CALL, whose count comes from the source, have shape 4.
TEST_F(CodeGeneratorTest, ShapesFollowTheOperandsOfEachOpcode) {
  const struct {
    BINARY_CODE code;
    int32_t shape;
  } shapes[] = {
      {BC_NOP, 0},     {BC_LDTHIS, 0},       {BC_CRETURN, 0},   {BC_LDVAR, 0},     {BC_JMP, 0},
      {BC_ASSIGN, 2},  {BC_SQ, 2},           {BC_CAST, 2},      {BC_EVENT, 2},     {BC_ADD, 3},
      {BC_CONCAT, 3},  {BC_LDMETHOD, 3},     {BC_MKMETHOD, 3},  {BC_SIMULATE, 3},  {BC_LDMEMBER, 3},
      {BC_PUSHMEMBER, 3}, {BC_MESSAGE, 3},   {BC_INC, 1},       {BC_TYPEOF, 1},    {BC_MAKEGLOBAL, 1},
      {BC_PARAMREST, 1}, {BC_GLOBALHANDLER, 1}, {BC_MAKEVECTOR, 4}, {BC_TRACE, 4}, {BC_CALL, 4},
      {BC_CREATE, 4},  {BC_LDCLASSMEMBER, 0}, {BC_PUSHCLASSMEMBER, 0}, {BC_THISDELETE, 0},
  };
  // The table is indexed by the opcode's value, so its entries must stay in step with the order of
  // the enumeration.
  for (const auto& entry : shapes) EXPECT_EQ(CodeGenerator::NumbOp[entry.code], entry.shape) << entry.code;
}

TEST_F(CodeGeneratorTest, EmptyFunctionIsOneReturnWithoutLine) {
  EXPECT_EQ(Compile(""), "CRETURN 0");
  // No node supplies a line here, and 0xFFFF marks that; 0 would name the first line of the text.
  EXPECT_EQ(Code->GetDebug(0), 0xFFFF);
  EXPECT_EQ(Code->GetnPush(), 0);
  EXPECT_EQ(Code->IsMethod(), 0);
}

TEST_F(CodeGeneratorTest, PushCountCountsEveryPushAndTheFrame) {
  // Two pushes; locals a, b and the global f make three frame slots.
  EXPECT_EQ(Compile("new a, b; f(a, b);"), "PUSHVAR 0; PUSHVAR 1; LDGLOBVAR 2; CALL 2; CRETURN 0");
  EXPECT_EQ(Code->NumbLocals(), 3);
  // The load of f is not a push and adds nothing to the first term, though f does take one of the
  // three slots.
  EXPECT_EQ(Code->GetnPush(), 2 + 3);
}

TEST_F(CodeGeneratorTest, InstructionsCarryTheLinesOfTheirNodes) {
  EXPECT_EQ(Compile("a;\n\nb;"), "LDGLOBVAR 0; LDGLOBVAR 1; CRETURN 0");
  EXPECT_EQ(Code->GetDebug(0), 0);
  EXPECT_EQ(Code->GetDebug(1), 2);
  EXPECT_EQ(Code->GetDebug(2), 2);  // the closing return takes the last line
}

TEST_F(CodeGeneratorTest, EqualConstantsOfOneTypeAreShared) {
  // Sharing needs equal type as well as equal value: 1 takes constant 0 for both uses, 1.0 gets
  // its own entry 1, and "t" is entry 2 for both uses. Five uses leave three constants.
  EXPECT_EQ(Compile("x = 1; y = 1; z = 1.0; s = \"t\"; u = \"t\";"),
            "PUSHCONST 0; LDGLOBVAR 0; ASSIGN 1; PUSHCONST 0; LDGLOBVAR 1; ASSIGN 1; "
            "PUSHCONST 1; LDGLOBVAR 2; ASSIGN 1; PUSHCONST 2; LDGLOBVAR 3; ASSIGN 1; "
            "PUSHCONST 2; LDGLOBVAR 4; ASSIGN 1; CRETURN 0");
  EXPECT_EQ(Code->GetNumbConst(), 3);
}

TEST_F(CodeGeneratorTest, MethodContextMarksTheCode) {
  // The class context alone makes this a method, since the text never touches the object. The
  // second compile shows that the mark does not carry over to the next function.
  Compile("x;", ID("Holder"));
  EXPECT_EQ(Code->IsMethod(), 1);
  Compile("x;");
  EXPECT_EQ(Code->IsMethod(), 0);
}

struct ErrorCase {
  const char* text;
  uint16_t code;
  // The name or keyword at fault, or empty when the error carries no detail.
  const char* detail;
};

// Each text parses without error, so the generator is what refuses it. "param" may not follow a
// statement such as "x = 1;", but kExpressions shows that it may follow "new x;". Redefinition
// counts within one block: an inner block may declare x again. ".x" fails because these cases
// compile with class context 0.
const ErrorCase kErrors[] = {
    {"new x, x;", ERR_REDEFINE_VARIABLE, "x"},
    {"new x; new x = 2;", ERR_REDEFINE_VARIABLE, "x"},
    {"param x; new x;", ERR_REDEFINE_VARIABLE, "x"},
    {"param a; parest a;", ERR_REDEFINE_VARIABLE, "a"},
    {"x = 1; param a;", ERR_MUST_BE_FIRST, "param"},
    {"x = 1; parest r;", ERR_MUST_BE_FIRST, "parest"},
    {"param a; param b;", ERR_PARAMETER_REDEFINITION, ""},
    {".x;", ERR_MUST_BE_METHOD, ""},
    {"(a, b);", ERR_SYNTAX_ERROR, ""},
    {"x = [a];", ERR_SYNTAX_ERROR, ""},
    {"f([a], b);", ERR_SYNTAX_ERROR, ""},
    {"if (a) { global g; }", ERR_CANT_DEFINE_HERE, ""},
    {"o.(a + b);", ERR_MUST_BE_NAME, ""},
};

TEST_F(CodeGeneratorTest, ErrorsNameTheirCause) {
  for (const ErrorCase& c : kErrors) {
    Compile(c.text);
    EXPECT_EQ(Error(), c.code) << c.text;
    EXPECT_EQ(Detail(), c.detail) << c.text;
  }
}

TEST_F(CodeGeneratorTest, FailedCodeKeepsItsFillers) {
  // A plain "new" without a value emits nothing, so the NOP comes from the refused second x. The
  // function still ends in its return.
  EXPECT_EQ(Compile("new x, x;"), "NOP 0; CRETURN 0");
}

// "instance" of a class named at run time: the name is pushed after the
// arguments and the class operand is 0.
TEST_F(CodeGeneratorTest, InstanceOfAComputedClassPushesTheName) {
  Tree root;
  root.SetNode(CMD_BLOCK);
  // Nodes below the root are allocated with new and handed over with Add; the root on the stack
  // then releases them with itself.
  Tree* instance = new Tree(&root);
  instance->SetNode(CMD_INSTANCE);
  root.Add(instance);
  Tree* star = new Tree(instance);
  star->SetNode(OP_BYADDR);
  instance->Add(star);
  Tree* name = new Tree(star);
  name->SetNode(ID("n"));
  star->Add(name);
  Tree* argument = new Tree(instance);
  argument->SetNode(ID("a"));
  instance->Add(argument);
  // The argument a is compiled first and takes slot 0, then the name n takes slot 1. The braces
  // hold one argument and class 0.
  EXPECT_EQ(CompileTree(root), "PUSHGLOBVAR 0; PUSHGLOBVAR 1; CREATE 0 {1,0}; CRETURN 0");
  EXPECT_EQ(Error(), 0);

  // The same tree is compiled again with the class position now holding a sum, which is neither a
  // plain name nor a name computed through OP_BYADDR.
  star->SetNode(OP_ADD);
  CompileTree(root);
  EXPECT_EQ(Error(), ERR_MUST_BE_NAME);
}

TEST_F(CodeGeneratorTest, EmptyVectorLiteralIsASyntaxError) {
  Tree root;
  root.SetNode(CMD_BLOCK);
  Tree* vector = new Tree(&root);
  vector->SetNode(OP_MAKEVECTOR);
  root.Add(vector);
  CompileTree(root);
  EXPECT_EQ(Error(), ERR_SYNTAX_ERROR);

  // A child without any node set counts as no element, so the vector is refused just as it was
  // with no children.
  Tree* empty = new Tree(vector);
  vector->Add(empty);
  CompileTree(root);
  EXPECT_EQ(Error(), ERR_SYNTAX_ERROR);
}

TEST_F(CodeGeneratorTest, OperatorWithAMissingOperandIsASyntaxError) {
  // A binary node with one child must not translate itself as its operand.
  Tree root;
  root.SetNode(CMD_BLOCK);
  Tree* sum = new Tree(&root);
  sum->SetNode(OP_ADD);
  root.Add(sum);
  Tree* left = new Tree(sum);
  left->SetNode(ID("a"));
  sum->Add(left);
  // The one operand present is translated once and ADD keeps its count of 2, so the dump looks
  // plausible and only the error tells that the code is bad.
  EXPECT_EQ(CompileTree(root), "PUSHGLOBVAR 0; ADD 2; CRETURN 0");
  EXPECT_EQ(Error(), ERR_SYNTAX_ERROR);
}

// A left-deep chain deeper than the generator descends; Tree releases it
// without recursing.
TEST_F(CodeGeneratorTest, DeepOperatorChainStopsWithStackOverflow) {
  Tree root;
  root.SetNode(CMD_BLOCK);
  Tree* chain = new Tree;
  chain->SetNode(ID("x"));
  // Each turn puts the chain so far under a new sum as its left operand, so the tree ends 100,000
  // sums deep. The left side must be added before the constant, because child order is operand
  // order.
  for (int i = 0; i < 100000; i++) {
    Tree* sum = new Tree;
    sum->SetNode(OP_ADD);
    ASSERT_TRUE(sum->Add(chain));
    Tree* one = new Tree(sum);
    one->SetNode(Variable(1));
    ASSERT_TRUE(sum->Add(one));
    chain = sum;
  }
  root.Add(chain);
  CompileTree(root);
  EXPECT_EQ(Error(), ERR_STACK_OVERFLOW);
}

TEST_F(CodeGeneratorTest, LongChainWithinTheBoundCompiles) {
  std::string text = "x = 0";
  // 4,000 terms nest 4,000 sums on the left, which the depth bound must still admit. At about two
  // instructions a term the code stays far below the length limit, so only depth is tried here.
  for (int i = 0; i < 4000; i++) text += " + x";
  text += ";";
  Compile(text);
  EXPECT_EQ(Error(), 0) << Detail();
}

// 3 items per statement: 10,921 statements fill 32,763 items, and the
// closing return makes 32,764, the most a function may hold.
TEST_F(CodeGeneratorTest, LongestFunctionCompilesAndOneMoreIsRefused) {
  std::string text;
  for (int i = 0; i < 10921; i++) text += "x = y;\n";
  Compile(text);
  EXPECT_EQ(Error(), 0) << Detail();
  EXPECT_EQ(Code->GetCodeLen(), 32764);

  // One more statement makes 10,922 * 3 + 1 = 32,767 items, three above the limit.
  text += "x = y;\n";
  Compile(text);
  EXPECT_EQ(Error(), ERR_TOO_LENGTH_CODE);
}

TEST_F(CodeGeneratorTest, FieldsAndClassMembersOfTheOwnObject) {
  VarClass* base = Define("Base", {}, {"b"}, {"count"});
  Define("Derived", {base}, {"x"}, {});
  uint16_t derived = ID("Derived");
  // A member is resolved while compiling to the class that declares it: b and count are reached
  // through Derived but recorded under Base. Each gets a slot of its own, and the list read below
  // holds the names in order of first use.
  EXPECT_EQ(Compile(".x; .b; .count;", derived), "LDTHISMEMBER 0; LDTHISMEMBER 1; LDTHISMEMBER 2; CRETURN 0");
  ASSERT_EQ(Error(), 0) << Detail();
  MemberList& members = Code->GetMember();
  ASSERT_EQ(members.Length(), 3);
  EXPECT_EQ(NameText(members.GetClassName(0)), "Derived");
  EXPECT_EQ(NameText(members.GetMemberName(0)), "x");
  EXPECT_EQ(NameText(members.GetClassName(1)), "Base");
  EXPECT_EQ(NameText(members.GetMemberName(1)), "b");
  EXPECT_EQ(NameText(members.GetClassName(2)), "Base");
  EXPECT_EQ(NameText(members.GetMemberName(2)), "count");
  EXPECT_EQ(Code->IsMethod(), 1);

  Compile(".nothing;", derived);
  EXPECT_EQ(Error(), ERR_NON_MEMBER);
  EXPECT_EQ(Detail(), "nothing");

  // This class was never given to Define, so the lookup fails before x is considered and the
  // detail names the class.
  Compile(".x;", ID("Undefined"));
  EXPECT_EQ(Error(), ERR_UNDEFINED_CLASS);
  EXPECT_EQ(Detail(), "Undefined");
}

TEST_F(CodeGeneratorTest, ThisMemberSlotsFollowLocalsAndGlobals) {
  VarClass* holder = Define("Holder", {}, {"f"}, {});
  (void)holder;
  // The local a has slot 0 and the global g slot 1, so the field f gets slot 2 although it is the
  // first member used.
  EXPECT_EQ(Compile("new a; g; .f;", ID("Holder")), "LDGLOBVAR 1; LDTHISMEMBER 2; CRETURN 0");
  EXPECT_EQ(Error(), 0) << Detail();
}

// The position counts the text's first line in and shows the source line.
TEST_F(CodeGeneratorTest, ErrorPositionNamesTheLastInstructionLine) {
  Text = "a;\nb;\nnew c, c;";
  Tree root;
  Processor->Parse(Text.data(), (int32_t)Text.size(), root, 1);
  ASSERT_EQ(Processor->GetErrorStatus(), 0u);
  BCode code;
  Processor->Generate(Text.data(), (int32_t)Text.size(), 10, root, code, 0);
  ASSERT_EQ(Processor->GetLastError(), ERR_REDEFINE_VARIABLE);
  ASSERT_FALSE(Processor->Lines.empty());
  // The comma belongs to the search, so that 13 cannot match the start of a longer number such as
  // 130.
  EXPECT_NE(Processor->Lines.back().find("Line: 13,"), std::string::npos) << Processor->Lines.back();
  EXPECT_NE(Processor->Lines.back().find("new c, c;"), std::string::npos) << Processor->Lines.back();
  // Outside generation the lexer's position counts again.
  EXPECT_EQ(Processor->GetSrc(), Text.data());
  // The answer of GetCurLine depends on the phase; in the parse phase it is the first line plus
  // the lexer's own count.
  Processor->SetPhase(kPhaseParse);
  EXPECT_EQ(Processor->GetCurLine(), Processor->GetFirstLine() + Processor->GetLineNumber());
}

TEST_F(CodeGeneratorTest, CopiesHaveTheirOwnLabelTable) {
  // The declaration of l and the goto share one label entry, which stays in the processor after
  // generation and so is there to be copied.
  Compile("l: goto l;");
  Compiler copy(*Processor);
  EXPECT_EQ(copy.GetLabels().GetCount(), Processor->GetLabels().GetCount());
  // This one starts with an empty history, so the count of 1 after the assignment can only have
  // come from the other processor.
  Compiler assigned(Registry);
  assigned = *Processor;
  EXPECT_EQ(assigned.GetLabels().GetCount(), 1);
}

// ---------------------------------------------------------------- the corpus

std::string CorpusDir() {
  // The directory is found from the path the compiler recorded for this source: tests/runtime/ZELK
  // leads to tests/scripts/compile. If that path is relative, the test must run from the directory
  // it is relative to.
  std::string file = __FILE__;
  return file.substr(0, file.rfind('/')) + "/../../scripts/compile";
}

TEST_F(CodeGeneratorTest, CorpusCompilesWithoutError) {
  DIR* dir = opendir(CorpusDir().c_str());
  ASSERT_NE(dir, nullptr) << CorpusDir();
  std::vector<std::string> files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The length check keeps the offset of the comparison from wrapping below zero and skips a
    // file named just ".zk".
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".zk") == 0) files.push_back(name);
  }
  closedir(dir);
  // Without a minimum, an empty directory would let the loop below pass with nothing compiled.
  EXPECT_GE(files.size(), 6u);
  for (const std::string& name : files) {
    // Binary mode hands the parser the file's bytes as they are, without translated line ends.
    std::ifstream in(CorpusDir() + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Compile(text.str());
    EXPECT_EQ(Error(), 0) << name << ": " << (Processor->Lines.empty() ? "" : Processor->Lines.back());
    // The closing return alone makes a length of 1, so a script that compiled to nothing fails
    // here.
    EXPECT_GT(Code->GetCodeLen(), 1) << name;
  }
}

}  // namespace
