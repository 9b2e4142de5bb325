// The extension peerlink as the loader reads it: the identification text,
// the 15 error records and the 68 binding records of ZCom, ZDebCom and
// ZLogCom in their order, records sharing a handler where the classes
// share an operation.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "../common/ExtensionLoader.h"
#include "ProgramStart.h"
#include "ZelkExtension.h"

namespace {

// A string literal cannot be a template argument, but a named array with static storage can;
// Extension is therefore given this constant, which fixes the module at compile time.
constexpr char kModuleName[] = "peerlink";
using Module = exttest::Extension<kModuleName>;

// Exports are fetched by ordinal, so the type given to Ordinal is the only statement of the
// signature here; the compiler cannot check it against the module.
TEST(PeerlinkExports, IdentificationText) {
  // ASSERT rather than EXPECT: without a loaded library the calls below have nothing to work on,
  // so the test ends here.
  ASSERT_NE(Module::Library(), HMODULE(0));
  auto text = Module::Ordinal<exttest::IdentificationExport>(2);
  // In the triples below, the second number is the smaller of the first and the text's 45
  // characters, and the third is the excess: 48 gives 45 and 3, the exact fit 45 gives 45 and 0,
  // and 9 cuts the text to 9 with 0 left.
  ASSERT_NE(text, nullptr);
  // 45 characters: the run-time version 4.62.12 and ".a".
  exttest::ExpectBoundedCopies(text, "ZELK Support DLL v3.7 |ZELK version:4.62.12.a",
                               {{48, 45, 3}, {45, 45, 0}, {9, 9, 0}});
  // Ordinal 5 is only looked up, not called, so this checks that the export is present and says
  // nothing about its effect.
  EXPECT_NE(Module::Ordinal<void (*)(Processor*)>(5), nullptr);
}

TEST(PeerlinkExports, FifteenErrorRecords) {
  // Each row is code, name, text. The codes equal the row positions, 0 to 14 without a gap.
  const exttest::ErrorRecordCase expected[] = {
      {0, "NC_BROKER_ABSENT", "Zelk Network Broker not found"},
      {1, "NC_TCPIP_ABSENT", "WinSock.dll not found"},
      {2, "NC_CHANNEL_BUSY", "Channel is busy"},
      {3, "NC_NO_CONNECTION", "There is no connection"},
      {4, "NC_TIMEOUT", "Communication timeout"},
      {5, "NC_CONNECTION_FAILED", "Connection failed"},
      {6, "NC_ACCESS_DENYED", "Access denied"},
      {7, "NC_STARTUP_FAILED", "Remote startup failed"},
      {8, "NC_HOST_NOT_FOUND", "Host not found"},
      {9, "NC_MUST_BE_REQUEST", "This method must be called only in the OnRequest"},
      {10, "ANSWER_OUT_OF_ORDER", "Synchronous request answer out of order"},
      {11, "COMMUNITATION_FAILED", "TCP/IP communication fault"},
      {12, "SECURITY_DESCRIPTOR_FAILED", "Fail to initialize security descriptor"},
      {13, "CANT_OPEN_SOCKET_WINDOW", "Fail to open socket window"},
      {14, "CANT_REGISTER_SOCKET_WINDOW_CLASS", "Fail to register socket window class"},
  };
  // Ordinal 4 is a function that returns the table, not the table itself. The null check below
  // therefore covers the function pointer, and the records are reached only by the call table().
  auto table = Module::Ordinal<const ZkErrorRecord* (*)()>(4);
  ASSERT_NE(table, nullptr);
  // This counts the rows of the list above, not the module's records: a row added or lost by
  // mistake here shows up before the comparison.
  ASSERT_EQ(sizeof expected / sizeof expected[0], 15u);
  exttest::ExpectErrorRecords(table(), expected);
}

// Every record in its place; the number is the handler's, so records with
// the same number must share a handler and records with different numbers
// must not.
TEST(PeerlinkExports, BindingTableInOrderWithSharedHandlers) {
  // Handlers are numbered by first appearance, so a new operation takes the next unused number and
  // a repeat reuses an old one. Overloads often share, as the two ConnectTo forms of ZCom do with
  // 6, but ZCom(int) has its own 4. Sharing also crosses classes: 1 serves the void constructors
  // of all three, and 49 both GetStatus records. Inserting a handler in the middle means
  // renumbering the rows after it.
  const exttest::BindingCase expected[] = {
    {1, "ZCom::ZCom(void)"},
    {1, "ZCom::ZCom(refer object ZCom)"},
    {2, "ZCom::ZCom(refer object String, refer object String)"},
    {3, "ZCom::ZCom(copy)"},
    {4, "ZCom::ZCom(int)"},
    {5, "ZCom::~ZCom(void)"},
    {6, "ZCom::ConnectTo(object String, object String, object String, object String, object String)"},
    {6, "ZCom::ConnectTo(object String, object String, object String, object String, object String, object String)"},
    {7, "ZCom::Disconnect(void)"},
    {8, "ZCom::Listen(number)"},
    {9, "ZCom::Transmit(refer any)"},
    {10, "ZCom::Receive(void)"},
    {11, "ZCom::Request(refer any)"},
    {12, "ZCom::GetInQueueLen(void)"},
    {13, "ZCom::GetOutQueueLen(void)"},
    {14, "ZCom::GetInVolume(void)"},
    {15, "ZCom::GetOutVolume(void)"},
    {16, "ZCom::GetMaxInTraffic(void)"},
    {17, "ZCom::GetMaxOutTraffic(void)"},
    {18, "ZCom::GetRemoteHostName(void)"},
    {19, "ZCom::SetTimeout(number)"},
    {20, "ZCom::GetTimeout(void)"},
    {21, "ZCom::CheckContact(void)"},
    {22, "ZCom::StopWaiting(void)"},
    {23, "ZCom::Return(refer any)"},
    {24, "ZCom::GetNumberOfConnections(void)"},
    {25, "ZCom::GetNumberOfFreeConnections(void)"},
    {26, "ZCom::SetNumberOfFreeConnections(int)"},
    {27, "ZCom::ExecAtConnectAccount(object String, object String, boolean)"},
    {27, "ZCom::ExecAtConnectAccount(object String, object String, boolean, boolean)"},
    {28, "ZCom::GetConnectAccount(void)"},
    {29, "ZCom::GetContact(number)"},
    {1, "ZDebCom::ZDebCom(void)"},
    {30, "ZDebCom::Debug(object String, object String, object String, object String)"},
    {30, "ZDebCom::Debug(object String, object String, object String, object String, object String)"},
    {31, "ZDebCom::StartUp(object String, object String, object String, object String, object String, object String)"},
    {31, "ZDebCom::StartUp(object String, object String, object String, object String, object String, object String, object String)"},
    {32, "ZDebCom::Run(refer object String)"},
    {32, "ZDebCom::Run(refer object Vector)"},
    {33, "ZDebCom::RunSys(refer object String)"},
    {33, "ZDebCom::RunSys(refer object Vector)"},
    {34, "ZDebCom::RunSysSilent(refer object String)"},
    {34, "ZDebCom::RunSysSilent(refer object Vector)"},
    {35, "ZDebCom::RunSysSafe(refer object String)"},
    {35, "ZDebCom::RunSysSafe(refer object Vector)"},
    {36, "ZDebCom::UpdateFile(refer object String)"},
    {37, "ZDebCom::RunFile(refer object String)"},
    {38, "ZDebCom::RunOnLevel(refer object String, number)"},
    {39, "ZDebCom::RunOnLevelSys(refer object String, number)"},
    {40, "ZDebCom::RunOnLevelSysSilent(refer object String, number)"},
    {41, "ZDebCom::RunOnLevelSysSafe(refer object String, number)"},
    {42, "ZDebCom::RunOnAbsLevel(refer object String, number)"},
    {43, "ZDebCom::RunOnAbsLevelSys(refer object String, number)"},
    {44, "ZDebCom::RunOnAbsLevelSysSilent(refer object String, number)"},
    {45, "ZDebCom::RunOnAbsLevelSysSafe(refer object String, number)"},
    {46, "ZDebCom::SetActiveThread(int)"},
    {47, "ZDebCom::GetActiveThread(void)"},
    {48, "ZDebCom::GetDebugThread(void)"},
    {49, "ZDebCom::GetStatus(void)"},
    {50, "ZDebCom::Update(refer object String, int, refer object String)"},
    {1, "ZLogCom::ZLogCom(void)"},
    {51, "ZLogCom::ConnectTo(object String, object String, object String, object String)"},
    {51, "ZLogCom::ConnectTo(object String, object String, object String, object String, object String)"},
    {49, "ZLogCom::GetStatus(void)"},
    {52, "ZLogCom::GetProcID(void)"},
    {53, "ZLogCom::GetModuleName(void)"},
    {54, "ZLogCom::GetCommandLine(void)"},
    {55, "ZLogCom::GetClock(void)"},
  };
  // Checks the list itself, as in the error record test; the table from the module is compared
  // further down.
  ASSERT_EQ(sizeof expected / sizeof expected[0], 68u);
  const CFuncDef* table = Module::Table();
  ASSERT_NE(table, nullptr);
  // 55 is the highest number in the list and so the count of different handlers. The other 13 of
  // the 68 records are repeats: three more uses of 1, one more of 49, and one each for 6, 27, 30
  // to 35 and 51. A change in sharing alters this number even when the record count stays 68.
  exttest::ExpectBindingTable(table, expected, 55u);
}

// Calls StartResultText directly instead of through an ordinal of the loaded module. The cases
// test both sides of the limit between failure and success: 32 still gives an error text, while 33
// and the far larger 4242 give OK. Codes 1 and 32 cover the fallback for values without a text of
// their own, and 0 shows that zero counts as a failure.
TEST(ConnectorBindingTexts, StartResultTexts) {
  const struct {
    unsigned code;
    const char* text;
  } cases[] = {
      {0, "System was out of memory, executable file was corrupt, or relocations were invalid"},
      {2, "File was not found"},
      {31, "Connection failed."},
      {1, "Unknown error"},
      {32, "Unknown error"},
      {33, "OK"},
      {4242, "OK"},
  };
  // EXPECT_STREQ compares characters, not addresses, and lets the loop go on after a mismatch; the
  // streamed code tells which case failed.
  for (const auto& c : cases) EXPECT_STREQ(StartResultText(c.code), c.text) << c.code;
}

}  // namespace
