/*
 * Runs a POP3 session over one blocking socket: it sends a command, reads the reply line and sorts
 * it into positive, negative, failed or too long. Most operations go through Command, while
 * MessageSize and Retrieve use the line reader directly. The reader draws on the socket and may
 * hold bytes read ahead, so Connect and Quit reset it along with the connection. Connect has to
 * succeed before the other operations have a server to talk to.
 */
#include "Pop3Client.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "platform/winoem.h"

namespace postbox {

namespace {

// Most bytes a retrieval reserves ahead, whatever size the server claims.
const size_t kMostReserved = 16u << 20;

// The format must hold exactly one %d. The longest command built here, "RETR -2147483648" with CR
// LF, takes 18 of the 64 characters.
std::string Numbered(const char* format, int32_t n) {
  char command[64];
  snprintf(command, sizeof command, format, static_cast<int>(n));
  return command;
}

}  // namespace

// The box is modal, so the operation that shows it waits until the user closes it.
void ShowBufferTooSmall() { MessageBoxA(0, "error, buffer is too small", "", MB_OK); }

// The callback keeps a pointer to this client, which is why the client must not be copied or
// moved. socket_ is declared before reader_ and so outlives it.
Pop3Client::Pop3Client()
    : reader_([this](char* buffer, int size) { return socket_.Receive(buffer, size); }) {}

Pop3Client::~Pop3Client() { socket_.Close(); }

// A send that takes only part of the text counts as a failure; the rest is not sent again.
bool Pop3Client::SendText(const std::string& text) {
  return socket_.Send(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

Pop3Client::Reply Pop3Client::Read(std::string& line, size_t limit) {
  switch (reader_.ReadLine(line, limit, limit)) {
    case LineReader::kLine:
      // Only "-ERR" makes a reply negative. Any other line counts as positive, with or without
      // "+OK".
      return IsNegativeReply(line) ? Reply::kNegative : Reply::kPositive;
    case LineReader::kTooLong:
      ShowBufferTooSmall();
      return Reply::kTooLong;
    case LineReader::kFailed:
      break;
  }
  return Reply::kFailed;
}

Pop3Client::Reply Pop3Client::Command(const std::string& command, std::string& line, size_t limit) {
  if (!SendText(command)) return Reply::kFailed;
  return Read(line, limit);
}

bool Pop3Client::Connect(const std::string& server, const std::string& user, const std::string& password) {
  reader_.Reset();
  if (!socket_.Create() || !socket_.Connect(server.c_str(), port_)) {
    socket_.Close();
    error_ = "Server cannot be connected";
    return false;
  }
  std::string line;
  Reply greeting = Read(line, kLongReply);
  // Returns without setting error_, which keeps whatever text it had.
  if (greeting == Reply::kFailed || greeting == Reply::kTooLong) return false;
  if (greeting == Reply::kNegative) {
    error_ = "Bad Connection: " + line;
    return false;
  }
  Reply name = Command("USER " + OemText(user) + "\r\n", line, kLongReply);
  if (name != Reply::kPositive) {
    if (name == Reply::kNegative) error_ = "Bad User Name";
    return false;
  }
  // Built in one buffer (reserved whole, so never moved) that is wiped
  // after the send.
  std::string pass;
  // "PASS " and CR LF add 7 characters to the password, so 8 are enough for the appends below to
  // stay in this buffer and leave no copy behind in an old one.
  pass.reserve(password.size() + 8);
  pass = "PASS ";
  pass += password;
  // Converts in place from index 5, just after "PASS ", so no second string holds the password
  // here.
  CharToOemA(pass.c_str() + 5, &pass[5]);
  pass += "\r\n";
  Reply secret = Command(pass, line, kLongReply);
  // The command held the password: nothing of it stays in memory.
  volatile char* wipe = &pass[0];
  // The volatile pointer keeps the compiler from dropping these writes, although pass is not read
  // afterwards.
  for (size_t i = 0; i < pass.size(); ++i) wipe[i] = 0;
  if (secret != Reply::kPositive) {
    if (secret == Reply::kNegative) error_ = "Bad Password Name";
    return false;
  }
  return true;
}

bool Pop3Client::Quit() {
  std::string line;
  Reply reply = Command("QUIT\r\n", line, kShortReply);
  // A reply that did not fit fails at once and leaves the connection open.
  if (reply == Reply::kTooLong) return false;
  if (reply == Reply::kNegative) error_ = "Error occured during QUIT: " + line;
  // Reached after a negative reply or a failed receive as well, so Quit can return false with the
  // connection closed.
  socket_.ShutDown(CSocket::both);
  socket_.Close();
  reader_.Reset();
  return reply == Reply::kPositive;
}

bool Pop3Client::Noop() {
  std::string line;
  Reply reply = Command("NOOP\r\n", line, kShortReply);
  if (reply == Reply::kNegative) error_ = "Error occured during NOOP";
  return reply == Reply::kPositive;
}

bool Pop3Client::Statistics() {
  std::string line;
  Reply reply = Command("STAT\r\n", line, kLongReply);
  if (reply == Reply::kNegative) error_ = "Error occured during STAT";
  if (reply != Reply::kPositive) return false;
  // Runs only after a positive reply; a failed STAT leaves the earlier counts in place.
  ScanStatistics(line, count_, total_);
  return true;
}

int32_t Pop3Client::MessageSize(int32_t n) {
  std::string line;
  // Goes around Command, so a negative reply leaves error_ alone and comes back as the -1 of
  // ScanListSize.
  if (!SendText(Numbered("LIST %d\r\n", n))) return 0;
  switch (reader_.ReadLine(line, kLongReply, kLongReply)) {
    case LineReader::kLine:
      return ScanListSize(line);
    case LineReader::kTooLong:
      ShowBufferTooSmall();
      return 0;
    case LineReader::kFailed:
      break;
  }
  return 0;
}

bool Pop3Client::Retrieve(int32_t n) {
  int32_t size = MessageSize(n);
  // Without a size above 0 from LIST, RETR is not sent at all.
  if (size <= 0) return false;
  if (!SendText(Numbered("RETR %d\r\n", n))) return false;
  // A claimed size of 1000 reserves 1050 bytes. The product is formed in double because it can
  // exceed the int32 range. This is only capacity: a longer message still grows the text.
  size_t reserve = static_cast<size_t>(static_cast<double>(size) * 1.05);
  if (reserve > kMostReserved) reserve = kMostReserved;
  if (retrievePause_) Sleep(retrievePause_);
  std::string line;
  // A limit of 0 means that lines of a message may have any length, so kTooLong cannot occur here.
  if (reader_.ReadLine(line, 0, kRetrievePiece) != LineReader::kLine) return false;
  if (IsNegativeReply(line)) {
    error_ = "Error occured during RETR";
    return false;
  }
  MessageAssembler message(reserve);
  while (!message.Complete()) {
    if (reader_.ReadLine(line, 0, kRetrievePiece) != LineReader::kLine) return false;
    message.AddLine(line);
  }
  // message_ is replaced only once the terminating line has come; a retrieval that breaks off
  // keeps the previous text.
  message_ = message.Text();
  return true;
}

bool Pop3Client::Delete(int32_t n) {
  std::string line;
  Reply reply = Command(Numbered("DELE %d\r\n", n), line, kShortReply);
  if (reply == Reply::kNegative) error_ = "Error occured during DELE";
  return reply == Reply::kPositive;
}

}  // namespace postbox
