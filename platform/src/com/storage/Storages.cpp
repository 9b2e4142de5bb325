// Storage objects over the layer's storage files (StorageTree.h).
//
// A root storage owns its file: it reads the file whole when opened and
// writes it whole (a new file renamed over the old one) when committed. A
// direct root is also written when its last reference goes; a transacted
// one only by Commit, so what was not committed is dropped. With
// STGM_DELETEONRELEASE the file is removed when the root's last reference
// goes, and still-open ones when the process ends cleanly. Substorages and
// streams work on the nodes of their parent's tree (a transacted
// substorage on a copy it puts back on Commit), so elements opened from a
// storage see each other's changes at once.
//
// Share modes are taken and not checked, and element times are not kept.
#include <windows.h>

#include "com/SnapshotEnum.h"
#include "com/storage/Streams.h"
#include "com/storage/StorageTree.h"
#include "com/activation/ClassRegistry.h"
#include "platform/wincomole.h"
#include "platform/windir.h"
#include "platform/winfile.h"
#include "platform/winfileio.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>

namespace zk::com {
namespace {

// Implements storages as objects over a tree of nodes whose file is always written whole.
// StgCreateDocfile and StgOpenStorage build a StorageFile and a tree, and NewRoot ties them to a
// root Storage; substorages and streams then share that StorageFile and hold nodes of the tree.
// Changes are made on nodes in memory. They reach the file through StorageFile::Write, called
// directly by a root or by FlushDirect for elements below a direct one. Once the root's last
// reference goes, Close shuts the file to elements still open.
bool Writable(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

// Codes with no storage equivalent give the caller's own fallback, so a read and a write can
// report different errors.
HRESULT FromErrno(int error, HRESULT otherwise) {
  switch (error) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS: return STG_E_ACCESSDENIED;
    case ENOSPC: return STG_E_MEDIUMFULL;
    default: return otherwise;
  }
}

// Files to remove when the process ends cleanly: the delete-on-release
// files of storages still open then.
class ExitRemovals {
 public:
  // Allocated and never deleted, so it still exists when the exit handler runs and when storages
  // are released late in the process's end.
  static ExitRemovals& Get() {
    static ExitRemovals* removals = new ExitRemovals;
    return *removals;
  }
  void Add(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    // The handler is registered with the first path and only once; the lock covers both the flag
    // and the set.
    if (!registered_) {
      atexit([] { Get().RemoveAll(); });
      registered_ = true;
    }
    paths_.insert(path);
  }
  void Drop(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    paths_.erase(path);
  }

 private:
  void RemoveAll() {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::string& path : paths_) unlink(path.c_str());
    paths_.clear();
  }
  std::mutex lock_;
  std::set<std::string> paths_;
  bool registered_ = false;
};

// The file of a root storage and what it holds.
struct StorageFile {
  std::mutex lock;          // one write of the file at a time
  std::string path;         // native path
  std::u16string name;      // as the caller named it (Stat)
  bool deleteOnRelease = false;
  bool closed = false;      // the root's last reference went: nothing more is written
  NodeRef direct;           // the live tree of a direct root; null for a transacted one

  HRESULT Write(const StorageNode& tree) {
    std::lock_guard<std::mutex> hold(lock);
    // Substorages and streams can outlive the root. Writing for them then would put back a file
    // that may already have been deleted or replaced.
    if (closed) return STG_E_REVERTED;
    std::string bytes = SerializeStorage(tree);
    // The new file lies beside the old one, so the rename stays within one file system and
    // replaces it in one step.
    std::string fresh = path + ".new";
    struct stat info;
    // An existing file's permission bits are asked for again, as the rename puts a new file in its
    // place; the umask applies in both cases.
    mode_t mode = stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0666;
    // A file left by an interrupted write would make O_EXCL fail. O_EXCL in turn ensures that the
    // file opened is one made here, not a link someone else placed.
    unlink(fresh.c_str());
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return FromErrno(errno, STG_E_WRITEFAULT);
    size_t done = 0;
    while (done < bytes.size()) {
      // write may take only part of the bytes, so the loop goes on from where it stopped; an
      // interruption before any byte is simply tried again.
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // errno is saved first, as close and unlink may overwrite it.
        int error = errno;
        close(fd);
        unlink(fresh.c_str());
        return FromErrno(error, STG_E_WRITEFAULT);
      }
      done += size_t(n);
    }
    // The data is forced out before the rename; otherwise a crash could leave the old name on a
    // file whose contents never reached the disk.
    bool ok = fsync(fd) == 0;
    // close stands first in the expression so that it runs even after a failed fsync; the other
    // order would leak the descriptor.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(fresh.c_str(), path.c_str()) != 0) {
      int error = errno;
      unlink(fresh.c_str());
      return FromErrno(error, STG_E_WRITEFAULT);
    }
    return S_OK;
  }

  // Does nothing under a transacted root, whose `direct` is null: there the file waits for the
  // root's own Commit. Write takes the lock itself, so this must not be called with it held.
  void FlushDirect() {
    if (direct) Write(*direct);
  }

  void Close() {
    {
      // Taking the lock waits for a write in progress. `closed` must be set before the unlink, or
      // a late flush from an open stream could rename a new file back into place.
      std::lock_guard<std::mutex> hold(lock);
      closed = true;
    }
    if (deleteOnRelease) {
      unlink(path.c_str());
      ExitRemovals::Get().Drop(path);
    }
  }
};

// Puts `from`'s contents into `into` without changing `into`'s identity,
// so that the parent's tree keeps pointing at it.
void ReplaceContents(StorageNode* into, const StorageNode& from) {
  // Both nodes must be storages, as bytes are not carried over. The deep copy keeps the two trees
  // apart, and making it first leaves `into` untouched if memory runs out.
  NodeRef copy = DeepCopy(from);
  into->clsid = copy->clsid;
  into->stateBits = copy->stateBits;
  into->children = std::move(copy->children);
}

// Copies the elements of `from` into `dest` through its interface, so that
// any storage can be the destination.
HRESULT CopyElements(const StorageNode& from, IStorage* dest, bool skipStorages, bool skipStreams, SNB exclude) {
  auto excluded = [exclude](const std::u16string& name) {
    // The list ends with a null pointer and may itself be null. Names match when neither is less
    // than the other, so "Data" excludes "DATA".
    for (SNB s = exclude; s && *s; ++s)
      if (!ElementNameLess()(name, *s) && !ElementNameLess()(*s, name)) return true;
    return false;
  };
  // Class and state go first, so a destination that refuses changes is found out before any
  // element is made.
  HRESULT hr = dest->SetClass(from.clsid);
  if (FAILED(hr)) return hr;
  dest->SetStateBits(from.stateBits, 0xFFFFFFFFu);
  // STGM_CREATE makes an element of the same name in the destination give way to the copied one.
  const DWORD create = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  for (const auto& [name, child] : from.children) {
    if (excluded(name)) continue;
    if (child->isStorage) {
      if (skipStorages) continue;
      IStorage* sub = nullptr;
      hr = dest->CreateStorage(name.c_str(), create, 0, 0, &sub);
      if (FAILED(hr)) return hr;
      // Exclusions apply to the top level only; a substorage that is copied at all is copied with
      // everything in it.
      hr = CopyElements(*child, sub, false, false, nullptr);
      // The destination may be any implementation of IStorage, so the new substorage is committed
      // explicitly before it is let go.
      if (SUCCEEDED(hr)) hr = sub->Commit(STGC_DEFAULT);
      sub->Release();
    } else {
      if (skipStreams) continue;
      IStream* stream = nullptr;
      hr = dest->CreateStream(name.c_str(), create, 0, 0, &stream);
      if (FAILED(hr)) return hr;
      hr = stream->Write(child->bytes.data(), ULONG(child->bytes.size()), nullptr);
      stream->Release();
    }
    // Tested after the release in both branches, so a failure leaks nothing. Elements copied
    // before it stay in the destination.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

STATSTG StatOf(const std::u16string& name, const StorageNode& node, DWORD mode, DWORD flags) {
  STATSTG stat;
  // Zeroing also settles the element times, which are reported as 0.
  std::memset(&stat, 0, sizeof stat);
  // TaskText's result passes to whoever receives the STATSTG. STATFLAG_NONAME avoids that
  // allocation for callers that want only the other fields.
  if (!(flags & STATFLAG_NONAME)) stat.pwcsName = TaskText(name);
  stat.type = node.isStorage ? STGTY_STORAGE : STGTY_STREAM;
  stat.cbSize.QuadPart = node.isStorage ? 0 : node.bytes.size();
  stat.grfMode = mode;
  stat.clsid = node.clsid;
  stat.grfStateBits = node.stateBits;
  return stat;
}

using Element = std::pair<std::u16string, NodeRef>;

// The elements of a storage as they were when the enumeration began.
class ElementEnum final
    : public SnapshotEnum<ElementEnum, IEnumSTATSTG, IID_IEnumSTATSTG, Element, STG_E_INVALIDPOINTER> {
 public:
  // The set of elements and their names are frozen, but the nodes are shared: a stream's size is
  // read when Next reaches it, so it shows writes made since.
  explicit ElementEnum(std::vector<Element> elements) : SnapshotEnum(std::move(elements)) {}
  HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override {
    return Fill(celt, rgelt, pceltFetched, [](const Element& element, STATSTG& entry) {
      entry = StatOf(element.first, *element.second, 0, STATFLAG_DEFAULT);
    });
  }
};

// One open storage, root or not. It reads and changes working_ only, and base_ is the place in the
// parent's tree where a commit lands. It holds nodes and the file by shared pointer, never its
// parent object, so a substorage may outlive the storage it was opened from.
class Storage final : public IStorage {
 public:
  // `base` is the node in the parent's tree (a root's: what its file holds).
  Storage(std::shared_ptr<StorageFile> file, NodeRef base, DWORD mode, bool writable, bool root,
          std::u16string name)
      : file_(std::move(file)),
        base_(std::move(base)),
        transacted_((mode & STGM_TRANSACTED) != 0),
        writable_(writable),
        root_(root),
        mode_(mode),
        name_(std::move(name)) {
    // A direct storage shares the parent's node, so its changes are part of the parent's tree at
    // once; a transacted one starts from a private copy.
    working_ = transacted_ ? DeepCopy(*base_) : base_;
  }

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IStorage) return E_NOINTERFACE;
    *out = static_cast<IStorage*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      if (root_) {
        // Must come before Close, after which Write refuses. A file about to be deleted is not
        // written, and a transacted root's uncommitted copy is simply dropped.
        if (!transacted_ && writable_ && !file_->deleteOnRelease) file_->Write(*working_);
        file_->Close();
      }
      delete this;
    }
    return left;
  }

  HRESULT CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    NodeRef node = NewStreamNode();
    // The node joins the tree before the stream is opened on it, so the stream writes to what the
    // storage holds.
    HRESULT hr = CreateElement(pwcsName, grfMode, node);
    if (FAILED(hr)) return hr;
    *ppstm = OpenStreamOn(pwcsName, node, grfMode);
    return S_OK;
  }
  HRESULT OpenStream(const OLECHAR* pwcsName, void*, DWORD grfMode, DWORD, IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    NodeRef node;
    HRESULT hr = FindElement(pwcsName, grfMode, false, &node);
    if (FAILED(hr)) return hr;
    *ppstm = OpenStreamOn(pwcsName, node, grfMode);
    return S_OK;
  }
  HRESULT CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStorage** ppstg) override {
    if (!ppstg) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    NodeRef node = NewStorageNode();
    HRESULT hr = CreateElement(pwcsName, grfMode, node);
    if (FAILED(hr)) return hr;
    *ppstg = new Storage(file_, node, grfMode, writable_ && Writable(grfMode), false, pwcsName);
    return S_OK;
  }
  HRESULT OpenStorage(const OLECHAR* pwcsName, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** ppstg) override {
    if (!ppstg) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    NodeRef node;
    // FindElement refuses a writable mode on a storage that isn't writable, so the mode alone
    // decides below whether the substorage is.
    HRESULT hr = FindElement(pwcsName, grfMode, true, &node);
    if (FAILED(hr)) return hr;
    *ppstg = new Storage(file_, node, grfMode, Writable(grfMode), false, pwcsName);
    return S_OK;
  }
  HRESULT CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) override {
    if (!pstgDest) return STG_E_INVALIDPOINTER;
    bool skipStorages = false, skipStreams = false;
    // Only these two interface ids have a meaning here; others in the list are ignored, and so is
    // the count when the list is null.
    for (DWORD i = 0; rgiidExclude && i < ciidExclude; ++i) {
      if (rgiidExclude[i] == IID_IStorage) skipStorages = true;
      if (rgiidExclude[i] == IID_IStream) skipStreams = true;
    }
    return CopyElements(*working_, pstgDest, skipStorages, skipStreams, snbExclude);
  }
  HRESULT MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                        DWORD grfFlags) override {
    if (!pstgDest || !pwcsNewName) return STG_E_INVALIDPOINTER;
    if (grfFlags != STGMOVE_MOVE && grfFlags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
    if (grfFlags == STGMOVE_MOVE && !writable_) return STG_E_ACCESSDENIED;
    NodeRef node;
    // Asked for with read access, so copying an element out of a read-only storage is allowed;
    // either kind of element will do.
    HRESULT hr = FindElement(pwcsName, STGM_READ, std::nullopt, &node);
    if (FAILED(hr)) return hr;
    // The element goes under its new name into a scratch storage node,
    // which is then copied; CopyElements works on whole storages.
    StorageNode holder;
    holder.isStorage = true;
    holder.clsid = working_->clsid;  // SetClass on the destination must not change it
    holder.stateBits = working_->stateBits;
    // The holder refers to the same node, not to a copy. The new name is checked by the
    // destination when it creates the element.
    holder.children.emplace(pwcsNewName, node);
    STATSTG destStat;
    // CopyElements sets class and state on its destination, so the destination's own values are
    // fetched and written back unchanged.
    if (SUCCEEDED(pstgDest->Stat(&destStat, STATFLAG_NONAME))) {
      holder.clsid = destStat.clsid;
      holder.stateBits = destStat.grfStateBits;
    }
    hr = CopyElements(holder, pstgDest, false, false, nullptr);
    if (SUCCEEDED(hr) && grfFlags == STGMOVE_MOVE) working_->children.erase(pwcsName);
    return hr;
  }
  HRESULT Commit(DWORD) override {
    if (!transacted_) {
      file_->FlushDirect();
      return S_OK;
    }
    if (!writable_) return STG_E_ACCESSDENIED;
    ReplaceContents(base_.get(), *working_);
    // A transacted root writes base_ itself, because `direct` is null for it and FlushDirect would
    // do nothing.
    if (root_) return file_->Write(*base_);
    // A transacted substorage has only passed its changes to the parent's tree. They reach the
    // file now under a direct root, and with the root's Commit under a transacted one.
    file_->FlushDirect();
    return S_OK;
  }
  HRESULT Revert() override {
    // The children are replaced by fresh copies, so elements opened before keep their old nodes,
    // which are no longer part of this storage.
    if (transacted_) ReplaceContents(working_.get(), *base_);
    return S_OK;
  }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum) override {
    if (!ppenum) return STG_E_INVALIDPOINTER;
    std::vector<std::pair<std::u16string, NodeRef>> elements(working_->children.begin(), working_->children.end());
    *ppenum = new ElementEnum(std::move(elements));
    return S_OK;
  }
  HRESULT DestroyElement(const OLECHAR* pwcsName) override {
    NodeRef node;
    // The write mode is passed only for its access check. A stream still open on the element keeps
    // the node alive, but what it writes no longer reaches the tree.
    HRESULT hr = FindElement(pwcsName, STGM_READWRITE, std::nullopt, &node);
    if (FAILED(hr)) return hr;
    working_->children.erase(pwcsName);
    return S_OK;
  }
  HRESULT RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override {
    NodeRef node;
    HRESULT hr = FindElement(pwcsOldName, STGM_READWRITE, std::nullopt, &node);
    if (FAILED(hr)) return hr;
    if (!pwcsNewName || !IsValidElementName(pwcsNewName)) return STG_E_INVALIDNAME;
    auto& children = working_->children;
    auto there = children.find(pwcsNewName);
    // Finding the element itself is allowed, so a change of case alone works: renaming "data" to
    // "DATA" finds its own node.
    if (there != children.end() && there->second != node) return STG_E_ACCESSDENIED;
    // The old entry must go first: for a change of case emplace would find an equal key and keep
    // the old spelling. `node` keeps the element alive in between.
    children.erase(pwcsOldName);
    children.emplace(pwcsNewName, node);
    return S_OK;
  }
  HRESULT SetElementTimes(const OLECHAR* pwcsName, const FILETIME*, const FILETIME*, const FILETIME*) override {
    // A null name means the storage itself. With a name, the call only confirms that the element
    // exists.
    if (!pwcsName) return S_OK;
    NodeRef node;
    return FindElement(pwcsName, STGM_READ, std::nullopt, &node);
  }
  HRESULT SetClass(REFCLSID clsid) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    working_->clsid = clsid;
    return S_OK;
  }
  HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    // Bits outside the mask keep their value: state 0xC with bits 0x3 and mask 0x6 leaves 0x8,
    // adds 0x2 and gives 0xA.
    working_->stateBits = (working_->stateBits & ~grfMask) | (grfStateBits & grfMask);
    return S_OK;
  }
  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    *pstatstg = StatOf(name_, *working_, mode_, grfStatFlag);
    return S_OK;
  }

 private:
  HRESULT CreateElement(const OLECHAR* name, DWORD mode, const NodeRef& node) {
    if (!name || !IsValidElementName(name)) return STG_E_INVALIDNAME;
    if (!writable_) return STG_E_ACCESSDENIED;
    auto& children = working_->children;
    auto there = children.find(name);
    if (there != children.end()) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      // emplace doesn't replace an existing key, so the old element is erased first, which also
      // lets the new spelling of the name take effect. Objects open on the old node keep it,
      // outside the tree.
      children.erase(there);
    }
    children.emplace(name, node);
    return S_OK;
  }
  // `storage`: the kind wanted, or either.
  HRESULT FindElement(const OLECHAR* name, DWORD mode, std::optional<bool> storage, NodeRef* node) {
    if (!name || !IsValidElementName(name)) return STG_E_INVALIDNAME;
    // Access is checked before existence, so a write request on a read-only storage is denied
    // whether or not the element is there.
    if (Writable(mode) && !writable_) return STG_E_ACCESSDENIED;
    auto there = working_->children.find(name);
    if (there == working_->children.end()) return STG_E_FILENOTFOUND;
    // An element of the other kind is reported as not found.
    if (storage && there->second->isStorage != *storage) return STG_E_FILENOTFOUND;
    *node = there->second;
    return S_OK;
  }
  IStream* OpenStreamOn(const OLECHAR* name, const NodeRef& node, DWORD mode) {
    std::shared_ptr<StorageFile> file = file_;
    // The callback captures the file and not this storage, so a stream can still flush after the
    // storage it came from is released.
    auto bytes = NodeStreamBytes(node, [file] { file->FlushDirect(); });
    return NewStream(bytes, name, mode, writable_ && Writable(mode));
  }

  // Starts at 1, the creator's reference, so new objects are handed out without AddRef.
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<StorageFile> file_;
  NodeRef base_;       // in the parent's tree
  NodeRef working_;    // base_ itself, or a transacted storage's copy of it
  bool transacted_;
  bool writable_;
  bool root_;          // owns the file's life
  DWORD mode_;
  std::u16string name_;
};

HRESULT ReadWholeFile(const std::string& path, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, STG_E_READFAULT);
  struct stat info;
  // A directory can be opened for reading too; anything but a regular file is refused as not being
  // a storage.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return STG_E_INVALIDHEADER;
  }
  HRESULT hr = S_OK;
  // Running out of memory becomes an error code here, so the descriptor is closed on that path as
  // well.
  try {
    bytes->clear();
    char chunk[65536];
    for (;;) {
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) hr = STG_E_READFAULT;
      // Ends the loop both at the end of the file, with hr still S_OK, and after an error.
      if (n <= 0) break;
      bytes->append(chunk, size_t(n));
    }
  } catch (const std::bad_alloc&) {
    hr = STG_E_INSUFFICIENTMEMORY;
  }
  close(fd);
  return hr;
}

IStorage* NewRoot(std::shared_ptr<StorageFile> file, NodeRef tree, DWORD mode) {
  // A direct root's file, base_ and working_ all refer to this one node, so a flush from any
  // element writes the current state.
  if (!(mode & STGM_TRANSACTED)) file->direct = tree;
  if (file->deleteOnRelease) ExitRemovals::Get().Add(file->path);
  // Copied before the call, because the arguments may be evaluated in any order and `file` is
  // moved in one of them.
  std::u16string name = file->name;
  return new Storage(std::move(file), std::move(tree), mode, Writable(mode), true, std::move(name));
}

}  // namespace
}  // namespace zk::com

using namespace zk::com;

HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
  if (!ppstgOpen) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (!Writable(grfMode)) return STG_E_INVALIDFLAG;
  auto file = std::make_shared<StorageFile>();
  file->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
  if (!pwcsName) {
    char folder[MAX_PATH], path[MAX_PATH];
    // With 0 as its number GetTempFileNameA also creates the file, to reserve the name; Write then
    // replaces it.
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "stg", 0, path))
      return STG_E_ACCESSDENIED;
    file->path = path;
  } else {
    std::string name = NarrowText(pwcsName);
    if (name.empty()) return STG_E_INVALIDNAME;
    file->path = ZkNativePath(name.c_str());
    struct stat info;
    // lstat doesn't follow links, so a link whose target is gone still counts as an existing file.
    if (!(grfMode & STGM_CREATE) && lstat(file->path.c_str(), &info) == 0) return STG_E_FILEALREADYEXISTS;
  }
  file->name = WideText(file->path);
  NodeRef tree = NewStorageNode();
  // An empty storage is written at once, so a bad path or missing rights show up here, and the
  // file exists even if a transacted root never commits.
  HRESULT hr = file->Write(*tree);
  if (FAILED(hr)) {
    // Only the reserved temporary file is removed. A named file that was there before is left as
    // it was, since Write cleans up its own new file.
    if (!pwcsName) unlink(file->path.c_str());
    return hr;
  }
  *ppstgOpen = NewRoot(std::move(file), std::move(tree), grfMode);
  return S_OK;
}

HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** ppstgOpen) {
  if (!ppstgOpen) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  std::string name = NarrowText(pwcsName);
  if (name.empty()) return STG_E_INVALIDNAME;
  auto file = std::make_shared<StorageFile>();
  file->path = ZkNativePath(name.c_str());
  file->name = WideText(file->path);
  file->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
  std::string bytes;
  HRESULT hr = ReadWholeFile(file->path, &bytes);
  if (FAILED(hr)) return hr;
  // Deletion on release is arranged only in NewRoot, so a file refused here as invalid is not
  // removed.
  NodeRef tree = ParseStorage(bytes);
  if (!tree) return STG_E_INVALIDHEADER;
  *ppstgOpen = NewRoot(std::move(file), std::move(tree), grfMode);
  return S_OK;
}
