// The serial-port extension as the loader sees it (identification text,
// error table, binding table, initialisation hook), the names of the
// communication error word, the port table, and the write time-outs an
// open port gets for its speed.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PortPairs.h"
#include "SerialFrame.h"
#include "SerialModuleBindings.h"
#include "SerialPortObject.h"
#include "platform/winlibrary.h"

namespace {

// Checks the extension in two ways. The export tests go through Library() and Ordinal(), which
// turn an ordinal number into a typed function pointer into the loaded module. The port tests call
// SerialPortObject and the port table directly. That table is shared by the tests, so those that
// register ports clear it first and again at the end. The time-out test also needs a port that
// really opens, and reads the result back from its handle.
HMODULE Library() {
  static HMODULE module = LoadLibraryA("uartlink");
  return module;
}

template <class Proc>
Proc Ordinal(int n) {
  // Nothing checks Proc against the real signature, and an ordinal that is not exported gives
  // null, so callers assert on the pointer before calling it.
  return reinterpret_cast<Proc>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

TEST(SerialExports, IdentificationTextHasNoFourthPart) {
  ASSERT_NE(Library(), HMODULE(0));
  char buffer[64];
  // With the buffer pre-filled, the terminating zero that the string comparison relies on can only
  // come from the export.
  memset(buffer, 'X', sizeof buffer);
  auto text = Ordinal<char* (*)(char*, int)>(2);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text(buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "ZELK Support DLL v3.7 |ZELK version:4.62.12");
  auto instance = reinterpret_cast<HMODULE (*)()>(GetProcAddress(Library(), "ZelkSystemGetLibInst"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), Library());
}

TEST(SerialExports, ErrorTable) {
  const struct {
    const char* text;
    const char* name;
  } expected[] = {
      {"Port is busy", "PORT_BUSY"},
      {"Wrong port number", "WRONG_PORT"},
      {"Port open error", "OPEN"},
      {"Port read error", "READ"},
      {"Port write error", "WRITE"},
      {"Try to use closed port", "NOT_OPEN"},
      {"Port close error", "CLOSE"},
      {"SetParam method failed", "SETPARAM"},
      {"GetParam method failed", "GETPARAM"},
      {"timeout", "TIMEOUT"},
  };
  auto table = Ordinal<const ZkErrorRecord* (*)()>(4);
  ASSERT_NE(table, nullptr);
  const ZkErrorRecord* records = table();
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    // Codes equal the record's index, so the first error, PORT_BUSY, has code 0.
    EXPECT_EQ(records[i].Code, i);
    EXPECT_STREQ(records[i].Text, expected[i].text);
    EXPECT_STREQ(records[i].Name, expected[i].name);
  }
  // The end record shares code 0 with PORT_BUSY; only its null Text tells the two apart.
  EXPECT_EQ(records[10].Code, 0);
  EXPECT_EQ(records[10].Text, nullptr);
}

TEST(SerialExports, BindingTableInOrder) {
  const char* expected[] = {
      "SerialPort::SerialPort(int)",
      "SerialPort::SerialPort(copy)",
      "SerialPort::~SerialPort(void)",
      "SerialPort::IsValid(void)",
      "SerialPort::IsOpen(void)",
      "SerialPort::Open(void)",
      "SerialPort::Close(void)",
      "SerialPort::Write(object String)",
      "SerialPort::Read(int)",
      "SerialPort::FlashBuffer(void)",
      "SerialPort::GetState(void)",
      "SerialPort::SetState(void)",
      "SerialPort::SetTimeOut(int)",
      "SerialPort::GetTimeOut(void)",
      "SerialPort::SetBufferSize(int, int)",
      "SerialPort::ClearCommBreak(void)",
      "SerialPort::ClearCommError(void)",
      "SerialPort::GetModemStatus(object String)",
      "SerialPort::PerformExtFunc(object String)",
  };
  auto bindings = Ordinal<const CFuncDef* (*)(Processor*)>(3);
  ASSERT_NE(bindings, nullptr);
  // The table is fetched without a processor, so this export has to accept null.
  const CFuncDef* table = bindings(nullptr);
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    // Entries are compared by position, so a binding inserted in the middle fails here even if all
    // the names are still present.
    EXPECT_STREQ(table[i].Signature, expected[i]);
    EXPECT_NE(table[i].Handler, nullptr);
  }
  EXPECT_EQ(table[19].Signature, nullptr);
  EXPECT_EQ(table[19].Handler, nullptr);
}

TEST(SerialErrorNames, OneErrorAloneHasAName) {
  const struct {
    DWORD word;
    const char* name;
  } cases[] = {
      {0x1, "RXOVER"},   {0x2, "OVERRUN"}, {0x4, "RXPARITY"}, {0x8, "FRAME"}, {0x10, "BREAK"},
      {0x100, "TXFULL"}, {0x400, "IOE"},   {0x8000, "MODE"},  {0, ""},      {0x4 | 0x8, ""},
      {0x20, ""},        {0x8001, ""},
  };
  // The whole word must match one known bit: 0x4 | 0x8 holds two named errors and 0x8001 is MODE
  // plus RXOVER, yet both give an empty name.
  for (const auto& c : cases) EXPECT_STREQ(CommErrorName(c.word), c.name) << c.word;
}

class PortTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearPortTable(); }
  void TearDown() override { ClearPortTable(); }
};

TEST_F(PortTableTest, OneSlotPerPortNumber) {
  SerialPortObject first(4), second(4), other(5);
  EXPECT_TRUE(first.Register());
  EXPECT_FALSE(second.Register());
  EXPECT_FALSE(second.IsValid());
  EXPECT_FALSE(second.Open());
  EXPECT_TRUE(other.Register());
  EXPECT_EQ(PortTableSlot(0), &first);
  // Port 5 lands in slot 1, which shows that the refused second object used up no slot.
  EXPECT_EQ(PortTableSlot(1), &other);
}

TEST_F(PortTableTest, AFreedSlotBeforeTheHolderLetsNoSecondPartnerIn) {
  auto early = std::make_unique<SerialPortObject>(3);
  SerialPortObject holder(6);
  ASSERT_TRUE(early->Register());
  ASSERT_TRUE(holder.Register());
  // Slot 0 is now free while port 6 still sits in slot 1. A search that stopped at the first free
  // slot would miss the holder and accept the duplicate.
  early.reset();
  EXPECT_EQ(PortTableSlot(0), nullptr);
  SerialPortObject again(6);
  EXPECT_FALSE(again.Register());
  EXPECT_EQ(PortTableSlot(0), nullptr);
}

TEST_F(PortTableTest, AFullTableLeavesTheNextUnregistered) {
  std::vector<std::unique_ptr<SerialPortObject>> ports;
  for (int32_t n = 0; n < kPortCount; ++n) {
    // Numbers start at 100 so that port 0 below is not a duplicate and only the lack of room is
    // tested.
    ports.push_back(std::make_unique<SerialPortObject>(n + 100));
    ASSERT_TRUE(ports.back()->Register());
  }
  SerialPortObject late(0);
  // Register() still returns true when the table is full; it is IsValid() that reveals the port
  // got no slot.
  EXPECT_TRUE(late.Register());
  EXPECT_FALSE(late.IsValid());
  // What the initialisation hook does: every slot emptied, not the first four.
  ClearPortTable();
  // The objects in ports are still alive here: clearing empties the slots without destroying the
  // ports.
  for (int32_t slot = 0; slot < kPortCount; ++slot) EXPECT_EQ(PortTableSlot(slot), nullptr);
  auto hook = Ordinal<int (*)(Processor*)>(5);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook(nullptr), 0);
}

TEST(SerialTimeOuts, WriteMultiplierFollowsTheSpeed) {
  serialtest::PortPairs pairs(1);
  ClearPortTable();
  SerialPortObject port(0);
  ASSERT_TRUE(port.Register());
  ASSERT_TRUE(port.Open());
  const struct {
    DWORD rate;
    // The expected values fit 2000 / rate in whole numbers, with a minimum of 1: 600 gives 3 and
    // 110 gives 18, while 2400 gives 0 and is raised to 1.
    DWORD multiplier;
  } cases[] = {{9600, 1}, {115200, 1}, {2400, 1}, {1200, 1}, {600, 3}, {300, 6}, {110, 18}};
  for (const auto& c : cases) {
    DCB d = port.Settings();
    d.BaudRate = c.rate;
    ASSERT_TRUE(SetCommState(port.Handle(), &d));
    // The speed was changed through the raw handle, so the object rereads its settings before
    // working out time-outs.
    ASSERT_TRUE(port.ReadSettings());
    ASSERT_TRUE(port.ApplyTimeOut(250));
    COMMTIMEOUTS t;
    ASSERT_TRUE(GetCommTimeouts(port.Handle(), &t));
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, c.multiplier) << c.rate;
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 250u);
    // MAXDWORD with both read totals at zero makes a read return at once with whatever has already
    // arrived, so the 250 ms bounds writes only.
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
  }
  // A negative time-out is refused and the previous 250 stays in force.
  EXPECT_FALSE(port.ApplyTimeOut(-1));
  EXPECT_EQ(port.TimeOut(), 250);
  EXPECT_TRUE(port.Close());
  ClearPortTable();
}

}  // namespace
