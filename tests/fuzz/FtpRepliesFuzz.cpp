// libFuzzer entry point for what the FTP client reads from a server. The
// first byte chooses how the rest is cut into pieces for the reply reader
// and which listing form it is read as; every reply is also read as the
// passive addresses and the directory of PWD, and the listing's names are
// matched against a mask taken from the input. No reply may hold a line
// end other than its joins, no entry may have an empty name or a line end.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>

#include "inet/FtpReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const unsigned choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  zk::FtpReplyReader reader;
  const size_t piece = (choice & 15) + 1;
  for (size_t at = 0; at < text.size(); at += piece) {
    reader.Feed(text.data() + at, std::min(piece, text.size() - at));
    zk::FtpReply reply;
    while (reader.Next(reply)) {
      if (reply.Code < 100 || reply.Code > 599 || reply.Text.find('\r') != std::string::npos) std::abort();
      uint32_t address = 0;
      uint16_t port = 0;
      if (zk::ParsePassiveReply(reply.Text, address, port) && port == 0) std::abort();
      if (zk::ParseExtendedPassiveReply(reply.Text, port) && port == 0) std::abort();
      std::string directory;
      if (zk::ParseDirectoryReply(reply.Text, directory) && directory.empty()) std::abort();
    }
  }

  const size_t cut = text.find('\n');
  const std::string mask = cut == std::string::npos ? std::string("*") : text.substr(0, std::min<size_t>(cut, 64));
  for (const ZkFtpEntry& entry : zk::ParseListing(text, (choice & 16) != 0, 2026)) {
    if (entry.Name.empty() || entry.Name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
    zk::MaskMatches(mask, entry.Name);
  }
  return 0;
}
