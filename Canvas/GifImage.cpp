/*
 * Reads and writes GIF data holding one image, with an LZW coder between a packed pixel buffer and
 * the file's length-prefixed sub-blocks. Reading clears the object, parses the headers, allocates
 * the pixels, decodes into them and reorders interlaced rows; a failure on the way clears the
 * object again. Writing is refused unless Valid is set, by the pixel constructor or by a
 * successful read. Both directions share the code table, the sub-block buffer and the bit
 * position, so each pass must set the code width and reset the table before its first code.
 */
#include "GifImage.h"

#include <string.h>

#include "DrawFrame.h"
#include "ZelkHeap.h"
#include "platform/winfileio.h"
#include "platform/winmap.h"

// ---- the buffered binary stream ---------------------------------------------

// Byte-wise reads and writes over a file handle, through a buffer of its
// own so that headers (read a byte at a time) and sub-blocks cost no system
// call per byte; or reads over bytes in memory. A read past the end or a
// failed write sets the failed flag, which every later call keeps.
class GifImage::Stream {
 public:
  // Data points at the stream's own buffer and Fill is 0, so the first Get refills. The handle
  // stays the caller's to close.
  explicit Stream(HANDLE file) : File(file), Data(Buffer) {}
  // With no file Refill refuses, so the last byte given is the end of the data. The bytes are not
  // copied and must outlive the stream.
  Stream(const uint8_t* bytes, size_t size) : File(0), Data(bytes), Fill(size) {}

  // The next byte, or -1 at the end of the data.
  int Get() {
    if (Pos == Fill && !Refill()) return -1;
    return Data[Pos++];
  }
  // Exactly n bytes, or false (end of the data).
  bool Get(uint8_t* out, size_t n) {
    // A request may span refills: with 10 bytes buffered and 25 wanted, 10 are copied, the buffer
    // is refilled and 15 more follow. On false, part of out may already be overwritten.
    while (n > 0) {
      if (Pos == Fill && !Refill()) return false;
      size_t take = Fill - Pos < n ? Fill - Pos : n;
      memcpy(out, Data + Pos, take);
      Pos += take;
      out += take;
      n -= take;
    }
    return true;
  }
  // Low byte first, as GIF stores its words: 0x40 0x01 reads as 320.
  bool GetWord(int32_t* value) {
    uint8_t b[2];
    if (!Get(b, 2)) return false;
    *value = b[0] | (b[1] << 8);
    return true;
  }

  void Put(uint8_t byte) {
    if (Fill == sizeof(Buffer)) Drain();
    Buffer[Fill++] = byte;
  }
  void Put(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      if (Fill == sizeof(Buffer)) Drain();
      size_t take = sizeof(Buffer) - Fill < n ? sizeof(Buffer) - Fill : n;
      memcpy(Buffer + Fill, bytes, take);
      Fill += take;
      bytes += take;
      n -= take;
    }
  }
  void PutWord(int32_t value) {
    Put(static_cast<uint8_t>(value));
    Put(static_cast<uint8_t>(value >> 8));
  }
  // Writes what is buffered; false when any write failed.
  bool Finish() {
    // Up to a whole buffer may still be waiting, so this must run before the file is closed.
    Drain();
    return !Failed;
  }

 private:
  bool Refill() {
    if (Failed || !File) return false;
    DWORD done = 0;
    Pos = 0;
    Fill = 0;
    if (!ReadFile(File, Buffer, sizeof(Buffer), &done, nullptr) || done == 0) {
      Failed = true;
      return false;
    }
    Fill = done;
    return true;
  }
  void Drain() {
    DWORD done = 0;
    // A short write counts as a failure. After one, bytes are dropped but Fill still returns to 0,
    // so Put keeps finding room.
    if (Fill > 0 && !Failed && (!WriteFile(File, Buffer, static_cast<DWORD>(Fill), &done, nullptr) || done != Fill))
      Failed = true;
    Fill = 0;
  }

  HANDLE File;
  const uint8_t* Data;
  uint8_t Buffer[16384];
  // When reading, Data[Pos] up to Data[Fill - 1] is unread. When writing, the first Fill bytes of
  // Buffer wait for Drain and Pos is not used, so one stream serves one direction only.
  size_t Pos = 0;
  size_t Fill = 0;
  bool Failed = false;
};

namespace {

const char kCorruptedText[] = "GIF file look like corrupted\r\n";

}  // namespace

// ---- construction ------------------------------------------------------------

int32_t GifImage::BitsFor(int32_t count) {
  // Finds the smallest width that can number count colours: 5 gives 3, 256 gives 8. Anything above
  // 256 stops at 9, which the constructor takes as too many.
  int32_t bits = 1;
  while (bits < 9 && count > (1 << bits)) ++bits;
  return bits;
}

// Pixels are stored in 1, 4 or 8 bits only, so a 3-bit palette uses 4 and a 5-bit one uses 8.
int32_t GifImage::DepthForBits(int32_t bits) { return bits <= 1 ? 1 : bits <= 4 ? 4 : 8; }

GifImage::GifImage()
    : Table(new Entry[kMaxCodes + 1]),
      Unwind(new uint8_t[kMaxCodes + 1]),
      Chains(new Chain[kMaxCodes + 1]),
      NextCode(0),
      Capacity(kMaxCodes),
      FirstFree(0),
      InitialBits(9),
      ClearCode(256),
      EndCode(257),
      CodeBits(9),
      BitPos(0),
      ByteIndex(0),
      BytesLeft(0),
      DataEnded(false),
      ScreenW(0),
      ScreenH(0),
      ScreenFlags(0),
      BackgroundIndex(0),
      AspectRatio(0),
      ImageLeft(0),
      ImageTop(0),
      ImageWidth(0),
      ImageHeight(0),
      ImageFlags(0),
      Colors(0),
      ColorData(nullptr),
      PixelData(nullptr),
      PixelSize(0),
      Depth(8),
      PixelsStored(0),
      PixelsTotal(0),
      OutByte(0),
      OutColumn(0),
      OutShift(0),
      Valid(false),
      TrailingData(false) {
  memset(Block, 0, sizeof(Block));
  // Mask[w] keeps the low w bits, so Mask[9] is 0x1FF; Power[k] is the number of codes that k bits
  // can express.
  for (int w = 0; w <= 16; ++w) Mask[w] = (1u << w) - 1;
  for (int k = 0; k < 16; ++k) Power[k] = 1u << k;
  SetInitialWidth(9);
}

GifImage::GifImage(int32_t colorCount, const RGBQUAD* palette, int32_t width, int32_t height,
                   const BYTE* pixels)
    : GifImage() {
  // The delegated constructor has already finished, so each early return below leaves a complete
  // object that is not Valid and that Write refuses.
  int32_t bits = BitsFor(colorCount);
  if (bits > 8) {
    DrawError(DRAW_TOO_MANY_COLORS, nullptr);
    return;
  }
  // The file holds sizes as 16-bit words; anything else cannot be written.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || (!pixels) ||
      (colorCount > 0 && !palette))
    return;
  Depth = DepthForBits(bits);
  // The pixels are one unbroken run with no padding at row ends, as WriteImageData walks them: 10
  // by 3 at 1 bit is 30 bits, held in 4 bytes. The product is taken in 64 bits because the largest
  // sizes overflow 32.
  uint64_t totalBits = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * Depth;
  if (totalBits > static_cast<uint64_t>(kMaxPixels) * 8) return;
  // Every byte that holds a pixel, the last partial one too (1- and 4-bit
  // images whose pixel count does not fill it), so no pixel is lost.
  uint32_t held = static_cast<uint32_t>((totalBits + 7) / 8);
  PixelData = static_cast<BYTE*>(HMALLOC(static_cast<int>(held)));
  if (!PixelData) return;
  memcpy(PixelData, pixels, held);
  PixelSize = held;
  if (colorCount > 0) {
    ColorData = new GifColor[colorCount];
    for (int32_t i = 0; i < colorCount; ++i)
      ColorData[i] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
    Colors = colorCount;
  }
  // The flag bytes hold the palette width less one. 16 colours need 4 bits, so r is 3 and
  // ScreenFlags becomes 0xB3; ImageFlags leaves its top bit clear because there is no local
  // palette.
  uint8_t r = static_cast<uint8_t>(bits - 1);
  ScreenW = width;
  ScreenH = height;
  ScreenFlags = static_cast<uint8_t>(0x80 | (r << 4) | r);
  ImageWidth = width;
  ImageHeight = height;
  ImageFlags = r;
  Valid = true;
}

GifImage::~GifImage() {
  Clear();
  delete[] Table;
  delete[] Unwind;
  delete[] Chains;
}

// Frees the image but keeps the code tables, so the object can read again. The header fields keep
// their old values until a later read replaces them. Pixels come from HMALLOC and must go to
// HFREE, unlike the palette.
void GifImage::Clear() {
  delete[] ColorData;
  ColorData = nullptr;
  Colors = 0;
  if (PixelData) HFREE(PixelData);
  PixelData = nullptr;
  PixelSize = 0;
  BitPos = 0;
  ByteIndex = 0;
  BytesLeft = 0;
  DataEnded = false;
  TrailingData = false;
  SetInitialWidth(9);
  Valid = false;
}

// Each decoded row starts on a byte boundary: 10 pixels take 2 bytes at depth 1, 5 at depth 4 and
// 10 at depth 8.
uint32_t GifImage::RowBytes() const {
  uint32_t w = static_cast<uint32_t>(ImageWidth);
  return Depth == 1 ? (w + 7) / 8 : Depth == 4 ? (w + 1) / 2 : w;
}

// bits is the minimum code size plus one. 9 gives clear code 256, end code 257 and first free code
// 258; 3 gives 4, 5 and 6.
void GifImage::SetInitialWidth(int32_t bits) {
  InitialBits = bits;
  ClearCode = 1 << (bits - 1);
  EndCode = ClearCode + 1;
  FirstFree = ClearCode + 2;
  CodeBits = bits;
}

void GifImage::ResetTable() {
  // The prefix -1 marks a root and ends the walk in StoreString.
  for (int32_t i = 0; i < ClearCode; ++i) Table[i] = {-1, static_cast<uint8_t>(i)};
  // Zero can mean "no link" because code 0 is a root, and only added codes become children or
  // siblings.
  memset(Chains, 0, sizeof(Chain) * (kMaxCodes + 1));
  NextCode = FirstFree;
  CodeBits = InitialBits;
}

// ---- writing -------------------------------------------------------------------

bool GifImage::Write(const char* path) {
  if (!Valid || !path) return false;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  Stream out(file);
  bool ok = WriteTo(out);
  // A failed close also fails the write.
  if (!CloseHandle(file)) ok = false;
  return ok;
}

bool GifImage::WriteTo(Stream& out) {
  out.Put(reinterpret_cast<const uint8_t*>("GIF87a"), 6);
  out.PutWord(ScreenW);
  out.PutWord(ScreenH);
  out.Put(ScreenFlags);
  out.Put(BackgroundIndex);
  out.Put(AspectRatio);
  // The file must hold as many entries as the flags announce: 5 colours announce 8, and the last
  // three are written black.
  int32_t entries = 1 << ((ScreenFlags & 7) + 1);
  for (int32_t i = 0; i < entries; ++i) {
    GifColor c = i < Colors ? ColorData[i] : GifColor{0, 0, 0};
    out.Put(c.red);
    out.Put(c.green);
    out.Put(c.blue);
  }
  out.Put(0x2C);
  out.PutWord(ImageLeft);
  out.PutWord(ImageTop);
  out.PutWord(ImageWidth);
  out.PutWord(ImageHeight);
  out.Put(ImageFlags);
  WriteImageData(out);
  out.Put(0x3B);
  // The image writer's own result is not used; a failed write shows up here through the stream's
  // flag.
  return out.Finish();
}

bool GifImage::PutCode(Stream&, int32_t code) {
  if (ByteIndex >= 253) return false;
  // Codes are packed low bits first, above the BitPos bits already taken. A 9-bit code at BitPos 6
  // reaches bit 15, so ByteIndex moves on by 1 and BitPos becomes 7.
  uint32_t v = Block[ByteIndex] | (static_cast<uint32_t>(code) << BitPos);
  int32_t bits = BitPos + CodeBits;
  Block[ByteIndex] = static_cast<uint8_t>(v);
  Block[ByteIndex + 1] = static_cast<uint8_t>(v >> 8);
  Block[ByteIndex + 2] = static_cast<uint8_t>(v >> 16);
  ByteIndex += bits >> 3;
  BitPos = bits & 7;
  return true;
}

bool GifImage::FlushFullBytes(Stream& out) {
  out.Put(static_cast<uint8_t>(ByteIndex));
  out.Put(Block, static_cast<size_t>(ByteIndex));
  // The partly filled byte stays behind as the new first byte and BitPos is unchanged, so a code
  // may run across two sub-blocks.
  Block[0] = Block[ByteIndex];
  memset(Block + 1, 0, sizeof(Block) - 1);
  ByteIndex = 0;
  return true;
}

bool GifImage::FlushLast(Stream& out) {
  // The extra byte is the one still being filled; the zero length after it ends the chain of
  // sub-blocks.
  out.Put(static_cast<uint8_t>(ByteIndex + 1));
  out.Put(Block, static_cast<size_t>(ByteIndex + 1));
  out.Put(0);
  return true;
}

bool GifImage::WriteImageData(Stream& out) {
  // GIF allows no minimum code size below 2, so 1-bit images also start with 3-bit codes.
  int32_t minimum = Depth < 2 ? 2 : Depth;
  out.Put(static_cast<uint8_t>(minimum));
  SetInitialWidth(minimum + 1);
  ResetTable();
  BitPos = 0;
  ByteIndex = 0;
  memset(Block, 0, sizeof(Block));
  PutCode(out, ClearCode);

  uint64_t total = static_cast<uint64_t>(ImageWidth) * static_cast<uint64_t>(ImageHeight);
  const BYTE* at = PixelData;
  const int32_t top = 8 - Depth;
  const uint32_t pixelMask = Mask[Depth];
  int32_t shift = top;
  // The leftmost pixel sits in the high bits: at depth 4 the shift goes 4, 0, then on to the next
  // byte.
  auto nextPixel = [&]() -> int32_t {
    int32_t p = static_cast<int32_t>((*at >> shift) & pixelMask);
    shift -= Depth;
    if (shift < 0) {
      shift = top;
      ++at;
    }
    return p;
  };

  int32_t current = nextPixel();
  for (uint64_t n = 1; n < total; ++n) {
    // Flushing here leaves room for this step's two codes and the two after the loop. Even at
    // GIF's 12-bit limit, four codes advance ByteIndex by at most 6, from 246 to 252, which
    // PutCode still accepts.
    if (ByteIndex > 246) FlushFullBytes(out);
    int32_t p = nextPixel();
    int32_t last = 0;
    // current is the code of the longest known string so far. Its one-pixel extensions hang in a
    // sibling list, and last remembers the tail so that a new entry can be linked there.
    int32_t code = Chains[current].child;
    while (code != 0 && Table[code].suffix != p) {
      last = code;
      code = Chains[code].sibling;
    }
    if (code != 0) {
      current = code;
      continue;
    }
    PutCode(out, current);
    if (NextCode < Capacity) {
      int32_t added = NextCode++;
      Table[added] = {current, static_cast<uint8_t>(p)};
      Chains[added] = {0, 0};
      if (last == 0)
        Chains[current].child = added;
      else
        Chains[last].sibling = added;
      // The reader's table runs one entry behind, so this test is "greater" where Decode's is
      // "equal". At 9 bits the writer widens when NextCode reaches 513, just as the reader's
      // reaches 512.
      if (NextCode > static_cast<int32_t>(Power[CodeBits]) && CodeBits < kMaxCodeBits)
        ++CodeBits;
    } else {
      // The clear code must go out before the reset, in the width the reader is still using.
      PutCode(out, ClearCode);
      ResetTable();
    }
    current = p;
  }
  // The last string is still pending when the pixels run out, even in a one-pixel image.
  PutCode(out, current);
  PutCode(out, EndCode);
  return FlushLast(out);
}

// ---- reading -------------------------------------------------------------------

bool GifImage::Read(const char* path) {
  Clear();
  if (!path) return false;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  Stream in(file);
  // A failed read holds no image at all.
  if (!ReadFrom(in)) Clear();
  CloseHandle(file);
  return Valid;
}

bool GifImage::Read(const void* bytes, size_t size) {
  Clear();
  if (!bytes) return false;
  Stream in(static_cast<const uint8_t*>(bytes), size);
  if (!ReadFrom(in)) Clear();
  return Valid;
}

bool GifImage::ReadFrom(Stream& in) {
  uint8_t signature[6];
  if (!in.Get(signature, 6)) return false;
  if (memcmp(signature, "GIF87a", 6) != 0 && memcmp(signature, "GIF89a", 6) != 0) return false;

  uint8_t screen[7];
  if (!in.Get(screen, 7)) return false;
  ScreenW = screen[0] | (screen[1] << 8);
  ScreenH = screen[2] | (screen[3] << 8);
  ScreenFlags = screen[4];
  BackgroundIndex = screen[5];
  AspectRatio = screen[6];
  auto readTable = [&](uint8_t packed) -> bool {
    int32_t entries = 1 << ((packed & 7) + 1);
    uint8_t bytes[256 * 3];
    if (!in.Get(bytes, static_cast<size_t>(entries) * 3)) return false;
    // A local palette replaces the global one read earlier.
    delete[] ColorData;
    ColorData = new GifColor[entries];
    for (int32_t i = 0; i < entries; ++i) ColorData[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    Colors = entries;
    return true;
  };
  if ((ScreenFlags & 0x80) && !readTable(ScreenFlags)) return false;

  // Extensions are passed over; so is any byte that starts nothing.
  for (;;) {
    int b = in.Get();
    if (b < 0) return false;
    if (b == 0x2C) break;
    if (b != 0x21) continue;
    // The label byte is dropped unread, so every kind of extension is skipped alike, up to its
    // zero-length sub-block. A length byte is at most 255, which skipped can hold.
    if (in.Get() < 0) return false;
    for (;;) {
      int count = in.Get();
      if (count < 0) return false;
      if (count == 0) break;
      uint8_t skipped[255];
      if (!in.Get(skipped, static_cast<size_t>(count))) return false;
    }
  }

  if (!in.GetWord(&ImageLeft) || !in.GetWord(&ImageTop) || !in.GetWord(&ImageWidth) ||
      !in.GetWord(&ImageHeight))
    return false;
  int packed = in.Get();
  if (packed < 0) return false;
  ImageFlags = static_cast<uint8_t>(packed);
  if ((ImageFlags & 0x80) && !readTable(ImageFlags)) return false;
  // A local palette decides the depth when present, otherwise the screen's flag byte does.
  int32_t colorBits = ((ImageFlags & 0x80) ? ImageFlags : ScreenFlags) & 7;
  Depth = DepthForBits(colorBits + 1);
  if (!AllocatePixels()) return false;

  int minimum = in.Get();
  // The range keeps each root code within a byte and the starting width between 3 and 9 bits.
  if (minimum < 2 || minimum > 8) return false;
  SetInitialWidth(minimum + 1);
  ResetTable();
  Valid = ReadImageData(in);
  if (Valid && (ImageFlags & 0x40)) Valid = Deinterlace();
  return Valid;
}

bool GifImage::AllocatePixels() {
  uint64_t pixels = static_cast<uint64_t>(ImageWidth) * static_cast<uint64_t>(ImageHeight);
  if (pixels == 0 || pixels > kMaxPixels) return false;
  uint64_t bytes = static_cast<uint64_t>(RowBytes()) * static_cast<uint64_t>(ImageHeight);
  PixelData = static_cast<BYTE*>(HMALLOC(static_cast<int>(bytes)));
  if (!PixelData) return false;
  // StorePixel ORs narrow pixels into place, so the bytes must start at zero; pixels the data
  // never reaches stay 0.
  memset(PixelData, 0, static_cast<size_t>(bytes));
  PixelSize = static_cast<uint32_t>(bytes);
  PixelsTotal = pixels;
  PixelsStored = 0;
  OutByte = 0;
  OutColumn = 0;
  OutShift = 8 - Depth;
  return true;
}

bool GifImage::ReadImageData(Stream& in) {
  int count = in.Get();
  if (count <= 0) return false;
  if (!in.Get(Block, static_cast<size_t>(count))) return false;
  ByteIndex = 0;
  BitPos = 0;
  BytesLeft = count;
  DataEnded = false;
  return Decode(in);
}

int32_t GifImage::GetCode(Stream& in) {
  if (DataEnded) return -1;
  // BytesLeft includes the byte partly used, hence the minus BitPos: 2 bytes at BitPos 6 hold 10
  // bits, enough for a 9-bit code but not a 12-bit one. It loops because a sub-block may be only
  // one byte long.
  while (BytesLeft * 8 - BitPos < CodeBits) {
    // Carry the unread bytes (at most two) to the front and append the next
    // sub-block behind them.
    memmove(Block, Block + ByteIndex, static_cast<size_t>(BytesLeft));
    ByteIndex = 0;
    int count = in.Get();
    if (count <= 0 || !in.Get(Block + BytesLeft, static_cast<size_t>(count))) {
      DataEnded = true;
      return -1;
    }
    BytesLeft += count;
  }
  // The upper bytes may be stale, but the loop has made sure of CodeBits real bits and the mask
  // drops the rest.
  uint32_t v = Block[ByteIndex] | (static_cast<uint32_t>(Block[ByteIndex + 1]) << 8) |
               (static_cast<uint32_t>(Block[ByteIndex + 2]) << 16);
  int32_t code = static_cast<int32_t>((v >> BitPos) & Mask[CodeBits]);
  int32_t bits = BitPos + CodeBits;
  ByteIndex += bits >> 3;
  BytesLeft -= bits >> 3;
  BitPos = bits & 7;
  return code;
}

void GifImage::StorePixel(uint8_t pixel) {
  if (Depth == 8) {
    PixelData[OutByte++] = pixel;
  } else {
    // A 1-bit image still has root codes up to 3, so every nonzero pixel becomes 1.
    uint8_t value = Depth == 1 ? (pixel != 0) : (pixel & 0x0F);
    PixelData[OutByte] |= static_cast<uint8_t>(value << OutShift);
    OutShift -= Depth;
    if (OutShift < 0) {
      OutShift = 8 - Depth;
      ++OutByte;
    }
  }
  ++PixelsStored;
  if (++OutColumn == ImageWidth) {
    OutColumn = 0;
    // Skips the unused bits at the end of a row: after 10 pixels at depth 1 OutShift is 5, so the
    // next row starts in a new byte.
    if (OutShift != 8 - Depth) {
      OutShift = 8 - Depth;
      ++OutByte;
    }
  }
}

uint8_t GifImage::StoreString(int32_t code, int32_t previous, uint8_t first) {
  // Pushed last pixel first; every prefix is a smaller code than its entry,
  // so the chain ends at a root within kMaxCodes steps.
  int32_t depth = 0;
  int32_t c = code;
  // The code names the entry about to be added, which is the previous string plus its own first
  // pixel. Three pixels of value 5 may arrive as 5, 258 while 258 is still the next free code.
  if (code == NextCode) {
    Unwind[depth++] = first;
    c = previous;
  }
  while (Table[c].prefix >= 0 && depth < kMaxCodes) {
    Unwind[depth++] = Table[c].suffix;
    c = Table[c].prefix;
  }
  uint8_t head = Table[c].suffix;
  Unwind[depth++] = head;
  if (Depth == 8) {
    // Rows of 8-bit pixels need no padding: the string goes straight in.
    uint64_t room = PixelsTotal - PixelsStored;
    // Cuts a string that is longer than the space left in the image.
    int32_t n = static_cast<uint64_t>(depth) < room ? depth : static_cast<int32_t>(room);
    BYTE* out = PixelData + OutByte;
    for (int32_t i = 0; i < n; ++i) out[i] = Unwind[depth - 1 - i];
    OutByte += static_cast<uint32_t>(n);
    PixelsStored += static_cast<uint64_t>(n);
    return head;
  }
  while (depth > 0 && PixelsStored < PixelsTotal) StorePixel(Unwind[--depth]);
  return head;
}

bool GifImage::Decode(Stream& in) {
  // The first code after clear codes: a root pixel, or the end.
  auto startAfterClear = [&](int32_t* previous, uint8_t* first) -> int {
    int32_t c;
    do {
      c = GetCode(in);
    } while (c == ClearCode);
    // Answers 1 for the end code, -1 for missing data or a code that is not a root, and 0 once a
    // pixel is stored.
    if (c == EndCode) return 1;
    if (c < 0 || c >= ClearCode) return -1;
    StorePixel(static_cast<uint8_t>(c));
    *previous = c;
    *first = static_cast<uint8_t>(c);
    return 0;
  };

  int32_t previous = 0;
  uint8_t first = 0;
  int started = startAfterClear(&previous, &first);
  if (started != 0) return started > 0;
  while (PixelsStored < PixelsTotal) {
    int32_t c = GetCode(in);
    if (c > NextCode) return false;
    // Data that stops early is accepted only when at most one pixel is missing.
    if (c < 0) return PixelsStored + 1 >= PixelsTotal;
    if (c == EndCode) return true;
    if (c == ClearCode) {
      ResetTable();
      started = startAfterClear(&previous, &first);
      if (started != 0) return started > 0;
      continue;
    }
    uint8_t head = StoreString(c, previous, first);
    if (NextCode < Capacity) {
      // In the next-free case the new entry's suffix is the previous
      // string's first pixel, which is also the head of c's string.
      Table[NextCode] = {previous, head};
      ++NextCode;
      // Once the table is full the width stays as it is until a clear code.
      if (NextCode == static_cast<int32_t>(Power[CodeBits]) && NextCode < Capacity) ++CodeBits;
    }
    previous = c;
    first = head;
  }
  // The buffer is full: what follows should be the end code (perhaps after
  // clear codes, which return to the initial width).
  int32_t c;
  while ((c = GetCode(in)) == ClearCode) ResetTable();
  // The image is complete by now, so a missing end code is only noted and the read still succeeds.
  if (c != EndCode) {
    TrailingData = true;
    OutputDebugStringA(kCorruptedText);
  }
  return true;
}

bool GifImage::Deinterlace() {
  uint32_t rowBytes = RowBytes();
  BYTE* sorted = static_cast<BYTE*>(HMALLOC(static_cast<int>(PixelSize)));
  if (!sorted) return false;
  // Stored rows come in four passes. For 10 rows, they belong at 0, 8, then 4, then 2, 6, then 1,
  // 3, 5, 7, 9.
  static const int32_t kStart[4] = {0, 4, 2, 1};
  static const int32_t kStep[4] = {8, 8, 4, 2};
  int32_t from = 0;
  for (int pass = 0; pass < 4; ++pass)
    for (int32_t row = kStart[pass]; row < ImageHeight; row += kStep[pass], ++from)
      memcpy(sorted + static_cast<size_t>(row) * rowBytes, PixelData + static_cast<size_t>(from) * rowBytes,
             rowBytes);
  HFREE(PixelData);
  PixelData = sorted;
  return true;
}
