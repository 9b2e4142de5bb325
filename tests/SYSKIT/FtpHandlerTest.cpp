// The native side of FtpConnection: the module's count of live sessions
// and the context numbers it hands out, a partner's closing, and the
// status texts, on the classes themselves (the count is the module's own,
// which scripts cannot see).
#include <gtest/gtest.h>

#include <string>

#include "../platform/inet/ScriptedFtpServer.h"
#include "FtpSession.h"

namespace {

// A new session takes the count as its context number; the count rises
// once it is made and falls when it is destroyed.
TEST(FtpSessions, CountAndContextNumbers) {
  const int before = systools::LiveFtpSessions();
  {
    systools::FtpSession first;
    EXPECT_EQ(first.GetContext(), static_cast<DWORD_PTR>(before));
    EXPECT_EQ(first.GetAgent(), "Zelk Interpreter");
    EXPECT_EQ(systools::LiveFtpSessions(), before + 1);
    {
      systools::FtpSession second;
      EXPECT_EQ(second.GetContext(), static_cast<DWORD_PTR>(before + 1));
      EXPECT_EQ(systools::LiveFtpSessions(), before + 2);
    }
    EXPECT_EQ(systools::LiveFtpSessions(), before + 1);
  }
  EXPECT_EQ(systools::LiveFtpSessions(), before);
}

// Closing a partner quits the connection, deletes it and its session;
// the status switch stays.
TEST(FtpSessions, ClosingAPartner) {
  ftptest::ScriptedServer server;
  server.Start();
  const int before = systools::LiveFtpSessions();
  systools::FtpPartner partner;
  partner.Status = true;
  partner.Session = new systools::FtpSession();
  partner.Connection = partner.Session->GetFtpConnection("127.0.0.1", "me", "pw", server.Port(), TRUE);
  partner.Finder = new CFtpFileFind(partner.Connection);
  EXPECT_EQ(systools::LiveFtpSessions(), before + 1);
  partner.CloseAll();
  EXPECT_EQ(partner.Session, nullptr);
  EXPECT_EQ(partner.Connection, nullptr);
  EXPECT_EQ(partner.Finder, nullptr);
  EXPECT_TRUE(partner.Status);
  EXPECT_EQ(systools::LiveFtpSessions(), before);
  server.Join();
  EXPECT_EQ(server.Received(), "USER me|PASS pw|FEAT|QUIT|");
}

// Only the codes of the table are traced.
TEST(FtpSessions, StatusTextsOfTheTableOnly) {
  int traced = 0;
  for (DWORD code = 0; code < 200; ++code)
    if (systools::FtpStatusText(code)) ++traced;
  EXPECT_EQ(traced, 12);
  EXPECT_STREQ(systools::FtpStatusText(70), "Successfully terminated this handle value.\r\n");
  EXPECT_EQ(systools::FtpStatusText(42), nullptr);
}

}  // namespace
