// The native partner of a SerialPort script object, and the port table.
//
// A partner is made for a port number and keeps the port's settings record
// (a DCB as the device last answered it), the open device and the time-out
// that every Open applies. Only a partner that holds a slot of the
// module-wide port table may open its port: the table has one slot per
// port object alive, at most one for each port number, so that two script
// objects never share a device. The table is not locked; every handler runs
// under the run time's global lock.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "ZelkExtension.h"
#include "platform/wincomm.h"
#include "platform/winfileio.h"

// The number of ports and slots, "COM1" to "COM20".
constexpr int32_t kPortCount = 20;

// The device name of port number 0 .. 19; null outside.
const char* PortName(int32_t number);

class SerialPortObject : public ZelkAss {
 public:
  // Unregistered, closed, time-out 10000 ms.
  explicit SerialPortObject(int32_t port);
  // Closes the port and gives up every slot holding this partner.
  ~SerialPortObject() override;

  // Takes the first free slot unless a slot holds a partner of the same
  // port (false: the port is busy). A full table leaves the partner
  // unregistered without complaint.
  bool Register();

  bool IsValid() const { return Registered != 0; }
  bool IsOpen() const { return Device != INVALID_HANDLE_VALUE; }
  int32_t Port() const { return PortNumber; }
  int32_t TimeOut() const { return TimeOutMs; }
  HANDLE Handle() const { return Device; }
  DCB& Settings() { return Dcb; }

  // Open and Close report their own errors; see the bindings.
  bool Open();
  bool Close();
  // Reads the settings record from the device; false with the last error.
  bool ReadSettings();
  // Sets the device's time-outs for a time-out of `ms` (stored on success);
  // false with the last error.
  bool ApplyTimeOut(int32_t ms);
  // Sets the device's time-outs for the stored time-out again.
  bool RestoreTimeOuts();

 private:
  COMMTIMEOUTS TimeOutsFor(int32_t ms) const;

  DCB Dcb;                               // length 28, zero until the device answers
  HANDLE Device = INVALID_HANDLE_VALUE;  // the open port, or none
  int32_t PortNumber;                    // 0 for COM1 .. 19 for COM20
  int Registered = 0;                    // 1 while the partner holds a slot
  int32_t TimeOutMs = 10000;             // of reads and writes
};

// Empties every slot (the library's initialisation).
void ClearPortTable();
// The partner in a slot, for tests.
SerialPortObject* PortTableSlot(int32_t slot);
