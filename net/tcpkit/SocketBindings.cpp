// The handlers of TCP_IP, TCPStream and TCPDatagram and their binding
// records (SocketBindings.h).
#include "SocketBindings.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>

#include "Engine.h"
#include "SocketErrors.h"
#include "SocketLibrary.h"
#include "SocketObject.h"
#include "SocketServices.h"
#include "ZelkResults.h"

namespace {

// Turns script calls on the three socket classes into calls on native socket objects. A handler
// receives the result register, the arguments with the called object last, their count and a
// context. One that needs the native object fetches it through Socket, Stream, Datagram or
// PartnerByObject, unpacks its arguments with Integer, Flag, Text or ByteRange, and writes the
// result. A constructor must have joined a native object before the other handlers can find one;
// Destroy undoes that join. kRecords ties handlers to script signatures, and a handler that serves
// several overloads tells them apart by count or by an argument's type.
const char kTcpIp[] = "TcpIp";
const char kStream[] = "TCPStream";
// The class text of TCPDatagram's reports, as scripts have always seen it.
const char kDatagram[] = "TCPDatagarm";

// The called object sits behind the script's own arguments, so count is one more than the number
// the script passed: Read() arrives with count 1, Read(length) with 2 and Read(length,
// keepNotification) with 3. The optional-argument tests below rest on this.
VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

int32_t Integer(VarRegister& reg) { return static_cast<int32_t>(static_cast<int>(Designated(reg))); }

bool Flag(VarRegister& reg) { return Designated(reg).IsTrue() != 0; }

// The text of a String argument (a pointer or reference followed); empty
// for anything else.
std::string Text(VarRegister& reg) {
  Variable& value = Designated(reg);
  // Type and pointer are both checked before the std::string is built, because constructing one
  // from a null pointer is undefined.
  if (value.GetType() != ZV_STRING || !value.GetData()) return std::string();
  // The length is passed explicitly, so zero bytes inside the script's string are kept here;
  // callers that go on to use c_str() see the text only up to the first of them.
  return std::string(value.GetData(), static_cast<size_t>(value.GetLen()));
}

// These three differ only in the native type they ask for and the class name an error report
// carries. A null answer means the misuse has been reported, so handlers simply return and leave
// the result register alone.
SocketObject* Socket(VarRegister* args, int count) { return ZkPartnerOf<SocketObject>(Self(args, count), kTcpIp); }
StreamSocket* Stream(VarRegister* args, int count) { return ZkPartnerOf<StreamSocket>(Self(args, count), kStream); }
DatagramSocket* Datagram(VarRegister* args, int count) {
  return ZkPartnerOf<DatagramSocket>(Self(args, count), kDatagram);
}

// The partner as Variable::GetZObject finds the object: anything that holds
// no instance counts as an object without one (error 43 alone).
template <class T>
T* PartnerByObject(VarRegister* args, int count, const char* className) {
  ZObject* object = Self(args, count).GetVar().GetZObject();
  // The dynamic_cast makes a partner of another native class count as absent too, so it ends in
  // the same error as no partner at all.
  T* partner = object ? dynamic_cast<T*>(ZkPartnerOfObject(object)) : nullptr;
  if (!partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  return partner;
}

// The bytes a send takes: the whole data, or `length` bytes from `offset`
// when both are given (args[first], args[first + 1]); false after error 9
// for a range outside the data.
bool ByteRange(VarRegister& data, VarRegister* range, const char** bytes, int32_t* length) {
  // The pointer handed back points into the script variable's own data, so it must be used before
  // that variable can change. With 10 bytes of data, offset 4 and length 6 pass and give start +
  // 4; offset 5 and length 6 reach 11 and are refused. Offset 10 with length 0 is still a valid,
  // empty range.
  Variable& value = Designated(data);
  const int32_t size = value.GetLen();
  const char* start = value.GetData();
  if (!range) {
    *bytes = start;
    *length = size;
    return true;
  }
  // The sum is taken in 64 bits because two large 32-bit values would overflow: 2147483647 twice
  // gives 4294967294 here and is properly found to be beyond the size.
  const int64_t offset = Integer(range[0]);
  const int64_t count = Integer(range[1]);
  if (offset < 0 || count < 0 || offset + count > size) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return false;
  }
  *bytes = start ? start + offset : start;
  *length = static_cast<int32_t>(count);
  return true;
}

// Sync := false, then the native object joined to the script object.
Variable& PrepareObject(VarRegister* args, int count) {
  // Designated follows a reference to the object itself, so Sync is set on the object and not on
  // the register that leads to it.
  Variable& object = Designated(Self(args, count));
  object("Sync").Clear();
  object("Sync").SetBool(0);
  return object;
}

template <class T>
void Join(T* native, VarRegister* args, int count, void* context) {
  // The constructors allocate with nothrow, so native is null when memory runs out. The script
  // object then stays without a partner, and later calls that need one report it as absent.
  if (native) native->Join(&Self(args, count).GetVar(), context);
}

// ---------------------------------------------------------------- shared

void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  // One handler serves the destructors of all three classes, because the cast below asks only for
  // the common SocketObject type.
  ZObject* object = ZkObjectOf(Self(args, count).GetVar());
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  SocketObject* native = dynamic_cast<SocketObject*>(ZkPartnerOfObject(object));
  // An object that never got its native side is destroyed without a report, unlike in the other
  // handlers.
  if (!native) return;
  // The order matters: the joint is broken and the association id cleared while the native object
  // still exists, and Delete comes last because native must not be touched after it. The script
  // object is thus left with no id for a partner that is gone.
  native->BreakJoint();
  object->SetAssID(0);
  native->Delete();
}

// ---------------------------------------------------------------- TCP_IP

void NewTcpIp(VarRegister&, VarRegister* args, int count, void* context) {
  // Sync is set before the allocation, so it is false even when no native object can be made.
  PrepareObject(args, count);
  Join(new (std::nothrow) SocketObject(), args, count, context);
}

// The four byte-order handlers need no native object and so never look for one. The value passes
// through uint32_t so that the swap works on the plain bit pattern; on a little-endian machine 1
// becomes 16777216, and a result with the top bit set reaches the script as a negative number.
void NetToHostInt(VarRegister& result, VarRegister* args, int, void*) {
  SetInt(result, static_cast<int32_t>(ntohl(static_cast<uint32_t>(Integer(args[0])))));
}

void HostToNetInt(VarRegister& result, VarRegister* args, int, void*) {
  SetInt(result, static_cast<int32_t>(htonl(static_cast<uint32_t>(Integer(args[0])))));
}

// Only the low 16 bits of the argument count, and the answer is never negative: -1 is cut to 65535
// and stays 65535, while 1 becomes 256 on a little-endian machine.
void NetToHostShortInt(VarRegister& result, VarRegister* args, int, void*) {
  SetInt(result, ntohs(static_cast<uint16_t>(Integer(args[0]))));
}

void HostToNetShortInt(VarRegister& result, VarRegister* args, int, void*) {
  SetInt(result, htons(static_cast<uint16_t>(Integer(args[0]))));
}

void StrAddrToInt(VarRegister& result, VarRegister* args, int, void*) {
  SetInt(result, static_cast<int32_t>(ntohl(inet_addr(Text(args[0]).c_str()))));
}

void IntAddrToStr(VarRegister& result, VarRegister* args, int, void*) {
  in_addr address = {};
  address.s_addr = htonl(static_cast<uint32_t>(Integer(args[0])));
  result.GetVar().Clear();
  result.GetVar() = inet_ntoa(address);
}

void GetSocketName(VarRegister& result, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count)) socket->GetSocketName(result);
}

void GetHostName(VarRegister& result, VarRegister*, int, void*) {
  char name[256] = {};
  // The buffer is zeroed and one byte larger than the size passed, so the name is terminated even
  // if gethostname fills all 255 bytes. On failure the result is left as it was.
  if (gethostname(name, 255) != 0) return;
  result.GetVar().Clear();
  result.GetVar() = name;
}

void GetHostByName(VarRegister& result, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count)) LookupHostByName(*socket, result, Text(args[0]).c_str());
}

// Takes the same host-order integer that StrAddrToInt yields; the lookup is given it in network
// order.
void GetHostByAddress(VarRegister& result, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count))
    LookupHostByAddress(*socket, result, htonl(static_cast<uint32_t>(Integer(args[0]))));
}

// GetServByName(name) and GetServByName(name, protocol).
void GetServByName(VarRegister& result, VarRegister* args, int count, void*) {
  SocketObject* socket = Socket(args, count);
  if (!socket) return;
  // The text is held in a local so that the pointer from c_str() stays valid during the lookup. A
  // call without a protocol passes null, which keeps it distinct from a call that names an empty
  // one.
  const std::string protocol = count > 2 ? Text(args[1]) : std::string();
  LookupServiceByName(*socket, result, Text(args[0]).c_str(), count > 2 ? protocol.c_str() : nullptr);
}

// GetServByPort(port, protocol) and GetServByPort(port).
void GetServByPort(VarRegister& result, VarRegister* args, int count, void*) {
  SocketObject* socket = Socket(args, count);
  if (!socket) return;
  const std::string protocol = count > 2 ? Text(args[1]) : std::string();
  // The port is cut to 16 bits and then put in network order, so 65616 is looked up as port 80.
  LookupServiceByPort(*socket, result, htons(static_cast<uint16_t>(Integer(args[0]))),
                      count > 2 ? protocol.c_str() : nullptr);
}

void GetLastErrorHandler(VarRegister& result, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count)) SetInt(result, socket->GetLastErrorCode());
}

void GetErrorString(VarRegister& result, VarRegister* args, int count, void*) {
  // The text does not depend on the socket; the check is there so that a call on an object without
  // its native side is reported like any other.
  if (!Socket(args, count)) return;
  const char* text = GetErrorText(Integer(args[0]));
  SetText(result, text, static_cast<int32_t>(strlen(text)));
}

void CancelAsyncRequest(VarRegister&, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count)) CancelLookup(*socket, Integer(args[0]));
}

void GetMaxSockets(VarRegister& result, VarRegister*, int, void*) { SetInt(result, MaxSockets()); }

void EnableLinger(VarRegister&, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count)) socket->EnableLinger(Flag(args[0]), Integer(args[1]));
}

// The member function is a template argument, not a run-time one, so each instantiation is an
// ordinary function with the handler signature and can stand in kRecords. SizeOption and
// StreamSend use the same means.
template <void (SocketObject::*Option)(bool)>
void FlagOption(VarRegister&, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count)) (socket->*Option)(Flag(args[0]));
}

template <void (SocketObject::*Option)(int)>
void SizeOption(VarRegister&, VarRegister* args, int count, void*) {
  if (SocketObject* socket = Socket(args, count)) (socket->*Option)(Integer(args[0]));
}

void Ping(VarRegister& result, VarRegister* args, int count, void*) {
  if (!Socket(args, count)) return;
  const int32_t timeout = Integer(args[1]);
  // A negative timeout is refused before any host is contacted; zero is allowed and handed on.
  // When PingHost fails, no time is stored and the result stays as it was.
  if (timeout < 0) {
    ZelkError(ERR_WRONG_PARAMETERS, kTcpIp);
    return;
  }
  int32_t milliseconds = 0;
  if (PingHost(Text(args[0]).c_str(), timeout, &milliseconds)) SetInt(result, milliseconds);
}

// ---------------------------------------------------------------- TCPStream

void NewStream(VarRegister&, VarRegister* args, int count, void* context) {
  PrepareObject(args, count);
  // A fresh connection's object gets its native object from the accept.
  if (StreamSocket::accepting) return;
  Join(new (std::nothrow) StreamSocket(), args, count, context);
}

// Reset() and Reset(shutdownFirst).
void Reset(VarRegister&, VarRegister* args, int count, void*) {
  // The count is tested first because in Reset() args[0] is the called object itself, which must
  // not be read as the flag.
  if (StreamSocket* stream = Stream(args, count)) stream->Reset(count > 1 && Flag(args[0]));
}

// InitServer(address) with backlog 2, and InitServer(address, backlog).
void InitServer(VarRegister& result, VarRegister* args, int count, void*) {
  StreamSocket* stream = Stream(args, count);
  if (!stream) return;
  const int backlog = count > 2 ? Integer(args[1]) : 2;
  // The address is always args[0]; in the one-argument form args[1] is already the called object,
  // which is why the backlog is read only for count above 2.
  SetBoolean(result, stream->InitServer(SocketAddressOf(args[0].GetVar()), backlog));
}

void Accept(VarRegister& result, VarRegister* args, int count, void*) {
  if (StreamSocket* stream = Stream(args, count)) stream->Accept(result);
}

void StreamPeerName(VarRegister& result, VarRegister* args, int count, void*) {
  if (StreamSocket* stream = Stream(args, count)) stream->GetPeerName(result);
}

void Connect(VarRegister& result, VarRegister* args, int count, void*) {
  if (StreamSocket* stream = Stream(args, count)) SetBoolean(result, stream->Connect(SocketAddressOf(args[0].GetVar())));
}

// Write(data) and Write(data, offset, length); the same for SendOutOfBound.
template <int (StreamSocket::*Sending)(const char*, int)>
void StreamSend(VarRegister& result, VarRegister* args, int count, void*) {
  StreamSocket* stream = PartnerByObject<StreamSocket>(args, count, kStream);
  if (!stream) return;
  const char* bytes = nullptr;
  int32_t length = 0;
  if (!ByteRange(args[0], count > 2 ? &args[1] : nullptr, &bytes, &length)) return;
  // Empty data is answered with 0 without calling the socket, so the sending method is never asked
  // to send nothing.
  if (length == 0) {
    SetInt(result, 0);
    return;
  }
  const int sent = (stream->*Sending)(bytes, length);
  // A negative answer from the sending method stores no result, so a script sees a number only for
  // a send that went through.
  if (sent >= 0) SetInt(result, sent);
}

void Shutdown(VarRegister&, VarRegister* args, int count, void*) {
  if (StreamSocket* stream = Stream(args, count)) stream->Shutdown(Flag(args[0]));
}

// Read(length), Read(length, keepNotification) and Read(), which gives the
// bytes that wait.
void Read(VarRegister& result, VarRegister* args, int count, void*) {
  StreamSocket* stream = Stream(args, count);
  if (!stream) return;
  // -1 is the mark that tells StreamSocket::Read that no length was given. A script may pass -1
  // itself, so the test below also looks at count, and only the Read() form lets the mark through.
  const int32_t length = count > 1 ? Integer(args[0]) : -1;
  // Without the second argument the notification is kept.
  const bool keep = count > 2 ? Flag(args[1]) : true;
  if (length < 0 && count > 1) {
    // A negative length asks for nothing.
    SetText(result, "", 0);
    return;
  }
  stream->Read(result, length, keep);
}

void ReceiveOOB(VarRegister& result, VarRegister* args, int count, void*) {
  StreamSocket* stream = Stream(args, count);
  if (!stream) return;
  const int32_t length = Integer(args[0]);
  // As in Read, a negative length gives an empty text and never reaches the socket; here the
  // length is required, so no mark is needed.
  if (length < 0) {
    SetText(result, "", 0);
    return;
  }
  stream->ReceiveOOB(result, length);
}

// AllowRedirection() with the empty name, and AllowRedirection(name).
void AllowRedirectionHandler(VarRegister&, VarRegister* args, int count, void*) {
  // The temporary string from Text lives until the end of the whole statement, so the pointer is
  // valid throughout the call but must not be held by the callee afterwards.
  if (StreamSocket* stream = Stream(args, count)) AllowRedirection(*stream, count > 1 ? Text(args[0]).c_str() : "");
}

void DisableRedirectionHandler(VarRegister&, VarRegister* args, int count, void*) {
  if (StreamSocket* stream = Stream(args, count)) DisableRedirection(*stream);
}

void AcceptRedirectionHandler(VarRegister& result, VarRegister* args, int count, void*) {
  if (StreamSocket* stream = Stream(args, count)) AcceptRedirection(*stream, result);
}

void AcceptConnectionAndRedirect(VarRegister& result, VarRegister* args, int count, void*) {
  StreamSocket* stream = Stream(args, count);
  if (!stream) return;
  // The int and the String overload share this handler, and the argument's type picks the target:
  // a string is taken as a name, anything else as a process number. RedirectTo chooses in the same
  // way.
  if (Designated(args[0]).GetType() == ZV_STRING)
    AcceptConnectionAndRedirectToName(*stream, result, Text(args[0]).c_str());
  else
    AcceptConnectionAndRedirectToProcess(*stream, result, static_cast<uint32_t>(Integer(args[0])));
}

void RedirectTo(VarRegister& result, VarRegister* args, int count, void*) {
  StreamSocket* stream = Stream(args, count);
  if (!stream) return;
  const uint32_t taken = Designated(args[0]).GetType() == ZV_STRING
                             ? RedirectToName(*stream, Text(args[0]).c_str())
                             : RedirectToProcess(*stream, static_cast<uint32_t>(Integer(args[0])));
  // The unsigned answer is stored with its bits unchanged, so a value above 2147483647 shows as
  // negative in the script.
  SetInt(result, static_cast<int32_t>(taken));
}

void GetRedirectionListHandler(VarRegister& result, VarRegister* args, int count, void*) {
  if (StreamSocket* stream = Stream(args, count)) GetRedirectionList(*stream, result, Text(args[0]).c_str());
}

// ---------------------------------------------------------------- TCPDatagram

void NewDatagram(VarRegister&, VarRegister* args, int count, void* context) {
  PrepareObject(args, count);
  Join(new (std::nothrow) DatagramSocket(), args, count, context);
}

void NewBoundDatagram(VarRegister&, VarRegister* args, int count, void* context) {
  // The int is passed to the DatagramSocket constructor as it is, with no range check here.
  const int port = Integer(args[0]);
  PrepareObject(args, count);
  Join(new (std::nothrow) DatagramSocket(port), args, count, context);
}

// Send(address, data) and Send(address, data, offset, length).
void DatagramSend(VarRegister& result, VarRegister* args, int count, void*) {
  DatagramSocket* datagram = PartnerByObject<DatagramSocket>(args, count, kDatagram);
  if (!datagram) return;
  const char* bytes = nullptr;
  int32_t length = 0;
  // The address comes first, so the data is args[1] and the range starts at args[2]. Count is 3
  // for the short form and 5 for the long one, hence the limit of 3 where StreamSend uses 2.
  if (!ByteRange(args[1], count > 3 ? &args[2] : nullptr, &bytes, &length)) return;
  // Unlike StreamSend, a length of 0 is still sent on, and a null data pointer is replaced by an
  // empty text so that Send gets a valid pointer.
  const int sent = datagram->Send(SocketAddressOf(args[0].GetVar()), bytes ? bytes : "", length);
  if (sent >= 0) SetInt(result, sent);
}

void Receive(VarRegister& result, VarRegister* args, int count, void*) {
  if (DatagramSocket* datagram = Datagram(args, count)) datagram->Receive(result);
}

void GetMaxDatagram(VarRegister& result, VarRegister*, int, void*) { SetInt(result, MaxDatagram()); }

void DatagramPeerName(VarRegister& result, VarRegister* args, int count, void*) {
  if (DatagramSocket* datagram = Datagram(args, count)) datagram->GetPeerName(result);
}

// Overloads have one record per signature even when they share a handler, so a new overload needs
// its own record and a higher class count in the header. The null record ends the table and must
// stay last.
const CFuncDef kRecords[] = {
    // TCP_IP
    {NewTcpIp, "TCP_IP::TCP_IP(void)"},
    {Destroy, "TCP_IP::~TCP_IP(void)"},
    {NetToHostInt, "TCP_IP::NetToHostInt(int)"},
    {HostToNetInt, "TCP_IP::HostToNetInt(int)"},
    {NetToHostShortInt, "TCP_IP::NetToHostShortInt(int)"},
    {HostToNetShortInt, "TCP_IP::HostToNetShortInt(int)"},
    {StrAddrToInt, "TCP_IP::StrAddrToInt(object String)"},
    {IntAddrToStr, "TCP_IP::IntAddrToStr(int)"},
    {GetSocketName, "TCP_IP::GetSocketName(void)"},
    {GetHostName, "TCP_IP::GetHostName(void)"},
    {GetHostByName, "TCP_IP::GetHostByName(object String)"},
    {GetHostByAddress, "TCP_IP::GetHostByAddress(int)"},
    {GetServByName, "TCP_IP::GetServByName(object String)"},
    {GetServByName, "TCP_IP::GetServByName(object String, object String)"},
    {GetServByPort, "TCP_IP::GetServByPort(int, object String)"},
    {GetServByPort, "TCP_IP::GetServByPort(int)"},
    {GetLastErrorHandler, "TCP_IP::GetLastError(void)"},
    {GetErrorString, "TCP_IP::GetErrorString(int)"},
    {CancelAsyncRequest, "TCP_IP::CancelAsyncRequest(int)"},
    {GetMaxSockets, "TCP_IP::GetMaxSockets(void)"},
    {EnableLinger, "TCP_IP::EnableLinger(boolean, int)"},
    {FlagOption<&SocketObject::ReuseAddress>, "TCP_IP::ReuseAddress(boolean)"},
    {FlagOption<&SocketObject::NoDelay>, "TCP_IP::NoDelay(boolean)"},
    {FlagOption<&SocketObject::DontRoute>, "TCP_IP::DontRoute(boolean)"},
    {FlagOption<&SocketObject::OOBinLine>, "TCP_IP::OOBinLine(boolean)"},
    {SizeOption<&SocketObject::SetReciveBufferSize>, "TCP_IP::SetReciveBufferSize(int)"},
    {SizeOption<&SocketObject::SetSendBufferSize>, "TCP_IP::SetSendBufferSize(int)"},
    {FlagOption<&SocketObject::BroadCast>, "TCP_IP::BroadCast(boolean)"},
    {Ping, "TCP_IP::Ping( object String, int )"},
    // TCPStream
    {NewStream, "TCPStream::TCPStream(void)"},
    {Destroy, "TCPStream::~TCPStream(void)"},
    {Reset, "TCPStream::Reset(void)"},
    {Reset, "TCPStream::Reset(boolean)"},
    {InitServer, "TCPStream::InitServer(object SocketAddress)"},
    {InitServer, "TCPStream::InitServer(object SocketAddress, int)"},
    {Accept, "TCPStream::Accept(void)"},
    {StreamPeerName, "TCPStream::GetPeerName(void)"},
    {Connect, "TCPStream::Connect(object SocketAddress)"},
    {StreamSend<&StreamSocket::Write>, "TCPStream::Write(object String)"},
    {StreamSend<&StreamSocket::Write>, "TCPStream::Write(object String, int, int)"},
    {StreamSend<&StreamSocket::SendOutOfBound>, "TCPStream::SendOutOfBound(object String)"},
    {StreamSend<&StreamSocket::SendOutOfBound>, "TCPStream::SendOutOfBound(object String, int, int)"},
    {Shutdown, "TCPStream::Shutdown( boolean )"},
    {Read, "TCPStream::Read(int)"},
    {Read, "TCPStream::Read(int,boolean)"},
    {Read, "TCPStream::Read(void)"},
    {ReceiveOOB, "TCPStream::ReceiveOOB(int)"},
    {AllowRedirectionHandler, "TCPStream::AllowRedirection( void )"},
    {AllowRedirectionHandler, "TCPStream::AllowRedirection( refer object String )"},
    {DisableRedirectionHandler, "TCPStream::DisableRedirection( void )"},
    {AcceptRedirectionHandler, "TCPStream::AcceptRedirection( void )"},
    {AcceptConnectionAndRedirect, "TCPStream::AcceptConnectionAndRedirect( int )"},
    {AcceptConnectionAndRedirect, "TCPStream::AcceptConnectionAndRedirect( refer object String )"},
    {RedirectTo, "TCPStream::RedirectTo( int )"},
    {RedirectTo, "TCPStream::RedirectTo( refer object String )"},
    {GetRedirectionListHandler, "TCPStream::GetRedirectionList( refer object String )"},
    // TCPDatagram
    {NewDatagram, "TCPDatagram::TCPDatagram(void)"},
    {NewBoundDatagram, "TCPDatagram::TCPDatagram(int)"},
    {Destroy, "TCPDatagram::~TCPDatagram(void)"},
    {DatagramSend, "TCPDatagram::Send(object SocketAddress, object String)"},
    {DatagramSend, "TCPDatagram::Send(object SocketAddress, object String, int, int)"},
    {Receive, "TCPDatagram::Receive(void)"},
    {GetMaxDatagram, "TCPDatagram::GetMaxDatagram(void)"},
    {DatagramPeerName, "TCPDatagram::GetPeerName(void)"},
    {nullptr, nullptr},
};
// 29 + 27 + 8 records and the end make 65. Only the total is checked, so a record moved from one
// class's group to another would pass unnoticed.
static_assert(sizeof kRecords / sizeof kRecords[0] == SOCKET_BINDING_RECORDS + 1, "64 records and the end");

// The end is marked by the null texts and not by the code, since 0 is also the code of the first
// record.
const ZkErrorRecord kErrors[] = {
    {ZSC_TCPIP_ERROR, "TCP/IP Error: ", "ZSC_TCPIP_ERROR"},
    {ZSC_TCPIP_ABSENT, "WinSock.dll not found", "ZSC_TCPIP_ABSENT"},
    {ZSC_CHANNEL_BUSY, "Channel is busy", "ZSC_CHANNEL_BUSY"},
    {ZSC_NO_CONNECTION, "There is no connection", "ZSC_NO_CONNECTION"},
    {ZSC_TIMEOUT, "Communication timeout", "ZSC_TIMEOUT"},
    {ZSC_CONNECTION_FAILED, "Connection failed", "ZSC_CONNECTION_FAILED"},
    {ZSC_HOST_NOT_FOUND, "Host not found", "ZSC_HOST_NOT_FOUND"},
    {0, nullptr, nullptr},
};

}  // namespace

const CFuncDef* SocketBindingTable() { return kRecords; }

const ZkErrorRecord* SocketErrorTable() { return kErrors; }

char* CopySocketIdentification(char* buffer, int size) {
  char text[96];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  // The size test keeps a negative value from turning into a huge size_t. When the buffer is
  // longer than the text, strncpy fills the rest with zeros.
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}
