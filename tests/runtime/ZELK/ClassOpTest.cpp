// Class, method, global and deletion handlers and the engine's run-time
// definitions: class descriptions with their errors (28, 59, 30/29), the
// in-place redefinition and its limits, method definition, loading and
// deletion with update mode, the destructor and copy-constructor slots,
// globals, deletion of the own object, class removal with live instances,
// the class change of an object, dereferencing names and the scoped-local
// look-up. Then the same area end to end, through Zelk scripts.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <windows.h>

#include <fstream>

#include <string>
#include <vector>

#include "BCODE.h"
#include "Engine.h"
#include "Func.h"
#include "Method.h"
#include "Owner.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// An engine for testing definition handlers without a script: the protected handlers become
// public, and errors and warnings are collected in Reports. The handlers take ready-made
// description values like those built by the fixture's helpers.
class DefEngine : public Engine {
 public:
  explicit DefEngine(ZVConnect* registry) : Engine(registry) {}
  void ErrorOutput(const char* text) override { Reports.push_back(text); }

  using Engine::_ByAddr;
  using Engine::_MethDelete;
  using Engine::Accumulator;
  using Engine::Cast;
  using Engine::DefineClass;
  using Engine::GetLocalIndex;
  using Engine::LdCopyConstr;
  using Engine::LdDestructor;
  using Engine::LoadMethod;
  using Engine::MakeGlobal;
  using Engine::MakeMethod;
  using Engine::MkDestructor;
  using Engine::ReDefineClass;
  using Engine::ThisDelete;
  using Engine::ThisObject;
  using Engine::UnDefClass;
  using Engine::VarDelete;

  // Nonzero lets a method, a destructor or a global be defined again without an error or a
  // warning.
  void SetUpdateMode(int flag) { RedefinitionFlag = flag; }
  // The pushed register owns a copy of the value; Cast takes its class name from such a register.
  void PushOwn(const Variable& value) {
    VarRegister reg(value);
    PushRegister(reg);
  }

  std::vector<std::string> Reports;
};

// Each test has its own registry and engine but no open frame, as definitions do not need one. The
// helpers build the description vectors that the handlers read by position.
class ClassOpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner::SetIniFileName((::testing::TempDir() + "classop_absent.ini").c_str());
    Registry = new ZVConnect;
    Processor = new DefEngine(Registry);
    ASSERT_TRUE(Processor->HasStack());
    // The depth of the untouched stack, to which Cast must return after popping its class name.
    Base = Processor->GetDepth();
  }
  void TearDown() override {
    Processor->ClearErrorStatus();
    // Some tests leave the accumulator pointing to a variable of their own, as the cast tests do.
    // Those variables are gone when the teardown runs, so the register is emptied before the
    // engine is deleted.
    Processor->Accumulator.Clear();
    delete Processor;
    delete Registry;
  }

  static uint16_t ID(const char* name) { return Token::GetNameID(name); }
  // Null when no class of that name is defined, which the tests use to check that a failed
  // definition or a removal left nothing behind.
  static VarClass* Class(const char* name) { return CodeGenerator::_GetClass(ID(name)); }

  // A class description: head (name, or name and parents), comment, fields,
  // and the class members when given.
  static Variable Description(std::vector<const char*> head, std::vector<const char*> fields = {},
                              std::vector<const char*> members = {}, const char* comment = "") {
    // The members take one further element, and only if there are some. Derived with parent Base,
    // field b and member shared gives four elements: the head vector, the comment, the ID of b and
    // a vector with the ID of shared.
    const int32_t count = 2 + (int32_t)fields.size() + (members.empty() ? 0 : 1);
    Variable description(ZV_VECTOR, count);
    Variable* parts = description.GetArray();
    // A class without parents has its plain name ID as head. With parents the head is a vector
    // whose first element is the class itself, followed by the parents in order.
    if (head.size() == 1) {
      parts[0] = (int32_t)ID(head[0]);
    } else {
      parts[0].Init(ZV_VECTOR, (int32_t)head.size());
      for (size_t i = 0; i < head.size(); i++) parts[0].GetArray()[i] = (int32_t)ID(head[i]);
    }
    parts[1] = comment;
    for (size_t i = 0; i < fields.size(); i++) parts[2 + i] = (int32_t)ID(fields[i]);
    // The class members are a vector in the last place, while each field is an int, so the two can
    // be told apart by type.
    if (!members.empty()) {
      Variable& list = parts[count - 1];
      list.Init(ZV_VECTOR, (int32_t)members.size());
      for (size_t i = 0; i < members.size(); i++) list.GetArray()[i] = (int32_t)ID(members[i]);
    }
    return description;
  }
  void Define(std::vector<const char*> head, std::vector<const char*> fields = {}) {
    Variable description = Description(head, fields);
    Processor->DefineClass(&description);
    // A failed check leaves this helper and not the test; the class name is printed so that the
    // cause can be found.
    ASSERT_EQ(0, Error()) << head[0];
  }
  // A method description: class, name, parameter words, refer list.
  static Variable MethodDescription(const char* cls, const char* name, std::vector<unsigned short> words) {
    Variable description(ZV_VECTOR, 4);
    Variable* parts = description.GetArray();
    parts[0] = (int32_t)ID(cls);
    parts[1] = (int32_t)ID(name);
    // Two bytes are reserved for each parameter word. The length is given outright because the
    // bytes may contain zeros, at which an ordinary text would end.
    parts[2].Init(ZV_STRING, (int32_t)(2 * words.size()));
    // The words are stored low byte first: 0x0102 would become the bytes 02 and 01.
    for (size_t i = 0; i < words.size(); i++) {
      parts[2].GetData()[2 * i] = (char)(words[i] & 0xFF);
      parts[2].GetData()[2 * i + 1] = (char)(words[i] >> 8);
    }
    // One transfer mark per parameter, each saying that it is passed by value, so this text and
    // the word list always describe the same number of parameters.
    parts[3].Init(ZV_STRING, std::string(words.size(), (char)kTransferValue).c_str());
    return description;
  }
  // The class keeps inherited fields in the same list, ahead of its own, so Derived with field b
  // and a parent with field a gives a, b.
  static std::vector<std::string> OwnFields(VarClass* cls) {
    std::vector<std::string> names;
    for (uint16_t i = 0; i < cls->GetNumbFields(); i++) names.push_back(Token::GetIDName(cls->GetFieldName(i)->GetName()));
    return names;
  }
  // The code is read only while an error status is set; otherwise the answer is 0.
  uint16_t Error() const { return Processor->GetErrorStatus() ? Processor->GetLastError() : 0; }
  std::string Detail() const { return Processor->GetErrorEx(); }
  // Counts reports instead of answering yes or no, so a test can see that a repeated action added
  // no second warning.
  int Warnings(const char* text) const {
    int count = 0;
    for (const std::string& line : Processor->Reports)
      if (line.find("WARNING") != std::string::npos && line.find(text) != std::string::npos) count++;
    return count;
  }

  ZVConnect* Registry = nullptr;
  DefEngine* Processor = nullptr;
  int32_t Base = 0;
};

// ---------------------------------------------------------------- class definitions

TEST_F(ClassOpTest, DefineBuildsTheClassWithInheritedFields) {
  Define({"Base"}, {"a"});
  // All four parts of a description are used at once: a parent, a field, a class member and a
  // comment, each checked on the finished class below.
  Variable description = Description({"Derived", "Base"}, {"b"}, {"shared"}, "a comment");
  Processor->DefineClass(&description);
  ASSERT_EQ(0, Error());
  VarClass* derived = Class("Derived");
  ASSERT_NE(nullptr, derived);
  EXPECT_EQ(Class("Base"), derived->GetParent(0));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), OwnFields(derived));
  EXPECT_NE(nullptr, derived->GetClassMember(ID("shared")));
  EXPECT_STREQ("a comment", derived->GetComment());
}

// Each row has a single fault. Taken is defined first, so the eleven parents exist and only their
// number is wrong, and Orphan fails on its parent alone.
TEST_F(ClassOpTest, DefinitionErrors) {
  Define({"Taken"});
  struct Case {
    const char* what;
    Variable description;
    uint16_t error;
    const char* detail;
  };
  // The class name comes first in this list, so the finished head has twelve entries for eleven
  // parents.
  std::vector<const char*> eleven = {"Many"};
  for (int i = 0; i < 11; i++) eleven.push_back("Taken");
  const Case cases[] = {
      {"defined twice", Description({"Taken"}), ERR_CLASS_REDEFINITION, "Taken"},
      {"eleven parents", Description(eleven), ERR_TOO_MANY_PARENTS, ""},
      {"unknown parent", Description({"Orphan", "Missing"}), ERR_UNDEFINED_CLASS, "Missing"},
  };
  for (const Case& c : cases) {
    // The handler takes a pointer to a value it may change, and the rows are constant, so each run
    // works on a copy.
    Variable description = c.description;
    Processor->DefineClass(&description);
    EXPECT_EQ(c.error, Error()) << c.what;
    EXPECT_EQ(c.detail, Detail()) << c.what;
    Processor->ClearErrorStatus();
  }
  // A definition that fails on its parents must not leave a half-built class under the new name.
  EXPECT_EQ(nullptr, Class("Many"));
  EXPECT_EQ(nullptr, Class("Orphan"));
}

// Redefining is therefore also a way to define: a class that does not exist yet is no error here.
TEST_F(ClassOpTest, RedefinitionOfAMissingClassDefinesIt) {
  Variable description = Description({"Fresh"}, {"x"});
  Processor->ReDefineClass(&description);
  EXPECT_EQ(0, Error());
  ASSERT_NE(nullptr, Class("Fresh"));
}

// Equal fields in equal order let the class be changed in place. The address stays the same, so
// pointers to the class held elsewhere remain good, and the comment is still brought up to date.
TEST_F(ClassOpTest, RedefinitionWithTheSameLayoutKeepsTheClass) {
  Define({"Stay"}, {"x", "y"});
  VarClass* before = Class("Stay");
  Variable description = Description({"Stay"}, {"x", "y"}, {}, "new words");
  Processor->ReDefineClass(&description);
  EXPECT_EQ(0, Error());
  EXPECT_EQ(before, Class("Stay"));
  EXPECT_STREQ("new words", before->GetComment());
}

// The rows build on each other: x, y is first shortened to x, then becomes y, x, then x, y, z.
// They cover a field removed, an order changed and a field added. The class is looked up again
// each time, since a new layout need not keep the address.
TEST_F(ClassOpTest, RedefinitionTakesTheNewLayout) {
  Define({"Stay"}, {"x", "y"});
  const std::vector<std::vector<const char*>> changes = {{"x"}, {"y", "x"}, {"x", "y", "z"}};
  for (const auto& fields : changes) {
    Variable description = Description({"Stay"}, fields);
    Processor->ReDefineClass(&description);
    EXPECT_EQ(0, Error());
    std::vector<std::string> expected(fields.begin(), fields.end());
    EXPECT_EQ(expected, OwnFields(Class("Stay")));
    Processor->ClearErrorStatus();
  }
}

// The number of parents is checked before the old class is touched: after the error Multi still
// has the one parent it was defined with.
TEST_F(ClassOpTest, RedefinitionWithElevenParentsReportsError59) {
  Define({"Base"});
  Define({"Multi", "Base"});
  std::vector<const char*> eleven = {"Multi"};
  for (int i = 0; i < 11; i++) eleven.push_back("Base");
  Variable description = Description(eleven);
  Processor->ReDefineClass(&description);
  EXPECT_EQ(ERR_TOO_MANY_PARENTS, Error());
  EXPECT_EQ(1, Class("Multi")->GetNumberParents());
}

// The name of the built-in class is the error's detail, as for an ordinary second definition.
TEST_F(ClassOpTest, BuiltInClassesCannotBeRedefined) {
  Variable description = Description({"String"});
  Processor->ReDefineClass(&description);
  EXPECT_EQ(ERR_CLASS_REDEFINITION, Error());
  EXPECT_EQ("String", Detail());
}

// ---------------------------------------------------------------- methods

TEST_F(ClassOpTest, MakeMethodLeavesItsSlotForTheStore) {
  Define({"K"});
  Variable description = MethodDescription("K", "go", {ZV_INT});
  // The handler takes the elements of the description and not the vector, unlike _MethDelete,
  // which is given the vector itself.
  Processor->MakeMethod(description.GetArray());
  ASSERT_EQ(0, Error());
  Variable* body = Class("K")->GetMethod(ID("go"), std::vector<unsigned short>{ZV_INT}.data(), 1, nullptr);
  ASSERT_NE(nullptr, body);
  // The accumulator points to the empty body in the class's method table, so the store that
  // follows in a script writes the function straight into it.
  EXPECT_EQ(body, &Processor->Accumulator.GetVar());
  // The slot's address is also the key under which the method's full name is kept, which is how a
  // running body can be given its class and method name.
  FullName* name = Token::GetMethodName(body);
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(ID("go"), name->Name);
  EXPECT_EQ(ID("K"), name->ClassID);
}

// Outside update mode the second definition is refused with the method name as detail. In update
// mode the same slot is offered again, and it is empty, so the old body cannot be mistaken for the
// new one.
TEST_F(ClassOpTest, DefiningAMethodTwiceFailsExceptInUpdateMode) {
  Define({"K"});
  Variable description = MethodDescription("K", "go", {ZV_INT});
  Processor->MakeMethod(description.GetArray());
  Processor->Accumulator.GetVar() = (int32_t)1;  // the store of the body
  Processor->MakeMethod(description.GetArray());
  EXPECT_EQ(ERR_METHOD_REDEFINITION, Error());
  EXPECT_EQ("go", Detail());
  // Cleared so that the check after the third call sees the result of that call.
  Processor->ClearErrorStatus();

  Processor->SetUpdateMode(1);
  Processor->MakeMethod(description.GetArray());
  EXPECT_EQ(0, Error());
  EXPECT_EQ(ZV_EMPTY, Processor->Accumulator.GetVar().GetType());
}

// This handler treats a missing method as a warning, with no error status set, while a missing
// destructor or copy constructor is an error. The full signature is printed because methods may
// share a name.
TEST_F(ClassOpTest, LoadingAMissingMethodWarnsWithItsSignature) {
  Define({"K"});
  Variable description = MethodDescription("K", "go", {ZV_INT, ZV_STRING});
  Processor->LoadMethod(description.GetArray());
  EXPECT_EQ(0u, Processor->GetErrorStatus());
  EXPECT_EQ(1, Warnings("'K::go(int, object String)'"));
}

// The signature is empty, as for a method without parameters. The second deletion finds nothing
// and is accepted in silence.
TEST_F(ClassOpTest, DeletingAMethodForgetsItAndAMissingOneIsNoError) {
  Define({"K"});
  Variable description = MethodDescription("K", "go", {});
  Processor->MakeMethod(description.GetArray());
  // Kept as a key for the name look-up. After the deletion the address must not be read through,
  // and the test does not do so.
  Variable* body = &Processor->Accumulator.GetVar();
  // The accumulator still points to the slot that is about to disappear, so it is emptied first.
  Processor->Accumulator.Clear();
  Processor->_MethDelete(&description);
  EXPECT_EQ(0, Error());
  EXPECT_EQ(nullptr, Token::GetMethodName(body));
  EXPECT_EQ(0, Class("K")->HasMethod(ID("go")));
  Processor->_MethDelete(&description);
  EXPECT_EQ(0, Error());
}

// A method description has four elements: class, name, parameter words and transfer marks. Three
// are refused before the contents are looked at.
TEST_F(ClassOpTest, DeletingWithAMalformedDescriptionIsAnInternalError) {
  Variable description(ZV_VECTOR, 3);
  Processor->_MethDelete(&description);
  EXPECT_EQ(ERR_INNER_ERROR, Error());
}

// ---------------------------------------------------------------- destructors and copy constructors

TEST_F(ClassOpTest, DestructorSlotIsMadeOnceOutsideUpdateMode) {
  Define({"K"});
  // The class has one destructor slot and needs no signature to find it, so the class ID is
  // enough. As with a method, the accumulator is left pointing to the slot for the store.
  Processor->MkDestructor(ID("K"));
  ASSERT_EQ(0, Error());
  Variable* slot = Class("K")->GetDestructor();
  ASSERT_NE(nullptr, slot);
  EXPECT_EQ(slot, &Processor->Accumulator.GetVar());
  *slot = (int32_t)1;

  // The slot is filled by now, so a second definition is an error that names the destructor in the
  // form used in a script.
  Processor->MkDestructor(ID("K"));
  EXPECT_EQ(ERR_METHOD_REDEFINITION, Error());
  EXPECT_EQ("K::~K(void)", Detail());
  Processor->ClearErrorStatus();

  Processor->SetUpdateMode(1);
  Processor->MkDestructor(ID("K"));
  EXPECT_EQ(0, Error());
  // Read through the pointer taken at the start: update mode reuses the slot and empties it
  // instead of making another one.
  EXPECT_EQ(ZV_EMPTY, slot->GetType());
}

// The two slots are told apart by the detail text. The error of the first load is cleared so that
// the second check cannot pass on it.
TEST_F(ClassOpTest, LoadingAMissingSlotNamesIt) {
  Define({"K"});
  Processor->LdDestructor(ID("K"));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, Error());
  EXPECT_EQ("K::~K(void)", Detail());
  Processor->ClearErrorStatus();
  Processor->LdCopyConstr(ID("K"));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, Error());
  EXPECT_EQ("K::K(copy)", Detail());
}

// ---------------------------------------------------------------- globals and the own object

TEST_F(ClassOpTest, DeclaringAGlobalTwiceWarnsOnceAndKeepsItsValue) {
  // A new global starts empty; the next line gives it the 5 that a second declaration must not
  // wipe out.
  Processor->MakeGlobal(ID("counter"));
  *Engine::Globals.Look(ID("counter")) = (int32_t)5;
  Processor->MakeGlobal(ID("counter"));
  EXPECT_EQ(0u, Processor->GetErrorStatus());
  EXPECT_EQ(1, Warnings("'counter'"));
  EXPECT_EQ(5, Engine::Globals.Look(ID("counter"))->GetLong());
  Processor->SetUpdateMode(1);
  Processor->MakeGlobal(ID("counter"));
  // The count is still 1, so the declaration in update mode added no warning.
  EXPECT_EQ(1, Warnings("'counter'"));

  // Deleting the global twice is no error. It also matters for other tests, since the table of
  // globals is a static member and is not tied to this engine.
  Processor->VarDelete(ID("counter"));
  EXPECT_EQ(nullptr, Engine::Globals.Look(ID("counter")));
  Processor->VarDelete(ID("counter"));
  EXPECT_EQ(0, Error());
}

// No method is running, so there is no own object that could be deleted.
TEST_F(ClassOpTest, DeletingTheOwnObjectOutsideAMethodIsError23) {
  Processor->ThisDelete();
  EXPECT_EQ(ERR_MUST_BE_METHOD, Error());
}

// When the own object is the value of a global, deleting it takes away the global as well and does
// not just leave it empty.
TEST_F(ClassOpTest, DeletingTheOwnObjectHeldByAGlobalRemovesTheGlobal) {
  Define({"K"});
  Processor->MakeGlobal(ID("holder"));
  Variable* holder = Engine::Globals.Look(ID("holder"));
  holder->Init(*Class("K"), nullptr, 0);
  // Plays the part of a method call on the object held by the global. It is set back to null right
  // after the deletion, because the object it pointed to no longer exists.
  Processor->ThisObject = holder->GetObject();
  Processor->ThisDelete();
  Processor->ThisObject = nullptr;
  EXPECT_EQ(0, Error());
  EXPECT_EQ(nullptr, Engine::Globals.Look(ID("holder")));
}

// ---------------------------------------------------------------- class removal

TEST_F(ClassOpTest, RemovingAClassClearsItsInstancesAndForgetsIt) {
  // The instance is held by a variable of the test and has a filled field, so the removal has
  // something to clear outside the engine's own tables.
  Define({"Gone"}, {"f"});
  Variable instance(*Class("Gone"), nullptr, 0);
  instance(ID("f")) = "field";
  Processor->UnDefClass(ID("Gone"));
  EXPECT_EQ(0, Error());
  EXPECT_EQ(nullptr, Class("Gone"));
  // Cleared, and released with the last reference to it: the value that
  // held it is empty.
  EXPECT_EQ(ZV_EMPTY, instance.GetType());
  // The second removal shows that the name is really forgotten: the class is now unknown, and the
  // detail names it.
  Processor->UnDefClass(ID("Gone"));
  EXPECT_EQ(ERR_UNDEFINED_CLASS, Error());
  EXPECT_EQ("Gone", Detail());
}

// The error is the one for redefinition, and each class must still be found afterwards. Clearing
// the status at the end of the loop keeps one name's result from standing in for the next.
TEST_F(ClassOpTest, BuiltInClassesCannotBeRemoved) {
  for (const char* name : {"Vector", "String", "Function", "Number", "Pointer", "Dump", "SFunction"}) {
    Processor->UnDefClass(ID(name));
    EXPECT_EQ(ERR_CLASS_REDEFINITION, Error()) << name;
    EXPECT_EQ(name, Detail());
    EXPECT_NE(nullptr, Class(name)) << name;
    Processor->ClearErrorStatus();
  }
}

// Removing a parent does not remove the classes derived from it. Leaf stays defined and simply
// loses the link, which would otherwise lead to a deleted class.
TEST_F(ClassOpTest, RemovingABaseClassDetachesItsChildren) {
  Define({"Root"});
  Define({"Leaf", "Root"});
  Processor->UnDefClass(ID("Root"));
  EXPECT_EQ(0, Error());
  EXPECT_EQ(nullptr, Class("Root"));
  ASSERT_NE(nullptr, Class("Leaf"));
  EXPECT_EQ(0, Class("Leaf")->GetNumberParents());
}

// ---------------------------------------------------------------- cast

TEST_F(ClassOpTest, CastChangesTheClassAndPopsTheName) {
  Define({"From"}, {"x"});
  Define({"To"}, {"x", "y"});
  // One object goes through all rows, so their order matters: it stays From, becomes To, and is
  // still To after the failed cast to an unknown class.
  Variable object(*Class("From"), nullptr, 0);
  object(ID("x")) = (int32_t)3;
  struct Case {
    const char* what;
    const char* target;
    uint16_t error;
    uint16_t classAfter;
  };
  const Case cases[] = {
      {"to its own class", "From", 0, ID("From")},
      {"to another class", "To", 0, ID("To")},
      {"to an unknown class", "Nowhere", ERR_UNDEFINED_CLASS, ID("To")},
  };
  for (const Case& c : cases) {
    // The object is given as a place in the accumulator and the class name lies on the stack. The
    // name is popped in all three rows, the failing one included.
    Processor->Accumulator.PointTo(&object);
    Processor->PushOwn(Variable(ZV_STRING, c.target));
    Processor->Cast();
    EXPECT_EQ(c.error, Error()) << c.what;
    EXPECT_EQ(c.classAfter, object.GetClassID()) << c.what;
    EXPECT_EQ(Base, Processor->GetDepth()) << c.what;
    Processor->ClearErrorStatus();
  }
  // The field x exists in both classes, and its value 3 is carried over to the new layout.
  EXPECT_EQ(3, object(ID("x")).GetLong());
}

// Cast changes a variable in place. A variable holding an int fails because it is no instance, and
// a temporary fails earlier because there is no variable to change. Both times the class name is
// popped, so the depth is back at Base.
TEST_F(ClassOpTest, CastNeedsAVariableHoldingAnInstance) {
  Define({"To"});
  Variable number((int32_t)1);
  Processor->Accumulator.PointTo(&number);
  Processor->PushOwn(Variable(ZV_STRING, "To"));
  Processor->Cast();
  EXPECT_EQ(ERR_NON_CUSTOM_OBJECT, Error());
  Processor->ClearErrorStatus();

  Processor->Accumulator.GetTemp() = (int32_t)1;
  Processor->PushOwn(Variable(ZV_STRING, "To"));
  Processor->Cast();
  EXPECT_EQ(ERR_MUST_BE_LVALUE, Error());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// ---------------------------------------------------------------- names

TEST_F(ClassOpTest, DereferencingTextFindsGlobalsAndClassMembers) {
  // Both names are defined before the table is built, because the rows store the addresses at
  // which the look-up must end.
  Processor->MakeGlobal(ID("target"));
  Variable description = Description({"Holder"}, {}, {"member"});
  Processor->DefineClass(&description);
  struct Case {
    const char* text;
    Variable* place;  // null: an error
    uint16_t error;
  };
  const Case cases[] = {
      {"target", Engine::Globals.Look(ID("target")), 0},
      {" target ", Engine::Globals.Look(ID("target")), 0},
      {"Holder::member", Class("Holder")->GetClassMember(ID("member")), 0},
      {"nothing", nullptr, ERR_UNKNOWN_VARIABLE},
      {"Holder::none", nullptr, ERR_UNKNOWN_VARIABLE},
      {"1 + 2", nullptr, ERR_SYNTAX_ERROR},
      // A signature goes to the function finder.
      {"target(int)", Engine::Globals.Look(ID("target")), 0},
      {"f(int)", nullptr, ERR_UNKNOWN_VARIABLE},
  };
  for (const Case& c : cases) {
    // An empty accumulator before each row makes sure that a place found for the row before cannot
    // pass as this row's result.
    Processor->Accumulator.Clear();
    Variable text(ZV_STRING, c.text);
    Processor->_ByAddr(&text);
    EXPECT_EQ(c.error, Error()) << c.text;
    if (c.place) {
      // The result is the variable itself and not a copy, so a script can assign through the name.
      EXPECT_EQ(VarRegister::kPlace, Processor->Accumulator.GetType()) << c.text;
      EXPECT_EQ(c.place, &Processor->Accumulator.GetVar()) << c.text;
    } else if (c.error != ERR_SYNTAX_ERROR) {
      // The detail is the text as it was given, with its qualifier or signature. Syntax errors are
      // left out here because their detail comes from the parser.
      EXPECT_EQ(c.text, Detail()) << c.text;
    }
    Processor->ClearErrorStatus();
  }
  // A text that does not parse ends the look-up with the parser's error.
  Processor->Accumulator.Clear();
  Variable broken(ZV_STRING, "1 + ");
  Processor->_ByAddr(&broken);
  EXPECT_NE(0, Error());
  Processor->ClearErrorStatus();
  // A value that is neither a pointer nor text cannot be dereferenced and has an error of its own.
  Variable number((int32_t)4);
  Processor->_ByAddr(&number);
  EXPECT_EQ(ERR_MUST_BE_POINTER, Error());
}

// The same name may be declared in several blocks, so a scoped look-up writes it as name@block.
// The answer is the position in the list: i in block 0 is 0, i in block 2 is 1, j in block 12 is
// 2. Both parts are needed and must match exactly; otherwise the answer is -1.
TEST_F(ClassOpTest, ScopedLocalsAreFoundByNameAndBlock) {
  VarList locals;
  locals.AddName(ID("i"), 0);
  locals.AddName(ID("i"), 2);
  locals.AddName(ID("j"), 12);
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {{"i@2", 1}, {"i@0", 0}, {"j@12", 2}, {"j@3", -1}, {"i", -1}, {"i@", -1}, {"@2", -1}};
  for (const Case& c : cases) EXPECT_EQ(c.index, Processor->GetLocalIndex(ID(c.name), locals)) << c.name;
}

// ---------------------------------------------------------------- names of a call level

// A debugger's evaluation on the level of the calling script function: a
// native function dereferences the name it is given with EvalLevel 0 (the
// level below its own call), leaving the result in the accumulator, which
// is its result register.
class LevelEngine : public ScriptEngine {
 public:
  explicit LevelEngine(ZVConnect* registry) : ScriptEngine(registry) {}
  static void Probe(VarRegister& result, VarRegister* args, int count, void* context) {
    // The context arrives as an untyped pointer to the Engine part. It has to be turned back into
    // that type before it is cast down, or the address could be wrong for the derived class.
    LevelEngine* engine = static_cast<LevelEngine*>(static_cast<Engine*>(context));
    // The level is selected for this one look-up and put back to -1, meaning none, before
    // returning. Otherwise the calling script's own names would go on being resolved on the wrong
    // level.
    engine->EvalLevel = 0;
    engine->_ByAddr(&args[0].GetVar());
    engine->EvalLevel = -1;
    if (engine->GetErrorStatus()) {
      // The error is swallowed on purpose, so an unknown name gives the text none and the script
      // runs on to its next trace.
      engine->ClearErrorStatus();
      result = "none";
    }
  }
  // Runs the text as code evaluated on the level of the calling script
  // function (level 1 seen from the evaluated code's own call).
  static void Evaluate(VarRegister& result, VarRegister* args, int count, void* context) {
    LevelEngine* engine = static_cast<LevelEngine*>(static_cast<Engine*>(context));
    // The text becomes a script function value, which is compiled and run in a call of its own.
    // That extra call is why the level is 1 here and 0 in Probe.
    Variable code(ZV_SFUNC, args[0].GetVar().GetData());
    engine->EvalLevel = 1;
    engine->RunZelkFunction(code, nullptr, 0);
    engine->EvalLevel = -1;
    // Evaluated code answers through its output and its effect on variables, so no value is handed
    // back.
    result.ClearVar();
  }
};

// Registers the two native functions as globals, so that the scripts below can call them like
// functions of their own.
class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner::SetIniFileName((::testing::TempDir() + "classop_level_absent.ini").c_str());
    Registry = new ZVConnect;
    E = new LevelEngine(Registry);
    unsigned short words[] = {kParamEllipsis};
    Variable probe(words, 1, (void*)&LevelEngine::Probe);
    // The entry must be inserted before Look can return its place. The function value is then
    // moved in, leaving the local variable without it.
    Engine::Globals.InsertWord(Token::GetNameID("probe"));
    Engine::Globals.Look(Token::GetNameID("probe"))->Move(probe);
    Variable evaluate(words, 1, (void*)&LevelEngine::Evaluate);
    Engine::Globals.InsertWord(Token::GetNameID("eval"));
    Engine::Globals.Look(Token::GetNameID("eval"))->Move(evaluate);
  }
  void TearDown() override {
    delete E;
    delete Registry;
  }
  ZVConnect* Registry = nullptr;
  LevelEngine* E = nullptr;
};

// The parameter a (10) hides the global a (99). b@1 names the b of the inner block, 30, while
// plain b after that block is the outer one, 20. g is no local and falls back to the global 7, and
// zz is found nowhere, so the result is none.
TEST_F(LevelTest, NamesResolveInTheSelectedLevelBeforeGlobals) {
  const char* source =
      "global a = 99; global g = 7;\n"
      "global f = <| param a; new b = 20; { new b = 30; trace probe(\"b@1\"), \" \"; }\n"
      "  trace probe(\"a\"), \" \", probe(\"b\"), \" \", probe(\"g\"), \" \", probe(\"zz\"); |>;\n"
      "f(10);";
  EXPECT_EQ(0, E->Run(source)) << E->Errors();
  EXPECT_EQ("30 10 20 7 none", E->Output());
}

// The evaluated text is not part of f, yet it prints f's own a and b, 10 and 20. Its assignment b
// = a + 1 writes 11 into the local of the running call, which the trace after eval shows.
TEST_F(LevelTest, EvaluatedCodeReadsAndWritesTheLevelsVariables) {
  const char* source =
      "global f = <| param a; new b = 20; eval(\"trace a, \\\" \\\", b; b = a + 1;\"); trace \" \", b; |>;\n"
      "f(10);";
  EXPECT_EQ(0, E->Run(source)) << E->Errors();
  EXPECT_EQ("10 20 11", E->Output());
}

// ---------------------------------------------------------------- end to end

class ClassScriptTest : public EndToEndTest {};

// Rows have the same form as in the control-flow tests: title, script, expected output and
// expected error.
TEST_P(ClassScriptTest, Runs) { RunCase(); }

// With an error in the last field, the output must stop where the script failed. In the spread
// row, V(1, 2) prints 12, then 10 + 1 + 2 gives 13 and 1 + 1 + 1 gives 3. In the cast row, Q39 is
// the new class name followed by x, kept as 3, and y, set to 9 by the conversion method.
const EndToEndCase kClassScripts[] = {
    {"multiple inheritance, constructor and qualified calls",
     "class A { a; }; class B { b; }; class C : A, B { c; };\n"
     "new C::C(int, int) = <| param x, y; self.a = x; self.b = y; |>;\n"
     "new A::who(void) = <| return \"A\"; |>;\n"
     "new B::who(void) = <| return \"B\"; |>;\n"
     "new C::sum(void) = <| return self.a + self.b; |>;\n"
     "new o = instance C(4, 5);\n"
     "trace o->sum(), \" \", o->A::who(), o->B::who(), \" \", typeof(o);",
     "9 AB C", 0},
    {"overloads chosen by argument type, inherited methods",
     "class Animal { name; }; class Pet : Animal { owner; };\n"
     "new Animal::speak(void) = <| trace \"generic \"; |>;\n"
     "new Pet::speak(void) = <| trace \"pet \"; |>;\n"
     "new Animal::describe(int) = <| param n; trace \"int \", n, \" \"; |>;\n"
     "new Animal::describe(object String) = <| param s; trace \"str \", s, \" \"; |>;\n"
     "new p = instance Pet();\n"
     "p->speak(); p->Animal::speak(); p->describe(3); p->describe(\"x\");",
     "pet generic int 3 str x ", 0},
    {"spread into a method and an instance, method named by text",
     "class V { a; b; };\n"
     "new V::V(int, int) = <| param x, y; self.a = x; self.b = y; |>;\n"
     "new V::add3(int, int, int) = <| param x, y, z; return x + y + z; |>;\n"
     "new args = << 1, 2 >>;\n"
     "new v = instance V([args]);\n"
     "new m = \"add3\";\n"
     "trace v.a, v.b, \" \", v->add3(10, [args]), \" \", v->*m(1, 1, 1);",
     "12 13 3", 0},
    {"a missing method is error 31",
     "class K { x; }; new k = instance K(); trace \"before \"; k->absent(1); trace \"after\";",
     "before ", ERR_METHOD_NOT_FOUND},
    {"destructor, deletion of the own object and of a global",
     "class K { v; };\n"
     "new K::~K(void) = <| trace \"bye \"; |>;\n"
     "new K::kill(void) = <| delete self; |>;\n"
     "global x = instance K();\n"
     "x->kill(); trace \"after \";\n"
     "global g = 5; delete g; global g; trace g, \" \";\n"
     "new y = instance K(); y = 0; trace \"end\";",
     "bye after EMPTY bye end", 0},
    {"a deleted global is unknown to the frame that used it",
     "global g = 1; trace g, \" \"; delete g; trace g;", "1 ", ERR_UNKNOWN_VARIABLE},
    {"a deleted method is missing",
     "class K { v; }; new K::m(void) = <| trace \"m \"; |>;\n"
     "new k = instance K(); k->m(); delete K::m(void); k->m();",
     "m ", ERR_METHOD_NOT_FOUND},
    {"events run through simulate; an unknown number only warns",
     "class K { v; }; new K::ping(int) = <| param n; trace \"ping \", n, \" \"; |>;\n"
     "new y = instance K(); event 7, K::ping;\n"
     "simulate(7, y)(42); simulate(8, y)(); trace \"on\";",
     "ping 42 on", 0},
    {"cast runs the conversion method of the new class",
     "class P { x; }; class Q { x; y; };\n"
     "new Q::cast_from_P(void) = <| trace \"converted \"; self.y = 9; |>;\n"
     "new p = instance P(); p.x = 3; cast p to \"Q\";\n"
     "trace typeof(p), p.x, p.y;",
     "converted Q39", 0},
    {"removing a class clears its instances; its name is unknown afterwards",
     "class R { r; }; new R::~R(void) = <| trace \"dtor \"; |>;\n"
     "global keep = instance R(); new p = &keep; uclass R; trace typeof(*p), \" \";\n"
     "new again = instance R();",
     "dtor Dump ", ERR_UNDEFINED_CLASS},
    {"rclass with the same layout and with a new layout",
     "class Q { x; y; }; rclass Q { x; y; }; trace \"same \"; rclass Q { x; z; }; trace \"new\";",
     "same new", 0},
    {"a class defined twice",
     "class D { x; }; trace \"one \"; class D { x; };", "one ", ERR_CLASS_REDEFINITION},
    {"parest in a method: the extra arguments before the object",
     "class K { v; };\n"
     "new K::m(int, ...) = <| param a; parest r; trace a, \" \", r[0], r[1], \" \", typeof(self); |>;\n"
     "new k = instance K(); k->m(1, 2, 3);",
     "1 23 K", 0},
    {"a registered handler takes the error and the script goes on",
     "global onDiv = <| trace \"handled \"; |>; handler 10, onDiv;\n"
     "new z = 0; new q = 1 / z; trace \"goes on\";",
     "handled goes on", 0},
    {"the handler statement yields the previous handler",
     "global h1 = <| |>; global h2 = <| |>;\n"
     "new first = handler 75, h1; new second = handler 75, h2;\n"
     "trace typeof(first), \" \", second;",
     "empty h1", 0},
};

// The prefix may be the same as for other suites, because the suite name is part of the full test
// name.
INSTANTIATE_TEST_SUITE_P(Scripts, ClassScriptTest, ::testing::ValuesIn(kClassScripts));

// The class records where it was defined: the running function's file and
// the line of the defining instruction (lines count from 0).
TEST_F(ScriptTest, ClassDefinitionRecordsItsFileAndLine) {
  // The process number keeps test processes that run at the same time from writing to the same
  // file.
  const std::string path = ::testing::TempDir() + "classop_origin_" + std::to_string(GetCurrentProcessId()) + ".zk";
  {
    // The inner block ends the life of the stream, so the text is written out and the file closed
    // before the engine opens it.
    std::ofstream out(path);
    out << "trace 1;\n\nclass Placed { x; };\n";
  }
  EXPECT_EQ(0, E->RunFile(path.c_str())) << E->Errors();
  VarClass* cls = CodeGenerator::_GetClass(Token::GetNameID("Placed"));
  ASSERT_NE(nullptr, cls);
  EXPECT_EQ(2, cls->GetLineNumb());
  ASSERT_NE(nullptr, cls->GetFileName());
  EXPECT_EQ(path, cls->GetFileName());
  remove(path.c_str());
}

}  // namespace
