// pwBase: the base classes of every object of the numeric library, and the
// traits of its element types.
//
// pwUsingNew is the root: a virtual interface for type queries and for an
// optional object reference count, and the class-wide operator new and delete
// that put every library object on the library heap (pwMalloc and pwFree), so
// a failed new throws pwErrNoMemory and never yields null. Objects without a
// count answer "may be deleted" at once; pwRefCount adds the count, so that
// several owners can share one object and the last one to leave through
// pwUsingNew::Delete destroys it.
//
// pwPArray adds the one block pointer of an array: 0, or the data pointer of
// a reference-counted block (pwMemory.h) of which the object holds one
// reference. It is not the element pointer: a derived array's elements
// (`Pointer`) may lie anywhere inside the block (a window), or in memory that
// no block owns (then the block pointer is 0, "extern shared"). The bounds
// checks compare the two. The byte image is left to the classes that have
// one; pwPArray's versions throw. The block operations that need the element
// type (release, hold, a fresh block) are member templates here, so that
// pwSimpleArray, pwVector and pwMatrix share one body of each.
//
// The counts are plain integers: objects and their blocks are used by one
// thread at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "pwExport.h"
#include "pwMemory.h"

class PW_EXPORT pwUsingNew {
 public:
  pwUsingNew() {}
  pwUsingNew(const pwUsingNew&) {}
  pwUsingNew& operator=(const pwUsingNew&) { return *this; }

  // ---- virtual operations, in slot order
  virtual ~pwUsingNew();
  // The same value for every class of the library.
  virtual int GetType() const;
  virtual void* GetThis() const;
  virtual const char* GetTypeString() const;
  // The object count (pwRefCount); a plain object has none and answers 0.
  virtual int IncreaseRefCount() const;
  virtual int DecreaseRefCount() const;
  virtual int GetRefCount() const;
  // Whether no owner is left: always 1 for a plain object.
  virtual int IsAllowDelete() const;

  // One owner leaves: null gives 0; otherwise the count is lowered and the
  // object destroyed and freed when IsAllowDelete then answers 1, which is
  // returned.
  static int Delete(pwUsingNew* p);

  static void* operator new(size_t size) { return pwMalloc(static_cast<unsigned int>(size)); }
  static void* operator new[](size_t size) { return pwMalloc(static_cast<unsigned int>(size)); }
  static void operator delete(void* p) { pwFree(p); }
  static void operator delete[](void* p) { pwFree(p); }
  // Construction in storage that the caller provides (block elements).
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

 private:
  // Its address is the type identifier that GetType gives.
  static int Type();
};

class PW_EXPORT pwRefCount : public pwUsingNew {
 public:
  pwRefCount() : RefCount(0) {}
  pwRefCount(const pwRefCount&) : pwUsingNew(), RefCount(0) {}
  pwRefCount& operator=(const pwRefCount& other) {
    RefCount = other.RefCount;
    return *this;
  }

  // The new count.
  int IncreaseRefCount() const override;
  int DecreaseRefCount() const override;
  int GetRefCount() const override;
  // 1 when the count is 0 or less.
  int IsAllowDelete() const override;

 private:
  mutable int RefCount;  // owners announced with IncreaseRefCount; 0 after construction and copy
};

class PW_EXPORT pwPArray : public pwRefCount {
 public:
  pwPArray() : Block(0) {}
  // Copies the block pointer without a reference of its own: every array
  // class defines its own copying and builds on these only explicitly.
  pwPArray(const pwPArray& other) : pwRefCount(), Block(other.Block) {}
  pwPArray& operator=(const pwPArray& other) {
    pwRefCount::operator=(other);
    Block = other.Block;
    return *this;
  }
  ~pwPArray() override;

 protected:
  // ---- virtual operations, in slot order after those of pwRefCount
  // Takes a reference to block p and gives back the old one. Each array class
  // supplies its own; this body suits classes whose old block is never the
  // last reference (giving back the last reference throws, never frees).
  virtual void SetMem(void* p) = 0;

 public:
  virtual void* GetMem() const;
  // How many other holders share the block; the object must hold one.
  virtual int GetNumOfRef() const;
  // 1 without a block, or when other holders share it.
  virtual int IsShared() const;
  // 1 without a block: the elements, if any, belong to somebody else.
  virtual int IsExternShared() const;
  // Address of the first element.
  virtual void* Pointer() const = 0;
  // Extent in elements from Pointer onward (the elements touched at and
  // above it), and the offset in elements of the lowest element touched
  // below it: zero or negative, 0 for plain arrays.
  virtual int PositiveLength() const = 0;
  virtual int NegativeLength() const = 0;
  virtual int GetSizeOfType() const = 0;
  // Makes the object the only holder of its own elements.
  virtual void Copy() = 0;
  // Whether the elements lie inside the block (always 1 without a block).
  virtual int CheckPointer() const;
  // The same; without a block, whether they lie in the `bytes` bytes at p.
  virtual int CheckPointer(void* p, int bytes) const;
  virtual void CheckPointerWithThrow() const;
  virtual void CheckPointerWithThrow(void* p, int bytes) const;
  virtual int BytePositiveLength() const;
  virtual int ByteNegativeLength() const;
  // The byte image; classes without one throw.
  virtual int MemSize() const;
  virtual int ToMem(unsigned char* buffer) const;
  virtual int FromMem(unsigned char* buffer);

 protected:
  // Set and clear the block pointer without touching any count.
  void InitMem(void* p) { Block = p; }
  void FreeMem() { Block = 0; }

  // ---- the block handling that every array class shares, for its element
  // type T. None of them touches the window (data pointer, lengths, steps).
  // Gives back the reference held (the last one destroys the elements and
  // frees the block); the block pointer becomes 0.
  template <class T>
  void ReleaseBlock() {
    T* block = static_cast<T*>(Block);
    Block = 0;
    pwDeleteWithRef(block);
  }
  // Holds block p (a data pointer of pwNewWithRef or of a pwBlockBuilder,
  // or 0) instead of the current one: the body of every SetMem. The new
  // reference is taken first, so a p that is no block throws and leaves the
  // object as it was, and the old block may be the one that kept p alive.
  template <class T>
  void HoldBlock(void* p) {
    if (p == Block) return;
    if (p) pwIncMemRef(p);
    ReleaseBlock<T>();
    Block = p;
  }
  // A fresh block of n elements, count 1, held without giving back the
  // current one (callers have released it, or hold none); n <= 0 throws and
  // changes nothing.
  template <class T>
  T* NewBlock(int n) {
    T* block;
    pwNewWithRef(block, n);
    Block = block;
    return block;
  }

 private:
  // Whether the bytes the elements touch, [Pointer + ByteNegativeLength,
  // Pointer + BytePositiveLength), lie in the `bytes` bytes of a region,
  // given Pointer's byte offset from the region's start. The negative extent
  // is zero or negative (the offset of the lowest element of a reversed
  // view), so it is added, not subtracted.
  int RangeInRegion(int64_t offset, int64_t bytes) const;

  void* Block;  // 0, or the data pointer of a block of which this object holds a reference
};

// Traits of the element types: an empty class with static members, one
// instance per type. GetUHightBit is the highest bit of an unsigned type and
// the highest bit below the sign of a signed one (0 for the 64-bit type).
template <class T>
class pwType;

class pwComplex;

template <>
class pwType<unsigned char> {
 public:
  static const char* GetValueTypeName() { return "UInt8"; }
  static int GetTypeCode() { return 1; }
  static bool IsSigned() { return false; }
  static unsigned char GetUHightBit() { return 0x80; }
};

template <>
class pwType<char> {
 public:
  static const char* GetValueTypeName() { return "Int8"; }
  static int GetTypeCode() { return 2; }
  static bool IsSigned() { return true; }
  static char GetUHightBit() { return 0x40; }
};

template <>
class pwType<unsigned short> {
 public:
  static const char* GetValueTypeName() { return "UInt16"; }
  static int GetTypeCode() { return 3; }
  static bool IsSigned() { return false; }
  static unsigned short GetUHightBit() { return 0x8000; }
};

template <>
class pwType<short> {
 public:
  static const char* GetValueTypeName() { return "Int16"; }
  static int GetTypeCode() { return 4; }
  static bool IsSigned() { return true; }
  static short GetUHightBit() { return 0x4000; }
};

template <>
class pwType<unsigned int> {
 public:
  static const char* GetValueTypeName() { return "UInt32"; }
  static int GetTypeCode() { return 5; }
  static bool IsSigned() { return false; }
  static unsigned int GetUHightBit() { return 0x80000000u; }
};

template <>
class pwType<int> {
 public:
  static const char* GetValueTypeName() { return "Int32"; }
  static int GetTypeCode() { return 6; }
  static bool IsSigned() { return true; }
  static int GetUHightBit() { return 0x40000000; }
};

template <>
class pwType<int64_t> {
 public:
  static const char* GetValueTypeName() { return "Int64"; }
  static int GetTypeCode() { return 7; }
  static bool IsSigned() { return true; }
  static int64_t GetUHightBit() { return 0; }
};

template <>
class pwType<float> {
 public:
  static const char* GetValueTypeName() { return "Real32"; }
  static int GetTypeCode() { return 11; }
};

template <>
class pwType<double> {
 public:
  static const char* GetValueTypeName() { return "Real64"; }
  static int GetTypeCode() { return 12; }
};

template <>
class pwType<pwComplex> {
 public:
  static const char* GetValueTypeName() { return "Complex"; }
};
