// A script thread keeps the methods its message sends found, for as long as
// no method table or class changes. These scripts change them while sends
// run through the kept answers (a method body assigned anew, a method
// deleted and made again, an override defined in a derived class, a class
// redefined under a running method, a redefinition from another thread),
// send to several classes and overloads from one site, fail where a look-up
// fails, and stop with break points and steps in methods reached through the
// cache; each must behave exactly as a fresh look-up does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BCODE.h"
#include "Func.h"
#include "InterpreterHarness.h"
#include "ScriptHarness.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "ZelkError.h"

namespace {

class MessageCacheTest : public EngineTest<> {};

const OutputCase kChangingMethodScripts[] = {
    // a body assigned anew while a loop sends to it, directly and from a
    // function the loop calls
    {"class MA { v; }; new MA::get(void) = <| return 1; |>; global ma = instance MA();"
     "new s = 0; for (new i = 0; i < 6; i += 1) { s += ma->get();"
     " if (i == 1) MA::get(void) = <| return 10; |>; if (i == 3) MA::get(void) = <| return 100; |>; }"
     "global assign = <| param k; MA::get(void) = k; |>;"
     "new t = 0; for (new j = 0; j < 4; j += 1) { t += ma->get(); if (j == 1) assign(<| return 7; |>); }"
     "trace s, \" \", t;",
     "222 214"},
    // one site, two classes, and an override made in the derived class after
    // the site had found the base's method for it
    {"class MC { x; }; class MD : MC { y; }; new MC::m(void) = <| return 1; |>;"
     "new list = << instance MC(), instance MD() >>;"
     "new s = 0; for (new i = 0; i < 6; i += 1) { s = s * 10 + list[i % 2]->m();"
     " if (i == 2) new MD::m(void) = <| return 2; |>; } trace s;",
     "111212"},
    // one site, the overload chosen anew by the types of the arguments
    {"class MB { x; }; new MB::f(int) = <| return \"i\"; |>; new MB::f(char) = <| return \"c\"; |>;"
     "new MB::f(boolean) = <| return \"b\"; |>; new MB::f(void) = <| return \"v\"; |>;"
     "new mb = instance MB(); new args = << 1, char(65), 1 == 1, 2 >>;"
     "for (new i = 0; i < 8; i += 1) trace mb->f(args[i % 4]); trace mb->f();",
     "icbiicbiv"},
    // deleted and made again
    {"class ME { x; }; new ME::m(int) = <| param a; return a; |>; new me = instance ME();"
     "trace me->m(1), me->m(2); delete ME::m(int); new ME::m(int) = <| param a; return a * 10; |>;"
     "trace me->m(3);",
     "1230"},
    // a qualified send and a plain one from the same code
    {"class MQ { x; }; class MR : MQ { y; }; new MQ::n(int) = <| param a; return a + 1; |>;"
     "new MR::n(int) = <| param a; return a + 2; |>; new r = instance MR();"
     "for (new i = 0; i < 3; i += 1) trace r->n(i), r->MQ::n(i), \" \";",
     "21 32 43 "},
};

TEST_F(MessageCacheTest, ChangedMethodsAreSeenBySendsThatKeptThem) {
  ExpectTraces(kChangingMethodScripts, sizeof kChangingMethodScripts / sizeof kChangingMethodScripts[0]);
}

// A method whose class is redefined while it runs keeps sending to its
// object: the sends find the method of the class as it is now.
TEST_F(MessageCacheTest, AClassRedefinedWhileItsMethodsRun) {
  EXPECT_EQ(Trace("class MF { a; }; new MF::one(void) = <| return .a; |>;"
                  "global mf = instance MF(); mf.a = 1;"
                  "global redefineMF = <| rclass MF { z; a; }; mf.a = 10; |>;"
                  "new MF::run(void) = <| new s = 0; for (new i = 0; i < 4; i += 1) { s += mf->one();"
                  " if (i == 1) redefineMF(); } return s; |>;"
                  "trace mf->run(), \" \", mf->one(), \" \", typeof(mf.z);"),
            "22 10 empty");
}

// A send that no method takes is error 31 with the same text on every try,
// before and after sends of the same name were kept, and after the method
// they found was deleted.
TEST_F(MessageCacheTest, AMissingMethodIsError31WithItsSignatureEveryTime) {
  ASSERT_EQ(0, E->Run("class MG { x; }; new MG::m(int) = <| param a; return a; |>; global mg = instance MG();"));
  const char* const kFailing[] = {"trace mg->m(char(66));", "trace mg->m(1, 2);", "trace mg->m();"};
  const char* const kTexts[] = {"Error #31: 'MG::m(char)'", "Error #31: 'MG::m(int, int)'", "Error #31: 'MG::m(void)'"};
  for (int round = 0; round < 2; round++) {
    for (int k = 0; k < 3; k++) {
      E->ClearOutput();
      EXPECT_EQ(ERR_METHOD_NOT_FOUND, E->Run(kFailing[k])) << kFailing[k];
      EXPECT_NE(std::string::npos, E->Errors().find(kTexts[k])) << E->Errors();
    }
    EXPECT_EQ(Trace("for (new i = 0; i < 3; i += 1) trace mg->m(i);"), "012");
  }
  ASSERT_EQ(0, E->Run("delete MG::m(int);"));
  E->ClearOutput();
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, E->Run("trace mg->m(4);"));
  EXPECT_NE(std::string::npos, E->Errors().find("Error #31: 'MG::m(int)'")) << E->Errors();
}

// A method whose body is not a function answers the body itself, and a
// method named as a value designates its body; when the method is deleted
// while a register still designates the body (an argument taken by
// reference, an operand waiting for the rest of its expression), the
// register lets go of it and holds nothing, instead of reading the freed
// body.
const OutputCase kDeletedBodyScripts[] = {
    {"class MW { x; }; new MW::m(void) = 5; global w = instance MW();"
     "new MW::d(refer ...) = <| param p; delete MW::m(void); return typeof(p); |>;"
     "trace w->m(); trace \" \", w->d(MW::m(void));",
     "5 empty"},
    {"class MX { x; }; new MX::m(void) = 6; global x = instance MX();"
     "global drop = <| delete MX::m(void); return \"dropped\"; |>;"
     "trace typeof(x->m()), \" \", x->m(), drop();",
     "int EMPTYdropped"},
    // the whole class deleted
    {"class MZ { x; }; new MZ::m(void) = 7; global z = instance MZ();"
     "global gone = <| uclass MZ; return \"gone\"; |>;"
     "trace z->m(), gone();",
     "EMPTYgone"},
};

TEST_F(MessageCacheTest, ADeletedMethodBodyIsLetGoOfByTheRegistersThatDesignateIt) {
  ExpectTraces(kDeletedBodyScripts, sizeof kDeletedBodyScripts / sizeof kDeletedBodyScripts[0]);
}

// The arguments of a method are made by its refer list: by value where the
// list says so, by reference where it does not, and beyond the list by value
// unless it ended with "the rest by reference". Each method zeroes its
// parameters; the caller's variables show which were passed by reference.
TEST_F(MessageCacheTest, ArgumentsFollowTheReferListOfTheMethod) {
  EXPECT_EQ(Trace("class MV { x; };"
                  "new MV::a(int, refer int) = <| param p, q; p = 0; q = 0; |>;"
                  "new MV::b(refer ...) = <| param p, q, r; p = 0; q = 0; r = 0; |>;"
                  "new MV::c(int, ...) = <| param p, q, r; p = 0; q = 0; r = 0; |>;"
                  "new MV::d(refer int, ...) = <| param p, q, r; p = 0; q = 0; r = 0; |>;"
                  "new MV::e(int, refer ...) = <| param p, q, r; p = 0; q = 0; r = 0; |>;"
                  "new mv = instance MV(); new u = 1, w = 1, z = 1;"
                  "for (new i = 0; i < 2; i += 1) {"
                  " mv->a(u, w); trace u, w, \" \"; u = 1; w = 1;"
                  " mv->b(u, w, z); trace u, w, z, \" \"; u = 1; w = 1; z = 1;"
                  " mv->c(u, w, z); trace u, w, z, \" \"; u = 1; w = 1; z = 1;"
                  " mv->d(u, w, z); trace u, w, z, \" \"; u = 1; w = 1; z = 1;"
                  " mv->e(u, w, z); trace u, w, z, \" \"; u = 1; w = 1; z = 1; }"),
            "10 000 111 011 100 10 000 111 011 100 ");
}

// ---------------------------------------------------------------- stops in methods reached through the cache

class MethodStopRecorder : public ScriptEngine {
 public:
  explicit MethodStopRecorder(ZVConnect* registry) : ScriptEngine(registry) {}
  void StopNotify() override {
    uint32_t ip = (uint32_t)Frame()[kFrameIP].GetVar().GetLong();
    StopIPs.push_back((int32_t)(ip & ~kStoppedIPBit));
    StopLines.push_back(GetCurLine());
    Variable* counter = Engine::Globals.Look(Token::GetNameID("hits"));
    Counters.push_back(counter ? counter->GetLong() : -1);
    SetStopRequest(0);
    if (KeepStepping) SetStepMode(1);
  }
  std::vector<int32_t> StopIPs;
  std::vector<int32_t> StopLines;
  std::vector<int32_t> Counters;
  bool KeepStepping = false;
};

class MessageCacheStopTest : public EngineTest<MethodStopRecorder> {};

TEST_F(MessageCacheStopTest, BreakPointsAndStepsStopInMethodsReachedThroughTheCache) {
  ASSERT_EQ(0, E->Run("global hits = 0; class MS { x; };"
                      "new MS::bump(void) = <| hits += 1;\nhits += 10;\nreturn hits; |>;"
                      "global ms = instance MS();"));
  ASSERT_EQ(0, E->Run("ms->bump(); ms->bump();"));  // the second send ran through the cache
  VarClass* cls = ClassRegistry::_GetClass(Token::GetNameID("MS"));
  ASSERT_NE(nullptr, cls);
  Variable* body = cls->GetMethod(Token::GetNameID("bump"), nullptr, 0);
  ASSERT_NE(nullptr, body);
  BCode* code = body->GetFunction()->GetCode();
  ASSERT_NE(nullptr, code);
  ASSERT_GT(code->GetCodeLen(), 3);
  code->SetBreakPoint(0);
  ASSERT_EQ(0, E->Run("ms->bump(); ms->bump();"));
  ASSERT_EQ(2u, E->StopIPs.size());
  EXPECT_EQ((std::vector<int32_t>{0, 0}), E->StopIPs);
  EXPECT_EQ((std::vector<int32_t>{22, 33}), E->Counters);
  code->ClearBreakPoints();

  // A line step through the method: the caller's line, then the method's
  // three lines, with the global as it was before each of them ran.
  E->StopIPs.clear();
  E->StopLines.clear();
  E->Counters.clear();
  Variable caller(ZV_SFUNC, "ms->bump();");
  E->KeepStepping = true;
  E->SetStepMode(1);
  EXPECT_EQ(0, E->RunValue(caller));
  E->KeepStepping = false;
  E->SetStepMode(0);
  ASSERT_GE(E->StopLines.size(), 4u);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 1, 2}), std::vector<int32_t>(E->StopLines.begin(), E->StopLines.begin() + 4));
  EXPECT_EQ((std::vector<int32_t>{44, 44, 45, 55}), std::vector<int32_t>(E->Counters.begin(), E->Counters.begin() + 4));
}

// ---------------------------------------------------------------- another thread

class MessageCacheThreadTest : public InterpreterFixture {
 protected:
  // The result may designate a value the script threads share (a method
  // body the assignment stored into): it is copied and released under the
  // global lock.
  Variable Eval(const char* source) {
    VarRegister result;
    EXPECT_EQ(0, Main->RunFunction(result, source, nullptr, 0)) << Out.Errors;
    Main->EnterCriticalSection();
    Variable value = result.GetVar();
    result.Clear();
    Main->LeaveCriticalSection();
    return value;
  }
  int Global(const char* name) {
    Main->EnterCriticalSection();
    Variable* value = Main->GetGlobalVar(name);
    int n = value ? value->GetLong() : -1;
    Main->LeaveCriticalSection();
    return n;
  }
};

// The thread's loop sends to one object; the main thread assigns the
// method's body anew, then deletes the method and makes it again (between
// the two steps the send finds none, which the loop's error handler counts).
// The loop counts what each version answered and stops when it has seen the
// last one.
TEST_F(MessageCacheThreadTest, AMethodRedefinedOnAnotherThreadIsRunAtTheNextSend) {
  Eval("class MT { x; }; new MT::get(int) = <| param a; return a; |>; global mt = instance MT();"
       "global ones = 0, twos = 0, threes = 0, missing = 0, others = 0, done = 0;");
  Variable function = Eval(
      "return <| new guard = 0; new k = 0; again: onerror { missing += 1; guard += 1; goto again; }"
      " while (threes < 100 && guard < 5000000) { k = mt->get(1);"
      " if (k == 1) ones += 1; else if (k == 2) twos += 1; else if (k == 3) threes += 1; else others += 1;"
      " guard += 1; } done = 1; |>;");
  Variable none;
  ASSERT_NE(0u, Main->OpenThread(function, none, 0));
  Main->EnterCriticalSection();
  function.Clear();
  Main->LeaveCriticalSection();
  ASSERT_TRUE(Within(5000, [&] { return Global("ones") > 100; })) << Out.Errors;
  Eval("MT::get(int) = <| param a; return a * 2; |>;");
  ASSERT_TRUE(Within(5000, [&] { return Global("twos") > 100; })) << Out.Errors;
  Eval("delete MT::get(int); new MT::get(int) = <| param a; return a * 3; |>;");
  ASSERT_TRUE(Within(20000, [&] { return Global("done") == 1; })) << Out.Errors;
  // The lock may pass to the worker between the delete and the new
  // definition: a send then finds no method (error 31, counted as missing).
  // No other error may appear.
  const std::string errors = Out.Errors;
  const std::string missing = "ZELK->ERROR: Error #31: 'MT::get(int)'  ";
  for (size_t at = 0; (at = errors.find("ZELK->ERROR:", at)) != std::string::npos; ++at)
    EXPECT_EQ(errors.compare(at, missing.size(), missing), 0) << errors;
  EXPECT_GE(Global("threes"), 100) << Global("ones") << " " << Global("twos") << " " << Global("others");
  EXPECT_EQ(0, Global("others"));
}

// A definition with its body ("new C::m(int) = <| ... |>") makes the method
// and then stores the body into it; the lock must not pass to another
// thread in between, or a send there runs a method without a body (whose
// answer is the empty body itself, or the function stored into it while the
// answer waited for its store). The main thread deletes and defines the
// method again and again while the thread's loop sends to it: every answer
// is the method's, and only the sends between the deletion and the new
// definition find none (error 31). Both loops run as byte code, or both as
// native code.
class DefinitionRaceTest : public MessageCacheThreadTest {
 protected:
  void SendWhileRedefining(ZVARTYPE kind) {
    Eval("class MU { x; }; new MU::get(int) = <| param a; return a + 1; |>; global mu = instance MU();"
         "global answers = 0, missing = 0, wrong = 0, quit = 0, done = 0; global lastWrong = 0;");
    const char* const sender =
        "new guard = 0; new k = 0; again: onerror { missing += 1; guard += 1; goto again; }"
        " while (quit == 0 && guard < 5000000) { k = mu->get(1);"
        " if (typeof(k) == \"int\" && k == 2) answers += 1; else { wrong += 1; lastWrong = k; }"
        " guard += 1; } done = 1;";
    const char* const definer =
        "for (new i = 0; i < 1000; i += 1) { delete MU::get(int); new MU::get(int) = <| param a; return a + 1; |>; }"
        " quit = 1;";
    Main->EnterCriticalSection();
    Variable function(kind, sender);
    Variable none;
    Main->LeaveCriticalSection();
    ASSERT_NE(0u, Main->OpenThread(function, none, 0));
    Main->EnterCriticalSection();
    function.Clear();
    Main->LeaveCriticalSection();
    ASSERT_TRUE(Within(5000, [&] { return Global("answers") > 10; })) << Out.Errors;
    Main->EnterCriticalSection();
    Variable definitions(kind, definer);
    VarRegister result;
    EXPECT_EQ(0, Main->RunFunction(result, definitions, nullptr, 0)) << Out.Errors;
    result.Clear();
    const bool native = definitions.GetFunction()->GetRCode() != nullptr;
    definitions.Clear();
    Main->LeaveCriticalSection();
    EXPECT_EQ(kind == ZV_RFUNC, native);
    ASSERT_TRUE(Within(20000, [&] { return Global("done") == 1; })) << Out.Errors;
    const std::string errors = Out.Errors;
    const std::string missing = "ZELK->ERROR: Error #31: 'MU::get(int)'  ";
    for (size_t at = 0; (at = errors.find("ZELK->ERROR:", at)) != std::string::npos; ++at)
      EXPECT_EQ(errors.compare(at, missing.size(), missing), 0) << errors;
    Main->EnterCriticalSection();
    Variable* last = Main->GetGlobalVar("lastWrong");
    const std::string lastType = last ? Variable::GetTypeName(last->GetType()) : "";
    Main->LeaveCriticalSection();
    EXPECT_EQ(0, Global("wrong")) << "the last wrong answer was of type " << lastType;
    EXPECT_GT(Global("answers"), 10);
  }
};

TEST_F(DefinitionRaceTest, AMethodDefinedByByteCodeIsNeverSentToWithoutItsBody) { SendWhileRedefining(ZV_SFUNC); }

TEST_F(DefinitionRaceTest, AMethodDefinedByNativeCodeIsNeverSentToWithoutItsBody) { SendWhileRedefining(ZV_RFUNC); }

}  // namespace
