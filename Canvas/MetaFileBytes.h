// The byte-level work on Windows metafiles that MMetaFile does without the
// drawing layer: reading a placeable file's header, appending one
// metafile's records to another's with their objects renumbered, and
// patching the parameters of one record.
//
// A Windows metafile is an 18-byte header (u16 type, u16 header size in
// words, u16 version, u32 size in words, u16 object count, u32 largest
// record in words, u16 parameter count) followed by records of a u32 size
// in words, a u16 function number and the parameter words; a record of
// function 0 ends the file. Every number here comes from outside (files,
// the clipboard, other programs), so each walk over the records stops at a
// record shorter than its own 3-word head (which would never advance) or
// one that would pass the end of the bytes, and nothing is allocated from a
// size the bytes merely claim.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace drawlib {

// The placeable file header's key and the byte at which the metafile
// follows it.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableHeaderSize = 22;
// The enhanced-metafile signature " EMF" and its offset.
constexpr uint32_t kEnhancedSignature = 0x464D4520u;
constexpr size_t kEnhancedSignatureAt = 40;
constexpr size_t kMetaHeaderSize = 18;

// The seven fields of a Windows metafile header.
struct MetaHeader {
  uint16_t type;
  uint16_t headerSize;  // in words
  uint16_t version;
  uint32_t size;        // the whole metafile, in words
  uint16_t objects;
  uint32_t maxRecord;   // in words
  uint16_t parameters;
};

// Copies the header fields out of metafile bytes (at least 18 of them).
bool ReadMetaHeader(const uint8_t* bytes, size_t length, MetaHeader* header);
// Writes the header fields into metafile bytes (at least 18 of them).
void WriteMetaHeader(const MetaHeader& header, uint8_t* bytes);

// The placeable header's fields, as a load reads them.
struct PlaceableHeader {
  int16_t left, top, right, bottom;
  uint16_t inch;
  uint16_t checksum;
};

// The exclusive-or of the nine 16-bit words at offsets 0 to 16.
uint16_t PlaceableChecksum(const uint8_t* header);
// Fills a placeable header of 22 bytes with the given box and inch.
void BuildPlaceableHeader(int16_t width, int16_t height, uint16_t inch, uint8_t* header);

enum class PlaceableResult {
  kNotPlaceable,  // no key: maybe an enhanced metafile
  kRefused,       // the key, but a wrong checksum or a damaged metafile
  kAccepted,
};
// Checks placeable file bytes: the key, the checksum, and a metafile at
// offset 22 whose header claims no more words than the bytes hold. On
// acceptance `header` holds the placeable fields and *metaLength the
// metafile's length in bytes (2 x its size in words). `header` is filled
// whenever the key matches.
PlaceableResult CheckPlaceable(const uint8_t* data, size_t length, PlaceableHeader* header, size_t* metaLength);

// Whether the bytes hold the enhanced-metafile signature at offset 40.
bool HasEnhancedSignature(const uint8_t* data, size_t length);

// The first record's offset: the header's size in words, at least 9.
// Zero when the bytes hold no sound header.
size_t FirstRecordOffset(const uint8_t* bytes, size_t length);

// The bytes of `first` followed by the records of `second`, with the first
// parameter of every SelectClipRegion, SelectObject, DeleteObject and
// SelectPalette record of `second` raised by `first`'s object count. The
// walk over `second` stops at its end record, a record under 3 words, or a
// record that would pass the end; only the records walked are taken, and an
// end record closes the result. Players give a new object the lowest free
// slot, so every slot `first` leaves free at its end is filled with a null
// pen before the appended records, which then find their objects in the
// raised slots. The header gets the size of the result, the summed object
// count and the largest record. Empty when either is no metafile.
std::vector<uint8_t> AppendMetaRecords(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second);

// Gives the first record of `function` the values as its parameter words,
// the last value first (low 16 bits of each); a record with fewer
// parameter words than values takes only as many as it has (the last
// ones). False when no walked record has that function.
bool PatchMetaRecordBytes(std::vector<uint8_t>& bytes, uint16_t function, const int32_t* values, int32_t count);

}  // namespace drawlib
