// libFuzzer entry point for what the mail extension reads from outside: the
// two decoders of script texts and the readers of server replies. The first
// byte of an input chooses the reader, the second (where it matters) the
// size of the pieces in which the rest arrives:
//   0 Base64Decode    2 the POP3 reply scans (LIST size, STAT counts)
//   1 UUDecode        3 a retrieved message (lines up to the "." line)
//                     4 an SMTP reply (every line of a multi-line reply)
// No reader may crash, hang or read outside the input. Decoded bytes must
// code back to themselves; a reply must read the same whether it comes whole
// or in pieces.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "MailCoders.h"
#include "MailReplies.h"

namespace {

using postbox::LineReader;

// A receive that hands out `data` in pieces of at most `piece` bytes.
struct Pieces {
  const uint8_t* Data;
  size_t Size;
  size_t Piece;
  size_t At = 0;
  int operator()(char* buffer, int size) {
    size_t n = Size - At;
    if (n > Piece) n = Piece;
    if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(Data[At + i]);
    At += n;
    return static_cast<int>(n);
  }
};

void CheckCoded(const std::string& decoded, std::string (*encode)(const std::string&),
                std::string (*decode)(const std::string&)) {
  if (decoded.find('\0') != std::string::npos) abort();
  if (decode(encode(decoded)) != decoded) abort();
}

std::string Encode64(const std::string& t) { return postbox::Base64Encode(t); }
std::string Decode64(const std::string& t) { return postbox::Base64Decode(t); }
std::string EncodeUU(const std::string& t) { return postbox::UUEncode(t); }
std::string DecodeUU(const std::string& t) { return postbox::UUDecode(t); }

// The message assembled from the lines, and whether it was complete.
std::string Message(const uint8_t* data, size_t size, size_t piece, bool& complete) {
  Pieces source{data, size, piece};
  LineReader reader(source);
  postbox::MessageAssembler message;
  std::string line;
  while (!message.Complete() && reader.ReadLine(line, 0, 1500) == LineReader::kLine) message.AddLine(line);
  complete = message.Complete();
  return message.Text();
}

std::string Reply(const uint8_t* data, size_t size, size_t piece, int& code) {
  Pieces source{data, size, piece};
  LineReader reader(source);
  postbox::SmtpReply reply;
  std::string line;
  while (reader.ReadLine(line, 0, 1024) == LineReader::kLine)
    if (postbox::AddSmtpLine(reply, line)) break;
  code = reply.Code;
  return reply.Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0] % 5;
  const size_t piece = 1 + data[1] % 16;
  data += 2;
  size -= 2;
  switch (choice) {
    case 0:
      CheckCoded(postbox::Base64Decode(data, size), Encode64, Decode64);
      break;
    case 1:
      CheckCoded(postbox::UUDecode(data, size), EncodeUU, DecodeUU);
      break;
    case 2: {
      const std::string reply(reinterpret_cast<const char*>(data), size);
      int32_t count, total;
      postbox::ScanStatistics(reply, count, total);
      int32_t listed = postbox::ScanListSize(reply);
      if (listed < -1 && postbox::IsPositiveMarker(reply) && reply.find('-') == std::string::npos) abort();
      break;
    }
    case 3: {
      bool wholeComplete, piecesComplete;
      std::string whole = Message(data, size, size ? size : 1, wholeComplete);
      std::string pieces = Message(data, size, piece, piecesComplete);
      if (whole != pieces || wholeComplete != piecesComplete) abort();
      break;
    }
    case 4: {
      int wholeCode, piecesCode;
      std::string whole = Reply(data, size, size ? size : 1, wholeCode);
      std::string pieces = Reply(data, size, piece, piecesCode);
      if (whole != pieces || wholeCode != piecesCode) abort();
      break;
    }
  }
  return 0;
}
