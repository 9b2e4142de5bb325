// Script code run on behalf of objects, end to end: constructors with and
// without fitting arguments, destructors on release, on delete and at
// shut-down, copy constructors, operator methods, the conversion methods of
// the casts, and script error handlers with the retry they earn.
#include <gtest/gtest.h>

#include <string>

#include "ScriptHarness.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "ZelkError.h"

namespace {

// Runs short script texts through an engine and compares the printed output, the returned error
// code and the logged errors with what the language promises for objects. Clean demands code 0 and
// answers the output, while Failing only answers the code, so the caller compares it. The fixture
// tests share the engine E of their base class. The shut-down tests build and delete their own
// engine, because its destruction is what they observe. The last tests leave script text aside and
// call the value services from C++, checking that the value stack is back at depth 0 afterwards.
class ObjectCallTest : public ScriptTest {
 protected:
  // Runs the text and expects it to end without an error.
  std::string Clean(const char* text) {
    // Without this a second call in the same test would also answer what the first one printed.
    E->ClearOutput();
    int code = E->Run(text);
    // A non-fatal check, since the fatal form cannot be used in a function that returns a value;
    // the output is still answered after a failure.
    EXPECT_EQ(code, 0) << text << "\n" << E->Errors();
    return E->Output();
  }
  // Runs the text and answers the error code it ended with.
  int Failing(const char* text) {
    E->ClearOutput();
    // A text that ends normally answers 0 here, so a missing error shows up in the caller's
    // comparison.
    return E->Run(text);
  }
};

// ---------------------------------------------------------------- constructors

TEST_F(ObjectCallTest, ConstructorsTakeTheirArgumentsAndOverloadsAreChosenByThem) {
  // One int picks the first constructor and stores 5; two ints pick the second, which stores 2 * 3
  // = 6.
  EXPECT_EQ(Clean("class A { x; };"
                  "new A::A(int) = <| param v; .x = v; |>;"
                  "new A::A(int, int) = <| param v, w; .x = v * w; |>;"
                  "new a = instance A(5); new b = instance A(2, 3);"
                  "trace a.x, \" \", b.x;"),
            "5 6");
}

TEST_F(ObjectCallTest, AClassWithoutConstructorsIsBuiltSilentlyWithoutArguments) {
  EXPECT_EQ(Clean("class E { x; }; new e = instance E(); trace typeof(e);"), "E");
  EXPECT_EQ(E->Errors(), "");
}

TEST_F(ObjectCallTest, ArgumentsThatNoConstructorTakesAreError38) {
  EXPECT_EQ(Failing("class E { x; }; new e = instance E(1, \"s\");"), ERR_CONSTRUCTOR_ABSENT);
  // The message spells the call by the types of its arguments, and a text literal appears there as
  // an object of class String.
  EXPECT_NE(E->Errors().find("->ERROR: Error #38: 'E::E(int, object String)'"), std::string::npos) << E->Errors();
}

TEST_F(ObjectCallTest, NoArgumentsForAClassWithOnlyOtherConstructorsIsWarning38) {
  // Clean requires code 0 and the trace after the instance, so the missing constructor is only
  // logged and the object is built all the same.
  EXPECT_EQ(Clean("class F { x; }; new F::F(int) = <| |>; new f = instance F(); trace \"built\";"), "built");
  EXPECT_NE(E->Errors().find("->WARNING: Error #38: 'F::F(void)'"), std::string::npos) << E->Errors();
}

TEST_F(ObjectCallTest, ABaseReachedAlongTwoPathsIsConstructedOnce) {
  // U calls S, which calls R and prints \"RS\"; then T calls R a second time, which must do
  // nothing, so only \"T\" and \"U\" follow. A second construction of the base would give
  // \"RSRTU\".
  EXPECT_EQ(Clean("class R { }; new R::R(void) = <| trace \"R\"; |>;"
                  "class S : R { }; new S::S(void) = <| self->R(); trace \"S\"; |>;"
                  "class T : R { }; new T::T(void) = <| self->R(); trace \"T\"; |>;"
                  "class U : S, T { }; new U::U(void) = <| self->S(); self->T(); trace \"U\"; |>;"
                  "new u = instance U();"),
            "RSTU");
}

// ---------------------------------------------------------------- copy constructors

// The copied value reaches the copy constructor by reference: passed by
// value, it would need a copy of itself first, and so on without end.
TEST_F(ObjectCallTest, ACopyRunsTheCopyConstructorOnTheOriginal) {
  // The copy reads 1 from the original and stores 1 + 100 = 101, leaving a.x at 1. The count of 1
  // also shows that initialising a from a fresh instance runs no copy constructor.
  EXPECT_EQ(Clean("class D { x; }; global runs = 0;"
                  "new D::D(copy) = <| param s; runs += 1; .x = s.x + 100; |>;"
                  "new a = instance D(); a.x = 1; new b = a;"
                  "trace b.x, \" \", a.x, \" \", runs;"),
            "101 1 1");
}

// ---------------------------------------------------------------- destructors

TEST_F(ObjectCallTest, DestructorsRunOnReleaseAndOnDeleteAncestorsLast) {
  // Overwriting q with 0 releases its object and prints \"QP\", the derived class first; delete r
  // then does the same for a global object.
  EXPECT_EQ(Clean("class P { }; new P::~P(void) = <| trace \"P\"; |>;"
                  "class Q : P { }; new Q::~Q(void) = <| trace \"Q\"; |>;"
                  "new q = instance Q(); q = 0; trace \" \";"
                  "global r = instance Q(); delete r; trace \" end\";"),
            "QP QP end");
}

TEST_F(ObjectCallTest, AnErrorInsideADestructorDoesNotSurviveIt) {
  // The division by zero stops the destructor before \"never\", yet the surrounding script goes on
  // to \" after\" and ends with code 0.
  EXPECT_EQ(Clean("class V { }; new V::~V(void) = <| trace \"in\"; new z = 0; z = 1 / z; trace \"never\"; |>;"
                  "new v = instance V(); v = 0; trace \" after\";"),
            "in after");
  // The error is still logged, although it does not become the result of the run.
  EXPECT_NE(E->Errors().find("Error #10"), std::string::npos) << E->Errors();
}

TEST_F(ObjectCallTest, ADestructorRunsCompletelyWhileTheThreadEnds) {
  // The end command destroys b while the thread is already ending. Two traces are needed: a
  // destructor cut off after its first statement would print only \"a\".
  EXPECT_EQ(Clean("class B { }; new B::~B(void) = <| trace \"a\"; trace \"b\"; |>;"
                  "new b = instance B(); end; trace \"never\";"),
            "ab");
}

TEST(ObjectShutDownTest, DestructorsOfGlobalObjectsRunAtShutDown) {
  // This setting is static and outlives the engine, so the test puts it back to nullptr at the
  // end.
  Owner::SetIniFileName((::testing::TempDir() + "objectcall_absent.ini").c_str());
  ZVConnect* registry = new ZVConnect;
  // The second round declares the same class and globals in a new engine on the same registry,
  // which would reveal anything the first shut-down left behind.
  for (int round = 0; round < 2; ++round) {
    ScriptEngine* engine = new ScriptEngine(registry);
    EXPECT_EQ(engine->Run("class G { n; }; new G::~G(void) = <| trace \"~\", .n, tag; |>;"
                          "global tag = \"t\"; global one = instance G(); one.n = 1;"
                          "global list = <<instance G(), 5>>; list[0].n = 2;"),
              0)
        << engine->Errors();
    // Both objects are still held, by the global one and by the first element of list, so no
    // destructor may have run before the engine is deleted.
    EXPECT_EQ(engine->Output(), "");
    // While the engine is destroyed its output is the debugger output of the
    // base link, which the platform writes to standard error.
    ::testing::internal::CaptureStderr();
    delete engine;
    std::string printed = ::testing::internal::GetCapturedStderr();
    // Vectors and instances go while the other globals still exist.
    EXPECT_NE(printed.find("~1t"), std::string::npos) << printed;
    // This line comes from the instance inside the vector, the one above from the global object;
    // the trailing t is the global tag, still readable. Searching for each part leaves their order
    // open.
    EXPECT_NE(printed.find("~2t"), std::string::npos) << printed;
  }
  delete registry;
  Owner::SetIniFileName(nullptr);
}

// A destructor that makes a new global object each time it runs: shut-down
// still ends, and releases everything.
TEST(ObjectShutDownTest, DestructorsThatKeepMakingObjectsCannotHoldShutDown) {
  Owner::SetIniFileName((::testing::TempDir() + "objectcall_absent.ini").c_str());
  ZVConnect* registry = new ZVConnect;
  ScriptEngine* engine = new ScriptEngine(registry);
  // Releasing first stores a new instance in again, whose release stores another, and so on:
  // without a bound, shut-down would never run out of objects.
  EXPECT_EQ(engine->Run("class G { }; global again; global runs = 0;"
                        "new G::~G(void) = <| runs += 1; again = instance G(); |>;"
                        "global first = instance G();"),
            0)
      << engine->Errors();
  ::testing::internal::CaptureStderr();
  delete engine;
  std::string printed = ::testing::internal::GetCapturedStderr();
  // The destructor traces nothing, so any text here would be a message produced by the shut-down
  // itself.
  EXPECT_EQ(printed, "");
  // These counts belong to the class and not to an object, so they can be read after the engine is
  // gone; each must be back at zero.
  EXPECT_EQ(Engine::Globals.GetnItems(), 0);
  EXPECT_EQ(Engine::GetNumbActive(), 0);
  EXPECT_EQ(Engine::GetNumbDeleted(), 0);
  // The next primary engine starts clean.
  engine = new ScriptEngine(registry);
  // The name again must be unknown to the new engine, not merely empty.
  EXPECT_EQ(engine->Run("trace again;"), ERR_UNKNOWN_VARIABLE);
  delete engine;
  delete registry;
  Owner::SetIniFileName(nullptr);
}

// ---------------------------------------------------------------- operator methods

TEST_F(ObjectCallTest, AnOperatorMethodTakesTheRightOperandAndDeliversItsResult) {
  // The left operand is the object the method runs on: c + d gives 2 * 10 + 5 = 25 and d + c gives
  // 5 * 10 + 2 = 52. The unequal weights expose swapped operands.
  EXPECT_EQ(Clean("class C { x; }; new C::+(object C) = <| param o; return .x * 10 + o.x; |>;"
                  "new c = instance C(); c.x = 2; new d = instance C(); d.x = 5;"
                  "new s = c + d; trace s, \" \", d + c;"),
            "25 52");
}

TEST_F(ObjectCallTest, AMissingOperatorIsError31WithBothOperands) {
  EXPECT_EQ(Failing("class C { x; }; new c = instance C(); new d = instance C(); trace c + d;"), ERR_METHOD_NOT_FOUND);
  EXPECT_NE(E->Errors().find("Error #31: 'object C + object C'"), std::string::npos) << E->Errors();
}

TEST_F(ObjectCallTest, UnaryAndGlobalOperatorMethods) {
  // A unary operator is declared with void. With an int on the left, the method belongs to Zelk
  // and takes both operands as parameters: 1 * 100 + 3 = 103.
  EXPECT_EQ(Clean("class W { x; }; new W::-(void) = <| return -.x; |>;"
                  "new Zelk::+(int, object W) = <| param a, o; return a * 100 + o.x; |>;"
                  "new w = instance W(); w.x = 3; trace -w, \" \", 1 + w;"),
            "-3 103");
}

// ---------------------------------------------------------------- conversions

TEST_F(ObjectCallTest, ConversionsOfTextsObjectsAndValuesWithoutANumber) {
  // An object is converted by its own Integer or Float method, a text by reading its digits, with
  // a leading blank and a sign accepted.
  EXPECT_EQ(Clean("class N { }; new N::Integer(void) = <| return 42; |>; new N::Float(void) = <| return 1.5; |>;"
                  "new n = instance N(); trace int(n), \" \", float(n), \" \", int(\"12\"), \" \", int(\" -7\");"),
            "42 1.5 12 -7");
  // The cast of a pointer reaches the Integer method of the object it points to.
  EXPECT_EQ(Clean("class Y { }; new Y::Integer(void) = <| return 9; |>; new y = instance Y(); new p = &y;"
                  "trace int(p);"),
            "9");
  // A variable declared without a value has the type empty, which has no conversion to int.
  EXPECT_EQ(Failing("new e; trace int(e);"), ERR_CASTING_ERROR);
  EXPECT_NE(E->Errors().find("Error #5: ' from 'empty' to 'int' '"), std::string::npos) << E->Errors();
}

// ---------------------------------------------------------------- script error handlers

TEST_F(ObjectCallTest, AHandlerReceivesTheErrorAndTheFunctionGoesOn) {
  // The division by zero carries no text, hence the empty brackets, and the script goes on with
  // the statement after the failing one.
  EXPECT_EQ(Clean("global H = <| param code, text, first, line; trace \"handled \", code, \" [\", text, \"]\"; |>;"
                  "handler 10, H; new z = 0; z = 1 / z; trace \" on\";"),
            "handled 10 [] on");
  // An error that a handler has dealt with is not logged.
  EXPECT_EQ(E->Errors(), "");
}

TEST_F(ObjectCallTest, AHandlerMayBeAClassMember) {
  // This handler declares only the code; the further arguments that the other handlers receive may
  // be left undeclared.
  EXPECT_EQ(Clean("class K { global: h; }; K::h = <| param code; trace \"k\", code; |>;"
                  "handler 10, K::h; new z = 0; z = 1 / z; trace \" on\";"),
            "k10 on");
}

TEST_F(ObjectCallTest, AHandlerOfAnErrorInAMethodReceivesTheObject) {
  // The fifth argument is the object whose method failed, so obj.x reads the 7 stored in m.
  EXPECT_EQ(Clean("class M { x; }; new M::Div(int) = <| param d; return .x / d; |>;"
                  "global H = <| param code, text, first, line, obj; trace code, \" \", obj.x; |>;"
                  "handler 10, H; new m = instance M(); m.x = 7; m->Div(0); trace \" on\";"),
            "10 7 on");
}

TEST_F(ObjectCallTest, AHandlerThatSuppliesTheMissingOperatorEarnsTheRetry) {
  // The first attempt at c + d raises error 31, the handler defines the operator, and the repeated
  // attempt gives 2 + 5 = 7. The single \"(31)\" shows that the handler ran once.
  EXPECT_EQ(Clean("class C { x; };"
                  "global H = <| param code; trace \"(\", code, \")\";"
                  "  new C::+(object C) = <| param o; return .x + o.x; |>; |>;"
                  "handler 31, H; new c = instance C(); c.x = 2; new d = instance C(); d.x = 5; trace c + d;"),
            "(31)7");
}

// The handler's own error is what the error state then holds.
TEST_F(ObjectCallTest, AHandlerThatFailsLeavesTheErrorUnhandled) {
  // The result is the code of the unknown name inside the handler, not the division's 10, and the
  // script does not reach \" on\".
  EXPECT_EQ(Failing("global H = <| param code; trace \"h\"; unknown(); |>;"
                    "handler 10, H; new z = 0; z = 1 / z; trace \" on\";"),
            ERR_UNKNOWN_VARIABLE);
  EXPECT_EQ(E->Output(), "h");
}

// A handler of the stack overflow cannot run at the stack's limit; asking
// it anyway would overflow again and again.
TEST_F(ObjectCallTest, AStackOverflowWithAHandlerEndsTheRun) {
  EXPECT_EQ(Failing("global H = <| param code; trace \"h\"; |>; handler 61, H;"
                    "global f = <| f(); |>; f(); trace \"never\";"),
            ERR_STACK_OVERFLOW);
  EXPECT_EQ(E->Output().find("never"), std::string::npos);
  // However deep the recursion went, ending the run must empty the value stack.
  EXPECT_EQ(E->GetDepth(), 0);
}

// ---------------------------------------------------------------- the services from native code

// Native code reaches script classes through the value services, with
// arguments that are not on the value stack.
TEST_F(ObjectCallTest, NativeCodeDeclaresBuildsAndCallsThroughTheServices) {
  ValueServices& services = Services();
  ASSERT_EQ(services.RunDeclaration("class Decl { a; }; new Decl::Decl(int) = <| param v; .a = v * 2; |>;"
                                    "new Decl::+(int) = <| param n; return .a + n; |>;"),
            1);
  EXPECT_EQ(E->GetErrorStatus(), 0u) << E->Errors();
  VarRegister argument;
  argument = (int)21;
  Variable made;
  // The argument is passed by address with a count of 1, and the constructor stores 21 * 2 = 42.
  ASSERT_EQ(services.MakeInstance(made, "Decl", &argument, 1), 1) << E->Errors();
  ASSERT_EQ(made.GetType(), ZV_OBJECT);
  EXPECT_EQ(made("a").GetLong(), 42);
  EXPECT_EQ(E->GetDepth(), 0);

  Variable operand((int32_t)8);
  VarRegister operandRegister(&operand);
  VarRegister result;
  // The method is found by the ID of its name and computes 42 + 8 = 50.
  ASSERT_EQ(services.RunOperator(Token::GetNameID("+"), made.GetObject(), &operandRegister, 1, result), 1);
  EXPECT_EQ(result.GetVar().GetLong(), 50);
  result.Clear();
  // The class has no minus operator, so the answer is 0, and the stack must be level after this
  // refusal as well.
  EXPECT_EQ(services.RunOperator(Token::GetNameID("-"), made.GetObject(), &operandRegister, 1, result), 0);
  EXPECT_EQ(E->GetDepth(), 0);

  Variable missing;
  // An unknown class answers 0 and leaves the target variable empty.
  EXPECT_EQ(services.MakeInstance(missing, "NoSuchClass", nullptr, 0), 0);
  EXPECT_EQ(missing.GetType(), ZV_EMPTY);

  Variable number;
  // The length 3 counts the sign, which is read as part of the number.
  EXPECT_EQ(services.ReadNumber("-12", 3, number), 1);
  EXPECT_EQ(number.GetType(), ZV_INT);
  EXPECT_EQ(number.GetLong(), -12);
}

TEST_F(ObjectCallTest, AFullStackRefusesObjectMethodsWithError61) {
  ASSERT_EQ(Clean("class Full { x; }; new Full::+(int) = <| trace \"ran\"; return 1; |>;"
                  "new Full::~Full(void) = <| trace \"ran\"; |>;"),
            "");
  Variable made;
  // Made before the stack is filled, while there is still room for it.
  ASSERT_EQ(Services().MakeInstance(made, "Full", nullptr, 0), 1);
  // Fills the stack to exactly its limit, so that the next method call finds no room.
  while (E->GetDepth() < kStackLimit) {
    VarRegister filler;
    filler = (int)1;
    ASSERT_EQ(E->PushRegister(filler), 1);
  }
  Variable operand((int32_t)8);
  VarRegister operandRegister(&operand);
  VarRegister result;
  // The operator exists, so this 0 means that it could not run; the error code below tells the two
  // cases apart.
  EXPECT_EQ(Services().RunOperator(Token::GetNameID("+"), made.GetObject(), &operandRegister, 1, result), 0);
  EXPECT_EQ(E->GetLastError(), ERR_STACK_OVERFLOW);
  // Error and output are taken away here so that the checks after the release see only what the
  // release caused.
  E->TakeError();
  E->ClearOutput();
  // The destructor cannot run either; the object goes all the same.
  made.Clear();
  EXPECT_NE(E->GetErrorStatus(), 0u);
  EXPECT_NE(E->Errors().find("Error #61"), std::string::npos) << E->Errors();
  E->TakeError();
  EXPECT_EQ(E->Output(), "");
  // Removes the fillers, so the engine is left with an empty stack.
  E->Pop(E->GetDepth());
  EXPECT_EQ(E->GetDepth(), 0);
}

}  // namespace
