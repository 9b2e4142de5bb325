/*
 * Walks a block of performance data by byte offsets: from the block header to an object, then to
 * its counter definitions and its instances, and from an instance to the values stored behind it.
 * FindObject gives the object offset; FindCounter and FirstInstance or NextInstance give the two
 * offsets that the value readers join. A missing counter or instance is kNone, which the readers
 * turn into kNone, 0 or an empty name, so lookups can be chained. FindCounterIndex stands apart
 * and finds a title's number in a text list.
 */
#include "PerfDataWalk.h"

#include <stdlib.h>
#include <string.h>

namespace systools {
namespace {

// Offsets of the fields the walk reads, in the published layout.
const size_t kBlockHeaderLength = 24, kBlockObjectTypes = 28;
const size_t kObjectTotal = 0, kObjectDefinition = 4, kObjectHeader = 8, kObjectTitle = 12, kObjectCounters = 32,
             kObjectInstances = 40;
// The least length accepted for a record, here and in the two lines below. It covers the fields
// read: a counter's last one starts at 36 and ends at 40.
const size_t kObjectSize = 64;
const size_t kCounterLength = 0, kCounterTitle = 4, kCounterOffset = 36, kCounterSize = 40;
const size_t kInstanceLength = 0, kInstanceNameOffset = 16, kInstanceNameLength = 20, kInstanceSize = 24;

}  // namespace

uint32_t PerfDataWalk::Dword(size_t at) const {
  // Bytes outside the data read as 0, which the minimum length tests below then refuse.
  if (!Holds(at, 4)) return 0;
  return static_cast<uint32_t>(Data[at]) | static_cast<uint32_t>(Data[at + 1]) << 8 |
         static_cast<uint32_t>(Data[at + 2]) << 16 | static_cast<uint32_t>(Data[at + 3]) << 24;
}

size_t PerfDataWalk::ObjectEnd(size_t object) const {
  const uint32_t total = Dword(object + kObjectTotal);
  // A stated length that overruns the data is replaced by the end of the data.
  return Holds(object, total) ? object + total : Size;
}

size_t PerfDataWalk::FindObject(uint32_t titleIndex, ObjectQuery* outcome) const {
  const uint32_t count = Dword(kBlockObjectTypes);
  *outcome = count ? ObjectNotFound : NoObjectTypes;
  size_t at = Dword(kBlockHeaderLength);
  for (uint32_t i = 0; i < count && Holds(at, kObjectSize); ++i) {
    if (Dword(at + kObjectTitle) == titleIndex) {
      *outcome = Found;
      return at;
    }
    const uint32_t total = Dword(at + kObjectTotal);
    // A length of 0 would visit the same object until the count ran out. Stopping here leaves the
    // outcome at ObjectNotFound.
    if (total < kObjectSize || !Holds(at, total)) break;
    at += total;
  }
  return kNone;
}

size_t PerfDataWalk::FindCounter(size_t object, uint32_t titleIndex) const {
  if (object == kNone || !Holds(object, kObjectSize)) return kNone;
  const size_t end = ObjectEnd(object);
  const uint32_t count = Dword(object + kObjectCounters);
  size_t at = object + Dword(object + kObjectHeader);
  for (uint32_t i = 0; i < count; ++i) {
    // The order matters: end - at would wrap if at were already past end.
    if (at < object || at > end || end - at < kCounterSize) break;
    if (Dword(at + kCounterTitle) == titleIndex) return at;
    // Each step moves forward inside the object: a length that would wrap
    // the offset round could bring the walk back to a counter seen before.
    const uint32_t length = Dword(at + kCounterLength);
    if (length < kCounterSize || length > end - at) break;
    at += length;
  }
  return kNone;
}

uint32_t PerfDataWalk::InstanceCount(size_t object) const {
  if (object == kNone || !Holds(object, kObjectSize)) return 0;
  const uint32_t count = Dword(object + kObjectInstances);
  // A count with the top bit set, such as 0xFFFFFFFF, answers 0, so a loop up to it makes no turn.
  return count & 0x80000000u ? 0 : count;
}

size_t PerfDataWalk::FirstInstance(size_t object) const {
  if (object == kNone || !Holds(object, kObjectSize)) return kNone;
  // The object's instance count is not consulted here; InstanceCount tells how many to walk.
  const size_t at = object + Dword(object + kObjectDefinition);
  const size_t end = ObjectEnd(object);
  if (at < object || at > end || end - at < kInstanceSize || Dword(at + kInstanceLength) < kInstanceSize) return kNone;
  return at;
}

size_t PerfDataWalk::NextInstance(size_t object, size_t instance) const {
  if (instance == kNone) return kNone;
  const size_t end = ObjectEnd(object);
  const uint32_t length = Dword(instance + kInstanceLength);
  if (instance > end || end - instance < length) return kNone;
  // The instance's counter block lies between it and the next instance. An instance at 200 with
  // length 40 and a block of 24 puts the next one at 264.
  const size_t counters = instance + length;
  const uint32_t blockLength = Dword(counters);
  if (blockLength < 4 || end - counters < blockLength) return kNone;
  const size_t at = counters + blockLength;
  if (end - at < kInstanceSize || Dword(at + kInstanceLength) < kInstanceSize) return kNone;
  return at;
}

size_t PerfDataWalk::CounterData(size_t object, size_t instance, size_t counter, size_t bytes) const {
  if (instance == kNone || counter == kNone) return kNone;
  const size_t end = ObjectEnd(object);
  const uint32_t length = Dword(instance + kInstanceLength);
  if (instance > end || end - instance < length) return kNone;
  const size_t counters = instance + length;
  const uint32_t blockLength = Dword(counters);
  if (end - counters < 4 || end - counters < blockLength) return kNone;
  // The offset counts from the counter block, not from the instance. In a block of 24, offset 8
  // leaves 16 bytes, enough for a 64-bit value; offset 20 leaves 4 and gives kNone.
  const uint32_t offset = Dword(counter + kCounterOffset);
  if (offset > blockLength || blockLength - offset < bytes) return kNone;
  return counters + offset;
}

uint32_t PerfDataWalk::Counter32(size_t object, size_t instance, size_t counter) const {
  const size_t at = CounterData(object, instance, counter, 4);
  // A missing value and a stored zero look alike here; CounterData tells them apart.
  return at == kNone ? 0 : Dword(at);
}

uint64_t PerfDataWalk::Counter64(size_t object, size_t instance, size_t counter) const {
  const size_t at = CounterData(object, instance, counter, 8);
  // The low half is stored first.
  return at == kNone ? 0 : static_cast<uint64_t>(Dword(at + 4)) << 32 | Dword(at);
}

std::u16string PerfDataWalk::InstanceName(size_t object, size_t instance) const {
  std::u16string name;
  if (instance == kNone) return name;
  const uint32_t length = Dword(instance + kInstanceLength);
  const uint32_t offset = Dword(instance + kInstanceNameOffset);
  const uint32_t bytes = Dword(instance + kInstanceNameLength);
  const size_t end = ObjectEnd(object);
  if (instance > end || end - instance < length || offset > length || length - offset < bytes) return name;
  // The length is in bytes, so an odd last byte is dropped: 7 bytes give at most 3 units.
  for (size_t at = instance + offset; at + 2 <= instance + offset + bytes; at += 2) {
    const char16_t unit = static_cast<char16_t>(Data[at] | Data[at + 1] << 8);
    if (!unit) break;
    name += unit;
  }
  return name;
}

// The text alternates number and title, each ended by a zero, as in "2", "System". An empty number
// ends the list.
int32_t FindCounterIndex(const char* text, size_t size, const char* name) {
  size_t at = 0;
  while (at < size) {
    const char* index = text + at;
    const size_t indexLength = strnlen(index, size - at);
    if (indexLength == 0 || indexLength == size - at) return -1;
    at += indexLength + 1;
    if (at >= size) return -1;
    const char* title = text + at;
    const size_t titleLength = strnlen(title, size - at);
    // A title without its zero inside size is refused, since strcmp would read on past the text.
    if (titleLength == size - at) return -1;
    at += titleLength + 1;
    if (strcmp(title, name) == 0) {
      char* end = nullptr;
      const long value = strtol(index, &end, 10);
      // The first matching title decides, and its number must be digits to the end: "12x" gives
      // -1.
      return end && *end == 0 && value >= 0 && value <= 0x7FFFFFFF ? static_cast<int32_t>(value) : -1;
    }
  }
  return -1;
}

}  // namespace systools
