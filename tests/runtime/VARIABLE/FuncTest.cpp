// Function values: their shared parts, copying, comparison, the byte code
// they own and what happens when one is released under a pointer.
#include <string.h>

#include "Func.h"
#include "ValueTest.h"
#include "ZelkError.h"

namespace {

// Reset in SetUp, so each test counts from 0.
int g_deletedCodes = 0;
// Only counts and must not free anything: the addresses it is given point into the fixture's Codes
// array.
void CountingDeleter(BCode*) { ++g_deletedCodes; }

class FuncTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    g_deletedCodes = 0;
    // The deleter is static and shared by all functions, so the former one is kept and put back in
    // TearDown; otherwise later tests would go on using the counting one.
    PreviousDeleter = VFunc::GetCodeDeleter();
    VFunc::SetCodeDeleter(&CountingDeleter);
  }
  void TearDown() override {
    VFunc::SetCodeDeleter(PreviousDeleter);
    ValueTest::TearDown();
  }
  // Byte code is opaque here: any distinct address serves.
  BCode* FakeCode(int n) { return reinterpret_cast<BCode*>(&Codes[n]); }

  VFunc::CodeDeleter PreviousDeleter = nullptr;
  // Four bytes give four distinct addresses, so FakeCode takes 0 to 3. Their contents are never
  // read.
  char Codes[4] = {};
};

// Two functions with empty bodies, told apart only by their addresses.
void HandlerA(VarRegister&, VarRegister*, int, void*) {}
void HandlerB(VarRegister&, VarRegister*, int, void*) {}

// Both function types must have exactly the size of the one constant, so a new field that changes
// the size of either type fails here.
TEST_F(FuncTest, FunctionObjectsShareOneSize) {
  EXPECT_EQ((size_t)kFunctionObjectSize, sizeof(VFunc));
  EXPECT_EQ((size_t)kFunctionObjectSize, sizeof(CFunc));
}

TEST_F(FuncTest, NewFunctionHasNoCodeAndAnUnknownStartLine) {
  Variable value(ZV_SFUNC, "x = 1;");
  VFunc* function = value.GetFunction();
  EXPECT_EQ(nullptr, function->GetCode());
  EXPECT_EQ(nullptr, function->GetRCode());
  EXPECT_EQ(0, function->GetRCodeLen());
  EXPECT_EQ(nullptr, function->GetFileName());
  EXPECT_EQ(-1, function->GetStartLine());
  EXPECT_EQ(nullptr, function->GetReferList());
  EXPECT_EQ(0, function->GetConstrID());
  EXPECT_STREQ("x = 1;", function->GetData());
}

TEST_F(FuncTest, CopiedValueDuplicatesTheReferListAndDropsCodeAndConstructorID) {
  Variable value(ZV_SFUNC, "body");
  VFunc* function = value.GetFunction();
  function->SetReferList("rv");
  function->SetConstrID(100);
  function->SetComment("note");
  function->AddComment(" more");
  function->SetFileName("a.zk");
  function->SetStartLine(12);
  function->SetCode(FakeCode(0));

  Variable copy(value);
  VFunc* copied = copy.GetFunction();
  EXPECT_STREQ("body", copied->GetData());
  EXPECT_STREQ("rv", copied->GetReferList());
  // The copy has a list of its own; replacing or freeing one must not touch the other.
  EXPECT_NE(function->GetReferList(), copied->GetReferList());
  EXPECT_EQ(0, copied->GetConstrID());
  EXPECT_STREQ("note more", copied->GetComment());
  EXPECT_STREQ("a.zk", copied->GetFileName());
  EXPECT_EQ(12, copied->GetStartLine());
  // Byte code has a single owner that passes it to the deleter. If the copy shared the address, it
  // would be freed twice.
  EXPECT_EQ(nullptr, copied->GetCode());
  EXPECT_EQ(CID_SFUNCTION, copy.GetStoredClassID());
}

TEST_F(FuncTest, CopyIntoAFunctionTakesTextCommentAndPositionAndDropsTheRest) {
  Variable target(ZV_SFUNC, "old");
  Variable source(ZV_RFUNC, "new");
  VFunc* into = target.GetFunction();
  into->SetReferList("r");
  into->SetConstrID(7);
  into->SetComment("old comment");
  into->SetCode(FakeCode(1));
  source.GetFunction()->SetStartLine(40);

  target = source;  // an idle sfunc takes the function in place
  // The function object stays the same while the type of the value changes from sfunc to rfunc, so
  // the pointer taken earlier remains valid.
  EXPECT_EQ(into, target.GetFunction());
  EXPECT_EQ(ZV_RFUNC, target.GetType());
  EXPECT_STREQ("new", into->GetData());
  EXPECT_EQ(nullptr, into->GetReferList());
  EXPECT_EQ(0, into->GetConstrID());
  EXPECT_EQ(nullptr, into->GetComment()) << "the source has no comment";
  EXPECT_EQ(40, into->GetStartLine());
  EXPECT_EQ(nullptr, into->GetCode());
  // The code belonged to the old text and is freed as part of the assignment.
  EXPECT_EQ(1, g_deletedCodes);
}

TEST_F(FuncTest, CompareOrdersByTextThenComment) {
  Variable a(ZV_SFUNC, "abc");
  Variable b(ZV_SFUNC, "abd");
  Variable c(ZV_SFUNC, "abc");
  EXPECT_EQ(-1, a.GetFunction()->Compare(*b.GetFunction()));
  EXPECT_EQ(0, a.GetFunction()->Compare(*c.GetFunction()));
  c.GetFunction()->SetComment("z");
  // The texts tie, so the comment decides, and a function without a comment comes before one that
  // has any.
  EXPECT_EQ(-1, a.GetFunction()->Compare(*c.GetFunction()));
  c.GetFunction()->DeleteComment();
  EXPECT_EQ(0, a.GetFunction()->Compare(*c.GetFunction()));
}

TEST_F(FuncTest, ByteCodeIsFreedThroughTheDeleterWheneverItIsReplacedOrDropped) {
  Variable value(ZV_SFUNC, "f");
  VFunc* function = value.GetFunction();
  function->SetCode(FakeCode(0));
  // Freeing the old code without comparing addresses would leave the function holding freed code.
  function->SetCode(FakeCode(0));
  EXPECT_EQ(0, g_deletedCodes) << "the same code again is kept";
  function->SetCode(FakeCode(1));
  EXPECT_EQ(1, g_deletedCodes);
  EXPECT_EQ(FakeCode(1), function->GetCode());
  function->DeleteCode();
  EXPECT_EQ(2, g_deletedCodes);
  EXPECT_EQ(nullptr, function->GetCode());
  function->SetCode(FakeCode(2));
  // Init with the same type reuses the function object: the pointer taken at the start is used
  // again right after this.
  value.Init(ZV_SFUNC, "g");
  EXPECT_EQ(3, g_deletedCodes) << "new text, no stale code";
  function->SetCode(FakeCode(3));
  value.Clear();
  EXPECT_EQ(4, g_deletedCodes);
}

TEST_F(FuncTest, FunctionReleasedUnderAPointerDropsItsCodeAndBecomesADump) {
  Variable value(ZV_SFUNC, "f");
  Object* object = value.GetObject();
  value.GetFunction()->SetCode(FakeCode(0));
  value.GetFunction()->SetReferList("r");
  // The pointer keeps the object from disappearing when its value is cleared. The code is freed at
  // that moment all the same, not when the pointer goes.
  Variable pointer(&value);
  value.Clear();
  EXPECT_EQ(1, g_deletedCodes);
  EXPECT_TRUE(Services.IsParked(object));
  EXPECT_STREQ("Dump", pointer.GetPointer()->GetClassName());
  // Clearing the last pointer releases the parked object as well.
  pointer.Clear();
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(FuncTest, NativeHandlerHoldsItsParameterWordsAndHandler) {
  unsigned short words[] = {8, 0x200};
  Variable value(words, 2, (void*)&HandlerA);
  CFunc* function = value.GetCFunction();
  ASSERT_NE(nullptr, function);
  // The length counts bytes: two words of 2 bytes make 4. The data is compared with memcmp because
  // words such as 8 contain a zero byte, which would end a string comparison early.
  EXPECT_EQ(4, function->GetLen());
  EXPECT_EQ(0, memcmp(words, function->GetData(), 4));
  EXPECT_EQ(&HandlerA, function->GetFunc());
  EXPECT_EQ(nullptr, function->GetReferList());

  // Replaces both the text and the handler of the existing object.
  function->SetCFunc("ab", (void*)&HandlerB);
  EXPECT_STREQ("ab", function->GetData());
  EXPECT_EQ(&HandlerB, function->GetFunc());

  Variable copy(value);
  EXPECT_EQ(CID_FUNCTION, copy.GetStoredClassID());
  EXPECT_EQ(&HandlerB, copy.GetCFunction()->GetFunc());
  EXPECT_STREQ("ab", copy.GetCFunction()->GetData());
}

TEST_F(FuncTest, NativeHandlersWithEqualTextsOrderByHandlerAddress) {
  // Without parameter words the texts are equal, which leaves the handler addresses to decide.
  Variable a(nullptr, 0, (void*)&HandlerA);
  Variable b(nullptr, 0, (void*)&HandlerB);
  Variable a2(nullptr, 0, (void*)&HandlerA);
  // Which handler lies lower in memory is up to the linker, so the expected sign is worked out at
  // run time. The sign must flip when the operands are swapped.
  int expected = reinterpret_cast<uintptr_t>(&HandlerA) < reinterpret_cast<uintptr_t>(&HandlerB) ? -1 : 1;
  EXPECT_EQ(expected, a.GetCFunction()->Compare(*b.GetCFunction()));
  EXPECT_EQ(-expected, b.GetCFunction()->Compare(*a.GetCFunction()));
  EXPECT_EQ(0, a.GetCFunction()->Compare(*a2.GetCFunction()));
  a2.GetCFunction()->SetComment("c");
  EXPECT_EQ(-1, a.GetCFunction()->Compare(*a2.GetCFunction()));

  // The copy brings over the handler along with the comment, so b now designates HandlerA.
  b.GetCFunction()->Copy(*a2.GetCFunction());
  EXPECT_EQ(&HandlerA, b.GetCFunction()->GetFunc());
  EXPECT_STREQ("c", b.GetCFunction()->GetComment());
}

}  // namespace
