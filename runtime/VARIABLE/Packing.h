// Packing: the packed container of values and the CRC-16 of stored blocks.
//
// A packed block is self-sizing and names its kind in its first bytes, so
// that the readers of library modules, resources, data files and connector
// messages can tell it from any other text:
//
//   "ZKZ2"  LZW:  u32 unpacked length, u32 total length, i16 table size
//                 (8192), u8 first code width (9), the code stream in blocks
//                 (u8 count n, n bytes), CRC-16 of the bytes before it (high
//                 byte first) in the last two bytes.
//   "ZS21"  stored, fewer than 30 bytes: i16 total (6 + n), the n bytes.
//   "ZS22"  stored around data that is already packed: u32 total (8 + n),
//           the n bytes.
//   "ZKZW"  older LZW, read only: u32 unpacked length, i16 table size, u8
//           first width, the code blocks; no total and no check value.
//   "ZS20", "ZSTR"  older stored forms, read only: the bytes to the end.
//
// All integers are little-endian except the check value. A value that is not
// a String is packed as its serialized block with the magic "ZKZ20" instead
// of "ZKS20" (and the check value stored again), so that unpacking knows to
// read the value back instead of handing out the bytes.
//
// The code stream is LZW with a table of at most 8192 entries and variable
// code widths from 9 to 13 bits, least significant bit first. The encoder
// finds (prefix, byte) by walking the short child list of the prefix instead
// of hashing: the lists are short, and emptying the table then costs only the
// list heads. The decoder writes straight into a result of the declared
// length; since that length comes from an untrusted header, it is accepted
// only up to what the code stream could expand to.
#pragma once

#include <stdint.h>

#include "ZelkPack.h"

class MemBuffer;
class Variable;

enum : int32_t {
  kPackMinLZW = 30,         // inputs of at least this many bytes are packed with LZW
  kZS21Header = 6,          // magic and i16 total
  kZS22Header = 8,          // magic and u32 total
  kZKZ2Header = 15,         // magic, lengths, table size, first width
  kZKZWHeader = 11,         // magic, unpacked length, table size, first width
  kLZWTableSize = 8192,     // entries of the code table the writer uses
  kLZWFirstWidth = 9,       // first code width the writer uses
  kLZWGrowStep = 32768,     // growth of the packed output
  kCRCWindow = 16777216,    // bytes of a window when a buffer is not addressable whole
};

// ---- blocks by their header and the CRC-16 of stored blocks: the kinds,
// GetPackType, GetPackSize, ComputeCRC16, StoreCRC16 and CheckCRC16 are
// declared in ZelkPack.h, for extensions too. CheckCRC16 accepts the check
// value of older writers (LegacyCRC16): library modules and data files
// written by them must stay readable. The rest is the run time's own.
//
// The CRC continued over n more bytes, for data seen through windows.
uint16_t UpdateCRC16(uint16_t crc, const unsigned char* bytes, int32_t n);
// The check value that older writers stored for the p bytes before it
// (bytes 0 to 2 must exist): B1 in the high byte, B2 in the low byte.
uint16_t LegacyCRC16(const unsigned char* bytes, int32_t p);
// The same over a serialization buffer; a buffer that is not addressable as
// a whole is read in windows of kCRCWindow bytes. A position whose bytes lie
// outside the buffer does not pass (and stores nothing).
void StoreCRC16(MemBuffer& buffer, int32_t p);
int CheckCRC16(MemBuffer& buffer, int32_t p);

// ---- LZW packing of one block ("ZKZ2"). Each object serves one block.
class PackLZW {
 public:
  // Without data (null or no bytes) error 49 is reported and Pack does
  // nothing. The writer uses table size 8192 and first width 9; other sizes
  // must be powers of two from 512 to 16384 (so that the last code of a full
  // table still fits the widest code and the size fits the i16 header
  // field), and the first width must be 9, since every byte needs a
  // single-byte code.
  PackLZW(const unsigned char* data, int32_t length, Variable& out, int32_t tableSize = kLZWTableSize,
          int firstWidth = kLZWFirstWidth);
  ~PackLZW();
  PackLZW(const PackLZW&) = delete;
  PackLZW& operator=(const PackLZW&) = delete;

  // Out becomes the "ZKZ2" block of the data; 1, or 0 (out unchanged) when
  // there is no data or no memory.
  int Pack();

 private:
  bool Reserve(int32_t room);
  void PutCode(uint32_t code);
  void FlushBlock(int32_t count);
  void ClearTable();

  const unsigned char* Data;  // the bytes to pack
  int32_t Length;             // their number
  Variable& Out;              // receives the block
  int32_t TableSize;          // entries of the code table
  int FirstWidth;             // code width after CLEAR

  // The table in code order: prefix code and byte of each entry, and the
  // child list of every code (0 ends a list: no entry has code 0).
  int16_t* Prefix = nullptr;
  uint8_t* Byte = nullptr;
  uint16_t* FirstChild = nullptr;
  uint16_t* NextSibling = nullptr;
  int32_t Count = 0;  // entries in use, the next code to add
  int Width = 0;      // bits of the next code

  // The block being built: up to 253 complete bytes and the one being filled.
  uint8_t Block[256];
  int32_t Complete = 0;  // complete bytes in Block
  int BitPos = 0;        // bits used of Block[Complete]

  unsigned char* Output = nullptr;  // the packed bytes (run-time heap)
  int32_t Capacity = 0;             // bytes of Output, terminator room included
  int32_t Position = 0;             // next byte of Output
  bool Failed = false;              // the output could not grow
};

// ---- LZW unpacking of one "ZKZ2" or "ZKZW" block.
class UnPackLZW {
 public:
  // A packed value that is not a String, or whose bytes start with neither
  // "ZKZ2" nor "ZKZW", reports error 48 and leaves the status at -1.
  UnPackLZW(Variable& out, const Variable& packed);
  virtual ~UnPackLZW() {}
  UnPackLZW(const UnPackLZW&) = delete;
  UnPackLZW& operator=(const UnPackLZW&) = delete;

  // Out becomes a String of the unpacked bytes; 1, or 0 (out unchanged)
  // after error 50 ("ZKZ2") or 72 ("ZKZW") for a broken stream.
  virtual int Unpack();
  // 0 while running, -2 when the stream ended well, -1 for a broken stream
  // or (UnPackLZW2) a failed check.
  int GetStatus() const { return Status; }

 protected:
  int Decode(unsigned char* result);
  void Broken();

  Variable& Out;
  const unsigned char* Bytes = nullptr;  // the packed block
  int32_t Length = 0;                    // its bytes
  bool Checked = false;                  // "ZKZ2": the header holds a total length
  int32_t Unpacked = 0;                  // declared unpacked length
  int32_t StreamStart = 0;               // first byte of the code blocks
  int32_t StreamEnd = 0;                 // end of the code blocks
  int32_t TableSize = 0;                 // stated table size
  int FirstWidth = 0;                    // stated first code width
  int Status = -1;
};

// The same after the check of the block's CRC-16: a stated total that does
// not fit the bytes, or a check value that does not pass, is error 71.
class UnPackLZW2 : public UnPackLZW {
 public:
  UnPackLZW2(Variable& out, const Variable& packed) : UnPackLZW(out, packed) {}
  int Unpack() override;
};

// ---- the packing operations of values. They take the value as their first
// argument (the value the operation works on).
class VarPack {
 public:
  // out becomes the packed block of the value: "ZS22" around a String that
  // already holds a "ZKZ2", "ZS22" or "ZS21" block; otherwise the String's
  // bytes, or the serialized block of any other value, as "ZKZ2" (30 bytes
  // or more) or "ZS21". 1, or 0 (out unchanged) when the value could not be
  // serialized.
  static int LZWComp(const Variable& value, Variable& out);
  // value becomes what the packed block (a String) holds: a String of the
  // bytes, or the value itself when they are a packed serialized block. 1,
  // or 0 after errors 48, 50, 71, 72 or 46 (for 46 the value becomes the
  // unpacked bytes; otherwise it is unchanged).
  static int LZWDecomp(Variable& value, const Variable& packed);
  // 1 when the String value starts with "ZS20", "ZSTR", "ZS21", "ZS22",
  // "ZKZ2" or "ZKZW".
  static int IsCompressed(const Variable& value);
  // The kind of the value's bytes; PACK_OTHER unless it is exactly a String.
  static PackType GetPackType(const Variable& value);
  // The block size stated by the String's header, or -1.
  static int32_t GetPackSize(const Variable& value);

  // The two ways LZWComp packs: out becomes the "ZKZ2" (30 bytes or more)
  // or "ZS21" block of the bytes, or of the value's serialized block made
  // for packing ("ZKZ20"); 1, or 0 (out unchanged).
  static int PackBytes(const unsigned char* bytes, int32_t length, Variable& out);
  static int PackValue(const Variable& value, Variable& out);
};
