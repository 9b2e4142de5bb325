// The walk over a performance-data block (platform/winperf.h) that the
// process listing and the memory figures make: object types, their counter
// definitions, their instances and each instance's counter data, all named
// by their offsets into the block.
//
// Every step is checked against the block's bytes and against the record
// it lies in: an object type must lie within the block, a counter
// definition or an instance within its object type, a counter's data
// within its instance's counter block. A block that claims more than it
// holds ends the walk there, as if the records were missing.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace systools {

class PerfDataWalk {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  PerfDataWalk(const uint8_t* data, size_t size) : Data(data), Size(size) {}

  // How an object query ended.
  enum ObjectQuery { Found, NoObjectTypes, ObjectNotFound };

  // The object type with the title index.
  size_t FindObject(uint32_t titleIndex, ObjectQuery* outcome) const;
  // The object type's first counter definition with the title index.
  size_t FindCounter(size_t object, uint32_t titleIndex) const;
  // The object type's instance count (0 for none or a negative count) and
  // its first instance; the instance after `instance`.
  uint32_t InstanceCount(size_t object) const;
  size_t FirstInstance(size_t object) const;
  size_t NextInstance(size_t object, size_t instance) const;
  // Where the counter's data of `bytes` bytes lies for the instance.
  size_t CounterData(size_t object, size_t instance, size_t counter, size_t bytes) const;
  // The 32-bit or 64-bit value there (0 without data).
  uint32_t Counter32(size_t object, size_t instance, size_t counter) const;
  uint64_t Counter64(size_t object, size_t instance, size_t counter) const;
  // The instance's name as UTF-16 units, up to its first zero.
  std::u16string InstanceName(size_t object, size_t instance) const;

  uint32_t Dword(size_t at) const;

 private:
  bool Holds(size_t at, size_t bytes) const { return at <= Size && bytes <= Size - at; }
  // The end of the object type within the block.
  size_t ObjectEnd(size_t object) const;

  const uint8_t* Data;
  size_t Size;
};

// The index of the first pair (index in decimal, name) of a counter-name
// text whose name equals `name` exactly, -1 when none does. The text is
// read up to its end or its empty string, whichever comes first.
int32_t FindCounterIndex(const char* text, size_t size, const char* name);

}  // namespace systools
