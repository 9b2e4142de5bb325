// container_memory: the raw storage rules that `string_t`, `vector` and `set`
// share.
//
// The containers keep their elements in one block of the run-time heap
// (HMALLOC/HREALLOC/HFREE), so a block can outlive the module that made it,
// and they move elements with raw memory moves. That works because every
// element type of the engine is relocatable and its all-zero bit pattern is a
// valid empty value (a container with no buffer, a record of such
// containers): slots beyond the used length are kept zero, so a slot is
// always either a live element or an empty one. Plain elements are copied
// bit for bit; class elements are copied with their copy constructor and
// destroyed with their destructor, after which the slot is zeroed again.
#pragma once

#include <stdint.h>
#include <string.h>

#include <new>
#include <type_traits>

#include "ZelkHeap.h"

namespace container_memory {

// The heap refuses requests of 0 bytes from its pool, so no block is smaller.
enum { kMinimumBlock = 4 };

// Whether n elements of the type fit a heap request (a positive int).
template <class T>
inline bool Fits(int32_t n) {
  return n >= 0 && static_cast<uint32_t>(n) <= (0x7FFFFFFFu - kMinimumBlock) / sizeof(T);
}

template <class T>
inline int BlockBytes(int32_t n) {
  int bytes = static_cast<int>(n * sizeof(T));
  return bytes < kMinimumBlock ? kMinimumBlock : bytes;
}

// A zeroed block of n elements, or null when the heap refuses.
template <class T>
inline T* AllocateZero(int32_t n) {
  if (!Fits<T>(n)) return nullptr;
  T* block = static_cast<T*>(HMALLOC(BlockBytes<T>(n)));
  if (block) memset(static_cast<void*>(block), 0, BlockBytes<T>(n));
  return block;
}

// The block resized from oldCount to newCount elements, the added part
// zeroed; null (the old block still valid) when the heap refuses.
template <class T>
inline T* Resize(T* block, int32_t oldCount, int32_t newCount) {
  if (!Fits<T>(newCount)) return nullptr;
  if (!block) return AllocateZero<T>(newCount);
  T* grown = static_cast<T*>(HREALLOC(block, BlockBytes<T>(newCount)));
  if (grown && newCount > oldCount) {
    memset(static_cast<void*>(grown + oldCount), 0, (newCount - oldCount) * sizeof(T));
  }
  return grown;
}

inline void Release(void* block) {
  if (block) HFREE(block);
}

template <class T>
inline void Zero(T* first, int32_t count) {
  if (count > 0) memset(static_cast<void*>(first), 0, count * sizeof(T));
}

// Whether elements are plain bits or objects with their own buffers.
template <class T>
struct Plain : std::integral_constant<bool, std::is_trivially_copyable<T>::value> {};

// Destroys the elements of [first, first + count) and zeroes their slots.
template <class T>
inline void Destroy(T* first, int32_t count) {
  if (count <= 0) return;
  if (!Plain<T>::value) {
    for (int32_t i = 0; i < count; ++i) first[i].~T();
  }
  Zero(first, count);
}

// Destroys the elements' inner buffers without zeroing their slots.
template <class T>
inline void DestroyOnly(T* first, int32_t count) {
  if (Plain<T>::value) return;
  for (int32_t i = 0; i < count; ++i) first[i].~T();
}

// Copies count elements into empty (zeroed) slots; a class element gets a
// deep copy. On a failed copy the slots filled so far are destroyed again.
template <class T>
inline void CopyInto(T* to, const T* from, int32_t count) {
  if (count <= 0) return;
  if (Plain<T>::value) {
    memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
    return;
  }
  int32_t done = 0;
  try {
    for (; done < count; ++done) new (static_cast<void*>(to + done)) T(from[done]);
  } catch (...) {
    Destroy(to, done);
    throw;
  }
}

// One element held in raw storage: a copy made before the container grows
// (the source may lie inside the container) and then moved into its slot
// bit for bit, never destroyed here once moved.
template <class T>
class Staged {
 public:
  explicit Staged(const T& x) { new (static_cast<void*>(bytes_)) T(x); }
  ~Staged() {
    if (!moved_) reinterpret_cast<T*>(bytes_)->~T();
  }
  void MoveTo(T* slot) {
    memcpy(static_cast<void*>(slot), bytes_, sizeof(T));
    moved_ = true;
  }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)];
  bool moved_ = false;
};

}  // namespace container_memory
