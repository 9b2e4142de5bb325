// The socket failure texts of the connector: the table as written, the
// fallback for other codes, and the report and bad-block lines.
#include <gtest/gtest.h>

#include <string>

#include "SocketErrorText.h"

namespace {

const char kTime[] = "Mon Dec 21 06:10:00 2026\n";  // asctime's form

TEST(SocketErrorText, TableTextsAndTheFallback) {
  struct Case {
    int Code;
    const char* Text;
  } cases[] = {
      {10048, "The specified TCP/IP port is already in use.\r\nPossible another copy of program is running."},
      {10061, "The attempt to connect was forcefully rejected."},
      {10060, "Attempt to connect timed out without establishing a connection"},
      {10093, "A successful WSAStartup must occur before using this API."},
      {10035, "WinSock.dll error # 10035"},
      {0, "WinSock.dll error # 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Text, SocketErrorText::Text(c.Code)) << c.Code;
  EXPECT_EQ(nullptr, SocketErrorText::TableText(10035));
  // The longest text keeps its five lines.
  const std::string address = SocketErrorText::Text(10014);
  EXPECT_EQ(0u, address.find("The name or the namelen argument is not a valid part of the user address space,\r\n"));
  EXPECT_EQ(address.size() - 22, address.rfind("\r\nsocket descriptor s."));
}

TEST(SocketErrorText, ReportLineNamesWhereAndWhen) {
  struct Case {
    const char* Context;
    std::string System;
    const char* Line;
  } cases[] = {
      {"OnWrite", "", "[OnWrite] Connection #3 at Mon Dec 21 06:10:00 2026, The connection was reset by the remote side.\r\n"},
      {"", "", "Connection #3 at Mon Dec 21 06:10:00 2026, The connection was reset by the remote side.\r\n"},
      {nullptr, "Reset.", "Connection #3 at Mon Dec 21 06:10:00 2026, The connection was reset by the remote side. Reset.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Line, SocketErrorText::ReportLine(c.Context, 3, kTime, 10054, c.System));
}

TEST(SocketErrorText, BadBlockLine) {
  EXPECT_EQ("ERROR: Connection #12 at Mon Dec 21 06:10:00 2026 the block of data is not zelk serialized variable.\r\n",
            SocketErrorText::BadBlockLine(12, kTime));
  // The time text is asctime's, line end and all.
  const std::string now = SocketErrorText::TimeText(0);
  ASSERT_EQ(25u, now.size());
  EXPECT_EQ('\n', now.back());
}

}  // namespace
