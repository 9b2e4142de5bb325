// The frames between processes (ProcessFrames.h).
#include "win/ProcessFrames.h"

#include <string.h>

namespace zk {
namespace win {

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters; widening first keeps
// a high top byte out of signed arithmetic.
uint32_t ReadWord(const uint8_t* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

void WriteWord(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back((char)(uint8_t)(value >> shift));
}

// A limit of 0 makes DecodeFrame demand the exact count for the types without a tail.
size_t TailLimit(FrameType type) {
  if (type == FrameType::Query) return kMaxQueryTail;
  if (type == FrameType::Answer) return kMaxAnswerTail;
  return 0;
}

}  // namespace

// Takes the raw number from the wire. No answer may exceed kMaxFrameWords, as EncodeFrame indexes
// Words up to it.
size_t FrameWords(uint32_t type) {
  switch ((FrameType)type) {
    case FrameType::Hello: return 3;
    case FrameType::Post: return 5;
    case FrameType::Send: return 5;
    case FrameType::Reply: return 3;
    case FrameType::Query: return 4;
    case FrameType::Answer: return 4;
  }
  return 0;
}

Decoded DecodeFrame(const uint8_t* data, size_t size, Frame* frame, size_t* used) {
  *used = 0;
  if (size < 8) return Decoded::NeedMore;
  const uint32_t count = ReadWord(data);
  const uint32_t type = ReadWord(data + 4);
  const size_t words = FrameWords(type);
  if (words == 0) return Decoded::Bad;
  // The count covers the type word but not itself: a Hello has 4 + 4 * 3 = 16 and takes 20 bytes
  // in all.
  const size_t fixed = 4 + 4 * words;
  // Judged before anything more is read: short, or longer than the type allows.
  if (count < fixed || count - fixed > TailLimit((FrameType)type)) return Decoded::Bad;
  // The size is at least 8 here, so the subtraction cannot wrap.
  if (size - 4 < count) return Decoded::NeedMore;
  frame->Type = (FrameType)type;
  // Unused words are zeroed so that a reused Frame keeps nothing old.
  for (size_t i = 0; i < kMaxFrameWords; ++i) frame->Words[i] = i < words ? ReadWord(data + 8 + 4 * i) : 0;
  frame->Tail.assign((const char*)data + 4 + fixed, count - fixed);
  *used = 4 + (size_t)count;
  return Decoded::Frame;
}

// The caller keeps the tail within TailLimit; DecodeFrame answers Bad to a longer one.
std::string EncodeFrame(const Frame& frame) {
  const size_t words = FrameWords((uint32_t)frame.Type);
  std::string out;
  out.reserve(8 + 4 * words + frame.Tail.size());
  WriteWord(&out, (uint32_t)(4 + 4 * words + frame.Tail.size()));
  WriteWord(&out, (uint32_t)frame.Type);
  for (size_t i = 0; i < words; ++i) WriteWord(&out, frame.Words[i]);
  out += frame.Tail;
  return out;
}

}  // namespace win
}  // namespace zk
