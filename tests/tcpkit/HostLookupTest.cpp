// The socket objects' look-ups as script records, on a processor of the
// test's own that declares HostEntry and ServiceEntry as the tcpkit module
// does, in a network namespace whose only names are tests/tcpkit/hosts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "HostLookup.h"
#include "ProcessorHarness.h"

namespace {

using tcpkit::PendingLookups;

// The length comes from GetLen, so a zero byte inside the value would be kept. A null data pointer
// gives an empty string, since std::string must not be built from null; an unset member and an
// empty one therefore look the same here.
std::string Text(Variable& value) {
  const char* data = value.GetData();
  return data ? std::string(data, (size_t)value.GetLen()) : std::string();
}

// A value without an array gives an empty list, which is how the "localhost" case can expect no
// aliases.
std::vector<std::string> Texts(Variable& vector) {
  std::vector<std::string> texts;
  Variable* at = vector.GetArray();
  for (int i = 0; at && i < vector.GetDim(); ++i) texts.push_back(Text(at[i]));
  return texts;
}

std::vector<int> Numbers(Variable& vector) {
  std::vector<int> numbers;
  Variable* at = vector.GetArray();
  for (int i = 0; at && i < vector.GetDim(); ++i) numbers.push_back(at[i].GetLong());
  return numbers;
}

// One look-up answer as it was taken from the queue: the task handle from wParam and the undecoded
// lParam. Both go on to PendingLookups::Complete as they came.
struct Reply {
  WPARAM Task;
  LPARAM Answer;
};

class HostLookupTest : public ProcessorFixture<> {
 protected:
  // A window class can be registered only once under a name in a process, so this runs per suite
  // and not per test.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "HOSTLOOKUPTEST";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    ProcessorFixture<>::SetUp();
    // The look-ups fill objects of these script classes, so the classes have to exist on the
    // processor before a test runs.
    ASSERT_EQ(0, Run("class HostEntry { Name; Aliases; Addrtype; AddrList; };"
                     "class ServiceEntry { Name; Aliases; Port; Proto; };"))
        << P->Err;
    // Message-only window: it is never shown and serves just as the address to which the look-ups
    // post their answers.
    window_ = CreateWindowExA(0, "HOSTLOOKUPTEST", "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
    ASSERT_NE(0u, window_);
  }
  void TearDown() override {
    DestroyWindow(window_);
    ProcessorFixture<>::TearDown();
  }
  // Collects posted answers until `count` have come or 5 s have passed. On a timeout it returns
  // fewer, so callers check the size before indexing. Messages are taken off the queue here and
  // never dispatched.
  std::vector<Reply> Await(UINT message, size_t count) {
    std::vector<Reply> replies;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (replies.size() < count && GetTickCount() - start < 5000) {
      MSG msg;
      while (PeekMessageA(&msg, window_, message, message, PM_REMOVE)) replies.push_back({msg.wParam, msg.lParam});
      Sleep(2);
    }
    return replies;
  }
  // Shared by look-ups by name, by address and by message, which must all give the same record. A
  // failed ASSERT in here leaves only this helper, not the calling test.
  void ExpectFar(Variable& entry) {
    ASSERT_EQ(ZV_OBJECT, entry.GetType());
    EXPECT_EQ("far", Text(entry("Name")));
    EXPECT_EQ((std::vector<std::string>{"farhost", "far.example"}), Texts(entry("Aliases")));
    EXPECT_EQ(2, entry("Addrtype").GetLong());
    EXPECT_EQ(std::vector<int>{0x7f000002}, Numbers(entry("AddrList")));
  }

  HWND window_ = 0;
};

TEST_F(HostLookupTest, BlockingHostLookUpsMakeHostEntries) {
  struct Case {
    const char* Name;
    std::vector<std::string> Aliases;
    std::vector<int> Addresses;
  } cases[] = {
      {"localhost", {}, {0x7f000001}},
      {"twice", {"duo"}, {0x7f000003, 0x7f000004}},
  };
  for (const Case& c : cases) {
    Variable entry;
    ASSERT_EQ(0, tcpkit::GetHostByName(*P, entry, c.Name)) << c.Name;
    ASSERT_EQ(ZV_OBJECT, entry.GetType()) << c.Name;
    EXPECT_EQ(c.Name, Text(entry("Name")));
    EXPECT_EQ(c.Aliases, Texts(entry("Aliases"))) << c.Name;
    EXPECT_EQ(c.Addresses, Numbers(entry("AddrList"))) << c.Name;
  }
  Variable far;
  ASSERT_EQ(0, tcpkit::GetHostByName(*P, far, "far.example"));
  ExpectFar(far);
  Variable byAddress;
  ASSERT_EQ(0, tcpkit::GetHostByAddress(*P, byAddress, htonl(0x7f000002)));
  ExpectFar(byAddress);
}

// One variable goes through all the failing calls, so the last check shows that none of them left
// a record in it.
TEST_F(HostLookupTest, BlockingFailuresGiveTheCodeAndNoRecord) {
  Variable entry;
  EXPECT_EQ(WSAHOST_NOT_FOUND, tcpkit::GetHostByName(*P, entry, "nowhere"));
  EXPECT_EQ(WSAHOST_NOT_FOUND, tcpkit::GetHostByAddress(*P, entry, htonl(0x7f000063)));
  EXPECT_EQ(WSANO_DATA, tcpkit::GetServByName(*P, entry, "no-such-service", nullptr));
  EXPECT_EQ(ZV_EMPTY, entry.GetType());
}

TEST_F(HostLookupTest, BlockingServiceLookUpsMakeServiceEntries) {
  Variable byName, byPort;
  // Asked for by its alias, the service comes back under its main name, "http".
  ASSERT_EQ(0, tcpkit::GetServByName(*P, byName, "www", "tcp"));
  ASSERT_EQ(ZV_OBJECT, byName.GetType());
  EXPECT_EQ("http", Text(byName("Name")));
  EXPECT_EQ(std::vector<std::string>{"www"}, Texts(byName("Aliases")));
  EXPECT_EQ(80, byName("Port").GetLong());
  EXPECT_EQ("tcp", Text(byName("Proto")));
  // The port goes in as network order and is read back from the record in host order, so htons(7)
  // returns as 7.
  ASSERT_EQ(0, tcpkit::GetServByPort(*P, byPort, htons(7), "udp"));
  EXPECT_EQ("echo", Text(byPort("Name")));
  EXPECT_EQ(7, byPort("Port").GetLong());
  EXPECT_EQ("udp", Text(byPort("Proto")));
}

TEST_F(HostLookupTest, TwoLookUpsCompleteInEitherOrder) {
  // Completes the answers once as they arrived and once swapped, so that neither pass depends on
  // which look-up finishes first.
  for (bool reversed : {false, true}) {
    PendingLookups pending;
    int error = -1;
    const HANDLE far = pending.StartHostByName(window_, "far", &error);
    ASSERT_NE(0u, far);
    EXPECT_EQ(0, error);
    const HANDLE local = pending.StartHostByName(window_, "localhost", &error);
    ASSERT_NE(0u, local);
    EXPECT_EQ(2u, pending.Count());
    std::vector<Reply> replies = Await(tcpkit::kHostLookupMessage, 2);
    ASSERT_EQ(2u, replies.size());
    if (reversed) std::swap(replies[0], replies[1]);
    for (size_t i = 0; i < replies.size(); ++i) {
      Variable entry;
      ASSERT_EQ(PendingLookups::Completion::Entry,
                pending.Complete(*P, true, replies[i].Task, replies[i].Answer, entry, &error));
      // Each completion drops its own record only: 1 is left after the first, 0 after the second.
      EXPECT_EQ(1u - i, pending.Count());
      // Arrival order is not fixed, so the task handle decides which record to expect.
      if ((HANDLE)replies[i].Task == far)
        ExpectFar(entry);
      else
        EXPECT_EQ(std::vector<int>{0x7f000001}, Numbers(entry("AddrList")));
    }
  }
}

TEST_F(HostLookupTest, EventDrivenFailureFreesItsRecord) {
  PendingLookups pending;
  int error = 0;
  // Starting succeeds even for an unknown host; the failure arrives with the answer message.
  const HANDLE task = pending.StartHostByName(window_, "nowhere", &error);
  ASSERT_NE(0u, task);
  std::vector<Reply> replies = Await(tcpkit::kHostLookupMessage, 1);
  ASSERT_EQ(1u, replies.size());
  Variable entry;
  EXPECT_EQ(PendingLookups::Completion::Failed, pending.Complete(*P, true, replies[0].Task, replies[0].Answer, entry, &error));
  EXPECT_EQ(WSAHOST_NOT_FOUND, error);
  EXPECT_EQ(0u, pending.Count());
  EXPECT_EQ(ZV_EMPTY, entry.GetType());
}

TEST_F(HostLookupTest, EventDrivenServiceLookUp) {
  PendingLookups pending;
  int error = 0;
  ASSERT_NE(0u, pending.StartServByPort(window_, htons(80), "tcp", &error));
  std::vector<Reply> replies = Await(tcpkit::kServiceLookupMessage, 1);
  ASSERT_EQ(1u, replies.size());
  Variable entry;
  // The second argument is false for a service answer and true for a host answer, matching the
  // message it came with.
  ASSERT_EQ(PendingLookups::Completion::Entry,
            pending.Complete(*P, false, replies[0].Task, replies[0].Answer, entry, &error));
  EXPECT_EQ("http", Text(entry("Name")));
  EXPECT_EQ(80, entry("Port").GetLong());
}

// Both objects could share a window, so an answer may be offered to one that did not start the
// task. It must decline with None and leave the owner's record pending.
TEST_F(HostLookupTest, ACompletionOfAnotherObjectsTaskIsNotOurs) {
  PendingLookups mine, theirs;
  int error = 0;
  ASSERT_NE(0u, theirs.StartHostByName(window_, "far", &error));
  std::vector<Reply> replies = Await(tcpkit::kHostLookupMessage, 1);
  ASSERT_EQ(1u, replies.size());
  Variable entry;
  EXPECT_EQ(PendingLookups::Completion::None, mine.Complete(*P, true, replies[0].Task, replies[0].Answer, entry, &error));
  EXPECT_EQ(1u, theirs.Count());
}

TEST_F(HostLookupTest, CancellingAFinishedLookUpIsAlready) {
  PendingLookups pending;
  int error = 0;
  const HANDLE task = pending.StartHostByName(window_, "localhost", &error);
  ASSERT_NE(0u, task);
  std::vector<Reply> replies = Await(tcpkit::kHostLookupMessage, 1);
  ASSERT_EQ(1u, replies.size());
  Variable entry;
  ASSERT_EQ(PendingLookups::Completion::Entry,
            pending.Complete(*P, true, replies[0].Task, replies[0].Answer, entry, &error));
  // Completing has already removed the record, so there is nothing left to cancel under this
  // handle.
  EXPECT_EQ(WSAEALREADY, pending.Cancel(task));
}

}  // namespace
