// The FTP client of FtpClient.h on POSIX sockets. Every wait for the
// server is a poll of at most 30 seconds; writes use MSG_NOSIGNAL, so a
// server gone away fails the call instead of raising SIGPIPE.
#include "FtpClient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "LastError.h"

namespace zk {
namespace {

// Runs one FTP session: command lines go out on a control socket, replies are cut from what comes
// back, and each transfer gets a data socket of its own. Exchange pairs a Send with a Read, so a
// reply is matched to the command just sent. A transfer sets the type, calls StartTransfer, copies
// the bytes, closes the data socket and then reads the closing reply with FinishTransfer. An
// m_control of -1 means no connection; a failed send or receive leads there, and Open must succeed
// again before further commands. The members have no lock around them.
const DWORD kWriteFault = 29;  // ERROR_WRITE_FAULT
const DWORD kReadFault = 30;   // ERROR_READ_FAULT
const int kWaitMs = 30000;

// True when poll reports anything on the socket, an error or a hang-up included; the send, recv or
// accept that follows then tells what happened. A time-out and a failed poll both answer false.
bool Waits(int fd, short events) {
  pollfd p = {fd, events, 0};
  int ready;
  do ready = poll(&p, 1, kWaitMs);
  while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Loops because send may take only part of the bytes: `at` moves on and `left` shrinks by what was
// taken. On false some bytes may already be with the server, so Send drops the control connection
// instead of trying the line again.
bool SendAll(int fd, const char* at, size_t left) {
  while (left > 0) {
    if (!Waits(fd, POLLOUT)) return false;
    const ssize_t sent = send(fd, at, left, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    at += sent;
    left -= static_cast<size_t>(sent);
  }
  return true;
}

// A receive of what has arrived: the count, 0 at the end, -1 on failure
// or time-out.
ssize_t ReceiveSome(int fd, char* buffer, size_t size) {
  if (!Waits(fd, POLLIN)) return -1;
  ssize_t got;
  do got = recv(fd, buffer, size, 0);
  while (got < 0 && errno == EINTR);
  return got;
}

bool Connects(int fd, const sockaddr_in& to) {
  int done;
  do done = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  while (done < 0 && errno == EINTR);
  return done == 0;
}

// A CR or LF inside an argument would end the command line early and turn the rest into a command
// of its own. Null passes, since an argument or a login field may be left out.
bool Sendable(const char* text) { return !text || !strpbrk(text, "\r\n"); }

// A new file beside the path, named after it, the process and a count,
// made with the mode a new file gets (the umask applies), so that the
// renamed file is a normal one.
int TemporaryBeside(const std::string& path, std::string& temporary) {
  // The count is shared by the threads of the process, so two transfers to one path get different
  // names, such as "a.txt.zkpart-1234-0" and "a.txt.zkpart-1234-1".
  static std::atomic<unsigned> made{0};
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = path + ".zkpart-" + std::to_string(getpid()) + "-" + std::to_string(made++);
    // O_EXCL refuses a name that exists, so a file left by an earlier process with the same id is
    // not overwritten. That case tries the next count, up to 16 times; another failure returns at
    // once with errno intact for the caller.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void FtpClient::Drop() {
  if (m_control >= 0) close(m_control);
  // Send and Read test for -1. A stale number could by then belong to another descriptor of the
  // process.
  m_control = -1;
}

bool FtpClient::Send(const char* verb, const char* argument) {
  if (m_control < 0) return Fail(ERROR_FTP_DROPPED, false);
  if (!Sendable(verb) || !Sendable(argument)) return Fail(ERROR_INVALID_PARAMETER, false);
  std::string line = verb;
  if (argument) {
    line += ' ';
    line += argument;
  }
  line += "\r\n";
  m_status(INTERNET_STATUS_SENDING_REQUEST);
  if (!SendAll(m_control, line.data(), line.size())) {
    Drop();
    return Fail(ERROR_FTP_DROPPED, false);
  }
  m_status(INTERNET_STATUS_REQUEST_SENT);
  return true;
}

bool FtpClient::Read(FtpReply& reply) {
  if (m_control < 0) return Fail(ERROR_FTP_DROPPED, false);
  m_status(INTERNET_STATUS_RECEIVING_RESPONSE);
  char buffer[2048];
  // Next is asked before the socket, because an earlier receive may have brought more than one
  // reply. Waiting for new bytes first could then run into the time-out.
  while (!m_reader.Next(reply)) {
    if (m_reader.Broken()) {
      Drop();
      return Fail(ERROR_INTERNET_BAD_REPLY, false);
    }
    const ssize_t got = ReceiveSome(m_control, buffer, sizeof buffer);
    if (got <= 0) {
      const DWORD error = got == 0 ? ERROR_FTP_DROPPED : ERROR_INTERNET_TIMEOUT;
      Drop();
      return Fail(error, false);
    }
    m_reader.Feed(buffer, static_cast<size_t>(got));
  }
  m_status(INTERNET_STATUS_RESPONSE_RECEIVED);
  return true;
}

bool FtpClient::Exchange(const char* verb, const char* argument, FtpReply& reply) {
  return Send(verb, argument) && Read(reply);
}

bool FtpClient::Refused(const FtpReply& reply, DWORD error) {
  m_lastReply = reply.Text;
  return Fail(error, false);
}

bool FtpClient::Open(const char* server, uint16_t port, const char* user, const char* password, bool passive) {
  // Each Open starts from nothing: an old socket is closed without QUIT, and the old server's
  // pending bytes, type and features are forgotten. A kept m_type would make SetType skip a TYPE
  // the new server has not seen.
  Drop();
  m_reader = FtpReplyReader();
  m_type = 0;
  m_machineList = false;
  m_passive = passive;
  m_lastReply.clear();
  if (!server || !*server || !Sendable(server) || !Sendable(user) || !Sendable(password))
    return Fail(ERROR_INVALID_PARAMETER, false);
  m_status(INTERNET_STATUS_RESOLVING_NAME);
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(server, nullptr, &hints, &found) != 0 || !found) return Fail(ERROR_INTERNET_NAME_NOT_RESOLVED, false);
  // The hints ask for AF_INET, so the address is a sockaddr_in and the copy fits. Only the first
  // address found is tried.
  memcpy(&m_server, found->ai_addr, sizeof m_server);
  freeaddrinfo(found);
  m_server.sin_port = htons(port ? port : INTERNET_DEFAULT_FTP_PORT);
  m_status(INTERNET_STATUS_NAME_RESOLVED);
  m_status(INTERNET_STATUS_CONNECTING_TO_SERVER);
  m_control = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_control < 0 || !Connects(m_control, m_server)) {
    Drop();
    return Fail(ERROR_INTERNET_CANNOT_CONNECT, false);
  }
  socklen_t length = sizeof m_local;
  getsockname(m_control, reinterpret_cast<sockaddr*>(&m_local), &length);
  m_status(INTERNET_STATUS_CONNECTED_TO_SERVER);

  FtpReply reply;
  // A 1xx greeting announces a delay and the real one follows, so reading goes on until another
  // class comes.
  do
    if (!Read(reply)) return false;
  while (reply.Code / 100 == 1);
  if (reply.Code / 100 != 2) {
    Drop();
    return Refused(reply, ERROR_INTERNET_CANNOT_CONNECT);
  }
  if (!Exchange("USER", user && *user ? user : "anonymous", reply)) return false;
  // 331 asks for a password. A server that answers USER with 2xx has logged the user in already
  // and gets no PASS.
  if (reply.Code == 331) {
    // The password goes to the server and nowhere else.
    if (!Exchange("PASS", password ? password : "", reply)) return false;
  }
  if (reply.Code / 100 != 2) {
    // Close comes first because its QUIT exchange may set an error of its own; Refused then sets
    // the login failure last. `reply` still holds the server's answer to the login.
    Close();
    return Refused(reply, ERROR_INTERNET_LOGIN_FAILURE);
  }
  if (!Exchange("FEAT", nullptr, reply)) return false;
  if (reply.Code == 211) {
    // The search starts after the first line break, so the "211-" line itself is not tested. In
    // "211-Features:\n MLST size*;\n211 End" the second line matches once its leading space is
    // skipped. MLST in the list stands for MLSD as well. A server that refuses FEAT is still
    // usable, with LIST.
    size_t at = 0;
    while ((at = reply.Text.find('\n', at)) != std::string::npos) {
      ++at;
      const size_t start = reply.Text.find_first_not_of(' ', at);
      if (start != std::string::npos && strncasecmp(reply.Text.c_str() + start, "MLST", 4) == 0) m_machineList = true;
    }
  }
  return true;
}

void FtpClient::Close() {
  if (m_control < 0) return;
  FtpReply reply;
  if (Send("QUIT", nullptr)) Read(reply);
  m_status(INTERNET_STATUS_CLOSING_CONNECTION);
  Drop();
  m_status(INTERNET_STATUS_CONNECTION_CLOSED);
}

bool FtpClient::Simple(const char* verb, const char* argument, int wanted) {
  if (!argument || !*argument) return Fail(ERROR_INVALID_PARAMETER, false);
  FtpReply reply;
  if (!Exchange(verb, argument, reply)) return false;
  if (reply.Code / 100 != wanted) return Refused(reply, ERROR_INTERNET_EXTENDED_ERROR);
  return true;
}

bool FtpClient::CurrentDirectory(std::string& directory) {
  FtpReply reply;
  if (!Exchange("PWD", nullptr, reply)) return false;
  if (reply.Code != 257) return Refused(reply, ERROR_INTERNET_EXTENDED_ERROR);
  std::string found;
  if (!ParseDirectoryReply(reply.Text, found) || found.find('\0') != std::string::npos)
    return Refused(reply, ERROR_INTERNET_BAD_REPLY);
  directory = found;
  return true;
}

bool FtpClient::SetType(bool ascii) {
  const char type = ascii ? 'A' : 'I';
  if (m_type == type) return true;
  FtpReply reply;
  if (!Exchange("TYPE", ascii ? "A" : "I", reply)) return false;
  if (reply.Code / 100 != 2) return Refused(reply, ERROR_INTERNET_EXTENDED_ERROR);
  // Set only after the server agreed, so a refused TYPE is sent again at the next transfer.
  m_type = type;
  return true;
}

int FtpClient::OpenData() {
  FtpReply reply;
  if (m_passive) {
    uint16_t port = 0;
    if (!Exchange("EPSV", nullptr, reply)) return -1;
    // An EPSV reply carries just a port. Another code or an unreadable text falls back to PASV,
    // whose address is parsed but left unused.
    if (reply.Code != 229 || !ParseExtendedPassiveReply(reply.Text, port)) {
      uint32_t ignored = 0;
      if (!Exchange("PASV", nullptr, reply)) return -1;
      if (reply.Code != 227 || !ParsePassiveReply(reply.Text, ignored, port)) {
        Refused(reply, ERROR_INTERNET_EXTENDED_ERROR);
        return -1;
      }
    }
    sockaddr_in to = m_server;
    to.sin_port = htons(port);
    const int data = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (data < 0 || !Connects(data, to)) {
      if (data >= 0) close(data);
      Fail(ERROR_INTERNET_CANNOT_CONNECT, 0);
      return -1;
    }
    return data;
  }
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in here = m_local;
  // Port 0 lets the system choose one; getsockname below reads the choice back into `here` for the
  // command.
  here.sin_port = 0;
  socklen_t length = sizeof here;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&here), sizeof here) < 0 || listen(listener, 1) < 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&here), &length) < 0) {
    if (listener >= 0) close(listener);
    Fail(ERROR_INTERNET_INTERNAL_ERROR, 0);
    return -1;
  }
  char address[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &here.sin_addr, address, sizeof address);
  const unsigned port = ntohs(here.sin_port);
  char argument[64];
  snprintf(argument, sizeof argument, "|1|%s|%u|", address, port);
  if (Exchange("EPRT", argument, reply) && reply.Code / 100 == 2) return listener;
  // EPRT was either refused, and PORT gets its turn, or it cost the control connection, and then
  // the error already set must stay.
  if (m_control >= 0) {
    const uint32_t a = ntohl(here.sin_addr.s_addr);
    // The port goes as two bytes: 50000 becomes 195,80, as 195 * 256 + 80 = 50000.
    snprintf(argument, sizeof argument, "%u,%u,%u,%u,%u,%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255,
             port >> 8, port & 255);
    if (Exchange("PORT", argument, reply) && reply.Code / 100 == 2) return listener;
    if (m_control >= 0) Refused(reply, ERROR_INTERNET_EXTENDED_ERROR);
  }
  close(listener);
  return -1;
}

int FtpClient::AcceptData(int data) {
  if (m_passive) return data;
  int connected = -1;
  while (Waits(data, POLLIN)) {
    sockaddr_in from;
    socklen_t length = sizeof from;
    connected = accept4(data, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (connected < 0 && errno == EINTR) continue;
    // Only the server may bring the data.
    if (connected >= 0 && from.sin_addr.s_addr != m_server.sin_addr.s_addr) {
      close(connected);
      connected = -1;
      continue;
    }
    break;
  }
  // The listener is closed on success too: the caller gets the connected descriptor in its place
  // and has just that one to close.
  close(data);
  if (connected < 0) Fail(ERROR_INTERNET_TIMEOUT, 0);
  return connected;
}

// The data side is agreed before the transfer command, since the server must know by then where
// the bytes go. In active mode `data` is the listener until AcceptData replaces it. After true the
// caller owns `data`, closes it and then calls FinishTransfer.
bool FtpClient::StartTransfer(const char* verb, const char* argument, int& data) {
  if (!Sendable(argument)) return Fail(ERROR_INVALID_PARAMETER, false);
  data = OpenData();
  if (data < 0) return false;
  FtpReply reply;
  if (!Exchange(verb, argument, reply)) {
    close(data);
    return false;
  }
  if (reply.Code / 100 != 1) {
    close(data);
    return Refused(reply, ERROR_INTERNET_EXTENDED_ERROR);
  }
  data = AcceptData(data);
  return data >= 0;
}

// Reads the reply that ends a transfer. Left unread, it would be taken for the answer to the next
// command.
bool FtpClient::FinishTransfer() {
  FtpReply reply;
  if (!Read(reply)) return false;
  if (reply.Code / 100 != 2) return Refused(reply, ERROR_INTERNET_EXTENDED_ERROR);
  return true;
}

bool FtpClient::Retrieve(const char* remote, const std::string& local, bool ascii) {
  if (!remote || !*remote || local.empty()) return Fail(ERROR_INVALID_PARAMETER, false);
  if (!SetType(ascii)) return false;
  std::string temporary;
  // Made in the target's own directory, so that the rename at the end can replace the target in
  // one step. Until then an existing file keeps its content.
  const int file = TemporaryBeside(local, temporary);
  if (file < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  int data = -1;
  if (!StartTransfer("RETR", remote, data)) {
    close(file);
    unlink(temporary.c_str());
    return false;
  }
  bool written = true, whole = false;
  bool carriage = false;  // an ASCII CR waiting to see whether LF follows
  char buffer[16384];
  std::string out;
  for (;;) {
    const ssize_t got = ReceiveSome(data, buffer, sizeof buffer);
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    out.clear();
    if (!ascii) {
      out.assign(buffer, static_cast<size_t>(got));
    } else {
      for (ssize_t i = 0; i < got; ++i) {
        // A CR is held back until the next byte, even across buffers: "a\r" then "\nb" gives
        // "a\nb", while the CR in "a\rb" is written out once the 'b' is seen.
        if (carriage && buffer[i] != '\n') out += '\r';
        carriage = buffer[i] == '\r';
        if (!carriage) out += buffer[i];
      }
    }
    // After a failed write the loop goes on receiving and discards the bytes, so the server can
    // finish and send its closing reply.
    if (written && !out.empty() && write(file, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
      written = false;
  }
  if (carriage && written && write(file, "\r", 1) != 1) written = false;
  close(data);
  if (close(file) != 0) written = false;
  const bool finished = FinishTransfer();
  if (!whole || !written || !finished || rename(temporary.c_str(), local.c_str()) != 0) {
    // When FinishTransfer failed, the error it set stays. Otherwise a cut connection is reported
    // before a failed write.
    if (finished && (!whole || !written)) Fail(whole ? kWriteFault : ERROR_FTP_DROPPED, 0);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool FtpClient::Store(const std::string& local, const char* remote, bool ascii) {
  if (!remote || !*remote || local.empty()) return Fail(ERROR_INVALID_PARAMETER, false);
  FILE* file = fopen(local.c_str(), "rbe");
  if (!file) {
    SetLastErrorFromErrno();
    return false;
  }
  if (!SetType(ascii)) {
    fclose(file);
    return false;
  }
  int data = -1;
  if (!StartTransfer("STOR", remote, data)) {
    fclose(file);
    return false;
  }
  bool sent = true;
  char previous = 0;
  char buffer[16384];
  std::string out;
  size_t got;
  while (sent && (got = fread(buffer, 1, sizeof buffer, file)) > 0) {
    out.clear();
    for (size_t i = 0; i < got; ++i) {
      // A bare LF gets a CR, an existing CR LF stays as it is: "a\nb\r\n" goes out as
      // "a\r\nb\r\n". `previous` outlives the buffer, so a pair split between two reads is
      // recognised.
      if (ascii && buffer[i] == '\n' && previous != '\r') out += '\r';
      out += buffer[i];
      previous = buffer[i];
    }
    sent = SendAll(data, out.data(), out.size());
  }
  const bool read = !ferror(file);
  fclose(file);
  // The end of the data connection is what tells the server the file is complete, so it must come
  // before the wait for the closing reply.
  close(data);
  const bool finished = FinishTransfer();
  // The server may well confirm a file that was cut short here, so a failure on this side
  // outweighs its reply.
  if (!sent || !read) return Fail(read ? ERROR_FTP_DROPPED : kReadFault, false);
  return finished;
}

bool FtpClient::List(std::string& bytes, bool& machine) {
  if (!SetType(true)) return false;
  machine = m_machineList;
  int data = -1;
  if (!StartTransfer(machine ? "MLSD" : "LIST", nullptr, data)) return false;
  bytes.clear();
  char buffer[16384];
  ssize_t got;
  // A listing of more than 16 MiB is no listing a search can use.
  while ((got = ReceiveSome(data, buffer, sizeof buffer)) > 0 && bytes.size() < (16u << 20))
    bytes.append(buffer, static_cast<size_t>(got));
  close(data);
  // Above zero means the size limit ended the loop, below zero that a receive failed. The closing
  // reply is read in both cases, and Fail comes after it to set the error that is reported.
  if (got != 0) {
    FinishTransfer();
    return Fail(ERROR_FTP_DROPPED, false);
  }
  return FinishTransfer();
}

}  // namespace zk
