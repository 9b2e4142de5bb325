// Storage: storage files with streams and substorages, transactions, the
// temporary file of a delete-on-release storage, damaged files, and stream
// objects over storage elements and global memory blocks.
#include <windows.h>

#include "platform/wincomole.h"
#include "platform/winglobal.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "com/storage/StorageTree.h"

namespace {

// No two bytes of the id are the same, so a swapped or shifted field would show when it is
// compared after being stored.
const CLSID kClass = {0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};
// The mode serves for files as well as elements. STGM_CREATE lets a create call replace what
// already has the name, and the tests for existing names leave it out.
const DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// What the document container window creates its storage with.
const DWORD kContainerMode = 0x04011012;

// Each char becomes one UTF-16 unit without decoding, which is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A folder that cannot be opened gives an empty list. The order is whatever readdir delivers, so
// callers compare only the count or emptiness.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr)
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  if (dir) closedir(dir);
  return names;
}

// Reading starts from the beginning wherever the stream stood and leaves it at the end, which some
// callers rely on for their next write. The 7-byte chunk makes longer texts take several reads. At
// the end Read still answers S_OK, so the loop also has to stop on a count of 0.
std::string ReadAll(IStream* stream) {
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::string text;
  char chunk[7];
  ULONG got = 0;
  while (stream->Read(chunk, sizeof chunk, &got) == S_OK && got) text.append(chunk, got);
  return text;
}

// Creates or replaces the stream and releases it again, so later calls find the element closed. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void WriteText(IStorage* storage, const char16_t* name, const std::string& text) {
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(name, kCreate, 0, 0, &stream), S_OK);
  ULONG written = 0;
  EXPECT_EQ(stream->Write(text.data(), ULONG(text.size()), &written), S_OK);
  EXPECT_EQ(written, text.size());
  stream->Release();
}

// The marker keeps a stream that cannot be opened apart from one that is there but empty, which
// reads as "".
std::string ReadText(IStorage* storage, const char16_t* name) {
  IStream* stream = nullptr;
  if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK) return "<none>";
  std::string text = ReadAll(stream);
  stream->Release();
  return text;
}

// TMPDIR points at a folder of the test's own, so storages made without a name put their files
// there and FilesIn can count them.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TMPDIR", temp_.Path().c_str(), 1); }
  void TearDown() override { unsetenv("TMPDIR"); }
  std::u16string PathOf(const char* name) const { return Wide(temp_ / name); }
  TempFolder temp_;
};

// One file is written, released and opened again for reading. The second half therefore checks
// what reached the disk: contents, order, class and state bits, and then that every change is
// refused.
TEST_F(StorageTest, StreamsAndSubstoragesRoundTrip) {
  const std::u16string path = PathOf("doc.stg");
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, &root), S_OK);
  WriteText(root, u"Contents", "hello, storage");
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once.
  WriteText(root, u"alpha", std::string("\0\1\2", 3));
  IStorage* sub = nullptr;
  ASSERT_EQ(root->CreateStorage(u"Sub", kCreate, 0, 0, &sub), S_OK);
  WriteText(sub, u"Inner", "inside");
  EXPECT_EQ(sub->SetClass(kClass), S_OK);
  // The second argument is a mask: only the low four bits are written, and they become 0x5.
  EXPECT_EQ(sub->SetStateBits(0x5, 0xF), S_OK);
  sub->Release();
  // The name exists already in another case, yet the null out pointer is what gets reported.
  EXPECT_EQ(root->CreateStream(u"contents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, nullptr),
            STG_E_INVALIDPOINTER);
  IStream* again = nullptr;
  EXPECT_EQ(root->CreateStream(u"CONTENTS", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &again),
            STG_E_FILEALREADYEXISTS);  // names without case
  root->Release();

  IStorage* read = nullptr;
  // Without STGM_CREATE an existing file is not replaced, so the contents written above are still
  // there to open.
  EXPECT_EQ(StgCreateDocfile(path.c_str(), STGM_READWRITE, 0, &read), STG_E_FILEALREADYEXISTS);
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &read), S_OK);
  EXPECT_EQ(ReadText(read, u"Contents"), "hello, storage");
  EXPECT_EQ(ReadText(read, u"ALPHA"), std::string("\0\1\2", 3));
  EXPECT_EQ(ReadText(read, u"Sub"), "<none>");  // a storage is no stream

  IEnumSTATSTG* elements = nullptr;
  ASSERT_EQ(read->EnumElements(0, nullptr, 0, &elements), S_OK);
  STATSTG stat[4];
  ULONG fetched = 0;
  // Four are asked for and three exist, so the answer is S_FALSE with the three delivered. The
  // count is asserted because the code below reads stat[0] to stat[2].
  EXPECT_EQ(elements->Next(4, stat, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  // Elements come in the order of their names without case, not in the order they were made. By
  // plain character codes "Contents" would come before "alpha".
  const char16_t* names[] = {u"alpha", u"Contents", u"Sub"};
  const DWORD types[] = {STGTY_STREAM, STGTY_STREAM, STGTY_STORAGE};
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(std::u16string(stat[i].pwcsName), names[i]);
    EXPECT_EQ(stat[i].type, types[i]);
    // The enumerator hands each name to the caller, who frees it with the task allocator.
    CoTaskMemFree(stat[i].pwcsName);
  }
  EXPECT_EQ(stat[1].cbSize.QuadPart, 14u);
  EXPECT_TRUE(stat[2].clsid == kClass);
  // The cursor: a clone starts where its original stands and moves alone.
  auto nextName = [](IEnumSTATSTG* e) {
    // Any answer other than exactly one element counts as the end, so the checks below can compare
    // plain names.
    STATSTG one;
    ULONG got = 0;
    if (e->Next(1, &one, &got) != S_OK || got != 1) return std::u16string(u"<end>");
    std::u16string name = one.pwcsName;
    CoTaskMemFree(one.pwcsName);
    return name;
  };
  EXPECT_EQ(elements->Reset(), S_OK);
  // This steps over "alpha", so both the original and the clone made next stand at "Contents".
  EXPECT_EQ(elements->Skip(1), S_OK);
  IEnumSTATSTG* clone = nullptr;
  ASSERT_EQ(elements->Clone(&clone), S_OK);
  // Only two elements are left, so skipping five answers S_FALSE and stops at the end. The clone
  // keeps its own place.
  EXPECT_EQ(elements->Skip(5), S_FALSE);
  EXPECT_EQ(nextName(elements), u"<end>");
  EXPECT_EQ(nextName(clone), u"Contents");
  EXPECT_EQ(nextName(clone), u"Sub");
  clone->Release();
  EXPECT_EQ(elements->Reset(), S_OK);
  EXPECT_EQ(nextName(elements), u"alpha");
  EXPECT_EQ(elements->Clone(nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(elements->Next(1, nullptr, nullptr), STG_E_INVALIDPOINTER);
  elements->Release();

  // Opening finds the name without case too.
  ASSERT_EQ(read->OpenStorage(u"sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub), S_OK);
  EXPECT_EQ(ReadText(sub, u"Inner"), "inside");
  STATSTG subStat;
  // With STATFLAG_NONAME no name is allocated, so there is nothing to free afterwards.
  ASSERT_EQ(sub->Stat(&subStat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(subStat.pwcsName, nullptr);
  EXPECT_EQ(subStat.grfStateBits, 0x5u);
  sub->Release();

  // Opened for reading: nothing changes it.
  IStream* stream = nullptr;
  EXPECT_EQ(read->CreateStream(u"New", kCreate, 0, 0, &stream), STG_E_ACCESSDENIED);
  // An element cannot be opened with more access than the storage it is opened from.
  EXPECT_EQ(read->OpenStream(u"Contents", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stream),
            STG_E_ACCESSDENIED);
  ASSERT_EQ(read->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
  EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  stream->Release();
  EXPECT_EQ(read->DestroyElement(u"Contents"), STG_E_ACCESSDENIED);
  read->Release();
}

// The table settles which names can be created. The calls after it work on the streams the table
// left behind.
TEST_F(StorageTest, ElementNamesAndMissingElements) {
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(PathOf("names.stg").c_str(), kCreate, 0, &root), S_OK);
  // The limit is 31 UTF-16 units, so the name of 32 is refused. A control character in front is
  // allowed. That literal is written in two parts because the C of CompObj is a hex digit and
  // would otherwise be read as part of the escape.
  struct Case {
    const char16_t* name;
    HRESULT create;
  } cases[] = {
      {u"Plain", S_OK},
      {u"\x01" u"CompObj", S_OK},
      {u"a/b", STG_E_INVALIDNAME},
      {u"a\\b", STG_E_INVALIDNAME},
      {u"a:b", STG_E_INVALIDNAME},
      {u"a!b", STG_E_INVALIDNAME},
      {u"", STG_E_INVALIDNAME},
      {u"0123456789012345678901234567890", S_OK},    // 31 units
      {u"01234567890123456789012345678901", STG_E_INVALIDNAME},
      {nullptr, STG_E_INVALIDNAME},
  };
  for (const Case& c : cases) {
    // The pointer is null again for each name, so only a stream that was really created is
    // released.
    IStream* stream = nullptr;
    EXPECT_EQ(root->CreateStream(c.name, kCreate, 0, 0, &stream), c.create);
    if (stream) stream->Release();
  }
  IStream* stream = nullptr;
  IStorage* sub = nullptr;
  EXPECT_EQ(root->OpenStream(u"Missing", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), STG_E_FILENOTFOUND);
  // "Plain" exists but is a stream, and opening it as a storage reports it as not found.
  EXPECT_EQ(root->OpenStorage(u"Plain", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub),
            STG_E_FILENOTFOUND);
  EXPECT_EQ(root->DestroyElement(u"Missing"), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->RenameElement(u"Plain", u"Other"), S_OK);
  // The new name belongs to a stream made by the table above, and a rename does not replace it.
  EXPECT_EQ(root->RenameElement(u"Other", u"0123456789012345678901234567890"), STG_E_ACCESSDENIED);
  EXPECT_EQ(ReadText(root, u"Plain"), "<none>");
  EXPECT_EQ(ReadText(root, u"Other"), "");
  EXPECT_EQ(root->DestroyElement(u"other"), S_OK);
  EXPECT_EQ(ReadText(root, u"Other"), "<none>");
  root->Release();
}

// Changes in transacted mode pass upwards one Commit at a time: from the substorage to the root,
// and from the root to the file. What has not passed a level is lost when that level is reverted
// or released.
TEST_F(StorageTest, TransactedCommitAndRevert) {
  const std::u16string path = PathOf("tx.stg");
  const DWORD transacted = kCreate | STGM_TRANSACTED;
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), transacted, 0, &root), S_OK);
  WriteText(root, u"Kept", "one");
  // This commit sets the state that the Revert below returns to: "Kept" stays and "Dropped" goes.
  EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  WriteText(root, u"Dropped", "two");
  EXPECT_EQ(root->Revert(), S_OK);
  EXPECT_EQ(ReadText(root, u"Dropped"), "<none>");
  EXPECT_EQ(ReadText(root, u"Kept"), "one");

  // A transacted substorage shows its changes to its parent only on Commit.
  IStorage* sub = nullptr;
  ASSERT_EQ(root->CreateStorage(u"Sub", transacted, 0, 0, &sub), S_OK);
  WriteText(sub, u"Inner", "three");
  IStorage* view = nullptr;
  ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &view), S_OK);
  // The second view is opened from the root, which has the empty substorage but not yet the stream
  // written into it.
  EXPECT_EQ(ReadText(view, u"Inner"), "<none>");
  view->Release();
  // The changes reach the root here, but not the file, since the root itself is not committed
  // again.
  EXPECT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
  sub->Release();
  ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &view), S_OK);
  EXPECT_EQ(ReadText(view, u"Inner"), "three");
  view->Release();
  WriteText(root, u"Uncommitted", "four");
  root->Release();  // a transacted root drops what was not committed

  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
  EXPECT_EQ(ReadText(root, u"Kept"), "one");
  EXPECT_EQ(ReadText(root, u"Uncommitted"), "<none>");
  // Committed into a root that was not committed afterwards.
  EXPECT_EQ(root->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &view),
            STG_E_FILENOTFOUND);
  root->Release();
}

TEST_F(StorageTest, TemporaryFileGoesWithTheLastReference) {
  IStorage* root = nullptr;
  // Without a name the storage gets a temporary file, and Stat below is how the test learns its
  // path.
  ASSERT_EQ(StgCreateDocfile(nullptr, kContainerMode, 0, &root), S_OK);
  STATSTG stat;
  ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  std::string name(stat.pwcsName, stat.pwcsName + std::char_traits<char16_t>::length(stat.pwcsName));
  CoTaskMemFree(stat.pwcsName);
  // Searching backwards from position 0 can match only at the start, so this checks that the path
  // lies in the test's folder.
  EXPECT_EQ(name.rfind(temp_.Path() + "/", 0), 0u) << name;
  EXPECT_EQ(stat.grfMode, kContainerMode);
  EXPECT_EQ(FilesIn(temp_.Path()).size(), 1u);

  WriteText(root, u"Contents", "state of the object");
  EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  // The added reference is given back at once. That Release is not the last one, so the file must
  // still exist.
  root->AddRef();
  root->Release();
  EXPECT_EQ(access(name.c_str(), F_OK), 0);
  root->Release();
  EXPECT_EQ(FilesIn(temp_.Path()), std::vector<std::string>());

  // One still open when the process ends cleanly goes too.
  int status = 0;
  // The parent has released its own storage by now, so the child has only the one it creates
  // itself.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    static IStorage* left = nullptr;  // still reachable at exit: no leak, just not released
    // exit runs the handlers registered for the end of the process, which _exit would skip. The
    // exit code reports whether the storage was created at all.
    exit(StgCreateDocfile(nullptr, kContainerMode, 0, &left) == S_OK ? 0 : 1);
  }
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The child must have succeeded first, or the empty folder below would only show that no file
  // was ever made.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FilesIn(temp_.Path()), std::vector<std::string>());
}

TEST_F(StorageTest, CopyAndMoveElements) {
  IStorage* from = nullptr;
  IStorage* to = nullptr;
  ASSERT_EQ(StgCreateDocfile(PathOf("from.stg").c_str(), kCreate, 0, &from), S_OK);
  ASSERT_EQ(StgCreateDocfile(PathOf("to.stg").c_str(), kCreate, 0, &to), S_OK);
  WriteText(from, u"One", "1");
  WriteText(from, u"Two", "2");
  IStorage* sub = nullptr;
  ASSERT_EQ(from->CreateStorage(u"Sub", kCreate, 0, 0, &sub), S_OK);
  WriteText(sub, u"Three", "3");
  sub->Release();
  from->SetClass(kClass);

  // The exclude list ends with a null pointer and its names match without case, so "two" keeps the
  // stream "Two" from being copied.
  OLECHAR two[] = u"two";
  OLECHAR* exclude[] = {two, nullptr};
  ASSERT_EQ(from->CopyTo(0, nullptr, exclude, to), S_OK);
  EXPECT_EQ(ReadText(to, u"One"), "1");
  EXPECT_EQ(ReadText(to, u"Two"), "<none>");
  ASSERT_EQ(to->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub), S_OK);
  // A substorage is copied with everything in it, and the class id set on the source goes along as
  // well.
  EXPECT_EQ(ReadText(sub, u"Three"), "3");
  sub->Release();
  STATSTG stat;
  ASSERT_EQ(to->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_TRUE(stat.clsid == kClass);

  // A move takes the element out of its source and can rename it on the way. A copy, as below,
  // leaves the source as it was.
  ASSERT_EQ(from->MoveElementTo(u"Two", to, u"Moved", STGMOVE_MOVE), S_OK);
  EXPECT_EQ(ReadText(from, u"Two"), "<none>");
  EXPECT_EQ(ReadText(to, u"Moved"), "2");
  ASSERT_EQ(from->MoveElementTo(u"One", to, u"Copied", STGMOVE_COPY), S_OK);
  EXPECT_EQ(ReadText(from, u"One"), "1");
  EXPECT_EQ(ReadText(to, u"Copied"), "1");
  EXPECT_EQ(from->MoveElementTo(u"Missing", to, u"X", STGMOVE_COPY), STG_E_FILENOTFOUND);
  from->Release();
  to->Release();
}

// The pieces of a storage file, to write damaged ones.
struct FileBuilder {
  // Holds the nodes only. File() puts the header in front of them each time it is called, so the
  // same body can be written with different headers.
  std::string body;
  void U8(uint8_t v) { body.push_back(char(v)); }
  // Numbers are stored with the low byte first: 0x1234 becomes 34 12.
  void U16(uint16_t v) { body.append({char(v & 0xFF), char(v >> 8)}); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) body.push_back(char(v >> (8 * i)));
  }
  // A node's fixed part up to its count.
  void Node(uint8_t type, const std::u16string& name, uint32_t count) {
    // The fixed part takes 27 bytes plus 2 for each unit of the name. For type 1 the count is the
    // number of child nodes that follow, for type 2 the number of content bytes. It is not
    // compared with what is appended later, so a test can write a count that does not fit.
    U8(type);
    U16(uint16_t(name.size()));
    for (char16_t c : name) U16(c);
    body.append(16, '\0');
    U32(0);
    U32(count);
  }
  std::string File(uint32_t version = 1) const {
    // This is the 32-bit FNV-1a hash, which relies on unsigned overflow wrapping around. The cast
    // to uint8_t keeps bytes above 0x7F from being sign-extended. Because it is worked out from
    // the body as it stands, a malformed body still gets a matching checksum.
    uint32_t hash = 2166136261u;
    for (char c : body) hash = (hash ^ uint8_t(c)) * 16777619u;
    FileBuilder header;
    // The length is given explicitly: 8 signature bytes, then three 32-bit numbers, make a header
    // of 20 bytes.
    header.body.assign("ZKSTG\r\n\x1a", 8);
    header.U32(version);
    header.U32(uint32_t(body.size()));
    header.U32(hash);
    return header.body + body;
  }
};

TEST_F(StorageTest, DamagedFilesAreRefused) {
  // A valid file to start from: a root with one stream "A" of 3 bytes.
  FileBuilder good;
  // The root takes 27 bytes, the stream node 29 and its contents 3, so the body has 59 bytes and
  // the file 79.
  good.Node(1, u"", 1);
  good.Node(2, u"A", 3);
  good.body += "xyz";
  // The undamaged file has to parse, or the refusals below would say nothing about the damage.
  ASSERT_NE(zk::com::ParseStorage(good.File()), nullptr);

  // Builds a file whose size and checksum are right, so it can be refused only for what its nodes
  // say. The lambdas passed in capture nothing and so convert to a plain function pointer.
  auto withBody = [](void (*build)(FileBuilder&)) {
    FileBuilder b;
    build(b);
    return b.File();
  };
  std::string flipped = good.File();
  // One bit of the contents changes after the checksum was taken, so size and nodes are still in
  // order and only the checksum is off.
  flipped.back() ^= 1;
  std::string deep;
  {
    FileBuilder b;
    // The loop includes its upper bound and so writes kMaxStorageDepth + 2 nodes: the unnamed root
    // and a chain of storages below it, each inside the one before.
    for (int i = 0; i <= zk::com::kMaxStorageDepth + 1; ++i) b.Node(1, i ? u"D" : u"", 1);
    deep = b.File();
  }
  // The first seven entries go wrong in the header or in the length and checksum it states. The
  // others have a matching header and break a rule of the nodes. The huge counts and lengths must
  // be held against the bytes that are left before anything is read or reserved for them.
  const std::string cases[] = {
      "",
      "not a storage at all",
      std::string("ZKSTG\r\n\x1a", 8),
      good.File().substr(0, good.File().size() - 1),         // cut short
      good.File() + "!",                                      // more than the header says
      flipped,                                                // checksum
      good.File(2),                                           // unknown version
      withBody([](FileBuilder& b) { b.Node(2, u"", 0); }),     // the root is a stream
      withBody([](FileBuilder& b) { b.Node(1, u"Root", 0); }), // the root has a name
      withBody([](FileBuilder& b) { b.Node(3, u"", 0); }),     // unknown type
      withBody([](FileBuilder& b) {                           // a name twice, without case
        b.Node(1, u"", 2);
        b.Node(2, u"a", 0);
        b.Node(2, u"A", 0);
      }),
      withBody([](FileBuilder& b) {                           // out of order
        b.Node(1, u"", 2);
        b.Node(2, u"b", 0);
        b.Node(2, u"a", 0);
      }),
      withBody([](FileBuilder& b) {                           // an invalid name
        b.Node(1, u"", 1);
        b.Node(2, u"a/b", 0);
      }),
      withBody([](FileBuilder& b) { b.Node(1, u"", 0xFFFFFFFFu); }),  // children beyond the bytes
      withBody([](FileBuilder& b) {                                  // a stream beyond the bytes
        b.Node(1, u"", 1);
        b.Node(2, u"a", 0x7FFFFFFFu);
      }),
      withBody([](FileBuilder& b) {                                  // a name beyond the bytes
        b.U8(1);
        b.U16(0xFFFF);
      }),
      deep,
  };
  int index = 0;
  for (const std::string& bytes : cases) {
    // Each round overwrites the same file, so nothing of the earlier case is left over.
    temp_.Write("bad.stg", bytes);
    IStorage* storage = nullptr;
    EXPECT_EQ(StgOpenStorage(PathOf("bad.stg").c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                             &storage),
              STG_E_INVALIDHEADER)
        << "case " << index++;
    EXPECT_EQ(storage, nullptr);
  }
  IStorage* storage = nullptr;
  EXPECT_EQ(StgOpenStorage(PathOf("missing.stg").c_str(), nullptr, STGM_READ, nullptr, 0, &storage),
            STG_E_FILENOTFOUND);
  EXPECT_EQ(StgOpenStorage(PathOf("").c_str(), nullptr, STGM_READ, nullptr, 0, &storage),
            STG_E_INVALIDHEADER);  // a folder
  // Opening needs a name. Only creating takes a null one, as a request for a temporary file.
  EXPECT_EQ(StgOpenStorage(nullptr, nullptr, STGM_READ, nullptr, 0, &storage), STG_E_INVALIDNAME);
}

// One stream is followed through all its calls, so each step depends on the position and contents
// the steps before it left.
TEST_F(StorageTest, StreamSeekSizeCloneAndCopy) {
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate | STGM_DELETEONRELEASE, 0, &root), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(root->CreateStream(u"S", kCreate, 0, 0, &stream), S_OK);
  ASSERT_EQ(stream->Write("0123456789", 10, nullptr), S_OK);

  // The rows build on each other, each starting where the last one ended: 5, then 5 - 2 = 3, then
  // the end at 10. From there 10 - 11 would be negative and 3 is no valid origin, so both leave
  // the position at 10. From 14 the largest move would overflow, and it stays at 14.
  struct Case {
    LONGLONG move;
    DWORD origin;
    HRESULT answer;
    ULONGLONG position;  // after the call
  } cases[] = {
      {5, STREAM_SEEK_SET, S_OK, 5},
      {-2, STREAM_SEEK_CUR, S_OK, 3},
      {0, STREAM_SEEK_END, S_OK, 10},
      {-11, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 10},
      {4, 3, STG_E_INVALIDFUNCTION, 10},
      {14, STREAM_SEEK_SET, S_OK, 14},  // beyond the end is allowed
      {0x7FFFFFFFFFFFFFFFll, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 14},
  };
  for (const Case& c : cases) {
    LARGE_INTEGER move;
    move.QuadPart = c.move;
    ULARGE_INTEGER at;
    at.QuadPart = 99;
    EXPECT_EQ(stream->Seek(move, c.origin, &at), c.answer) << c.move;
    LARGE_INTEGER zero{};
    // Moving by zero from the current position only reports it, which shows that a refused seek
    // has changed nothing.
    stream->Seek(zero, STREAM_SEEK_CUR, &at);
    EXPECT_EQ(at.QuadPart, c.position) << c.move;
  }
  // The stream has 10 bytes and stands at 14, so bytes 10 to 13 become zeros and the size becomes
  // 15.
  ASSERT_EQ(stream->Write("!", 1, nullptr), S_OK);  // the gap is filled with zeros
  // Far beyond what a stream holds: the position is taken, the write refused.
  LARGE_INTEGER far;
  // This is 2 to the power of 32, one more than a 32-bit size can express.
  far.QuadPart = 0x100000000ll;
  ULARGE_INTEGER back;
  ASSERT_EQ(stream->Seek(far, STREAM_SEEK_SET, &back), S_OK);
  EXPECT_EQ(stream->Write("!", 1, nullptr), STG_E_MEDIUMFULL);
  LARGE_INTEGER end{};
  stream->Seek(end, STREAM_SEEK_END, &back);
  // The refused write has not made the stream any longer.
  EXPECT_EQ(back.QuadPart, 15u);
  EXPECT_EQ(ReadAll(stream), std::string("0123456789\0\0\0\0!", 15));

  ULARGE_INTEGER size;
  size.QuadPart = 4;
  EXPECT_EQ(stream->SetSize(size), S_OK);
  EXPECT_EQ(ReadAll(stream), "0123");
  char byte;
  // The count starts at 7 so that the 0 below must have been written by Read.
  ULONG got = 7;
  EXPECT_EQ(stream->Read(&byte, 1, &got), S_OK);  // at the end: nothing, and no failure
  EXPECT_EQ(got, 0u);

  IStream* clone = nullptr;
  LARGE_INTEGER two;
  two.QuadPart = 2;
  // ReadAll left the stream at its end, so it is put back to 2 before it is cloned.
  stream->Seek(two, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(stream->Clone(&clone), S_OK);
  ASSERT_EQ(clone->Read(&byte, 1, &got), S_OK);
  EXPECT_EQ(byte, '2');  // the clone starts where the stream was
  // The clone has read one byte and stands at 3, so the X replaces the '3'.
  clone->Write("X", 1, nullptr);
  EXPECT_EQ(ReadAll(stream), "012X");  // and shares its bytes

  IStream* target = nullptr;
  // With no block given, the stream makes its own, and TRUE lets it free that block in the end.
  ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &target), S_OK);
  stream->Seek(two, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER want, read, written;
  want.QuadPart = 100;
  // The copy starts at position 2, where only two of the 100 bytes asked for are left. Running out
  // early still counts as success, and the two counts tell how much was copied.
  EXPECT_EQ(stream->CopyTo(target, want, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 2u);
  EXPECT_EQ(written.QuadPart, 2u);
  EXPECT_EQ(ReadAll(target), "2X");
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"S");
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  CoTaskMemFree(stat.pwcsName);
  target->Release();
  clone->Release();
  stream->Release();
  root->Release();
  // Every stream and the root have been released, so the temporary file must be gone.
  EXPECT_EQ(FilesIn(temp_.Path()), std::vector<std::string>());
}

// The block is used under both settings of the delete flag: first it has to outlive its stream,
// then it has to go with the last stream that uses it.
TEST(GlobalStream, OverTheCallersBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(block), "abc", 3);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  EXPECT_EQ(ReadAll(stream), "abc");
  // ReadAll left the position at 3, so the four bytes are appended and the block has to grow from
  // 3 to 7.
  ASSERT_EQ(stream->Write("defg", 4, nullptr), S_OK);
  stream->Release();
  // The block was grown in place of the caller's, and kept.
  ASSERT_EQ(GlobalSize(block), 7u);
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(block)), 7), "abcdefg");
  GlobalUnlock(block);

  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  IStream* clone = nullptr;
  ASSERT_EQ(stream->Clone(&clone), S_OK);
  stream->Release();
  // GlobalFlags answers GMEM_INVALID_HANDLE for a block that has been freed, so the bit tells
  // whether the block still exists.
  EXPECT_EQ(GlobalFlags(block) & GMEM_INVALID_HANDLE, 0u);  // the clone still uses it
  clone->Release();
  EXPECT_NE(GlobalFlags(block) & GMEM_INVALID_HANDLE, 0u);
  // The handle is still the old value but its block is gone, so no stream can be made over it.
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), E_INVALIDARG);
}

}  // namespace
