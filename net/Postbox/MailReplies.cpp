/*
 * Cuts a received byte stream into lines and picks codes, numbers and message text out of them.
 * LineReader pulls bytes through its callback into a buffer that lives on between calls, so bytes
 * after one line's end begin the next line. The scanning functions keep no state and work on a
 * line already read. MessageAssembler and AddSmtpLine are fed one line per call and report when
 * the last one has come.
 */
#include "MailReplies.h"

#include <limits.h>
#include <string.h>
#include <strings.h>

#include "platform/winoem.h"

namespace postbox {

// Makes one receive of at most 4096 bytes, however large the piece. End of stream and failure both
// give false and leave pending_ unchanged.
bool LineReader::Fill(size_t piece) {
  char buffer[4096];
  int size = static_cast<int>(piece < sizeof buffer ? piece : sizeof buffer);
  int got = receive_(buffer, size);
  if (got <= 0) return false;
  pending_.append(buffer, static_cast<size_t>(got));
  return true;
}

// Looks in pending_ first and receives only when no whole line is there. The line is filled only
// for kLine; after kFailed the bytes of an unfinished line stay in pending_.
LineReader::Result LineReader::ReadLine(std::string& line, size_t limit, size_t piece) {
  line.clear();
  if (piece == 0) piece = 1;
  for (;;) {
    if (skipping_) {
      size_t end = pending_.find('\n');
      if (end == std::string::npos) {
        // Without an LF all these bytes still belong to the dropped line.
        pending_.clear();
        if (!Fill(piece)) return kFailed;
        continue;
      }
      pending_.erase(0, end + 1);
      skipping_ = false;
    }
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      // The LF counts towards the limit: with 512, an LF at index 511 still fits and one at index
      // 512 does not. The long line is already here in full, so skipping_ is not needed.
      if (limit && end + 1 > limit) {
        pending_.erase(0, end + 1);
        return kTooLong;
      }
      line.assign(pending_, 0, end + 1);
      pending_.erase(0, end + 1);
      return kLine;
    }
    // With limit bytes and no LF among them, the line needs at least one byte more.
    if (limit && pending_.size() >= limit) {
      // The line cannot fit any more; its rest is dropped as it arrives.
      pending_.clear();
      skipping_ = true;
      return kTooLong;
    }
    if (!Fill(piece)) return kFailed;
  }
}

void LineReader::Reset() {
  pending_.clear();
  // Otherwise the first line of a new connection would be dropped as the rest of an old one.
  skipping_ = false;
}

std::string OemText(const std::string& text) {
  std::string converted(text.c_str());
  if (!converted.empty()) CharToOemA(converted.c_str(), &converted[0]);
  return converted;
}

bool IsNegativeReply(const std::string& reply) { return reply.size() >= 4 && strncasecmp(reply.c_str(), "-ERR", 4) == 0; }

bool IsPositiveMarker(const std::string& reply) { return reply.size() >= 3 && strncasecmp(reply.c_str(), "+OK", 3) == 0; }

int32_t LeadingNumber(const char* text, const char* end) {
  bool negative = false;
  // The sign is consumed even when no digit follows, so "-" gives 0.
  if (text < end && (*text == '+' || *text == '-')) negative = *text++ == '-';
  int64_t value = 0;
  for (; text < end && *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Holding the value one above INT32_MAX keeps long digit runs from overflowing the 64 bits and
    // still lets "-2147483648" come out exactly.
    if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// In "+OK 2 120" the blank before 2 is passed over and the one before 120 sets the size to 120.
int32_t ScanListSize(const std::string& reply) {
  if (!IsPositiveMarker(reply)) return -1;
  const char* at = reply.c_str() + 3;
  const char* end = reply.c_str() + reply.size();
  int32_t size = 0;
  bool first = true;
  for (; at < end; ++at) {
    if (!IsBlank(*at)) continue;
    if (first) {
      first = false;
      continue;
    }
    size = LeadingNumber(at + 1, end);
  }
  return size;
}

void ScanStatistics(const std::string& reply, int32_t& count, int32_t& size) {
  count = 0;
  size = 0;
  const char* at = reply.c_str();
  const char* end = at + reply.size();
  int found = 0;
  // Stops after two blanks, so "+OK 3 640" gives 3 and 640 and later words change nothing.
  for (; at < end && found < 2; ++at) {
    if (!IsBlank(*at)) continue;
    (found++ == 0 ? count : size) = LeadingNumber(at + 1, end);
  }
}

bool MessageAssembler::AddLine(const std::string& line) {
  if (complete_) return true;
  // Must come before the dot removal below, which would turn the terminating line into an empty
  // one. A stuffed line such as "..a" does not match and is stored as ".a".
  if (line == ".\r\n" || line == ".\n") {
    complete_ = true;
    return true;
  }
  if (!line.empty() && line[0] == '.')
    text_.append(line, 1, std::string::npos);
  else
    text_ += line;
  return false;
}

bool AddSmtpLine(SmtpReply& reply, const std::string& line) {
  reply.Text += line;
  // Worked out anew for each line, so the code of the last line is the one that stays.
  reply.Code = 0;
  if (line.size() >= 3 && line[0] >= '0' && line[0] <= '9' && line[1] >= '0' && line[1] <= '9' && line[2] >= '0' &&
      line[2] <= '9')
    reply.Code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  return !(line.size() >= 4 && line[3] == '-');
}

std::string SmtpErrorText(const std::string& reply) {
  struct Known {
    const char* Code;
    const char* Text;
  };
  static const Known kKnown[] = {
      {"211", "211 System status or system help reply"},
      {"214", "214 Help Message"},
      {"220", "220 Service is ready"},
      {"221", "221 Service closing transmission channel"},
      {"250", "250 Requested mail action okay, completed"},
      {"251", "251 User not local: will forward to forward path"},
      {"354", "354 Start mail input; end with <CRLF>.<CRLF>"},
      {"500", "500 Syntax Error"},
      {"504", "504 Unrecognized Authentification type"},
      {"235", "235 Authentification Successful"},
  };
  // A code counts wherever it stands in the reply, and the order of the table, not the position in
  // the text, decides between several.
  for (const Known& known : kKnown)
    if (reply.find(known.Code) != std::string::npos) return known.Text;
  if (reply.find("535") != std::string::npos) return "535 Authentification Failed";
  return reply;
}

}  // namespace postbox
