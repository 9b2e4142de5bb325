#include "SmtpClient.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "MailCoders.h"
#include "platform/winoem.h"

namespace postbox {

namespace {

const char kDelimiter[] = "------------Postboxer";

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

void Wipe(std::string& text) {
  volatile char* at = text.empty() ? nullptr : &text[0];
  for (size_t i = 0; i < text.size(); ++i) at[i] = 0;
  text.clear();
}

bool ReadFile(const std::string& path, std::string& bytes) {
  FILE* file = fopen(ZkNativePath(OemText(path).c_str()).c_str(), "rb");
  if (!file) return false;
  char buffer[8192];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

}  // namespace

std::string DotStuff(const std::string& body) {
  std::string out;
  out.reserve(body.size() + 16);
  bool lineStart = true;
  for (char c : body) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

std::string AttachmentBase64(const std::string& bytes) {
  // Whole bytes, zeros included: the file is encoded in groups of three
  // bytes, not as a text.
  std::string out;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t groups = 0;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    size_t n = bytes.size() - at < 3 ? bytes.size() - at : 3;
    unsigned char group[3] = {0, 0, 0};
    memcpy(group, data + at, n);
    // Each group is coded alone: a zero byte inside it must not end it.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned v = (group[0] << 16) | (group[1] << 8) | group[2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[v & 63] : '=';
    if (++groups % 19 == 0) out += '\n';
  }
  return out;
}

std::string AttachmentName(const std::string& path) {
  std::string name = path;
  PathStripPathA(&name[0]);
  name.resize(strlen(name.c_str()));
  return name;
}

std::vector<std::string> MessageHead(const SmtpJob& job) {
  std::vector<std::string> pieces = {
      "X-Mailer: Zelk Mailer v0.1\r\n",
      "To:" + OemText(job.Recipient) + "\r\n",
      "SUBJECT:" + OemText(job.Subject) + "\r\n",
  };
  std::string body = DotStuff(OemText(job.Body)) + "\r\n";
  if (job.Attachment.empty()) {
    pieces.push_back("\n");
    pieces.push_back(body);
    return pieces;
  }
  std::string name = OemText(AttachmentName(job.Attachment));
  pieces.push_back("Content-Type: multipart/mixed; boundary=\"----------Postboxer\"");
  pieces.push_back("\n\n");
  pieces.push_back(std::string(kDelimiter) + "\n");
  pieces.push_back("Content-Type: text/plain;\n\n");
  pieces.push_back(body);
  pieces.push_back("\n");
  pieces.push_back("\n");
  pieces.push_back(std::string(kDelimiter) + "\n");
  pieces.push_back("Content-Type: application/octet-stream; name=\"" + name + "\"\n");
  pieces.push_back("Content-Transfer-Encoding: base64 ");
  pieces.push_back("\n");
  pieces.push_back("Content-Disposition: attachment; filename=\"" + name + "\"\n");
  pieces.push_back("\n");
  return pieces;
}

std::string MessageTail(const std::string& fileBytes) {
  return AttachmentBase64(fileBytes) + "\n" + kDelimiter + "--";
}

SmtpClient::SmtpClient() : reader_([this](char* buffer, int size) { return socket_.Receive(buffer, size); }) {
  socket_.Create();
}

SmtpClient::~SmtpClient() { socket_.Close(); }

void SmtpClient::Pause() {
  if (pause_) Sleep(pause_);
}

bool SmtpClient::SendText(const std::string& text) {
  return socket_.Send(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

bool SmtpClient::Expect(int expected, SmtpReply& reply) {
  reply = SmtpReply();
  std::string line;
  for (;;) {
    // A line longer than one piece is still read whole; only the reply's
    // code and texts matter.
    if (reader_.ReadLine(line, 0, kReplyPiece) != LineReader::kLine) {
      reply.Code = 0;
      error_ = SmtpErrorText(reply.Text);
      return false;
    }
    if (AddSmtpLine(reply, line)) break;
  }
  if (reply.Code == expected) return true;
  error_ = SmtpErrorText(reply.Text);
  return false;
}

bool SmtpClient::Step(const std::string& command, int expected, SmtpReply& reply) {
  if (!SendText(command)) {
    error_.clear();
    return false;
  }
  return Expect(expected, reply);
}

bool SmtpClient::Greet(const SmtpJob& job) {
  SmtpReply reply;
  if (!socket_.IsOpen() || !socket_.Connect(job.Server.c_str(), port_)) {
    error_ = "Server cannot be connected";
    return false;
  }
  if (!Expect(220, reply)) return false;
  std::string name = OemText(job.HeloName);
  if (!job.Password.empty()) {
    // AUTH is only offered after EHLO; a server that does not know EHLO
    // refuses it with a 5xx and is greeted with HELO instead.
    if (Step("EHLO " + name + "\r\n", 250, reply)) {
      Pause();
      return true;
    }
    if (reply.Code < 500 || reply.Code > 599) return false;
  }
  if (!Step("HELO " + name + "\r\n", 250, reply)) return false;
  Pause();
  return true;
}

bool SmtpClient::Authenticate(const SmtpJob& job) {
  SmtpReply reply;
  if (!Step("AUTH PLAIN\r\n", 334, reply)) return false;
  Pause();
  // The credentials of RFC 4616 with an empty authorisation identity.
  std::string credentials;
  credentials.reserve(job.User.size() + job.Password.size() + 2);
  credentials += '\0';
  credentials += OemText(job.User);
  credentials += '\0';
  credentials += job.Password;
  CharToOemA(credentials.c_str() + job.User.size() + 2, &credentials[job.User.size() + 2]);
  std::string line;
  line.reserve((credentials.size() + 2) / 3 * 4 + 2);
  line = AttachmentBase64(credentials);
  line += "\r\n";
  Wipe(credentials);
  bool sent = SendText(line);
  Wipe(line);
  Pause();
  if (!sent) {
    error_.clear();
    return false;
  }
  return Expect(235, reply);
}

void SmtpClient::Quit() {
  SmtpReply reply;
  Step("QUIT\r\n", 221, reply);
}

int32_t SmtpClient::Send(const SmtpJob& job, const std::function<void()>& sent) {
  // A line break in a text that goes into a command or a header line would
  // start a command or a header of its own: refused before anything is sent.
  if (HasLineBreak(job.HeloName)) return kConnectFailed;
  if (HasLineBreak(job.User)) return kSenderRefused;
  if (HasLineBreak(job.Recipient)) return kRecipientRefused;
  if (HasLineBreak(job.Subject) || HasLineBreak(AttachmentName(job.Attachment))) return kDataFailed;

  // The attachment is read before the dialogue starts: a file that cannot be
  // read fails the data step without a message begun on the server (which
  // would otherwise take the QUIT as a line of the message and never
  // answer it).
  std::string bytes;
  if (!job.Attachment.empty() && !ReadFile(job.Attachment, bytes)) return kDataFailed;

  if (!Greet(job) || (!job.Password.empty() && !Authenticate(job)))
    return error_.find("535") != std::string::npos ? kAuthRefused : kConnectFailed;

  SmtpReply reply;
  if (!Step("MAIL FROM:<" + OemText(job.User) + ">\r\n", 250, reply)) {
    Quit();
    return kSenderRefused;
  }
  recipients_.push_back(job.Recipient);
  if (!Step("RCPT TO:<" + OemText(job.Recipient) + ">\r\n", 250, reply)) {
    Quit();
    return kRecipientRefused;
  }
  if (!Step("DATA\r\n", 354, reply)) {
    Quit();
    return kDataFailed;
  }
  for (const std::string& piece : MessageHead(job))
    if (!SendText(piece)) return kDataFailed;
  if (!job.Attachment.empty() && !SendText(MessageTail(bytes))) return kDataFailed;
  // The message counts as handed over only once the server has taken it.
  if (!Step("\r\n.\r\n", 250, reply)) {
    Quit();
    return kDataFailed;
  }
  if (sent) sent();
  Quit();
  return kSmtpSent;
}

}  // namespace postbox
