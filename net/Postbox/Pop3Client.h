// Pop3Client: the POP3 side of a mail session.
//
// One blocking connection to the server, opened by Connect (greeting, USER,
// PASS) and closed by Quit or by the client's end. Every operation sends one
// command and reads its reply line by line through a LineReader, so a reply
// split over several segments reads the same as a whole one; a reply longer
// than the operation's buffer (512 or 128 bytes with its CR LF) shows the box
// "error, buffer is too small" and fails. A retrieved message is every line
// up to the terminating "." line with stuffed dots removed.
//
// The client keeps the last error text (never cleared by a success), the
// last message text and the counts of the last STAT. The password is only
// ever sent in the PASS command; no text the client keeps holds it.
#pragma once

#include <stdint.h>

#include <string>

#include "MailReplies.h"
#include "platform/afxsock.h"

namespace postbox {

class Pop3Client {
 public:
  enum : unsigned { kPort = 110 };
  enum : size_t { kLongReply = 512, kShortReply = 128, kRetrievePiece = 1500 };

  Pop3Client();
  ~Pop3Client();
  Pop3Client(const Pop3Client&) = delete;
  Pop3Client& operator=(const Pop3Client&) = delete;

  bool Connect(const std::string& server, const std::string& user, const std::string& password);
  bool Quit();
  bool Noop();
  bool Statistics();
  // The size of message n; -1 for a negative reply, 0 for a reply without a
  // size or one that did not fit (or a failed receive).
  int32_t MessageSize(int32_t n);
  bool Retrieve(int32_t n);
  bool Delete(int32_t n);

  const std::string& ErrorText() const { return error_; }
  const std::string& MessageText() const { return message_; }
  int32_t MessageCount() const { return count_; }
  int32_t TotalSize() const { return total_; }

  // The server's port (110) and the pause before a retrieval's first
  // receive (1000 ms), for tests against a peer of their own.
  void SetPort(unsigned port) { port_ = port; }
  void SetRetrievePause(unsigned milliseconds) { retrievePause_ = milliseconds; }

 private:
  enum class Reply { kPositive, kNegative, kFailed, kTooLong };
  bool SendText(const std::string& text);
  // Reads one reply line into `line`; kFailed after a failed receive,
  // kTooLong for a reply that did not fit (after showing the box).
  Reply Read(std::string& line, size_t limit);
  Reply Command(const std::string& command, std::string& line, size_t limit);

  CSocket socket_;
  LineReader reader_;
  std::string error_;    // the last error description
  std::string message_;  // the text of the last message retrieved
  int32_t total_ = 0;    // second number of the last STAT reply
  int32_t count_ = 0;    // first number of the last STAT reply
  unsigned port_ = kPort;
  unsigned retrievePause_ = 1000;
};

// The box a reply too long for its buffer shows.
void ShowBufferTooSmall();

}  // namespace postbox
