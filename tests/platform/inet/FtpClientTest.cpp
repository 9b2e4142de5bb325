// The FTP client against the scripted server of ScriptedFtpServer.h: the
// commands it sends, ASCII line ends split over any pieces, a download cut
// short, a PASV reply naming another host, a reply that is none, and names
// with line breaks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedFtpServer.h"
#include "platform/afxinet.h"

namespace {

using ftptest::ScriptedServer;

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
// The file gets the mode of a new file.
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
  // A normal file: the mode of a new file, not that of a private one.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat status;
  ASSERT_EQ(stat(local.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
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

// Without MLST among the features a search lists with LIST and matches
// the mask here; FindNextFile answers FALSE on reaching the last entry,
// which is still the current one.
TEST_F(FtpClientTest, SearchesOverList) {
  ScriptedServer server;
  server.Listing =
      "total 3\r\n"
      "-rw-r--r--   1 user group        10 Dec 21 03:10 a.txt\r\n"
      "drwxr-xr-x   2 user group      4096 Jan  2  2019 sub\r\n"
      "-rw-r--r--   1 user group        22 Jan  2  2019 B.TXT\r\n";
  CInternetSession session("test");
  CFtpConnection* connection = Connect(session, server);
  ASSERT_NE(connection, nullptr);
  {
    CFtpFileFind finder(connection);
    ASSERT_TRUE(finder.FindFile("*.txt"));
    EXPECT_EQ(finder.GetFileName(), "");
    EXPECT_TRUE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), "a.txt");
    EXPECT_EQ(finder.GetLength(), 10u);
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), "B.TXT");
    EXPECT_EQ(finder.GetAttributes(), 0x80u);
    FILETIME written;
    EXPECT_TRUE(finder.GetLastWriteTime(&written));
    EXPECT_FALSE(finder.GetCreationTime(&written));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_FALSE(finder.FindFile("*.none"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  }
  delete connection;
  server.Join();
  EXPECT_EQ(server.Received(), "USER me|PASS pw|FEAT|TYPE A|EPSV|LIST|EPSV|LIST|QUIT|");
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
