// The extension tcpkit as the loader reads it: the identification text,
// the seven error records and the 64 binding records of TCP_IP, TCPStream
// and TCPDatagram in their order, records sharing a handler where the
// table says so.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>
#include <windows.h>

#include "../common/ExtensionLoader.h"
#include "SocketObject.h"
#include "ZelkExtension.h"

namespace {

// Loads the tcpkit library and compares what its exports hand out with tables written out here.
// Ordinal 2 copies the identification text, ordinal 4 returns the error records and
// Module::Table() gives the binding records, while ordinal 5 is only checked for being there. The
// shared exttest helpers do the comparing. The last test calls ClampBacklog and reads the event
// masks directly, without the loader. The module name is a named array because a string literal
// cannot be a template argument.
constexpr char kModuleName[] = "tcpkit";
using Module = exttest::Extension<kModuleName>;

TEST(TcpkitExports, IdentificationText) {
  ASSERT_NE(Module::Library(), HMODULE(0));
  // An ordinal carries no type, so the function type given here has to match the export.
  auto text = Module::Ordinal<exttest::IdentificationExport>(2);
  ASSERT_NE(text, nullptr);
  // 45 characters; a buffer of 10 gets the first 10 and no terminator.
  exttest::ExpectBoundedCopies(text, "ZELK Support DLL v3.7 |ZELK version:4.62.12.a",
                               {{48, 45, 3}, {45, 45, 0}, {10, 10, 0}});
  EXPECT_NE(Module::Ordinal<void (*)(Processor*)>(5), nullptr);
}

TEST(TcpkitExports, SevenErrorRecords) {
  // Codes are not positions: after 5 comes 8, so the record at index 6 has code 8.
  const exttest::ErrorRecordCase expected[] = {
      {0, "ZSC_TCPIP_ERROR", "TCP/IP Error: "},
      {1, "ZSC_TCPIP_ABSENT", "WinSock.dll not found"},
      {2, "ZSC_CHANNEL_BUSY", "Channel is busy"},
      {3, "ZSC_NO_CONNECTION", "There is no connection"},
      {4, "ZSC_TIMEOUT", "Communication timeout"},
      {5, "ZSC_CONNECTION_FAILED", "Connection failed"},
      {8, "ZSC_HOST_NOT_FOUND", "Host not found"},
  };
  auto table = Module::Ordinal<const ZkErrorRecord* (*)()>(4);
  ASSERT_NE(table, nullptr);
  // Guards the list above: a row dropped from it fails here instead of quietly shortening the
  // comparison.
  ASSERT_EQ(sizeof expected / sizeof expected[0], 7u);
  const ZkErrorRecord* records = table();
  exttest::ExpectErrorRecords(records, expected);
  // The record after the seven has code 0. The first real record has code 0 as well, so the code
  // alone does not tell where the table ends.
  EXPECT_EQ(records[7].Code, 0);
}

// The number is the handler's: records with the same number share one,
// records with different numbers do not.
TEST(TcpkitExports, BindingTableInOrderWithSharedHandlers) {
  // Overloads share a handler, as the three Read forms do with 37, except for the two TCPDatagram
  // constructors with 45 and 46. The three destructors share 2. The numbers express only sameness,
  // so a new record takes the number of the handler it shares, or a fresh one.
  const exttest::BindingCase expected[] = {
      {1, "TCP_IP::TCP_IP(void)"},
      {2, "TCP_IP::~TCP_IP(void)"},
      {3, "TCP_IP::NetToHostInt(int)"},
      {4, "TCP_IP::HostToNetInt(int)"},
      {5, "TCP_IP::NetToHostShortInt(int)"},
      {6, "TCP_IP::HostToNetShortInt(int)"},
      {7, "TCP_IP::StrAddrToInt(object String)"},
      {8, "TCP_IP::IntAddrToStr(int)"},
      {9, "TCP_IP::GetSocketName(void)"},
      {10, "TCP_IP::GetHostName(void)"},
      {11, "TCP_IP::GetHostByName(object String)"},
      {12, "TCP_IP::GetHostByAddress(int)"},
      {13, "TCP_IP::GetServByName(object String)"},
      {13, "TCP_IP::GetServByName(object String, object String)"},
      {14, "TCP_IP::GetServByPort(int, object String)"},
      {14, "TCP_IP::GetServByPort(int)"},
      {15, "TCP_IP::GetLastError(void)"},
      {16, "TCP_IP::GetErrorString(int)"},
      {17, "TCP_IP::CancelAsyncRequest(int)"},
      {18, "TCP_IP::GetMaxSockets(void)"},
      {19, "TCP_IP::EnableLinger(boolean, int)"},
      {20, "TCP_IP::ReuseAddress(boolean)"},
      {21, "TCP_IP::NoDelay(boolean)"},
      {22, "TCP_IP::DontRoute(boolean)"},
      {23, "TCP_IP::OOBinLine(boolean)"},
      {24, "TCP_IP::SetReciveBufferSize(int)"},
      {25, "TCP_IP::SetSendBufferSize(int)"},
      {26, "TCP_IP::BroadCast(boolean)"},
      {27, "TCP_IP::Ping( object String, int )"},
      {28, "TCPStream::TCPStream(void)"},
      {2, "TCPStream::~TCPStream(void)"},
      {29, "TCPStream::Reset(void)"},
      {29, "TCPStream::Reset(boolean)"},
      {30, "TCPStream::InitServer(object SocketAddress)"},
      {30, "TCPStream::InitServer(object SocketAddress, int)"},
      {31, "TCPStream::Accept(void)"},
      {32, "TCPStream::GetPeerName(void)"},
      {33, "TCPStream::Connect(object SocketAddress)"},
      {34, "TCPStream::Write(object String)"},
      {34, "TCPStream::Write(object String, int, int)"},
      {35, "TCPStream::SendOutOfBound(object String)"},
      {35, "TCPStream::SendOutOfBound(object String, int, int)"},
      {36, "TCPStream::Shutdown( boolean )"},
      {37, "TCPStream::Read(int)"},
      {37, "TCPStream::Read(int,boolean)"},
      {37, "TCPStream::Read(void)"},
      {38, "TCPStream::ReceiveOOB(int)"},
      {39, "TCPStream::AllowRedirection( void )"},
      {39, "TCPStream::AllowRedirection( refer object String )"},
      {40, "TCPStream::DisableRedirection( void )"},
      {41, "TCPStream::AcceptRedirection( void )"},
      {42, "TCPStream::AcceptConnectionAndRedirect( int )"},
      {42, "TCPStream::AcceptConnectionAndRedirect( refer object String )"},
      {43, "TCPStream::RedirectTo( int )"},
      {43, "TCPStream::RedirectTo( refer object String )"},
      {44, "TCPStream::GetRedirectionList( refer object String )"},
      {45, "TCPDatagram::TCPDatagram(void)"},
      {46, "TCPDatagram::TCPDatagram(int)"},
      {2, "TCPDatagram::~TCPDatagram(void)"},
      {47, "TCPDatagram::Send(object SocketAddress, object String)"},
      {47, "TCPDatagram::Send(object SocketAddress, object String, int, int)"},
      {48, "TCPDatagram::Receive(void)"},
      {49, "TCPDatagram::GetMaxDatagram(void)"},
      {50, "TCPDatagram::GetPeerName(void)"},
  };
  ASSERT_EQ(sizeof expected / sizeof expected[0], 64u);
  const CFuncDef* table = Module::Table();
  ASSERT_NE(table, nullptr);
  // 50 is the number of different handlers: 64 records less the 14 that reuse one already listed.
  exttest::ExpectBindingTable(table, expected, 50u);
}

TEST(SocketObjects, BacklogAndEventSets) {
  // The top is the system's maximum, 4096 with this platform's headers.
  static_assert(SOMAXCONN == 4096, "the table's top is this platform's SOMAXCONN");
  // Pairs of given and expected backlog. Below 1 the result is 1, as for -3 and 0; above 4096 it
  // is 4096, as for 4097. The values at and beside both limits catch a bound that is off by one.
  const int cases[][2] = {{-3, 1},      {0, 1},       {1, 1},       {2, 2},          {5, 5},
                          {10, 10},     {1024, 1024}, {4095, 4095}, {4096, 4096},    {4097, 4096},
                          {100000, 4096}, {INT_MAX, 4096}};
  for (const auto& c : cases) EXPECT_EQ(c[1], ClampBacklog(c[0])) << c[0];
  // In Winsock's FD_ bits, 0x03 is read and write. 0x27 adds out-of-band data (0x04) and close
  // (0x20), 0x28 is accept (0x08) and close, and 0x37 is the connected set plus connect (0x10).
  EXPECT_EQ(0x03, EVENTS_DATAGRAM);
  EXPECT_EQ(0x27, EVENTS_CONNECTED);
  EXPECT_EQ(0x28, EVENTS_LISTENING);
  EXPECT_EQ(0x37, EVENTS_CONNECTING);
}

}  // namespace
