// Error recording and reporting on a processor, the free error functions and
// the registry's choice of the calling thread's processor.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CompilerHarness.h"
#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// An Owner that keeps its output lines and can play a script error handler.
class RecordingOwner : public LineRecorder<Owner> {
 public:
  using LineRecorder::LineRecorder;
  // The error report calls this before it prints. Clearing the status in here is how a handler
  // takes the error, and the report then prints no line.
  void GlobalErrorHandler(int32_t code, const char* text) override {
    HandlerCodes.push_back(code);
    // Copied with its length, because a serialized block contains zero bytes that would end a C
    // string early. The copy is needed since clearing the status empties the detail.
    DetailDuringHandler.assign(GetErrorEx(), ErrorEx.GetLen());
    if (ClearInHandler) ClearErrorStatus();
  }
  // Writes a fixed word without looking at the operand, so tests can pass a reference to storage
  // that holds no real Variable.
  void PrintParamItem(Buffer& out, const Variable&) override { out.AddData("value"); }

  // Codes in the order the handler received them. Warnings and the internal error 2 leave no
  // entry, which the tests use to show that these are not offered to handlers.
  std::vector<int32_t> HandlerCodes;
  std::string DetailDuringHandler;
  // When set, the handler plays a script handler that deals with the error; otherwise the error
  // stays pending and is printed.
  bool ClearInHandler = false;
};

// Uses the ID of the calling thread, so it matches a line only if the report was made on the same
// thread. The ID is printed as a signed int, as in the expected lines.
std::string Prefix() { return "ThreadID = " + std::to_string((int)GetCurrentThreadId()) + "; "; }

class OwnerTest : public RegistryFixture<RecordingOwner> {
 protected:
};

// One report and the line expected for it. A null text and an empty text are different cases: null
// leaves out the quoted part, while an empty text prints a pair of quotes with nothing between.
struct MessageCase {
  bool warning;
  int32_t code;
  const char* text;
  const char* line;  // after "ThreadID = <id>; "
};

TEST_F(OwnerTest, MessageLineHasTheExactLayout) {
  const MessageCase cases[] = {
      {false, 5, "detail", "ZELK->ERROR: Error #5: 'detail'  \r\n"},
      {false, 7, nullptr, "ZELK->ERROR: Error #7  \r\n"},
      {false, 30, "", "ZELK->ERROR: Error #30: ''  \r\n"},
      {true, 9, "careful", "ZELK->WARNING: Error #9: 'careful'  \r\n"},
      {true, 12, nullptr, "ZELK->WARNING: Error #12  \r\n"},
  };
  for (const MessageCase& c : cases) {
    Processor->Lines.clear();
    // Without this the second error of the table would be dropped, because the first would still
    // be pending.
    Processor->ClearErrorStatus();
    if (c.warning) Processor->ZelkWarning(c.code, c.text);
    else Processor->ZelkError(c.code, c.text);
    ASSERT_EQ(Processor->Lines.size(), 1u) << c.line;
    EXPECT_EQ(Processor->Lines[0], Prefix() + c.line);
    // A report without a text leaves an empty detail, not a null pointer and not the detail of the
    // case before.
    EXPECT_STREQ(Processor->GetErrorEx(), c.text ? c.text : "");
  }
}

// The second error arrives while the first is pending, so it is dropped whole: no line, no handler
// call, and neither the code nor the detail changes.
TEST_F(OwnerTest, FirstErrorWins) {
  Processor->ZelkError(5, "first");
  Processor->ZelkError(6, "second");
  EXPECT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Processor->HandlerCodes, std::vector<int32_t>{5});
  EXPECT_EQ(Processor->GetLastError(), 5);
  EXPECT_EQ(Processor->GetErrorStatus(), 1u);
  EXPECT_STREQ(Processor->GetErrorEx(), "first");
}

// In recovery mode an error with the same code as the last one sets the pending bit and does
// nothing more. A different code is reported in full and ends the recovery mode.
TEST_F(OwnerTest, RecoveryModeMarksARepeatSilently) {
  Processor->ZelkError(15, "syntax");
  // Replaces the whole status word, so the pending bit of error 15 goes away while 15 stays the
  // last error. That is the state in which a repeat can be recognized.
  Processor->SetErrorStatus(kRecoveryMode);
  Processor->Lines.clear();

  Processor->ZelkError(15, "again");
  EXPECT_TRUE(Processor->Lines.empty());
  EXPECT_EQ(Processor->GetErrorStatus(), kRecoveryMode | kErrorPending);

  // The silent repeat left the pending bit set. It has to go again, or error 12 would be dropped
  // as a second error.
  Processor->SetErrorStatus(kRecoveryMode);
  Processor->ZelkError(12, "other");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Processor->Lines[0], Prefix() + "ZELK->ERROR: Error #12: 'other'  \r\n");
  // Exactly 1, so the recovery bit is gone as well and the next 15 would count as a new error.
  EXPECT_EQ(Processor->GetErrorStatus(), 1u);
  EXPECT_EQ(Processor->GetLastError(), 12);
}

// A warning is printed even while an error is pending, but it replaces neither the status nor the
// last error code, so the error can still be read after it.
TEST_F(OwnerTest, WarningWhileErrorPendingLeavesTheState) {
  Processor->ZelkError(5, "error");
  Processor->ZelkWarning(9, "warning");
  ASSERT_EQ(Processor->Lines.size(), 2u);
  EXPECT_EQ(Processor->Lines[1], Prefix() + "ZELK->WARNING: Error #9: 'warning'  \r\n");
  EXPECT_EQ(Processor->GetErrorStatus(), 1u);
  EXPECT_EQ(Processor->GetLastError(), 5);
  EXPECT_EQ(Processor->HandlerCodes.size(), 1u);  // warnings are not offered to handlers
}

// The handler sees the detail before anything is printed. Once it clears the status, the line is
// skipped and the detail emptied, yet the last error code stays 40 for a caller who asks later.
TEST_F(OwnerTest, HandlerThatClearsTheErrorPrintsNothing) {
  Processor->ClearInHandler = true;
  Processor->ZelkError(40, "handled");
  EXPECT_EQ(Processor->DetailDuringHandler, "handled");
  EXPECT_TRUE(Processor->Lines.empty());
  EXPECT_STREQ(Processor->GetErrorEx(), "");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Processor->GetLastError(), 40);
}

// A handler that takes the error leaves nothing pending; the mark still
// tells the native caller that its call failed, and only errors recorded
// after the mark count.
TEST_F(OwnerTest, ErrorMarkSeesAnErrorThatAHandlerTook) {
  struct Case {
    bool handled;
    bool dropped;  // a second error while the first is pending
  };
  // The cases are an error left pending, an error the handler takes, and an error dropped because
  // another is already pending.
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    Processor->ClearErrorStatus();
    Processor->ClearInHandler = c.handled;
    if (c.dropped) Processor->ZelkError(5, "first");
    // Has to be made after the first error of the dropped case. The mark then starts with an error
    // pending and reports failure at once, before the call under test.
    ErrorMark mark;
    EXPECT_EQ(mark.Failed(), c.dropped);
    const uint32_t before = GetErrorCount();
    ZelkError(ERR_OUT_OF_VECTOR);
    EXPECT_TRUE(mark.Failed());
    EXPECT_EQ(GetErrorStatus(), c.handled ? 0 : 1);
    // A dropped error is not counted. In that case the mark's failure comes from the pending
    // status, while in the handled case the raised count is what gives the failure away.
    EXPECT_EQ(GetErrorCount(), before + (c.dropped ? 0u : 1u));
  }
  Processor->ClearErrorStatus();
  Processor->ClearInHandler = true;
  ZelkError(ERR_OUT_OF_VECTOR);
  // The handled error was counted before this mark was made and left nothing pending, so the mark
  // starts clean. The warning that follows must not trip it either.
  ErrorMark later;
  EXPECT_FALSE(later.Failed());
  ZelkWarning(3);
  EXPECT_FALSE(later.Failed());
}

// Silence holds back the printed line alone. The status, the code and the detail are recorded as
// usual, so native code can still test for the failure.
TEST_F(OwnerTest, SilentRecordsButPrintsNothing) {
  Processor->IncSilent();
  Processor->ZelkError(5, "quiet");
  EXPECT_TRUE(Processor->Lines.empty());
  EXPECT_NE(GetErrorStatus(), 0);
  EXPECT_EQ(Processor->GetLastError(), 5);
  EXPECT_STREQ(Processor->GetErrorEx(), "quiet");
  Processor->DecSilent();
}

// The overload with a line number and a module name puts the source position in front of the
// thread prefix for code 2. Such an error is printed without being offered to the handler.
TEST_F(OwnerTest, InternalErrorCarriesTheSourcePosition) {
  Processor->ZelkError(2, 120, "ENGINE", "bad state");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Processor->Lines[0],
            "CPP File: ENGINE, Line: 120,\r\n" + Prefix() + "ZELK->ERROR: Error #2: 'bad state'  \r\n");
  EXPECT_TRUE(Processor->HandlerCodes.empty());

  // The position of other codes is not printed.
  Processor->ClearErrorStatus();
  Processor->Lines.clear();
  // The same overload with code 5 gives the ordinary line, so what decides about the position is
  // the code and not the overload.
  Processor->ZelkError(5, 77, "PRCSSR", "cast");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Processor->Lines[0], Prefix() + "ZELK->ERROR: Error #5: 'cast'  \r\n");
}

// A block of the serialized form: magic, 32-bit length, an int record, check.
std::string Block() {
  // The lengths are given explicitly here and below because the block contains zero bytes, at
  // which a C string would end.
  std::string b("ZKS20", 5);
  // The length counts the whole block: 5 bytes of magic, 4 of length and the 8 appended below make
  // 17. A change to the record has to change this number too.
  const unsigned char length[4] = {17, 0, 0, 0};
  b.append((const char*)length, 4);
  const unsigned char record[8] = {8, 0, 42, 0, 0, 0, 0x12, 0x34};
  b.append((const char*)record, 8);
  return b;
}

TEST_F(OwnerTest, SerializedBlockIsKeptWholeAndNotQuoted) {
  std::string block = Block();
  // The overload with an explicit length keeps the detail as bytes. The printed line leaves the
  // detail out, since binary data can't be quoted as text.
  Processor->ZelkError(46, block.data(), (int32_t)block.size());
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Processor->Lines[0], Prefix() + "ZELK->ERROR: Error #46  \r\n");
  EXPECT_EQ(Processor->DetailDuringHandler, block);
  EXPECT_TRUE(Processor->IsErrorExBlock());
  ASSERT_EQ(Processor->GetErrorExLength(), (int32_t)block.size());
  // Built with the size because byte 6 of the block is zero. A comparison as C strings would stop
  // after the magic and one length byte.
  EXPECT_EQ(std::string(Processor->GetErrorEx(), block.size()), block);
  // The next report with a text is a text again.
  Processor->ClearErrorStatus();
  // The block mark belongs to one report. If it outlived the report, the detail "cast" would be
  // taken for a block.
  Processor->ZelkError(5, "cast");
  EXPECT_FALSE(Processor->IsErrorExBlock());
  EXPECT_STREQ(Processor->GetErrorEx(), "cast");
}

TEST_F(OwnerTest, TextThatBeginsWithTheBlockMagicIsPlainText) {
  // Whatever the bytes after the magic would give as a block length, a text
  // is read only up to its terminator. kPlausible would state a block of 17
  // bytes, more than the literal holds.
  static const char kEmpty[] = "ZKS20\0\0\0\0";
  // Gives a length of 5, which is less than the 9 bytes that magic and length alone take.
  static const char kShort[] = "ZKS20\x05\0\0\0";
  static const char kPlausible[] = "ZKS20\x11";
  // The last text would give a length of 16843009, far beyond its end. These texts go through the
  // overload without a length, which must not look for a block at all.
  const char* texts[] = {kEmpty, kShort, kPlausible, "ZKS20 plain text from a peer", "ZKS20\x01\x01\x01\x01"};
  for (const char* text : texts) {
    Processor->ClearErrorStatus();
    Processor->Lines.clear();
    Processor->ZelkError(5, text);
    ASSERT_EQ(Processor->Lines.size(), 1u);
    // Appending the text as a C string stops at its first zero, so for kEmpty the quotes hold just
    // ZKS20. The report must stop there as well.
    EXPECT_EQ(Processor->Lines[0], Prefix() + "ZELK->ERROR: Error #5: '" + text + "'  \r\n");
    EXPECT_STREQ(Processor->GetErrorEx(), text);
    EXPECT_FALSE(Processor->IsErrorExBlock());
  }
}

TEST_F(OwnerTest, ThreadNameIsTheIDAndKeepsAtMost31Characters) {
  EXPECT_EQ(std::string(Processor->GetThreadName()), std::to_string((int)GetCurrentThreadId()));
  std::string forty(40, 'n');
  // Distinct leading digits show which end is cut: the 31 characters kept are the ten digits and
  // 21 of the letters.
  forty.replace(0, 10, "0123456789");
  Processor->SetThreadName(forty.c_str());
  EXPECT_EQ(std::string(Processor->GetThreadName()), forty.substr(0, 31));
}

// The free functions find the processor through the registry by the calling thread, here the
// fixture's. Each result is therefore checked on the processor itself or against a value set
// there.
TEST_F(OwnerTest, FreeFunctionsActOnTheCallingProcessor) {
  ZelkError(ERR_DIVIDE_BY_ZERO, "x / 0");
  EXPECT_EQ(GetErrorStatus(), 1);
  EXPECT_EQ(Processor->GetLastError(), 10);
  ASSERT_EQ(Processor->Lines.size(), 1u);
  ClearErrorStatus();
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  // With a processor present the name comes from it and reads "Error #10"; without a registry the
  // fallback is written "ERROR #7".
  EXPECT_STREQ(GetErrorName(10), "Error #10");
  ZelkWarning(3);
  EXPECT_EQ(Processor->Lines.size(), 2u);
  Processor->OnEnd();
  EXPECT_EQ(GetBreakStatus(), 1);
  // Takes the end request back, so the break status does not carry over into the rest of the test.
  Processor->ResetEnd();
  Registry->SetAppInstance(77);
  EXPECT_EQ(GetInstance(), 77u);
}

// A plain TEST without the fixture, so no registry exists. The free functions must then return
// neutral values and not reach through a null processor.
TEST(OwnerWithoutRegistry, FreeFunctionsDoNothing) {
  // Guards the precondition: if a registry were left over from another test, the checks below
  // would say nothing about the case without one.
  ASSERT_EQ(GetConnector(), nullptr);
  ZelkError(5, "lost");
  ZelkWarning(5);
  EXPECT_EQ(GetErrorStatus(), 0);
  EXPECT_EQ(GetErrorCount(), 0u);
  EXPECT_FALSE(ErrorMark().Failed());
  EXPECT_EQ(GetBreakStatus(), 0);
  EXPECT_STREQ(GetErrorName(7), "ERROR #7");
  EXPECT_EQ(GetErrorNumber("text"), 0xFFFF);
  EXPECT_EQ(GetInstance(), 0u);
  EXPECT_EQ(GetOwner(), nullptr);
}

TEST(OwnerVersion, IsExactly4_62_12_a) {
  char buffer[16];
  // The filler shows how much is written: nine characters and the terminator make 10 bytes, and
  // buffer[10] must still hold its X.
  memset(buffer, 'X', sizeof buffer);
  GetZelkVersion(buffer);
  EXPECT_EQ(std::string(buffer, 10), std::string("4.62.12.a\0", 10));
  EXPECT_EQ(buffer[10], 'X');
}

// Hooks standing in for the name, class and engine services.
Object* const kLeftObject = reinterpret_cast<Object*>(0x1000);
// Made-up addresses for the hooks to hand out. The tests compare them and do not dereference them.
Object* const kPreviousObject = reinterpret_cast<Object*>(0x2000);
// Global because the hooks are plain functions and can't reach the fixture. SetUp empties it,
// since TestSetThis decides its answer by the number of entries.
std::vector<Object*> SetThisCalls;

// Gives null for other IDs, which is how the test reaches the empty string GetIDName must return
// for 99.
const char* TestIDName(uint16_t id) {
  switch (id) {
    case 1: return "Vector";
    case 7: return "+";
    case 80: return "Size";
    default: return nullptr;
  }
}
const char* TestClassName(const Variable&) { return "int"; }
// Knows type 512 alone; for another type the null must show up as '?' in the casting error.
const char* TestTypeName(uint16_t type) { return type == 512 ? "String" : nullptr; }
Object* TestOperandObject(const Variable&) { return kLeftObject; }
// Stands in for exchanging the current object. The first call hands out the previous object and
// later ones null, so a second call made with kPreviousObject proves that the caller kept the
// first answer and put it back.
Object* TestSetThis(Owner*, Object* object) {
  SetThisCalls.push_back(object);
  return SetThisCalls.size() == 1 ? kPreviousObject : nullptr;
}

// Replaces the process-wide hook table for the length of one test, so the texts do not depend on
// the real name and class services.
class OwnerHooksTest : public OwnerTest {
 protected:
  void SetUp() override {
    OwnerTest::SetUp();
    Saved = ZelkOwnerHooks;
    ZelkOwnerHooks = {TestIDName, TestClassName, TestTypeName, TestOperandObject, TestSetThis};
    SetThisCalls.clear();
  }
  // Puts the hooks back before the base teardown, which therefore runs with the same table the
  // processor was set up with.
  void TearDown() override {
    ZelkOwnerHooks = Saved;
    OwnerTest::TearDown();
  }
  // The hooks never look into the value.
  const Variable& AnyValue() { return *reinterpret_cast<const Variable*>(Storage); }

  OwnerHooks Saved;
  // Gives AnyValue an aligned address to refer to without constructing a Variable.
  alignas(8) char Storage[8] = {};
};

TEST_F(OwnerHooksTest, ErrorTextsOfTheHelpers) {
  struct Case {
    // The lambdas capture nothing and so convert to a function pointer. They get the value as an
    // argument because the fixture is out of their reach.
    void (*raise)(const Variable&);
    int32_t code;
    const char* text;
  };
  // Covers the gaps as well as the full texts: an unnamed type gives '?', class ID 0 drops the
  // "Vector::" part, and a missing left operand leaves its side empty, as in " + value".
  const Case cases[] = {
      {[](const Variable& v) { ZelkCastingError(v, (ZVARTYPE)512); }, 5, " from 'int' to 'String' "},
      {[](const Variable& v) { ZelkCastingError(v, (ZVARTYPE)2048); }, 5, " from 'int' to '?' "},
      {[](const Variable& v) { ZelkCastingError(v, "Date"); }, 5, " from 'int' to 'Date' "},
      {[](const Variable&) { ZelkNonMember(1, 80); }, 6, "Vector::Size"},
      {[](const Variable&) { ZelkNonMember(0, 80); }, 6, "Size"},
      {[](const Variable& v) { OperatorNotFound(7, &v, &v); }, 31, "value + value"},
      {[](const Variable& v) { OperatorNotFound(7, nullptr, &v); }, 31, " + value"},
  };
  for (const Case& c : cases) {
    Processor->ClearErrorStatus();
    c.raise(AnyValue());
    EXPECT_EQ(Processor->GetLastError(), c.code);
    EXPECT_STREQ(Processor->GetErrorEx(), c.text);
  }
  EXPECT_STREQ(GetIDName(80), "Size");
  EXPECT_STREQ(GetIDName(99), "");
}

// The left operand's object is current while the handler runs, and the object that was current
// before comes back afterwards.
TEST_F(OwnerHooksTest, OperatorNotFoundSetsTheOperandAsCurrentObjectForTheReport) {
  OperatorNotFound(7, &AnyValue(), nullptr);
  EXPECT_EQ(SetThisCalls, (std::vector<Object*>{kLeftObject, kPreviousObject}));
  EXPECT_EQ(Processor->HandlerCodes, std::vector<int32_t>{31});
}

// ---- the registry's calling processor

Owner* OwnerSeenOnAnotherThread() {
  Owner* seen = nullptr;
  // Joins before returning, so the captured local is written before it is read and is still alive
  // when the thread writes it.
  std::thread([&] { seen = GetOwner(); }).join();
  return seen;
}

// A thread without a processor of its own gets the main one, so native code on a foreign thread
// still has an owner.
TEST_F(OwnerTest, MainProcessorServesEveryThreadWhileAlone) {
  EXPECT_EQ(GetOwner(), Processor);
  EXPECT_EQ(OwnerSeenOnAnotherThread(), Processor);
  EXPECT_EQ(Registry->GetNumbThreads(), 1);
  EXPECT_EQ(Registry->GetMainThreadID(), GetCurrentThreadId());
}

TEST_F(OwnerTest, ThreadWithItsOwnProcessorGetsItOthersFallBackToMain) {
  std::atomic<bool> registered(false), done(false);
  Owner* second = nullptr;
  Owner* seenThere = nullptr;
  uint32_t secondThread = 0;
  std::thread worker([&] {
    second = new Owner(nullptr);  // a later Owner registers in the primary's registry
    secondThread = GetCurrentThreadId();
    seenThere = GetOwner();
    // Set last. The main thread reads second, secondThread and seenThere once it sees this flag,
    // and the atomic store makes the earlier writes visible to it.
    registered = true;
    // Keeps the thread and its processor alive while the main thread looks at the registry, for at
    // most ten seconds. The unsigned difference stays right when the tick counter wraps.
    for (DWORD start = GetTickCount(); !done && GetTickCount() - start < 10000;) Sleep(1);
    delete second;
  });
  for (DWORD start = GetTickCount(); !registered && GetTickCount() - start < 10000;) Sleep(1);
  ASSERT_TRUE(registered);

  EXPECT_EQ(seenThere, second);
  EXPECT_EQ(Registry->FindZelk(secondThread), second);
  EXPECT_EQ(GetOwner(), Processor);
  // Yet another thread has no entry, so it falls back to the main processor and not to the one
  // registered last.
  EXPECT_EQ(OwnerSeenOnAnotherThread(), Processor);
  EXPECT_EQ(Registry->GetNumbThreads(), 2);

  done = true;
  worker.join();
  // Destroying the processor took its entry out, so the thread ID no longer leads to a deleted
  // object.
  EXPECT_EQ(Registry->FindZelk(secondThread), nullptr);
  EXPECT_EQ(Registry->GetNumbThreads(), 1);
}

// The list holds one processor per thread. GetOwner prefers the listed one to the main one,
// whereas FindZelk answers with the main processor when the ID is its own.
TEST_F(OwnerTest, SecondProcessorOfAListedThreadLeavesTheFirstEntry) {
  Owner* first = new Owner(nullptr);
  Owner* second = new Owner(nullptr);
  EXPECT_EQ(Registry->FindZelk(GetCurrentThreadId()), Processor);  // the main one has this ID
  EXPECT_EQ(GetOwner(), first);
  // Deleted before the first, because the point is that an unlisted processor must not remove the
  // entry another one holds under the same thread ID.
  delete second;  // was never listed: the first entry stays
  EXPECT_EQ(GetOwner(), first);
  delete first;
  EXPECT_EQ(GetOwner(), Processor);
}

TEST_F(OwnerTest, PrimaryDestructionEndsListedProcessorsAndLeavesNoDanglingMain) {
  Owner* listed = new Owner(nullptr);
  delete Processor;
  // The test has already destroyed the processor, so the fixture must not be left with a pointer
  // to it.
  Processor = nullptr;
  // The listed processor outlives the primary. It is told to end and to break, so a script running
  // on it would not go on without the main processor.
  EXPECT_EQ(listed->GetEndFlagStatus(), 1u);
  EXPECT_EQ(listed->GetBreakStatus(), 1u);
  EXPECT_EQ(GetOwner(), nullptr);
  delete listed;
}

// A copy takes over the error state but not the registry entry, the error names or the critical
// section. Destroying it must leave these with the original.
TEST_F(OwnerTest, CopyOwnsNothingOfTheProcess) {
  int code = Processor->RegisterError("kept after the copy");
  Processor->ZelkError(5, "detail");
  Owner* copy = new Owner(*Processor);
  EXPECT_STREQ(copy->GetErrorEx(), "detail");
  EXPECT_EQ(copy->GetLastError(), 5);
  EXPECT_FALSE(copy->IsInCriticalSection());
  delete copy;

  EXPECT_EQ(GetOwner(), Processor);
  EXPECT_STREQ(Processor->GetErrorName((uint16_t)code), "kept after the copy");
  EXPECT_STREQ(Processor->GetErrorEx(), "detail");
  // Entering after the copy is gone shows that its destructor did not destroy the critical section
  // of the original.
  Processor->EnterCriticalSection();
  EXPECT_TRUE(Processor->IsInCriticalSection());
  Processor->LeaveCriticalSection();
}

// Each call draws the next number, starting above zero, so two objects do not share an ID and 0
// stays free.
TEST_F(OwnerTest, FreeIDsOnlyGrow) {
  int32_t first = Owner::GetFreeID();
  EXPECT_EQ(Owner::GetFreeID(), first + 1);
  EXPECT_GT(first, 0);
}

}  // namespace
