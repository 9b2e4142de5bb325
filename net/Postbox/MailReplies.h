// Reading and scanning the replies of the mail servers.
//
// A reply arrives as a byte stream cut into receives at arbitrary places, so
// replies are read as lines: LineReader keeps the bytes after a line's end
// for the next line and asks for more until a line ends (LF, normally after
// a CR). A line longer than the caller's limit is "too long": it is dropped
// whole (its rest is skipped when it arrives) and the caller fails.
//
// The scans are those of the POP3 client's replies (the STAT counts, the
// size of LIST n), the assembler of a retrieved message (its lines up to the
// terminating "." line, stuffed dots removed), and the SMTP reply reader
// (every line of a multi-line reply, the code of its last line).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

namespace postbox {

class LineReader {
 public:
  // One receive of at most `size` bytes into `buffer`: their count, 0 at
  // the end of the stream, below 0 on failure.
  using Receive = std::function<int(char* buffer, int size)>;
  enum Result { kLine, kTooLong, kFailed };

  explicit LineReader(Receive receive) : receive_(std::move(receive)) {}

  // The next line with its line end. `limit` (0: none) is the most bytes the
  // line may take with its line end; `piece` the most bytes of one receive.
  Result ReadLine(std::string& line, size_t limit, size_t piece);
  // Forgets what was read ahead (a new connection).
  void Reset();
  // Bytes received and not yet taken by a line.
  const std::string& Pending() const { return pending_; }

 private:
  bool Fill(size_t piece);

  Receive receive_;
  std::string pending_;   // bytes after the last line taken
  bool skipping_ = false; // the rest of a too-long line is still to come
};

// The text in the OEM code page (CharToOemA), up to its first zero byte: the
// form in which every text goes to a server.
std::string OemText(const std::string& text);

// "-ERR" in any case at the start of a reply.
bool IsNegativeReply(const std::string& reply);
// "+OK" in any case at the start of a reply.
bool IsPositiveMarker(const std::string& reply);

// The size of a LIST n reply: -1 when it does not begin with "+OK";
// otherwise, after "+OK", the first blank or tab is passed over and every
// further one sets the size to the number that follows it (0 when none
// does); the last wins, and a reply without a further blank gives 0.
int32_t ScanListSize(const std::string& reply);
// The STAT counts: the number after the first blank or tab is the message
// count, the number after the next one the total size. Missing numbers are
// 0.
void ScanStatistics(const std::string& reply, int32_t& count, int32_t& size);
// The decimal number at the start of `text` (an optional sign, then digits,
// clamped to the int32 range); 0 when it starts with no digit.
int32_t LeadingNumber(const char* text, const char* end);

// Collects a retrieved message from the lines after the status line: every
// line up to the terminating "." line, each with its line end, a leading
// stuffed dot removed.
class MessageAssembler {
 public:
  explicit MessageAssembler(size_t reserve = 0) { text_.reserve(reserve); }
  // Takes one line (with its line end); true once the terminating line came.
  bool AddLine(const std::string& line);
  bool Complete() const { return complete_; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  bool complete_ = false;
};

// An SMTP reply: every line of it ("250-..." lines up to the "250 ..." one)
// and the code, the number of the first three characters of its last line
// (0 when they are no number).
struct SmtpReply {
  std::string Text;
  int Code = 0;
};
// Adds a line to the reply; true when it was the last one (the fourth
// character is no '-').
bool AddSmtpLine(SmtpReply& reply, const std::string& line);
// The error text an unexpected reply leaves (the table of known codes
// searched in order, then 535, then the reply itself).
std::string SmtpErrorText(const std::string& reply);

}  // namespace postbox
