// The frames between processes, byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "win/ProcessFrames.h"

namespace {

using namespace zk::win;

// Checks the byte form of a frame: a count of the bytes that follow it, the type, the words of
// that type, and then a tail. Bytes builds the expected stream with the lowest byte first, so
// 0x01020304 becomes 04 03 02 01. One test encodes frames and decodes one of them again, the other
// feeds DecodeFrame whole, partial and malformed input.
std::string Bytes(std::initializer_list<uint32_t> words) {
  std::string out;
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) out.push_back((char)(uint8_t)(word >> shift));
  return out;
}

TEST(ProcessFramesTest, EncodesCountTypeWordsAndTail) {
  Frame send;
  send.Type = FrameType::Send;
  // Every byte of a word differs, so a swapped byte order or a swapped word would show. The count
  // 24 is 4 bytes of type plus five words.
  for (uint32_t i = 0; i < 5; ++i) send.Words[i] = 0x01020304u * (i + 1);
  EXPECT_EQ(Bytes({24, 3, 0x01020304u, 0x02040608u, 0x0306090Cu, 0x04080C10u, 0x050A0F14u}), EncodeFrame(send));

  Frame query;
  query.Type = FrameType::Query;
  query.Words[1] = (uint32_t)QueryKind::Find;
  // The explicit length keeps both zero bytes; without it the string would end after "A".
  query.Tail = std::string("A\0B\0", 4);
  std::string bytes = EncodeFrame(query);
  EXPECT_EQ(Bytes({24, 5, 0, 5, 0, 0}) + std::string("A\0B\0", 4), bytes);

  Frame back;
  size_t used = 0;
  ASSERT_EQ(Decoded::Frame, DecodeFrame((const uint8_t*)bytes.data(), bytes.size(), &back, &used));
  EXPECT_EQ(bytes.size(), used);
  EXPECT_EQ(FrameType::Query, back.Type);
  EXPECT_EQ(5u, back.Words[1]);
  EXPECT_EQ(query.Tail, back.Tail);
}

TEST(ProcessFramesTest, JudgesAFrameFromItsHead) {
  struct Case {
    const char* Name;
    std::string Bytes;
    Decoded Result;
    size_t Used;
  } cases[] = {
      {"nothing", "", Decoded::NeedMore, 0},
      {"half a head", Bytes({16}), Decoded::NeedMore, 0},
      {"a hello", Bytes({16, 1, 7, 8, 1}), Decoded::Frame, 20},
      {"a hello and the next head", Bytes({16, 1, 7, 8, 1, 16}), Decoded::Frame, 20},
      {"a hello yet to come", Bytes({16, 1, 7}), Decoded::NeedMore, 0},
      {"type 0", Bytes({4, 0}), Decoded::Bad, 0},
      {"type 7", Bytes({4, 7}), Decoded::Bad, 0},
      {"a hello cut short", Bytes({12, 1, 7, 8}), Decoded::Bad, 0},
      {"a hello with a tail", Bytes({20, 1, 7, 8, 1, 0}), Decoded::Bad, 0},
      {"a count below the type", Bytes({0, 1}), Decoded::Bad, 0},
      {"a count of 4 GiB", Bytes({0xFFFFFFFFu, 6}), Decoded::Bad, 0},
      {"an answer at its tail limit", Bytes({20 + 65536, 6}), Decoded::NeedMore, 0},
      {"an answer past its tail limit", Bytes({20 + 65537, 6}), Decoded::Bad, 0},
      {"a query past its tail limit", Bytes({20 + 2049, 5}), Decoded::Bad, 0},
  };
  for (const Case& c : cases) {
    Frame frame;
    // The 99 shows that DecodeFrame sets the used count itself, to 0 when it needs more bytes or
    // finds the frame bad.
    size_t used = 99;
    EXPECT_EQ(c.Result, DecodeFrame((const uint8_t*)c.Bytes.data(), c.Bytes.size(), &frame, &used)) << c.Name;
    EXPECT_EQ(c.Used, used) << c.Name;
  }
}

}  // namespace
