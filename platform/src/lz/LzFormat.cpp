// The compressed-file header and expander (LzFormat.h).
#include "lz/LzFormat.h"

#include <string.h>

namespace zk::lz {

bool ReadHeader(const uint8_t* bytes, size_t size, Header& header) {
  header = Header();
  if (!bytes || size < sizeof kMagic || memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
  if (size >= kHeaderSize) {
    header.Method = bytes[8];
    header.LastChar = static_cast<char>(bytes[9]);
    header.Length = uint32_t(bytes[10]) | uint32_t(bytes[11]) << 8 | uint32_t(bytes[12]) << 16 |
                    uint32_t(bytes[13]) << 24;
  }
  return true;
}

Expander::Expander(uint32_t length) : length_(length) { memset(ring_, ' ', sizeof ring_); }

void Expander::Put(uint8_t byte, std::vector<uint8_t>& out) {
  if (written_ == length_) return;
  ring_[position_] = byte;
  position_ = (position_ + 1) % kRingSize;
  out.push_back(byte);
  ++written_;
}

void Expander::Feed(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < size && written_ < length_; ++i) {
    const uint8_t byte = bytes[i];
    if (control_ <= 1) {
      // The marker bit 0x100 tells when all eight bits are used.
      control_ = 0x100u | byte;
      continue;
    }
    if (control_ & 1) {
      Put(byte, out);
      control_ >>= 1;
      continue;
    }
    if (!haveFirst_) {
      first_ = byte;
      haveFirst_ = true;
      continue;
    }
    haveFirst_ = false;
    control_ >>= 1;
    size_t from = first_ | size_t(byte & 0xF0) << 4;
    const unsigned count = (byte & 0x0F) + 3u;
    for (unsigned n = 0; n < count; ++n) {
      // Read before writing: a copy may overlap the bytes it writes.
      const uint8_t copied = ring_[from];
      from = (from + 1) % kRingSize;
      Put(copied, out);
    }
  }
}

bool ExpandImage(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out) {
  out.clear();
  Header header;
  if (!ReadHeader(bytes, size, header) || size < kHeaderSize || header.Method != kMethodA) return false;
  Expander expander(header.Length);
  // Grown as the tokens deliver; a header may promise far more than the file holds.
  expander.Feed(bytes + kHeaderSize, size - kHeaderSize, out);
  return expander.Complete();
}

}  // namespace zk::lz
