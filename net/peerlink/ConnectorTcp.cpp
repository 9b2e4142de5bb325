// The direct TCP link of two connectors (Connector.h): the sockets' start
// and end, the listening server and the connecting client, the send queue,
// the staged receive, the commands that arrive over the link, keep-alive
// and the socket failure texts.
//
// Each value travels as one NetMessage (NetMessage.h); the staged receive
// (NetReceive.h) and the send queue (NetSend.h) do the byte work, this file
// decides what a message or a failure means for the connector. All of it
// runs on the thread of the connector's window, driven by the socket events
// the platform posts there as message 0x785.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "Connector.h"
#include "NetMessage.h"
#include "NetReceive.h"
#include "NetSend.h"
#include "Owner.h"
#include "PortCounter.h"
#include "Processor.h"
#include "SocketErrorText.h"
#include "ZelkError.h"
#include "platform/winsock.h"

namespace {

const WORD kSocketVersion = 0x0101;
const LONG kListenEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;    // 0x2B
const LONG kConnectEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;  // 0x33
const LONG kLinkEvents = FD_READ | FD_WRITE | FD_CLOSE;                  // 0x23
// The system's backlog: connections that never show the secret must not
// keep the real peer's connect waiting.
const int kListenBacklog = SOMAXCONN;
const uint32_t CMD_KEEP_ALIVE = 605;
const uint32_t CMD_LINK_WORKS = 608;

// Ends one socket as the connector does: both directions shut, the pending
// error cleared, the descriptor closed.
void EndSocket(ConnectorSocket& s) {
  if (s == NO_SOCKET) return;
  shutdown((int)s, SHUT_RDWR);
  WSASetLastError(0);
  closesocket((SOCKET)s);
  s = NO_SOCKET;
}

std::string LocalTimeText() { return SocketErrorText::TimeText(time(nullptr)); }

std::string TooLargeLine(int32_t connection, uint32_t limit) {
  std::string when = LocalTimeText();
  if (!when.empty()) when.pop_back();
  char line[192];
  snprintf(line, sizeof line,
           "ERROR: Connection #%d at %s the block of data is larger than %u bytes, the most a connector takes.\r\n",
           (int)connection, when.c_str(), (unsigned)limit);
  return line;
}

int Count(const sDataList* queue) {
  int n = 0;
  for (; queue; queue = queue->next) n++;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- start and end

void Connector::InitSocketSystem() {
  socketState = 1;
  WSADATA data;
  socketState = WSAStartup(kSocketVersion, &data);
  if (socketState == 0 && data.wVersion != kSocketVersion) {
    socketState = 1;
    WSACleanup();
  }
}

void Connector::ShutdownSocketSystem() {
  if (socketState != 0) return;
  EndListening();
  EndSocket(clientSocket);
  NetMessage::DropAll(&inQueue);
  NetMessage::DropAll(&outQueue);
  WSACleanup();
  socketState = 1;
}

int Connector::CheckTCP() {
  WSADATA data;
  if (WSAStartup(kSocketVersion, &data) != 0) return 0;
  WSACleanup();
  return 1;
}

int Connector::IsDirectSocket() { return clientSocket != NO_SOCKET; }

int Connector::GetInQueue() { return Count(inQueue); }

int Connector::GetOutQueue() { return Count(outQueue); }

// ---------------------------------------------------------------- the server side

int32_t Connector::AllocatePort() {
  if (socketState != 0) return 0;
  // One link per connector: a second port is not handed out while it is up.
  if (clientSocket != NO_SOCKET) return 0;
  EndListening();
  uint32_t address = 0;
  uint32_t vouched = 0;
  if (peerWnd) {
    Variable empty;
    address = (uint32_t)Send(CMD_BIND_ADDRESS, empty);
    // The address the brokers saw the peer call from, where they know it.
    vouched = (uint32_t)Send(CMD_REMOTE_ADDRESS, empty);
  }
  SOCKET s = (SOCKET)socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return 0;
  listenSocket = (ConnectorSocket)s;
  // A port whose last link is still winding down may be taken again at once.
  int on = 1;
  setsockopt((int)s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  uint16_t counter = PortCounter::Bind(s, address);
  // The listening socket's events, and so those of every connection it
  // accepts until that one is the link, come as WM_CONNECTOR_OPENING with
  // their socket: an event of a turned-away connection is never taken for
  // one of the link.
  if (counter && linkGate.Open(vouched) &&
      WSAAsyncSelect(s, GetLocalHandle(), DirectLinkGate::WM_CONNECTOR_OPENING, kListenEvents) == 0 &&
      listen(s, kListenBacklog) == 0) {
    counter = PortCounter::BoundCounter(s);
    if (counter) return counter;
  }
  EndListening();
  return 0;
}

void Connector::PortAnswer(Variable& answer) {
  const int32_t counter = AllocatePort();
  if (!counter) {
    answer = 0;
    return;
  }
  answer.Init(ZV_VECTOR, 2);
  answer[0] = (int)counter;
  answer[1] = linkGate.Secret().c_str();
}

void Connector::EndListening() {
  EndSocket(listenSocket);
  linkGate.Close();
}

void Connector::OnAccept() {
  if (listenSocket == NO_SOCKET) return;
  sockaddr_in from;
  memset(&from, 0, sizeof from);
  socklen_t length = sizeof from;
  SOCKET s = accept((SOCKET)listenSocket, (sockaddr*)&from, &length);
  if (s == INVALID_SOCKET) {
    const int code = WSAGetLastError();
    if (code != WSAEWOULDBLOCK) ReportSocketError(code, 0, "OnAccept");
    return;
  }
  // Whoever connects first is only a candidate: the port keeps listening
  // until a connection shows the secret of the port answer.
  linkGate.Admit(s, from.sin_addr.s_addr, GetLocalHandle(), GetTickCount());
}

void Connector::OnOpeningEvent(SOCKET candidate, unsigned long word) {
  idleSeconds = 0;
  if (listenSocket == NO_SOCKET || clientSocket != NO_SOCKET) return;
  if (candidate == (SOCKET)listenSocket) {
    if ((word & 0xFFFF) == FD_ACCEPT) OnAccept();
    return;
  }
  uint32_t address = 0;
  const SOCKET s = linkGate.Check(candidate, GetTickCount(), &address);
  if (s == INVALID_SOCKET) return;
  clientSocket = (ConnectorSocket)s;
  remoteAddress = address;
  EndListening();  // one connection per allocated port
  int on = 1;
  setsockopt((int)s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The new selection posts FD_READ at once for messages that came behind
  // the secret.
  if (WSAAsyncSelect(s, GetLocalHandle(), WM_CONNECTOR_SOCKET, kLinkEvents) != 0) {
    ReportPendingSocketError("OnAccept");
    closesocket(s);
    clientSocket = NO_SOCKET;
  }
}

// ---------------------------------------------------------------- the client side

int Connector::DirectTCP(const char* localHost) {
  if (socketState != 0) return 0;
  if (clientSocket != NO_SOCKET) return 1;
  Variable empty;
  const uint32_t address = (uint32_t)Send(CMD_REMOTE_ADDRESS, empty);
  if (!address) return 0;

  waiting = 1;
  answerArrived = 0;
  answer->Clear();
  Variable none;
  if (Send(CMD_PORT, none) == 2) {
    while (!answerArrived) {
      if (!waiting || !peerWnd || !IsWindow(peerWnd) || deleted || !PumpMessage()) break;
    }
  }
  // The answer is [port, secret]; anything else opens no link.
  long port = 0;
  std::string secret;
  if (answerArrived && answer->GetType() == ZV_VECTOR && answer->GetDim() == 2 && (*answer)[0].GetType() == ZV_INT &&
      (*answer)[1].GetType() == ZV_STRING &&
      DirectLinkGate::IsSecret((*answer)[1].GetData(), (*answer)[1].GetLen())) {
    port = (*answer)[0].GetLongNumb();
    secret.assign((*answer)[1].GetData(), (size_t)(*answer)[1].GetLen());
    WipeText((*answer)[1]);
  }
  waiting = 0;
  answerArrived = 0;
  answer->Clear();
  if (port <= 0 || port > 0xFFFF) return 0;

  SOCKET s = (SOCKET)socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return 0;
  clientSocket = (ConnectorSocket)s;
  sockaddr_in local;
  memset(&local, 0, sizeof local);
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (localHost && *localHost) {
    hostent* host = gethostbyname(localHost);
    if (host && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list[0])
      memcpy(&local.sin_addr, host->h_addr_list[0], 4);
  }
  bool up = bind((int)s, (const sockaddr*)&local, sizeof local) == 0 &&
            WSAAsyncSelect(s, GetLocalHandle(), WM_CONNECTOR_SOCKET, kConnectEvents) == 0;
  if (up) {
    connectPending = 1;
    sockaddr_in remote = PortCounter::Address((uint16_t)port, address);
    up = connect(s, (const sockaddr*)&remote, sizeof remote) == 0 || WSAGetLastError() == WSAEWOULDBLOCK;
  }
  // The wait is measured on the real clock: it guards against a server
  // that never answers.
  const DWORD start = GetTickCount();
  while (up && connectPending && clientSocket != NO_SOCKET && GetTickCount() - start < (DWORD)timeOut * 1000u) {
    if (!PumpMessage()) break;
  }
  up = up && !connectPending && clientSocket != NO_SOCKET;
  connectPending = 0;
  // The secret goes first, before any message: the server takes the link
  // only from the connection that shows it.
  if (up) up = send(s, secret.data(), secret.size(), 0) == (int)secret.size();
  std::fill(secret.begin(), secret.end(), '\0');
  if (!up) CloseTCPClient();
  return up ? 1 : 0;
}

void Connector::OnConnectError(unsigned long word) {
  ReportSocketError((int)(word >> 16), 0, "OnConnectError");
  CloseTCPClient();
}

// ---------------------------------------------------------------- sending

int Connector::NetSend(int command, Variable& value) {
  if (clientSocket == NO_SOCKET) return 0;
  if (!NetMessage::Queue(&outQueue, (uint32_t)command, value)) return 0;
  OnWrite();
  return 1;
}

void Connector::OnWrite() {
  if (writing) return;
  writing = 1;
  idleSeconds = 0;
  if (clientSocket != NO_SOCKET) {
    NetSocketSink sink(clientSocket);
    int error = 0;
    if (DrainNetQueue(&outQueue, sink, &error) == NetWrite::Failed) {
      writing = 0;
      ConnectionLost();
      CloseTCPClient();
      ReportSocketError(error, 0, "OnWrite");
      return;
    }
  }
  writing = 0;
}

// ---------------------------------------------------------------- receiving

sDataList* Connector::TCPRead() {
  idleSeconds = 0;
  if (clientSocket == NO_SOCKET) return nullptr;
  NetSocketSource source(clientSocket);
  sDataList* message = nullptr;
  int error = 0;
  uint32_t traffic = 0;
  const uint32_t limit = NetMessage::GetBlockLimit();
  switch (AdvanceNetRead(&inQueue, source, limit, &message, &error, &traffic)) {
    case NetRead::Complete:
      inTraffic += (int32_t)traffic;
      return message;
    case NetRead::Incomplete:
      // An event that found no byte leaves no empty message behind.
      if (inQueue && !inQueue->next && inQueue->headerLeft == 4) NetMessage::DropHead(&inQueue);
      return nullptr;
    case NetRead::BadMagic:
      DropBrokenLink(SocketErrorText::BadBlockLine(GetConnectionNumber(), LocalTimeText()));
      return nullptr;
    case NetRead::TooLarge:
      DropBrokenLink(TooLargeLine(GetConnectionNumber(), limit));
      return nullptr;
    case NetRead::Failed:
      ReportSocketError(error, 0, "Receive");
      ConnectionLost();
      CloseTCPClient();
      return nullptr;
  }
  return nullptr;
}

void Connector::DropBrokenLink(const std::string& line) {
  Processor* out = CallingProcessor();
  if (!out) out = processor;
  if (out) out->DataOutput(line.c_str());
  ConnectionLost();
  CloseTCPClient();
  Disconnect();
}

// One receive into the node's value from its offset on; the staged receive
// of TCPRead does the same for whole messages.
int Connector::Receive(sDataList* block, long length) {
  if (!block || clientSocket == NO_SOCKET || length <= 0) return 0;
  const int32_t want = block->offset + (int32_t)length;
  if (block->value.GetType() != ZV_STRING || block->value.GetLen() < want) return 0;
  NetSocketSource source(clientSocket);
  int error = 0;
  int32_t got = source.Receive((uint8_t*)block->value.GetData() + block->offset, (int32_t)length, &error);
  if (got < 0) {
    ReportSocketError(error, 0, "Receive");
    ConnectionLost();
    CloseTCPClient();
    return 0;
  }
  block->offset += got;
  return got == length;
}

int Connector::Receive(sDataList* block) {
  if (!block || clientSocket == NO_SOCKET) return 0;
  if (block->headerLeft <= 0) return 1;
  NetSocketSource source(clientSocket);
  uint8_t word[4];
  int error = 0;
  int32_t got = source.Receive(word, block->headerLeft, &error);
  if (got < 0) {
    ReportSocketError(error, 0, "Receive");
    ConnectionLost();
    CloseTCPClient();
    return 0;
  }
  for (int32_t i = 0; i < got; i++) {
    block->command |= (uint32_t)word[i] << (8 * (4 - block->headerLeft));
    block->headerLeft--;
  }
  return block->headerLeft == 0;
}

void Connector::OnRead() {
  sDataList* message = TCPRead();
  if (!message) return;
  Processor* calling = CallingProcessor();
  const uint32_t savedStatus = calling ? calling->GetErrorStatus() : 0;
  const uint16_t savedCode = calling ? calling->GetLastError() : 0;
  if (calling) calling->SetErrorStatus(0);
  uint32_t command = message->command;
  Variable value;
  const ErrorMark mark;
  bool rebuilt = NetMessage::Rebuild(&command, message->value, value) != 0;
  if (calling && mark.Failed()) rebuilt = false;
  for (sDataList** at = &inQueue; *at; at = &(*at)->next) {
    if (*at == message) {
      *at = message->next;
      delete message;
      break;
    }
  }
  if (calling) calling->SetError(savedStatus, savedCode);
  if (rebuilt) ProcessNetMessage((long)command, value);
  value.Clear();
}

// ---------------------------------------------------------------- commands over the link

void Connector::ProcessNetMessage(long command, Variable& value) {
  if ((command & CMD_SERIALIZED) && value.GetType() == ZV_STRING && value.IsSerialized()) {
    Variable rebuilt;
    if (rebuilt.UnSerialize(value)) value.Move(rebuilt);
  }
  const uint32_t code = (uint32_t)command & CMD_CODE_MASK;
  switch (code) {
    case CMD_DISCONNECT:
      // The link is closed before Disconnect runs, so that no 503 goes
      // back to a peer that is leaving.
      ConnectionLost();
      CloseTCPClient();
      Disconnect();
      break;
    case CMD_REQUEST: {
      pendingRequest = CMD_REQUEST;
      Variable reply;
      ProcessQuery(reply, value);
      if (pendingRequest == CMD_REQUEST) {
        pendingRequest = 0;
        NetSend(CMD_ANSWER, reply);
      }
      reply.Clear();
      break;
    }
    case CMD_REQUEST_LATER: {
      pendingRequest = CMD_REQUEST_LATER;
      InputDataList* node = InputDataList::AddToList(requestList);
      if (!node) break;
      node->id = (int32_t)(uintptr_t)&node->value;
      node->value.Move(value);
      Variable reply;
      ProcessQuery(reply, node->value);
      InputDataList::Remove(node->id, requestList);
      if (pendingRequest == CMD_REQUEST_LATER) {
        pendingRequest = 0;
        NetSend(CMD_ANSWER_LATER, reply);
      }
      reply.Clear();
      break;
    }
    case CMD_DATA_NOW:
    case CMD_DATA:
    case CMD_ANSWER_LATER: {
      InputDataList* node = InputDataList::AddToList(inputList);
      if (!node) break;
      node->id = (int32_t)(uintptr_t)&node->value;
      node->value.Move(value);
      ReceiveNotify();
      break;
    }
    case CMD_ANSWER:
      if (!waiting) NCDLLError(ANSWER_OUT_OF_ORDER);
      answer->Clear();
      answer->Move(value);
      answerArrived = 1;
      PostMessageA(GetLocalHandle(), WM_CONNECTOR, CMD_WAKE, 0);
      break;
    case CMD_KEEP_ALIVE:
      break;
    case CMD_LINK_WORKS:
      // The link to the broker is given up now that the TCP link works.
      if (peerWnd && IsWindow(peerWnd) && !waiting && !connecting) {
        PostMessageA(peerWnd, WM_CONNECTOR, CMD_DROP_LINK, 0);
        peerWnd = 0;
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- socket events

long Connector::OnSockEvent(unsigned long word) {
  idleSeconds = 0;
  const unsigned event = word & 0xFFFF;
  const int error = (int)(word >> 16);
  // An event posted before its socket was closed finds nothing to act on:
  // it must not end the window link that may still stand.
  if (event == FD_ACCEPT ? listenSocket == NO_SOCKET : clientSocket == NO_SOCKET) return 0;
  if (error) {
    if (event == FD_CLOSE) {
      ReportSocketError(error, 0, "OnSockEvent(FD_CLOSE)");
      OnClose();
      return 0;
    }
    if (event == FD_CONNECT) {
      OnConnectError(word);
      return 0;
    }
    if (ReportPendingSocketError("OnSockEvent")) return 0;
  }
  switch (event) {
    case FD_READ:
      OnRead();
      return 1;
    case FD_WRITE:
      OnWrite();
      return 1;
    case FD_OOB:
      OnOutOfBound();
      return 0;
    case FD_ACCEPT:
      OnAccept();
      return clientSocket != NO_SOCKET;
    case FD_CONNECT:
      connectPending = 0;
      return 1;
    case FD_CLOSE:
      OnClose();
      return 0;
    default:
      return 0;
  }
}

void Connector::OnOutOfBound() {
  idleSeconds = 0;
  if (clientSocket == NO_SOCKET) return;
  char discard[100];
  while (recv((SOCKET)clientSocket, discard, sizeof discard, MSG_OOB) == (int)sizeof discard) {
  }
  WSASetLastError(0);
}

void Connector::OnClose() {
  if (IsConnection()) ConnectionLost();
  peerWnd = 0;
  CloseTCPClient();
}

int Connector::CloseTCPClient() {
  EndSocket(clientSocket);
  NetMessage::DropAll(&inQueue);
  NetMessage::DropAll(&outQueue);
  connectPending = 0;
  return 0;
}

// While the link is up, once a second from the window's timer.
int Connector::KeepDirectLinkAlive() {
  if (peerWnd && !waiting && !connecting) {
    Variable one;
    one = 1;
    NetSend(CMD_LINK_WORKS, one);
  }
  if (++idleSeconds <= timeOut) return 1;
  idleSeconds = 0;
  Variable one;
  one = 1;
  return NetSend(CMD_KEEP_ALIVE, one);
}

// ---------------------------------------------------------------- diagnostics

void Connector::ErrorMessage(const char* context) { ReportPendingSocketError(context); }

int Connector::ReportPendingSocketError(const char* context) {
  const int code = WSAGetLastError();
  WSASetLastError(0);
  if (code) ReportSocketError(code, 0, context);
  return code;
}

void Connector::ReportSocketError(int code, int box, const char* context) {
  const std::string text = SocketErrorText::Text(code);
  if (box) {
    MessageBoxA(0, text.c_str(), "Zelk Net Broker", MB_ICONEXCLAMATION);
    return;
  }
  const std::string system = SocketErrorText::SystemText(code);
  const std::string line = SocketErrorText::ReportLine(context, GetConnectionNumber(), LocalTimeText(), code, system);
  NCDLLWarning(COMMUNITATION_FAILED, line.c_str());
}

int Connector::GetConnectionNumber() { return 0; }

void Connector::GetRemoteHostName(Variable& name) {
  if (!remoteAddress) {
    name = "";
    return;
  }
  in_addr address;
  address.s_addr = remoteAddress;
  name = inet_ntoa(address);
}
