// The window protocol of the connector: sending a command with a value
// through the shared buffer, reading a value, the name checks, the search
// for a peer, the receiver of message 0x465, the message wait and the loss
// of a peer (Connector.h).
//
// A request is answered by a second message (511 for a waiting 504, 513 for
// 505), never by the result of the first, and work that a blocking send
// from another thread asks for (requests, delayed data, the port query) is
// deferred by a command posted to the own window, so no script code runs
// inside another thread's send.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "Connector.h"
#include "GlobalLockGivenUp.h"
#include "NetWnd.h"
#include "Processor.h"
#include "SearchPasses.h"
#include "ServiceRegistry.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// The byte form of a value as it travels: an already serialized string as
// it is, anything else serialized here (and flagged so in the command).
struct ByteForm {
  Variable made;
  const char* bytes = nullptr;
  uint32_t n = 0;

  bool Make(Variable& value, uint32_t& word) {
    const Variable* form = &value;
    if (!value.IsSerialized()) {
      if (!value.Serialize(made)) return false;
      form = &made;
      word |= CMD_SERIALIZED;
    }
    bytes = form->GetData();
    n = (uint32_t)form->GetLen();
    return bytes != nullptr;
  }
};

// Code page 1251's lower case: the C library's below 128, the Cyrillic
// capitals 192-223 and 168 (Yo) to their small letters.
unsigned char Fold1251(unsigned char b) {
  if (b < 128) return (unsigned char)tolower(b);
  if (b >= 192 && b <= 223) return (unsigned char)(b + 32);
  if (b == 168) return 184;
  return b;
}

// Commands whose value comes from the connected peer: a damaged buffer in
// one of them ends the link.
bool FromPeer(uint32_t code) {
  switch (code) {
    case CMD_REQUEST:
    case CMD_REQUEST_LATER:
    case CMD_DATA_NOW:
    case CMD_DATA:
    case CMD_ANSWER:
    case CMD_ANSWER_LATER:
      return true;
    default:
      return false;
  }
}

int32_t NodeID(InputDataList* node) { return (int32_t)(uintptr_t)&node->value; }

// Commands whose value holds an account and its password.
bool CarriesCredentials(unsigned short command) {
  return command == CMD_CONNECT || command == Connector::CMD_BROKER_CONNECT || command == Connector::CMD_BROKER_START;
}

}  // namespace

bool NamesEqual1251(const char* a, uint32_t aLength, const char* b) {
  uint32_t bLength = (uint32_t)strlen(b);
  if (aLength != bLength) return false;
  for (uint32_t i = 0; i < aLength; i++)
    if (Fold1251((unsigned char)a[i]) != Fold1251((unsigned char)b[i])) return false;
  return true;
}

// ---------------------------------------------------------------- sending

long Connector::Send(HWND window, unsigned short command, Variable& value, int viaSocket) {
  uint32_t word = command;
  ByteForm form;
  if (!form.Make(value, word)) return 0;
  outTraffic += (int32_t)(form.n + 1);
  if (viaSocket && IsDirectSocket()) return NetSend((int)word, value) ? 2 : 0;
  if (!window) return 0;
  SharedBuffer* buffer = &sendBuffer;
  SharedBuffer* temporary = nullptr;
  if (sendBuffer.IsBusy() || sendBuffer.RecordLength() != 0 || !sendBuffer.GetData()) {
    temporary = new (std::nothrow) SharedBuffer;
    if (!temporary || !temporary->GetData()) {
      delete temporary;
      return 0;
    }
    buffer = temporary;
  }
  buffer->SetBusy(1);
  long result = 0;
  if (buffer->Fill(form.bytes, form.n, &word)) {
    {
      GlobalLockGivenUp unlocked;
      result = (long)SendMessageA(window, WM_CONNECTOR, word, (LPARAM)buffer->GetShare());
    }
    // The account and password of a connect (or of a request to the
    // broker) are not left in the mapping.
    if (CarriesCredentials(command) && buffer->GetData()) memset(buffer->GetData() + 4, 0, form.n + 1);
    if (CarriesCredentials(command)) WipeText(form.made);
    buffer->Release();
  }
  buffer->SetBusy(0);
  delete temporary;
  return result;
}

int Connector::SendTimeout(HWND window, unsigned short command, Variable& value, int seconds, unsigned long& said) {
  said = 0;
  uint32_t word = command;
  ByteForm form;
  if (!form.Make(value, word)) return 1;
  outTraffic += (int32_t)(form.n + 1);
  if (IsDirectSocket()) {
    said = NetSend((int)word, value) ? 2 : 0;
    return said ? 0 : 1;
  }
  if (!window) return 1;
  SharedBuffer buffer;
  if (!buffer.GetData() || !buffer.Fill(form.bytes, form.n, &word)) return 1;
  DWORD_PTR answer = 0;
  // A time-limited send keeps the lock: it never waits long.
  LRESULT delivered = SendMessageTimeoutA(window, WM_CONNECTOR, word, (LPARAM)buffer.GetShare(), SMTO_BLOCK,
                                          (UINT)seconds * 1000u, &answer);
  buffer.Release();
  if (!delivered) return 1;
  said = (unsigned long)answer;
  return 0;
}

// ---------------------------------------------------------------- reading

SharedBuffer* Connector::GetBuffer(unsigned long id) {
  if (recvBuffer && (uint32_t)recvBuffer->GetShare() == (uint32_t)id) return recvBuffer;
  delete recvBuffer;
  recvBuffer = new (std::nothrow) SharedBuffer((int32_t)id);
  if (recvBuffer && !recvBuffer->GetData()) {
    delete recvBuffer;
    recvBuffer = nullptr;
  }
  return recvBuffer;
}

void Connector::TakeVar(Variable& value, unsigned long id, int unserialize) {
  SharedBuffer* buffer = GetBuffer(id);
  if (!buffer) return;
  const uint8_t* bytes = nullptr;
  uint32_t n = 0;
  switch (buffer->TakeRecord(&bytes, &n)) {
    case SharedBuffer::Record::Free:
      return;
    case SharedBuffer::Record::Damaged:
      delete recvBuffer;
      recvBuffer = nullptr;
      damagedInput = 1;
      return;
    case SharedBuffer::Record::Ready:
      break;
  }
  // The bytes are copied before anything reads them: the other process may
  // change its mapping at any moment.
  Variable copy;
  copy.Init(ZV_STRING, (int32_t)n);
  char* into = copy.GetData();
  if (!into || copy.GetLen() != (int32_t)n) return;
  memcpy(into, bytes, n);
  inTraffic += (int32_t)n;
  if (unserialize && copy.IsSerialized()) {
    Variable rebuilt;
    const bool whole = rebuilt.UnSerialize(copy);
    // The form may carry a presented password.
    WipeText(copy);
    if (whole) {
      value.Move(rebuilt);
      return;
    }
    // A form cut short or spoilt is no value: the link ends as for a
    // damaged record, instead of an empty value arriving as data.
    delete recvBuffer;
    recvBuffer = nullptr;
    damagedInput = 1;
    return;
  }
  value.Move(copy);
}

int Connector::CheckService(unsigned long id, int unserialize) { return CheckName(id, unserialize, service); }

int Connector::CheckTopic(unsigned long id, int unserialize) { return CheckName(id, unserialize, topic); }

int Connector::CheckName(unsigned long id, int unserialize, const char* own) {
  if (!own || freeConnections == 0) return 0;
  Variable name;
  TakeVar(name, id, unserialize);
  // Only a name compares equal: any other value is no match.
  if (name.GetType() != ZV_STRING || !name.GetData()) return 0;
  return NamesEqual1251(name.GetData(), (uint32_t)name.GetLen(), own) ? 1 : 0;
}

// ---------------------------------------------------------------- connecting

int Connector::ConnectTo(const char* host, const char* account, const char* password, const char* serviceName,
                         const char* topicName, const char* localHost) {
  CallInside inside(*this);
  if (waiting || busyChannel || searchService || searchTopic) {
    NCDLLError(NC_CHANNEL_BUSY);
    return 0;
  }
  // Other machines are reached through the brokers.
  if (host && *host) return ConnectThroughBroker(host, account, password, serviceName, topicName, localHost) ? 1 : 0;
  Disconnect();
  searchService = new (std::nothrow) Variable;
  searchTopic = new (std::nothrow) Variable;
  if (searchService && searchTopic) {
    *searchService = serviceName ? serviceName : "";
    *searchTopic = topicName ? topicName : "";
    connectAccount = account ? account : "";
    connectPassword = password ? password : "";
    connecting = 1;
    EnumWindows();
    connecting = 0;
    WipeText(connectPassword);
    connectAccount.Clear();
  }
  delete searchService;
  delete searchTopic;
  searchService = searchTopic = nullptr;
  if (!peerWnd) NCDLLError(NC_CONNECTION_FAILED);
  return peerWnd ? 1 : 0;
}

int Connector::ConnectTo(unsigned window) {
  if (peerWnd || !window || !IsWindow((HWND)window)) return peerWnd && peerWnd == (HWND)window ? 1 : 0;
  peerWnd = (HWND)window;
  connecting = 1;
  LRESULT said;
  {
    GlobalLockGivenUp unlocked;
    said = SendMessageA((HWND)window, WM_CONNECTOR, CMD_CONNECT_BACK, (LPARAM)GetLocalHandle());
  }
  connecting = 0;
  if (said != 1) peerWnd = 0;
  return peerWnd ? 1 : 0;
}

void Connector::EnumWindows() {
  ServiceRegistry list;
  if (!list.IsOpen()) return;
  const char* wantedService = searchService->GetData();
  const char* wantedTopic = searchTopic->GetData();
  SearchPasses passes;
  int timedOut = 0;
  for (unsigned limit; (limit = passes.Next(timedOut != 0, Now())) != 0;) {
    timedOut = 0;
    for (int32_t entry = list.FindFirst(wantedService, wantedTopic); entry >= 0;
         entry = list.FindNext(entry, wantedService, wantedTopic)) {
      if (TestWindow(list, entry, limit, timedOut) == 0) return;
      if (deleted) return;
    }
  }
}

int Connector::TestWindow(ServiceRegistry& list, int32_t entry, unsigned seconds, int& timedOut) {
  HWND window = (HWND)list.GetWindow(entry);
  if (!window) return 1;
  if (!IsWindow(window)) {
    list.Forget(entry, (uint32_t)window);
    return 1;
  }
  char name[256] = {};
  if (GetClassNameA(window, name, 255) <= 0 || strcmp(name, NetWnd::CLASS_NAME) != 0) {
    list.Forget(entry, (uint32_t)window);
    return 1;
  }
  if (!searchService || !searchTopic || window == GetLocalHandle()) return 1;
  // After a time-out the pass skips its remaining candidates: the next
  // pass asks them with the longer limit.
  if (timedOut) return 1;
  unsigned long said = 0;
  timedOut |= SendTimeout(window, CMD_SERVICE, *searchService, (int)seconds, said);
  if (timedOut || (long)said != 1) return 1;
  const char* wantedTopic = searchTopic->GetData();
  if (wantedTopic && *wantedTopic && Send(window, CMD_TOPIC, *searchTopic, 0) != 1) return 1;
  Variable request;
  request.Init(ZV_VECTOR, 3);
  request[0] = (int)(uint32_t)GetLocalHandle();
  request[1] = connectAccount;
  request[2] = connectPassword;
  long said502 = Send(window, CMD_CONNECT, request, 0);
  WipeText(request[2]);
  request.Clear();
  if (said502 == -1) {
    // The server decides later and may connect back by 512; a server that
    // is gone meanwhile will not.
    DWORD start = Now();
    while (!peerWnd && !deleted && Now() - start < SearchPasses::SEARCH_SPAN && IsWindow(window))
      if (!PumpMessage()) return 0;
  } else {
    peerWnd = (HWND)(uint32_t)said502;
  }
  if (peerWnd && IsWindow(peerWnd)) return 0;
  peerWnd = 0;
  return 1;
}

long Connector::Disconnect() {
  waiting = 0;
  long result = 0;
  if (peerWnd && IsWindow(peerWnd)) result = PostMessageA(peerWnd, WM_CONNECTOR, CMD_DISCONNECT, 0) ? 1 : 0;
  if (IsDirectSocket()) {
    Variable one;
    one = 1;
    NetSend(CMD_DISCONNECT, one);
    // The peer that hears 503 closes its end: this end goes first.
    CloseTCPClient();
  }
  delete recvBuffer;
  recvBuffer = nullptr;
  peerWnd = 0;
  return result;
}

int Connector::CheckContact() {
  if (IsDirectSocket()) return KeepDirectLinkAlive();
  if (!peerWnd) return 0;
  if (IsWindow(peerWnd)) return 1;
  peerWnd = 0;
  ConnectionLost();
  return 0;
}

int Connector::PumpMessage() {
  HWND own = GetLocalHandle();
  // Without a window nothing can arrive to end a wait.
  if (!own) return 0;
  if (GetWindowThreadProcessId(own, nullptr) != GetCurrentThreadId()) {
    // The owning thread handles the messages; this one lets it run.
    GlobalLockGivenUp letOthersRun;
    Sleep(1);
    return 1;
  }
  busyChannel++;
  Processor* calling = CallingProcessor();
  MSG message;
  BOOL got;
  {
    GlobalLockGivenUp unlocked;
    got = GetMessageA(&message, calling && calling->HasIdle() ? 0 : own, 0, 0);
  }
  if (got == -1) {
    busyChannel--;
    return 0;
  }
  if (got == 0) {
    // The thread is to quit: its own loop still has to see that, and a
    // wait that goes on would meet the quit at once again, so it ends.
    PostQuitMessage((int)message.wParam);
    busyChannel--;
    return 0;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
  busyChannel--;
  return 1;
}

// ---------------------------------------------------------------- receiving

void Connector::FinishRequest(int32_t id, uint32_t kind) {
  Variable* request = InputDataList::Get(requestList, id);
  if (!request) return;
  Variable reply;
  ProcessQuery(reply, *request);
  InputDataList::Remove(id, requestList);
  if (pendingRequest == kind) {
    pendingRequest = 0;
    Send(kind == CMD_REQUEST ? CMD_ANSWER : CMD_ANSWER_LATER, reply);
  }
  reply.Clear();
}

void Connector::DropDamagedLink() {
  damagedInput = 0;
  fprintf(stderr, "zelk: dropped the connector link of window 0x%x: a value reached past its shared buffer\n",
          (unsigned)peerWnd);
  if (!peerWnd) return;
  PostMessageA(peerWnd, WM_CONNECTOR, CMD_DISCONNECT, 0);
  peerWnd = 0;
  ConnectionLost();
}

long Connector::MessageProc(unsigned word, unsigned long parameter) {
  Processor* calling = CallingProcessor();
  uint32_t savedStatus = calling ? calling->GetErrorStatus() : 0;
  if (calling) calling->SetErrorStatus(0);
  if (word & CMD_RECREATED) {
    delete recvBuffer;
    recvBuffer = nullptr;
  }
  const uint32_t code = word & CMD_CODE_MASK;
  const int unserialize = (word & CMD_SERIALIZED) != 0;
  const HWND own = GetLocalHandle();
  long result = 0;
  damagedInput = 0;
  switch (code) {
    case CMD_SERVICE:
      result = CheckService(parameter, unserialize) == 1 ? 1 : -1;
      break;
    case CMD_TOPIC:
      result = CheckTopic(parameter, unserialize) == 1 ? 1 : -1;
      break;
    case CMD_CONNECT: {
      Variable asked;
      TakeVar(asked, parameter, unserialize);
      if (asked.GetType() == ZV_VECTOR && asked.GetDim() == 3) {
        const char* account = asked[1].GetType() == ZV_STRING ? asked[1].GetData() : nullptr;
        const char* password = asked[2].GetType() == ZV_STRING ? asked[2].GetData() : nullptr;
        result = GetConnection((unsigned)asked[0].GetLongNumb(), account, password);
        WipeText(asked[2]);
      }
      asked.Clear();
      break;
    }
    case CMD_DISCONNECT:
      if (peerWnd) {
        peerWnd = 0;
        delete recvBuffer;
        recvBuffer = nullptr;
        if (clientSocket == NO_SOCKET) ConnectionLost();
      }
      result = 1;
      break;
    case CMD_REQUEST:
    case CMD_REQUEST_LATER: {
      const long accepted = code == CMD_REQUEST ? 2 : 1;
      InputDataList* node = InputDataList::AddToList(requestList);
      if (!node) break;
      node->id = NodeID(node);
      TakeVar(node->value, parameter, unserialize);
      if (damagedInput) {
        InputDataList::Remove(node->id, requestList);
        break;
      }
      pendingRequest = code;
      if (InSendMessage()) {
        PostMessageA(own, WM_CONNECTOR, code == CMD_REQUEST ? CMD_FINISH_REQUEST : CMD_FINISH_REQUEST_LATER,
                     (LPARAM)node->id);
      } else {
        FinishRequest(node->id, code);
      }
      result = accepted;
      break;
    }
    case CMD_DATA_NOW: {
      InputDataList* node = InputDataList::AddToList(inputList);
      if (!node) break;
      node->id = NodeID(node);
      TakeVar(node->value, parameter, unserialize);
      if (damagedInput) {
        InputDataList::Remove(node->id, inputList);
        break;
      }
      if (inputList) ReceiveNotify();
      result = 1;
      break;
    }
    case CMD_DATA:
    case CMD_ANSWER_LATER: {
      InputDataList* node = InputDataList::AddToList(inputList);
      if (!node) break;
      node->id = NodeID(node);
      TakeVar(node->value, parameter, unserialize);
      if (damagedInput) {
        InputDataList::Remove(node->id, inputList);
        break;
      }
      if (InSendMessage())
        PostMessageA(own, WM_CONNECTOR, CMD_FINISH_DATA, (LPARAM)node->id);
      else if (inputList)
        ReceiveNotify();
      result = 1;
      break;
    }
    case CMD_ANSWER:
      if (!waiting) NCDLLError(ANSWER_OUT_OF_ORDER);
      answer->Clear();
      TakeVar(*answer, parameter, unserialize);
      if (damagedInput) break;
      answerArrived = 1;
      PostMessageA(own, WM_CONNECTOR, CMD_WAKE, 0);
      result = 1;
      break;
    case CMD_CONNECT_BACK:
      if (peerWnd) break;
      peerWnd = (HWND)(uint32_t)parameter;
      if (!IsWindow(peerWnd)) peerWnd = 0;
      PostMessageA(own, WM_CONNECTOR, CMD_WAKE, 0);
      result = 1;
      break;
    case CMD_FINISH_REQUEST:
      FinishRequest((int32_t)parameter, CMD_REQUEST);
      result = 2;
      break;
    case CMD_FINISH_REQUEST_LATER:
      FinishRequest((int32_t)parameter, CMD_REQUEST_LATER);
      result = 1;
      break;
    case CMD_FINISH_DATA:
      if (inputList) ReceiveNotify();
      result = 1;
      break;
    case CMD_PORT:
      if (InSendMessage()) {
        PostMessageA(own, WM_CONNECTOR, CMD_FINISH_PORT, 0);
        result = 2;
        break;
      }
      [[fallthrough]];
    case CMD_FINISH_PORT: {
      Variable port;
      PortAnswer(port);
      Send(CMD_ANSWER, port);
      // The secret leaves no copy in this process's memory.
      if (port.GetType() == ZV_VECTOR) WipeText(port[1]);
      result = 2;
      break;
    }
    case CMD_SOCKET_EVENT:
      result = OnSockEvent(parameter);
      break;
    default:
      break;
  }
  if (damagedInput) {
    result = 0;
    if (FromPeer(code))
      DropDamagedLink();
    else
      damagedInput = 0;
  }
  if (calling) calling->SetErrorStatus(savedStatus);
  return result;
}
