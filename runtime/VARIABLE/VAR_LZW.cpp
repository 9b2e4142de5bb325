// VAR_LZW: the packed container of values (LZW "ZKZ2" and the stored forms)
// and the CRC-16 that protects packed and serialized blocks.
#include <string.h>

#include "MemBuffer.h"
#include "Packing.h"
#include "String.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// ---------------------------------------------------------------- headers

uint32_t ReadU32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

int16_t ReadI16(const unsigned char* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }

void WriteU32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

void WriteI16(unsigned char* p, int16_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)((uint16_t)v >> 8);
}

bool StartsWith(const unsigned char* data, int32_t length, const char* magic) {
  int32_t n = (int32_t)strlen(magic);
  return data && length >= n && memcmp(data, magic, n) == 0;
}

// A "ZKZ2" block whose unpacked length has the low byte 0x30 also starts with
// "ZKZ20", the magic of a serialized block made for packing. The two are told
// apart by the table size and first width that every written "ZKZ2" header
// carries at offsets 12 to 14.
bool IsZKZ2Header(const unsigned char* data, int32_t length) {
  if (!StartsWith(data, length, "ZKZ2")) return false;
  if (!StartsWith(data, length, "ZKZ20")) return true;
  return length >= kZKZ2Header && ReadI16(data + 12) == kLZWTableSize && data[14] == kLZWFirstWidth;
}

// The bytes of a value that is exactly a String (null and 0 otherwise).
const unsigned char* StringBytes(const Variable& value, int32_t& length) {
  length = 0;
  if (value.GetType() != ZV_STRING) return nullptr;
  length = value.GetLen();
  const unsigned char* data = (const unsigned char*)value.GetData();
  if (!data) length = 0;
  return data;
}

// A String value of the bytes (copied), built in `out`; false after error 1.
bool MakeString(Variable& out, const unsigned char* bytes, int32_t n) {
  char* buffer = (char*)HMALLOC(n + 1);
  if (!buffer) return false;
  if (n) memcpy(buffer, bytes, n);
  buffer[n] = 0;
  out.Use(buffer, n + 1);
  return true;
}

// ------------------------------------------------------------------ CRC-16

struct CRCTable {
  uint16_t Entry[256];
  CRCTable() {
    for (int byte = 0; byte < 256; ++byte) {
      uint16_t crc = (uint16_t)(byte << 8);
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x8005) : (uint16_t)(crc << 1);
      Entry[byte] = crc;
    }
  }
};

const CRCTable& Table() {
  static const CRCTable table;
  return table;
}

// The check value older writers stored. It walks the block one bit per byte
// of its length, not per bit of its data, so it covers only the first eighth
// of the block; it is kept only so that their blocks stay readable. `At`
// hands out byte i of the block.
template <typename ByteAt>
uint16_t Legacy(ByteAt At, int32_t p) {
  uint8_t b1 = At(0), b2 = At(1), b3 = At(2);
  uint8_t m = 0x80, q = 0x80;
  uint16_t poly = 0xC002;
  int32_t source = 0;
  for (int32_t i = 0; i < p - 2; ++i) {
    if (b1 & m) {
      uint16_t pair = (uint16_t)(((b1 << 8) | b2) ^ poly);
      b1 = (uint8_t)(pair >> 8);
      b2 = (uint8_t)pair;
      b3 ^= q;
    }
    uint8_t out = (uint8_t)(poly & 1);
    poly >>= 1;
    q = (uint8_t)((q >> 1) | (out << 7));
    m >>= 1;
    if (!m) {
      b1 = b2;
      b2 = b3;
      b3 = At(source++);
      m = 0x80;
      q = 0x80;
      poly = 0xC002;
    }
  }
  return (uint16_t)((b1 << 8) | b2);
}

// Byte access to a MemBuffer through windows of kCRCWindow bytes.
class WindowReader {
 public:
  WindowReader(MemBuffer& buffer, int32_t end) : Buffer(buffer), End(end) {}
  // The window that holds byte i; null when it lies outside the buffer.
  const unsigned char* Window(int32_t i, int32_t& start, int32_t& n) {
    start = i - i % kCRCWindow;
    n = End - start < kCRCWindow ? End - start : kCRCWindow;
    return Buffer.At(start, n);
  }
  uint8_t operator()(int32_t i) {
    if (!Data || i < Start || i >= Start + Count) Data = Window(i, Start, Count);
    return Data ? Data[i - Start] : 0;
  }

 private:
  MemBuffer& Buffer;
  int32_t End;
  const unsigned char* Data = nullptr;
  int32_t Start = 0;
  int32_t Count = 0;
};

// The CRC of bytes 0 to p - 1 of the buffer; false when a window is missing.
bool BufferCRC(MemBuffer& buffer, int32_t p, uint16_t& crc) {
  crc = 0;
  if (buffer.IsWhole()) {
    const unsigned char* data = buffer.At(0, p);
    if (!data && p) return false;
    crc = UpdateCRC16(0, data, p);
    return true;
  }
  WindowReader reader(buffer, p);
  for (int32_t at = 0; at < p;) {
    int32_t start = 0, n = 0;
    const unsigned char* window = reader.Window(at, start, n);
    if (!window) return false;
    crc = UpdateCRC16(crc, window, n);
    at = start + n;
  }
  return true;
}

}  // namespace

uint16_t UpdateCRC16(uint16_t crc, const unsigned char* bytes, int32_t n) {
  const CRCTable& table = Table();
  for (int32_t i = 0; i < n; ++i) crc = (uint16_t)((crc << 8) ^ table.Entry[((crc >> 8) ^ bytes[i]) & 0xff]);
  return crc;
}

// The remainder of the whole polynomial is the CRC of all bytes but the last
// two, with those two added in: they have a degree below 16, so they are
// their own remainder.
uint16_t ComputeCRC16(const unsigned char* bytes, int32_t n) {
  if (!bytes || n < 3) return 0;
  uint16_t crc = UpdateCRC16(0, bytes, n - 2);
  return (uint16_t)(crc ^ ((bytes[n - 2] << 8) | bytes[n - 1]));
}

void StoreCRC16(unsigned char* bytes, int32_t p) {
  if (!bytes || p < 0) return;
  uint16_t crc = UpdateCRC16(0, bytes, p);
  bytes[p] = (unsigned char)(crc >> 8);
  bytes[p + 1] = (unsigned char)crc;
}

uint16_t LegacyCRC16(const unsigned char* bytes, int32_t p) {
  return Legacy([bytes](int32_t i) { return bytes[i]; }, p);
}

// A block of fewer than three bytes has no data before its check value: it
// passes only with a check value of 0 (the CRC of nothing).
int CheckCRC16(const unsigned char* bytes, int32_t p) {
  if (!bytes || p < 0) return 0;
  if (p == 0) return bytes[0] == 0 && bytes[1] == 0;
  if (ComputeCRC16(bytes, p + 2) == 0) return 1;
  uint16_t legacy = LegacyCRC16(bytes, p);
  return bytes[p] == (legacy >> 8) && bytes[p + 1] == (legacy & 0xff);
}

void StoreCRC16(MemBuffer& buffer, int32_t p) {
  if (p < 0) return;
  uint16_t crc = 0;
  if (!BufferCRC(buffer, p, crc)) return;
  unsigned char* check = buffer.At(p, 2);
  if (!check) return;
  check[0] = (unsigned char)(crc >> 8);
  check[1] = (unsigned char)crc;
}

int CheckCRC16(MemBuffer& buffer, int32_t p) {
  if (p < 0) return 0;
  uint16_t crc = 0;
  if (!BufferCRC(buffer, p, crc)) return 0;
  const unsigned char* check = buffer.At(p, 2);
  if (!check) return 0;
  uint8_t high = check[0], low = check[1];
  if (p == 0) return high == 0 && low == 0;
  if (high == (crc >> 8) && low == (crc & 0xff)) return 1;
  WindowReader reader(buffer, p + 2);
  uint16_t legacy = Legacy([&reader](int32_t i) { return reader(i); }, p);
  return high == (legacy >> 8) && low == (legacy & 0xff);
}

// ---------------------------------------------------------------- headers

PackType GetPackType(const unsigned char* data, int32_t length) {
  if (StartsWith(data, length, "ZS21")) return PACK_ZS21;
  if (IsZKZ2Header(data, length)) return PACK_ZKZ2;
  if (StartsWith(data, length, "ZKS20")) return PACK_ZKS20;
  if (StartsWith(data, length, "ZS22")) return PACK_ZS22;
  return PACK_OTHER;
}

int32_t GetPackSize(const unsigned char* data, int32_t length) {
  switch (GetPackType(data, length)) {
    case PACK_ZS21:
      return length >= kZS21Header ? ReadI16(data + 4) : -1;
    case PACK_ZS22:
      return length >= kZS22Header ? (int32_t)ReadU32(data + 4) : -1;
    case PACK_ZKZ2:
      return length >= 12 ? (int32_t)ReadU32(data + 8) : -1;
    case PACK_ZKS20:
      return length >= 9 ? (int32_t)ReadU32(data + 5) : -1;
    default:
      return -1;
  }
}

// ------------------------------------------------------------ LZW packing

namespace {
enum : uint32_t { kClear = 256, kEnd = 257, kFirstEntry = 258 };
}

PackLZW::PackLZW(const unsigned char* data, int32_t length, Variable& out, int32_t tableSize, int firstWidth)
    : Data(data), Length(data ? length : 0), Out(out), TableSize(tableSize), FirstWidth(firstWidth) {
  if (!Data || Length <= 0) {
    Data = nullptr;
    Length = 0;
    ZelkError(ERR_CANT_COMPRESS_NONSTRING);
  }
}

PackLZW::~PackLZW() {
  HDELETE(Prefix);
  HDELETE(Byte);
  HDELETE(FirstChild);
  HDELETE(NextSibling);
  HDELETE(Output);
}

void PackLZW::ClearTable() {
  memset(FirstChild, 0, TableSize * sizeof(uint16_t));
  Count = kFirstEntry;
  Width = FirstWidth;
}

// Makes room for `room` more bytes of output plus the terminator, growing in
// steps of kLZWGrowStep.
bool PackLZW::Reserve(int32_t room) {
  if (Failed) return false;
  int64_t wanted = (int64_t)Position + room + 1;
  if (wanted <= Capacity) return true;
  int64_t size = Capacity;
  while (size < wanted) size += kLZWGrowStep;
  if (size > 0x7FFFFFFF) {
    ZelkError(ERR_OUT_OF_MEMORY);
    Failed = true;
    return false;
  }
  unsigned char* grown = (unsigned char*)(Output ? HREALLOC(Output, (int)size) : HMALLOC((int)size));
  if (!grown) {
    Failed = true;
    return false;
  }
  Output = grown;
  Capacity = (int32_t)size;
  return true;
}

// Writes the first `count` bytes of the block buffer as one block.
void PackLZW::FlushBlock(int32_t count) {
  if (!Reserve(count + 1)) return;
  Output[Position++] = (unsigned char)count;
  memcpy(Output + Position, Block, count);
  Position += count;
}

void PackLZW::PutCode(uint32_t code) {
  uint32_t bits = code << BitPos;
  Block[Complete] |= (uint8_t)bits;
  Block[Complete + 1] |= (uint8_t)(bits >> 8);
  Block[Complete + 2] |= (uint8_t)(bits >> 16);
  BitPos += Width;
  Complete += BitPos >> 3;
  BitPos &= 7;
  if (code == kEnd) {
    // The last block takes the partly filled byte as a whole byte.
    FlushBlock(Complete + 1);
    return;
  }
  if (Complete > 250) {
    FlushBlock(Complete);
    uint8_t partial = Block[Complete];
    memset(Block, 0, sizeof(Block));
    Block[0] = partial;
    Complete = 0;
  }
}

int PackLZW::Pack() {
  if (!Data) return 0;
  bool sizeOK = FirstWidth == kLZWFirstWidth && TableSize >= 512 && TableSize <= 16384 &&
                (TableSize & (TableSize - 1)) == 0;
  if (!sizeOK) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return 0;
  }
  Prefix = (int16_t*)HMALLOC(TableSize * (int)sizeof(int16_t));
  Byte = (uint8_t*)HMALLOC(TableSize);
  FirstChild = (uint16_t*)HMALLOC(TableSize * (int)sizeof(uint16_t));
  NextSibling = (uint16_t*)HMALLOC(TableSize * (int)sizeof(uint16_t));
  if (!Prefix || !Byte || !FirstChild || !NextSibling) return 0;
  for (int32_t c = 0; c < (int32_t)kClear; ++c) {
    Prefix[c] = -1;
    Byte[c] = (uint8_t)c;
  }
  ClearTable();

  Capacity = 0;
  Position = 0;
  if (!Reserve(Length > kZKZ2Header + 2 ? Length : kZKZ2Header + 2)) return 0;
  memcpy(Output, "ZKZ2", 4);
  WriteU32(Output + 4, (uint32_t)Length);
  WriteU32(Output + 8, (uint32_t)Length);
  WriteI16(Output + 12, (int16_t)TableSize);
  Output[14] = (unsigned char)FirstWidth;
  Position = kZKZ2Header;
  memset(Block, 0, sizeof(Block));
  Complete = 0;
  BitPos = 0;

  PutCode(kClear);
  uint32_t prefix = Data[0];
  for (int32_t i = 1; i < Length && !Failed; ++i) {
    uint8_t b = Data[i];
    uint32_t last = 0;
    uint32_t child = FirstChild[prefix];
    while (child && Byte[child] != b) {
      last = child;
      child = NextSibling[child];
    }
    if (child) {
      prefix = child;
      continue;
    }
    PutCode(prefix);
    if (Count == TableSize) {
      PutCode(kClear);
      ClearTable();
    } else {
      uint32_t code = (uint32_t)Count++;
      Prefix[code] = (int16_t)prefix;
      Byte[code] = b;
      FirstChild[code] = 0;
      NextSibling[code] = 0;
      if (last) NextSibling[last] = (uint16_t)code;
      else FirstChild[prefix] = (uint16_t)code;
    }
    // A code of the next width may follow once entry 2^width exists.
    if (Count == (1 << Width) + 1 && Count < TableSize) ++Width;
    prefix = b;
  }
  PutCode(prefix);
  PutCode(kEnd);
  if (Failed || !Reserve(2)) return 0;

  int32_t total = Position + 2;
  WriteU32(Output + 8, (uint32_t)total);
  StoreCRC16(Output, Position);
  Output[total] = 0;
  unsigned char* exact = (unsigned char*)HREALLOC(Output, total + 1);
  if (exact) Output = exact;
  Out.Use((char*)Output, total + 1);
  Output = nullptr;
  return 1;
}

// ---------------------------------------------------------- LZW unpacking

namespace {

// The code stream: the payloads of the blocks read as one stream of bits,
// least significant bit first. A block whose count reaches past the end of
// the stream ends the input.
class CodeReader {
 public:
  CodeReader(const unsigned char* bytes, int32_t start, int32_t end) : Bytes(bytes), Position(start), End(end) {}

  // The next code of the width; -1 at the end of the input.
  int32_t Read(int width) {
    while (Bits < width) {
      while (BlockLeft == 0) {
        if (Position >= End) return -1;
        int32_t n = Bytes[Position++];
        if (n > End - Position) {
          Position = End;
          return -1;
        }
        BlockLeft = n;
      }
      Accumulator |= (uint32_t)Bytes[Position++] << Bits;
      --BlockLeft;
      Bits += 8;
    }
    int32_t code = (int32_t)(Accumulator & ((1u << width) - 1));
    Accumulator >>= width;
    Bits -= width;
    return code;
  }

 private:
  const unsigned char* Bytes;
  int32_t Position;         // next byte of the input
  int32_t End;              // end of the code blocks
  int32_t BlockLeft = 0;    // payload bytes left in the current block
  uint32_t Accumulator = 0; // bits read and not yet used, lowest first
  int Bits = 0;             // their number
};

}  // namespace

UnPackLZW::UnPackLZW(Variable& out, const Variable& packed) : Out(out) {
  int32_t length = 0;
  const unsigned char* bytes = StringBytes(packed, length);
  bool zkz2 = StartsWith(bytes, length, "ZKZ2");
  if (!zkz2 && !StartsWith(bytes, length, "ZKZW")) {
    ZelkError(ERR_ITS_NOT_COMPRESSED_BUFFER);
    return;
  }
  Bytes = bytes;
  Length = length;
  Checked = zkz2;
  Status = 0;
}

void UnPackLZW::Broken() {
  Status = -1;
  ZelkError(Checked ? ERR_DECOMPRESS_ERROR : ERR_DECOMPRESS_ERROR10);
}

int UnPackLZW::Unpack() {
  if (Status != 0) return 0;
  int32_t header = Checked ? kZKZ2Header : kZKZWHeader;
  if (Length < header) {
    Broken();
    return 0;
  }
  uint32_t unpacked = ReadU32(Bytes + 4);
  int32_t tableAt = 8;
  StreamEnd = Length;
  if (Checked) {
    uint32_t total = ReadU32(Bytes + 8);
    if (total < (uint32_t)kZKZ2Header + 2 || total > (uint32_t)Length) {
      Broken();
      return 0;
    }
    StreamEnd = (int32_t)total - 2;
    tableAt = 12;
  }
  TableSize = ReadI16(Bytes + tableAt);
  FirstWidth = Bytes[tableAt + 2];
  StreamStart = header;
  // Single-byte codes above 255 carry no byte, and a table must hold at
  // least one entry beyond CLEAR and END.
  if (FirstWidth < 2 || FirstWidth > 9 || TableSize < (1 << (FirstWidth - 1)) + 3) {
    Broken();
    return 0;
  }
  // The k-th code since CLEAR stands for at most k bytes, so n codes expand
  // to at most n(n + 1) / 2 bytes: a larger declared length is a lie that
  // would only make us allocate for it.
  int64_t codes = (int64_t)(StreamEnd - StreamStart) * 8 / FirstWidth;
  int64_t most = codes * (codes + 1) / 2;
  if ((int64_t)unpacked > most || unpacked > (uint32_t)kMaxStringLength) {
    Broken();
    return 0;
  }
  Unpacked = (int32_t)unpacked;
  unsigned char* result = (unsigned char*)HMALLOC(Unpacked + 1);
  if (!result) {
    Status = -1;
    return 0;
  }
  memset(result, 0, Unpacked + 1);
  if (!Decode(result)) {
    HFREE(result);
    Broken();
    return 0;
  }
  Status = -2;
  Out.Use((char*)result, Unpacked + 1);
  return 1;
}

// Decodes the stream into the result of the declared length; false for a
// broken stream.
int UnPackLZW::Decode(unsigned char* result) {
  const int32_t clear = 1 << (FirstWidth - 1);
  const int32_t end = clear + 1;
  const int32_t first = clear + 2;
  // The entries of the table size plus one; Size[c] is the length of the
  // string of code c, so that a string is written backwards into place.
  int32_t entries = TableSize + 1;
  int32_t* prefix = (int32_t*)HMALLOC(entries * (int)sizeof(int32_t));
  int32_t* size = (int32_t*)HMALLOC(entries * (int)sizeof(int32_t));
  uint8_t* byte = (uint8_t*)HMALLOC(entries);
  if (!prefix || !size || !byte) {
    HDELETE(prefix);
    HDELETE(size);
    HDELETE(byte);
    return 0;
  }
  for (int32_t c = 0; c < clear; ++c) {
    prefix[c] = -1;
    size[c] = 1;
    byte[c] = (uint8_t)c;
  }

  CodeReader reader(Bytes, StreamStart, StreamEnd);
  int width = FirstWidth;
  int32_t next = first;
  int32_t out = 0;
  int32_t previous = -1;
  uint8_t firstByte = 0;
  bool ok = false;

  // The first code, and the first code after CLEAR, is a single byte.
  auto single = [&](int32_t code) -> int {
    while (code == clear) code = reader.Read(width);
    if (code == end) return 0;                    // ends the stream
    if (code < 0 || code > clear || out >= Unpacked) return -1;
    result[out++] = (uint8_t)code;
    previous = code;
    firstByte = (uint8_t)code;
    return 1;
  };

  int state = single(reader.Read(width));
  while (state == 1 && out < Unpacked) {
    int32_t code = reader.Read(width);
    if (code < 0 || code > next) {
      state = -1;
      break;
    }
    if (code == end) {
      state = 0;
      break;
    }
    if (code == clear) {
      width = FirstWidth;
      next = first;
      state = single(clear);
      continue;
    }
    if (next >= TableSize) {  // the entry this code makes would not fit
      state = -1;
      break;
    }
    int32_t n = code == next ? size[previous] + 1 : size[code];
    if (n > Unpacked - out) {
      state = -1;
      break;
    }
    int32_t c = code == next ? previous : code;
    int32_t at = out + size[c] - 1;
    while (c >= first) {
      result[at--] = byte[c];
      c = prefix[c];
    }
    result[at] = (uint8_t)c;
    if (code == next) result[out + n - 1] = firstByte;
    firstByte = result[out];
    out += n;
    prefix[next] = previous;
    byte[next] = firstByte;
    size[next] = size[previous] + 1;
    ++next;
    if (next == (1 << width) && next < TableSize) ++width;
    previous = code;
  }
  ok = state >= 0;

  HFREE(prefix);
  HFREE(size);
  HFREE(byte);
  return ok;
}

int UnPackLZW2::Unpack() {
  if (Status != 0) return 0;
  if (Checked) {
    uint32_t total = Length >= 12 ? ReadU32(Bytes + 8) : 0;
    if (total < (uint32_t)kZKZ2Header + 2 || total > (uint32_t)Length || !CheckCRC16(Bytes, (int32_t)total - 2)) {
      Status = -1;
      ZelkError(ERR_CRC_ERROR);
      return 0;
    }
  }
  return UnPackLZW::Unpack();
}

// ------------------------------------------------------ packing of values

int VarPack::PackBytes(const unsigned char* bytes, int32_t length, Variable& out) {
  if (length >= kPackMinLZW) return PackLZW(bytes, length, out).Pack();
  if (length < 0) return 0;
  char* block = (char*)HMALLOC(length + kZS21Header + 1);
  if (!block) return 0;
  memcpy(block, "ZS21", 4);
  WriteI16((unsigned char*)block + 4, (int16_t)(length + kZS21Header));
  if (length) memcpy(block + kZS21Header, bytes, length);
  block[length + kZS21Header] = 0;
  Variable packed;
  packed.Use(block, length + kZS21Header + 1);
  out.Move(packed);
  return 1;
}

// The value travels as its serialized block, marked as made for packing so
// that unpacking reads the value back.
int VarPack::PackValue(const Variable& value, Variable& out) {
  Variable block;
  if (!VarSerial::Serialize(const_cast<Variable&>(value), block) || block.GetType() != ZV_STRING) return 0;
  int32_t n = block.GetLen();
  unsigned char* data = (unsigned char*)block.GetData();
  if (!StartsWith(data, n, "ZKS20") || n < 11) return 0;
  data[2] = 'Z';
  StoreCRC16(data, n - 2);
  return PackBytes(data, n, out);
}

int VarPack::LZWComp(const Variable& value, Variable& out) {
  if (value.GetType() != ZV_STRING) return PackValue(value, out);
  int32_t length = 0;
  const unsigned char* bytes = StringBytes(value, length);
  if (!StartsWith(bytes, length, "ZKZ2") && !StartsWith(bytes, length, "ZS22") && !StartsWith(bytes, length, "ZS21"))
    return PackBytes(bytes, length, out);
  if (length > kMaxStringLength - kZS22Header) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  char* block = (char*)HMALLOC(length + kZS22Header + 1);
  if (!block) return 0;
  memcpy(block, "ZS22", 4);
  WriteU32((unsigned char*)block + 4, (uint32_t)(length + kZS22Header));
  memcpy(block + kZS22Header, bytes, length);
  block[length + kZS22Header] = 0;
  Variable packed;
  packed.Use(block, length + kZS22Header + 1);
  out.Move(packed);
  return 1;
}

// The stored forms hand out their bytes; the LZW forms are unpacked. Bytes
// that are a packed serialized block are read back as the value.
int VarPack::LZWDecomp(Variable& value, const Variable& packed) {
  int32_t length = 0;
  const unsigned char* bytes = StringBytes(packed, length);
  if (packed.GetType() != ZV_STRING || length < 4) {
    ZelkError(ERR_ITS_NOT_COMPRESSED_BUFFER);
    return 0;
  }
  Variable unpacked;
  int32_t from = 0, to = 0;  // stored bytes
  if (StartsWith(bytes, length, "ZS20") || StartsWith(bytes, length, "ZSTR")) {
    from = 4;
    to = length;
  } else if (StartsWith(bytes, length, "ZS21") || StartsWith(bytes, length, "ZS22")) {
    // The stated total must lie between the header and the end of the data:
    // a damaged total must not make us read past the bytes we have.
    bool shortForm = bytes[3] == '1';
    int32_t header = shortForm ? kZS21Header : kZS22Header;
    int64_t total = -1;
    if (length >= header) total = shortForm ? (int64_t)ReadI16(bytes + 4) : (int64_t)ReadU32(bytes + 4);
    if (total < header || total > length) {
      ZelkError(ERR_ITS_NOT_COMPRESSED_BUFFER);
      return 0;
    }
    from = header;
    to = (int32_t)total;
  } else if (StartsWith(bytes, length, "ZKZ2")) {
    if (!UnPackLZW2(unpacked, packed).Unpack()) return 0;
  } else if (StartsWith(bytes, length, "ZKZW")) {
    if (!UnPackLZW(unpacked, packed).Unpack()) return 0;
  } else {
    ZelkError(ERR_ITS_NOT_COMPRESSED_BUFFER);
    return 0;
  }
  if (unpacked.GetType() == ZV_EMPTY && !MakeString(unpacked, bytes + from, to - from)) return 0;

  int32_t n = 0;
  const unsigned char* data = StringBytes(unpacked, n);
  bool serialized = StartsWith(data, n, "ZKZ20");
  if (serialized) {
    if (VarSerial::ReadBlock(value, data, n)) return 1;
    ZelkError(ERR_UNSERIALIZE_ERROR);
  }
  value.Move(unpacked);
  return serialized ? 0 : 1;
}

int VarPack::IsCompressed(const Variable& value) {
  int32_t length = 0;
  const unsigned char* bytes = StringBytes(value, length);
  static const char* const kMagics[] = {"ZS20", "ZSTR", "ZS21", "ZS22", "ZKZ2", "ZKZW"};
  for (const char* magic : kMagics)
    if (StartsWith(bytes, length, magic)) return 1;
  return 0;
}

PackType VarPack::GetPackType(const Variable& value) {
  int32_t length = 0;
  const unsigned char* bytes = StringBytes(value, length);
  return ::GetPackType(bytes, length);
}

int32_t VarPack::GetPackSize(const Variable& value) {
  int32_t length = 0;
  const unsigned char* bytes = StringBytes(value, length);
  return ::GetPackSize(bytes, length);
}

// ------------------------------------------------------ the value's members

int Variable::LZWComp(Variable& out) const { return VarPack::LZWComp(*this, out); }
int Variable::LZWDecomp(const Variable& packed) { return VarPack::LZWDecomp(*this, packed); }
int Variable::IsCompressed() const { return VarPack::IsCompressed(*this); }
PackType Variable::GetPackType() const { return VarPack::GetPackType(*this); }
int32_t Variable::GetPackSize() const { return VarPack::GetPackSize(*this); }
