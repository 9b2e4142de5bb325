/*
 * Guards the ports with a table of partners and takes one device handle through opening, time-outs
 * and closing. A partner must win a slot in Register before Open will touch the device, and its
 * destructor gives up both handle and slot. The table holds plain pointers and owns none of the
 * partners.
 */
#include "SerialPortObject.h"

#include <string.h>

#include "SerialFrame.h"

namespace {

const char* const kPortNames[kPortCount] = {
    "COM1",  "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",  "COM9",  "COM10",
    "COM11", "COM12", "COM13", "COM14", "COM15", "COM16", "COM17", "COM18", "COM19", "COM20",
};

SerialPortObject* PortTable[kPortCount] = {};

// The queue sizes every Open asks for.
const DWORD kQueueBytes = 8192;

}  // namespace

const char* PortName(int32_t number) { return number >= 0 && number < kPortCount ? kPortNames[number] : nullptr; }

void ClearPortTable() {
  for (SerialPortObject*& slot : PortTable) slot = nullptr;
}

SerialPortObject* PortTableSlot(int32_t slot) { return slot >= 0 && slot < kPortCount ? PortTable[slot] : nullptr; }

SerialPortObject::SerialPortObject(int32_t port) : PortNumber(port) {
  memset(&Dcb, 0, sizeof Dcb);
  Dcb.DCBlength = sizeof(DCB);
}

SerialPortObject::~SerialPortObject() {
  if (IsOpen()) CloseHandle(Device);
  for (SerialPortObject*& slot : PortTable)
    if (slot == this) slot = nullptr;
}

bool SerialPortObject::Register() {
  // The whole table is searched for the port first: a slot freed before
  // the one that holds the port must not let a second partner in.
  for (SerialPortObject* slot : PortTable)
    if (slot && slot->PortNumber == PortNumber) return false;
  for (SerialPortObject*& slot : PortTable) {
    if (!slot) {
      slot = this;
      Registered = 1;
      return true;
    }
  }
  return true;
}

bool SerialPortObject::Open() {
  if (!Registered) return false;
  // The device is opened with share mode 0, so the old handle has to go before the same port can
  // be opened again.
  if (IsOpen()) Close();
  const char* name = PortName(PortNumber);
  if (!name) {
    SerialError(SERIAL_WRONG_PORT);
    return false;
  }
  Device = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
  if (Device == INVALID_HANDLE_VALUE) {
    SerialSystemError(SERIAL_OPEN);
    return false;
  }
  // The settings come first because ApplyTimeOut works out the write time-out from their baud
  // rate. From here on a refused step is reported, but the port stays open and the answer is true.
  if (!ReadSettings()) SerialSystemError(SERIAL_GETPARAM);
  if (!ApplyTimeOut(TimeOutMs)) SerialSystemError(SERIAL_SETPARAM);
  if (!SetupComm(Device, kQueueBytes, kQueueBytes)) SerialSystemError(SERIAL_SETPARAM);
  return true;
}

bool SerialPortObject::Close() {
  if (!IsOpen()) return true;
  if (!CloseHandle(Device)) {
    SerialSystemError(SERIAL_CLOSE);
    return false;
  }
  Device = INVALID_HANDLE_VALUE;
  return true;
}

bool SerialPortObject::ReadSettings() { return GetCommState(Device, &Dcb) != FALSE; }

COMMTIMEOUTS SerialPortObject::TimeOutsFor(int32_t ms) const {
  COMMTIMEOUTS t = {};
  // Reads answer at once with what has arrived; Read waits itself.
  t.ReadIntervalTimeout = MAXDWORD;
  // 2000 / baud ms a byte, at least 1.
  DWORD multiplier = Dcb.BaudRate ? 2000u / Dcb.BaudRate : 0;
  // At 300 baud 2000 / 300 gives 6, so 100 bytes get 600 ms on top of the constant; at 9600 the
  // quotient is 0 and 1 is used.
  t.WriteTotalTimeoutMultiplier = multiplier ? multiplier : 1;
  t.WriteTotalTimeoutConstant = static_cast<DWORD>(ms);
  return t;
}

bool SerialPortObject::ApplyTimeOut(int32_t ms) {
  if (ms < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  COMMTIMEOUTS t = TimeOutsFor(ms);
  if (!SetCommTimeouts(Device, &t)) return false;
  // Stored only once the device has taken it, so RestoreTimeOuts brings back the last accepted
  // value.
  TimeOutMs = ms;
  return true;
}

bool SerialPortObject::RestoreTimeOuts() {
  COMMTIMEOUTS t = TimeOutsFor(TimeOutMs);
  return SetCommTimeouts(Device, &t) != FALSE;
}
