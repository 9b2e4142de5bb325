/*
 * Moves bytes and bits between a fixed source view and a growing String. GetBits refills its
 * buffer through GetByte, and PutBits passes whole bytes on to PutByte, which calls Grow when less
 * than a stride of room is left. Write_ and Room_ move together, and Trim derives the final length
 * from Room_, so pending bits must go through FlushBits before it.
 */
#include "CodecStream.h"

namespace pixpack {

CodecStream::CodecStream(const uint8_t* at, int32_t length, Variable& destination, int32_t start, int32_t stride)
    : Read_(at), Left_(at ? length : 0), Destination_(destination), Write_(start), Stride_(stride < 1 ? 1 : stride) {
  Room_ = Destination_.GetLen() - start;
}

void CodecStream::Restart(int32_t start) {
  Write_ = start;
  Room_ = Destination_.GetLen() - start;
}

void CodecStream::Reread(const uint8_t* at, int32_t length) {
  Read_ = at;
  Left_ = at ? length : 0;
  // Unread bits belong to the old view and would otherwise come out ahead of the new bytes.
  InBits_ = 0;
  InBuffer_ = 0;
}

bool CodecStream::Grow() {
  const int32_t length = Destination_.GetLen();
  int32_t step = length / 10;
  // A tenth of a String shorter than ten bytes is 0, so the stride keeps growth from standing
  // still.
  if (step < Stride_) step = Stride_;
  if (length > INT32_MAX - step || !Destination_.SetLen(length + step) || Destination_.GetLen() != length + step) {
    Failed_ = true;
    return false;
  }
  Room_ += step;
  return true;
}

bool CodecStream::PutByte(uint8_t b) {
  if (Failed_) return false;
  while (Room_ < Stride_)
    if (!Grow()) return false;
  reinterpret_cast<uint8_t*>(Destination_.GetData())[Write_] = b;
  Write_ += Stride_;
  Room_ -= Stride_;
  return true;
}

int CodecStream::GetByte() {
  if (Left_ <= 0) return -1;
  --Left_;
  return *Read_++;
}

void CodecStream::Trim() {
  const int32_t length = Destination_.GetLen() - (Room_ > 0 ? Room_ : 0);
  if (length >= 0) Destination_.SetLen(length);
}

bool CodecStream::PutBits(uint32_t bits, int count) {
  // At most 7 pending bits plus 24 new ones make 31, which fits the 32-bit buffer.
  OutBuffer_ = (OutBuffer_ << count) | (bits & ((1u << count) - 1));
  OutBits_ = static_cast<uint8_t>(OutBits_ + count);
  while (OutBits_ >= 8) {
    OutBits_ = static_cast<uint8_t>(OutBits_ - 8);
    if (!PutByte(static_cast<uint8_t>(OutBuffer_ >> OutBits_))) return false;
  }
  OutBuffer_ &= (1u << OutBits_) - 1;
  return true;
}

bool CodecStream::FlushBits() {
  if (!OutBits_) return true;
  // Three pending bits 101 become 10100000.
  const uint8_t last = static_cast<uint8_t>(OutBuffer_ << (8 - OutBits_));
  OutBits_ = 0;
  OutBuffer_ = 0;
  return PutByte(last);
}

int CodecStream::GetBit() { return GetBits(1); }

int CodecStream::GetBits(int k) {
  while (InBits_ < k) {
    const int b = GetByte();
    if (b < 0) return -1;
    InBuffer_ = (InBuffer_ << 8) | static_cast<uint32_t>(b);
    InBits_ = static_cast<uint8_t>(InBits_ + 8);
  }
  InBits_ = static_cast<uint8_t>(InBits_ - k);
  const int value = static_cast<int>((InBuffer_ >> InBits_) & ((1u << k) - 1));
  InBuffer_ &= (1u << InBits_) - 1;
  return value;
}

}  // namespace pixpack
