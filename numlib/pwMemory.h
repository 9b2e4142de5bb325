// pwMemory: the heap of the numeric library and its reference-counted blocks.
//
// Every allocation of numerix goes through pwMalloc, pwRealloc and pwFree,
// which turn an exhausted heap into `pwErrNoMemory` instead of a null
// pointer. numerix and the extensions that link it share this one heap, so a
// block made on one side is freed on the other.
//
// A reference-counted block is one allocation of 8 + n x sizeof(T) bytes:
//
//   [int32 reference count][int32 -n][n elements]
//                                     ^ data pointer
//
// The address handed around is that of the first element (the data pointer),
// so a block is used like a plain array and the two header words lie 8 and
// 4 bytes before it. The data pointer keeps the heap's 8-byte alignment. The
// element count is stored negated: a negative word before the data is what
// marks a reference-counted block. A word of 0 or more is taken as a block
// with a one-word header [int32 n][n elements] (the data pointer 4 bytes past
// the allocation start), which has no count, is never shared and is freed at
// its first release. Blocks have no capacity beyond n.
//
// The count is a plain integer changed without atomics or locks: a block is
// shared by arrays of one thread, or under a lock its users hold.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <new>

#include "pwException.h"
#include "pwExport.h"

// n bytes of the process heap; never null (pwErrNoMemory carries the size).
PW_EXPORT void* pwMalloc(unsigned int size);
// The block resized to size bytes (a null block is allocated afresh); on
// failure pwErrNoMemory is thrown and the old block stays as it was. Size 0
// keeps a valid block of no usable bytes, to be freed by pwFree as usual.
PW_EXPORT void* pwRealloc(void* block, unsigned int size);
// Null is ignored.
PW_EXPORT void pwFree(void* block);

// Adds one reference to the block of a data pointer.
PW_EXPORT void pwIncMemRef(void* data);
// Removes one reference that is known not to be the last; reaching 0 throws
// and leaves the count at 0 without freeing.
PW_EXPORT void pwDecMemRef(void* data);
// The count word of the block of a data pointer.
PW_EXPORT int32_t& pwGetMemRef(void* data);

// The word before the data: -n for a reference-counted block, n for a block
// with a one-word header.
inline int32_t pwMemLengthWord(const void* data) { return static_cast<const int32_t*>(data)[-1]; }
// The element count of either kind of block.
inline int32_t pwMemLength(const void* data) {
  int32_t word = pwMemLengthWord(data);
  return word < 0 ? -word : word;
}

// Makes a block of n elements with count 1 and stores its data pointer in p.
// Elements of class type are default-constructed first to last; plain
// elements are left unset. n <= 0 throws BadParameters; a block too large for
// the address space throws pwErrNoMemory.
// The allocation of a reference-counted block of n elements of `size` bytes,
// its count word 0 and its length word -n; the elements are not constructed.
// n <= 0 throws BadParameters; a block too large for the address space throws
// pwErrNoMemory.
inline int32_t* pwAllocateBlock(int n, size_t size) {
  if (n <= 0) throw BadParameters("pwNewWithRef : n <= 0 ");
  // 8 + n x size must fit the 32-bit size, or the block would be short.
  if (static_cast<uint32_t>(n) > (UINT32_MAX - 8) / size) throw pwErrNoMemory(UINT32_MAX);
  int32_t* head = static_cast<int32_t*>(pwMalloc(8 + static_cast<uint32_t>(n) * static_cast<uint32_t>(size)));
  head[0] = 0;
  head[1] = -n;
  return head;
}

template <class T>
void pwNewWithRef(T*& p, int n) {
  int32_t* head = pwAllocateBlock(n, sizeof(T));
  T* data = reinterpret_cast<T*>(head + 2);
  int i = 0;
  try {
    for (; i < n; ++i) ::new (static_cast<void*>(data + i)) T;
  } catch (...) {
    while (i > 0) data[--i].~T();
    pwFree(head);
    throw;
  }
  head[0] = 1;
  p = data;
}

// Gives back one reference to the block of p (null: nothing). The last
// reference destroys class-type elements first to last and frees the block;
// a block with a one-word header goes at once.
template <class T>
void pwDeleteWithRef(T* p) {
  if (!p) return;
  int32_t* words = reinterpret_cast<int32_t*>(p);
  int32_t word = words[-1];
  int32_t count;
  void* start;
  if (word < 0) {
    if (--words[-2] > 0) return;
    count = -word;
    start = words - 2;
  } else {
    count = word;
    start = words - 1;
  }
  for (int32_t i = 0; i < count; ++i) p[i].~T();
  pwFree(start);
}

// A reference-counted block of exactly n elements under construction, its
// count word 0 until an array takes its first reference (SetMem). Elements
// are constructed in index order; when anything throws before the block is
// released to an array, the elements built so far are destroyed and the
// block freed, so the array being changed has not changed. Every array class
// that fills a new block from old elements builds it here, copying the kept
// elements straight into their final places, and lets go of its old block
// only afterwards, so the old elements may be the source.
template <class T>
class pwBlockBuilder {
 public:
  // n <= 0 throws as pwNewWithRef does.
  explicit pwBlockBuilder(int n) : Elements(Allocate(n)), Built(0) {}
  ~pwBlockBuilder() {
    if (!Elements) return;
    while (Built > 0) Elements[--Built].~T();
    pwFree(reinterpret_cast<int32_t*>(Elements) - 2);
  }
  // Copy-constructs the next k elements from k elements `step` apart.
  void CopyFrom(const T* from, int k, int step = 1) {
    for (int i = 0; i < k; ++i, ++Built) ::new (static_cast<void*>(Elements + Built)) T(from[i * step]);
  }
  // Default-constructs the next k elements (plain elements stay unset).
  void AddDefault(int k) {
    for (int i = 0; i < k; ++i, ++Built) ::new (static_cast<void*>(Elements + Built)) T;
  }
  T& operator[](int i) { return Elements[i]; }
  // The finished block's data pointer; the builder lets go of it.
  T* Release() {
    T* elements = Elements;
    Elements = 0;
    return elements;
  }

  pwBlockBuilder(const pwBlockBuilder&) = delete;
  pwBlockBuilder& operator=(const pwBlockBuilder&) = delete;

 private:
  static T* Allocate(int n) { return reinterpret_cast<T*>(pwAllocateBlock(n, sizeof(T)) + 2); }

  T* Elements;  // the first element; null once released
  int Built;    // elements constructed so far, from the first
};
