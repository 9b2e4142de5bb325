// Handing a socket to another process: a forked child is the target, this
// test the source; they meet in a runtime folder of the test's own. The
// child reports through its exit code, the test checks the connection from
// the client's end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/winsock.h"
#include "sock/HandoverRecord.h"

namespace {

using zk::sock::HandoverClaim;

const int kReadLimitS = 10;

// Every read of the cases waits at most kReadLimitS for its bytes, so a
// target that fails, or a source that never writes, ends the case in time.
// One byte: what read answers, -1 when nothing came in time.
ssize_t ReadByte(int fd, char* byte) {
  pollfd ready = {fd, POLLIN, 0};
  if (poll(&ready, 1, kReadLimitS * 1000) != 1) return -1;
  return read(fd, byte, 1);
}

// A connected pair over loopback: the accepted end is what gets handed over.
struct Connection {
  int Client = -1, Served = -1;
  Connection() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, (sockaddr*)&address, sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        getsockname(listener, (sockaddr*)&address, &size) != 0)
      return;
    Client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(Client, (sockaddr*)&address, sizeof address) != 0) return;
    Served = ::accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~Connection() {
    if (Client >= 0) close(Client);
    if (Served >= 0) close(Served);
  }
};

bool ReadAll(int fd, void* into, size_t n) {
  char* at = static_cast<char*>(into);
  while (n) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, kReadLimitS * 1000) != 1) return false;
    const ssize_t got = read(fd, at, n);
    if (got <= 0) return false;
    at += got;
    n -= (size_t)got;
  }
  return true;
}

// A forked target: it waits for a record on a pipe, runs `body` with it and
// exits with body's answer.
class Target {
 public:
  template <typename Body>
  explicit Target(Body body) {
    int records[2];
    if (pipe2(records, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(records[1]);
      WSAPROTOCOL_INFOA record;
      if (!ReadAll(records[0], &record, sizeof record)) _exit(90);
      _exit(body(record));
    }
    close(records[0]);
    records_ = records[1];
  }
  ~Target() {
    if (records_ >= 0) close(records_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }
  void Give(const WSAPROTOCOL_INFOA& record) { ASSERT_EQ((ssize_t)sizeof record, write(records_, &record, sizeof record)); }
  // The target's exit code; one that has not ended within kReadLimitS is
  // killed (100 + the signal).
  int Wait() {
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; (ended = waitpid(pid_, &status, WNOHANG)) == 0 && waited < kReadLimitS * 100; waited++)
      usleep(10000);
    if (ended == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int records_ = -1;
  bool waited_ = false;
};

// The source serves its duplicates from a socket in the runtime folder it
// found at its first duplicate, for the rest of the process; so every case
// of the process uses that one folder, removed when the process ends.
const std::string& ProcessFolder() {
  static const std::string folder = [] {
    char path[] = "/tmp/zk-handover-XXXXXX";
    if (!mkdtemp(path)) return std::string();
    static std::string removed;
    removed = path;
    atexit([] {
      nftw(removed.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 8,
           FTW_DEPTH | FTW_PHYS);
    });
    return std::string(path);
  }();
  return folder;
}

class SocketHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ProcessFolder().empty());
    setenv("ZELK_RUNTIME_DIR", ProcessFolder().c_str(), 1);
  }
  void TearDown() override { unsetenv("ZELK_RUNTIME_DIR"); }
};

TEST_F(SocketHandoverTest, TargetTalksOverTheFetchedConnection) {
  Connection link;
  ASSERT_GE(link.Served, 0);
  Target target([](WSAPROTOCOL_INFOA record) {
    const SOCKET s = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &record, 0, 0);
    if (s == INVALID_SOCKET) return 1;
    // A record is good for one fetch only.
    if (WSASocketA(AF_INET, SOCK_STREAM, 0, &record, 0, 0) != INVALID_SOCKET || WSAGetLastError() != WSAEINVAL)
      return 2;
    char word[5];
    if (!ReadAll((int)s, word, 5) || memcmp(word, "hello", 5) != 0) return 3;
    if (write((int)s, "world", 5) != 5) return 4;
    return 0;
  });
  WSAPROTOCOL_INFOA record;
  ASSERT_EQ(0, WSADuplicateSocketA(link.Served, (DWORD)target.Pid(), &record));
  HandoverClaim claim;
  ASSERT_TRUE(zk::sock::ReadHandoverRecord(&record, sizeof record, &claim));
  EXPECT_EQ((uint32_t)getpid(), claim.Source);
  EXPECT_EQ((uint32_t)target.Pid(), claim.Target);
  EXPECT_EQ(AF_INET, record.iAddressFamily);
  EXPECT_EQ(SOCK_STREAM, record.iSocketType);
  EXPECT_EQ(IPPROTO_TCP, record.iProtocol);
  target.Give(record);
  ASSERT_EQ(5, write(link.Client, "hello", 5));
  char word[5];
  ASSERT_TRUE(ReadAll(link.Client, word, 5));
  EXPECT_EQ(0, memcmp(word, "world", 5));
  EXPECT_EQ(0, target.Wait());
  EXPECT_EQ(1, ZkEndDuplicateSocket(&record));
  // Ended exchanges are gone.
  EXPECT_EQ(SOCKET_ERROR, ZkEndDuplicateSocket(&record));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST_F(SocketHandoverTest, SourceKeepsTheConnectionAliveWhileOnlyTheTargetHoldsIt) {
  Connection link;
  ASSERT_GE(link.Served, 0);
  int ready[2];
  ASSERT_EQ(0, pipe2(ready, O_CLOEXEC));
  Target target([&ready](WSAPROTOCOL_INFOA record) {
    const SOCKET s = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &record, 0, 0);
    if (s == INVALID_SOCKET) return 1;
    if (write(ready[1], "r", 1) != 1) return 2;
    char word[5];
    if (!ReadAll((int)s, word, 5) || memcmp(word, "after", 5) != 0) return 3;
    return write((int)s, "still", 5) == 5 ? 0 : 4;
  });
  close(ready[1]);
  WSAPROTOCOL_INFOA record;
  ASSERT_EQ(0, WSADuplicateSocketA(link.Served, (DWORD)target.Pid(), &record));
  target.Give(record);
  char flag;
  ASSERT_EQ(1, ReadByte(ready[0], &flag));
  close(ready[0]);
  EXPECT_EQ(1, ZkEndDuplicateSocket(&record));
  ASSERT_EQ(0, closesocket(link.Served));
  link.Served = -1;
  ASSERT_EQ(5, write(link.Client, "after", 5));
  char word[5];
  ASSERT_TRUE(ReadAll(link.Client, word, 5));
  EXPECT_EQ(0, memcmp(word, "still", 5));
  EXPECT_EQ(0, target.Wait());
}

TEST_F(SocketHandoverTest, AnUnfetchedDuplicateIsClosedWhenTheExchangeEnds) {
  Connection link;
  ASSERT_GE(link.Served, 0);
  int ended[2];
  ASSERT_EQ(0, pipe2(ended, O_CLOEXEC));
  Target target([&ended](WSAPROTOCOL_INFOA record) {
    char flag;
    if (ReadByte(ended[0], &flag) != 1) return 1;
    // Too late: the source ended the exchange.
    return WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &record, 0, 0) == INVALID_SOCKET &&
                   WSAGetLastError() == WSAEINVAL
               ? 0
               : 2;
  });
  close(ended[0]);
  WSAPROTOCOL_INFOA record;
  ASSERT_EQ(0, WSADuplicateSocketA(link.Served, (DWORD)target.Pid(), &record));
  target.Give(record);
  EXPECT_EQ(0, ZkEndDuplicateSocket(&record));
  ASSERT_EQ(1, write(ended[1], "e", 1));
  close(ended[1]);
  EXPECT_EQ(0, target.Wait());
  // With the source's own copy closed nothing holds the connection: the client sees its end.
  close(link.Served);
  link.Served = -1;
  char byte;
  EXPECT_EQ(0, ReadByte(link.Client, &byte));
}

TEST_F(SocketHandoverTest, OnlyTheNamedTargetFetches) {
  Connection link;
  ASSERT_GE(link.Served, 0);
  // A third process that rewrites the record to name itself still gets nothing.
  Target intruder([](WSAPROTOCOL_INFOA record) {
    record.dwProviderFlags = (DWORD)getpid();
    return WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &record, 0, 0) == INVALID_SOCKET ? 0
                                                                                                                  : 1;
  });
  Target named([](WSAPROTOCOL_INFOA) {
    pause();
    return 0;
  });
  WSAPROTOCOL_INFOA record;
  ASSERT_EQ(0, WSADuplicateSocketA(link.Served, (DWORD)named.Pid(), &record));
  intruder.Give(record);
  EXPECT_EQ(0, intruder.Wait());
  // The record is not this process's to fetch either.
  EXPECT_EQ(INVALID_SOCKET, WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &record, 0, 0));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  EXPECT_EQ(0, ZkEndDuplicateSocket(&record));
}

TEST_F(SocketHandoverTest, DuplicateRefusesWhatCannotBeHandedOver) {
  Connection link;
  ASSERT_GE(link.Served, 0);
  WSAPROTOCOL_INFOA record;
  int pipe_ends[2];
  ASSERT_EQ(0, pipe2(pipe_ends, O_CLOEXEC));
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  struct Case {
    SOCKET Socket;
    DWORD Process;
    LPWSAPROTOCOL_INFOA Record;
    int Error;
  } cases[] = {
      {(SOCKET)pipe_ends[0], (DWORD)getpid(), &record, WSAENOTSOCK},
      {(SOCKET)link.Served, (DWORD)getpid(), nullptr, WSAEFAULT},
      {(SOCKET)link.Served, (DWORD)gone, &record, WSAEINVAL},
      {(SOCKET)link.Served, 0, &record, WSAEINVAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SOCKET_ERROR, WSADuplicateSocketA(c.Socket, c.Process, c.Record)) << c.Error;
    EXPECT_EQ(c.Error, WSAGetLastError());
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

TEST(HandoverRecordTest, ReaderAcceptsOnlyWholeRecordsOfTheLayer) {
  HandoverClaim claim;
  claim.Source = 1234;
  claim.Target = 5678;
  claim.Token = 0x0123456789abcdefull;
  claim.Family = AF_INET;
  claim.Type = SOCK_STREAM;
  claim.Protocol = IPPROTO_TCP;
  WSAPROTOCOL_INFOA good;
  zk::sock::WriteHandoverRecord(claim, &good);
  HandoverClaim read;
  ASSERT_TRUE(zk::sock::ReadHandoverRecord(&good, sizeof good, &read));
  EXPECT_EQ(1234u, read.Source);
  EXPECT_EQ(5678u, read.Target);
  EXPECT_EQ(0x0123456789abcdefull, read.Token);
  EXPECT_EQ(0x89abcdefu, good.dwServiceFlags3);
  EXPECT_EQ(0x01234567u, good.dwServiceFlags4);
  EXPECT_EQ(372u, sizeof good);

  struct Case {
    const char* What;
    void (*Spoil)(WSAPROTOCOL_INFOA*);
  } cases[] = {
      {"magic", [](WSAPROTOCOL_INFOA* r) { r->ProviderId.Data4[7] ^= 1; }},
      {"token", [](WSAPROTOCOL_INFOA* r) { r->dwServiceFlags3 = r->dwServiceFlags4 = 0; }},
      {"source", [](WSAPROTOCOL_INFOA* r) { r->dwCatalogEntryId = 0; }},
      {"target", [](WSAPROTOCOL_INFOA* r) { r->dwProviderFlags = 0x80000000u; }},
      {"family", [](WSAPROTOCOL_INFOA* r) { r->iAddressFamily = AF_UNIX; }},
      {"type", [](WSAPROTOCOL_INFOA* r) { r->iSocketType = SOCK_RAW; }},
      {"protocol", [](WSAPROTOCOL_INFOA* r) { r->iProtocol = 256; }},
      {"text", [](WSAPROTOCOL_INFOA* r) { memset(r->szProtocol, 'x', sizeof r->szProtocol); }},
  };
  for (const Case& c : cases) {
    WSAPROTOCOL_INFOA spoilt = good;
    c.Spoil(&spoilt);
    EXPECT_FALSE(zk::sock::ReadHandoverRecord(&spoilt, sizeof spoilt, &read)) << c.What;
  }
  EXPECT_FALSE(zk::sock::ReadHandoverRecord(&good, sizeof good - 1, &read));
}

}  // namespace
