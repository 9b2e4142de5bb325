// The handlers of ZCom, ZDebCom and ZLogCom and their binding records.
//
// The script object is the last argument. A handler that works on an
// existing connector looks it up first and does nothing more when there is
// none; its result then stays empty. The debugger's and logger's methods
// are requests of the debug protocol: a Vector [code, argument...] sent
// with SendRequest, the answer in the result when the object's Sync is
// true, through "OnReceive" otherwise.
#include "ConnectorBindings.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "Connector.h"
#include "ProgramStart.h"
#include "Engine.h"
#include "Processor.h"
#include "ZelkResults.h"

namespace peerlink {
namespace {

// Every class reports its missing connector under this name.
const char kClass[] = "ZCom";

// The count includes the object itself, so a script call with five texts arrives with count 6 and
// the object in args[5]. The count must be at least 1.
VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// Null comes out when the context is null or its engine is no Processor; Construct hands that null
// on to the connector as it is. The cast from void* holds only if the loader stored the pointer as
// an Engine*.
Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

// The connector of the object: error 40 for a value that is no object,
// error 43 when nothing is joined.
Connector* Find(VarRegister* args, int count) { return ZkPartnerOf<Connector>(Self(args, count), kClass); }

// As Find, for the handlers that find the object as Variable::GetZObject
// does: a value that is no object counts as an object without connector.
Connector* FindByObject(VarRegister* args, int count) {
  // Three cases end in the one error below: a value that is no object, an object with no partner,
  // and a partner that is no Connector. Find tells the first of them apart.
  ZObject* object = Self(args, count).GetVar().GetZObject();
  Connector* connector = object ? dynamic_cast<Connector*>(ZkPartnerOfObject(object)) : nullptr;
  if (!connector) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kClass);
  return connector;
}

// The text of a String argument (a pointer or reference followed); empty
// for anything else.
std::string Text(VarRegister& reg) {
  // The text is copied with its stored length, so the returned string does not depend on the
  // script's variable afterwards. The handlers pass it on through c_str(), where it ends at its
  // first zero byte.
  Variable& value = Designated(reg);
  if (value.GetType() != ZV_STRING || !value.GetData()) return std::string();
  return std::string(value.GetData(), static_cast<size_t>(value.GetLen()));
}

// Unlike Text, this makes no check of the type: a value that is no number gives whatever the
// conversion of Variable to int gives.
int32_t Integer(VarRegister& reg) { return static_cast<int32_t>(static_cast<int>(Designated(reg))); }

// The object's Sync; a value that is no boolean is error 73 and false.
int ReadSync(VarRegister* args, int count) {
  // Two steps are followed here: the inner one from the register to the object, the outer one from
  // the member to its value, in case Sync itself holds a pointer or reference.
  Variable& sync = Designated(Designated(Self(args, count))("Sync"));
  if (sync.GetType() != ZV_BOOLEAN) {
    // The error does not hold the request back. The callers go on with the 0 returned here, so the
    // request is sent as an asynchronous one.
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return 0;
  }
  return sync.IsTrue() ? 1 : 0;
}

// ---------------------------------------------------------------- ZCom

// Sync := true, then a connector (named with the two texts when given)
// joined to the object; nothing is joined when memory runs out.
Connector* Construct(VarRegister* args, int count, void* context, bool named) {
  Variable& object = Designated(Self(args, count));
  // Sync is set before the connector is made, so the object has it even when the allocation below
  // fails.
  object("Sync").Clear();
  object("Sync").SetBool(1);
  Processor* processor = HandlerProcessor(context);
  Connector* connector;
  if (named) {
    // The members take the arguments' values as they are, while the connector gets them through
    // Text. The temporary strings last until the end of the statement that makes the connector, so
    // their pointers are good for the constructor call and no longer.
    object("Service") = Designated(args[0]);
    object("Topic") = Designated(args[1]);
    connector = new (std::nothrow) Connector(Text(args[0]).c_str(), Text(args[1]).c_str(), processor);
  } else {
    connector = new (std::nothrow) Connector(processor, nullptr);
  }
  // Join gets the register's own value, not the designated one in "object". If there was no
  // memory, the object is left without a partner, and a later call such as Listen reports error 43
  // through Find.
  if (connector) connector->Join(&Self(args, count).GetVar(), context);
  return connector;
}

// Also serves the constructor that takes a reference to another ZCom. That argument is not read:
// count is then 2, Self finds the new object in args[1], and it gets a fresh connector of its own.
void New(VarRegister&, VarRegister* args, int count, void* context) { Construct(args, count, context, false); }

void NewNamed(VarRegister&, VarRegister* args, int count, void* context) { Construct(args, count, context, true); }

// The record for copying exists to refuse it: the error is raised and no connector is made, so a
// copy gets no share in the connector of the original.
void Copy(VarRegister&, VarRegister*, int, void*) { ZelkError(ERR_CANT_COPY_OBJECT, kClass); }

void NewToWindow(VarRegister&, VarRegister* args, int count, void* context) {
  // The number goes on as unsigned with its bits unchanged, so -1 becomes 0xFFFFFFFF. A
  // constructor has no result, and what ConnectTo answers is dropped.
  const int32_t window = Integer(args[0]);
  if (Connector* connector = Construct(args, count, context, false))
    connector->ConnectTo(static_cast<unsigned>(window));
}

void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  // The lookup is done here instead of through Find because an object without a connector is no
  // error at its end: Construct may have run out of memory. A value that is no object is still
  // reported.
  ZObject* object = ZkObjectOf(Self(args, count).GetVar());
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  Connector* connector = dynamic_cast<Connector*>(ZkPartnerOfObject(object));
  if (!connector) return;
  // The connector must not call the dying object while it goes.
  connector->BreakJoint();
  // The connector goes through its own Delete, not the delete operator. Its waits, such as
  // AwaitBrokerAnswer, handle messages and test a "deleted" flag on each turn, so the end can come
  // while one of its calls is still running. The pointer must not be used after this line.
  connector->Delete();
}

void ConnectTo(VarRegister& result, VarRegister* args, int count, void*) {
  Connector* connector = FindByObject(args, count);
  if (!connector) return;
  // Six texts and the object make count 7. With five texts count is 6 and args[5] is the object,
  // which must not be read as a text. The string has a name because its pointer is used in a later
  // statement.
  const std::string local = count > 6 ? Text(args[5]) : std::string();
  // A missing local host is passed as null and one given as an empty text as "", so the connector
  // can tell the two apart.
  const int done = connector->ConnectTo(Text(args[0]).c_str(), Text(args[1]).c_str(), Text(args[2]).c_str(),
                                        Text(args[3]).c_str(), Text(args[4]).c_str(),
                                        count > 6 ? local.c_str() : nullptr);
  SetBoolean(result, done != 0);
}

void Disconnect(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) SetBoolean(result, connector->Disconnect() != 0);
}

void Listen(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) SetBoolean(result, connector->Listen(Integer(args[0])) != 0);
}

void Transmit(VarRegister& result, VarRegister* args, int count, void*) {
  // What is sent is the value that the reference leads to, not the reference, which would mean
  // nothing to the other side.
  if (Connector* connector = Find(args, count)) SetBoolean(result, connector->Transmit(Designated(args[0]), 1) != 0);
}

void Receive(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) {
    // The register is emptied first, so that if the connector puts nothing in, the script sees an
    // empty value and not an earlier one.
    result.GetVar().Clear();
    connector->Receive(result.GetVar());
  }
}

void Request(VarRegister& result, VarRegister* args, int count, void*) {
  Connector* connector = Find(args, count);
  if (!connector) return;
  // Sync is read anew at each request, so a script may change it between two calls. The debug
  // requests go through SendDebugRequest instead, which also switches the idle work.
  const int sync = ReadSync(args, count);
  connector->SendRequest(result, Designated(args[0]), sync);
}

// The counter is a template argument, so each use in the table becomes a plain function with the
// handler signature and needs no data of its own to know which method to call.
template <int (Connector::*Counter)()>
void CountOf(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) SetInt(result, (connector->*Counter)());
}

// A second template is needed because the type of the method pointer is part of the parameter:
// these methods are const and answer long, which CountOf does not accept.
template <long (Connector::*Reading)() const>
void ReadingOf(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) SetInt(result, static_cast<int32_t>((connector->*Reading)()));
}

void GetRemoteHostName(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) {
    result.GetVar().Clear();
    connector->GetRemoteHostName(result.GetVar());
  }
}

void SetTimeout(VarRegister&, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) connector->SetTimeOut(Integer(args[0]));
}

void CheckContact(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) SetBoolean(result, connector->CheckContact() != 0);
}

void StopWaiting(VarRegister&, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) connector->StopWaiting();
}

void Return(VarRegister&, VarRegister* args, int count, void*) {
  // The answer goes out by its value, with the reference followed. The script is told nothing
  // about how the sending went, as the result is left alone.
  if (Connector* connector = Find(args, count)) connector->AsyncAnswer(Designated(args[0]));
}

void SetNumberOfFreeConnections(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) SetInt(result, connector->SetNumberOfFreeConnections(Integer(args[0])));
}

void ExecAtConnectAccount(VarRegister& result, VarRegister* args, int count, void*) {
  Connector* connector = Find(args, count);
  if (!connector) return;
  const int hidden = Designated(args[2]).IsTrue() ? 1 : 0;
  int waitIdle = 0;
  // Three arguments and the object make count 4, and args[3] is then the object. Only the longer
  // form, with count 5, has the second boolean there.
  if (count > 4) {
    Variable& wait = Designated(args[3]);
    if (wait.GetType() == ZV_BOOLEAN)
      waitIdle = wait.IsTrue() ? 1 : 0;
    else
      ZelkError(ERR_MUST_BE_BOOLEAN);
  }
  // A wrong type in the fourth argument has raised its error by now, but the program is started
  // all the same, with waitIdle 0.
  const unsigned code =
      ProgramStarter::ExecAtConnectAccount(*connector, Text(args[0]).c_str(), Text(args[1]).c_str(), hidden, waitIdle);
  result.GetVar().Clear();
  result.GetVar() = ::StartResultText(code);
}

void GetConnectAccount(VarRegister& result, VarRegister* args, int count, void*) {
  if (Connector* connector = Find(args, count)) {
    result.GetVar().Clear();
    ProgramStarter::GetConnectAccount(*connector, result.GetVar());
  }
}

void GetContact(VarRegister& result, VarRegister* args, int count, void*) {
  Connector* connector = Find(args, count);
  if (!connector) return;
  // The contact is a second connector, with a script object of its own. When there is no such
  // contact, or its object is empty, the result stays as it was.
  Connector* contact = connector->GetContact(Integer(args[0]));
  if (!contact || contact->GetZelkObj()->GetType() == ZV_EMPTY) return;
  // The script gets a pointer to the contact's existing object. A copy would not do, since copying
  // a ZCom is refused by Copy. Move then hands the pointer over to the result.
  Variable pointer(&Designated(*contact->GetZelkObj()));
  result.GetVar().Clear();
  result.GetVar().Move(pointer);
}

// ---------------------------------------------------------------- ZDebCom and ZLogCom

void Debug(VarRegister& result, VarRegister* args, int count, void*) {
  Connector* connector = FindByObject(args, count);
  if (!connector) return;
  // The same rule as in ConnectTo with one text less: four texts and the object make count 5, so
  // args[4] is a text only from count 6 on.
  const std::string local = count > 5 ? Text(args[4]) : std::string();
  const int done = ProgramStarter::Debug(*connector, Text(args[0]).c_str(), Text(args[1]).c_str(), Text(args[2]).c_str(),
                                Text(args[3]).c_str(), count > 5 ? local.c_str() : nullptr);
  SetBoolean(result, done != 0);
}

void StartUp(VarRegister& result, VarRegister* args, int count, void*) {
  Connector* connector = FindByObject(args, count);
  if (!connector) return;
  // The host is kept in a variable because it is needed again after the start, to choose how the
  // code is told. An argument that is no String becomes empty here and so counts as a start
  // without a host.
  const std::string host = Text(args[0]);
  // Six texts and the object make count 7, so the seventh text is present from count 8 on.
  const std::string remote = count > 7 ? Text(args[6]) : std::string();
  const unsigned code = ProgramStarter::StartUp(*connector, host.c_str(), Text(args[1]).c_str(), Text(args[2]).c_str(),
                                       Text(args[3]).c_str(), Text(args[4]).c_str(), Text(args[5]).c_str(),
                                       count > 7 ? remote.c_str() : nullptr);
  result.GetVar().Clear();
  // With a host the script learns just success or failure, and 33 is the first success: code 32
  // gives "Remote Startup failed", code 33 gives "OK". ConnectToBroker draws the same border with
  // "started > 32". Without a host the code gets its own text.
  if (!host.empty())
    result.GetVar() = code >= 33 ? "OK" : "Remote Startup failed";
  else
    result.GetVar() = ::StartResultText(code);
}

void ConnectLogHandler(VarRegister& result, VarRegister* args, int count, void*) {
  Connector* connector = FindByObject(args, count);
  if (!connector) return;
  // Reads the optional fifth text as Debug does: with count 5 the object stands in args[4], and
  // null is passed for the local host.
  const std::string local = count > 5 ? Text(args[4]) : std::string();
  const int done = ProgramStarter::ConnectLog(*connector, Text(args[0]).c_str(), Text(args[1]).c_str(), Text(args[2]).c_str(),
                              Text(args[3]).c_str(), count > 5 ? local.c_str() : nullptr);
  SetBoolean(result, done != 0);
}

// Sends the request with the engine's idle work switched on meanwhile.
void SendDebugRequest(VarRegister& result, VarRegister* args, int count, void* context, Connector& connector,
                      Variable& request) {
  const int sync = ReadSync(args, count);
  Engine* engine = static_cast<Engine*>(context);
  // SetIdle answers the former setting, which is put back after the request in place of a fixed 0.
  // If a script run during the wait sends a request of its own, it gets 1 here and restores 1, so
  // the outer wait keeps its idle work; the outer call then restores its 0.
  const int idle = engine ? engine->SetIdle(1) : 0;
  connector.SendRequest(result, request, sync);
  if (engine) engine->SetIdle(idle);
}

// [code, argument]: the argument is the value a pointer or reference
// designates.
template <int Code>
void RequestWithValue(VarRegister& result, VarRegister* args, int count, void* context) {
  Connector* connector = FindByObject(args, count);
  if (!connector) return;
  // The vector is a local value that lives until the handler returns. If it has no array, the
  // handler ends before anything is sent and the result stays as it was.
  Variable request(ZV_VECTOR, 2);
  Variable* parts = request.GetArray();
  if (!parts) return;
  parts[0] = static_cast<int32_t>(Code);
  // The argument keeps its own type, so one handler serves texts, vectors and numbers: Run("x")
  // sends [1, "x"], and SetActiveThread(3) sends [14, 3].
  parts[1] = Designated(args[0]);
  SendDebugRequest(result, args, count, context, *connector, request);
}

// [code, text, level].
template <int Code>
void RequestOnLevel(VarRegister& result, VarRegister* args, int count, void* context) {
  Connector* connector = FindByObject(args, count);
  if (!connector) return;
  Variable request(ZV_VECTOR, 3);
  Variable* parts = request.GetArray();
  if (!parts) return;
  parts[0] = static_cast<int32_t>(Code);
  parts[1] = Designated(args[0]);
  // The level is converted to an integer, while the part before it goes as it is: RunOnLevel("x",
  // 2) sends [4, "x", 2].
  parts[2] = Integer(args[1]);
  SendDebugRequest(result, args, count, context, *connector, request);
}

// [code, empty value].
template <int Code>
void RequestPlain(VarRegister& result, VarRegister* args, int count, void* context) {
  // This one uses Find, so a value that is no object is error 40 here and not error 43 as in the
  // requests with arguments.
  Connector* connector = Find(args, count);
  if (!connector) return;
  // The second part is made but not filled, which keeps the form [code, argument] of the other
  // requests: GetStatus sends [5, empty].
  Variable request(ZV_VECTOR, 2);
  Variable* parts = request.GetArray();
  if (!parts) return;
  parts[0] = static_cast<int32_t>(Code);
  SendDebugRequest(result, args, count, context, *connector, request);
}

// [2, [file name, first line, source text]].
void Update(VarRegister& result, VarRegister* args, int count, void* context) {
  Connector* connector = FindByObject(args, count);
  if (!connector) return;
  Variable request(ZV_VECTOR, 2);
  Variable* parts = request.GetArray();
  if (!parts) return;
  parts[0] = static_cast<int32_t>(2);
  // The second part is turned into a vector in place and filled through its own array, so no
  // separate vector has to be built and copied in. Init must come before GetArray, as the part is
  // empty until then.
  parts[1].Init(ZV_VECTOR, static_cast<int32_t>(3));
  Variable* source = parts[1].GetArray();
  if (!source) return;
  source[0] = Designated(args[0]);
  // The line number goes as an integer, whatever kind of number it was. Update("a", 10, "b") sends
  // [2, ["a", 10, "b"]].
  source[1] = Integer(args[1]);
  source[2] = Designated(args[2]);
  SendDebugRequest(result, args, count, context, *connector, request);
}

// The first column of the tables: records sharing a handler share its
// number across the three classes.
const CFuncDef kRecords[] = {
    // ZCom
    {New, "ZCom::ZCom(void)"},
    {New, "ZCom::ZCom(refer object ZCom)"},
    {NewNamed, "ZCom::ZCom(refer object String, refer object String)"},
    {Copy, "ZCom::ZCom(copy)"},
    {NewToWindow, "ZCom::ZCom(int)"},
    {Destroy, "ZCom::~ZCom(void)"},
    {ConnectTo, "ZCom::ConnectTo(object String, object String, object String, object String, object String)"},
    {ConnectTo,
     "ZCom::ConnectTo(object String, object String, object String, object String, object String, object String)"},
    {Disconnect, "ZCom::Disconnect(void)"},
    {Listen, "ZCom::Listen(number)"},
    {Transmit, "ZCom::Transmit(refer any)"},
    {Receive, "ZCom::Receive(void)"},
    {Request, "ZCom::Request(refer any)"},
    {CountOf<&Connector::GetInQueue>, "ZCom::GetInQueueLen(void)"},
    {CountOf<&Connector::GetOutQueue>, "ZCom::GetOutQueueLen(void)"},
    {ReadingOf<&Connector::GetInTraffic>, "ZCom::GetInVolume(void)"},
    {ReadingOf<&Connector::GetOutTraffic>, "ZCom::GetOutVolume(void)"},
    {ReadingOf<&Connector::GetMaxInTraffic>, "ZCom::GetMaxInTraffic(void)"},
    {ReadingOf<&Connector::GetMaxOutTraffic>, "ZCom::GetMaxOutTraffic(void)"},
    {GetRemoteHostName, "ZCom::GetRemoteHostName(void)"},
    {SetTimeout, "ZCom::SetTimeout(number)"},
    {ReadingOf<&Connector::GetTimeOut>, "ZCom::GetTimeout(void)"},
    {CheckContact, "ZCom::CheckContact(void)"},
    {StopWaiting, "ZCom::StopWaiting(void)"},
    {Return, "ZCom::Return(refer any)"},
    {CountOf<&Connector::GetNumberOfConnections>, "ZCom::GetNumberOfConnections(void)"},
    {CountOf<&Connector::GetNumberOfFreeConnections>, "ZCom::GetNumberOfFreeConnections(void)"},
    {SetNumberOfFreeConnections, "ZCom::SetNumberOfFreeConnections(int)"},
    {ExecAtConnectAccount, "ZCom::ExecAtConnectAccount(object String, object String, boolean)"},
    {ExecAtConnectAccount, "ZCom::ExecAtConnectAccount(object String, object String, boolean, boolean)"},
    {GetConnectAccount, "ZCom::GetConnectAccount(void)"},
    {GetContact, "ZCom::GetContact(number)"},
    // ZDebCom
    {New, "ZDebCom::ZDebCom(void)"},
    {Debug, "ZDebCom::Debug(object String, object String, object String, object String)"},
    {Debug, "ZDebCom::Debug(object String, object String, object String, object String, object String)"},
    {StartUp,
     "ZDebCom::StartUp(object String, object String, object String, object String, object String, object String)"},
    {StartUp,
     "ZDebCom::StartUp(object String, object String, object String, object String, object String, object String, "
     "object String)"},
    {RequestWithValue<1>, "ZDebCom::Run(refer object String)"},
    {RequestWithValue<1>, "ZDebCom::Run(refer object Vector)"},
    {RequestWithValue<7>, "ZDebCom::RunSys(refer object String)"},
    {RequestWithValue<7>, "ZDebCom::RunSys(refer object Vector)"},
    {RequestWithValue<19>, "ZDebCom::RunSysSilent(refer object String)"},
    {RequestWithValue<19>, "ZDebCom::RunSysSilent(refer object Vector)"},
    {RequestWithValue<15>, "ZDebCom::RunSysSafe(refer object String)"},
    {RequestWithValue<15>, "ZDebCom::RunSysSafe(refer object Vector)"},
    {RequestWithValue<3>, "ZDebCom::UpdateFile(refer object String)"},
    {RequestWithValue<6>, "ZDebCom::RunFile(refer object String)"},
    {RequestOnLevel<4>, "ZDebCom::RunOnLevel(refer object String, number)"},
    {RequestOnLevel<8>, "ZDebCom::RunOnLevelSys(refer object String, number)"},
    {RequestOnLevel<18>, "ZDebCom::RunOnLevelSysSilent(refer object String, number)"},
    {RequestOnLevel<13>, "ZDebCom::RunOnLevelSysSafe(refer object String, number)"},
    {RequestOnLevel<20>, "ZDebCom::RunOnAbsLevel(refer object String, number)"},
    {RequestOnLevel<21>, "ZDebCom::RunOnAbsLevelSys(refer object String, number)"},
    {RequestOnLevel<23>, "ZDebCom::RunOnAbsLevelSysSilent(refer object String, number)"},
    {RequestOnLevel<22>, "ZDebCom::RunOnAbsLevelSysSafe(refer object String, number)"},
    {RequestWithValue<14>, "ZDebCom::SetActiveThread(int)"},
    {RequestPlain<16>, "ZDebCom::GetActiveThread(void)"},
    {RequestPlain<17>, "ZDebCom::GetDebugThread(void)"},
    {RequestPlain<5>, "ZDebCom::GetStatus(void)"},
    {Update, "ZDebCom::Update(refer object String, int, refer object String)"},
    // ZLogCom
    {New, "ZLogCom::ZLogCom(void)"},
    {ConnectLogHandler, "ZLogCom::ConnectTo(object String, object String, object String, object String)"},
    {ConnectLogHandler,
     "ZLogCom::ConnectTo(object String, object String, object String, object String, object String)"},
    {RequestPlain<5>, "ZLogCom::GetStatus(void)"},
    {RequestPlain<9>, "ZLogCom::GetProcID(void)"},
    {RequestPlain<10>, "ZLogCom::GetModuleName(void)"},
    {RequestPlain<11>, "ZLogCom::GetCommandLine(void)"},
    {RequestPlain<12>, "ZLogCom::GetClock(void)"},
    {nullptr, nullptr},
};
// The sum is 32 + 28 + 8 = 68, and the null record makes 69. A record added or removed without
// changing its class's count in the header stops the build here; the order of the records and
// their split between the classes are not checked.
static_assert(sizeof kRecords / sizeof kRecords[0] == BINDING_RECORDS + 1, "68 records and the end");

}  // namespace

// The table is constant data that the caller must not free. It carries no length, so a reader
// walks it up to the null record.
const CFuncDef* ConnectorBindingTable() { return kRecords; }

const ZkErrorRecord* ConnectorErrorTable() {
  // Static storage starts as zeros, so a null text in the first record means that the table has
  // not been filled yet. This works as a mark only while the first entry of ConnectorErrors has a
  // text.
  static ZkErrorRecord table[NC_ERROR_COUNT + 1];
  if (!table[0].Text) {
    // The loop runs up to and including NC_ERROR_COUNT, so the closing record without text is
    // copied too, and ConnectorErrors must have that one entry more than the count.
    for (int i = 0; i <= NC_ERROR_COUNT; ++i) {
      table[i].Code = static_cast<uint16_t>(ConnectorErrors[i].Code);
      // Just the pointers are copied, so the texts and names must last as long as this table.
      table[i].Text = ConnectorErrors[i].Text;
      table[i].Name = ConnectorErrors[i].Name;
    }
  }
  return table;
}

char* CopyConnectorIdentification(char* buffer, int size) {
  char text[96];
  // Minor and release numbers are padded to two digits: 3, 7 and 1 give "3.07.01.a". The size
  // given here limits the text to 95 characters and its zero.
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  // A null buffer or a size of 0 or less is left untouched. A longer buffer is filled up with
  // zeros, but one no longer than the text gets no closing zero: size 10 receives "ZELK Suppo" and
  // nothing after it, so the caller must allow for the whole text.
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

}  // namespace peerlink
