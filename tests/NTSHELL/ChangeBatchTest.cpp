// The walk over crafted batches of change records: actions to slots, full
// native paths, the rename carried from one batch into the next, and batches whose
// offsets or lengths lead outside what the read returned.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ChangeBatch.h"
#include "WatcherTestSupport.h"

namespace {

struct Entry {
  DWORD Action;
  std::u16string Name;
};

// Lays records out as a read leaves them, each 4-byte aligned; answers the
// bytes used. `at` is where the first record goes.
DWORD Lay(BYTE* buffer, const std::vector<Entry>& entries, DWORD at = 0) {
  DWORD offset = at;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DWORD nameBytes = static_cast<DWORD>(entries[i].Name.size() * 2);
    const DWORD size = (12 + nameBytes + 3) & ~3u;
    const DWORD next = i + 1 < entries.size() ? size : 0;
    memcpy(buffer + offset, &next, 4);
    memcpy(buffer + offset + 4, &entries[i].Action, 4);
    memcpy(buffer + offset + 8, &nameBytes, 4);
    memcpy(buffer + offset + 12, entries[i].Name.data(), nameBytes);
    offset += size;
  }
  return offset - at;
}

class ChangeBatchWalk : public ::testing::Test {
 protected:
  alignas(4) BYTE Buffer[kChangeBufferSize] = {};
  RecordingSink Sink{"C:\\w\\"};
};

TEST_F(ChangeBatchWalk, ActionsReachTheirSlots) {
  const DWORD bytes = Lay(Buffer, {{1, u"a.txt"},
                                   {2, u"b.txt"},
                                   {3, u"sub\\c.txt"},
                                   {4, u"d.tmp"},
                                   {5, u"d.txt"},
                                   {5, u"alone.txt"},
                                   {9, u"odd.txt"},
                                   {1, u"caf\u00e9.txt"}});
  EXPECT_EQ(WalkChangeBatch(Buffer, bytes, "C:\\w\\", Sink), 0u);
  EXPECT_EQ(Sink.Calls(), (std::vector<std::string>{"added a.txt", "removed b.txt", "modified sub/c.txt",
                                                    "renamed d.tmp d.txt", "added caf\xE9.txt"}));
}

// The paths handed out are native whatever form the watch was asked in:
// the drive stands for the root, "/" separates, one between folder and name.
TEST_F(ChangeBatchWalk, PathsAreNative) {
  const struct {
    const char* directory;
    const char* name;
    const char* path;
  } cases[] = {
      {"C:\\w", "a", "/w/a"},         {"C:\\w\\", "a", "/w/a"},          {"/w", "a", "/w/a"},
      {"/w/", "a", "/w/a"},           {"C:\\w\\", "sub\\c.txt", "/w/sub/c.txt"}, {"C:/x\\y", "z", "/x/y/z"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinChangePath(c.directory, c.name), c.path) << c.directory << " " << c.name;
  const DWORD bytes = Lay(Buffer, {{1, u"a"}});
  WalkChangeBatch(Buffer, bytes, "C:\\w", Sink);
  EXPECT_EQ(Sink.Calls(), std::vector<std::string>{"added a"});
}

TEST_F(ChangeBatchWalk, RenameSplitOverTwoBatchesPairs) {
  DWORD bytes = Lay(Buffer, {{1, u"x"}, {4, u"old.tmp"}});
  const DWORD carried = WalkChangeBatch(Buffer, bytes, "C:\\w\\", Sink);
  EXPECT_EQ(carried, 12u + 14u);
  EXPECT_EQ(Sink.Calls(), std::vector<std::string>{"added x"});
  // The old name now opens the buffer; the next read lands behind it.
  const DWORD start = CarryReadOffset(carried);
  EXPECT_EQ(start, 28u);
  bytes = Lay(Buffer, {{5, u"new.txt"}, {2, u"y"}}, start);
  EXPECT_EQ(WalkChangeBatch(Buffer, start + bytes, "C:\\w\\", Sink), 0u);
  EXPECT_EQ(Sink.Calls(), (std::vector<std::string>{"added x", "renamed old.tmp new.txt", "removed y"}));
}

TEST_F(ChangeBatchWalk, OldNameWithoutItsNewNameIsARemoval) {
  const DWORD bytes = Lay(Buffer, {{4, u"old"}, {1, u"z"}});
  EXPECT_EQ(WalkChangeBatch(Buffer, bytes, "C:\\w\\", Sink), 0u);
  EXPECT_EQ(Sink.Calls(), (std::vector<std::string>{"removed old", "added z"}));
}

TEST_F(ChangeBatchWalk, NamesAreCutAt520Bytes) {
  const std::u16string longName(300, u'n');
  const DWORD bytes = Lay(Buffer, {{1, longName}});
  WalkChangeBatch(Buffer, bytes, "C:\\w\\", Sink);
  EXPECT_EQ(Sink.Calls(), std::vector<std::string>{"added " + std::string(260, 'n')});
}

TEST_F(ChangeBatchWalk, WalkStaysInsideTheBatch) {
  const struct {
    const char* what;
    DWORD field;  // which DWORD of the first record is damaged
    DWORD value;
    std::vector<std::string> calls;
  } cases[] = {
      {"next offset past the buffer", 0, 8192, {"added a"}},
      {"next offset past the batch", 0, 40, {"added a"}},
      {"name longer than the batch", 2, 4000, {}},
  };
  for (const auto& c : cases) {
    memset(Buffer, 0, sizeof Buffer);
    Sink.Clear();
    const DWORD bytes = Lay(Buffer, {{1, u"a"}, {1, u"b"}});
    memcpy(Buffer + 4 * c.field, &c.value, 4);
    WalkChangeBatch(Buffer, bytes, "C:\\w\\", Sink);
    EXPECT_EQ(Sink.Calls(), c.calls) << c.what;
  }
  // A batch claimed larger than the buffer is walked as the buffer.
  Sink.Clear();
  memset(Buffer, 0, sizeof Buffer);
  Lay(Buffer, {{1, u"a"}});
  WalkChangeBatch(Buffer, 100000, "C:\\w\\", Sink);
  EXPECT_EQ(Sink.Calls(), std::vector<std::string>{"added a"});
}

}  // namespace
