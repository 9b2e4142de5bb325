#include "pwMemory.h"

#include <stdlib.h>

namespace {

const char kNotRefBlock[] = "pwIncMemRef : memory must be allocated with pwNewWithRef.";

// The count word of a reference-counted block, or a throw with `text` for
// anything else (a null pointer included).
int32_t& CountWord(void* data, const char* text) {
  if (!data || pwMemLengthWord(data) >= 0) throw BadParameters(text);
  return static_cast<int32_t*>(data)[-2];
}

}  // namespace

void* pwMalloc(unsigned int size) {
  // A request for nothing still gets a distinct block, so that null never
  // stands for success.
  void* block = malloc(size ? size : 1);
  if (!block) throw pwErrNoMemory(size);
  return block;
}

void* pwRealloc(void* block, unsigned int size) {
  // Size 0 is served as 1: the standard reallocation would free the block and
  // answer null, which callers would take for a failure that kept it.
  void* resized = realloc(block, size ? size : 1);
  if (!resized) throw pwErrNoMemory(size);
  return resized;
}

void pwFree(void* block) { free(block); }

void pwIncMemRef(void* data) { ++CountWord(data, kNotRefBlock); }

void pwDecMemRef(void* data) {
  int32_t& count = CountWord(data, "pwDecMemRef : memory must be allocated with pwNewWithRef.");
  if (--count <= 0) throw BadParameters("pwDecMemRef : Number of reference <= 0.");
}

int32_t& pwGetMemRef(void* data) { return CountWord(data, kNotRefBlock); }
