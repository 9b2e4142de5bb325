// Directory handles, completion ports and change reads on real folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "platform/testhooks.h"
#include "platform/windirwatch.h"
#include "platform/winfileio.h"

namespace {

// One change as the tests compare it: the action code and the name relative to the watched folder,
// with backslashes between its parts. Equality needs both to match, so whole vectors of records
// can be compared in order.
struct Record {
  DWORD Action;
  std::string Name;
  bool operator==(const Record& other) const { return Action == other.Action && Name == other.Name; }
};

// gtest finds this operator and prints a mismatched record as {1, a.txt} instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Record& record) {
  return out << "{" << record.Action << ", " << record.Name << "}";
}

// Makes the file if it is missing, otherwise appends to it, so a second call on one path changes
// size and write time but adds no name. Empty content creates the file without changing its size.
// A failed ASSERT here returns from Touch only; the calling test goes on.
void Touch(const std::string& path, const char* content = "x") {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_APPEND, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ((ssize_t)strlen(content), write(fd, content, strlen(content)));
  close(fd);
}

// One directory handle bound to a port of its own, with one read buffer.
class Watcher {
 public:
  // The buffer is made of DWORDs because the records must start on a DWORD boundary. Its size is
  // rounded up: a length of 24 gives 24 / 4 + 1 = 7 DWORDs, 28 bytes, while reads are still told
  // 24.
  Watcher(const std::string& folder, DWORD filter, BOOL subtree, DWORD length = 4096)
      : filter_(filter), subtree_(subtree), length_(length), buffer_(length / 4 + 1) {
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS; FILE_FLAG_OVERLAPPED lets a read return
    // at once and complete later on the port.
    directory_ = CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, 0);
    // The key 7 comes back with each completion, where Wait checks it. After a failed open port_
    // stays 0, and the destructor skips it.
    if (directory_ != INVALID_HANDLE_VALUE) port_ = CreateIoCompletionPort(directory_, 0, 7, 0);
  }
  ~Watcher() {
    Close();
    if (port_) CloseHandle(port_);
  }
  // Only the folder handle goes; the port stays open, so the completion of an aborted read can
  // still be fetched. Resetting the member keeps the destructor from closing the handle a second
  // time.
  void Close() {
    if (directory_ != INVALID_HANDLE_VALUE) CloseHandle(directory_);
    directory_ = INVALID_HANDLE_VALUE;
  }
  HANDLE Directory() const { return directory_; }
  HANDLE Port() const { return port_; }
  OVERLAPPED* Overlapped() { return &overlapped_; }

  // Read and Wait take turns: the watcher has one buffer and one OVERLAPPED, so a second read must
  // not be issued while one is pending. The byte count is not asked for here, as it arrives with
  // the completion.
  BOOL Read() {
    return ReadDirectoryChangesW(directory_, buffer_.data(), length_, subtree_, filter_, nullptr, &overlapped_,
                                 nullptr);
  }

  // The next completion: its last error (0 when it succeeded), its bytes and
  // records; WAIT_TIMEOUT when none came.
  DWORD Wait(std::vector<Record>* records, DWORD* bytes = nullptr, DWORD ms = 3000) {
    DWORD transferred = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED done = nullptr;
    BOOL ok = GetQueuedCompletionStatus(port_, &transferred, &key, &done, ms);
    // Taken at once, before another call can change it, and for successful completions too, where
    // it is expected to be 0.
    DWORD error = GetLastError();
    // Without an OVERLAPPED no completion was dequeued, whatever the reason, and the buffer must
    // not be looked at.
    if (!done) return WAIT_TIMEOUT;
    EXPECT_EQ(7u, key);
    EXPECT_EQ(&overlapped_, done);
    // Lost events (1022) are an odd case: the call itself answers TRUE and only the last error
    // tells of the loss. Any other error must come with FALSE.
    EXPECT_EQ(error == 0 || error == ERROR_NOTIFY_ENUM_DIR, ok != FALSE) << error;
    if (bytes) *bytes = transferred;
    // The condition only guards against an empty completion, since transferred does not change in
    // the loop. The walk ends at the record whose NextEntryOffset is 0.
    for (DWORD at = 0; transferred;) {
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
          reinterpret_cast<const BYTE*>(buffer_.data()) + at);
      std::string name;
      // FileNameLength counts bytes, two for each character, and the name has no closing zero.
      // Narrowing to char is enough for the ASCII names used here.
      for (DWORD i = 0; i < record->FileNameLength / 2; ++i) name += (char)record->FileName[i];
      records->push_back({record->Action, name});
      if (!record->NextEntryOffset) break;
      at += record->NextEntryOffset;
    }
    return error;
  }

  // Reads until `count` records came (or a read failed or timed out); the
  // first read may be one issued already.
  std::vector<Record> Collect(size_t count, bool pending = false) {
    std::vector<Record> records;
    // A pending read saves only the first Read; after that turn issued is false and each Wait
    // needs a new one. A completion is added whole, so the result may hold more than count
    // records, and a failure leaves it shorter.
    for (bool issued = pending; records.size() < count; issued = false) {
      if (!issued && !Read()) break;
      if (Wait(&records) != 0) break;
    }
    return records;
  }

 private:
  DWORD filter_;
  BOOL subtree_;
  DWORD length_;
  std::vector<DWORD> buffer_;
  HANDLE directory_ = INVALID_HANDLE_VALUE;
  HANDLE port_ = 0;
  OVERLAPPED overlapped_ = {};
};

const DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

// The action codes are 1 added, 2 removed, 3 modified, 4 old name and 5 new name.
TEST(DirectoryChanges, ReportsAddedModifiedRenamedAndRemovedFiles) {
  TempFolder folder;
  Watcher watcher(folder.Path(), FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE, FALSE);
  ASSERT_NE(INVALID_HANDLE_VALUE, watcher.Directory());
  ASSERT_TRUE(watcher.Read());
  Touch(folder / "a.txt");
  ASSERT_EQ(0, rename((folder / "a.txt").c_str(), (folder / "b.txt").c_str()));
  ASSERT_EQ(0, unlink((folder / "b.txt").c_str()));
  ASSERT_EQ(0, mkdir((folder / "d").c_str(), 0755));  // folder names are not asked for
  Touch(folder / "c.txt");
  // Seven records: two for making a.txt, two for the rename, one for the removal and two for
  // c.txt. Since d is made before c.txt, a record for it would push its way in and break the
  // comparison.
  std::vector<Record> records = watcher.Collect(7, true);
  EXPECT_EQ((std::vector<Record>{
                {1, "a.txt"}, {3, "a.txt"}, {4, "a.txt"}, {5, "b.txt"}, {2, "b.txt"}, {1, "c.txt"}, {3, "c.txt"}}),
            records);
}

TEST(DirectoryChanges, FilterBitsChooseTheChanges) {
  struct Case {
    DWORD Filter;
    Record Expected;
  };
  const Case cases[] = {
      {FILE_NOTIFY_CHANGE_FILE_NAME, {1, "f"}},
      {FILE_NOTIFY_CHANGE_DIR_NAME, {1, "d"}},
      {FILE_NOTIFY_CHANGE_ATTRIBUTES, {3, "old"}},
      {FILE_NOTIFY_CHANGE_SIZE, {3, "old"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    // Made before the watcher exists, so its creation is not among the changes.
    Touch(folder / "old");
    Watcher watcher(folder.Path(), c.Filter, FALSE);
    ASSERT_TRUE(watcher.Read());
    // Each step is one only the matching filter reports.
    ASSERT_EQ(0, chmod((folder / "old").c_str(), 0600));
    // Appending to a file that is already there changes its size but no name, so the size filter
    // reports this step first.
    Touch(folder / "old", "more");
    ASSERT_EQ(0, mkdir((folder / "d").c_str(), 0755));
    Touch(folder / "f");
    std::vector<Record> records;
    ASSERT_EQ(0u, watcher.Wait(&records)) << c.Filter;
    ASSERT_FALSE(records.empty());
    // Only the first record counts. With the size filter, for example, writing f may follow as a
    // change of its own.
    EXPECT_EQ(c.Expected, records[0]) << c.Filter;
  }
}

TEST(DirectoryChanges, SubtreeFollowsFoldersThatAppearMoveAndLeave) {
  TempFolder folder, outside;
  ASSERT_EQ(0, mkdir((folder / "sub").c_str(), 0755));
  ASSERT_EQ(0, mkdir((outside / "m").c_str(), 0755));
  // This file is in m before the move, so no change of its own inside the watched tree announces
  // it.
  Touch(outside / "m/f.txt");
  Watcher watcher(folder.Path(), kNames, TRUE);
  ASSERT_TRUE(watcher.Read());
  Touch(folder / "sub/x.txt");
  std::vector<Record> records;
  ASSERT_EQ(0u, watcher.Wait(&records));
  // A folder moved in is reported with what it holds, and then watched.
  ASSERT_EQ(0, rename((outside / "m").c_str(), (folder / "m").c_str()));
  // Both records, m and m\f.txt, are taken before m changes again, which keeps the arrival of the
  // folder apart from the later changes in it.
  auto more = watcher.Collect(2);
  records.insert(records.end(), more.begin(), more.end());
  Touch(folder / "m/g.txt");
  ASSERT_EQ(0, rename((folder / "m").c_str(), (folder / "n").c_str()));
  Touch(folder / "n/h.txt");
  ASSERT_EQ(0, rename((folder / "sub/x.txt").c_str(), (folder / "n/x.txt").c_str()));
  ASSERT_EQ(0, rename((folder / "n/h.txt").c_str(), (outside / "h.txt").c_str()));
  // Seven records: one for g.txt, two for m becoming n, one for h.txt, two for x.txt moving
  // between watched folders, and one for h.txt leaving. A move out of the tree has no new name to
  // report, so it appears as a removal (2).
  more = watcher.Collect(7);
  records.insert(records.end(), more.begin(), more.end());
  EXPECT_EQ((std::vector<Record>{{1, "sub\\x.txt"},
                                 {1, "m"},
                                 {1, "m\\f.txt"},
                                 {1, "m\\g.txt"},
                                 {4, "m"},
                                 {5, "n"},
                                 {1, "n\\h.txt"},
                                 {4, "sub\\x.txt"},
                                 {5, "n\\x.txt"},
                                 {2, "n\\h.txt"}}),
            records);
}

TEST(DirectoryChanges, RecordsBeyondTheBufferWaitForTheNextRead) {
  TempFolder folder;
  // Room for exactly one record of a five-letter name (12 + 10 bytes, aligned).
  Watcher watcher(folder.Path(), FILE_NOTIFY_CHANGE_FILE_NAME, FALSE, 24);
  ASSERT_TRUE(watcher.Read());
  Touch(folder / "a.txt");
  std::vector<Record> first;
  ASSERT_EQ(0u, watcher.Wait(&first));
  Touch(folder / "b.txt");
  Touch(folder / "c.txt");
  // Gives both changes time to arrive while no read is pending, so the reads below have to take
  // them from what the handle kept.
  usleep(50000);
  std::vector<Record> records;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(watcher.Read());
    DWORD bytes = 0;
    size_t before = records.size();
    ASSERT_EQ(0u, watcher.Wait(&records, &bytes));
    EXPECT_EQ(24u, bytes);
    EXPECT_EQ(before + 1, records.size());
  }
  EXPECT_EQ((std::vector<Record>{{1, "b.txt"}, {1, "c.txt"}}), records);
}

TEST(DirectoryChanges, LostEventsCompleteOnceWithNoBytesAnd1022) {
  struct Case {
    const char* Name;
    DWORD Length;
    int Files;
  };
  // A record larger than the whole buffer, and more changes than a handle
  // keeps (4096) beyond what the first read takes.
  const Case cases[] = {{"tiny buffer", 8, 1}, {"flood", 4096, 4400}};
  for (const Case& c : cases) {
    TempFolder folder;
    Watcher watcher(folder.Path(), FILE_NOTIFY_CHANGE_FILE_NAME, FALSE, c.Length);
    ASSERT_TRUE(watcher.Read());
    // With 4400 files the flood goes past the 4096 changes kept. The tiny buffer needs one file
    // only, as 8 bytes cannot even hold the 12 bytes in front of a name.
    for (int i = 0; i < c.Files; ++i) Touch(folder / ("f" + std::to_string(i)), "");
    // bytes starts at 1 so that the 0 expected below must have been written by the completion.
    DWORD status = 0, bytes = 1;
    // The first turn waits for the read issued above. A 4096-byte buffer holds at least 170
    // records of 24 bytes, so 4096 kept changes take about 25 reads, well under the limit of 100.
    // A timeout ends the loop as well and fails the status check.
    for (int reads = 0; reads < 100 && status == 0; ++reads) {
      if (reads) {
        ASSERT_TRUE(watcher.Read());
      }
      std::vector<Record> ignored;
      status = watcher.Wait(&ignored, &bytes);
    }
    ASSERT_EQ(ERROR_NOTIFY_ENUM_DIR, status) << c.Name;
    EXPECT_EQ(0u, bytes) << c.Name;
    // The record for z.txt needs 24 bytes, so the tiny buffer would only lose it again.
    if (c.Length < 24) continue;
    // Events come again afterwards, without a second loss.
    Touch(folder / "z.txt");
    bool seen = false;
    // Records left from the flood may come before z.txt, hence the many reads. Each one must
    // complete with 0, so a second 1022 fails the test.
    for (int reads = 0; reads < 200 && !seen; ++reads) {
      ASSERT_TRUE(watcher.Read());
      std::vector<Record> records;
      ASSERT_EQ(0u, watcher.Wait(&records)) << c.Name;
      for (const Record& r : records) seen |= r.Name == "z.txt";
    }
    EXPECT_TRUE(seen) << c.Name;
  }
}

TEST(DirectoryChanges, WatchCapFailsTheStartWith1816AndLaterFoldersWith1022) {
  TempFolder folder, empty;
  ASSERT_EQ(0, mkdir((folder / "sub").c_str(), 0755));
  // The folder and its sub need two watches, one more than the cap allows, so the read is refused
  // at the call.
  ZkSetDirectoryWatchCap(1);
  {
    Watcher watcher(folder.Path(), kNames, TRUE);
    EXPECT_FALSE(watcher.Read());
    EXPECT_EQ(ERROR_NOT_ENOUGH_QUOTA, GetLastError());
  }
  {
    // What the failed start took was given back: one watch is to be had.
    Watcher watcher(empty.Path(), kNames, TRUE);
    ASSERT_TRUE(watcher.Read());
    // The root already holds the only watch. The new folder cannot get one, so the pending read
    // completes with 1022 and no bytes rather than leaving the gap unreported.
    ASSERT_EQ(0, mkdir((empty / "new").c_str(), 0755));
    std::vector<Record> records;
    DWORD bytes = 1;
    EXPECT_EQ(ERROR_NOTIFY_ENUM_DIR, watcher.Wait(&records, &bytes));
    EXPECT_EQ(0u, bytes);
  }
  // After this the same two-folder tree that was refused above can be watched.
  ZkSetDirectoryWatchCap(0);
  Watcher watcher(folder.Path(), kNames, TRUE);
  EXPECT_TRUE(watcher.Read());
}

// The deletion shows twice: the pending read completes with error 2 on the port, and the next read
// is refused at the call with the same error.
TEST(DirectoryChanges, DeletedFolderFailsReadsWith2) {
  TempFolder parent;
  ASSERT_EQ(0, mkdir((parent / "w").c_str(), 0755));
  Watcher watcher(parent / "w", kNames, FALSE);
  ASSERT_TRUE(watcher.Read());
  ASSERT_EQ(0, rmdir((parent / "w").c_str()));
  std::vector<Record> records;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, watcher.Wait(&records));
  EXPECT_FALSE(watcher.Read());
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(DirectoryChanges, CloseHandleAbortsThePendingReadWith995) {
  TempFolder folder;
  Watcher watcher(folder.Path(), kNames, FALSE);
  ASSERT_TRUE(watcher.Read());
  watcher.Close();
  std::vector<Record> records;
  EXPECT_EQ(ERROR_OPERATION_ABORTED, watcher.Wait(&records));
  // The OVERLAPPED itself carries the Win32 code too, not only the last error of the wait.
  EXPECT_EQ(ERROR_OPERATION_ABORTED, watcher.Overlapped()->Internal);
}

TEST(DirectoryChanges, HandlesOnOneFolderShareItsWatch) {
  TempFolder folder;
  Watcher first(folder.Path(), kNames, FALSE), second(folder.Path(), kNames, FALSE);
  ASSERT_TRUE(first.Read());
  ASSERT_TRUE(second.Read());
  Touch(folder / "f");
  std::vector<Record> a, b;
  ASSERT_EQ(0u, first.Wait(&a));
  ASSERT_EQ(0u, second.Wait(&b));
  EXPECT_EQ((std::vector<Record>{{1, "f"}}), a);
  EXPECT_EQ(a, b);
  // Closing one handle must not end the changes for the other, so second reads again and has to
  // see g.
  first.Close();
  ASSERT_TRUE(second.Read());
  Touch(folder / "g");
  b.clear();
  ASSERT_EQ(0u, second.Wait(&b));
  EXPECT_EQ((std::vector<Record>{{1, "g"}}), b);
}

TEST(DirectoryChanges, PortsCarryPostedCompletionsAndTimeOut) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, 0, 0, 0);
  ASSERT_NE(0u, port);
  OVERLAPPED block = {};
  ASSERT_TRUE(PostQueuedCompletionStatus(port, 4, 99, &block));
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED done = nullptr;
  ASSERT_TRUE(GetQueuedCompletionStatus(port, &bytes, &key, &done, 0));
  EXPECT_EQ(4u, bytes);
  EXPECT_EQ(99u, key);
  EXPECT_EQ(&block, done);
  // The queue is empty again, so this wait runs out. done still points at block from the call
  // before, and the check below shows that a timeout clears it.
  EXPECT_FALSE(GetQueuedCompletionStatus(port, &bytes, &key, &done, 10));
  EXPECT_EQ(WAIT_TIMEOUT, GetLastError());
  EXPECT_EQ(nullptr, done);
  EXPECT_TRUE(CloseHandle(port));
}

// Closing the port releases a thread that waits on it without a time limit.
TEST(DirectoryChanges, ClosingThePortReleasesItsWaiters) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, 0, 0, 0);
  ASSERT_NE(0u, port);
  // Each member starts with a value the test does not expect, so the checks prove that the
  // released call set them.
  struct Outcome {
    BOOL answer = TRUE;
    DWORD error = 0;
    LPOVERLAPPED done = reinterpret_cast<LPOVERLAPPED>(1);
  } outcome;
  std::thread waiter([&] {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    outcome.answer = GetQueuedCompletionStatus(port, &bytes, &key, &outcome.done, INFINITE);
    outcome.error = GetLastError();
  });
  // Gives the thread time to block in the wait, so that the close meets a waiter.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(CloseHandle(port));
  // The outcome may be read only after the join, as the thread writes it without a lock.
  waiter.join();
  EXPECT_FALSE(outcome.answer);
  EXPECT_EQ(ERROR_ABANDONED_WAIT_0, outcome.error);
  EXPECT_EQ(nullptr, outcome.done);
}

TEST(DirectoryChanges, RefusedOpensAndReads) {
  TempFolder folder;
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA((folder / "absent").c_str(), FILE_LIST_DIRECTORY, 0, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  // A filter of 0 does not hinder the open; it is the read that refuses it.
  Watcher watcher(folder.Path(), 0, FALSE);
  EXPECT_FALSE(watcher.Read());
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  DWORD buffer[64];
  // The handle was opened for overlapped use, so a read without an OVERLAPPED is refused even
  // though its filter and buffer are valid.
  EXPECT_FALSE(ReadDirectoryChangesW(watcher.Directory(), buffer, sizeof buffer, FALSE, kNames, nullptr, nullptr,
                                     nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
