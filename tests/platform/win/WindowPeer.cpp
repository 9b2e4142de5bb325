// The other process of the cross-process window tests (ProcessWindowsTest).
//
//   window_peer serve TITLE   makes a top-level window of the class
//                             "PeerWindow" with that title, prints
//                             "ready <window> <thread> <pid>" and runs its
//                             message loop; each posted message becomes a
//                             line "posted <message> <wParam> <lParam>", the
//                             end "closed".
//   window_peer poke PATH     connects to a socket, says hello and prints
//                             "hello" when the other side answers with its
//                             own, "closed" when it hangs up first.
//
// Built into platform_tests as nothing; the test program's folder builds it
// as a program of its own with ZELK_WINDOW_PEER_PROGRAM.
#ifdef ZELK_WINDOW_PEER_PROGRAM

#include <windows.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "WindowPeerMessages.h"
#include "win/ProcessFrames.h"

namespace {

LRESULT CALLBACK PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPeerAdd:
      return (LRESULT)(wParam + lParam);
    case kPeerCallBack:
      // The asker waits in its own send; this one must reach it there.
      return SendMessageA((HWND)wParam, kPeerCalledBack, 0, lParam) + 1000;
    case kPeerSleep:
      Sleep((DWORD)lParam);
      return 4;
    case kPeerReplyEarly:
      ReplyMessage(77);
      Sleep(300);
      return 5;
    case kPeerInSend:
      return InSendMessage();
    case kPeerExit:
      _exit(3);
    case kPeerDestroySoon:
      Sleep((DWORD)lParam);
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

int Serve(const char* title) {
  WNDCLASSA type = {};
  type.lpfnWndProc = PeerProc;
  type.lpszClassName = "PeerWindow";
  RegisterClassA(&type);
  HWND hwnd = CreateWindowExA(0, "PeerWindow", title, WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  if (!hwnd) return 2;
  printf("ready %u %u %u\n", (unsigned)hwnd, (unsigned)GetCurrentThreadId(), (unsigned)GetCurrentProcessId());
  fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, 0, 0, 0) > 0) {
    if (msg.hwnd == hwnd && msg.message >= WM_USER) {
      printf("posted %u %u %d\n", msg.message, (unsigned)msg.wParam, (int)msg.lParam);
      fflush(stdout);
    }
    DispatchMessageA(&msg);
  }
  printf("closed\n");
  fflush(stdout);
  return 0;
}

int Poke(const char* path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || connect(fd, (sockaddr*)&address, sizeof address) != 0) {
    printf("unreached\n");
    return 1;
  }
  zk::win::Frame hello;
  hello.Type = zk::win::FrameType::Hello;
  hello.Words[0] = (uint32_t)getpid();
  hello.Words[2] = zk::win::kFrameVersion;
  std::string bytes = zk::win::EncodeFrame(hello);
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  pollfd p = {fd, POLLIN, 0};
  char buffer[64];
  bool answered = poll(&p, 1, 3000) == 1 && recv(fd, buffer, sizeof buffer, 0) > 0;
  printf(answered ? "hello\n" : "closed\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "serve") == 0) return Serve(argv[2]);
  if (argc == 3 && strcmp(argv[1], "poke") == 0) return Poke(argv[2]);
  fprintf(stderr, "usage: window_peer serve TITLE | poke PATH\n");
  return 2;
}

#endif
