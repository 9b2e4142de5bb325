/*
 * Expands LZW data in the format of the Unix compress tool. Decode moves the input through Window_
 * with Fill, takes codes of changing width from it, spells their strings backwards on Stack_ and
 * collects the bytes in Block_, which Flush appends to the output. The tables and buffers are
 * members, and ModuleZDecoder hands out one shared decoder, so two runs on it must not overlap.
 * After an error the output may already hold earlier blocks.
 */
#include "ZDecompress.h"

#include <string.h>

#include "CodecFrame.h"

namespace pixpack {

namespace {

const uint8_t kMagic0 = 0x1F;
const uint8_t kMagic1 = 0x9D;
const uint8_t kBlockMode = 0x80;
const uint8_t kUndefinedFlags = 0x60;
const uint8_t kWidthBits = 0x1F;
const int kMostBits = 16;
const int kFirstBits = 9;
const int32_t kClear = 256;
const char kCorrupt[] = "corrupt input.";

// The bit position rounded up to the end of its group of eight codes.
// Positions count bits of the window, which holds less than 2^16 bytes.
int32_t GroupEnd(int32_t position, int bits) {
  // With 9 bits a group is 72 bits: position 81 goes to 144, and 144 stays.
  const int32_t group = 8 * bits;
  return (position + group - 1) / group * group;
}

}  // namespace

ZDecoder::ZDecoder() {
  memset(Window_, 0, sizeof Window_);
  for (int b = 0; b < 256; ++b) {
    Prefix_[b] = 0;
    // Codes below 256 stand for themselves. Decode writes only entries from 256 up, so this set-up
    // serves later runs too.
    Suffix_[b] = static_cast<uint8_t>(b);
  }
}

ZDecoder& ModuleZDecoder() {
  static ZDecoder* decoder = new ZDecoder;
  return *decoder;
}

int32_t ZDecoder::Fill(int32_t* size) {
  const int32_t n = InLeft_ < kWindow ? InLeft_ : kWindow;
  if (n <= 0) return 0;
  memcpy(Window_ + *size, In_, static_cast<size_t>(n));
  In_ += n;
  InLeft_ -= n;
  *size += n;
  return n;
}

bool ZDecoder::Flush(string_t& out) {
  out.append(Block_, BlockUsed_);
  BlockUsed_ = 0;
  return true;
}

bool ZDecoder::Decode(const uint8_t* in, int32_t length, string_t& out) {
  In_ = in;
  InLeft_ = in && length > 0 ? length : 0;
  BlockUsed_ = 0;
  int32_t size = 0;
  int32_t read = Fill(&size);
  if (size < 2) {
    ReportCodecErrorFormat("Unexpected end of data.");
    return false;
  }
  if (Window_[0] != kMagic0 || Window_[1] != kMagic1) {
    ReportCodecErrorFormat("This is not lzw data. Megic is %1x%1x. Must be %1x%1x.", Window_[0], Window_[1], kMagic0,
                           kMagic1);
    return false;
  }
  if (size < 3) {
    ReportCodecErrorFormat("Unexpected end of data.");
    return false;
  }
  const uint8_t flags = Window_[2];
  const bool blockMode = flags & kBlockMode;
  if (flags & kUndefinedFlags)
    ReportCodecWarning("Undefined flags 0x%x in the compress header.", flags & kUndefinedFlags);
  const int maxbits = flags & kWidthBits;
  if (maxbits > kMostBits) {
    ReportCodecErrorFormat("\ncompressed with %d bits, can only handle %d bits\n", maxbits, kMostBits);
    return false;
  }

  int bits = kFirstBits;
  const int32_t maxmaxcode = 1 << maxbits;
  // At the largest width the table may fill up: compress -b9 never widens.
  int32_t maxcode = bits == maxbits ? maxmaxcode : (1 << bits) - 1;
  int32_t freeEntry = blockMode ? kClear + 1 : kClear;
  int32_t oldcode = -1;
  uint8_t finchar = 0;
  int32_t position = 24;  // behind the header
  do {
  rebase:
    // Used bytes are dropped and the rest moves to the front. Rounding up to a group can pass the
    // end of the last input, hence the limit to size.
    const int32_t consumed = static_cast<int32_t>(position >> 3);
    const int32_t kept = consumed <= size ? size - consumed : 0;
    memmove(Window_, Window_ + (consumed <= size ? consumed : size), static_cast<size_t>(kept));
    size = kept;
    position = 0;
    if (size < kLookBehind) read = Fill(&size);
    // While more input may follow, only whole groups are taken: a group is
    // never split over two windows.
    const int32_t end = read > 0 ? (size - size % bits) * 8 : size * 8 - bits + 1;
    const uint32_t mask = (1u << bits) - 1;
    while (end > position) {
      // Once 512 is the next free entry, 9 bits no longer suffice. The rest of the current group
      // of eight codes is padding and is skipped before the wider codes start.
      if (freeEntry > maxcode) {
        position = GroupEnd(position, bits);
        ++bits;
        maxcode = bits == maxbits ? maxmaxcode : (1 << bits) - 1;
        goto rebase;
      }
      const uint8_t* p = Window_ + (position >> 3);
      // A 16-bit code starting at bit 7 ends within 23 bits, so three bytes are enough; low bits
      // come first.
      int32_t code = static_cast<int32_t>(
          ((static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16) >>
           (position & 7)) &
          mask);
      position += bits;

      if (oldcode == -1) {
        if (code >= 256) {
          ReportCodecError(CODECS_MODULE_ERROR, kCorrupt);
          return false;
        }
        finchar = static_cast<uint8_t>(code);
        oldcode = code;
        Block_[BlockUsed_++] = finchar;
        if (BlockUsed_ == kBlock) Flush(out);
        continue;
      }
      if (code == kClear && blockMode) {
        // The next code still adds an entry that extends the string before the clear. It lands in
        // slot 256, which is not looked up in block mode, so useful entries start at 257 again.
        freeEntry = kClear;
        position = GroupEnd(position, bits);
        bits = kFirstBits;
        maxcode = bits == maxbits ? maxmaxcode : (1 << bits) - 1;
        goto rebase;
      }
      const int32_t incode = code;
      uint8_t* top = Stack_ + sizeof Stack_;
      uint8_t* stack = top;
      // A code equal to freeEntry names the entry about to be made: the previous string plus its
      // own first byte. In block mode, 97 followed by 257 gives 97 and then 97 97.
      if (code >= freeEntry) {
        if (code > freeEntry) {
          ReportCodecError(CODECS_MODULE_ERROR, kCorrupt);
          return false;
        }
        *--stack = finchar;
        code = oldcode;
      }
      while (code >= 256) {
        if (stack == Stack_) {
          ReportCodecError(CODECS_MODULE_ERROR, kCorrupt);
          return false;
        }
        *--stack = Suffix_[code];
        code = Prefix_[code];
      }
      if (stack == Stack_) {
        ReportCodecError(CODECS_MODULE_ERROR, kCorrupt);
        return false;
      }
      finchar = Suffix_[code];
      *--stack = finchar;
      for (int32_t left = static_cast<int32_t>(top - stack); left > 0;) {
        int32_t chunk = kBlock - BlockUsed_;
        if (chunk > left) chunk = left;
        memcpy(Block_ + BlockUsed_, stack, static_cast<size_t>(chunk));
        BlockUsed_ += chunk;
        stack += chunk;
        left -= chunk;
        if (BlockUsed_ == kBlock) Flush(out);
      }
      // A full table takes no more entries and goes on decoding with those it has.
      if (freeEntry < maxmaxcode) {
        Prefix_[freeEntry] = static_cast<uint16_t>(oldcode);
        Suffix_[freeEntry] = finchar;
        ++freeEntry;
      }
      oldcode = incode;
    }
  } while (read > 0);
  Flush(out);
  return true;
}

}  // namespace pixpack
