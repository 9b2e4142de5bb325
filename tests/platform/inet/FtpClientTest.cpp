// The FTP client against a scripted server on a thread of the test: the
// commands it sends, ASCII line ends split over any pieces, a download cut
// short, a PASV reply naming another host, a reply that is none, and names
// with line breaks.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <windows.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/afxinet.h"

namespace {

int ListenLocal(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 2) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    return -1;
  port = ntohs(a.sin_port);
  return fd;
}

void Write(int fd, const std::string& text) {
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) < 0) return;
}

// One control connection served by rules: the reply to each verb, the
// bytes a RETR sends (in pieces of `Piece`), and whether the server ends
// the control connection in the middle of that download instead.
class ScriptedServer {
 public:
  std::string Payload;
  size_t Piece = 1;
  bool CutDownload = false;
  bool RefuseEpsv = false;
  std::string PwdReply = "257 \"/\" is current";

  ScriptedServer() { m_listener = ListenLocal(m_port); }
  ~ScriptedServer() {
    if (m_thread.joinable()) m_thread.join();
    close(m_listener);
  }
  uint16_t Port() const { return m_port; }
  void Start() { m_thread = std::thread([this] { Serve(); }); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }
  std::string Received() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_received;
  }

 private:
  void Serve() {
    pollfd p = {m_listener, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return;
    const int control = accept(m_listener, nullptr, nullptr);
    Write(control, "220 Scripted.\r\n");
    std::string pending;
    int data = -1;
    char buffer[512];
    for (;;) {
      const size_t end = pending.find("\r\n");
      if (end == std::string::npos) {
        pollfd q = {control, POLLIN, 0};
        if (poll(&q, 1, 10000) <= 0) break;
        const ssize_t got = recv(control, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        continue;
      }
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_received += line + "|";
      }
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "USER") Write(control, "331 Password.\r\n");
      else if (verb == "PASS") Write(control, "230 In.\r\n");
      else if (verb == "FEAT") Write(control, "500 No features.\r\n");
      else if (verb == "PWD") Write(control, PwdReply + "\r\n");
      else if (verb == "TYPE" || verb == "CWD") Write(control, "200 Ok.\r\n");
      else if (verb == "EPSV" && RefuseEpsv) Write(control, "500 Not understood.\r\n");
      else if (verb == "EPSV" || verb == "PASV") {
        uint16_t port = 0;
        data = ListenLocal(port);
        // The PASV reply names a host that is not the server.
        Write(control, verb == "EPSV" ? "229 Extended (|||" + std::to_string(port) + "|)\r\n"
                                      : "227 Passive (10,9,8,7," + std::to_string(port >> 8) + "," +
                                            std::to_string(port & 255) + ")\r\n");
      } else if (verb == "RETR") {
        Write(control, "150 Sending.\r\n");
        const int stream = accept(data, nullptr, nullptr);
        const size_t upTo = CutDownload ? Payload.size() / 2 : Payload.size();
        for (size_t at = 0; at < upTo; at += Piece) {
          Write(stream, Payload.substr(at, std::min(Piece, upTo - at)));
          usleep(200);
        }
        if (CutDownload) {
          close(stream);
          break;
        }
        close(stream);
        Write(control, "226 Done.\r\n");
      } else if (verb == "QUIT") {
        Write(control, "221 Bye.\r\n");
        break;
      } else {
        Write(control, "502 Not here.\r\n");
      }
    }
    if (data >= 0) close(data);
    close(control);
  }

  int m_listener = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
  std::mutex m_lock;
  std::string m_received;
};

class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/ftpclient_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
  }
  void TearDown() override {
    std::string command = "rm -rf " + Folder;
    if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << Folder;
  }
  CFtpConnection* Connect(CInternetSession& session, ScriptedServer& server) {
    server.Start();
    try {
      return session.GetFtpConnection("127.0.0.1", "me", "pw", server.Port(), TRUE);
    } catch (CInternetException* failed) {
      ADD_FAILURE() << failed->m_dwError;
      failed->Delete();
      return nullptr;
    }
  }
  std::string Read(const std::string& name) {
    std::ifstream in((Folder + "/" + name).c_str(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    const std::string command = "ls -A " + Folder;
    FILE* list = popen(command.c_str(), "r");
    char line[512];
    while (list && fgets(line, sizeof line, list)) names.push_back(std::string(line, strcspn(line, "\n")));
    if (list) pclose(list);
    return names;
  }
  std::string Folder;
};

// ASCII: each CR LF becomes LF, whichever pieces it arrives in; a CR alone
// stays, the last byte included. TYPE A goes before the transfer, once.
TEST_F(FtpClientTest, AsciiLineEndsOverAnyPieces) {
  ScriptedServer server;
  server.Payload = "a\r\nb\r\r\nc\r";
  CInternetSession session("test");
  CFtpConnection* connection = Connect(session, server);
  ASSERT_NE(connection, nullptr);
  const std::string local = Folder + "/got.txt";
  EXPECT_TRUE(connection->GetFile("a.txt", local.c_str(), FALSE, 0x80, FTP_TRANSFER_TYPE_ASCII));
  delete connection;
  server.Join();
  EXPECT_EQ(Read("got.txt"), "a\nb\r\nc\r");
  EXPECT_EQ(server.Received(), "USER me|PASS pw|FEAT|TYPE A|EPSV|RETR a.txt|QUIT|");
  EXPECT_EQ(Files(), std::vector<std::string>{"got.txt"});
}

// A download the server ends half-way leaves the file there before as it
// was and no temporary file.
TEST_F(FtpClientTest, ADownloadCutShortChangesNothing) {
  ScriptedServer server;
  server.Payload = std::string(4000, 'x');
  server.Piece = 1000;
  server.CutDownload = true;
  std::ofstream((Folder + "/got.bin").c_str()) << "before";
  CInternetSession session("test");
  CFtpConnection* connection = Connect(session, server);
  ASSERT_NE(connection, nullptr);
  const std::string local = Folder + "/got.bin";
  EXPECT_FALSE(connection->GetFile("b.bin", local.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FTP_DROPPED));
  // The connection is gone for good.
  DWORD length = 64;
  char directory[64];
  EXPECT_FALSE(connection->GetCurrentDirectory(directory, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FTP_DROPPED));
  delete connection;
  server.Join();
  EXPECT_EQ(Read("got.bin"), "before");
  EXPECT_EQ(Files(), std::vector<std::string>{"got.bin"});
}

// Without EPSV the PASV reply's port is used on the server's own address,
// not on the host the reply names.
TEST_F(FtpClientTest, PassiveDataGoesToTheServerAlone) {
  ScriptedServer server;
  server.RefuseEpsv = true;
  server.Payload.assign("\x00\r\n\xff", 4);
  CInternetSession session("test");
  CFtpConnection* connection = Connect(session, server);
  ASSERT_NE(connection, nullptr);
  const std::string local = Folder + "/got.bin";
  EXPECT_TRUE(connection->GetFile("b.bin", local.c_str(), FALSE));
  delete connection;
  server.Join();
  EXPECT_EQ(Read("got.bin"), std::string("\x00\r\n\xff", 4));
  EXPECT_EQ(server.Received(), "USER me|PASS pw|FEAT|TYPE I|EPSV|PASV|RETR b.bin|QUIT|");
}

// The directory queries answer the length with the zero, and the size
// needed for a buffer too small; names with line breaks are refused
// before anything is sent.
TEST_F(FtpClientTest, DirectoryQueriesAndLineBreaks) {
  ScriptedServer server;
  CInternetSession session("test");
  CFtpConnection* connection = Connect(session, server);
  ASSERT_NE(connection, nullptr);
  char directory[8];
  DWORD length = 1;
  EXPECT_FALSE(connection->GetCurrentDirectory(directory, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, 2u);
  length = sizeof directory;
  EXPECT_TRUE(connection->GetCurrentDirectory(directory, &length));
  EXPECT_STREQ(directory, "/");
  EXPECT_EQ(length, 2u);
  char url[64];
  length = sizeof url;
  EXPECT_TRUE(connection->GetCurrentDirectoryAsURL(url, &length));
  EXPECT_EQ(std::string(url), "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/");
  EXPECT_FALSE(connection->SetCurrentDirectory("sub\r\nDELE a.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(connection->Rename("a.txt", "b\n.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  delete connection;
  server.Join();
  EXPECT_EQ(server.Received(), "USER me|PASS pw|FEAT|PWD|PWD|PWD|QUIT|");
}

// A reply that is none drops the connection for good.
TEST_F(FtpClientTest, AReplyThatIsNoneDropsTheConnection) {
  ScriptedServer server;
  server.PwdReply = "hello there";
  CInternetSession session("test");
  CFtpConnection* connection = Connect(session, server);
  ASSERT_NE(connection, nullptr);
  char directory[64];
  DWORD length = sizeof directory;
  EXPECT_FALSE(connection->GetCurrentDirectory(directory, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_REPLY));
  EXPECT_FALSE(connection->SetCurrentDirectory("sub"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FTP_DROPPED));
  delete connection;
  server.Join();
  EXPECT_EQ(server.Received(), "USER me|PASS pw|FEAT|PWD|");
}

}  // namespace
