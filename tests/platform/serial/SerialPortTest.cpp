// Serial ports: the DCB as termios holds it, the error word of the device's
// counters, COM names, and ports opened on pseudo-terminal pairs (exclusive
// opens, the read and write time-outs, the queues, refused modem lines).
#include <windows.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

#include <thread>

#include "PortPairs.h"
#include "platform/wincomm.h"
#include "platform/winfileio.h"
#include "serial/SerialPorts.h"

namespace {

using zk::serial::ApplyDcb;
using zk::serial::ReadDcb;

// Value-initialising leaves every flag and character field at zero, so a test that needs flow
// control or special characters sets them on the returned copy.
DCB Dcb(DWORD rate, BYTE size, BYTE parity, BYTE stops) {
  DCB d = {};
  d.DCBlength = sizeof d;
  d.BaudRate = rate;
  d.ByteSize = size;
  d.Parity = parity;
  d.StopBits = stops;
  return d;
}

// Each row goes through ApplyDcb into an empty termios and through ReadDcb into an empty DCB, so
// the flag bits alone must carry the framing. Mark and space parity both set CMSPAR and differ
// only in PARODD. ONE5STOPBITS and TWOSTOPBITS share CSTOPB, and the byte size tells them apart: 5
// bits reads back as 1.5 stop bits, 7 or 8 bits as two.
TEST(SerialSettings, FramingToTermiosAndBack) {
  const struct {
    BYTE size, parity, stops;
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
  } cases[] = {
      {8, NOPARITY, ONESTOPBIT, CS8},
      {7, EVENPARITY, ONESTOPBIT, CS7 | PARENB},
      {7, ODDPARITY, TWOSTOPBITS, CS7 | PARENB | PARODD | CSTOPB},
      {6, MARKPARITY, ONESTOPBIT, CS6 | PARENB | CMSPAR | PARODD},
      {8, SPACEPARITY, TWOSTOPBITS, CS8 | PARENB | CMSPAR | CSTOPB},
      {5, NOPARITY, ONE5STOPBITS, CS5 | CSTOPB},
  };
  for (const auto& c : cases) {
    struct termios t = {};
    ASSERT_TRUE(ApplyDcb(Dcb(19200, c.size, c.parity, c.stops), &t)) << int(c.size) << int(c.parity);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflag) << int(c.size) << int(c.parity);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    DCB back = {};
    ReadDcb(t, &back);
    EXPECT_EQ(back.ByteSize, c.size);
    EXPECT_EQ(back.Parity, c.parity);
    EXPECT_EQ(back.StopBits, c.stops);
    EXPECT_EQ(back.BaudRate, 19200u);
  }
}

TEST(SerialSettings, RefusedSettingsChangeNothing) {
  const DCB refused[] = {
      Dcb(14400, 8, NOPARITY, ONESTOPBIT),   // no such termios speed
      Dcb(9600, 4, NOPARITY, ONESTOPBIT),    // byte size
      Dcb(9600, 9, NOPARITY, ONESTOPBIT),
      Dcb(9600, 8, 5, ONESTOPBIT),           // parity
      Dcb(9600, 8, NOPARITY, ONE5STOPBITS),  // 1.5 stop bits need 5-bit bytes
      Dcb(9600, 5, NOPARITY, TWOSTOPBITS),
      Dcb(9600, 8, NOPARITY, 3),
  };
  for (const DCB& d : refused) {
    struct termios t = {};
    // A non-zero start makes a partial change visible. In the row with parity 5 the byte size 8 is
    // valid by itself, so storing it before the parity is checked would turn CS7 into CS8.
    t.c_cflag = CS7 | PARENB;
    EXPECT_FALSE(ApplyDcb(d, &t)) << d.BaudRate << " " << int(d.ByteSize) << int(d.Parity) << int(d.StopBits);
    EXPECT_EQ(t.c_cflag, tcflag_t(CS7 | PARENB));
  }
}

TEST(SerialSettings, FlowControlAndCharacters) {
  DCB d = Dcb(9600, 8, NOPARITY, ONESTOPBIT);
  d.fParity = 1;
  d.fOutX = 1;
  d.fRtsControl = RTS_CONTROL_HANDSHAKE;
  d.XonChar = 0x11;
  // 0x93 is negative where char is signed; the control character must still come back as 0x93, not
  // sign-extended.
  d.XoffChar = char(0x93);
  d.EofChar = 0x1A;
  struct termios t = {};
  // IXOFF is set beforehand while fInX stays 0, so ApplyDcb has to clear the flag as well as set
  // IXON for fOutX.
  t.c_iflag = IXOFF;
  ASSERT_TRUE(ApplyDcb(d, &t));
  EXPECT_EQ(t.c_iflag & (INPCK | IXON | IXOFF), tcflag_t(INPCK | IXON));
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x93);
  EXPECT_EQ(t.c_cc[VEOF], 0x1A);
  // The copy starts with fOutxCtsFlow at 0, so the 1 expected below must come from ReadDcb: the
  // single CRTSCTS flag stands for both directions.
  DCB back = d;
  ReadDcb(t, &back);
  EXPECT_EQ(back.fOutxCtsFlow, 1u);
  EXPECT_EQ(back.fRtsControl, unsigned(RTS_CONTROL_HANDSHAKE));
  // Without CRTSCTS there is no handshake to read back.
  t.c_cflag &= ~tcflag_t(CRTSCTS);
  // The same DCB is used again, still holding the handshake values, so both fields must be
  // overwritten and not just left alone when the flag is missing.
  ReadDcb(t, &back);
  EXPECT_EQ(back.fOutxCtsFlow, 0u);
  EXPECT_EQ(back.fRtsControl, unsigned(RTS_CONTROL_ENABLE));
}

TEST(SerialSettings, ErrorWordOfTheCounters) {
  struct serial_icounter_struct before = {};
  const struct {
    int serial_icounter_struct::*counter;
    DWORD word;
  } cases[] = {
      {&serial_icounter_struct::buf_overrun, CE_RXOVER}, {&serial_icounter_struct::overrun, CE_OVERRUN},
      {&serial_icounter_struct::parity, CE_RXPARITY},    {&serial_icounter_struct::frame, CE_FRAME},
      {&serial_icounter_struct::brk, CE_BREAK},          {&serial_icounter_struct::rx, 0},
  };
  DWORD all = 0;
  struct serial_icounter_struct after = before;
  for (const auto& c : cases) {
    struct serial_icounter_struct one = before;
    // A rise of 3 must give the same single bit as a rise of 1: the word says which errors
    // occurred, not how many.
    one.*c.counter += 3;
    EXPECT_EQ(zk::serial::ErrorsBetween(before, one), c.word);
    // One counter after another is raised in the same structure, so the final comparison expects
    // all the bits together. The received-byte counter is among them and adds nothing.
    after.*c.counter += 1;
    all |= c.word;
  }
  EXPECT_EQ(zk::serial::ErrorsBetween(before, after), all);
  // Counters that are non-zero but equal give 0, because only the difference between two readings
  // counts.
  EXPECT_EQ(zk::serial::ErrorsBetween(after, after), 0u);
}

// Numbers 1 to 255 are accepted in either case and behind either spelling of the device prefix. 0
// means "not a port name", which covers a leading zero, an extension, a directory in front and
// numbers out of range.
TEST(SerialNames, PortNumbers) {
  const struct {
    const char* name;
    int number;
  } cases[] = {{"COM1", 1},   {"com20", 20}, {"\\\\.\\COM10", 10}, {"//./COM255", 255}, {"COM0", 0},
               {"COM256", 0}, {"COM", 0},    {"COM1.txt", 0},      {"COM01", 0},        {"LPT1", 0},
               {"dir/COM1", 0}};
  for (const auto& c : cases) EXPECT_EQ(zk::serial::PortNumberOf(c.name), c.number) << c.name;
}

// Processor time the process has used, user and system.
double ProcessorSeconds() {
  // RUSAGE_SELF adds up all threads of the process, so busy waiting on a helper thread would be
  // counted too.
  struct rusage use;
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Each test gets a fresh fixture and so two new pairs, with ZELK_WINDIR set before the first Open.
// Pairs count from 0 and ports from 1: COM1 is pair 0, COM2 is pair 1.
class SerialPortTest : public ::testing::Test {
 protected:
  HANDLE Open(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
  }
  void SetTimeouts(HANDLE port, DWORD interval, DWORD multiplier, DWORD constant) {
    // The two zeros are the write multiplier and constant, which together mean that writes have no
    // total time-out.
    COMMTIMEOUTS t = {interval, multiplier, constant, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
  }
  serialtest::PortPairs pairs{2};
};

TEST_F(SerialPortTest, OpensExclusivelyAndNamesTheSettingsDevice) {
  HANDLE port = Open("COM1");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // The first handle is still open, and the lower-case name must lead to the same port to be
  // refused.
  EXPECT_EQ(Open("com1"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // DeviceOf takes the COM number, Path the index from 0. COM3 is absent because the fixture lists
  // two ports, and its default device has the number less one, ttyS2.
  EXPECT_EQ(zk::serial::DeviceOf(2), pairs.Path(1));
  EXPECT_EQ(zk::serial::DeviceOf(3), "/dev/ttyS2");  // not listed: the default
  EXPECT_TRUE(CloseHandle(port));
  // Opening again shows that closing ended the exclusive hold.
  port = Open("\\\\.\\COM1");
  EXPECT_NE(port, INVALID_HANDLE_VALUE);
  CloseHandle(port);
}

TEST_F(SerialPortTest, BytesPassUnchangedBothWays) {
  HANDLE port = Open("COM2");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // These are bytes a terminal in its usual mode would translate or act on, such as CR, LF, 0x03
  // and 0x7f. The zero byte inside is why lengths are passed explicitly: 8 bytes without the
  // literal's terminator.
  const char out[] = "a\r\nb\x00\x03\x7f\xff";
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(port, out, sizeof out - 1, &n, nullptr));
  EXPECT_EQ(n, sizeof out - 1);
  EXPECT_EQ(pairs.Received(1, n), std::string(out, sizeof out - 1));
  pairs.Send(1, std::string("\r\n\x04\x00z", 5));
  // With no interval time-out the read waits for all 5 bytes, but 5 s at most, so a lost byte
  // fails the test instead of hanging it.
  SetTimeouts(port, 0, 0, 5000);
  char in[5] = {};
  ASSERT_TRUE(ReadFile(port, in, sizeof in, &n, nullptr));
  EXPECT_EQ(std::string(in, n), std::string("\r\n\x04\x00z", 5));
  CloseHandle(port);
}

TEST_F(SerialPortTest, ReadTimeOuts) {
  HANDLE port = Open("COM1");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  char in[8];
  DWORD n = 99;
  // At once, with nothing there.
  SetTimeouts(port, MAXDWORD, 0, 0);
  DWORD start = GetTickCount();
  ASSERT_TRUE(ReadFile(port, in, sizeof in, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_LT(GetTickCount() - start, 100u);
  // The first byte waited for up to the constant, asleep...
  SetTimeouts(port, MAXDWORD, MAXDWORD, 300);
  const double cpu = ProcessorSeconds();
  start = GetTickCount();
  ASSERT_TRUE(ReadFile(port, in, sizeof in, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_GE(GetTickCount() - start, 290u);
  // A loop that spun through the 300 ms wait would use about 0.3 s of processor time.
  EXPECT_LT(ProcessorSeconds() - cpu, 0.1);
  // ...and answered as soon as it comes.
  SetTimeouts(port, MAXDWORD, MAXDWORD, 5000);
  std::thread sender([&] {
    poll(nullptr, 0, 50);
    pairs.Send(0, "xyz");
  });
  start = GetTickCount();
  ASSERT_TRUE(ReadFile(port, in, sizeof in, &n, nullptr));
  sender.join();
  EXPECT_LT(GetTickCount() - start, 2000u);
  // The read may return with the first byte alone, so the count is not fixed at 3.
  EXPECT_GE(n, 1u);
  // A total time-out (10 ms a byte + 400) ends a read that is still short.
  poll(nullptr, 0, 50);
  // The pause lets any rest of "xyz" arrive and the purge drops it; otherwise it would be read in
  // front of "ab".
  ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
  pairs.Send(0, "ab");
  SetTimeouts(port, 0, 10, 400);
  start = GetTickCount();
  ASSERT_TRUE(ReadFile(port, in, 4, &n, nullptr));
  EXPECT_EQ(std::string(in, n), "ab");
  // Four bytes are asked for, so the limit is 4 * 10 + 400 = 440 ms; the bound leaves 10 ms for
  // coarse ticks.
  EXPECT_GE(GetTickCount() - start, 430u);
  CloseHandle(port);
}

TEST_F(SerialPortTest, QueuesAndRefusedModemLines) {
  HANDLE port = Open("COM1");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  pairs.Send(0, "12345");
  DWORD errors = 77;
  COMSTAT stat;
  // Bytes cross the pair asynchronously, so the queue is polled for up to 500 * 10 ms, about 5 s.
  for (int round = 0; round < 500; ++round) {
    ASSERT_TRUE(ClearCommError(port, &errors, &stat));
    if (stat.cbInQue == 5) break;
    poll(nullptr, 0, 10);
  }
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(stat.cbInQue, 5u);
  EXPECT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
  ASSERT_TRUE(ClearCommError(port, nullptr, &stat));
  EXPECT_EQ(stat.cbInQue, 0u);
  DWORD lines = 0;
  EXPECT_FALSE(GetCommModemStatus(port, &lines));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(EscapeCommFunction(port, SETDTR));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // An unknown function code is a bad argument, which callers can tell from a known function the
  // device cannot perform.
  EXPECT_FALSE(EscapeCommFunction(port, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(EscapeCommFunction(port, SETXOFF));
  ASSERT_TRUE(ClearCommError(port, nullptr, &stat));
  EXPECT_EQ(stat.fXoffHold, 1u);
  // Held output: a write with a time-out moves nothing and says why.
  COMMTIMEOUTS t = {MAXDWORD, 0, 0, 1, 100};
  ASSERT_TRUE(SetCommTimeouts(port, &t));
  DWORD n = 9;
  // The limit is 4 * 1 + 100 = 104 ms. The call still returns TRUE, so only the count and the last
  // error show that nothing was sent.
  EXPECT_TRUE(WriteFile(port, "held", 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // The hold is lifted before the flush, which waits for output to drain.
  EXPECT_TRUE(EscapeCommFunction(port, SETXON));
  EXPECT_TRUE(FlushFileBuffers(port));
  CloseHandle(port);
}

TEST_F(SerialPortTest, StateKeepsWhatTermiosLacks) {
  HANDLE port = Open("COM1");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB d;
  ASSERT_TRUE(GetCommState(port, &d));
  EXPECT_EQ(d.DCBlength, 28u);
  EXPECT_EQ(d.BaudRate, 9600u);
  d.BaudRate = 57600;
  d.StopBits = TWOSTOPBITS;
  // termios has no field for this limit, nor for fAbortOnError or the DTR mode, so the port must
  // remember them itself for the second GetCommState to return them.
  d.XonLim = 300;
  d.fAbortOnError = 1;
  d.fDtrControl = DTR_CONTROL_HANDSHAKE;  // no line to move
  ASSERT_TRUE(SetCommState(port, &d));
  DCB back;
  ASSERT_TRUE(GetCommState(port, &back));
  EXPECT_EQ(back.BaudRate, 57600u);
  EXPECT_EQ(back.StopBits, TWOSTOPBITS);
  EXPECT_EQ(back.XonLim, 300);
  EXPECT_EQ(back.fAbortOnError, 1u);
  EXPECT_EQ(back.fDtrControl, unsigned(DTR_CONTROL_HANDSHAKE));
  // A line the device lacks is refused before the speed changes.
  back.fDtrControl = DTR_CONTROL_DISABLE;
  // The new speed is valid by itself; reading 57600 afterwards shows that the refused call applied
  // no part of the DCB.
  back.BaudRate = 1200;
  EXPECT_FALSE(SetCommState(port, &back));
  ASSERT_TRUE(GetCommState(port, &d));
  EXPECT_EQ(d.BaudRate, 57600u);
  CloseHandle(port);
}

}  // namespace
