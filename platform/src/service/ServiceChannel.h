// Layer-internal: the run folder of the services, their socket and output
// file names, and the one exchange on a control socket.
//
// A manager call connects, sends a control as 4 little-endian bytes and
// reads the answer: 4 bytes of result (0, or the Win32 error the control
// met) and the status as the service reports it (SERVICE_STATUS, 28
// bytes, little-endian fields). One exchange per connection.
#pragma once

#include <string>

#include "platform/winsvc.h"

namespace zk::service {

// The environment by which StartServiceA tells the program that it runs
// as a service: its name, and the descriptor on which its dispatcher
// reports that it listens.
constexpr const char kNameVariable[] = "ZELK_SERVICE_NAME";
constexpr const char kReadyVariable[] = "ZELK_SERVICE_START_FD";
// A program that runs as another user than its starter gets its listening
// socket from the starter, on the descriptor this names.
constexpr const char kListenVariable[] = "ZELK_SERVICE_LISTEN_FD";
// The byte the dispatcher writes when it listens.
constexpr char kReadyByte = 'R';
constexpr size_t kAnswerBytes = 4 + sizeof(SERVICE_STATUS);

// The folder, made and checked; false when it is not safe to use.
bool RunFolder(std::string* path);
// The service name as it appears in file names (see winsvc.h).
std::string FileName(const char* serviceName);
std::string SocketPath(const std::string& folder, const char* serviceName);
std::string OutputPath(const std::string& folder, const char* serviceName);
// Whether the name may name a service.
bool ValidName(const char* name);

// A listening socket at the path that only the user reaches; -1 on failure.
int Listen(const std::string& path);
// Whether the peer of a connection runs as this user, or as root, who may
// control anyone's service.
bool PeerIsUser(int fd);

// Sends the control to the service listening at the path. ERROR_SUCCESS
// and the status, the error the service answered (with its status), or
// ERROR_SERVICE_NOT_ACTIVE when nobody of this user listens there (for root
// anyone: only root makes sockets in root's folder, and it hands them to
// the services it starts as other users).
DWORD Exchange(const std::string& path, DWORD control, SERVICE_STATUS* status);

void EncodeAnswer(DWORD result, const SERVICE_STATUS& status, unsigned char* bytes);
void DecodeAnswer(const unsigned char* bytes, DWORD* result, SERVICE_STATUS* status);

// Reading and writing exactly n bytes, a short wait bounded.
bool ReadExactly(int fd, void* out, size_t n, int timeoutMs);
bool WriteExactly(int fd, const void* bytes, size_t n);

}  // namespace zk::service
