/*
 * Gives the library's objects shared ownership and its arrays their bounds checks. Delete works
 * through the virtual count methods, so a plain object, whose versions do nothing, goes at once,
 * while a pwRefCount object stays until its count has fallen to zero. An array is counted on two
 * levels: RefCount for owners of the object, the block's own count for the arrays that hold the
 * block. The checks reduce the element pointer to a byte offset and leave the verdict to
 * RangeInRegion.
 */
#include "pwBase.h"

pwUsingNew::~pwUsingNew() {}

int pwUsingNew::Type() { return 0; }

int pwUsingNew::GetType() const {
  // Taken here, inside numerix, so that every module sees the one address.
  return static_cast<int>(reinterpret_cast<intptr_t>(&pwUsingNew::Type));
}

void* pwUsingNew::GetThis() const { return const_cast<pwUsingNew*>(this); }

const char* pwUsingNew::GetTypeString() const { return "pwUsingNew"; }

int pwUsingNew::IncreaseRefCount() const { return 0; }

int pwUsingNew::DecreaseRefCount() const { return 0; }

int pwUsingNew::GetRefCount() const { return 0; }

int pwUsingNew::IsAllowDelete() const { return 1; }

// The count falls before the question is asked: 2 becomes 1 and the object stays, while 1 or a
// never raised 0 ends at 0 or -1 and it is destroyed. The answer is kept in a local because p is
// gone afterwards.
int pwUsingNew::Delete(pwUsingNew* p) {
  if (!p) return 0;
  p->DecreaseRefCount();
  int allow = p->IsAllowDelete();
  if (allow) delete p;
  return allow;
}

int pwRefCount::IncreaseRefCount() const { return ++RefCount; }

int pwRefCount::DecreaseRefCount() const { return --RefCount; }

int pwRefCount::GetRefCount() const { return RefCount; }

int pwRefCount::IsAllowDelete() const { return RefCount <= 0 ? 1 : 0; }

pwPArray::~pwPArray() {}

void pwPArray::SetMem(void* p) {
  // The new reference is taken before the pointer changes, so a pointer that
  // is no block leaves the object as it was.
  if (p) pwIncMemRef(p);
  void* old = Block;
  Block = p;
  if (old) pwDecMemRef(old);
}

void* pwPArray::GetMem() const { return Block; }

// Subtracts this object's own reference; IsShared tests Block before it asks.
int pwPArray::GetNumOfRef() const { return pwGetMemRef(Block) - 1; }

int pwPArray::IsShared() const { return (!Block || GetNumOfRef() != 0) ? 1 : 0; }

int pwPArray::IsExternShared() const { return Block ? 0 : 1; }

int pwPArray::RangeInRegion(int64_t offset, int64_t bytes) const {
  // 64-bit sums: a block may exceed 2 GB on a 32-bit process.
  int64_t low = offset + ByteNegativeLength();
  // A reversed view of ten 4-byte elements has offset 36, lowest element -9 and positive length 1:
  // low is 0, high is 40, which just fits 40 bytes.
  int64_t high = offset + BytePositiveLength();
  return (low >= 0 && high <= bytes) ? 1 : 0;
}

static int64_t BlockBytes(void* block, int sizeOfType) {
  return static_cast<int64_t>(pwMemLength(block)) * sizeOfType;
}

static int64_t ByteOffset(const void* from, const void* to) {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(to)) - reinterpret_cast<intptr_t>(from);
}

int pwPArray::CheckPointer() const {
  if (!Block) return 1;
  return RangeInRegion(ByteOffset(Block, Pointer()), BlockBytes(Block, GetSizeOfType()));
}

int pwPArray::CheckPointer(void* p, int bytes) const {
  if (Block) {
    int64_t offset = ByteOffset(Block, Pointer());
    // With a block, p and bytes are ignored, and the pointer must also fall on an element
    // boundary.
    if (offset % GetSizeOfType() != 0) return 0;
    return RangeInRegion(offset, BlockBytes(Block, GetSizeOfType()));
  }
  return RangeInRegion(ByteOffset(p, Pointer()), bytes);
}

void pwPArray::CheckPointerWithThrow() const {
  if (!CheckPointer()) throw BadParameters("CheckPointer : Invalid pointer or range.");
}

void pwPArray::CheckPointerWithThrow(void* p, int bytes) const {
  if (!CheckPointer(p, bytes)) throw BadParameters("CheckPointer : Invalid pointer or range.");
}

int pwPArray::BytePositiveLength() const { return GetSizeOfType() * PositiveLength(); }

int pwPArray::ByteNegativeLength() const { return GetSizeOfType() * NegativeLength(); }

int pwPArray::MemSize() const { throw BadParameters("Have not pwPArray::MemSize"); }

int pwPArray::ToMem(unsigned char*) const { throw BadParameters("Have not pwPArray::ToMem"); }

int pwPArray::FromMem(unsigned char*) { throw BadParameters("Have not pwPArray::FromMem"); }
