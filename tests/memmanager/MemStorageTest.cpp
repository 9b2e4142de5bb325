// Backing files and storages: positions, chunked writes, the shadow file of
// a read-only primary and its map, reads that combine both files, and files
// that are missing or cut.
#include "MemStorage.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "pwException.h"

namespace {

// The page size as a signed 32-bit number, the type the offsets and sizes in these tests are
// computed in. The shadow test below also uses literal offsets such as 0x1800 and 0x2800, which
// lead to the page numbers it expects only when a page is 4096 bytes.
const int32_t kPage = static_cast<int32_t>(MemPages::Size());

// A storage with its initialisations open to the tests.
class TestStorage : public pwMemStorage {
 public:
  bool IsSeries() const override { return false; }
  using pwMemStorage::InitNamed;
  using pwMemStorage::InitTemporary;
};

// One page per letter, so the index of a letter is the index of its page: in Pages("aXYde") page 2
// is filled with Y.
std::string Pages(const std::string& letters) {
  std::string bytes;
  for (char c : letters) bytes += std::string(static_cast<size_t>(kPage), c);
  return bytes;
}

std::string MessageOf(const pwExceptionWithMessage& e) { return e.GetMessageText(); }

TEST(MemFileTest, WritesOfFourMegabytesGoInChunksAndLeaveThePositionAtTheirEnd) {
  TempFolder folder;
  pwMemFile file((folder / "big").c_str());
  file.Open(GENERIC_READ | GENERIC_WRITE, kMemFileBuffered, true);
  std::vector<char> bytes(0x400000, 'q');
  EXPECT_TRUE(file.Write(0, bytes.data(), 0x400000));
  // The position is where the next byte would go, so a write of 0x400000 bytes at 0 leaves it at
  // 0x400000. The one call of Write counts once in WriteCalls, which the test of dirty runs in
  // MemWindowTest.cpp depends on.
  EXPECT_EQ(0x400000, file.Position());
  EXPECT_EQ(1, file.WriteCalls());
  EXPECT_TRUE(file.Write(0x400000, bytes.data(), 16));
  EXPECT_EQ(0x400010, file.Position());
  // An empty write succeeds and still moves the position to its offset.
  EXPECT_TRUE(file.Write(100, bytes.data(), 0));
  EXPECT_EQ(100, file.Position());
  EXPECT_EQ(0x400010, file.SetSize(0x400010));
  // The 32 bytes from 0x3FFFF0 span the seam of the two writes and end exactly at the file's end,
  // 0x400010, so this read is just still whole.
  EXPECT_TRUE(file.Read(0x3FFFF0, bytes.data(), 32));
  EXPECT_EQ(0x400010, file.Position());
  // A read that meets the end fails and forgets the position.
  EXPECT_FALSE(file.Read(0x400000, bytes.data(), 32));
  // -1 marks a position that is not known. Only 16 of the 32 bytes asked for exist behind
  // 0x400000, so the read cannot be completed.
  EXPECT_EQ(-1, file.Position());
  // A file object that was never opened refuses both directions by its return value instead of
  // throwing.
  pwMemFile closed;
  EXPECT_FALSE(closed.Write(0, "x", 1));
  EXPECT_FALSE(closed.Read(0, bytes.data(), 1));
}

TEST(MemFileTest, TemporaryFilesAreNamedInTheTemporaryFolderAndDeletedWhenClosed) {
  TempFolder folder;
  setenv("TMPDIR", folder.Path().c_str(), 1);
  std::string name;
  {
    pwMemFile file;
    file.MakeTempName();
    // The name is copied, because the file object is gone by the time the test looks for the file
    // again.
    name = file.Name().CStr();
    EXPECT_TRUE(file.DeleteOnClose);
    file.Open(GENERIC_READ | GENERIC_WRITE, kMemFileUnbuffered, true);
    EXPECT_EQ(0, access(name.c_str(), F_OK));
  }
  unsetenv("TMPDIR");
  EXPECT_EQ(folder.Path() + "/zk_", name.substr(0, folder.Path().size() + 4));
  EXPECT_EQ(".tmp", name.substr(name.size() - 4));
  // The 12 characters behind the folder are 4 for "/zk_", 4 that vary and 4 for ".tmp".
  EXPECT_EQ(folder.Path().size() + 12, name.size());
  EXPECT_NE(0, access(name.c_str(), F_OK));
}

TEST(MemFileTest, AReadOnlyFileThatIsMissingIsAnErrorAndNotCreated) {
  TempFolder folder;
  const std::string missing = folder / "missing.bin";
  TestStorage storage;
  try {
    storage.InitNamed(missing.c_str(), 0, true, false);
    FAIL() << "opened a missing file";
  } catch (const pwExceptionWithMessage& e) {
    EXPECT_EQ("Can't open file: ???", MessageOf(e));
  }
  // The failed opening must not leave an empty file behind.
  EXPECT_NE(0, access(missing.c_str(), F_OK));
  // A writable one is made, as before.
  TestStorage writable;
  writable.InitNamed((folder / "new.bin").c_str(), 0, false, false);
  EXPECT_EQ(0, access((folder / "new.bin").c_str(), F_OK));
  EXPECT_EQ(0, writable.StorageSize());
}

TEST(MemStorageTest, AChangedPageOfAReadOnlyFileGoesToTheShadowRelativeToTheBase) {
  TempFolder folder;
  const std::string original = Pages("abcd");
  folder.Write("ro.bin", original);
  TestStorage storage;
  storage.InitNamed((folder / "ro.bin").c_str(), 0x1800, true, false);
  // The size is that of the whole file, 4 pages, and not the 0x2800 bytes that remain behind the
  // base. No shadow exists until the first page is written back.
  EXPECT_EQ(4 * kPage, storage.StorageSize());
  EXPECT_EQ(nullptr, storage.Shadow());
  const std::string page = Pages("X");
  // WriteBack takes an offset in the primary file. Less the base that is 0x2800 - 0x1800 = 0x1000,
  // which is both the offset in the shadow and, divided by 4096, page 1 of the map.
  EXPECT_TRUE(storage.WriteBack(0x2800, page.data(), kPage));
  ASSERT_NE(nullptr, storage.Shadow());
  EXPECT_EQ(0x1000 + kPage, storage.Shadow()->Position());  // written at shadow offset 0x1000
  const pwSimpleArray<unsigned char>& map = storage.ShadowMap();
  ASSERT_EQ(4, map.Len());
  // The map has one entry per page, and 1 says that the shadow holds the valid copy.
  EXPECT_EQ((std::vector<int>{0, 1, 0, 0}), (std::vector<int>(map.GetPointer(), map.GetPointer() + 4)));
  EXPECT_TRUE(original == folder.Read("ro.bin"));
  std::string shadow = ReadFile(storage.Shadow()->Name().CStr());
  EXPECT_TRUE(page == shadow.substr(0x1000, kPage));
}

TEST(MemStorageTest, GrowingAReadOnlyStorageAddsShadowPages) {
  TempFolder folder;
  folder.Write("two.bin", Pages("ab"));
  TestStorage storage;
  storage.InitNamed((folder / "two.bin").c_str(), 0, true, false);
  const std::string page = Pages("Z");
  // This makes the shadow and marks page 1, before the storage grows.
  storage.WriteBack(kPage, page.data(), kPage);
  storage.Resize(5 * kPage);
  EXPECT_EQ(5 * kPage, storage.RoundedSize());
  // The shadow gets the full size, so a page lies at the same offset there as in the storage.
  // Pages 2 to 4 have no counterpart in the two-page primary and are therefore marked as shadow
  // pages at once.
  EXPECT_EQ(5 * kPage, storage.Shadow()->Size());
  const pwSimpleArray<unsigned char>& map = storage.ShadowMap();
  ASSERT_EQ(5, map.Len());
  EXPECT_EQ((std::vector<int>{0, 1, 1, 1, 1}), (std::vector<int>(map.GetPointer(), map.GetPointer() + 5)));
  EXPECT_EQ(2 * kPage, static_cast<int32_t>(ReadFile(folder / "two.bin").size()));
}

TEST(MemStorageTest, ReadsCombineShadowAndPrimaryRunByRun) {
  TempFolder folder;
  folder.Write("mix.bin", Pages("abcde"));
  TestStorage storage;
  storage.InitNamed((folder / "mix.bin").c_str(), 0, true, false);
  const std::string changed = Pages("XY");
  storage.WriteBack(kPage, changed.data(), 2 * kPage);  // pages 1 and 2 in the shadow
  std::string read(static_cast<size_t>(5 * kPage), '?');
  // One call has to split into three runs: page 0 from the primary, pages 1 and 2 from the shadow,
  // pages 3 and 4 from the primary again.
  EXPECT_TRUE(storage.ReadIn(0, &read[0], 5 * kPage));
  EXPECT_TRUE(Pages("aXYde") == read);
  // From the shadow's first page on: a shadow run first.
  std::string part(static_cast<size_t>(2 * kPage), '?');
  EXPECT_TRUE(storage.ReadIn(2 * kPage, &part[0], 2 * kPage));
  EXPECT_TRUE(Pages("Yd") == part);
  // Not whole pages: refused, nothing read.
  std::string odd(10, '?');
  EXPECT_FALSE(storage.ReadIn(0, &odd[0], 10));
  EXPECT_TRUE(std::string(10, '?') == odd);
}

TEST(MemStorageTest, AReadOfAFileCutShortFailsInsteadOfGivingZeros) {
  TempFolder folder;
  folder.Write("cut.bin", Pages("abcd"));
  TestStorage storage;
  storage.InitNamed((folder / "cut.bin").c_str(), 0, false, false);
  // The file is cut behind the storage's back, which still counts 4 pages. Page 2 lies inside that
  // size but no longer in the file, so its read must fail.
  ASSERT_EQ(0, truncate((folder / "cut.bin").c_str(), kPage));
  std::string read(static_cast<size_t>(kPage), 0);
  EXPECT_TRUE(storage.ReadIn(0, &read[0], kPage));
  EXPECT_FALSE(storage.ReadIn(2 * kPage, &read[0], kPage));
  // Beyond the data the storage knows: zeros are right.
  EXPECT_TRUE(storage.ReadIn(4 * kPage, &read[0], kPage));
}

TEST(MemStorageTest, DeleteOnCloseDecidesWhetherTheFileStays) {
  TempFolder folder;
  setenv("TMPDIR", folder.Path().c_str(), 1);
  std::string kept, removed;
  {
    TestStorage a, b;
    a.InitTemporary(false);
    b.InitTemporary(true);
    removed = a.Primary()->Name().CStr();
    kept = b.Primary()->Name().CStr();
    // The flag counts at the moment of closing, so clearing it after the file was made is enough
    // to keep the file of b.
    b.Primary()->DeleteOnClose = false;
  }
  unsetenv("TMPDIR");
  EXPECT_NE(0, access(removed.c_str(), F_OK));
  EXPECT_EQ(0, access(kept.c_str(), F_OK));
}

}  // namespace
