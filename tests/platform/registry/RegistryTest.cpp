// The registry: keys and values through the Reg* calls, their error codes,
// the store file in the Windows folder (replaced whole, refused when
// damaged) and changes made at once by threads and processes.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "registry/RegistryStore.h"

// Exercises the registry calls against a store file in a temporary folder, and the store's reader
// against bytes built by hand. The fixture points ZELK_WINDIR at its own folder before a key is
// touched, so the handles, the store file and forked children all work on that one place. Tests
// change keys through the Reg* calls, then look at the result through a second handle, through the
// raw file or through ReadStore. The last part assembles headers and records itself, so that a
// single rule can be broken while the size and checksum still fit.
std::string ZkWindowsFolder();

namespace {

std::string ZkWindowsFolderForTest() { return ZkWindowsFolder(); }

// Gives each test an empty Windows folder and closes the handles collected in open_ before the
// variable is unset. The folder is a member, so it outlives TearDown.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELK_WINDIR", windows_.Path().c_str(), 1); }
  void TearDown() override {
    for (HKEY k : open_) RegCloseKey(k);
    unsetenv("ZELK_WINDIR");
  }

  // Opens the key when it exists already; disposition tells which happened. The handle goes into
  // open_, so callers must not close it themselves. The check is EXPECT because gtest's ASSERT
  // macros cannot be used in a function that returns a value; after a failure the caller gets
  // whatever k holds.
  HKEY Create(HKEY base, const char* path, DWORD* disposition = nullptr) {
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyExA(base, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, disposition), ERROR_SUCCESS)
        << path;
    open_.push_back(k);
    return k;
  }
  std::string Store() const { return windows_.Read("zelkreg.dat"); }
  std::string StorePath() const { return windows_ / "zelkreg.dat"; }

  std::string QueryText(HKEY k, const char* name) {
    char buffer[256];
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
      return "<none>";
    return std::string(buffer, size);
  }

  TempFolder windows_;
  std::vector<HKEY> open_;
};

TEST_F(RegistryTest, KeysAndValuesWithNamesWithoutCase) {
  DWORD disposition = 0;
  HKEY zelk = Create(HKEY_CLASSES_ROOT, "Zelk.Application\\CLSID", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const char guid[] = "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}";
  // A null name sets the key's unnamed value, which is read back below under the name "". sizeof
  // counts the terminating zero, so 39 bytes are stored for 38 characters.
  ASSERT_EQ(RegSetValueExA(zelk, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(guid), sizeof guid),
            ERROR_SUCCESS);
  DWORD number = 0x12345678;
  ASSERT_EQ(RegSetValueExA(zelk, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);

  // The same path in other letter case must find the existing key, not make a second one.
  Create(HKEY_CLASSES_ROOT, "ZELK.APPLICATION\\clsid", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  HKEY again = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "zelk.application\\Clsid", 0, KEY_READ, &again), ERROR_SUCCESS);
  open_.push_back(again);
  EXPECT_EQ(QueryText(again, ""), std::string(guid, sizeof guid));
  DWORD type = 0, read = 0, size = sizeof read;
  ASSERT_EQ(RegQueryValueExA(again, "COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, 0x12345678u);
  EXPECT_EQ(size, 4u);

  // The roots are apart: the same path under HKEY_LOCAL_MACHINE is not there.
  HKEY other = 0;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Zelk.Application", 0, KEY_READ, &other), LSTATUS(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, EnumerationOrder) {
  HKEY base = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zelk");
  // The fourth name differs from the second only in case, so it opens that key and three subkeys
  // remain.
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA"}) Create(base, name);
  const char* keys[] = {"Alpha", "beta", "gamma"};  // by name, first spelling kept
  char name[16];
  for (DWORD i = 0; i < 3; ++i) {
    // The size goes in as the buffer's capacity and comes out as the name's length without its
    // zero, so it is set anew for each call.
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(base, i, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, keys[i]);
    EXPECT_EQ(size, strlen(keys[i]));
  }
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(base, 3, name, &size, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_NO_MORE_ITEMS));
  size = 5;  // "Alpha" needs 6 with its 0
  EXPECT_EQ(RegEnumKeyExA(base, 0, name, &size, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_MORE_DATA));

  // Values in the order first set; setting again keeps the place.
  for (const char* value : {"z", "a", "m", "Z"})
    RegSetValueExA(base, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 2);
  // "Z" names the value "z" already there: it replaces the data but neither the spelling nor the
  // place. Index 0 therefore has the name "z" and the data "Z".
  const char* values[] = {"z", "a", "m"};
  for (DWORD i = 0; i < 3; ++i) {
    char data[8];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    ASSERT_EQ(RegEnumValueA(base, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, values[i]);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(data, i == 0 ? "Z" : values[i]);
  }
  DWORD nameSize = sizeof name;
  EXPECT_EQ(RegEnumValueA(base, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_NO_MORE_ITEMS));
}

TEST_F(RegistryTest, ErrorCodes) {
  // Makes the missing keys on the way as well, so the next line only opens "CLSID\\{x}". That key
  // now has a subkey, which the refused deletion in the table depends on.
  HKEY base = Create(HKEY_CLASSES_ROOT, "CLSID\\{x}\\InprocServer32");
  HKEY parent = Create(HKEY_CLASSES_ROOT, "CLSID\\{x}");
  HKEY k = 0;
  BYTE data[4];
  DWORD size = sizeof data;
  const BYTE text[] = "0123456789";
  ASSERT_EQ(RegSetValueExA(base, "long", 0, REG_SZ, text, sizeof text), ERROR_SUCCESS);

  // The calls run while the table is being built, from the top down, and got keeps each result;
  // the loop afterwards only compares. A new row therefore sees the state the rows above it left.
  struct Case {
    const char* what;
    LSTATUS got;
    DWORD expected;
  } cases[] = {
      {"open a missing key", RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{y}", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND},
      {"query a missing value", RegQueryValueExA(base, "none", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND},
      {"delete a missing value", RegDeleteValueA(base, "none"), ERROR_FILE_NOT_FOUND},
      {"delete a missing key", RegDeleteKeyA(parent, "none"), ERROR_FILE_NOT_FOUND},
      {"delete a key with subkeys", RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{x}"), ERROR_ACCESS_DENIED},
      {"delete a root", RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED},
      {"a handle of no key", RegQueryValueExA(HKEY(12345), "long", nullptr, nullptr, nullptr, nullptr),
       ERROR_INVALID_HANDLE},
      {"close a handle of no key", RegCloseKey(HKEY(12345)), ERROR_INVALID_HANDLE},
      {"an empty name inside a path", RegCreateKeyA(HKEY_CLASSES_ROOT, "a\\\\b", &k), ERROR_BAD_PATHNAME},
      {"a leading backslash", RegCreateKeyA(HKEY_CLASSES_ROOT, "\\a", &k), ERROR_BAD_PATHNAME},
      {"a name of 256 characters", RegCreateKeyA(HKEY_CLASSES_ROOT, std::string(256, 'n').c_str(), &k),
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) EXPECT_EQ(DWORD(c.got), c.expected) << c.what;

  // Too small a buffer: ERROR_MORE_DATA and the size needed.
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExA(base, "long", nullptr, nullptr, data, &size), LSTATUS(ERROR_MORE_DATA));
  // The stored value is 11 bytes, ten digits and a zero, against a buffer of 4. The call reports
  // 11 so that the caller can come back with enough room.
  EXPECT_EQ(size, sizeof text);
  // A null buffer asks for the size alone.
  size = 0;
  EXPECT_EQ(RegQueryValueExA(base, "long", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);

  // A key deleted through another handle.
  HKEY leaf = Create(HKEY_CLASSES_ROOT, "CLSID\\{x}\\Leaf");
  ASSERT_EQ(RegDeleteKeyA(parent, "LEAF"), ERROR_SUCCESS);
  // The handle itself is still open, so the error names the deleted key and not an invalid handle.
  EXPECT_EQ(RegSetValueExA(leaf, "v", 0, REG_SZ, text, 2), LSTATUS(ERROR_KEY_DELETED));
  EXPECT_EQ(RegQueryValueExA(leaf, "v", nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_KEY_DELETED));

  HKEY closed = 0;
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID", &closed), ERROR_SUCCESS);
  // Unlike the handle of a deleted key above, a closed handle is no handle at all and gives
  // ERROR_INVALID_HANDLE.
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  EXPECT_EQ(RegEnumKeyExA(closed, 0, reinterpret_cast<char*>(data), &size, nullptr, nullptr, nullptr, nullptr),
            LSTATUS(ERROR_INVALID_HANDLE));
  // Closing a predefined root succeeds.
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);

  ASSERT_EQ(RegDeleteValueA(base, "LONG"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(base, "long", nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, TextWithoutItsZeroGetsOneWhenThereIsRoom) {
  HKEY k = Create(HKEY_CLASSES_ROOT, "Text");
  // Three bytes are stored, without the zero that REG_SZ text normally ends with.
  ASSERT_EQ(RegSetValueExA(k, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  char buffer[8];
  // Filled with a letter so that a zero after "abc" can only come from the query. The reported
  // size stays 3: the added zero is not counted.
  memset(buffer, 'x', sizeof buffer);
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(k, "bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buffer, "abc");
}

TEST_F(RegistryTest, TheStoreIsReplacedWholeByRename) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Ole");
  ASSERT_EQ(RegSetValueExA(k, "EnableDCOM", 0, REG_SZ, reinterpret_cast<const BYTE*>("Y"), 2), ERROR_SUCCESS);
  struct stat before, after;
  ASSERT_EQ(stat(StorePath().c_str(), &before), 0);
  ASSERT_EQ(RegSetValueExA(k, "EnableDCOM", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2), ERROR_SUCCESS);
  ASSERT_EQ(stat(StorePath().c_str(), &after), 0);
  // A file written beside the old one and renamed over it has another inode, since both exist at
  // the same moment. Writing in place would keep the number, and a reader could then meet a
  // half-written store.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(Store().compare(0, 8, "ZKREG\r\n\x1a"), 0);
  EXPECT_EQ(windows_.Read("zelkreg.dat.new"), "");
  // The handle opened before the replacement must see the new data too. The length 2 includes the
  // terminating zero.
  EXPECT_EQ(QueryText(k, "EnableDCOM"), std::string("N", 2));

  // What the file holds is what a reader of the store finds.
  auto store = zk::registry::ReadStore(reinterpret_cast<const uint8_t*>(Store().data()), Store().size());
  ASSERT_NE(store, nullptr);
  // The roots are ordinary subkeys of the nameless top key, and lookup ignores case at each level.
  // The pointer leads into the tree that store holds, so store has to stay alive while it is used.
  zk::registry::Key* ole = store->FindSubkey("hkey_local_machine")->FindSubkey("software")->FindSubkey("microsoft");
  ASSERT_NE(ole, nullptr);
  EXPECT_EQ(ole->FindSubkey("OLE")->FindValue("enabledcom")->data, std::string("N", 2));
}

TEST_F(RegistryTest, ADamagedStoreIsRefusedAndKept) {
  // This handle is opened while the store is still whole. It is used again on each damaged version
  // below, to show that an open handle does not hide the damage.
  HKEY k = Create(HKEY_CLASSES_ROOT, "Zelk.Application");
  ASSERT_EQ(RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("Zelk"), 5), ERROR_SUCCESS);
  const std::string good = Store();
  std::string flipped = good;
  // Changes one bit near the end and leaves the length alone, so the size check cannot be what
  // catches it.
  flipped[flipped.size() - 3] ^= 0x20;
  const std::string damaged[] = {
      flipped,                          // checksum no longer matches
      good.substr(0, good.size() - 1),  // cut short
      good + "x",                       // bytes after the body
      "REGEDIT4\r\n",                   // not a store
      std::string(),                    // empty file
  };
  for (const std::string& bytes : damaged) {
    windows_.Write("zelkreg.dat", bytes);
    HKEY h = 0;
    DWORD size = 0;
    EXPECT_EQ(DWORD(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Zelk.Application", 0, KEY_READ, &h)), ERROR_BADDB);
    // Reading, setting, creating and deleting must all fail alike. A change that took an
    // unreadable store for an empty one would write a new file over it and lose the old keys.
    EXPECT_EQ(DWORD(RegQueryValueExA(k, "", nullptr, nullptr, nullptr, &size)), ERROR_BADDB);
    EXPECT_EQ(DWORD(RegSetValueExA(k, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2)), ERROR_BADDB);
    EXPECT_EQ(DWORD(RegCreateKeyA(HKEY_CLASSES_ROOT, "New", &h)), ERROR_BADDB);
    EXPECT_EQ(DWORD(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Zelk.Application")), ERROR_BADDB);
    EXPECT_EQ(Store(), bytes) << "a damaged store is never replaced";
  }
}

// Each change reads, changes and replaces the whole store under the lock:
// without it, changes made at once would overwrite each other. Half of the
// writers are threads of this process, half other processes.
TEST_F(RegistryTest, ChangesMadeAtOnceAreAllKept) {
  // Opened before the forks, so the children inherit both the handle and ZELK_WINDIR and write to
  // the same store.
  HKEY k = Create(HKEY_CLASSES_ROOT, "Shared");
  const int kWriters = 6, kEach = 15;
  // Each writer uses names and numbers of its own: writer 1 at step 14 sets "v1_14" to 114. No two
  // writers touch the same value, so a missing one means that a change was overwritten. Results
  // are not checked here; the count at the end shows a failed call as well.
  auto write = [k](int writer) {
    for (int i = 0; i < kEach; ++i) {
      std::string name = "v" + std::to_string(writer) + "_" + std::to_string(i);
      DWORD value = DWORD(writer * 100 + i);
      RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
    }
  };
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters / 2; ++w) {
    // All children are forked before the first thread starts. A fork copies only the calling
    // thread, so a lock held by another thread at that moment would stay locked in the child for
    // good.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      write(w);
      // Leaves without the fixture's teardown and the destructors, which belong to the parent and
      // its folder.
      _exit(0);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int w = kWriters / 2; w < kWriters; ++w) threads.emplace_back(write, w);
  for (std::thread& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DWORD count = 0;
  char name[32];
  DWORD size = sizeof name;
  // The loop stops at the first index without a value, so count ends as the number of values. The
  // size is reset each round because the call overwrites it with the length of the name.
  while (RegEnumValueA(k, count, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    ++count;
    size = sizeof name;
  }
  // 6 writers with 15 values each must leave 90.
  EXPECT_EQ(count, DWORD(kWriters * kEach));
  DWORD value = 0;
  size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(k, "v1_14", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 114u);
}

// HKEY_CURRENT_USER is kept in the user's own store, apart from the
// machine's: in the Windows folder when ZELK_WINDIR names one, else below
// XDG_CONFIG_HOME, else below HOME/.config.
TEST(RegistryUserStore, CurrentUserLivesInTheUsersOwnStore) {
  // Works without the fixture, since the cases set and clear ZELK_WINDIR themselves.
  TempFolder home;
  const std::string uid = std::to_string(geteuid());
  // The rows go from the strongest setting to the weakest. The first also names a configuration
  // folder, which shows that ZELK_WINDIR wins; the last leaves only HOME.
  struct Case {
    const char* windows;  // ZELK_WINDIR, relative to the folder
    const char* config;   // XDG_CONFIG_HOME, relative to the folder
    std::string store;    // where the value must be, relative to it
    mode_t folderMode;    // of the store's folder, made by the first change
  };
  // The Windows folder is shared with the machine's store; a folder of the
  // user's own configuration is the user's alone.
  const Case cases[] = {
      {"windows", "config", "windows/zelkreg-" + uid + ".dat", 0755},
      {nullptr, "config", "config/zelk/zelkreg.dat", 0700},
      {nullptr, nullptr, ".config/zelk/zelkreg.dat", 0700},
  };
  const char* savedHome = getenv("HOME");
  // Copied before HOME is changed, because setenv may invalidate the text getenv returned.
  // Afterwards savedHome serves only to tell whether HOME was set at all.
  const std::string homeBefore = savedHome ? savedHome : "";
  setenv("HOME", home.Path().c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    if (c.windows)
      setenv("ZELK_WINDIR", (home / c.windows).c_str(), 1);
    else
      unsetenv("ZELK_WINDIR");
    if (c.config)
      setenv("XDG_CONFIG_HOME", (home / c.config).c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(zk::registry::UserStorePath(), home / c.store);
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zelk", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const char text[] = "mine";
    ASSERT_EQ(RegSetValueExA(k, "Owner", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(k);
    // Names lie in the file as plain text, so searching the raw bytes is enough to see which store
    // took the value.
    EXPECT_NE(home.Read(c.store).find("Owner"), std::string::npos);
    struct stat info;
    ASSERT_EQ(stat((home / c.store).c_str(), &info), 0);
    // The file is readable by its owner alone in each case, also where the folder around it has
    // mode 0755.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string folder = (home / c.store).substr(0, (home / c.store).rfind('/'));
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.folderMode);
    // The machine's store has none of it.
    EXPECT_EQ(ReadFile(ZkWindowsFolderForTest() + "/zelkreg.dat").find("Owner"), std::string::npos);
    unlink((home / c.store).c_str());
  }
  unsetenv("ZELK_WINDIR");
  unsetenv("XDG_CONFIG_HOME");
  if (savedHome)
    setenv("HOME", homeBefore.c_str(), 1);
  else
    unsetenv("HOME");
}

// HKEY_USERS shows the user's keys as ".DEFAULT" and as the user's SID, and
// nothing else can be made there.
TEST_F(RegistryTest, UsersHoldTheCurrentUserUnderTwoNames) {
  HKEY mine = Create(HKEY_CURRENT_USER, "Software\\Zelk");
  DWORD number = 7;
  ASSERT_EQ(RegSetValueExA(mine, "Seven", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  // Root's SID text is fixed here as a literal; for another user it is taken from UserSidText, and
  // the enumeration below has to show the same text.
  const std::string sid = geteuid() == 0 ? "S-1-5-18" : zk::registry::UserSidText();
  EXPECT_EQ(zk::registry::UserSidText(), sid);
  char name[64];
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LSTATUS status = RegEnumKeyExA(HKEY_USERS, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
      // 259 is ERROR_NO_MORE_ITEMS. The loop leaves on any failure, so this check is what proves
      // that it reached the end.
      EXPECT_EQ(status, 259);
      break;
    }
    names.emplace_back(name, size);
  }
  EXPECT_EQ(names, (std::vector<std::string>{".DEFAULT", sid}));
  // The lower-case spelling shows that these two names ignore case like ordinary keys. Both must
  // lead to the value that was set through HKEY_CURRENT_USER.
  for (const std::string& user : {std::string(".default"), sid}) {
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, (user + "\\software\\zelk").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS) << user;
    DWORD read = 0, size = sizeof read;
    EXPECT_EQ(RegQueryValueExA(k, "Seven", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(read, 7u);
    RegCloseKey(k);
  }
  // Made through HKEY_USERS, found through HKEY_CURRENT_USER.
  Create(HKEY_USERS, (sid + "\\Software\\Zelk\\Made").c_str());
  HKEY made = 0;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zelk\\Made", 0, KEY_READ, &made), ERROR_SUCCESS);
  RegCloseKey(made);
  HKEY other = 0;
  // Making a key for another SID is refused as forbidden, while opening the same name merely finds
  // nothing.
  EXPECT_EQ(RegCreateKeyExA(HKEY_USERS, "S-1-5-21-1-2-3-1000", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
            LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "S-1-5-21-1-2-3-1000", 0, KEY_READ, &other), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegDeleteKeyA(HKEY_USERS, ".DEFAULT"), LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegSetValueExA(HKEY_USERS, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
            LSTATUS(ERROR_ACCESS_DENIED));
  // The machine's store holds none of it.
  EXPECT_EQ(Store().find("Seven"), std::string::npos);
}

// HKEY_LOCAL_MACHINE is the machine's: another user reads it and changes
// nothing in it (error 5), while root does.
TEST_F(RegistryTest, OnlyRootChangesTheLocalMachine) {
  // The child below gives up root's ids for good, which only a process started as root can do.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zelk");
  DWORD number = 3;
  ASSERT_EQ(RegSetValueExA(k, "Three", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  // The other user must be able to enter the folder and read the store; otherwise the reads below
  // would fail because of the folder and not because of the registry's own rules.
  ASSERT_EQ(chmod(windows_.Path().c_str(), 0755), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group. All three ids are set, so there is no way back to root in this child.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    // Expectations that fail in the child would not reach the parent's test result, so each check
    // owns one bit of the exit code. A code of 12, for example, is 4 + 8: both setting a value and
    // opening with KEY_ALL_ACCESS gave something other than ERROR_ACCESS_DENIED. The bits add up
    // to 127 at most, which fits an exit status.
    int failed = 0;
    HKEY read = 0, other = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zelk", 0, KEY_READ, &read) != ERROR_SUCCESS) failed |= 1;
    DWORD value = 0, size = sizeof value;
    if (RegQueryValueExA(read, "Three", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        value != 3)
      failed |= 2;
    if (RegSetValueExA(read, "Four", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != ERROR_ACCESS_DENIED)
      failed |= 4;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zelk", 0, KEY_ALL_ACCESS, &other) != ERROR_ACCESS_DENIED)
      failed |= 8;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zelk\\New", 0, nullptr, 0, KEY_READ, nullptr, &other,
                        nullptr) != ERROR_ACCESS_DENIED)
      failed |= 16;
    if (RegDeleteValueA(read, "Three") != ERROR_ACCESS_DENIED) failed |= 32;
    if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zelk") != ERROR_ACCESS_DENIED) failed |= 64;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  DWORD value = 0, size = sizeof value;
  // Root looks again through its own handle: the deletion must have left "Three", and the refused
  // set must have left no "Four".
  EXPECT_EQ(RegQueryValueExA(k, "Three", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(k, "Four", nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
}

// The reader's checks on bodies with a correct header.
std::string WithHeader(const std::string& body) {
  // The checksum is the 32-bit FNV-1a form: each byte is xored in, then the sum is multiplied,
  // wrapping at 32 bits. The bytes are taken as unsigned, since a negative char would be
  // sign-extended and change the upper bits.
  uint32_t h = 2166136261u;
  for (unsigned char c : body) h = (h ^ c) * 16777619u;
  std::string out("ZKREG\r\n\x1a", 8);
  // Version 1, body length and checksum follow the 8-byte mark, each as four bytes with the lowest
  // first, which makes a header of 20 bytes. A length of 300 becomes 2C 01 00 00.
  for (uint32_t v : {1u, uint32_t(body.size()), h})
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out + body;
}

// Lowest byte first, so 300 gives 2C 01. Only the low 16 bits survive; longer names cannot be
// expressed.
std::string U16(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// A key is its name length, name, value count, values, subkey count and subkeys. The counts are
// passed apart from the bytes and not checked against them, so a case can claim more records than
// it holds.
std::string KeyRecord(const std::string& name, const std::string& values, uint32_t valueCount,
                      const std::string& subkeys, uint32_t subkeyCount) {
  return U16(uint32_t(name.size())) + name + U32(valueCount) + values + U32(subkeyCount) + subkeys;
}
// Length and name come first, then the type, the data length and the data. Here the lengths always
// fit; the case with a wrong data length spells its record out by hand.
std::string ValueRecord(const std::string& name, const std::string& data) {
  return U16(uint32_t(name.size())) + name + U32(REG_SZ) + U32(uint32_t(data.size())) + data;
}
std::string Leaf(const std::string& name) { return KeyRecord(name, "", 0, "", 0); }
// The top record has an empty name, and its subkeys are the HKEY_ roots.
std::string Root(const std::string& subkeys, uint32_t count) { return KeyRecord("", "", 0, subkeys, count); }

TEST(RegistryStore, ReaderChecks) {
  const std::string hkcr = "HKEY_CLASSES_ROOT";
  // WithHeader computes length and checksum over the finished body, so a refused row is refused
  // for its content. The duplicate and order rows depend on comparing without case: "a" and "A"
  // count as the same name.
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"the roots alone", WithHeader(Root(Leaf(hkcr), 1)), true},
      {"a key with a value",
       WithHeader(Root(KeyRecord(hkcr, "", 0, KeyRecord("a", ValueRecord("v", "x"), 1, "", 0), 1), 1)), true},
      {"no roots at all", WithHeader(Root("", 0)), true},
      {"an unknown root", WithHeader(Root(Leaf("HKEY_ELSEWHERE"), 1)), false},
      {"a name twice, without case", WithHeader(Root(KeyRecord(hkcr, "", 0, Leaf("a") + Leaf("A"), 2), 1)), false},
      {"subkeys out of order", WithHeader(Root(KeyRecord(hkcr, "", 0, Leaf("b") + Leaf("a"), 2), 1)), false},
      {"a value name twice",
       WithHeader(Root(KeyRecord(hkcr, ValueRecord("v", "") + ValueRecord("V", ""), 2, "", 0), 1)), false},
      {"an empty key name", WithHeader(Root(KeyRecord(hkcr, "", 0, Leaf(""), 1), 1)), false},
      {"a backslash in a key name", WithHeader(Root(KeyRecord(hkcr, "", 0, Leaf("a\\b"), 1), 1)), false},
      {"a count beyond the bytes", WithHeader(Root(Leaf(hkcr), 1000000)), false},
      {"a data length beyond the bytes",
       WithHeader(Root(KeyRecord(hkcr, U16(1) + "v" + U32(REG_SZ) + U32(99) + "x", 1, "", 0), 1)), false},
      {"a named root", WithHeader(KeyRecord("root", "", 0, "", 0)), false},
      {"bytes after the root", WithHeader(Root(Leaf(hkcr), 1) + "z"), false},
  };
  for (const Case& c : cases) {
    auto store = zk::registry::ReadStore(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(store != nullptr, c.accepted) << c.what;
  }

  // Nesting is bounded.
  std::string deep = Leaf("k");
  // Starting from one key, this wraps it kMaxDepth + 1 times, which gives kMaxDepth + 2 nested
  // keys below the root key. The names and counts are all valid, so only the depth can be the
  // reason for refusal.
  for (int i = 0; i < zk::registry::kMaxDepth + 1; ++i) deep = KeyRecord("k", "", 0, deep, 1);
  std::string bytes = WithHeader(Root(KeyRecord(hkcr, "", 0, deep, 1), 1));
  EXPECT_EQ(zk::registry::ReadStore(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);

  // A version this layer does not know.
  std::string later = WithHeader(Root(Leaf(hkcr), 1));
  // Byte 8, right after the mark, is the lowest byte of the version. The checksum covers the body
  // alone and still matches, so the version is the only thing wrong.
  later[8] = 2;
  EXPECT_EQ(zk::registry::ReadStore(reinterpret_cast<const uint8_t*>(later.data()), later.size()), nullptr);
}

}  // namespace
