// SmtpClient: one SMTP dialogue that hands one message to the server.
//
// The dialogue runs on the caller's thread over a blocking connection: the
// greeting, HELO (EHLO when a password is given, as servers accept AUTH
// only after EHLO; HELO again when EHLO is refused with a 5xx), AUTH PLAIN
// with the Base64 credentials when the password is not empty, MAIL FROM,
// RCPT TO, DATA, the composed message with its body dot-stuffed, the end of
// data and its reply, QUIT. Every reply is read whole (all lines of a
// multi-line reply). Texts that go into a command or a header line must not
// hold a CR or LF: such a dialogue is refused before anything is sent.
//
// The result is the session's code: 0, or kConnectFailed to kDataFailed. The
// credentials line is wiped after it was sent; neither it nor the password
// ever reaches the error text.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "MailReplies.h"
#include "platform/afxsock.h"

namespace postbox {

enum : int32_t {
  kSmtpSent = 0,
  kConnectFailed = 134217729,    // connection, greeting, HELO or AUTH
  kAuthRefused = 134217730,      // the failing step's text holds "535"
  kSenderRefused = 134217731,
  kRecipientRefused = 134217732,
  kDataFailed = 134217733,       // DATA, the attachment or the end of data
};

struct SmtpJob {
  std::string Server;
  std::string User;
  std::string Password;
  std::string Recipient;
  std::string HeloName;
  std::string Subject;
  std::string Body;
  std::string Attachment;  // a path; empty: none
};

// The pieces of the message before the attachment's bytes, in the order
// they are sent: the header lines and the body for a message without
// attachment; with one, everything up to the blank line that precedes the
// Base64 text. The file name is the path without its folders.
std::vector<std::string> MessageHead(const SmtpJob& job);
// What follows the head when there is an attachment: its Base64 lines and
// the closing delimiter.
std::string MessageTail(const std::string& fileBytes);
// The file name of an attachment path: the part after its last '\' or '/'.
std::string AttachmentName(const std::string& path);
// The body with a dot doubled at the start of every line.
std::string DotStuff(const std::string& body);
// The Base64 of the bytes with "\n" after every 76 characters.
std::string AttachmentBase64(const std::string& bytes);

class SmtpClient {
 public:
  enum : unsigned { kPort = 25 };
  enum : size_t { kReplyPiece = 1024 };

  SmtpClient();
  ~SmtpClient();
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  // Runs the dialogue; `sent` is called once the server has taken the
  // message (before QUIT).
  int32_t Send(const SmtpJob& job, const std::function<void()>& sent);

  const std::string& ErrorText() const { return error_; }
  void SetPort(unsigned port) { port_ = port; }
  void SetPause(unsigned milliseconds) { pause_ = milliseconds; }

 private:
  bool SendText(const std::string& text);
  // Reads a whole reply; true when its code is `expected`. An unexpected one
  // leaves its error text.
  bool Expect(int expected, SmtpReply& reply);
  bool Step(const std::string& command, int expected, SmtpReply& reply);
  bool Greet(const SmtpJob& job);
  bool Authenticate(const SmtpJob& job);
  void Quit();
  void Pause();

  std::string error_;                   // the text of the last unexpected reply
  std::vector<std::string> recipients_; // the recipients sent with RCPT TO
  CSocket socket_;
  LineReader reader_;
  unsigned port_ = kPort;
  unsigned pause_ = 400;
};

}  // namespace postbox
