// The file list's texts, order, type cache and folder reading, on records
// and real temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "ControlListHost.h"
#include "FileDetails.h"

using namespace folderscout;

namespace {

// Builds a record as a folder search would fill it, with the size split into two 32-bit halves: 5
// GB becomes high 1 and low 1073741824. All other fields stay zero, and the name must fit
// cFileName.
FindRecord File(const char* name, unsigned long long size = 0, bool folder = false) {
  FindRecord record = {};
  std::strcpy(record.cFileName, name);
  record.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  record.nFileSizeLow = static_cast<DWORD>(size);
  record.dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  return record;
}

// A FILETIME counts 100-nanosecond steps from 1601, so the 11644473600 seconds between 1601 and
// 1970 are added first. The casts then take the low and high halves.
FILETIME FromUnix(long long seconds) {
  unsigned long long ticks = static_cast<unsigned long long>(seconds + 11644473600LL) * 10000000ULL;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

// Sizes are cut down to whole kilobytes and then raised to at least 1: 2047 gives 1, and so does
// 0. 5 GB is 5 * 1048576 = 5242880 KB, which is right only if the high half of the size is used.
TEST(FileDetailsTest, SizesAreWholeKilobytesAtLeastOneAndNeverCutTo32Bits) {
  struct Case {
    unsigned long long size;
    const char* text;
  } cases[] = {
      {1023, "1 KB"}, {0, "1 KB"}, {2048, "2 KB"}, {2047, "1 KB"}, {5ULL << 30, "5242880 KB"}, {4ULL << 30, "4194304 KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeColumnText(File("f", c.size)), c.text) << c.size;
  // A folder shows a single space, whatever size its record holds.
  EXPECT_EQ(SizeColumnText(File("d", 4096, true)), " ");
}

TEST(FileDetailsTest, WriteTimesShowInTheLocalZone) {
  const char* old = std::getenv("TZ");
  // Copied because later setenv calls may invalidate the pointer from getenv. After this, 'old'
  // serves only to tell whether TZ was set at all.
  std::string saved = old ? old : "";
  // One hour ahead of UTC in winter and two in summer. 12:00 UTC in July becomes 14:00, and
  // 23:30:05 UTC in January moves into the next day.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(DateColumnText(FromUnix(1782907200)), " 01/07/2026 14:00:00");  // 2026-07-01 12:00:00 UTC, summer
  EXPECT_EQ(DateColumnText(FromUnix(1768519805)), " 16/01/2026 00:30:05");  // 2026-01-15 23:30:05 UTC, winter
  setenv("TZ", "UTC0", 1);
  tzset();
  // The same instant as the line above in another zone, so the offset must not be remembered from
  // earlier calls.
  EXPECT_EQ(DateColumnText(FromUnix(1768519805)), " 15/01/2026 23:30:05");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Only the part after the last dot counts, and its case is kept. A name without a dot gives an
// empty extension, which leaves the leading space in " File".
TEST(FileDetailsTest, UnknownTypesAreNamedByTheirExtension) {
  EXPECT_EQ(FallbackTypeName("q.xyz"), "xyz File");
  EXPECT_EQ(FallbackTypeName("archive.tar.Zst"), "Zst File");
  EXPECT_EQ(FallbackTypeName("README"), " File");
  EXPECT_STREQ(kUnknownTypeKey, "Unknown type");
}

// Either sign is enough: "x.com" counts with an empty type, and "b" counts by its type alone, in
// lower case. A name that is nothing but ".exe" does not count as a program.
TEST(FileDetailsTest, ProgramsIconsAndCursorsHaveImagesOfTheirOwn) {
  struct Case {
    const char* path;
    const char* type;
    bool own;
  } cases[] = {
      {"/d/setup.EXE", "Application", true}, {"/d/x.com", "", true},  {".exe", "", false},
      {"/d/a.ico", "Icon", true},            {"/d/b", "cursor", true}, {"/d/a.txt", "plain text document", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasOwnIcon(c.path, c.type), c.own) << c.path;
}

// Three groups come before any sort key: the parent entry, then folders, then files. "Zeta"
// therefore precedes "c.doc" under every key, and the key matters only between two files.
TEST(FileDetailsTest, ParentFirstThenFoldersByNameThenFilesByKey) {
  FindRecord parent = File("..", 0, true), zeta = File("Zeta", 0, true), alpha = File("alpha", 0, true);
  FindRecord big = File("b.TXT", 5ULL << 30), small = File("c.doc", 10), bare = File("zz", 1);
  big.ftLastWriteTime = FromUnix(100);
  small.ftLastWriteTime = FromUnix(200);
  bare.ftLastWriteTime = FromUnix(300);
  for (LPARAM key : {kSortByName, kSortBySize, kSortByType, kSortByDate}) {
    EXPECT_LT(CompareListItems(&parent, &alpha, key), 0) << key;
    EXPECT_GT(CompareListItems(&bare, &parent, key), 0) << key;
    EXPECT_LT(CompareListItems(&zeta, &small, key), 0) << key;
    EXPECT_LT(CompareListItems(&alpha, &zeta, key), 0) << "folders always by name, key " << key;
  }
  struct Case {
    LPARAM key;
    const FindRecord* first;
    const FindRecord* second;
  } before[] = {
      {kSortByName, &big, &small},  {kSortByName, &small, &bare},  // case-insensitive names
      {kSortBySize, &small, &big},    // 10 bytes before 5 GB
      {kSortBySize, &bare, &small},
      {kSortByType, &bare, &small},  // no extension first
      {kSortByType, &small, &big},   // ".doc" before ".TXT"
      {kSortByDate, &big, &small},   {kSortByDate, &small, &bare},
  };
  // Each pair is compared both ways round, since a sort needs the sign to flip when the arguments
  // do.
  for (const Case& c : before) {
    EXPECT_LT(CompareListItems(c.first, c.second, c.key), 0) << c.first->cFileName << " " << c.key;
    EXPECT_GT(CompareListItems(c.second, c.first, c.key), 0) << c.first->cFileName << " " << c.key;
  }
  // An unknown key or a null record compares as equal instead of failing.
  EXPECT_EQ(CompareListItems(&big, &small, 999), 0);
  EXPECT_EQ(CompareListItems(nullptr, &small, kSortByName), 0);
}

// Names differing only in case stay separate entries, and the four are inserted in no sorted
// order. A name not found gives -1, which callers must tell apart from an image index.
TEST(FileDetailsTest, TypeCacheKeysAreByteWise) {
  TypeIconCache cache;
  cache.Insert("plain text document", 2);
  cache.Insert("Unknown type", 3);
  cache.Insert("unknown type", 4);
  cache.Insert("Application", 5);
  EXPECT_EQ(cache.Find("Unknown type"), 3);
  EXPECT_EQ(cache.Find("unknown type"), 4);
  EXPECT_EQ(cache.Find("plain text document"), 2);
  EXPECT_EQ(cache.Find("Application"), 5);
  EXPECT_EQ(cache.Find("Icon"), -1);
  EXPECT_EQ(cache.Size(), 4u);
  cache.Clear();
  EXPECT_EQ(cache.Find("Application"), -1);
}

TEST(FileDetailsTest, ListingAFolderByModeAndMask) {
  char dir[] = "/tmp/zkfilelistXXXXXX";
  // mkdtemp writes the final name into the buffer, so this has to be a writable array.
  ASSERT_TRUE(mkdtemp(dir));
  std::string folder = dir;
  mkdir((folder + "/sub").c_str(), 0755);
  for (const char* name : {"a.txt", "b.doc", "c.txt"}) std::ofstream(folder + "/" + name) << "x";

  std::vector<std::string> names;
  FindRecords records;
  // The parent entry is listed but not counted: two names come back and the result is 1.
  EXPECT_EQ(ListFolder(ListMode::kFoldersWithParent, folder, "", &names, &records), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"..", "sub"}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(IsParentEntry(*records[0]));
  names.clear();
  EXPECT_EQ(ListFolder(ListMode::kFolders, folder, "", &names, nullptr), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"sub"}));
  names.clear();
  EXPECT_EQ(ListFolder(ListMode::kFiles, folder + "/", "*.txt", &names, nullptr), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.txt"}));
  // With neither a name list nor a record list to fill, the call only tells whether something
  // matches, so it returns 1 although the folder has three files.
  EXPECT_EQ(ListFolder(ListMode::kFiles, folder, "", nullptr, nullptr), 1) << "a quick test stops at the first";
  EXPECT_EQ(ListFolder(ListMode::kFiles, folder, "*.png", nullptr, nullptr), 0);
  // A folder that cannot be read gives -1, distinct from the 0 for a folder where nothing matches.
  EXPECT_EQ(ListFolder(ListMode::kFiles, folder + "/missing", "", nullptr, nullptr), -1);

  names.clear();
  ListFolder(ListMode::kFoldersWithParent, "/", "", &names, nullptr);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0) << "no parent at a root";
  EXPECT_TRUE(IsRootFolder("D:\\"));
  EXPECT_TRUE(IsRootFolder("c:"));
  EXPECT_FALSE(IsRootFolder("D:\\x"));

  // Files and subfolder go first because rmdir removes only empty folders.
  for (const char* name : {"a.txt", "b.doc", "c.txt"}) unlink((folder + "/" + name).c_str());
  rmdir((folder + "/sub").c_str());
  rmdir(dir);
}

// Each Cyrillic letter is two bytes in UTF-8 and the euro sign three, but each is one UTF-16 unit.
// A conversion that copied byte by byte would fail in both directions.
TEST(FileDetailsTest, PathsCrossToTheEventsAsUtf16AndBack) {
  const std::string path = "/tmp/\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0/\xe2\x82\xac.txt";  // "папка", "€"
  const std::u16string wide = u"/tmp/\u043f\u0430\u043f\u043a\u0430/\u20ac.txt";
  EXPECT_EQ(Utf16FromUtf8(path), wide);
  EXPECT_EQ(Utf8FromUtf16(wide), path);
  EXPECT_EQ(Utf16FromUtf8(""), u"");
}
