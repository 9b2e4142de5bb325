// The base classes: object counts and deletion, block sharing as pwPArray
// reports it, the bounds checks, and the element type traits.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "NumTestSupport.h"
#include "pwBase.h"
#include "pwList.h"
#include "pwSimpleArray.h"
#include "pwString.h"

namespace {

// A counted object that reports its end.
struct Counted : public pwRefCount {
  // The flag belongs to the caller and must outlive the object, because the destructor writes
  // through the pointer.
  explicit Counted(bool* gone) : Gone(gone) {}
  ~Counted() override { *Gone = true; }
  bool* Gone;
};

TEST(UsingNewTest, DeleteOfNullDoesNothing) { EXPECT_EQ(pwUsingNew::Delete(nullptr), 0); }

// Delete answers 1 when it destroyed the object, and 0 when the object lives on or the pointer was
// null.
TEST(UsingNewTest, PlainObjectIsDeletedAtOnce) {
  pwUsingNew* plain = new pwUsingNew;
  EXPECT_EQ(plain->GetRefCount(), 0);
  EXPECT_EQ(plain->IncreaseRefCount(), 0);  // no count to raise
  EXPECT_EQ(pwUsingNew::Delete(plain), 1);  // the leak check sees it freed
}

TEST(UsingNewTest, CountedObjectGoesWithItsLastOwner) {
  bool gone = false;
  // A new object starts with a count of 0; each owner raises it by one and gives up its share
  // through Delete.
  Counted* c = new Counted(&gone);
  EXPECT_EQ(c->IncreaseRefCount(), 1);
  EXPECT_EQ(c->IncreaseRefCount(), 2);
  // The count falls from 2 to 1, so the object must survive and may still be read.
  EXPECT_EQ(pwUsingNew::Delete(c), 0);
  EXPECT_FALSE(gone);
  EXPECT_EQ(c->GetRefCount(), 1);
  // This call destroys the object, so from here on only the flag may be looked at, not c.
  EXPECT_EQ(pwUsingNew::Delete(c), 1);
  EXPECT_TRUE(gone);
}

TEST(UsingNewTest, CopiesStartUncountedAndAssignmentCopiesTheCount) {
  bool gone = false;
  Counted a(&gone);
  a.IncreaseRefCount();
  a.IncreaseRefCount();
  // A copy is a new object without owners, so it starts at 0 whatever the count of its source.
  Counted b(a);
  EXPECT_EQ(b.GetRefCount(), 0);
  EXPECT_EQ(b.IsAllowDelete(), 1);
  // Assignment carries the count of 2 over, and with it the answer that b may not be deleted.
  b = a;
  EXPECT_EQ(b.GetRefCount(), 2);
  EXPECT_EQ(b.IsAllowDelete(), 0);
}

TEST(UsingNewTest, EveryClassAnswersTheSameTypeIdentifier) {
  pwUsingNew plain;
  pwSimpleArray<double> array;
  pwString text;
  pwList2kHead link;
  EXPECT_NE(plain.GetType(), 0);
  // Derived classes give the identifier of the base, so GetType cannot be used to tell them apart.
  EXPECT_EQ(array.GetType(), plain.GetType());
  EXPECT_EQ(text.GetType(), plain.GetType());
  EXPECT_EQ(link.GetType(), plain.GetType());
  EXPECT_STREQ(array.GetTypeString(), "pwUsingNew");
  // GetThis gives the address of the pwUsingNew part, hence the cast to that base before the
  // comparison.
  EXPECT_EQ(array.GetThis(), static_cast<void*>(static_cast<pwUsingNew*>(&array)));
}

TEST(PArrayTest, ArrayWithoutBlockIsExternShared) {
  pwSimpleArray<double> empty;
  // No block counts as shared, both ways, although no other array is involved; the pointer check
  // still passes.
  EXPECT_EQ(empty.IsExternShared(), 1);
  EXPECT_EQ(empty.IsShared(), 1);
  EXPECT_EQ(empty.CheckPointer(), 1);
}

TEST(PArrayTest, SecondHolderMakesBothShared) {
  pwSimpleArray<double> owner(4);
  // GetNumOfRef counts the other holders, so a sole owner reads 0 and not 1.
  EXPECT_EQ(owner.GetNumOfRef(), 0);
  EXPECT_EQ(owner.IsShared(), 0);
  EXPECT_EQ(owner.IsExternShared(), 0);
  {
    pwSimpleArray<double> window;
    window.SetSubWindow(owner, 0, 4);
    EXPECT_EQ(owner.GetNumOfRef(), 1);
    EXPECT_EQ(window.GetNumOfRef(), 1);
    EXPECT_EQ(owner.IsShared(), 1);
    EXPECT_EQ(window.IsShared(), 1);
  }
  // The window went out of scope and gave its reference back, so the owner is alone again.
  EXPECT_EQ(owner.GetNumOfRef(), 0);
}

TEST(PArrayTest, WindowMustLieInsideItsBlock) {
  pwSimpleArray<double> owner(10);
  pwSimpleArray<double> window;
  window.SetSubWindow(owner, 7, 3);  // elements 7 to 9
  EXPECT_EQ(window.CheckPointer(), 1);
  // SetPointer moves the start and keeps the length of 3, so the window would end at element 11 of
  // 10.
  window.SetPointer(owner.GetPointer() + 8);  // 8 + 3 > 10
  EXPECT_EQ(window.CheckPointer(), 0);
  EXPECT_EQ(BadParametersText([&] { window.CheckPointerWithThrow(); }),
            Invalid("CheckPointer : Invalid pointer or range."));
  window.SetPointer(owner.GetPointer() - 1);  // in front of the block
  EXPECT_EQ(window.CheckPointer(), 0);
}

TEST(PArrayTest, WrappedElementsMustLieInTheNamedRegion) {
  double memory[4];
  pwSimpleArray<double> wrap;
  wrap.SetDirectly(memory, 4);
  // The region is given in bytes: four doubles of 8 bytes need exactly 32, and with 31 the last
  // element sticks out by one byte.
  EXPECT_EQ(wrap.CheckPointer(memory, 32), 1);
  EXPECT_EQ(wrap.CheckPointer(memory, 31), 0);
  EXPECT_EQ(wrap.CheckPointer(memory + 1, 32), 0);  // starts before the region
  EXPECT_EQ(BadParametersText([&] { wrap.CheckPointerWithThrow(memory, 31); }),
            Invalid("CheckPointer : Invalid pointer or range."));
  wrap.CheckPointerWithThrow(memory, 32);
}

TEST(PArrayTest, BlockCheckRefusesAPointerBetweenElements) {
  pwSimpleArray<double> owner(4);
  pwSimpleArray<double> window;
  window.SetSubWindow(owner, 0, 2);
  EXPECT_EQ(window.CheckPointer(nullptr, 0), 1);  // with a block the region is not used
  // Moved by 4 bytes, the two elements cover bytes 4 to 20 of a 32-byte block. They still lie
  // inside it, so only the position between two elements can be the reason for refusal.
  window.SetPointer(reinterpret_cast<double*>(reinterpret_cast<char*>(owner.GetPointer()) + 4));
  EXPECT_EQ(window.CheckPointer(nullptr, 0), 0);
}

TEST(PArrayTest, ClassesWithoutAByteImageRefuseIt) {
  pwSimpleArray<double> array(2);
  unsigned char buffer[16];
  EXPECT_EQ(BadParametersText([&] { array.MemSize(); }), Invalid("Have not pwPArray::MemSize"));
  EXPECT_EQ(BadParametersText([&] { array.ToMem(buffer); }), Invalid("Have not pwPArray::ToMem"));
  EXPECT_EQ(BadParametersText([&] { array.FromMem(buffer); }), Invalid("Have not pwPArray::FromMem"));
}

// A class that keeps its block through pwPArray's own SetMem, as the
// memory-block extension's arrays do.
class BlockHolder : public pwPArray {
 public:
  void Take(void* p) { SetMem(p); }
  void Forget() { FreeMem(); }
  void* Pointer() const override { return GetMem(); }
  int PositiveLength() const override { return 0; }
  int NegativeLength() const override { return 0; }
  int GetSizeOfType() const override { return 1; }
  void Copy() override {}

 protected:
  // The qualified name matters: an unqualified SetMem would call this override again without end.
  void SetMem(void* p) override { pwPArray::SetMem(p); }
};

TEST(PArrayTest, BaseSetMemMovesOneReference) {
  char *first, *second;
  pwNewWithRef(first, 8);
  pwNewWithRef(second, 8);
  BlockHolder holder;
  holder.Take(first);
  // pwNewWithRef starts the count at 1 for the test itself, and the holder adds the second
  // reference.
  EXPECT_EQ(pwGetMemRef(first), 2);
  holder.Take(second);
  // Taking another block gives back the reference to the old one, which leaves the test's own.
  EXPECT_EQ(pwGetMemRef(first), 1);
  EXPECT_EQ(pwGetMemRef(second), 2);

  // A pointer that is no block is refused before the holder lets go.
  int32_t notABlock[3] = {1, 8, 0};
  EXPECT_EQ(BadParametersText([&] { holder.Take(&notABlock[2]); }),
            Invalid("pwIncMemRef : memory must be allocated with pwNewWithRef."));
  // The refused call left the holder with its old block and that block's count untouched.
  EXPECT_EQ(holder.GetMem(), second);
  EXPECT_EQ(pwGetMemRef(second), 2);

  pwDeleteWithRef(second);  // now the holder's is the last reference
  // Dropping the last reference this way is refused, yet the count has already gone down to 0
  // while the memory stays allocated.
  EXPECT_EQ(BadParametersText([&] { holder.Take(nullptr); }), Invalid("pwDecMemRef : Number of reference <= 0."));
  EXPECT_EQ(pwGetMemRef(second), 0);  // not freed
  holder.Forget();
  // With the count at 0 the block is freed by hand, from its true start, 8 bytes in front of the
  // pointer that pwNewWithRef handed out.
  pwFree(second - 8);
  pwDeleteWithRef(first);
}

template <class T>
std::string TraitRow() {
  // One string per type, so a failure shows the name, code, signedness and high bit together.
  return std::string(pwType<T>::GetValueTypeName()) + " " + std::to_string(pwType<T>::GetTypeCode()) + " " +
         (pwType<T>::IsSigned() ? "signed " : "unsigned ") +
         std::to_string(static_cast<unsigned long long>(pwType<T>::GetUHightBit()));
}

TEST(TypeTest, IntegerTraits) {
  // For an unsigned type the high bit is the top one, 128 for 8 bits; for a signed type it is the
  // one below the sign, 64.
  EXPECT_EQ(TraitRow<unsigned char>(), "UInt8 1 unsigned 128");
  EXPECT_EQ(TraitRow<char>(), "Int8 2 signed 64");
  EXPECT_EQ(TraitRow<unsigned short>(), "UInt16 3 unsigned 32768");
  EXPECT_EQ(TraitRow<short>(), "Int16 4 signed 16384");
  EXPECT_EQ(TraitRow<unsigned int>(), "UInt32 5 unsigned 2147483648");
  EXPECT_EQ(TraitRow<int>(), "Int32 6 signed 1073741824");
  EXPECT_EQ(TraitRow<int64_t>(), "Int64 7 signed 0");  // 0, not 2 to the power 62
}

TEST(TypeTest, RealAndComplexTraits) {
  EXPECT_STREQ(pwType<float>::GetValueTypeName(), "Real32");
  EXPECT_EQ(pwType<float>::GetTypeCode(), 11);
  EXPECT_STREQ(pwType<double>::GetValueTypeName(), "Real64");
  EXPECT_EQ(pwType<double>::GetTypeCode(), 12);
  EXPECT_STREQ(pwType<pwComplex>::GetValueTypeName(), "Complex");
}

}  // namespace
