// The run folder and the control socket's exchange (ServiceChannel.h).
#include "service/ServiceChannel.h"

#include "UserSockets.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zk::service {
namespace {

// A service that took the control answers once its handler returned; a
// stop may stop every program the service runs, which takes its time.
constexpr int kAnswerWaitMs = 10 * 60 * 1000;

// The lowest byte comes first whatever the machine's order: 0x12345678 becomes 78 56 34 12.
void Put32(unsigned char* at, DWORD value) {
  for (int i = 0; i < 4; i++) at[i] = (unsigned char)(value >> (8 * i));
}

DWORD Get32(const unsigned char* at) {
  // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would not fit
  // after 24 bits.
  return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24;
}

}  // namespace

bool RunFolder(std::string* path) { return UserRunFolder("ZELK_SVC_RUNDIR", "zelk-svc", path); }

// Turns a service name into a file name: "My Svc" becomes "my%20svc". Capitals are folded, so
// spellings that differ only in the case of ASCII letters share one socket. The percent sign is
// escaped itself, as %25, so other different names cannot meet.
std::string FileName(const char* serviceName) {
  std::string name;
  for (const unsigned char* at = (const unsigned char*)serviceName; *at; at++) {
    unsigned char c = *at;
    if (c >= 'A' && c <= 'Z') name += char(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += char(c);
    else {
      // Room for the percent sign, two hex digits and the ending null.
      char escaped[4];
      snprintf(escaped, sizeof escaped, "%%%02X", c);
      name += escaped;
    }
  }
  return name;
}

std::string SocketPath(const std::string& folder, const char* serviceName) {
  return folder + "/" + FileName(serviceName) + ".sock";
}

// StartServiceA passes this path to the daemon, which appends its standard output and error to the
// file.
std::string OutputPath(const std::string& folder, const char* serviceName) {
  return folder + "/" + FileName(serviceName) + ".out";
}

bool ValidName(const char* name) {
  // The length counts bytes: 256 pass, 257 do not.
  if (!name || !*name || strlen(name) > 256) return false;
  return !strpbrk(name, "/\\");
}

int Listen(const std::string& path) { return ListenUnix(path, 16); }

bool PeerIsUser(int fd) {
  struct ucred cred;
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  // Root is accepted besides the own user, because a root starter also controls services that run
  // under another account.
  return cred.uid == geteuid() || cred.uid == 0;
}

bool ReadExactly(int fd, void* out, size_t n, int timeoutMs) {
  char* at = static_cast<char*>(out);
  while (n) {
    pollfd wait = {fd, POLLIN, 0};
    // The time limit holds for each wait and starts anew after every piece that arrives, so a
    // whole read may take longer than timeoutMs.
    int ready = poll(&wait, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = recv(fd, at, n, 0);
    if (got < 0 && errno == EINTR) continue;
    // An end of the connection before all n bytes have come is a failure; the buffer may then be
    // partly filled.
    if (got <= 0) return false;
    at += got;
    n -= size_t(got);
  }
  return true;
}

bool WriteExactly(int fd, const void* bytes, size_t n) {
  const char* at = static_cast<const char*>(bytes);
  while (n) {
    // MSG_NOSIGNAL turns a peer that has gone into an error return; otherwise SIGPIPE could end
    // the process.
    const ssize_t sent = send(fd, at, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    n -= size_t(sent);
  }
  return true;
}

// Writes 32 bytes: the result in bytes 0 to 3, then seven fields of four bytes, so that
// dwCurrentState lands at 8 to 11.
void EncodeAnswer(DWORD result, const SERVICE_STATUS& status, unsigned char* bytes) {
  Put32(bytes, result);
  const DWORD fields[7] = {status.dwServiceType,   status.dwCurrentState,           status.dwControlsAccepted,
                           status.dwWin32ExitCode, status.dwServiceSpecificExitCode, status.dwCheckPoint,
                           status.dwWaitHint};
  for (int i = 0; i < 7; i++) Put32(bytes + 4 + 4 * i, fields[i]);
}

void DecodeAnswer(const unsigned char* bytes, DWORD* result, SERVICE_STATUS* status) {
  *result = Get32(bytes);
  // The order must stay that of EncodeAnswer, since the bytes carry no field names.
  DWORD* fields[7] = {&status->dwServiceType,   &status->dwCurrentState,           &status->dwControlsAccepted,
                      &status->dwWin32ExitCode, &status->dwServiceSpecificExitCode, &status->dwCheckPoint,
                      &status->dwWaitHint};
  for (int i = 0; i < 7; i++) *fields[i] = Get32(bytes + 4 + 4 * i);
}

// Every failure before a full answer gives ERROR_SERVICE_NOT_ACTIVE and leaves status untouched;
// StartServiceA takes that result as leave to start. Any other result comes from the service, and
// status is filled even when it refused the control.
DWORD Exchange(const std::string& path, DWORD control, SERVICE_STATUS* status) {
  sockaddr_un address;
  if (!FillUnixAddress(path, &address)) return ERROR_SERVICE_NOT_ACTIVE;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ERROR_SERVICE_NOT_ACTIVE;
  // A caller that is not root talks only to its own or root's process. Root skips the check, as a
  // service it started may run as another user.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (geteuid() != 0 && !PeerIsUser(fd))) {
    close(fd);
    return ERROR_SERVICE_NOT_ACTIVE;
  }
  unsigned char request[4];
  Put32(request, control);
  unsigned char answer[kAnswerBytes];
  const bool done = WriteExactly(fd, request, 4) && ReadExactly(fd, answer, sizeof answer, kAnswerWaitMs);
  close(fd);
  // A service that ends while it handles the control answers nothing; it
  // is no longer active.
  if (!done) return ERROR_SERVICE_NOT_ACTIVE;
  DWORD result;
  DecodeAnswer(answer, &result, status);
  return result;
}

}  // namespace zk::service
