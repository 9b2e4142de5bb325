// SIDs by authority, access-control lists in their Win32 layout, and the
// modes those lists give the files CreateFileA creates with them.
#include <windows.h>

#include "platform/winacl.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "security/FileModes.h"

namespace {

// A SID in parts: the last of the six authority bytes, then the sub-authorities in order. {5, {32,
// 544}} reads as S-1-5-32-544.
struct SidName {
  BYTE authority;
  std::vector<DWORD> subs;
};

// The caller owns the result and gives it back with FreeSid. name.subs may hold at most eight
// values, the size of the array they are copied into.
PSID MakeSid(const SidName& name) {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NULL_SID_AUTHORITY;
  authority.Value[5] = name.authority;
  DWORD s[8] = {};
  // Slots past the given ones stay zero and don't count, because the size goes along separately.
  // That keeps the real zero of kWorld, {1, {0}}, apart from the padding.
  for (size_t i = 0; i < name.subs.size(); ++i) s[i] = name.subs[i];
  PSID sid = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&authority, static_cast<BYTE>(name.subs.size()), s[0], s[1], s[2], s[3], s[4],
                                       s[5], s[6], s[7], &sid));
  return sid;
}

std::string SidText(PSID sid) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "<none>";
  std::string result = text;
  LocalFree(reinterpret_cast<HLOCAL>(reinterpret_cast<uintptr_t>(text)));
  return result;
}

const SidName kWorld = {1, {0}};
const SidName kAdmins = {5, {32, 544}};
const SidName kSystem = {5, {18}};
const SidName kUsers = {5, {32, 545}};
const SidName kPowerUsers = {5, {32, 547}};

struct Entry {
  SidName who;
  ACCESS_MASK mask;
  ACCESS_MODE mode;
};

// A list of the entries and the attributes that carry it.
class AccessList {
 public:
  // Builds in layers that point at each other: the entries borrow the SIDs, sd_ holds acl_, and
  // sa_ holds the address of sd_. The object therefore has to stay where it was built for as long
  // as its attributes are in use.
  explicit AccessList(const std::vector<Entry>& entries) {
    std::vector<EXPLICIT_ACCESS_A> access(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      sids_.push_back(MakeSid(entries[i].who));
      access[i] = {};
      access[i].grfAccessPermissions = entries[i].mask;
      access[i].grfAccessMode = entries[i].mode;
      access[i].grfInheritance = NO_INHERITANCE;
      access[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
      // With TRUSTEE_IS_SID the name field carries the SID pointer itself, not a string.
      access[i].Trustee.ptstrName = static_cast<LPSTR>(sids_.back());
    }
    // No entries must still give a list that is not null. The "empty list" case below depends on
    // it, because a null list does not count as one that is carried.
    EXPECT_EQ(SetEntriesInAclA(static_cast<ULONG>(access.size()), access.data(), nullptr, &acl_), ERROR_SUCCESS);
    EXPECT_TRUE(InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION));
    // TRUE marks the list as present and the last FALSE as not defaulted. The descriptor keeps the
    // pointer, not a copy, so acl_ is freed no earlier than the destructor.
    EXPECT_TRUE(SetSecurityDescriptorDacl(&sd_, TRUE, acl_, FALSE));
    sa_ = {sizeof sa_, &sd_, FALSE};
  }
  // Each allocation goes back the way it came: SIDs from AllocateAndInitializeSid to FreeSid, the
  // list from SetEntriesInAclA to LocalFree.
  ~AccessList() {
    for (PSID sid : sids_) FreeSid(sid);
    LocalFree(reinterpret_cast<HLOCAL>(reinterpret_cast<uintptr_t>(acl_)));
  }
  const ACL* Acl() const { return acl_; }
  SECURITY_ATTRIBUTES* Attributes() { return &sa_; }

 private:
  std::vector<PSID> sids_;
  PACL acl_ = nullptr;
  SECURITY_DESCRIPTOR sd_;
  SECURITY_ATTRIBUTES sa_;
};

// The five entries an ini file is created with.
const std::vector<Entry> kIniEntries = {
    {kWorld, 0x12019F, SET_ACCESS},  {kAdmins, 0x1F03FF, SET_ACCESS},     {kSystem, 0x1F03FF, SET_ACCESS},
    {kUsers, 0x12019F, SET_ACCESS},  {kPowerUsers, 0x1F03FF, SET_ACCESS},
};

TEST(AccessListTest, SidsByAuthority) {
  const struct {
    SidName name;
    const char* text;
  } cases[] = {
      {kWorld, "S-1-1-0"},       {kAdmins, "S-1-5-32-544"}, {kSystem, "S-1-5-18"},
      {kUsers, "S-1-5-32-545"},  {kPowerUsers, "S-1-5-32-547"},
  };
  for (const auto& c : cases) {
    PSID sid = MakeSid(c.name);
    EXPECT_EQ(SidText(sid), c.text);
    // A SID is 8 bytes of revision, count and authority, then 4 for each sub-authority: 12 for
    // kWorld, 16 for kAdmins.
    EXPECT_EQ(GetLengthSid(sid), 8 + 4 * c.name.subs.size());
    // FreeSid answers null when it succeeds.
    EXPECT_EQ(FreeSid(sid), nullptr);
  }
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID sid = nullptr;
  // One to eight sub-authorities are allowed, so 0 and 9 lie just outside either end.
  EXPECT_FALSE(AllocateAndInitializeSid(&world, 0, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  EXPECT_FALSE(AllocateAndInitializeSid(&world, 9, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The allowing entry is passed first and the denying one second; the list must hold them the other
// way round, because access checks walk it in order and an earlier allow would win.
TEST(AccessListTest, EntriesInTheirLayoutDenialsFirst) {
  AccessList list({{kUsers, 0x12019F, SET_ACCESS}, {kWorld, FILE_WRITE_DATA, DENY_ACCESS}});
  const ACL* acl = list.Acl();
  ASSERT_NE(acl, nullptr);
  EXPECT_EQ(acl->AclRevision, ACL_REVISION);
  EXPECT_EQ(acl->AceCount, 2);
  // The list header takes 8 bytes. Each entry has 8 bytes of header and mask before its SID: 20
  // for S-1-1-0 and 24 for S-1-5-32-545, 52 in total.
  EXPECT_EQ(acl->AclSize, 8 + (8 + 12) + (8 + 16));
  const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
  // Allowing and denying entries share one layout, so the same struct reads both and AceType tells
  // them apart.
  const ACCESS_ALLOWED_ACE* first = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(bytes + 8);
  EXPECT_EQ(first->Header.AceType, ACCESS_DENIED_ACE_TYPE);
  EXPECT_EQ(first->Header.AceSize, 20);
  EXPECT_EQ(first->Mask, FILE_WRITE_DATA);
  // The SID lies inside the entry from SidStart on. The cast drops const because PSID is a plain
  // pointer, and nothing is written through it.
  EXPECT_EQ(SidText(const_cast<DWORD*>(&first->SidStart)), "S-1-1-0");
  // The second entry starts at 28, after the 8-byte list header and the 20 bytes of the first.
  const ACCESS_ALLOWED_ACE* second = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(bytes + 28);
  EXPECT_EQ(second->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(second->Mask, 0x12019Fu);
  EXPECT_EQ(SidText(const_cast<DWORD*>(&second->SidStart)), "S-1-5-32-545");
}

TEST(AccessListTest, RefusedEntries) {
  PSID world = MakeSid(kWorld);
  EXPLICIT_ACCESS_A entry = {};
  entry.grfAccessPermissions = GENERIC_READ;
  entry.grfAccessMode = SET_ACCESS;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.ptstrName = static_cast<LPSTR>(world);
  PACL acl = nullptr;
  // Each copy differs from an acceptable entry in one field, so a refusal can be laid to that
  // field alone.
  EXPLICIT_ACCESS_A byName = entry, revoking = entry, inheriting = entry;
  byName.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  revoking.grfAccessMode = REVOKE_ACCESS;
  inheriting.grfInheritance = 3;
  for (EXPLICIT_ACCESS_A* e : {&byName, &revoking, &inheriting})
    EXPECT_EQ(SetEntriesInAclA(1, e, nullptr, &acl), ERROR_INVALID_PARAMETER);
  // A refused call leaves no list behind, so there is nothing to free here.
  EXPECT_EQ(acl, nullptr);
  FreeSid(world);
}

TEST(AccessListTest, ModesOfLists) {
  const uid_t user = 12345;
  // User and group differ, so a mix-up of the two ids would show in the cases that name just one
  // of them.
  const gid_t group = 23456;
  // Authority 22 carries Unix ids: S-1-22-1-uid for a user, S-1-22-2-gid for a group.
  const SidName userSid = {22, {1, user}};
  const SidName groupSid = {22, {2, group}};
  // Rights become mode bits per class. FILE_APPEND_DATA alone is enough for the group's write bit,
  // giving 0060, while denying FILE_WRITE_DATA takes every write bit from GENERIC_ALL, giving
  // 0444. Administrators count for the owner when that is root, 0600, and for nobody when it is
  // another user, 0.
  const struct {
    const char* what;
    std::vector<Entry> entries;
    uid_t owner;
    mode_t mode;
  } cases[] = {
      // Never writable by others, never executable.
      {"ini entries, root", kIniEntries, 0, 0664},
      {"ini entries, a user", kIniEntries, user, 0664},
      {"everyone reads", {{kWorld, GENERIC_READ, SET_ACCESS}}, user, 0444},
      {"everyone all", {{kWorld, GENERIC_ALL, SET_ACCESS}}, user, 0664},
      {"the owner alone", {{userSid, FILE_READ_DATA | FILE_WRITE_DATA, SET_ACCESS}}, user, 0600},
      {"another user", {{{22, {1, user + 1}}, GENERIC_ALL, SET_ACCESS}}, user, 0},
      {"the file's group", {{groupSid, FILE_READ_DATA | FILE_APPEND_DATA, SET_ACCESS}}, user, 0060},
      {"denied write", {{kWorld, FILE_WRITE_DATA, DENY_ACCESS}, {kWorld, GENERIC_ALL, SET_ACCESS}}, user, 0444},
      {"administrators, a user", {{kAdmins, 0x1F03FF, SET_ACCESS}}, user, 0},
      {"administrators, root", {{kAdmins, 0x1F03FF, SET_ACCESS}}, 0, 0600},
      {"empty list", {}, user, 0},
  };
  for (const auto& c : cases) {
    AccessList list(c.entries);
    // This holds for the empty list too: it is carried and grants nothing, mode 0, unlike a
    // missing list.
    EXPECT_TRUE(zk::CarriesAccessList(list.Attributes())) << c.what;
    EXPECT_EQ(zk::ModeFromAccessList(list.Attributes(), c.owner, group), c.mode) << c.what;
  }
}

TEST(AccessListTest, DescriptorsWithoutAList) {
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
  EXPECT_FALSE(zk::CarriesAccessList(&sa));
  // A present null list means full access for all: not taken as a mode.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  // Equality, not a bit test: the call must set the present bit and neither the defaulted nor the
  // self-relative one.
  EXPECT_EQ(sd.Control, SE_DACL_PRESENT);
  EXPECT_FALSE(zk::CarriesAccessList(&sa));
  EXPECT_FALSE(zk::CarriesAccessList(nullptr));
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
}

// A descriptor in one block: the list at an offset from its start.
TEST(AccessListTest, SelfRelativeDescriptors) {
  AccessList list({{kWorld, GENERIC_READ, SET_ACCESS}});
  // One allocation holds the descriptor and, right behind it, a copy of the list.
  std::vector<BYTE> block(sizeof(SECURITY_DESCRIPTOR) + list.Acl()->AclSize);
  SECURITY_DESCRIPTOR* sd = reinterpret_cast<SECURITY_DESCRIPTOR*>(block.data());
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  sd->Control = SE_DACL_PRESENT | SE_SELF_RELATIVE;
  // In a self-relative descriptor this field holds a byte offset from the descriptor's start, here
  // just past the struct, and must not be followed as a pointer.
  sd->Dacl = reinterpret_cast<PACL>(uintptr_t(sizeof(SECURITY_DESCRIPTOR)));
  memcpy(block.data() + sizeof(SECURITY_DESCRIPTOR), list.Acl(), list.Acl()->AclSize);
  SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
  EXPECT_EQ(zk::ModeFromAccessList(&sa, 12345, 23456), 0444u);
  // The setter stores a pointer, which has no meaning in a self-relative descriptor, so it refuses
  // even a null list.
  EXPECT_FALSE(SetSecurityDescriptorDacl(sd, TRUE, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
  // Offset zero means no list, although the present bit is still set in Control.
  sd->Dacl = nullptr;
  EXPECT_FALSE(zk::CarriesAccessList(&sa));
}

TEST(AccessListTest, CreateFileGivesANewFileTheListsModeOnly) {
  TempFolder folder;
  AccessList list(kIniEntries);
  const std::string fresh = folder / "fresh.ini", old = folder / "old.ini";
  folder.Write("old.ini", "[a]\n");
  // 0600 differs from the 0664 of the list, so a list wrongly applied to an existing file would
  // show.
  ASSERT_EQ(chmod(old.c_str(), 0600), 0);
  for (const std::string& path : {fresh, old}) {
    // OPEN_ALWAYS creates fresh.ini and opens old.ini, so the same call covers both paths.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, list.Attributes(), OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
  }
  struct stat info;
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  // The mask drops the file type bits. The mode must match exactly: a umask of 022 applied to it
  // would leave 0644 and fail here.
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  ASSERT_EQ(stat(old.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // The contents show that opening with write access and a list did not truncate the file.
  EXPECT_EQ(folder.Read("old.ini"), "[a]\n");
  // CREATE_NEW still refuses a file that is there.
  EXPECT_EQ(CreateFileA(old.c_str(), GENERIC_WRITE, 0, list.Attributes(), CREATE_NEW, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

}  // namespace
