// Class, method and parameter descriptions: the constants of the class and
// method instructions, the parameter words and transfer bytes of
// signatures, the deletion, event, handler and class removal statements, and
// the printed parameter lists of error texts.
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BCODE.h"
#include "Buffer.h"
#include "CodeGenerator.h"
#include "CompilerHarness.h"
#include "OPDEF.h"
#include "OPERATOR.h"
#include "TestServices.h"
#include "Token.h"
#include "Tree.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Records the printed error lines and opens the protected generators.
class DescriptionGenerator : public LineRecorder<CodeGenerator> {
 public:
  using LineRecorder::LineRecorder;
  // Lets a test call a single generator without going through Generate. The code is not owned
  // here; most tests attach one from their own stack.
  void Attach(BCode* code) { CurCode = code; }

  using CodeGenerator::CreateParamDescription;
  using CodeGenerator::CreateParamTransfer;
  using CodeGenerator::GenerateClassDefinition;
  using CodeGenerator::GenerateDELETE;
  using CodeGenerator::GenerateMethodAccess;
  using CodeGenerator::PrintParamItem;
};

// Expected IDs are looked up by name at run time, so no test depends on the number a name happens
// to get.
uint16_t ID(const char* name) { return Token::GetNameID(name); }

// One instruction of a code: its opcode and operands (the second item's
// word and operand for two-item instructions).
struct Instruction {
  uint32_t Code;
  int32_t Operand;
  // Position of the instruction's first item, which is the index that GetDebug takes.
  uint16_t Index = 0;
  // Both stay 0 for an instruction of one item.
  int32_t First = 0;
  int32_t Second = 0;
};

std::vector<Instruction> Listing(BCode& code) {
  std::vector<Instruction> out;
  for (uint16_t i = 0; i < code.GetCodeLen(); i++) {
    const CodeItem item = code.GetCode(i);
    Instruction one{item.Word & kOpcodeMask, item.Operand, i};
    // Opcodes above BC_TWOOPERAND take up two items. The extra step of i keeps the second from
    // being read as an instruction of its own: a BC_LDCONST followed by a two-item BC_EVENT lists
    // as two instructions, at positions 0 and 1. A two-item opcode at the very end keeps zeros.
    if (one.Code > BC_TWOOPERAND && i + 1 < code.GetCodeLen()) {
      const CodeItem second = code.GetCode(++i);
      one.First = (int32_t)second.Word;
      one.Second = second.Operand;
    }
    out.push_back(one);
  }
  return out;
}

std::vector<uint32_t> Opcodes(BCode& code) {
  std::vector<uint32_t> out;
  for (const Instruction& one : Listing(code)) out.push_back(one.Code);
  return out;
}

// The ints of a Vector value; -1 for an element that is no int.
std::vector<int32_t> Ints(const Variable& value) {
  std::vector<int32_t> out;
  Vector* elements = value.GetVector();
  // A value that holds no Vector gives an empty list, so the comparison fails instead of a null
  // pointer being followed.
  if (!elements) return out;
  for (int32_t i = 0; i < elements->GetDim(); i++) {
    const Variable& element = (*elements)[i];
    out.push_back(element.GetType() == ZV_INT ? element.GetLong() : -1);
  }
  return out;
}

std::vector<uint16_t> WordsOf(const Variable& text) {
  std::vector<uint16_t> out;
  // The bytes are read as unsigned, because a sign-extended low byte would set every higher bit of
  // the word. The low byte comes first: 0x00, 0x08 gives 2048 and 0xFF, 0x9F gives 0x9FFF.
  const unsigned char* bytes = (const unsigned char*)text.GetData();
  for (int32_t i = 0; i + 1 < text.GetLen(); i += 2) out.push_back((uint16_t)(bytes[i] | bytes[i + 1] << 8));
  return out;
}

std::vector<int> BytesOf(const Variable& text) {
  std::vector<int> out;
  for (int32_t i = 0; i < text.GetLen(); i++) out.push_back((unsigned char)text.GetData()[i]);
  return out;
}

// A method description taken apart.
struct Method {
  // Name IDs are unsigned 16-bit numbers, so -1 matches none of them and a description that could
  // not be read fails the comparison.
  int32_t ClassID = -1;
  int32_t MethodID = -1;
  std::vector<uint16_t> Words;
  std::vector<int> Transfer;
};

// Offers two ways in. Compile parses and generates a whole text into Code, and Find, Constant and
// MethodOf then take the result apart. ParseSignature stops at the tree in Root, for tests that
// alter the tree or call one generator on a code they attach themselves.
class DescriptionTest : public RegistryFixture<DescriptionGenerator, Vocabulary::Fresh> {
 protected:
  void TearDown() override {
    // The attached code may have been a local of the test that is gone by now, so the pointer is
    // dropped before the base class tears down.
    Processor->Attach(nullptr);
    RegistryFixture::TearDown();
  }

  // Parses and compiles the text as one function; false when it did not
  // parse (the parse is then a failure of the test).
  bool Compile(const char* text) {
    Tree root;
    Processor->Parse(text, (int32_t)strlen(text), root, 1);
    // Only a parse error gives false. An error during generation still returns true, so callers
    // check Error() as well. The status is not cleared beforehand, which means an error left from
    // an earlier text would be taken for a parse failure here.
    if (Processor->GetErrorStatus()) {
      ADD_FAILURE() << "does not parse: " << text << " (error " << Processor->GetLastError() << ")";
      return false;
    }
    Processor->Generate(const_cast<char*>(text), (int32_t)strlen(text), 0, root, Code, 0);
    return true;
  }

  // Parses the text whose first statement is a signature.
  Tree& ParseSignature(const char* text) {
    Processor->ClearErrorStatus();
    // The reference returned below points into Root, so it is valid only until the next call
    // clears the tree.
    Root.Clear();
    Processor->Parse(text, (int32_t)strlen(text), Root, 1);
    EXPECT_EQ(0u, Processor->GetErrorStatus()) << text;
    EXPECT_EQ(1, Root.NumbChilds()) << text;
    return *Root.GetChilds()[0];
  }

  // The last printed error line, which names the source position of an
  // internal error.
  std::string LastLine() const { return Processor->Lines.empty() ? std::string() : Processor->Lines.back(); }

  // The last error number counts only while the pending bit is set; otherwise the answer is 0,
  // whatever number was stored before.
  uint16_t Error() const { return (Processor->GetErrorStatus() & kErrorPending) ? Processor->GetLastError() : 0; }

  // The first instruction with the code; a failure when there is none.
  Instruction Find(uint32_t opcode) {
    for (const Instruction& one : Listing(Code))
      if (one.Code == opcode) return one;
    ADD_FAILURE() << "no instruction " << GetOpcodeName(opcode);
    return Instruction{BC_NOP, -1};
  }

  Variable* Constant(int32_t index) {
    Variable* value = Code.GetConstant(index);
    EXPECT_NE(nullptr, value);
    return value;
  }

  Method MethodOf(const Instruction& one) {
    Method out;
    Variable* value = Constant(one.Operand);
    // A method description has exactly four parts: class ID, method ID, parameter words and
    // transfer bytes. The last two are strings used as byte containers, which is why their type is
    // checked before they are unpacked.
    if (!value || !value->GetVector() || value->GetDim() != 4) {
      ADD_FAILURE() << "no method description";
      return out;
    }
    Vector& parts = *value->GetVector();
    EXPECT_EQ(ZV_STRING, parts[2].GetType());
    EXPECT_EQ(ZV_STRING, parts[3].GetType());
    out.ClassID = parts[0].GetLong();
    out.MethodID = parts[1].GetLong();
    out.Words = WordsOf(parts[2]);
    out.Transfer = BytesOf(parts[3]);
    return out;
  }

  BCode Code;
  Tree Root;
};

// ------------------------------------------------------------- class descriptions

TEST_F(DescriptionTest, ClassWithParentsAndClassWideMembers) {
  ASSERT_TRUE(Compile("/** Points **/ class C : A, B { x; y; global: z; };"));
  ASSERT_EQ(0, Error());
  const Instruction defining = Find(BC_DEFCLASS);
  Variable* description = Constant(defining.Operand);
  ASSERT_NE(nullptr, description);
  // The five parts are the head, the comment text, x, y and the list of class-wide members.
  // Parents turn the head into a vector with the class first and the parents in written order, and
  // the "global:" names form one vector at the end.
  ASSERT_EQ(5, description->GetDim());
  Vector& parts = *description->GetVector();
  EXPECT_EQ((std::vector<int32_t>{ID("C"), ID("A"), ID("B")}), Ints(parts[0]));
  ASSERT_EQ(ZV_STRING, parts[1].GetType());
  EXPECT_NE(nullptr, strstr(parts[1].GetData(), "Points"));
  EXPECT_EQ(ZV_INT, parts[2].GetType());
  EXPECT_EQ(ID("x"), parts[2].GetLong());
  EXPECT_EQ(ID("y"), parts[3].GetLong());
  EXPECT_EQ((std::vector<int32_t>{ID("z")}), Ints(parts[4]));
}

TEST_F(DescriptionTest, PlainClassAndRedefinition) {
  struct Case {
    const char* Text;
    uint32_t Opcode;
  };
  const Case cases[] = {
      {"class C { x; y; };", BC_DEFCLASS},
      {"rclass C { x; y; };", BC_REDEFCLASS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Find returns the first match, so code left from the previous case would be found instead of
    // the new one.
    Code.Clear();
    ASSERT_TRUE(Compile(c.Text));
    ASSERT_EQ(0, Error());
    Variable* description = Constant(Find(c.Opcode).Operand);
    ASSERT_NE(nullptr, description);
    // Without parents the head is a plain int, and without class-wide members there is no vector
    // at the end. The missing comment still keeps its place as an empty value, so the fields start
    // at part 2 in either form.
    ASSERT_EQ(4, description->GetDim());
    Vector& parts = *description->GetVector();
    EXPECT_EQ(ZV_INT, parts[0].GetType());
    EXPECT_EQ(ID("C"), parts[0].GetLong());
    EXPECT_EQ(ZV_EMPTY, parts[1].GetType());
    EXPECT_EQ(ID("x"), parts[2].GetLong());
    EXPECT_EQ(ID("y"), parts[3].GetLong());
  }
}

// Trees the parser never builds, made by hand: every part must be a name.
class ClassTreeTest : public DescriptionTest {
 protected:
  // Appends an empty node that the three helpers below fill in. Children stand in the order of the
  // calls, so each tree has to be built from the head onwards.
  static Tree* Add(Tree& parent) {
    Tree* child = new Tree(&parent);
    parent.Add(child);
    return child;
  }
  static Tree* AddName(Tree& parent, const char* name) {
    Tree* child = Add(parent);
    child->SetNode(ID(name));
    return child;
  }
  static Tree* AddValue(Tree& parent, int32_t n) {
    Tree* child = Add(parent);
    child->SetNode(Variable(n));
    return child;
  }
  static Tree* AddOperator(Tree& parent, OPERATOR code) {
    Tree* child = Add(parent);
    child->SetNode(code);
    return child;
  }
};

TEST_F(ClassTreeTest, PartThatIsNoNameIsError18AndEmitsNothing) {
  enum Spoil { kField, kStatic, kParent, kHead, kStaticInMiddle };
  for (Spoil spoil : {kField, kStatic, kParent, kHead, kStaticInMiddle}) {
    SCOPED_TRACE(spoil);
    Tree node;
    node.SetNode(CMD_CLASS);
    if (spoil == kParent) {
      // A head with parents is an operator node holding the class name and then the parents; here
      // the parent is the number 3.
      Tree* head = AddOperator(node, OP_COLUMN);
      AddName(*head, "C");
      AddValue(*head, 3);
    } else if (spoil == kHead) {
      AddValue(node, 3);
    } else {
      AddName(node, "C");
    }
    // The second child is left as an empty node, and the members come after it.
    Add(node);
    if (spoil == kField) AddValue(node, 4);
    // Every leaf is a proper name in this case. What is wrong is the place: the class-wide list
    // stands before x, where a field name is expected.
    if (spoil == kStaticInMiddle) AddName(*AddOperator(node, CMD_STATIC), "z");
    AddName(node, "x");
    if (spoil == kStatic) {
      Tree* statics = AddOperator(node, CMD_STATIC);
      AddName(*statics, "z");
      // The bad value follows a good name, so checking only the first entry of the list would not
      // be enough.
      AddValue(*statics, 5);
    }
    BCode code;
    Processor->ClearErrorStatus();
    Processor->Attach(&code);
    Processor->GenerateClassDefinition(node, BC_DEFCLASS);
    EXPECT_EQ(ERR_MUST_BE_NAME, Error());
    // Neither an instruction nor a constant may be left behind, so a description must not be
    // stored until all its parts have proved to be names.
    EXPECT_EQ(0, code.GetCodeLen());
    EXPECT_EQ(0, code.GetNumbConst());
    // The code is destroyed at the end of this pass, so it is detached first.
    Processor->Attach(nullptr);
  }
}

// ------------------------------------------------------------ parameter words

struct SignatureCase {
  const char* Text;
  std::vector<uint16_t> Words;
  std::vector<int> Transfer;
};

// Words and transfer bytes do not pair up one to one. A parameter can take several words, with
// 4096 for each "pointer" in front and the class ID after 2048, but it has one transfer byte,
// which is 2 for "refer". So "refer pointer object Point" gives the three words 4096, 2048, ID and
// the single byte 2.
TEST_F(DescriptionTest, ParameterWordsAndTransferBytes) {
  const uint16_t vector = ID("Vector");
  const uint16_t point = ID("Point");
  // A bare "refer" or "pointer" is completed with 0x9FFF, the word of "any". "void" adds no word
  // but still has a transfer byte of 1, and "refer ..." is the one form here with byte 4.
  const SignatureCase cases[] = {
      {"C::m(int, refer object Vector, ...);", {8, 2048, vector, 0x4000}, {1, 2, 1}},
      {"C::m(empty, boolean, char, float, double, number);", {0, 1, 4, 16, 32, 60}, {1, 1, 1, 1, 1, 1}},
      {"C::m(sfunc, rfunc, cfunc, func, any);", {64, 128, 256, 448, 0x9FFF}, {1, 1, 1, 1, 1}},
      {"C::m(refer);", {0x9FFF}, {2}},
      {"C::m(pointer);", {4096, 0x9FFF}, {1}},
      {"C::m(refer ...);", {0x4000}, {4}},
      {"C::m(pointer pointer int);", {4096, 4096, 8}, {1}},
      {"C::m(refer pointer object Point);", {4096, 2048, point}, {2}},
      {"C::m(void);", {}, {1}},
      {"C::m(int, copy);", {8, 8192}, {1, 1}},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Code.Clear();
    ASSERT_TRUE(Compile(c.Text));
    ASSERT_EQ(0, Error());
    const Method method = MethodOf(Find(BC_LDMETHOD));
    EXPECT_EQ(ID("C"), method.ClassID);
    EXPECT_EQ(ID("m"), method.MethodID);
    EXPECT_EQ(c.Words, method.Words);
    EXPECT_EQ(c.Transfer, method.Transfer);
  }
}

TEST_F(DescriptionTest, TypesThatCannotStandThereAreErrors) {
  struct Case {
    const char* Text;
    uint16_t Error;
    std::vector<uint16_t> Words;  // what was appended before the error
  };
  const Case cases[] = {
      {"C::m(pointer refer int);", ERR_SYNTAX_ERROR, {4096}},
      {"C::m(pointer void);", ERR_SYNTAX_ERROR, {4096}},
      {"C::m(pointer copy);", ERR_SYNTAX_ERROR, {4096}},
      {"C::m(int, object);", ERR_MUST_BE_NAME, {8, 2048}},
      {"C::m(int, x, float);", ERR_SYNTAX_ERROR, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Processor->ClearErrorStatus();
    // These texts parse without an error; it is the description that rejects them.
    Tree& signature = ParseSignature(c.Text);
    ASSERT_EQ(CMD_METHOD, signature.GetCode());
    IntBuffer words(16);
    Processor->CreateParamDescription(signature, words, 1);
    EXPECT_EQ(c.Error, Error());
    // Work stops at the bad parameter and what was appended stays: for "int, x, float" the buffer
    // holds only the 8 of int, and the valid float after x is never reached.
    EXPECT_EQ(c.Words, std::vector<uint16_t>(words.GetData(), words.GetData() + words.GetLen()));
    // With an error active no transfer bytes are made.
    Buffer bytes(16);
    Processor->CreateParamTransfer(signature, bytes, 1);
    EXPECT_EQ(0, bytes.GetLen());
  }
}

TEST_F(DescriptionTest, ParameterThatIsNoTypeEmitsFillerWhileGenerating) {
  Tree& signature = ParseSignature("C::m(int, x);");
  BCode code;
  Processor->Attach(&code);
  Buffer bytes(16);
  Processor->CreateParamTransfer(signature, bytes, 1);
  EXPECT_EQ(ERR_SYNTAX_ERROR, Error());
  EXPECT_EQ(1, bytes.GetLen());  // the int before it
  // With a code attached, the rejected parameter x also leaves one BC_NOP in it, although it adds
  // no transfer byte.
  ASSERT_EQ(1, code.GetCodeLen());
  EXPECT_EQ((uint32_t)BC_NOP, code.GetCode(0).Word & kOpcodeMask);
}

// --------------------------------------------------------------- method access

TEST_F(DescriptionTest, DefiningAndLoadingForms) {
  struct Case {
    const char* Text;
    uint32_t Opcode;
    const char* Operand;  // the class whose ID is the operand; null: a description
  };
  // The same signature defines when it is the target of "new" or "global" and loads when it stands
  // on the right of an assignment.
  const Case cases[] = {
      {"new C::m(int) = f;", BC_MKMETHOD, nullptr},
      {"global C::m(int) = f;", BC_MKMETHOD, nullptr},
      {"g = C::m(int);", BC_LDMETHOD, nullptr},
      {"new C::C(copy) = f;", BC_MKCOPYCONSTR, "C"},
      {"g = C::C(copy);", BC_LDCOPYCONSTR, "C"},
      {"new C::~C(void) = f;", BC_MKDESTRUCTOR, "C"},
      {"g = C::~C(void);", BC_LDDESTRUCTOR, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Code.Clear();
    ASSERT_TRUE(Compile(c.Text));
    ASSERT_EQ(0, Error());
    const Instruction one = Find(c.Opcode);
    // A copy constructor or destructor is fully determined by its class, so the operand is the
    // class ID itself. For an ordinary method the operand is the index of a constant that holds
    // the description.
    if (c.Operand) {
      EXPECT_EQ(ID(c.Operand), one.Operand);
    } else {
      const Method method = MethodOf(one);
      EXPECT_EQ(ID("C"), method.ClassID);
      EXPECT_EQ(ID("m"), method.MethodID);
      EXPECT_EQ(std::vector<uint16_t>{8}, method.Words);
    }
  }
}

TEST_F(DescriptionTest, CopyConstructorOfAnotherNameIsError15) {
  // The text parses, and the error comes from generation: a copy constructor has to bear the name
  // of its class, and D is not C.
  Compile("new C::D(copy) = f;");
  EXPECT_EQ(ERR_SYNTAX_ERROR, Error());
  const std::vector<uint32_t> opcodes = Opcodes(Code);
  // The mismatch must not be turned into an ordinary method called D either, so both defining
  // opcodes have to be absent.
  for (uint32_t opcode : {BC_MKCOPYCONSTR, BC_MKMETHOD})
    EXPECT_EQ(opcodes.end(), std::find(opcodes.begin(), opcodes.end(), opcode));
}

TEST_F(DescriptionTest, ScopeOfNoTwoNamesIsError18) {
  // C::m(int) with the class part replaced by a number.
  Tree& signature = ParseSignature("C::m(int);");
  Tree& scope = *signature.GetChilds()[0];
  ASSERT_EQ(OP_DCOLUMN, scope.GetCode());
  scope.GetChilds()[0]->SetNode(Variable((int32_t)3));
  BCode code;
  Processor->Attach(&code);
  Processor->GenerateMethodAccess(signature, 0);
  EXPECT_EQ(ERR_MUST_BE_NAME, Error());
  // A scope with a bad part emits nothing at all, whereas the signature without a scope in the
  // next test leaves a BC_NOP. Code that looks at the last instruction after such a call has to
  // allow for both.
  EXPECT_EQ(0, code.GetCodeLen());
}

TEST_F(DescriptionTest, SignatureOfNoMethodIsError15) {
  Tree& signature = ParseSignature("m(int);");
  BCode code;
  Processor->Attach(&code);
  Processor->GenerateMethodAccess(signature, 1);
  EXPECT_EQ(ERR_SYNTAX_ERROR, Error());
  EXPECT_EQ(std::vector<uint32_t>{BC_NOP}, Opcodes(code));
}

TEST_F(DescriptionTest, InstructionsCarryTheLineOfTheirStatement) {
  // Lines count from 0, so the class on the second line of the text is expected at 1.
  ASSERT_TRUE(Compile("x = 1;\nclass C { x; };\ng = C::m(int);\nuclass C;\ndelete C::m(int);"));
  ASSERT_EQ(0, Error());
  struct Case {
    uint32_t Opcode;
    int32_t Line;
  };
  const Case cases[] = {{BC_DEFCLASS, 1}, {BC_LDMETHOD, 2}, {BC_UNDEFCLASS, 3}, {BC_METHDELETE, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(GetOpcodeName(c.Opcode));
    EXPECT_EQ(c.Line, Code.GetDebug(Find(c.Opcode).Index));
  }
}

// ------------------------------------------------------------------- deletion

TEST_F(DescriptionTest, DeletingAMethodSharesTheLoadingConstant) {
  ASSERT_TRUE(Compile("g = C::m(int); delete C::m(int);"));
  ASSERT_EQ(0, Error());
  const Instruction load = Find(BC_LDMETHOD);
  const Instruction deletion = Find(BC_METHDELETE);
  // The operand is a constant index, so equal operands together with a single constant show that
  // the second description was recognised as the same and not stored again.
  EXPECT_EQ(load.Operand, deletion.Operand);
  EXPECT_EQ(1, Code.GetNumbConst());
}

TEST_F(DescriptionTest, DeletionForms) {
  struct Case {
    const char* Text;
    uint32_t Opcode;
    const char* Operand;  // the name whose ID is the operand; null: 0
  };
  // These forms need no description: the operand is the name's ID, the class ID, or 0 for "self".
  // Deleting an ordinary method works through a constant and is tested above.
  const Case cases[] = {
      {"delete x;", BC_VARDELETE, "x"},
      {"delete self;", BC_THISDELETE, nullptr},
      {"delete C::~C(void);", BC_DESTRDELETE, "C"},
      {"delete C::C(copy);", BC_CPYCNSTRDEL, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Code.Clear();
    ASSERT_TRUE(Compile(c.Text));
    ASSERT_EQ(0, Error());
    const Instruction one = Find(c.Opcode);
    EXPECT_EQ(c.Operand ? ID(c.Operand) : 0, one.Operand);
  }
}

TEST_F(DescriptionTest, DeletingWhatLoadsNothingLeavesEarlierCodeAlone) {
  // An earlier load of a method, then a deletion whose signature emits
  // nothing (its "::" joins no two names).
  Tree& signature = ParseSignature("C::m(int);");
  // The method part of the scope becomes a number, so generating the signature fails before it
  // emits an instruction.
  signature.GetChilds()[0]->GetChilds()[1]->SetNode(Variable((int32_t)3));
  Tree deletion;
  deletion.SetNode(CMD_DELETE);
  // The delete node gets a new node made from the signature, so it does not share the one that
  // belongs to Root.
  deletion.Add(new Tree(signature, &deletion));
  BCode code;
  // This load stands where a deletion would look for the one it has just generated. Rewriting the
  // last instruction without checking that the signature had emitted it would turn this earlier
  // load into a BC_METHDELETE.
  code.AddCode(BC_LDMETHOD, 0, 0);
  Processor->Attach(&code);
  Processor->GenerateDELETE(deletion);
  EXPECT_EQ(ERR_MUST_BE_NAME, Error());
  // The earlier load is unchanged, and the failed deletion adds only a BC_NOP.
  EXPECT_EQ((std::vector<uint32_t>{BC_LDMETHOD, BC_NOP}), Opcodes(code));
}

// ------------------------------------------------- events, handlers, removal

TEST_F(DescriptionTest, EventHandlerAndClassRemoval) {
  struct Case {
    const char* Text;
    uint32_t Opcode;
    const char* First;   // second item's word: a name, or null for 0
    const char* Second;  // second item's operand (or the operand of one-item forms)
  };
  const Case cases[] = {
      {"event 5, C::m;", BC_EVENT, "C", "m"},
      {"handler 7, f", BC_GLOBALHANDLER, nullptr, "f"},
      {"handler 7, C::m", BC_GLOBALHANDLER, "C", "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Code.Clear();
    ASSERT_TRUE(Compile(c.Text));
    ASSERT_EQ(0, Error());
    const std::vector<Instruction> listing = Listing(Code);
    ASSERT_GE(listing.size(), 2u);
    // The number goes into the accumulator just before.
    EXPECT_EQ((uint32_t)BC_LDCONST, listing[0].Code);
    EXPECT_EQ(c.Opcode, listing[1].Code);
    // The second item carries the class ID in its word and the method or function ID in its
    // operand. A handler that is a plain function has no class, so its word is 0.
    EXPECT_EQ(c.First ? ID(c.First) : 0, listing[1].First);
    EXPECT_EQ(ID(c.Second), listing[1].Second);
  }
  Code.Clear();
  ASSERT_TRUE(Compile("uclass C;"));
  // Removing a class takes a single item with the class ID as its operand.
  EXPECT_EQ(ID("C"), Find(BC_UNDEFCLASS).Operand);
}

TEST_F(DescriptionTest, EventOrHandlerWithoutMethodIsError15) {
  for (const char* text : {"event 5, m;", "handler 7, 3"}) {
    SCOPED_TRACE(text);
    Code.Clear();
    // Compile reads any pending error as a parse failure, so the error of the first text has to be
    // cleared before the second.
    Processor->ClearErrorStatus();
    // Both texts parse; generation rejects an event target without a class and a number in place
    // of a handler. The result is not checked because Compile records a parse failure itself.
    Compile(text);
    EXPECT_EQ(ERR_SYNTAX_ERROR, Error());
  }
}

// ------------------------------------------------------------------- printing

TEST_F(DescriptionTest, PrintParamsOfWords) {
  struct Case {
    std::vector<unsigned short> Words;
    std::vector<char> Refer;  // empty: no refer bytes
    const char* Text;
  };
  const unsigned short vector = ID("Vector");
  const unsigned short point = ID("Point");
  // The refer bytes go by parameter, not by word: in the case with two of them, the 2 covers the
  // three words 4096, 4096, 8 and the 1 covers 2048 with its class ID. Without refer bytes no
  // parameter is marked "refer".
  const Case cases[] = {
      {{8, 2048, vector, 0x4000}, {1, 2, 1}, "int, refer object Vector, ..."},
      {{}, {}, "void"},
      {{0x4000}, {4}, "refer ..."},
      {{8, 16}, {}, "int, float"},
      {{4096, 4096, 8, 2048, point}, {2, 1}, "refer pointer pointer int, object Point"},
      {{0, 1, 4, 32, 60, 64, 128, 256, 448}, {}, "empty, boolean, char, double, number, sfunc, rfunc, cfunc, func"},
      {{512, 1024, 0x9FFF}, {}, "object String, object Vector, any"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Buffer out;
    // The cases are const while PrintParams takes pointers to non-const data, so it works on
    // copies.
    std::vector<unsigned short> words = c.Words;
    std::vector<char> refer = c.Refer;
    // data() of an empty vector need not be null, so null is passed explicitly.
    Processor->PrintParams(words.empty() ? nullptr : words.data(), (int32_t)words.size(),
                     refer.empty() ? nullptr : refer.data(), out);
    EXPECT_STREQ(c.Text, out.GetData());
    EXPECT_EQ(0, Error());
  }
  unsigned short word = 8;
  Buffer none;
  // A count of 0 gives "void" even though the pointer leads to a valid word.
  Processor->PrintParams(&word, 0, nullptr, none);
  EXPECT_STREQ("void", none.GetData());
}

TEST_F(DescriptionTest, WordWithoutTextIsInternalError2AndPrintingGoesOn) {
  struct Case {
    std::vector<unsigned short> Words;
    const char* Text;
  };
  // A word without a text leaves its place empty but keeps the separator, so 8, 8192, 16 prints
  // "int, , float" and the positions of the others can still be read.
  const Case cases[] = {
      {{8, 8192, 16}, "int, , float"},
      {{8, 7}, "int, "},
      // Object and pointer words cut off before the word they qualify.
      {{8, 2048}, "int, "},
      {{4096}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Processor->ClearErrorStatus();
    Buffer out;
    std::vector<unsigned short> words = c.Words;
    Processor->PrintParams(words.data(), (int32_t)words.size(), nullptr, out);
    EXPECT_STREQ(c.Text, out.GetData());
    EXPECT_EQ(ERR_INNER_ERROR, Error());
    const std::string line = LastLine();
    // The message is compared literally, including its number, which differs from the one expected
    // for registers at the end of the file.
    EXPECT_NE(std::string::npos, line.find("CPP File: CODGEN, Line: 1967")) << line;
  }
}

TEST_F(DescriptionTest, PrintParamItemAdvancesPastTheWordsItUses) {
  // The 1 is a class ID here and not the word for boolean, because it follows 2048.
  unsigned short words[] = {4096, 2048, 1, 8};
  int32_t index = 0;
  Buffer out;
  Processor->PrintParamItem(out, words, index, 4);
  EXPECT_STREQ("pointer object Vector", out.GetData());
  // The index stops on the last word used, the class ID at 2, and not on the next parameter. A
  // loop over parameters has to add its own step to reach the 8 at index 3.
  EXPECT_EQ(2, index);
}

// The arguments' types, with an instance of a script class from the value
// model's test double.
class ArgumentPrintTest : public DescriptionTest {
 protected:
  void SetUp() override {
    DescriptionTest::SetUp();
    // The services go in after the base fixture is set up and come out before it is torn down, so
    // they are installed only while the rest of the fixture is in place.
    Services.Install();
  }
  void TearDown() override {
    Services.Uninstall();
    DescriptionTest::TearDown();
  }
  TestServices Services;
};

TEST_F(ArgumentPrintTest, PrintParamsOfRegisters) {
  const uint16_t point = ID("Point");
  VarClass* cls = Services.AddClass(point, "Point");
  ASSERT_NE(nullptr, cls);
  Variable instance(*cls, nullptr, 0);
  ASSERT_EQ(ZV_OBJECT, instance.GetType());
  Variable reference;
  // A ZV_REFER value leads to the instance's object, and it prints as that object's class, with no
  // "pointer" or "refer" in front.
  reference.Init(ZV_REFER, instance.GetObject());
  Variable number((int32_t)5);
  VarRegister args[2] = {VarRegister(number), VarRegister(&reference)};
  Buffer out;
  Processor->PrintParams(args, 2, out);
  EXPECT_STREQ("int, object Point", out.GetData());
  EXPECT_EQ(0, Error());
}

TEST_F(ArgumentPrintTest, TypeOfEachValue) {
  const uint16_t point = ID("Point");
  VarClass* cls = Services.AddClass(point, "Point");
  Variable instance(*cls, nullptr, 0);
  Variable vector(ZV_VECTOR, 2);
  Variable pointer;
  // Assigning an address makes a pointer value. It prints as "pointer" followed by the type of its
  // target, so the targets are declared first and outlive the table.
  pointer = &vector;
  Variable pointerToInstance;
  pointerToInstance = &instance;
  struct Case {
    Variable Value;
    const char* Text;
  };
  // The printed type comes from the value itself, so a string, a Vector and a class instance all
  // appear as "object" with a class name, while numbers and script functions use the bare type
  // words.
  const Case cases[] = {
      {Variable(), "empty"},
      {Variable((int32_t)3), "int"},
      {Variable('a'), "char"},
      {Variable(1.5f), "float"},
      {Variable(2.5), "double"},
      {Variable(ZV_STRING, "text"), "object String"},
      {Variable(ZV_SFUNC, "return 1;"), "sfunc"},
      {vector, "object Vector"},
      {instance, "object Point"},
      {pointer, "pointer object Vector"},
      {pointerToInstance, "pointer object Point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Buffer out;
    Processor->PrintParamItem(out, c.Value);
    EXPECT_STREQ(c.Text, out.GetData());
    EXPECT_EQ(0, Error());
  }
  Variable flag;
  // A boolean is set on an existing Variable, so it is checked apart from the table of constructed
  // values.
  flag.SetTrue();
  Buffer out;
  Processor->PrintParamItem(out, flag);
  EXPECT_STREQ("boolean", out.GetData());
}

TEST_F(ArgumentPrintTest, NoRegistersAndUnknownType) {
  Buffer none;
  Processor->PrintParams((VarRegister*)nullptr, 0, none);
  EXPECT_STREQ("void", none.GetData());

  // 60 stands for any number in parameter lists but is no value's type.
  Variable odd;
  odd.SetRaw(ZV_NUMBER, 0, 0);
  Variable number((int32_t)1);
  VarRegister args[2] = {VarRegister(&odd), VarRegister(&number)};
  Buffer out;
  Processor->PrintParams(args, 2, out);
  // The made-up type is taken back before any check, so the destructor of odd does not meet a type
  // that no value has.
  odd.SetEmptyType();
  // The unknown type prints as nothing, but the separator and the register after it still appear.
  EXPECT_STREQ(", int", out.GetData());
  EXPECT_EQ(ERR_INNER_ERROR, Error());
  const std::string line = LastLine();
  EXPECT_NE(std::string::npos, line.find("CPP File: CODGEN, Line: 2038")) << line;
}

}  // namespace
