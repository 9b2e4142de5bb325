// bench_peerlink: round trips of a value between two processes, through
// the local connector (values by the window protocol, CMD_DATA_NOW each way)
// and through a plain pair over the same means: a Unix socket carrying the
// length and a shared mapping per direction carrying the bytes, copied out
// by the receiver as the connector copies them. Likewise over TCP on the
// loopback address: the connector's direct link (brought up over the
// window link, the two ends answering 606 and 610 as a broker will) and a
// plain pair of TCP sockets carrying the length and the bytes.
//
//   bench_peerlink connector SIZE COUNT   this process asks, an echoing
//                                          connector process (echo) answers
//   bench_peerlink plain SIZE COUNT       the same over socket and mapping
//   bench_peerlink tcp SIZE COUNT         the connectors over their TCP link
//   bench_peerlink plain-tcp SIZE COUNT   the same over two TCP sockets
//   bench_peerlink echo                    the connector's other side
//
// Each asking way prints one line "way NAME size SIZE count COUNT ms T"
// after checking that every value came back whole.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "ConnectorTestSupport.h"
#include "ZVConnect.h"

extern char** environ;

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Report(const char* way, long size, long count, double ms) {
  printf("way %s size %ld count %ld ms %.1f\n", way, size, count, ms);
  fflush(stdout);
}

void PumpOnce() {
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Keeps what arrives; the echo sends it back from its loop, outside the
// handler of the send that brought it. Both ends name the loopback address
// when the other asks where it is or what to bind (606, 610).
class Keeping : public Connector {
 public:
  using Connector::Connector;
  using Connector::Receive;
  long MessageProc(unsigned command, unsigned long parameter) override {
    const unsigned code = command & CMD_CODE_MASK;
    if (code == CMD_REMOTE_ADDRESS || code == CMD_BIND_ADDRESS) return (long)htonl(INADDR_LOOPBACK);
    return Connector::MessageProc(command, parameter);
  }
  void ReceiveNotify() override {
    Variable value;
    while (Receive(value)) {
      Kept.emplace_back();
      Kept.back().Move(value);
      value.Clear();
    }
  }
  std::deque<Variable> Kept;
};

int Echo() {
  AbsentIniFile ini;
  ZVConnect registry;
  ConnectorProcessor p(&registry);
  Keeping echo(&p, nullptr);
  printf("ready %u\n", (unsigned)(uint32_t)echo.GetLocalHandle());
  fflush(stdout);
  for (;;) {
    PumpOnce();
    while (!echo.Kept.empty()) {
      echo.Transmit(echo.Kept.front(), 1);
      echo.Kept.pop_front();
    }
    pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 0) == 1) {
      char chunk[16];
      if (read(0, chunk, sizeof chunk) <= 0) return 0;
    }
  }
}

int ByConnector(const char* self, long size, long count, bool direct) {
  int out[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>("echo"), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) return 1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(in[0]);
  char line[64] = {};
  FILE* from = fdopen(out[0], "r");
  unsigned window = 0;
  if (!fgets(line, sizeof line, from) || sscanf(line, "ready %u", &window) != 1) return 1;

  int code = 0;
  {
    AbsentIniFile ini;
    ZVConnect registry;
    ConnectorProcessor p(&registry);
    Keeping asker(&p, nullptr);
    if (asker.ConnectTo(window) != 1) {
      fprintf(stderr, "bench_peerlink: no connection to the echo\n");
      code = 1;
    }
    if (code == 0 && direct && (asker.DirectTCP(nullptr) != 1 || !asker.IsDirectSocket())) {
      fprintf(stderr, "bench_peerlink: no direct TCP link to the echo\n");
      code = 1;
    }
    Variable value;
    value.Init(ZV_STRING, (int32_t)size);
    memset(value.GetData(), 'v', (size_t)size);
    const double start = Now();
    for (long i = 0; i < count && code == 0; i++) {
      // 1 when the window took the value, 2 when the TCP link did.
      if (asker.Transmit(value, 1) != (direct ? 2 : 1)) code = 1;
      while (code == 0 && asker.Kept.empty()) {
        PumpOnce();
        if (!asker.IsConnection()) code = 1;
      }
      if (code == 0 && (asker.Kept.front().GetType() != ZV_STRING || asker.Kept.front().GetLen() != size)) code = 1;
      if (code == 0) asker.Kept.pop_front();
    }
    const double ms = Now() - start;
    if (code == 0) Report(direct ? "tcp" : "connector", size, count, ms);
    else fprintf(stderr, "bench_peerlink: a value did not come back whole\n");
  }
  close(in[1]);
  waitpid(pid, nullptr, 0);
  fclose(from);
  return code;
}

// A mapping of its own for each direction: the length word and the bytes.
uint8_t* MakeMapping(const char* name, size_t room) {
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return nullptr;
  shm_unlink(name);
  void* view = ftruncate(fd, (off_t)room) == 0 ? mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  return view == MAP_FAILED ? nullptr : (uint8_t*)view;
}

bool SendWord(int fd, uint32_t word) { return write(fd, &word, 4) == 4; }
bool ReadWord(int fd, uint32_t* word) { return read(fd, word, 4) == 4; }

int Plain(long size, long count) {
  const size_t room = (size_t)size + 8;
  char ask_name[64], answer_name[64];
  snprintf(ask_name, sizeof ask_name, "/zelk-bench-ask-%d", (int)getpid());
  snprintf(answer_name, sizeof answer_name, "/zelk-bench-answer-%d", (int)getpid());
  uint8_t* ask = MakeMapping(ask_name, room);
  uint8_t* answer = MakeMapping(answer_name, room);
  int link[2];
  if (!ask || !answer || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) return 1;
  pid_t pid = fork();
  if (pid == 0) {
    close(link[0]);
    std::vector<uint8_t> copy;
    uint32_t n = 0;
    while (ReadWord(link[1], &n)) {
      if (n > room - 4) _exit(1);
      copy.assign(ask + 4, ask + 4 + n);
      memcpy(answer + 4, copy.data(), n);
      memcpy(answer, &n, 4);
      if (!SendWord(link[1], n)) _exit(1);
    }
    _exit(0);
  }
  close(link[1]);
  std::vector<uint8_t> value((size_t)size, 'v'), back;
  int code = 0;
  const double start = Now();
  for (long i = 0; i < count && code == 0; i++) {
    const uint32_t n = (uint32_t)size;
    memcpy(ask + 4, value.data(), n);
    memcpy(ask, &n, 4);
    uint32_t got = 0;
    if (!SendWord(link[0], n) || !ReadWord(link[0], &got) || got != n) code = 1;
    if (code == 0) back.assign(answer + 4, answer + 4 + got);
    if (code == 0 && back != value) code = 1;
  }
  const double ms = Now() - start;
  close(link[0]);
  waitpid(pid, nullptr, 0);
  if (code == 0) Report("plain", size, count, ms);
  else fprintf(stderr, "bench_peerlink: a value did not come back whole\n");
  return code;
}

bool SendAll(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= (size_t)sent;
  }
  return true;
}

bool ReadAll(int fd, uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t got = read(fd, data, n);
    if (got <= 0) return false;
    data += got;
    n -= (size_t)got;
  }
  return true;
}

void NoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A length word and the bytes each way over a TCP connection on the
// loopback address, with TCP_NODELAY as the connector sets it; the echo is
// a forked child that reads each value whole before it sends it back.
int PlainTcp(long size, long count) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, (sockaddr*)&address, sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, (sockaddr*)&address, &length) != 0)
    return 1;
  pid_t pid = fork();
  if (pid == 0) {
    int link = accept(listener, nullptr, nullptr);
    if (link < 0) _exit(1);
    NoDelay(link);
    std::vector<uint8_t> copy;
    uint32_t n = 0;
    while (ReadAll(link, (uint8_t*)&n, 4)) {
      if (n > (uint32_t)size) _exit(1);
      copy.resize(4 + (size_t)n);
      memcpy(copy.data(), &n, 4);
      if (!ReadAll(link, copy.data() + 4, n) || !SendAll(link, copy.data(), copy.size())) _exit(1);
    }
    _exit(0);
  }
  close(listener);
  int link = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (link < 0 || connect(link, (sockaddr*)&address, sizeof address) != 0) return 1;
  NoDelay(link);
  // The length word and the bytes leave in one write, as a NetMessage does.
  std::vector<uint8_t> value((size_t)size, 'v'), message(4 + (size_t)size), back((size_t)size);
  int code = 0;
  const double start = Now();
  for (long i = 0; i < count && code == 0; i++) {
    const uint32_t n = (uint32_t)size;
    memcpy(message.data(), &n, 4);
    memcpy(message.data() + 4, value.data(), n);
    uint32_t got = 0;
    if (!SendAll(link, message.data(), message.size()) || !ReadAll(link, (uint8_t*)&got, 4) || got != n ||
        !ReadAll(link, back.data(), got) || back != value)
      code = 1;
  }
  const double ms = Now() - start;
  close(link);
  waitpid(pid, nullptr, 0);
  if (code == 0) Report("plain-tcp", size, count, ms);
  else fprintf(stderr, "bench_peerlink: a value did not come back whole\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "echo") == 0) return Echo();
  if (argc == 4) {
    const long size = atol(argv[2]), count = atol(argv[3]);
    if (size <= 0 || count <= 0) return 2;
    if (strcmp(argv[1], "connector") == 0) return ByConnector(argv[0], size, count, false);
    if (strcmp(argv[1], "plain") == 0) return Plain(size, count);
    if (strcmp(argv[1], "tcp") == 0) return ByConnector(argv[0], size, count, true);
    if (strcmp(argv[1], "plain-tcp") == 0) return PlainTcp(size, count);
  }
  fprintf(stderr, "usage: bench_peerlink connector|plain|tcp|plain-tcp SIZE COUNT | echo\n");
  return 2;
}
