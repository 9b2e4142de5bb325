// The socket library's texts: the code table as scripts read it through
// GetErrorString, the report's message forms and the start-up's answers.
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include <string>

#include "SocketErrors.h"
#include "SocketLibrary.h"
#include "platform/winsock.h"

#include <sys/resource.h>

namespace {

// Checks how socket failures become text. GetErrorText turns a code into a fixed explanation,
// SystemSocketText gives the system's own wording, and FormatSocketMessage joins two texts into
// one message. Start-up has a lookup of its own, StartUpFailureText, which returns null when there
// is nothing to report. The limits on sockets and datagrams come last, with the library started
// for the part that reads the process's own limit.
TEST(SocketErrors, TableTexts) {
  struct Case {
    int Code;
    const char* Text;
  } cases[] = {
      {10004, "The (blocking) call was canceled using WSACancelBlockingCall."},
      {10013, "The requested address is a broadcast address,\r\nbut the appropriate flag was not set."},
      {10035,
       "The asynchronous operation cannot be scheduled\r\nat this time due to resource or other constraints\r\nwithin "
       "the Windows Sockets implementation."},
      {10037, "The asynchronous routine being canceled has already completed"},
      {10038, "The descriptor is not a socket."},
      // One line here, where the connector's table breaks it.
      {10048, "The specified TCP/IP port is already in use. Possible another copy of program is running."},
      {10054, "The connection was reset by the remote side."},
      {10055, "No buffer space is available. The socket cannot be created."},
      {10061, "The attempt to connect was forcefully rejected."},
      {10093, "A successful WSAStartup must occur before using this API."},
      {11001, "Authoritative Answer Host not found."},
      {11004, "Valid name, no data record of requested type."},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.Text, GetErrorText(c.Code)) << c.Code;
  // The long texts keep their line breaks and the blank before one of them.
  EXPECT_NE(nullptr, strstr(GetErrorText(10042), "SO_LINGER and SO_OOBINLINE are not \r\nsupported on sockets"));
  const std::string address = GetErrorText(10014);
  EXPECT_EQ(0u, address.find("The name or the namelen argument is not a valid part of the user address space,\r\n"));
  // The phrase searched for has 22 characters, two of them the line break, so a match at size - 22
  // means the text ends with it.
  EXPECT_EQ(address.size() - 22, address.rfind("\r\nsocket descriptor s."));
}

TEST(SocketErrors, CodesOutsideTheTable) {
  // 10059 lies between codes the table knows yet has no text, so being in range is not enough. -1
  // keeps its sign in the message.
  const int codes[] = {12345, 0, 10059, -1};
  const char* texts[] = {"Unknown WinSock.dll error # 12345", "Unknown WinSock.dll error # 0",
                         "Unknown WinSock.dll error # 10059", "Unknown WinSock.dll error # -1"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(texts[i], GetErrorText(codes[i]));
}

TEST(SocketErrors, MessageForms) {
  char message[1024];
  FormatSocketMessage(message, sizeof message, "The attempt to connect was forcefully rejected.", "Connection refused");
  EXPECT_STREQ("The attempt to connect was forcefully rejected. (Connection refused)", message);
  // Either part may be missing: a null first text leaves the second without parentheses, and an
  // empty second leaves the first bare.
  FormatSocketMessage(message, sizeof message, nullptr, "Connection refused");
  EXPECT_STREQ("Connection refused", message);
  FormatSocketMessage(message, sizeof message, "socket()", "");
  EXPECT_STREQ("socket()", message);
  // A text longer than the buffer is cut, never overrun.
  std::string longText(2000, 'x');
  FormatSocketMessage(message, sizeof message, longText.c_str(), "Connection refused");
  EXPECT_EQ(1023u, strlen(message));
}

TEST(SocketErrors, SystemTextIsStrerrorOfTheCode) {
  EXPECT_STREQ(strerror(ECONNREFUSED), SystemSocketText(10061));
  // The errno of the failure names it where several share the code.
  errno = ECONNRESET;
  EXPECT_STREQ(strerror(ECONNRESET), SystemSocketText(10054));
  errno = EPIPE;
  EXPECT_STREQ(strerror(EPIPE), SystemSocketText(10054));
  // Clears the EPIPE set above so that it has no part in the next lookup.
  errno = 0;
  EXPECT_STREQ(strerror(EAGAIN), SystemSocketText(10035));
  // Codes without a system text give an empty string, not null; FormatSocketMessage then leaves
  // the parentheses out.
  EXPECT_STREQ("", SystemSocketText(0));
  EXPECT_STREQ("", SystemSocketText(12345));
  // Looking the text up leaves the thread's last error alone.
  WSASetLastError(10061);
  // Looks up another code than the one just set, so an overwritten last error would show.
  SystemSocketText(10054);
  EXPECT_EQ(10061, WSAGetLastError());
}

TEST(SocketLibrary, StartUpAnswers) {
  // Answer 0 is success only together with version 0x0101; with 0x0202 or 0x0001 the same answer
  // yields the version text.
  EXPECT_EQ(nullptr, StartUpFailureText(0, 0x0101));
  struct Case {
    int Answer;
    WORD Version;
    const char* Text;
  } cases[] = {
      {0, 0x0202,
       "The version of Windows Sockets support requested is not provided by\r\nthis particular Windows Sockets "
       "implementation."},
      {0, 0x0001,
       "The version of Windows Sockets support requested is not provided by\r\nthis particular Windows Sockets "
       "implementation."},
      {10091, 0, "Underlying network subsystem is not ready for network communication."},
      {10092, 0,
       "The version of Windows Sockets support requested is not provided by this\nparticular Windows Sockets "
       "implementation."},
      {10067, 0, "Limit on the number of tasks supported by the\nWindows Sockets implementation has been reached."},
      {10036, 0, "A blocking Windows Sockets 1.1 operation is in progress."},
      {10014, 0, "Connection to WinSock.dll failed."},
  };
  // 10014 gets a general connection text here, not the one GetErrorText holds for that code.
  for (const Case& c : cases) EXPECT_STREQ(c.Text, StartUpFailureText(c.Answer, c.Version)) << c.Answer;
}

TEST(SocketLibrary, Limits) {
  EXPECT_EQ(1024, SocketLimitOf(1024));
  EXPECT_EQ(65535, SocketLimitOf(65535));
  // Limits up to 65535 pass unchanged; larger ones, RLIM_INFINITY among them, are cut to it.
  EXPECT_EQ(65535, SocketLimitOf(1048576));
  EXPECT_EQ(65535, SocketLimitOf((uint64_t)RLIM_INFINITY));
  // 65535 less 20 bytes of IPv4 header and 8 of UDP header.
  EXPECT_EQ(65507, MaxDatagram());
  ASSERT_TRUE(SocketsStarted());
  rlimit limit = {};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  // The expected value is the soft limit on open files, put through the same cap.
  EXPECT_EQ(SocketLimitOf(limit.rlim_cur), MaxSockets());
  StopSockets();
}

}  // namespace
