// The layer's host and service look-ups, blocking and as asynchronous
// tasks, in a network namespace whose only names are tests/tcpkit/hosts:
// the packed answers point into the caller's buffer, failures carry the
// Windows Sockets codes, tasks answer by message and can be cancelled.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/winsock.h"

namespace {

// Host and service tasks answer with different messages, so that Await can collect one kind while
// replies of the other stay queued.
const UINT kHostMessage = 0x466;
const UINT kServMessage = 0x467;

// One completion message taken apart: the task handle from wParam, the length and the error code
// from the two halves of lParam. With WSAENOBUFS the length is the size that would have been
// needed.
struct Reply {
  HANDLE Task;
  int Length;
  int Error;
};

// Copies a null-terminated list of strings, so results can be compared as vectors; a null list
// gives an empty one.
std::vector<std::string> Texts(char** list) {
  std::vector<std::string> texts;
  for (; list && *list; ++list) texts.push_back(*list);
  return texts;
}

// The range is half open: a pointer just past the last byte counts as outside.
bool Inside(const void* pointer, const char* buffer, size_t size) {
  const char* at = static_cast<const char*>(pointer);
  return at >= buffer && at < buffer + size;
}

// Every pointer of the packed hostent lies within the buffer.
void ExpectPackedHost(const char* buffer, size_t size) {
  // The three fields are checked before the lists are walked, but an EXPECT does not stop the
  // walk. Callers pass the length the look-up reported where they have one, a tighter bound than
  // the buffer's size.
  const hostent* entry = reinterpret_cast<const hostent*>(buffer);
  EXPECT_TRUE(Inside(entry->h_name, buffer, size));
  EXPECT_TRUE(Inside(entry->h_aliases, buffer, size));
  EXPECT_TRUE(Inside(entry->h_addr_list, buffer, size));
  for (char** at = entry->h_aliases; *at; ++at) EXPECT_TRUE(Inside(*at, buffer, size));
  for (char** at = entry->h_addr_list; *at; ++at) EXPECT_TRUE(Inside(*at, buffer, size));
}

std::vector<uint32_t> Addresses(const hostent* entry) {
  std::vector<uint32_t> addresses;
  for (char** at = entry->h_addr_list; *at; ++at) {
    in_addr address;
    memcpy(&address, *at, sizeof address);
    addresses.push_back(ntohl(address.s_addr));
  }
  return addresses;
}

class AsyncLookupsTest : public ::testing::Test {
 protected:
  // The window class is registered once for the suite, while each test makes its own window, so a
  // late message of one test cannot be counted in the next.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ASYNCLOOKUPTEST";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    // A message-only window is enough: it is never shown and serves as the target of the
    // completion messages.
    window_ = CreateWindowExA(0, "ASYNCLOOKUPTEST", "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
    ASSERT_NE(0u, window_);
  }
  void TearDown() override { DestroyWindow(window_); }

  // The replies of the message that arrive until `count` have come or the
  // time is up.
  std::vector<Reply> Await(UINT message, size_t count, DWORD milliseconds = 5000) {
    // Polls rather than blocks, so a reply that never comes ends in a short list instead of a
    // hang; callers check the size. The unsigned tick difference stays right when the counter
    // wraps.
    std::vector<Reply> replies;
    const DWORD start = GetTickCount();
    while (replies.size() < count && GetTickCount() - start < milliseconds) {
      MSG msg;
      // Filtered by window and message, so other messages remain for a later call. This loop
      // drains what is queued and may return more than count, which lets a duplicate reply show
      // up.
      while (PeekMessageA(&msg, window_, message, message, PM_REMOVE))
        replies.push_back({(HANDLE)msg.wParam, WSAGETASYNCBUFLEN(msg.lParam), WSAGETASYNCERROR(msg.lParam)});
      Sleep(2);
    }
    return replies;
  }

  HWND window_ = 0;
};

// Asking by the alias farhost gives the main name far and the same aliases as asking by far
// itself. A numeric address is answered with its own text as name and no aliases, and twice keeps
// its two addresses in order.
TEST(HostLookUp, HostsLineGivesNameAliasesAndAddressesInOrder) {
  struct Case {
    const char* Asked;
    const char* Name;
    std::vector<std::string> Aliases;
    std::vector<uint32_t> Addresses;
  } cases[] = {
      {"localhost", "localhost", {}, {0x7f000001}},
      {"far", "far", {"farhost", "far.example"}, {0x7f000002}},
      {"farhost", "far", {"farhost", "far.example"}, {0x7f000002}},
      {"twice", "twice", {"duo"}, {0x7f000003, 0x7f000004}},
      {"127.0.0.9", "127.0.0.9", {}, {0x7f000009}},
  };
  for (const Case& c : cases) {
    char buffer[MAXGETHOSTSTRUCT];
    int used = 0;
    ASSERT_EQ(0, zk::LookUpHostByName(c.Asked, buffer, sizeof buffer, &used)) << c.Asked;
    const hostent* entry = reinterpret_cast<const hostent*>(buffer);
    EXPECT_STREQ(c.Name, entry->h_name) << c.Asked;
    EXPECT_EQ(c.Aliases, Texts(entry->h_aliases)) << c.Asked;
    EXPECT_EQ(AF_INET, entry->h_addrtype);
    EXPECT_EQ(4, entry->h_length);
    EXPECT_EQ(c.Addresses, Addresses(entry)) << c.Asked;
    // The strings and lists lie behind the structure in the same buffer, so the used length must
    // exceed the structure alone.
    EXPECT_GT(used, (int)sizeof(hostent));
    ExpectPackedHost(buffer, (size_t)used);
  }
}

TEST(HostLookUp, FailuresCarryTheirCodes) {
  char buffer[MAXGETHOSTSTRUCT];
  int used = 0;
  EXPECT_EQ(WSAHOST_NOT_FOUND, zk::LookUpHostByName("nowhere", buffer, sizeof buffer, &used));
  const in_addr unnamed = {htonl(0x7f000063)};
  EXPECT_EQ(WSAHOST_NOT_FOUND, zk::LookUpHostByAddr((const char*)&unnamed, 4, AF_INET, buffer, sizeof buffer, &used));
  // The same four bytes given as another address family fail with the family's own code, not with
  // host not found.
  EXPECT_EQ(WSAEAFNOSUPPORT, zk::LookUpHostByAddr((const char*)&unnamed, 4, AF_INET6, buffer, sizeof buffer, &used));
  EXPECT_EQ(WSANO_DATA, zk::LookUpServByName("no-such-service", "tcp", buffer, sizeof buffer, &used));
  // A buffer too small gets nothing and learns the size it needs.
  EXPECT_EQ(WSAENOBUFS, zk::LookUpHostByName("far", buffer, 16, &used));
  // Saved before the next call overwrites used. A buffer of exactly this size must then do, which
  // shows the reported need is neither too small nor too large.
  int needed = used;
  EXPECT_EQ(0, zk::LookUpHostByName("far", buffer, needed, &used));
  EXPECT_EQ(needed, used);
}

TEST(HostLookUp, ByAddressGivesTheHostsName) {
  char buffer[MAXGETHOSTSTRUCT];
  const in_addr far = {htonl(0x7f000002)};
  // The used length is optional; a null pointer is accepted in its place.
  ASSERT_EQ(0, zk::LookUpHostByAddr((const char*)&far, 4, AF_INET, buffer, sizeof buffer, nullptr));
  const hostent* entry = reinterpret_cast<const hostent*>(buffer);
  EXPECT_STREQ("far", entry->h_name);
  EXPECT_EQ((std::vector<std::string>{"farhost", "far.example"}), Texts(entry->h_aliases));
  EXPECT_EQ(std::vector<uint32_t>{0x7f000002}, Addresses(entry));
}

TEST(ServLookUp, ServicesByNameAndPort) {
  char buffer[MAXGETHOSTSTRUCT];
  // www is an alias, so the entry comes back under its main name http with www in the alias list.
  // The port is stored in network byte order and needs ntohs.
  ASSERT_EQ(0, zk::LookUpServByName("www", "tcp", buffer, sizeof buffer, nullptr));
  const servent* entry = reinterpret_cast<const servent*>(buffer);
  EXPECT_STREQ("http", entry->s_name);
  EXPECT_EQ(80, ntohs(entry->s_port));
  EXPECT_STREQ("tcp", entry->s_proto);
  EXPECT_EQ(std::vector<std::string>{"www"}, Texts(entry->s_aliases));
  // Overwrites the same buffer, so entry now shows the new answer. The port goes in as network
  // order, and a null protocol leaves the protocol open.
  ASSERT_EQ(0, zk::LookUpServByPort(htons(7), nullptr, buffer, sizeof buffer, nullptr));
  EXPECT_STREQ("echo", entry->s_name);
  EXPECT_EQ(7, ntohs(entry->s_port));
}

// Two pairs of resolver codes need care: a name without data and a name without addresses of the
// family both become WSANO_DATA, while an unsupported family has its own code. 0 stays 0.
TEST(AddrInfoCodes, MapToTheNameFailures) {
  const struct {
    int Eai;
    int Code;
  } cases[] = {
      {0, 0},
      {EAI_NONAME, WSAHOST_NOT_FOUND},
      {EAI_AGAIN, WSATRY_AGAIN},
      {EAI_FAIL, WSANO_RECOVERY},
      {EAI_NODATA, WSANO_DATA},
      {EAI_ADDRFAMILY, WSANO_DATA},
      {EAI_FAMILY, WSAEAFNOSUPPORT},
      {EAI_MEMORY, WSAENOBUFS},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Code, zk::CodeOfAddrInfoError(c.Eai)) << c.Eai;
}

TEST_F(AsyncLookupsTest, AnswerArrivesInTheBufferWithTheTaskHandle) {
  char buffer[MAXGETHOSTSTRUCT];
  memset(buffer, 0, sizeof buffer);
  // The call returns before the answer exists. The buffer must therefore stay alive and untouched
  // until the message with this handle has arrived.
  const HANDLE task = WSAAsyncGetHostByName(window_, kHostMessage, "localhost", buffer, sizeof buffer);
  ASSERT_NE(0u, task);
  std::vector<Reply> replies = Await(kHostMessage, 1);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(task, replies[0].Task);
  EXPECT_EQ(0, replies[0].Error);
  ASSERT_GT(replies[0].Length, 0);
  ExpectPackedHost(buffer, (size_t)replies[0].Length);
  EXPECT_EQ(std::vector<uint32_t>{0x7f000001}, Addresses(reinterpret_cast<const hostent*>(buffer)));
}

TEST_F(AsyncLookupsTest, UnknownHostAndServiceAnswerTheirCodes) {
  char host[MAXGETHOSTSTRUCT], serv[MAXGETHOSTSTRUCT], small[8];
  const HANDLE unknown = WSAAsyncGetHostByName(window_, kHostMessage, "nowhere", host, sizeof host);
  const HANDLE tooSmall = WSAAsyncGetHostByName(window_, kHostMessage, "far", small, sizeof small);
  const HANDLE service = WSAAsyncGetServByName(window_, kServMessage, "no-such-service", nullptr, serv, sizeof serv);
  ASSERT_NE(0u, unknown);
  ASSERT_NE(0u, tooSmall);
  ASSERT_NE(0u, service);
  std::vector<Reply> hosts = Await(kHostMessage, 2);
  ASSERT_EQ(2u, hosts.size());
  // The two tasks may finish in either order, so each reply is matched by its handle, not by its
  // position. The 8-byte buffer cannot hold even the structure, and its reply reports a larger
  // length as the size needed.
  for (const Reply& reply : hosts) {
    if (reply.Task == unknown) {
      EXPECT_EQ(WSAHOST_NOT_FOUND, reply.Error);
    } else {
      EXPECT_EQ(tooSmall, reply.Task);
      EXPECT_EQ(WSAENOBUFS, reply.Error);
      EXPECT_GT(reply.Length, (int)sizeof small);
    }
  }
  std::vector<Reply> services = Await(kServMessage, 1);
  ASSERT_EQ(1u, services.size());
  EXPECT_EQ(service, services[0].Task);
  EXPECT_EQ(WSANO_DATA, services[0].Error);
}

TEST_F(AsyncLookupsTest, ByAddressAndByPortAnswerToo) {
  char host[MAXGETHOSTSTRUCT], serv[MAXGETHOSTSTRUCT];
  const in_addr far = {htonl(0x7f000002)};
  const HANDLE byAddr = WSAAsyncGetHostByAddr(window_, kHostMessage, (const char*)&far, 4, AF_INET, host, sizeof host);
  const HANDLE byPort = WSAAsyncGetServByPort(window_, kServMessage, htons(80), "tcp", serv, sizeof serv);
  ASSERT_NE(0u, byAddr);
  ASSERT_NE(0u, byPort);
  // The host replies are awaited first; a service reply that comes earlier stays in the queue
  // because of the message filter.
  std::vector<Reply> hosts = Await(kHostMessage, 1), services = Await(kServMessage, 1);
  ASSERT_EQ(1u, hosts.size());
  ASSERT_EQ(1u, services.size());
  EXPECT_EQ(0, hosts[0].Error);
  EXPECT_STREQ("far", reinterpret_cast<const hostent*>(host)->h_name);
  EXPECT_EQ(0, services[0].Error);
  EXPECT_STREQ("http", reinterpret_cast<const servent*>(serv)->s_name);
}

TEST_F(AsyncLookupsTest, ManyTasksEachAnswerOnceIntoTheirOwnBuffer) {
  const char* names[] = {"far", "twice", "localhost", "nowhere", "farhost", "127.0.0.9"};
  const size_t count = sizeof names / sizeof *names;
  // One buffer per task, allocated up front so that their addresses do not move while tasks write
  // to them.
  std::vector<std::vector<char>> buffers(count, std::vector<char>(MAXGETHOSTSTRUCT));
  std::vector<HANDLE> tasks;
  for (size_t i = 0; i < count; ++i) {
    tasks.push_back(WSAAsyncGetHostByName(window_, kHostMessage, names[i], buffers[i].data(), MAXGETHOSTSTRUCT));
    ASSERT_NE(0u, tasks.back());
  }
  std::vector<Reply> replies = Await(kHostMessage, count);
  ASSERT_EQ(count, replies.size());
  // Counts replies per task, since the total alone would also be right if one task answered twice
  // and another not at all.
  std::vector<int> answered(count, 0);
  for (const Reply& reply : replies)
    for (size_t i = 0; i < count; ++i)
      if (tasks[i] == reply.Task) {
        ++answered[i];
        if (strcmp(names[i], "nowhere") == 0) {
          EXPECT_EQ(WSAHOST_NOT_FOUND, reply.Error);
        } else {
          EXPECT_EQ(0, reply.Error) << names[i];
          ExpectPackedHost(buffers[i].data(), (size_t)reply.Length);
        }
      }
  EXPECT_EQ(std::vector<int>(count, 1), answered);
  // Index 1 is twice, the name with two addresses; finding both here shows that the tasks did not
  // mix up their buffers.
  EXPECT_EQ(std::vector<uint32_t>({0x7f000003, 0x7f000004}),
            Addresses(reinterpret_cast<const hostent*>(buffers[1].data())));
}

TEST_F(AsyncLookupsTest, CancellingAFinishedOrUnknownTaskIsAlready) {
  char buffer[MAXGETHOSTSTRUCT];
  const HANDLE task = WSAAsyncGetHostByName(window_, kHostMessage, "localhost", buffer, sizeof buffer);
  ASSERT_NE(0u, task);
  // The reply is received first, so the task is certainly finished when it is cancelled.
  ASSERT_EQ(1u, Await(kHostMessage, 1).size());
  EXPECT_EQ(SOCKET_ERROR, WSACancelAsyncRequest(task));
  EXPECT_EQ(WSAEALREADY, WSAGetLastError());
  // A handle far from the one just given out stands for a task that does not exist; the answer is
  // the same as for a finished one.
  EXPECT_EQ(SOCKET_ERROR, WSACancelAsyncRequest(task + 100000));
  EXPECT_EQ(WSAEALREADY, WSAGetLastError());
}

TEST_F(AsyncLookupsTest, ACancelledTaskNeitherWritesNorAnswers) {
  // Many tasks, each cancelled at once: whichever are still running when
  // cancelled (answer 0) must leave their buffers alone and send nothing.
  const int count = 20;
  // The known filling makes a write by a cancelled task visible.
  std::vector<std::vector<char>> buffers(count, std::vector<char>(MAXGETHOSTSTRUCT, '\x5a'));
  std::vector<HANDLE> tasks;
  std::vector<bool> cancelled;
  for (int i = 0; i < count; ++i) {
    tasks.push_back(WSAAsyncGetHostByName(window_, kHostMessage, "far", buffers[i].data(), MAXGETHOSTSTRUCT));
    ASSERT_NE(0u, tasks.back());
    // Cancelling races with the task, so either outcome is allowed, and the checks below depend on
    // which one was recorded.
    cancelled.push_back(WSACancelAsyncRequest(tasks.back()) == 0);
  }
  // Cancelled tasks send nothing, so the full count is not expected and the wait usually runs to
  // its limit. The limit is one second instead of five, which still leaves late replies time to
  // show up.
  std::vector<Reply> replies = Await(kHostMessage, count, 1000);
  for (int i = 0; i < count; ++i) {
    int answers = 0;
    for (const Reply& reply : replies) answers += reply.Task == tasks[i];
    if (cancelled[i]) {
      EXPECT_EQ(0, answers) << i;
      EXPECT_EQ(std::vector<char>(MAXGETHOSTSTRUCT, '\x5a'), buffers[i]) << i;
    } else {
      // A refused cancellation means the task had already finished, so its single reply must be
      // there.
      EXPECT_EQ(1, answers) << i;
    }
  }
}

// A null buffer, a null name and a zero length are each refused in the call itself: the handle is
// 0, the code is WSAEFAULT, and there is no task to wait for.
TEST_F(AsyncLookupsTest, MissingBufferOrNameFailsAtOnce) {
  char buffer[MAXGETHOSTSTRUCT];
  EXPECT_EQ(0u, WSAAsyncGetHostByName(window_, kHostMessage, "far", nullptr, 100));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(0u, WSAAsyncGetHostByName(window_, kHostMessage, nullptr, buffer, sizeof buffer));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(0u, WSAAsyncGetServByPort(window_, kServMessage, htons(80), "tcp", buffer, 0));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
}

}  // namespace
