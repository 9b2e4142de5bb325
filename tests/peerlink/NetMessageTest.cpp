// NetMessages on a TCP link: header sizes by magic, the staged receive
// resuming at any split, the block limit that refuses a 4 GiB header before
// anything is reserved, and two messages of one segment over a real socket
// with the platform's FD_READ re-enabling.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include <windows.h>

#include "NetMessage.h"
#include "NetReceive.h"
#include "PeerlinkTestSupport.h"
#include "platform/winsock.h"

namespace {

using NetMessageTest = PeerlinkTest;

// Hands out the bytes in pieces of the given sizes (the last size repeats).
class SplitSource : public NetByteSource {
 public:
  SplitSource(std::string bytes, std::vector<int32_t> pieces) : bytes_(std::move(bytes)), pieces_(std::move(pieces)) {}
  int32_t Receive(uint8_t* into, int32_t n, int*) override {
    int32_t piece = pieces_[next_ < pieces_.size() ? next_ : pieces_.size() - 1];
    next_++;
    int32_t give = std::min<int32_t>({n, piece, (int32_t)(bytes_.size() - at_)});
    memcpy(into, bytes_.data() + at_, give);
    at_ += give;
    return give;
  }
  size_t Left() const { return bytes_.size() - at_; }

 private:
  std::string bytes_;
  std::vector<int32_t> pieces_;
  size_t next_ = 0;
  size_t at_ = 0;
};

std::string Word(uint32_t w) { return std::string{(char)w, (char)(w >> 8), (char)(w >> 16), (char)(w >> 24)}; }

// The bytes of the message that NetMessage::Queue makes for the value.
std::string Framed(uint32_t command, Variable& value) {
  sDataList* queue = nullptr;
  EXPECT_TRUE(NetMessage::Queue(&queue, command, value));
  std::string bytes(queue->value.GetData(), queue->value.GetLen());
  NetMessage::DropAll(&queue);
  return bytes;
}

// Receives one message from the source, calling Advance until it ends.
NetRead ReceiveOne(NetByteSource& source, uint32_t limit, uint32_t* command, Variable* block, int* calls) {
  sDataList* queue = nullptr;
  sDataList* message = nullptr;
  int error = 0;
  NetRead read = NetRead::Incomplete;
  for (*calls = 0; read == NetRead::Incomplete && *calls < 100000; ++*calls)
    read = AdvanceNetRead(&queue, source, limit, &message, &error);
  if (read == NetRead::Complete) {
    EXPECT_EQ(message, queue);
    *command = message->command;
    block->Move(message->value);
  }
  NetMessage::DropAll(&queue);
  return read;
}

TEST(NetMessageHeader, SizeOfTheHeaderFollowsTheMagic) {
  struct Case {
    const char* First;
    int32_t Header;
  } cases[] = {
      {"ZS21\x06\x00", 6}, {"ZKZ2ab", 12}, {"ZKZ20a", 12}, {"ZKS20a", 9}, {"ZS22ab", 8},
      {"ZS23ab", 0},       {"ZKS21a", 0},  {"zs21ab", 0},  {"\0\0\0\0\0\0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Header, NetMessage::HeaderBytes((const uint8_t*)c.First, 6)) << c.First;
  // Five bytes are not enough to tell.
  EXPECT_EQ(0, NetMessage::HeaderBytes((const uint8_t*)"ZS21\x06", 5));
}

TEST(NetMessageHeader, AnnouncedSizesBeyondTheLimitOrBelowTheHeaderAreRefused) {
  struct Case {
    std::string Header;
    uint32_t Limit;
    int64_t Size;
  } cases[] = {
      {std::string("ZS22") + Word(0xFFFFFFFFu), NetMessage::DEFAULT_BLOCK_LIMIT, -1},  // 4 GiB
      {std::string("ZKZ2") + Word(1) + Word(0xFFFFFFF0u), NetMessage::DEFAULT_BLOCK_LIMIT, -1},
      {std::string("ZKS20") + Word(1000), 1000, 1000},
      {std::string("ZKS20") + Word(1001), 1000, -1},
      {std::string("ZS21\x03\x00", 6), 1000, -1},  // shorter than its header
      {std::string("ZS21\xff\xff", 6), 1000, -1},  // negative
      {std::string("ZS21\x06\x00", 6), 1000, 6},
      {std::string("ZS22") + Word(7), 1000, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Size, NetMessage::BlockSize((const uint8_t*)c.Header.data(), (int32_t)c.Header.size(), c.Limit))
        << c.Header.substr(0, 5);
}

TEST_F(NetMessageTest, ValuesSurviveEverySplitOfTheirMessage) {
  Variable text;
  text = "a text that goes over the link";
  Variable number;
  number = 1234567;
  Variable packed;
  Variable longText;
  longText = std::string(400, 'z').c_str();
  ASSERT_TRUE(longText.LZWComp(packed));
  const std::string packedBytes(packed.GetData(), packed.GetLen());
  // An older serialized form is refused on the wire: it travels as a String.
  Variable older;
  older = "ZKSER and what an older writer put behind it";
  ASSERT_TRUE(older.IsSerialized());
  struct Case {
    const char* What;
    Variable* Value;
    bool MovesAsItIs;  // packed or serialized already: no bit 31
  } cases[] = {
      {"text", &text, false}, {"number", &number, false}, {"packed text", &packed, true}, {"older form", &older, false}};
  for (const Case& c : cases) {
    Variable original;
    original = *c.Value;
    const std::string bytes = Framed(505, *c.Value);
    const uint32_t word = (uint8_t)bytes[0] | (uint8_t)bytes[1] << 8 | (uint8_t)bytes[2] << 16 | (uint32_t)(uint8_t)bytes[3] << 24;
    EXPECT_EQ(c.MovesAsItIs ? 505u : (505u | NetMessage::SERIALIZED_BY_NET), word) << c.What;
    // A packed value moves into the message: the caller's is left empty.
    EXPECT_EQ(c.MovesAsItIs, c.Value->GetType() == ZV_EMPTY) << c.What;
    for (std::vector<int32_t> pieces : {std::vector<int32_t>{1}, {3, 1, 7}, {100000}, {5, 2}}) {
      SplitSource source(bytes, pieces);
      uint32_t command = 0;
      Variable block;
      int calls = 0;
      ASSERT_EQ(NetRead::Complete, ReceiveOne(source, NetMessage::DEFAULT_BLOCK_LIMIT, &command, &block, &calls))
          << c.What << " in pieces of " << pieces[0];
      EXPECT_EQ(0u, source.Left()) << c.What;
      if (pieces == std::vector<int32_t>{1}) {
        EXPECT_GE(calls, (int)bytes.size() / 2) << c.What;
      }
      Variable value;
      ASSERT_EQ(1, NetMessage::Rebuild(&command, block, value)) << c.What;
      EXPECT_EQ(505u, command) << c.What;
      if (c.MovesAsItIs) {
        EXPECT_EQ(packedBytes, std::string(value.GetData(), value.GetLen())) << c.What;
      } else {
        EXPECT_TRUE(value.Equal(original)) << c.What;
      }
    }
  }
  EXPECT_EQ(P->Err, "");
}

TEST_F(NetMessageTest, RefusedBlocksStopTheirMessage) {
  struct Case {
    const char* What;
    std::string Bytes;
    NetRead Expected;
  } cases[] = {
      {"bad magic", Word(507) + "ABCDEFGHIJKL", NetRead::BadMagic},
      {"announcing 4 GiB", Word(507) + "ZS22" + Word(0xFFFFFFFFu) + "data", NetRead::TooLarge},
      {"beyond the limit", Word(507) + "ZKS20" + Word(5000) + std::string(100, 'x'), NetRead::TooLarge},
  };
  for (const Case& c : cases) {
    SplitSource source(c.Bytes, {1});
    uint32_t command;
    Variable block;
    int calls;
    EXPECT_EQ(c.Expected, ReceiveOne(source, 4096, &command, &block, &calls)) << c.What;
    // Nothing past the header was read.
    EXPECT_GT(source.Left(), 0u) << c.What;
  }
}

// A peer that stops in the middle of a block leaves an incomplete message
// (its FD_CLOSE then ends the link): nothing is handed on half-filled.
TEST_F(NetMessageTest, MessageCutMidBlockStaysIncomplete) {
  Variable value;
  value = std::string(200, 'c').c_str();
  const std::string bytes = Framed(507, value);
  SplitSource source(bytes.substr(0, bytes.size() / 2), {7});
  uint32_t command;
  Variable block;
  int calls;
  EXPECT_EQ(NetRead::Incomplete, ReceiveOne(source, 4096, &command, &block, &calls));
  EXPECT_EQ(0u, source.Left());
}

TEST_F(NetMessageTest, FailedReceiveCarriesItsCode) {
  class Failing : public NetByteSource {
   public:
    int32_t Receive(uint8_t*, int32_t, int* error) override {
      *error = WSAECONNRESET;
      return -1;
    }
  } source;
  sDataList* queue = nullptr;
  sDataList* message = nullptr;
  int error = 0;
  EXPECT_EQ(NetRead::Failed, AdvanceNetRead(&queue, source, 4096, &message, &error));
  EXPECT_EQ(WSAECONNRESET, error);
  EXPECT_EQ(nullptr, message);
  NetMessage::DropAll(&queue);
}

// Two messages in one segment: the first completes, and the receive leaves
// data behind, so the platform posts FD_READ again for the second.
TEST_F(NetMessageTest, TwoMessagesOfOneSegmentBothArrive) {
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(0x0101, &data));
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "NETMESSAGETEST";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "NETMESSAGETEST", "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
  ASSERT_NE(0u, window);
  int pair[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  const SOCKET receiver = (SOCKET)pair[1];
  ASSERT_EQ(0, WSAAsyncSelect(receiver, window, 0x785, FD_READ));
  Variable first, second;
  first = "first";
  second = 2;
  const std::string segment = Framed(507, first) + Framed(513, second);
  ASSERT_EQ((int)segment.size(), send((SOCKET)pair[0], segment.data(), segment.size(), 0));

  NetSocketSource source(receiver);
  sDataList* queue = nullptr;
  std::vector<uint32_t> commands;
  DWORD start = GetTickCount();
  while (commands.size() < 2 && GetTickCount() - start < 3000) {
    MSG msg;
    if (!PeekMessageA(&msg, window, 0x785, 0x785, PM_REMOVE)) {
      Sleep(2);
      continue;
    }
    ASSERT_EQ(FD_READ, WSAGETSELECTEVENT(msg.lParam));
    // One FD_READ, one step: here the bytes are all there, so it completes.
    sDataList* message = nullptr;
    int error = 0;
    ASSERT_EQ(NetRead::Complete, AdvanceNetRead(&queue, source, 4096, &message, &error));
    commands.push_back(message->command & NetMessage::COMMAND_MASK);
    NetMessage::DropHead(&queue);
  }
  EXPECT_EQ((std::vector<uint32_t>{507, 513}), commands);
  NetMessage::DropAll(&queue);
  closesocket(receiver);
  close(pair[0]);
  DestroyWindow(window);
  WSACleanup();
}

}  // namespace
