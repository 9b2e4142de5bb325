// The binding records of SerialPort and the handlers behind them.
//
// The port's settings are mirrored into fields of the script object: Open
// and GetState write them from the settings record, SetState reads them
// back into it. The fields are listed once, in kStateMembers, with the
// record field each stands for.
//
// Read with a count waits for the missing bytes in the system, never in a
// loop of its own: each round sets the port to answer as soon as a byte is
// there or the time left has passed, and the stored time-outs (answer at
// once) are set again afterwards.
#include <string.h>

#include <new>

#include <string>

#include "Processor.h"
#include "SerialFrame.h"
#include "SerialModuleBindings.h"
#include "SerialPortObject.h"
#include "ZelkResults.h"

namespace {

const char kClass[] = "SerialPort";

// The object follows the declared parameters: for SetBufferSize(int, int) args[0] and args[1] are
// the sizes, args[2] is the port object and count is 3.
VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

SerialPortObject* PartnerOf(VarRegister* args, int count) {
  return ZkPartnerOf<SerialPortObject>(Self(args, count), kClass);
}

// The text of a String argument, bytes and length as given.
std::string TextOf(VarRegister& reg) {
  Variable& value = Designated(reg);
  const char* data = value.GetData();
  const int32_t n = data ? value.GetLen() : 0;
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// ---- the state members

struct StateMember {
  const char* Name;
  bool Boolean;                       // a boolean field, else an int
  // Functions rather than member pointers, because the flags of DCB are bit-fields, which a
  // pointer to member cannot name.
  int32_t (*Get)(const DCB&);         // the record's value
  void (*Set)(DCB&, int32_t);         // masked to the field's width
};

// The test v ? 1 : 0 matters for a one-bit field: assigning 2 directly would keep only its low
// bit, 0.
#define FLAG_MEMBER(name, field) \
  {name, true, [](const DCB& d) -> int32_t { return d.field; }, [](DCB& d, int32_t v) { d.field = v ? 1 : 0; }}
// The cast fixes width and sign: with uint8_t a script value of 300 is stored as 44, and with
// int8_t a byte 0xFF reads back as -1.
#define FIELD_MEMBER(name, field, type)                                   \
  {name, false, [](const DCB& d) -> int32_t { return static_cast<type>(d.field); }, \
   [](DCB& d, int32_t v) { d.field = static_cast<type>(v); }}

// One list drives both directions, so a new row is written by FillMembers and read by ReadMembers
// alike. DtrControl and RtsControl are two-bit fields with rows of their own: v & 3 turns 5 into
// 1.
const StateMember kStateMembers[] = {
    FIELD_MEMBER("BaudRate", BaudRate, int32_t),
    FLAG_MEMBER("Binary", fBinary),
    FLAG_MEMBER("CheckParity", fParity),
    FLAG_MEMBER("OutxCtsFlow", fOutxCtsFlow),
    FLAG_MEMBER("OutxDsrFlow", fOutxDsrFlow),
    {"DtrControl", false, [](const DCB& d) -> int32_t { return d.fDtrControl; },
     [](DCB& d, int32_t v) { d.fDtrControl = v & 3; }},
    FLAG_MEMBER("DsrSensitivity", fDsrSensitivity),
    FLAG_MEMBER("TXContinueOnXoff", fTXContinueOnXoff),
    FLAG_MEMBER("OutX", fOutX),
    FLAG_MEMBER("InX", fInX),
    {"RtsControl", false, [](const DCB& d) -> int32_t { return d.fRtsControl; },
     [](DCB& d, int32_t v) { d.fRtsControl = v & 3; }},
    FLAG_MEMBER("AbortOnError", fAbortOnError),
    FIELD_MEMBER("XonLim", XonLim, uint16_t),
    FIELD_MEMBER("XoffLim", XoffLim, uint16_t),
    FIELD_MEMBER("ByteSize", ByteSize, uint8_t),
    FIELD_MEMBER("Parity", Parity, uint8_t),
    FIELD_MEMBER("StopBits", StopBits, uint8_t),
    FIELD_MEMBER("XonChar", XonChar, int8_t),
    FIELD_MEMBER("XoffChar", XoffChar, int8_t),
    FIELD_MEMBER("EofChar", EofChar, int8_t),
};

#undef FLAG_MEMBER
#undef FIELD_MEMBER

void FillMembers(Variable& object, const DCB& dcb) {
  for (const StateMember& m : kStateMembers) {
    Variable& field = object(m.Name);
    field.Clear();
    if (m.Boolean)
      field.SetBool(m.Get(dcb));
    else
      field = static_cast<int>(m.Get(dcb));
  }
}

// Parts of the record without a row in kStateMembers keep what the caller put in dcb, which is why
// SetState starts from a fresh device record.
void ReadMembers(Variable& object, DCB& dcb) {
  for (const StateMember& m : kStateMembers) {
    Variable& field = object(m.Name);
    m.Set(dcb, m.Boolean ? (field.IsTrue() ? 1 : 0) : field.GetLongNumb());
  }
}

// The partner of an open port, or null after NOT_OPEN (or the partner
// errors); a method with a boolean result answers false on a closed port.
SerialPortObject* OpenPartner(VarRegister* args, int count, VarRegister* booleanResult = nullptr) {
  SerialPortObject* port = PartnerOf(args, count);
  // A missing partner falls through to the last return and leaves the result untouched; only the
  // closed case writes false.
  if (port && !port->IsOpen()) {
    SerialError(SERIAL_NOT_OPEN);
    if (booleanResult) SetBoolean(*booleanResult, false);
    return nullptr;
  }
  return port;
}

// ---- handlers

void NewSerialPort(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Self(args, count).GetVar();
  const uint16_t type = self.GetType();
  ZObject* object = (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) ? self.GetZObject() : nullptr;
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  // Made before the old partner is dropped, so running out of memory leaves the object as it was;
  // nothrow turns that failure into a null that can be reported.
  SerialPortObject* port = new (std::nothrow) SerialPortObject(Designated(args[0]).GetLongNumb());
  if (!port) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  // A constructor run again on the same object finds its earlier partner. That one must go before
  // Register, since its slot would make the same port number look busy.
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  const bool registered = port->Register();
  port->Join(&self, context);
  // The partner is joined even when its port is busy: the object then exists, but Registered stays
  // 0, so IsValid and Open answer false.
  if (!registered) SerialError(SERIAL_PORT_BUSY);
}

void CopySerialPort(VarRegister&, VarRegister*, int, void*) { ZelkError(ERR_CANT_COPY_OBJECT, kClass); }

void DeleteSerialPort(VarRegister&, VarRegister* args, int count, void*) {
  SerialPortObject* port = PartnerOf(args, count);
  if (!port) return;
  port->BreakJoint();
  // The destructor closes the device and clears the table slot, which frees the port number for
  // another object.
  delete port;
}

void IsValid(VarRegister& result, VarRegister* args, int count, void*) {
  if (SerialPortObject* port = PartnerOf(args, count)) SetBoolean(result, port->IsValid());
}

void IsOpen(VarRegister& result, VarRegister* args, int count, void*) {
  if (SerialPortObject* port = PartnerOf(args, count)) SetBoolean(result, port->IsOpen());
}

void Open(VarRegister& result, VarRegister* args, int count, void*) {
  SerialPortObject* port = PartnerOf(args, count);
  if (!port) return;
  const bool opened = port->Open();
  if (opened) FillMembers(Designated(Self(args, count)), port->Settings());
  SetBoolean(result, opened);
}

void Close(VarRegister& result, VarRegister* args, int count, void*) {
  if (SerialPortObject* port = PartnerOf(args, count)) SetBoolean(result, port->Close());
}

void Write(VarRegister& result, VarRegister* args, int count, void*) {
  SerialPortObject* port = OpenPartner(args, count, &result);
  if (!port) return;
  Variable& text = Designated(args[0]);
  const char* data = text.GetData();
  const DWORD n = data && text.GetLen() > 0 ? static_cast<DWORD>(text.GetLen()) : 0;
  DWORD written = 0;
  // An empty string succeeds without a call. Otherwise the stored time-outs bound the wait: at
  // 9600 baud and 10000 ms, 50 bytes may take 50 * 1 + 10000 = 10050 ms.
  bool ok = n == 0 || WriteFile(port->Handle(), data, n, &written, nullptr);
  // A write that ran out of time moved only part of the string: that is a
  // failed write, not a successful one.
  if (ok && written != n) ok = false;
  if (!ok) SerialSystemError(SERIAL_WRITE);
  SetBoolean(result, ok);
}

// Every byte that has arrived, in pieces of 512, until a read gives none.
void ReadAll(SerialPortObject& port, Variable& out) {
  std::string bytes;
  bytes.reserve(128);
  char piece[512];
  // The stored time-outs make ReadFile answer at once, so a count of zero means an empty queue.
  // With 1100 bytes waiting the rounds give 512, 512, 76 and 0.
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(port.Handle(), piece, sizeof piece, &got, nullptr)) {
      // A failed read ends the loop, but the bytes gathered before it still go into out.
      SerialSystemError(SERIAL_READ);
      break;
    }
    if (got == 0) break;
    bytes.append(piece, got);
  }
  out.Init(ZV_STRING, static_cast<int32_t>(bytes.size()));
  if (!bytes.empty() && out.GetData()) memcpy(out.GetData(), bytes.data(), bytes.size());
}

// `wanted` bytes within the time-out; TIMEOUT when they did not all come,
// the string keeping its length with the bytes that did.
void ReadCount(SerialPortObject& port, int32_t wanted, Variable& out) {
  out.Init(ZV_STRING, wanted);
  char* at = out.GetData();
  // Without a buffer of the full length nothing is read. A count of 0 may pass with a null
  // pointer, since the loop then never runs and no TIMEOUT follows.
  if (wanted > 0 && (!at || out.GetLen() != wanted)) return;
  const DWORD limit = static_cast<DWORD>(port.TimeOut());
  const DWORD start = ZkProcessClock();
  int32_t have = 0;
  bool waited = false;
  // Each round gets only the time left. With 10 bytes wanted and a limit of 10000 ms, the first
  // round waits up to 10000; if 4 bytes come after 3000 ms, the next asks for 6 and waits up to
  // 7000. The unsigned difference stays right when the clock passes the top of DWORD: from
  // 0xFFFFFFF0 to 0x10 is 32.
  for (DWORD elapsed; have < wanted && (elapsed = ZkProcessClock() - start) < limit;) {
    // Fetched first so that the write time-outs are handed back unchanged.
    COMMTIMEOUTS wait = {};
    GetCommTimeouts(port.Handle(), &wait);
    // MAXDWORD in both interval and multiplier, with a constant above 0 and below MAXDWORD, makes
    // ReadFile return with the first bytes or when the constant runs out. The loop condition keeps
    // the constant at 1 or more.
    wait.ReadIntervalTimeout = MAXDWORD;
    wait.ReadTotalTimeoutMultiplier = MAXDWORD;
    wait.ReadTotalTimeoutConstant = limit - elapsed;
    // Set before the calls, since a round that fails in ReadFile has already changed the device's
    // time-outs.
    waited = true;
    DWORD got = 0;
    if (!SetCommTimeouts(port.Handle(), &wait) ||
        !ReadFile(port.Handle(), at + have, static_cast<DWORD>(wanted - have), &got, nullptr)) {
      // Reported before RestoreTimeOuts, whose own system call could replace the last error.
      SerialSystemError(SERIAL_READ);
      break;
    }
    have += static_cast<int32_t>(got);
  }
  // ReadAll relies on reads that answer at once; with the last round's values left in place it
  // would wait on an empty queue.
  if (waited) port.RestoreTimeOuts();
  if (have < wanted) SerialError(SERIAL_TIMEOUT);
}

void Read(VarRegister& result, VarRegister* args, int count, void*) {
  SerialPortObject* port = PartnerOf(args, count);
  if (!port) return;
  Variable& out = result.GetVar();
  // The result becomes an empty string here, so that the error returns below still answer a
  // String.
  out.Clear();
  out.Init(ZV_STRING, static_cast<int32_t>(0));
  if (!port->IsOpen()) {
    SerialError(SERIAL_NOT_OPEN);
    return;
  }
  const int32_t wanted = Designated(args[0]).GetLongNumb();
  if (wanted < -1) {
    ZelkError(ERR_WRONG_PARAMETERS, "SerialPort::Read: a count of -1 or more");
    return;
  }
  if (wanted == -1)
    ReadAll(*port, out);
  else
    ReadCount(*port, wanted, out);
}

void FlashBuffer(VarRegister& result, VarRegister* args, int count, void*) {
  if (SerialPortObject* port = OpenPartner(args, count, &result))
    SetBoolean(result, FlushFileBuffers(port->Handle()) != FALSE);
}

void GetState(VarRegister&, VarRegister* args, int count, void*) {
  SerialPortObject* port = OpenPartner(args, count);
  if (!port) return;
  if (!port->ReadSettings()) {
    SerialSystemError(SERIAL_GETPARAM);
    return;
  }
  FillMembers(Designated(Self(args, count)), port->Settings());
}

void SetState(VarRegister&, VarRegister* args, int count, void*) {
  SerialPortObject* port = OpenPartner(args, count);
  if (!port) return;
  if (!port->ReadSettings()) {
    SerialSystemError(SERIAL_GETPARAM);
    return;
  }
  // Changes go into a copy, so the partner's own record stays what the device last answered.
  DCB dcb = port->Settings();
  ReadMembers(Designated(Self(args, count)), dcb);
  if (!SetCommState(port->Handle(), &dcb)) SerialSystemError(SERIAL_SETPARAM);
  // Read back whether or not the change was taken, so that the record, and the baud rate
  // TimeOutsFor uses, follow the device. It comes after the report because it could replace the
  // last error. The script fields are not refilled.
  port->ReadSettings();
}

void SetTimeOut(VarRegister& result, VarRegister* args, int count, void*) {
  SerialPortObject* port = OpenPartner(args, count, &result);
  if (!port) return;
  // ApplyTimeOut turns down a negative value with ERROR_INVALID_PARAMETER: -5 gives false, the
  // text " #87" and an unchanged stored time-out.
  const bool ok = port->ApplyTimeOut(Designated(args[0]).GetLongNumb());
  if (!ok) SerialSystemError(SERIAL_SETPARAM);
  SetBoolean(result, ok);
}

void GetTimeOut(VarRegister& result, VarRegister* args, int count, void*) {
  if (SerialPortObject* port = PartnerOf(args, count)) SetInt(result, port->TimeOut());
}

void SetBufferSize(VarRegister& result, VarRegister* args, int count, void*) {
  SerialPortObject* port = OpenPartner(args, count, &result);
  if (!port) return;
  const int32_t in = Designated(args[0]).GetLongNumb();
  const int32_t out = Designated(args[1]).GetLongNumb();
  bool ok;
  // Checked before the casts, as -1 would become a request for 4294967295 bytes. The last error is
  // set by hand because SerialSystemError puts it into its text.
  if (in < 0 || out < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ok = false;
  } else {
    ok = SetupComm(port->Handle(), static_cast<DWORD>(in), static_cast<DWORD>(out)) != FALSE;
  }
  if (!ok) SerialSystemError(SERIAL_SETPARAM);
  SetBoolean(result, ok);
}

void ClearBreak(VarRegister& result, VarRegister* args, int count, void*) {
  SerialPortObject* port = PartnerOf(args, count);
  if (!port) return;
  // A closed port answers false without NOT_OPEN, and a refused call raises no error either.
  SetBoolean(result, port->IsOpen() && ClearCommBreak(port->Handle()));
}

void ClearError(VarRegister& result, VarRegister* args, int count, void* context) {
  SerialPortObject* port = PartnerOf(args, count);
  if (!port) return;
  DWORD errors = 0;
  COMSTAT stat;
  memset(&stat, 0, sizeof stat);
  // A closed port skips the call and keeps the zeroed values, so the script still gets a ComStat.
  // A failed call is brought to the same state, whatever it had written.
  if (port->IsOpen() && !ClearCommError(port->Handle(), &errors, &stat)) {
    errors = 0;
    memset(&stat, 0, sizeof stat);
  }
  // A void pointer cannot be the source of a dynamic_cast, so it goes back to Engine first; an
  // engine that is not a Processor then gives null.
  Processor* processor = dynamic_cast<Processor*>(static_cast<Engine*>(context));
  if (!processor) return;
  Variable& record = result.GetVar();
  record.Clear();
  processor->MakeInstance(record, "ComStat", nullptr, 0);
  if (record.GetType() != ZV_OBJECT) return;
  // Copying the bit-fields into DWORDs lets one loop write them all as booleans.
  const struct {
    const char* Name;
    DWORD Bit;
  } flags[] = {{"CtsHold", stat.fCtsHold}, {"DsrHold", stat.fDsrHold}, {"RlsdHold", stat.fRlsdHold},
               {"XoffHold", stat.fXoffHold}, {"XoffSent", stat.fXoffSent}, {"Eof", stat.fEof},
               {"Txim", stat.fTxim}};
  for (const auto& flag : flags) {
    Variable& field = record(flag.Name);
    field.Clear();
    field.SetBool(flag.Bit ? 1 : 0);
  }
  record("cbInQue") = static_cast<int>(stat.cbInQue);
  record("bOutQue") = static_cast<int>(stat.cbOutQue);
  Variable& text = record("Error");
  text.Clear();
  // Several errors at once give an empty text: CE_OVERRUN | CE_FRAME is 0x2 | 0x8 = 0xA, which
  // equals no single record.
  text.Init(ZV_STRING, CommErrorName(errors));
}

struct NamedCode {
  const char* Name;
  DWORD Code;
};

// The code of a name compared whole and case-sensitively; 0 for none.
DWORD CodeOf(const std::string& name, const NamedCode* table, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (name == table[i].Name) return table[i].Code;
  // Zero can stand for an unknown name because no code in either table is 0; a new row must keep
  // to that.
  return 0;
}

const NamedCode kModemLines[] = {
    {"CTS", MS_CTS_ON}, {"DSR", MS_DSR_ON}, {"RING", MS_RING_ON}, {"RLSD", MS_RLSD_ON}};

const NamedCode kEscapes[] = {{"SETXOFF", SETXOFF}, {"SETXON", SETXON},     {"SETRTS", SETRTS},
                              {"CLRRTS", CLRRTS},   {"SETDTR", SETDTR},     {"CLRDTR", CLRDTR},
                              {"SETBREAK", SETBREAK}, {"CLRBREAK", CLRBREAK}};

void GetModemStatus(VarRegister& result, VarRegister* args, int count, void*) {
  SerialPortObject* port = OpenPartner(args, count, &result);
  if (!port) return;
  const DWORD mask = CodeOf(TextOf(args[0]), kModemLines, sizeof kModemLines / sizeof kModemLines[0]);
  DWORD status = 0;
  bool ok;
  if (!mask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ok = false;
  } else {
    ok = GetCommModemStatus(port->Handle(), &status) != FALSE;
  }
  if (!ok) SerialSystemError(SERIAL_GETPARAM);
  // With status 0x30, "CTS" (0x10) leaves 0x10 and answers true, while "RING" (0x40) leaves 0, a
  // false without an error.
  SetBoolean(result, ok && (status & mask) != 0);
}

void PerformExtFunc(VarRegister&, VarRegister* args, int count, void*) {
  SerialPortObject* port = OpenPartner(args, count);
  if (!port) return;
  const DWORD function = CodeOf(TextOf(args[0]), kEscapes, sizeof kEscapes / sizeof kEscapes[0]);
  bool ok;
  if (!function) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ok = false;
  } else {
    ok = EscapeCommFunction(port->Handle(), function) != FALSE;
  }
  if (!ok) SerialSystemError(SERIAL_SETPARAM);
}

// The signature text, not the C++ name, ties a handler to the script: ClearBreak serves
// ClearCommBreak. Handlers index args by the parameters written here, so signature and handler
// must change together.
const CFuncDef kRecords[] = {
    {NewSerialPort, "SerialPort::SerialPort(int)"},
    {CopySerialPort, "SerialPort::SerialPort(copy)"},
    {DeleteSerialPort, "SerialPort::~SerialPort(void)"},
    {IsValid, "SerialPort::IsValid(void)"},
    {IsOpen, "SerialPort::IsOpen(void)"},
    {Open, "SerialPort::Open(void)"},
    {Close, "SerialPort::Close(void)"},
    {Write, "SerialPort::Write(object String)"},
    {Read, "SerialPort::Read(int)"},
    {FlashBuffer, "SerialPort::FlashBuffer(void)"},
    {GetState, "SerialPort::GetState(void)"},
    {SetState, "SerialPort::SetState(void)"},
    {SetTimeOut, "SerialPort::SetTimeOut(int)"},
    {GetTimeOut, "SerialPort::GetTimeOut(void)"},
    {SetBufferSize, "SerialPort::SetBufferSize(int, int)"},
    {ClearBreak, "SerialPort::ClearCommBreak(void)"},
    {ClearError, "SerialPort::ClearCommError(void)"},
    {GetModemStatus, "SerialPort::GetModemStatus(object String)"},
    {PerformExtFunc, "SerialPort::PerformExtFunc(object String)"},
    {nullptr, nullptr},
};
// The count includes the null record, so adding or removing a method means changing it; the order
// of the records is not checked.
static_assert(sizeof kRecords / sizeof kRecords[0] == 20, "19 records and the end record");

}  // namespace

const CFuncDef* SerialBindingTable() { return kRecords; }
