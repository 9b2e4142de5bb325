// The TCP link's pieces together over real TCP, as a connector drives them
// from its window: the server binds counter 2431 and listens with the
// selection 0x2B, the client selects 0x33 and connects by the counter rule,
// the accepted socket (TCP_NODELAY, selection 0x23) receives the client's
// queued messages one FD_READ step at a time. It runs in a network
// namespace of its own, where port 32521 is surely free.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <vector>

#include <windows.h>

#include "NetReceive.h"
#include "NetSend.h"
#include "PeerlinkTestSupport.h"
#include "OwnNetwork.h"
#include "PortCounter.h"
#include "platform/winsock.h"

namespace {

using TcpLinkTest = PeerlinkTest;

const UINT kSocketMessage = 0x785;

// The steps of the link; the answer is 0 or the number of the step that failed.
int RunLink() {
  WSADATA data;
  if (WSAStartup(0x0101, &data) != 0 || data.wVersion != 0x0101) return 1;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TCPLINKTEST";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
  if (!window) return 2;

  SOCKET listener = (SOCKET)socket(AF_INET, SOCK_STREAM, 0);
  const uint16_t counter = PortCounter::Bind(listener, 0);
  if (counter != 2431) return 3;
  if (WSAAsyncSelect(listener, window, kSocketMessage, 0x2B) != 0 || listen(listener, 3) != 0) return 4;
  if (PortCounter::BoundCounter(listener) != counter) return 5;

  SOCKET client = (SOCKET)socket(AF_INET, SOCK_STREAM, 0);
  if (WSAAsyncSelect(client, window, kSocketMessage, 0x33) != 0) return 6;
  sockaddr_in address = PortCounter::Address(counter, htonl(INADDR_LOOPBACK));
  if (connect(client, (sockaddr*)&address, sizeof address) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) return 7;

  Variable text, number;
  text = "over the direct link";
  number = 511;
  sDataList* out = nullptr;
  sDataList* in = nullptr;
  SOCKET accepted = INVALID_SOCKET;
  std::vector<uint32_t> commands;
  std::vector<Variable> values;
  bool connected = false;
  DWORD start = GetTickCount();
  while (values.size() < 2 && GetTickCount() - start < 5000) {
    MSG msg;
    if (!PeekMessageA(&msg, window, kSocketMessage, kSocketMessage, PM_REMOVE)) {
      Sleep(1);
      continue;
    }
    const SOCKET s = (SOCKET)msg.wParam;
    const int event = WSAGETSELECTEVENT(msg.lParam), error = WSAGETSELECTERROR(msg.lParam);
    if (s == listener && event == FD_ACCEPT) {
      accepted = accept(listener, nullptr, nullptr);
      if (accepted == INVALID_SOCKET) return 8;
      closesocket(listener);  // one connection per allocated port
      listener = INVALID_SOCKET;
      int on = 1;
      setsockopt((int)accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      if (WSAAsyncSelect(accepted, window, kSocketMessage, 0x23) != 0) return 9;
    } else if (s == client && event == FD_CONNECT) {
      if (error != 0) return 10;
      connected = true;
      if (!NetMessage::Queue(&out, 507, text) || !NetMessage::Queue(&out, 511, number)) return 11;
      NetSocketSink sink(client);
      int code = 0;
      if (DrainNetQueue(&out, sink, &code) == NetWrite::Failed) return 12;
    } else if (s == client && event == FD_WRITE && connected) {
      NetSocketSink sink(client);
      int code = 0;
      if (DrainNetQueue(&out, sink, &code) == NetWrite::Failed) return 13;
    } else if (s == accepted && event == FD_READ) {
      NetSocketSource source(accepted);
      sDataList* message = nullptr;
      int code = 0;
      NetRead read = AdvanceNetRead(&in, source, NetMessage::DEFAULT_BLOCK_LIMIT, &message, &code);
      if (read == NetRead::Complete) {
        uint32_t command = message->command;
        Variable value;
        if (!NetMessage::Rebuild(&command, message->value, value)) return 14;
        commands.push_back(command);
        values.emplace_back();
        values.back().Move(value);
        NetMessage::DropHead(&in);
      } else if (read != NetRead::Incomplete) {
        return 15;
      }
    }
  }
  if (commands != std::vector<uint32_t>{507, 511}) return 16;
  Variable expectedText;
  expectedText = "over the direct link";
  if (!values[0].Equal(expectedText) || values[1].GetLongNumb() != 511) return 17;
  // The server's side sees the client come from the loopback address.
  sockaddr_in peer = {};
  socklen_t length = sizeof peer;
  if (getpeername((int)accepted, (sockaddr*)&peer, &length) != 0 || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
    return 18;
  closesocket(client);
  closesocket(accepted);
  DestroyWindow(window);
  WSACleanup();
  return 0;
}

TEST_F(TcpLinkTest, ServerAndClientExchangeMessagesOverTheCounterPort) {
  int code = InOwnNetwork(RunLink);
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
}

}  // namespace
