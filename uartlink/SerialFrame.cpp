/*
 * Turns a handler's local failure code into a run-time error and a communication error word into a
 * name. Both reporters get the error base through the cached module handle and drop the report
 * when that base is zero. The text table is handed out as it stands and plays no part in
 * reporting.
 */
#include "SerialFrame.h"

#include <inttypes.h>
#include <stdio.h>

#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"
#include "platform/wincomm.h"

namespace {

HMODULE ModuleHandle = 0;

const ZkErrorRecord kErrors[] = {
    {SERIAL_PORT_BUSY, "Port is busy", "PORT_BUSY"},
    {SERIAL_WRONG_PORT, "Wrong port number", "WRONG_PORT"},
    {SERIAL_OPEN, "Port open error", "OPEN"},
    {SERIAL_READ, "Port read error", "READ"},
    {SERIAL_WRITE, "Port write error", "WRITE"},
    {SERIAL_NOT_OPEN, "Try to use closed port", "NOT_OPEN"},
    {SERIAL_CLOSE, "Port close error", "CLOSE"},
    {SERIAL_SETPARAM, "SetParam method failed", "SETPARAM"},
    {SERIAL_GETPARAM, "GetParam method failed", "GETPARAM"},
    {SERIAL_TIMEOUT, "timeout", "TIMEOUT"},
    {0, nullptr, nullptr},
};

struct CommErrorNameRecord {
  DWORD Word;
  const char* Name;
};

const CommErrorNameRecord kCommErrorNames[] = {
    {CE_RXOVER, "RXOVER"}, {CE_OVERRUN, "OVERRUN"}, {CE_RXPARITY, "RXPARITY"}, {CE_FRAME, "FRAME"},
    {CE_BREAK, "BREAK"},   {CE_TXFULL, "TXFULL"},   {CE_IOE, "IOE"},           {CE_MODE, "MODE"},
};

}  // namespace

HMODULE SerialModule() {
  // GetModuleHandleA takes no reference, so the cached handle needs no release; a lookup that
  // fails leaves null and the next call tries again.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("uartlink");
  return ModuleHandle;
}

const ZkErrorRecord* SerialErrorTable() { return kErrors; }

void SerialError(int32_t code) {
  if (const uint16_t base = ZkErrorBase(SerialModule())) ZelkError(base + code);
}

void SerialSystemError(int32_t code) {
  // Taken before anything else, because the calls below may overwrite the last error.
  const uint32_t system = GetLastError();
  const uint16_t base = ZkErrorBase(SerialModule());
  if (!base) return;
  char text[32];
  snprintf(text, sizeof text, " #%" PRId32, static_cast<int32_t>(system));
  ZelkError(base + code, text);
}

const char* CommErrorName(DWORD errors) {
  for (const CommErrorNameRecord& record : kCommErrorNames)
    if (record.Word == errors) return record.Name;
  return "";
}
