#include "MetaFileBytes.h"

#include <string.h>

namespace drawlib {

namespace {

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Long(const uint8_t* p) { return uint32_t(Word(p)) | (uint32_t(Word(p + 2)) << 16); }
void PutWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutLong(uint8_t* p, uint32_t v) {
  PutWord(p, uint16_t(v));
  PutWord(p + 2, uint16_t(v >> 16));
}

// The records whose first parameter is an object slot.
bool NamesObject(uint16_t function) {
  return function == 0x012C || function == 0x012D || function == 0x01F0 || function == 0x0234;
}

constexpr uint32_t kRecordHeadWords = 3;

// The records that make an object: each takes the lowest free slot.
bool MakesObject(uint16_t function) {
  switch (function) {
    case 0x00F7:  // CreatePalette
    case 0x0142:  // DibCreatePatternBrush
    case 0x01F9:  // CreatePatternBrush
    case 0x02FA:  // CreatePenIndirect
    case 0x02FB:  // CreateFontIndirect
    case 0x02FC:  // CreateBrushIndirect
    case 0x06FF:  // CreateRegion
      return true;
    default:
      return false;
  }
}

// A null pen: what fills a free slot.
const uint16_t kFillerPen[8] = {8, 0, 0x02FA, 5 /* PS_NULL */, 0, 0, 0, 0};

// The size in words of the record at `at`, or 0 when the walk must stop
// there: the end record, a record shorter than its head, or one that would
// pass `end`.
uint32_t WalkableRecord(const uint8_t* bytes, size_t at, size_t end) {
  if (at + 6 > end) return 0;
  uint32_t words = Long(bytes + at);
  uint16_t function = Word(bytes + at + 4);
  if (function == 0 || words < kRecordHeadWords) return 0;
  if (uint64_t(words) * 2 > uint64_t(end - at)) return 0;
  return words;
}

}  // namespace

bool ReadMetaHeader(const uint8_t* bytes, size_t length, MetaHeader* header) {
  if (!bytes || length < kMetaHeaderSize) return false;
  header->type = Word(bytes);
  header->headerSize = Word(bytes + 2);
  header->version = Word(bytes + 4);
  header->size = Long(bytes + 6);
  header->objects = Word(bytes + 10);
  header->maxRecord = Long(bytes + 12);
  header->parameters = Word(bytes + 16);
  return true;
}

void WriteMetaHeader(const MetaHeader& header, uint8_t* bytes) {
  PutWord(bytes, header.type);
  PutWord(bytes + 2, header.headerSize);
  PutWord(bytes + 4, header.version);
  PutLong(bytes + 6, header.size);
  PutWord(bytes + 10, header.objects);
  PutLong(bytes + 12, header.maxRecord);
  PutWord(bytes + 16, header.parameters);
}

uint16_t PlaceableChecksum(const uint8_t* header) {
  uint16_t sum = 0;
  for (int at = 0; at <= 16; at += 2) sum ^= Word(header + at);
  return sum;
}

void BuildPlaceableHeader(int16_t width, int16_t height, uint16_t inch, uint8_t* header) {
  memset(header, 0, kPlaceableHeaderSize);
  PutLong(header, kPlaceableKey);
  PutWord(header + 10, uint16_t(width));
  PutWord(header + 12, uint16_t(height));
  PutWord(header + 14, inch);
  PutWord(header + 20, PlaceableChecksum(header));
}

PlaceableResult CheckPlaceable(const uint8_t* data, size_t length, PlaceableHeader* header, size_t* metaLength) {
  if (!data || length < kPlaceableHeaderSize || Long(data) != kPlaceableKey) return PlaceableResult::kNotPlaceable;
  header->left = int16_t(Word(data + 6));
  header->top = int16_t(Word(data + 8));
  header->right = int16_t(Word(data + 10));
  header->bottom = int16_t(Word(data + 12));
  header->inch = Word(data + 14);
  header->checksum = Word(data + 20);
  if (PlaceableChecksum(data) != header->checksum) return PlaceableResult::kRefused;
  MetaHeader meta;
  if (!ReadMetaHeader(data + kPlaceableHeaderSize, length - kPlaceableHeaderSize, &meta))
    return PlaceableResult::kRefused;
  // The size is the file's claim: it must fit in what the file holds.
  const uint64_t bytes = uint64_t(meta.size) * 2;
  if (bytes < kMetaHeaderSize || bytes > length - kPlaceableHeaderSize) return PlaceableResult::kRefused;
  *metaLength = size_t(bytes);
  return PlaceableResult::kAccepted;
}

bool HasEnhancedSignature(const uint8_t* data, size_t length) {
  return data && length >= kEnhancedSignatureAt + 4 && Long(data + kEnhancedSignatureAt) == kEnhancedSignature;
}

size_t FirstRecordOffset(const uint8_t* bytes, size_t length) {
  MetaHeader header;
  if (!ReadMetaHeader(bytes, length, &header)) return 0;
  size_t at = size_t(header.headerSize) * 2;
  if (at < kMetaHeaderSize || at > length) return 0;
  return at;
}

std::vector<uint8_t> AppendMetaRecords(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
  std::vector<uint8_t> out;
  MetaHeader a, b;
  const size_t firstStart = FirstRecordOffset(first.data(), first.size());
  const size_t secondStart = FirstRecordOffset(second.data(), second.size());
  if (!firstStart || !secondStart) return out;
  ReadMetaHeader(first.data(), first.size(), &a);
  ReadMetaHeader(second.data(), second.size(), &b);
  // The first metafile up to its end record (all of it when it has none).
  size_t firstEnd = firstStart;
  for (uint32_t words; (words = WalkableRecord(first.data(), firstEnd, first.size())) != 0;)
    firstEnd += size_t(words) * 2;
  out.assign(first.begin(), first.begin() + firstEnd);
  // A player puts each new object into the lowest free slot. The appended
  // records address slots raised by the first metafile's object count,
  // which holds only while every slot below that count is taken when they
  // begin: so each slot the first metafile left free (it deleted the
  // object there) is filled with a null pen first.
  std::vector<bool> used(a.objects, false);
  for (size_t at = firstStart, words; (words = WalkableRecord(first.data(), at, firstEnd)) != 0; at += words * 2) {
    const uint16_t function = Word(first.data() + at + 4);
    if (MakesObject(function)) {
      for (size_t slot = 0; slot < used.size(); ++slot)
        if (!used[slot]) {
          used[slot] = true;
          break;
        }
    } else if (function == 0x01F0 && words > kRecordHeadWords) {
      const uint16_t slot = Word(first.data() + at + 6);
      if (slot < used.size()) used[slot] = false;
    }
  }
  uint32_t fillerWords = 0;
  for (bool taken : used)
    if (!taken) {
      for (uint16_t w : kFillerPen) out.push_back(uint8_t(w)), out.push_back(uint8_t(w >> 8));
      fillerWords = 8;
    }
  size_t at = secondStart;
  for (uint32_t words; (words = WalkableRecord(second.data(), at, second.size())) != 0;) {
    const size_t begin = out.size();
    out.insert(out.end(), second.begin() + at, second.begin() + at + size_t(words) * 2);
    if (NamesObject(Word(second.data() + at + 4)) && words > kRecordHeadWords)
      PutWord(out.data() + begin + 6, uint16_t(Word(out.data() + begin + 6) + a.objects));
    at += size_t(words) * 2;
  }
  static const uint8_t kEndRecord[6] = {3, 0, 0, 0, 0, 0};
  out.insert(out.end(), kEndRecord, kEndRecord + 6);
  MetaHeader merged = a;
  merged.size = uint32_t(out.size() / 2);
  merged.objects = uint16_t(a.objects + b.objects);
  merged.maxRecord = a.maxRecord > b.maxRecord ? a.maxRecord : b.maxRecord;
  if (merged.maxRecord < fillerWords) merged.maxRecord = fillerWords;
  WriteMetaHeader(merged, out.data());
  return out;
}

bool PatchMetaRecordBytes(std::vector<uint8_t>& bytes, uint16_t function, const int32_t* values, int32_t count) {
  size_t at = FirstRecordOffset(bytes.data(), bytes.size());
  if (!at) return false;
  for (uint32_t words; (words = WalkableRecord(bytes.data(), at, bytes.size())) != 0; at += size_t(words) * 2) {
    if (Word(bytes.data() + at + 4) != function) continue;
    const uint32_t room = words - kRecordHeadWords;
    for (uint32_t k = 0; values && count > 0 && k < room && k < uint32_t(count); ++k)
      PutWord(bytes.data() + at + 6 + 2 * k, uint16_t(values[count - 1 - k]));
    return true;
  }
  return false;
}

}  // namespace drawlib
