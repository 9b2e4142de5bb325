// The readers of what an FTP server sends: replies cut from bytes that
// arrive in any pieces, the passive addresses, the directory of PWD, the
// three listing forms and the masks a search matches.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "inet/FtpReplies.h"

namespace {

using zk::FtpReply;
using zk::FtpReplyReader;

std::vector<FtpReply> ReadAll(const std::string& bytes, size_t piece) {
  FtpReplyReader reader;
  std::vector<FtpReply> replies;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    FtpReply reply;
    while (reader.Next(reply)) replies.push_back(reply);
  }
  return replies;
}

// One-line and multi-line replies come out whole whatever the pieces they
// arrive in; a line inside a multi-line reply that starts with another
// code, or with the code and a '-', does not end it.
TEST(FtpReplies, RepliesAreCutWhole) {
  const std::string bytes =
      "220 Ready.\r\n"
      "211-Features:\r\n MLST type*;size*;\r\n200 not the end\r\n211-still not\r\n211 End\r\n"
      "530 Authentication failed.\n";
  for (size_t piece : {1u, 3u, 7u, 1000u}) {
    const std::vector<FtpReply> replies = ReadAll(bytes, piece);
    ASSERT_EQ(replies.size(), 3u) << piece;
    EXPECT_EQ(replies[0].Code, 220);
    EXPECT_EQ(replies[0].Text, "220 Ready.");
    EXPECT_EQ(replies[1].Code, 211);
    EXPECT_EQ(replies[1].Text, "211-Features:\n MLST type*;size*;\n200 not the end\n211-still not\n211 End");
    EXPECT_EQ(replies[2].Code, 530);
    EXPECT_EQ(replies[2].Text, "530 Authentication failed.");
  }
}

// A CR or zero byte inside a line is read as a space: a reply's text
// reaches error messages.
TEST(FtpReplies, ControlBytesInsideALineBecomeSpaces) {
  const char raw[] = "550 a\rb\0c\r\n";
  const std::string bytes(raw, sizeof raw - 1);
  const std::vector<FtpReply> replies = ReadAll(bytes, 4);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].Text, "550 a b c");
}

// What is no reply breaks the reader for good.
TEST(FtpReplies, NoReplyBreaksTheReader) {
  const struct {
    std::string bytes;
  } cases[] = {{"hello\r\n"}, {"2200 x\r\n"}, {"620 x\r\n"}, {"22 x\r\n"}, {std::string(9000, '2')}};
  for (const auto& c : cases) {
    FtpReplyReader reader;
    reader.Feed(c.bytes.data(), c.bytes.size());
    FtpReply reply;
    EXPECT_FALSE(reader.Next(reply)) << c.bytes.substr(0, 10);
    EXPECT_TRUE(reader.Broken()) << c.bytes.substr(0, 10);
    reader.Feed("200 ok\r\n", 8);
    EXPECT_FALSE(reader.Next(reply));
  }
}

TEST(FtpReplies, PassiveAddresses) {
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_TRUE(zk::ParsePassiveReply("227 Entering Passive Mode (127,0,0,1,195,80).", address, port));
  EXPECT_EQ(address, 0x7F000001u);
  EXPECT_EQ(port, 195 * 256 + 80);
  ASSERT_TRUE(zk::ParsePassiveReply("227 =10,1,2,3,0,21", address, port));
  EXPECT_EQ(port, 21);
  for (const char* bad : {"227 (127,0,0,1,195)", "227 (256,0,0,1,1,1)", "227 (1,2,3,4,0,0)", "227 none"})
    EXPECT_FALSE(zk::ParsePassiveReply(bad, address, port)) << bad;

  ASSERT_TRUE(zk::ParseExtendedPassiveReply("229 Entering extended passive mode (|||50123|).", port));
  EXPECT_EQ(port, 50123);
  for (const char* bad : {"229 (|||0|)", "229 (|||65536|)", "229 (||50123|)", "229 (|||50a|)", "229 (1113|)"})
    EXPECT_FALSE(zk::ParseExtendedPassiveReply(bad, port)) << bad;
}

TEST(FtpReplies, DirectoryOfPwd) {
  const struct {
    const char* text;
    const char* directory;  // null: refused
  } cases[] = {
      {"257 \"/\" is the current directory.", "/"},
      {"257 \"/a \"\"quoted\"\" b\" ok", "/a \"quoted\" b"},
      {"257 \"\" empty", nullptr},
      {"257 no quotes", nullptr},
      {"257 \"/open", nullptr},
  };
  for (const auto& c : cases) {
    std::string directory = "unchanged";
    EXPECT_EQ(zk::ParseDirectoryReply(c.text, directory), c.directory != nullptr) << c.text;
    if (c.directory) EXPECT_EQ(directory, c.directory);
  }
}

uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

uint64_t TicksOf(int y, int mo, int d, int h, int mi, int s, int ms) {
  FILETIME t;
  EXPECT_TRUE(zk::CalendarFileTime(y, mo, d, h, mi, s, ms, t));
  return Ticks(t);
}

// The Unix epoch is 11644473600 seconds after 1601; a leap day counts.
TEST(FtpReplies, CalendarTimes) {
  EXPECT_EQ(TicksOf(1970, 1, 1, 0, 0, 0, 0), 116444736000000000ull);
  EXPECT_EQ(TicksOf(2024, 3, 1, 0, 0, 0, 0) - TicksOf(2024, 2, 28, 0, 0, 0, 0), 2ull * 86400 * 10000000);
  EXPECT_EQ(TicksOf(2026, 12, 21, 3, 10, 5, 250) - TicksOf(2026, 12, 21, 3, 10, 5, 0), 2500000ull);
  FILETIME t;
  EXPECT_FALSE(zk::CalendarFileTime(2026, 13, 1, 0, 0, 0, 0, t));
  EXPECT_FALSE(zk::CalendarFileTime(1600, 1, 1, 0, 0, 0, 0, t));
}

struct ListCase {
  bool machine;
  std::string line;
  bool taken;
  std::string name;
  uint64_t size;
  DWORD attributes;
  bool hasWrite;
};

// Lines of the three forms; the Unix form without a year takes the year
// given, a folder has 0x10, a file without its owner's write bit is
// read-only, a link is named without its target.
TEST(FtpReplies, ListingLines) {
  const ListCase cases[] = {
      {true, "type=file;size=10;modify=20261221031005.250;perm=r; a.txt", true, "a.txt", 10, 0x80, true},
      {true, "Type=DIR;Modify=20261221031005; my folder", true, "my folder", 0, 0x10, true},
      {true, "type=cdir; .", false, "", 0, 0, false},
      {true, "type=pdir; ..", false, "", 0, 0, false},
      {true, "type=file;size=3;modify=2026; short", true, "short", 3, 0x80, false},
      {true, "nofacts", false, "", 0, 0, false},
      {false, "-rw-r--r--   1 user group        10 Dec 21 03:10 a b.txt", true, "a b.txt", 10, 0x80, true},
      {false, "drwxr-xr-x   2 user group      4096 Jan  2  2019 sub", true, "sub", 4096, 0x10, true},
      {false, "-r--r--r--   1 user group         7 Mar  3 11:00 fixed", true, "fixed", 7, 0x1, true},
      {false, "lrwxrwxrwx   1 user group         4 Mar  3 11:00 link -> a.txt", true, "link", 4, 0x80, true},
      {false, "-rw-r--r--   1 user 10 Dec 21 03:10 nogroup", true, "nogroup", 10, 0x80, true},
      {false, "total 12", false, "", 0, 0, false},
      {false, "12-21-26  03:10AM                   10 a.txt", true, "a.txt", 10, 0x80, true},
      {false, "01-02-1999  11:59PM       <DIR>          old things", true, "old things", 0, 0x10, true},
      {false, "12-21-26  13:10AM                   10 a.txt", false, "", 0, 0, false},
  };
  for (const ListCase& c : cases) {
    ZkFtpEntry entry;
    const bool taken = c.machine ? zk::ParseMachineListLine(c.line, entry) : zk::ParseListLine(c.line, 2026, entry);
    ASSERT_EQ(taken, c.taken) << c.line;
    if (!taken) continue;
    EXPECT_EQ(entry.Name, c.name) << c.line;
    EXPECT_EQ(entry.Size, c.size) << c.line;
    EXPECT_EQ(entry.Attributes, c.attributes) << c.line;
    EXPECT_EQ(entry.HasWrite, c.hasWrite) << c.line;
    EXPECT_FALSE(entry.HasCreation);
  }
  ZkFtpEntry entry;
  ASSERT_TRUE(zk::ParseMachineListLine("type=file;modify=20261221031005.250; a", entry));
  EXPECT_EQ(Ticks(entry.Write), TicksOf(2026, 12, 21, 3, 10, 5, 250));
  ASSERT_TRUE(zk::ParseListLine("-rw-r--r-- 1 u g 1 Dec 21 03:10 a", 2025, entry));
  EXPECT_EQ(Ticks(entry.Write), TicksOf(2025, 12, 21, 3, 10, 0, 0));
  ASSERT_TRUE(zk::ParseListLine("12-21-26  03:10PM  1 a", 0, entry));
  EXPECT_EQ(Ticks(entry.Write), TicksOf(2026, 12, 21, 15, 10, 0, 0));
}

// A whole listing: CR LF or LF; empty lines and lines with a zero byte or
// a CR of their own left out.
TEST(FtpReplies, WholeListings) {
  const std::string bytes = std::string("type=file;size=1; a\r\n\r\ntype=file;size=2; b\n") +
                            std::string("type=file;size=3; c\0d\r\n", 23) + "type=file; c\rd\r\n" + "type=dir; e";
  const std::vector<ZkFtpEntry> entries = zk::ParseListing(bytes, true, 2026);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Name, "a");
  EXPECT_EQ(entries[1].Name, "b");
  EXPECT_EQ(entries[2].Name, "e");
}

TEST(FtpReplies, Masks) {
  const struct {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "anything", true}, {"*", "", true},      {"*.TXT", "a.txt", true},   {"*.txt", "a.txt.bak", false},
      {"s?b", "sub", true},    {"s?b", "sb", false}, {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false},
      {"", "a", false},        {"**a", "ba", true},
  };
  for (const auto& c : cases) EXPECT_EQ(zk::MaskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

// A connection with a line break in the server, user or password name is
// refused before anything is sent; nothing listens at the address given,
// so a connection tried would fail otherwise.
TEST(FtpReplies, LineBreaksInCredentialsAreRefusedFirst) {
  const struct {
    const char* server;
    const char* user;
    const char* password;
  } cases[] = {{"127.0.0.1\r\n", "u", "p"}, {"127.0.0.1", "u\nDELE x", "p"}, {"127.0.0.1", "u", "p\r"}};
  for (const auto& c : cases) {
    CInternetSession session("test");
    try {
      delete session.GetFtpConnection(c.server, c.user, c.password, 1, TRUE);
      ADD_FAILURE() << "connected";
    } catch (CInternetException* failed) {
      EXPECT_EQ(failed->m_dwError, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      failed->Delete();
    }
  }
}

// The texts of the internet failures, the server's reply on one line.
TEST(FtpReplies, ErrorTexts) {
  EXPECT_EQ(ZkInternetErrorText(ERROR_INTERNET_LOGIN_FAILURE, "530 No.\n530 Really not."),
            "The server refused the login: 530 No. 530 Really not.");
  EXPECT_EQ(ZkInternetErrorText(ERROR_INTERNET_CANNOT_CONNECT, ""), "The connection to the server could not be made.");
  EXPECT_EQ(ZkInternetErrorText(ERROR_INTERNET_TIMEOUT, ""), "The server did not answer in time.");
  CInternetException failure(ERROR_INTERNET_EXTENDED_ERROR, 1, "550 Gone.");
  char text[20];
  ASSERT_TRUE(failure.GetErrorMessage(text, sizeof text));
  EXPECT_STREQ(text, "The server refused ");
  EXPECT_FALSE(failure.GetErrorMessage(text, 0));
}

}  // namespace
