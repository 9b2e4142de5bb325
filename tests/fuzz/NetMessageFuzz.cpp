// libFuzzer entry point for the staged receive of NetMessages: the input's
// first byte seeds how the rest is cut into receives, the rest is what a
// peer sent. Read in one piece and read in random pieces, the stream must
// give the same messages and end in the same way; no stage may read past
// what it asked for or reserve more than the block limit, and a complete
// message is rebuilt as the connector would.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "NetReceive.h"
#include "QuietEngine.h"

namespace {

const uint32_t kLimit = 4096;

class PieceSource : public NetByteSource {
 public:
  PieceSource(const uint8_t* data, size_t size, uint32_t seed) : data_(data), size_(size), seed_(seed) {}
  int32_t Receive(uint8_t* into, int32_t n, int*) override {
    if (n <= 0) abort();
    int32_t piece = n;
    if (seed_) {
      seed_ = seed_ * 1103515245u + 12345u;
      piece = 1 + (int32_t)((seed_ >> 16) % 9);
    }
    int32_t give = piece < n ? piece : n;
    if ((size_t)give > size_ - at_) give = (int32_t)(size_ - at_);
    memcpy(into, data_ + at_, (size_t)give);
    at_ += (size_t)give;
    return give;
  }
  bool Exhausted() const { return at_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint32_t seed_;
};

struct Reading {
  std::vector<std::string> Messages;  // command word and block of each
  NetRead End = NetRead::Incomplete;
};

Reading ReadAll(const uint8_t* data, size_t size, uint32_t seed) {
  Reading reading;
  PieceSource source(data, size, seed);
  sDataList* queue = nullptr;
  for (;;) {
    sDataList* message = nullptr;
    int error = 0;
    NetRead read = AdvanceNetRead(&queue, source, kLimit, &message, &error);
    if (read == NetRead::Complete) {
      if (!message || message->value.GetLen() > (int32_t)kLimit) abort();
      std::string bytes((const char*)&message->command, 4);
      bytes.append(message->value.GetData(), (size_t)message->value.GetLen());
      reading.Messages.push_back(bytes);
      uint32_t command = message->command;
      Variable value;
      NetMessage::Rebuild(&command, message->value, value);
      QuietEngine::Clear();
      NetMessage::DropHead(&queue);
      continue;
    }
    if (read != NetRead::Incomplete || source.Exhausted()) {
      reading.End = read;
      break;
    }
  }
  NetMessage::DropAll(&queue);
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLargestInput) return 0;
  const uint32_t seed = 1u + data[0];
  Reading whole = ReadAll(data + 1, size - 1, 0);
  Reading pieces = ReadAll(data + 1, size - 1, seed);
  if (whole.Messages != pieces.Messages || whole.End != pieces.End) abort();
  return 0;
}
