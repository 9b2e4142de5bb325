// Directory handles, completion ports and directory-change reads over one
// inotify instance (see platform/windirwatch.h).
//
// One thread reads the inotify descriptor and turns its events into the
// changes waiting on each handle; everything the thread and the calls share
// lives under the engine's one lock. The engine holds the handles' watch
// state, never the handles, so the last CloseHandle always destroys a
// directory object, and that is where a pending read is aborted.
#include "files/DirectoryChanges.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HandleTable.h"
#include "LastError.h"

namespace {

// These two values tell a port handle from a directory handle. Every lookup here passes one
// together with the class it expects, so the two must stay different.
const zk::HandleKind kPortKind = static_cast<zk::HandleKind>(0x1010);
const zk::HandleKind kDirectoryKind = static_cast<zk::HandleKind>(0x1011);

// Changes a handle keeps between reads; past this they are dropped and the
// reader is told that events were lost.
const size_t kMaxWaitingChanges = 4096;

// One finished operation as GetQueuedCompletionStatus hands it out. A status of 0 is success, and
// packets from PostQueuedCompletionStatus always carry it.
struct Packet {
  DWORD bytes;
  ULONG_PTR key;
  LPOVERLAPPED overlapped;
  DWORD status;
};

// A queue with a lock of its own. Complete posts here while holding the engine's lock, so the
// order is engine first, then port; code that holds a port's lock must not ask for the engine's.
class PortObject : public zk::KernelObject {
 public:
  PortObject() : zk::KernelObject(kPortKind) {}
  void Post(const Packet& packet) {
    {
      std::lock_guard<std::mutex> guard(lock);
      packets.push_back(packet);
    }
    // One packet can satisfy one waiter, so one is woken, and only after the lock is released, so
    // that it does not wake just to block on it.
    ready.notify_one();
  }
  // A port has one handle: once it is closed every waiter gives up.
  void OnHandleClosed() override {
    {
      std::lock_guard<std::mutex> guard(lock);
      closed = true;
    }
    ready.notify_all();
  }
  std::mutex lock;
  std::condition_variable ready;
  std::deque<Packet> packets;
  bool closed = false;  // guarded by lock
};

struct Change {
  DWORD action;
  std::string name;  // relative to the watched folder, '\' between parts
};

// The old name from IN_MOVED_FROM. The kind is kept with it because FlushHalves may have to report
// a removal when there is no event left to ask.
struct MoveHalf {
  std::string name;
  bool is_dir;
};

// The state of one directory handle.
struct Watch {
  std::string root;  // native path without a trailing '/'
  // Set by the first successful read. From then on filter, subtree and budget stay as they are,
  // since the inotify watches were built from them.
  bool started = false;
  bool subtree = false;
  // A subtree within a budget: at most `budget` folders (the root among
  // them) are watched, added breadth first, on the root's file system only.
  DWORD budget = 0;  // 0: every folder, depth first, wherever it lives
  dev_t device = 0;
  DWORD filter = 0;
  // The handle's side of the engine's by_descriptor_ map. AddFolder, RemoveFolders and Renamed
  // change both, and any new code that touches one must do the same.
  std::map<int, std::string> folders;  // inotify watch -> relative folder ("" the root)
  std::deque<Change> waiting;
  std::map<uint32_t, MoveHalf> moved_from;  // by cookie, until the other half comes
  // While set, new changes are dropped. Deliver clears it when it tells the reader with
  // ERROR_NOTIFY_ENUM_DIR.
  bool lost = false;
  DWORD failure = 0;  // once set, every read fails with it
  // True from an accepted read until Complete. The buffer and the pointers below belong to the
  // caller and are used only while this is true.
  bool reading = false;
  BYTE* buffer = nullptr;
  DWORD length = 0;
  LPDWORD bytes_returned = nullptr;
  LPOVERLAPPED overlapped = nullptr;
  // Shared ownership, so completing a read can still post after the port's handle was closed.
  // Close lets go of it.
  std::shared_ptr<PortObject> port;
  ULONG_PTR key = 0;
};

// Names are kept with '\' as the records show them; system calls need '/', so "a\b" becomes "a/b"
// just before use.
std::string NativeRelative(const std::string& relative) {
  std::string out = relative;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string Join(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "\\" + name;
}

// True for the folder itself and for what lies below it. With folder "a", the text "a\b" matches
// but "ab" does not, because the character after the prefix must be the separator.
bool HasPrefix(const std::string& text, const std::string& folder) {
  return text == folder || (text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0 &&
                            text[folder.size()] == '\\');
}

// A subtree needs the create, delete and move events even when the filter asks for no names,
// because new folders must be watched and moved ones renamed. The mask is thus wider than the
// filter, and Handle checks the filter again before queueing. IN_ONLYDIR makes adding a watch fail
// on anything but a folder.
uint32_t MaskOf(const Watch& watch) {
  uint32_t mask = IN_DELETE_SELF | IN_ONLYDIR;
  if ((watch.filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) || watch.subtree)
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (watch.filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY;
  if (watch.filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) mask |= IN_ATTRIB;
  return mask;
}

bool WantsName(const Watch& watch, bool is_dir) {
  return (watch.filter & (is_dir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
}

// Methods that touch shared state expect the caller to hold `lock`; only Run takes it itself.
// Events go from Run to Handle, which queues changes or marks a loss or failure and notes the
// watch in touched_. After the batch DeliverTouched passes each noted watch to Deliver, which
// fills the reader's buffer and ends in Complete.
class Engine {
 public:
  static Engine& Get() {
    // Never destroyed: the reading thread outlives static destruction.
    static Engine* engine = new Engine;
    return *engine;
  }

  std::mutex lock;
  // The most inotify watches over all handles together, 0 for no limit. It is checked only when a
  // new one is added, so lowering it removes none.
  DWORD cap = 0;

  // The first read of a handle: its watches. 0 or the error to report.
  DWORD Start(const std::shared_ptr<Watch>& watch) {
    if (!EnsureDescriptor()) return ERROR_NOT_ENOUGH_QUOTA;
    struct stat root;
    if (watch->budget && stat(watch->root.c_str(), &root) == 0) watch->device = root.st_dev;
    // The root is watched before its content is listed, so a folder made in between still raises
    // an event.
    int error = AddFolder(watch, "");
    // Nothing is reported here: what exists when watching starts is not a change.
    if (error == 0 && watch->subtree) error = watch->budget ? AddTreeWithin(watch, "", false) : AddTree(watch, "", false);
    if (error != 0) {
      // A partly built tree is taken down again. `started` is still false, so the next read tries
      // from the beginning with its own filter.
      RemoveFolders(*watch, [](const std::string&) { return true; });
      if (error == ENOSPC) return ERROR_NOT_ENOUGH_QUOTA;
      if (error == ENOENT || error == ENOTDIR) return ERROR_FILE_NOT_FOUND;
      if (error == EACCES) return ERROR_ACCESS_DENIED;
      return ERROR_NOT_ENOUGH_QUOTA;
    }
    watch->started = true;
    return 0;
  }

  // Completes a pending read when there is anything to tell it.
  void Deliver(Watch& watch) {
    if (!watch.reading) return;
    // A failure comes before a loss, and a loss before the records. The failure is never cleared,
    // so later reads get it too, while a loss is told once.
    if (watch.failure) return Complete(watch, watch.failure, 0);
    if (watch.lost) {
      watch.lost = false;
      return Complete(watch, ERROR_NOTIFY_ENUM_DIR, 0);
    }
    if (watch.waiting.empty()) return;
    DWORD offset = 0;
    long previous = -1;
    while (!watch.waiting.empty()) {
      const Change& change = watch.waiting.front();
      std::u16string name = ToUtf16(change.name);
      DWORD name_bytes = (DWORD)(name.size() * 2);
      // 12 is the size of the three DWORD fields before the name, which is written without a
      // terminator. For "a\b.txt" the name takes 14 bytes and the record 26.
      DWORD size = 12 + name_bytes;
      // A change that does not fit stays at the front of the queue and opens the next read's
      // buffer.
      if (offset + size > watch.length) break;
      FILE_NOTIFY_INFORMATION* record = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(watch.buffer + offset);
      record->NextEntryOffset = 0;
      record->Action = change.action;
      record->FileNameLength = name_bytes;
      std::memcpy(record->FileName, name.data(), name_bytes);
      // The link to this record is written only now that the record exists, so the last one in the
      // buffer keeps 0, which ends the chain. The value counts from the start of the previous
      // record.
      if (previous >= 0)
        reinterpret_cast<FILE_NOTIFY_INFORMATION*>(watch.buffer + previous)->NextEntryOffset = offset - previous;
      previous = offset;
      // The next record must start on a multiple of 4, so a size of 26 moves the offset by 28.
      offset += (size + 3) & ~3u;
      watch.waiting.pop_front();
    }
    if (previous < 0) {
      // Not even one record fits: the reader cannot learn it any other way.
      watch.waiting.clear();
      return Complete(watch, ERROR_NOTIFY_ENUM_DIR, 0);
    }
    // The padding after the last record may reach past the buffer. With a length of 26 and one
    // record of 26 bytes, offset is 28 and 26 is reported.
    Complete(watch, 0, offset < watch.length ? offset : watch.length);
  }

  void Close(const std::shared_ptr<Watch>& watch) {
    // The abort must be completed before the port is let go below, or a thread waiting on the port
    // would never hear of it.
    if (watch->reading) Complete(*watch, ERROR_OPERATION_ABORTED, 0);
    RemoveFolders(*watch, [](const std::string&) { return true; });
    watch->moved_from.clear();
    watch->waiting.clear();
    watch->port.reset();
  }

 private:
  int fd_ = -1;
  // Every inotify watch with the handles that share it and their folder there.
  std::map<int, std::vector<std::pair<std::shared_ptr<Watch>, std::string>>> by_descriptor_;
  // Watches changed by the current batch of events. They are delivered once at its end, so one
  // read can return many records instead of just the first.
  std::set<std::shared_ptr<Watch>> touched_;
  // Tells Run that some watch may hold half a move, so that it polls with a time limit instead of
  // forever.
  bool halves_held_ = false;

  static std::u16string ToUtf16(const std::string& text) {
    int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::u16string out(count > 0 ? count : 0, u'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), (LPWSTR)&out[0], count);
    return out;
  }

  // The status and byte count are in the OVERLAPPED block before the packet is posted or the event
  // set, so whoever wakes finds them filled in.
  void Complete(Watch& watch, DWORD status, DWORD bytes) {
    watch.reading = false;
    if (watch.bytes_returned) *watch.bytes_returned = bytes;
    watch.overlapped->Internal = status;
    watch.overlapped->InternalHigh = bytes;
    if (watch.port) watch.port->Post({bytes, watch.key, watch.overlapped, status});
    if (watch.overlapped->hEvent) SetEvent(watch.overlapped->hEvent);
  }

  // The descriptor and its thread are made by the first read and kept from then on. fd_ is set
  // before the thread starts and does not change afterwards, which is why Run can read it without
  // the lock.
  bool EnsureDescriptor() {
    if (fd_ >= 0) return true;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    std::thread([this] { Run(); }).detach();
    return true;
  }

  int AddFolder(const std::shared_ptr<Watch>& watch, const std::string& relative) {
    std::string path = relative.empty() ? watch->root : watch->root + "/" + NativeRelative(relative);
    // Within one inotify instance the same folder gives the same descriptor, even for two handles.
    // IN_MASK_ADD joins this mask to the one already there; without it the second handle would
    // replace the events the first one asked for.
    int descriptor = inotify_add_watch(fd_, path.c_str(), MaskOf(*watch) | IN_MASK_ADD);
    if (descriptor < 0) return errno;
    auto found = by_descriptor_.find(descriptor);
    // Only a descriptor not yet in the map counts against the cap, so sharing a watched folder
    // works even when the cap is reached. For the same reason the watch removed here has no other
    // user.
    if (found == by_descriptor_.end() && cap != 0 && by_descriptor_.size() >= cap) {
      inotify_rm_watch(fd_, descriptor);
      return ENOSPC;
    }
    by_descriptor_[descriptor].push_back({watch, relative});
    watch->folders[descriptor] = relative;
    return 0;
  }

  // Watches every folder below `relative` (reporting what is there as added
  // when `report`); 0 or the errno that stopped it. Links are not followed.
  int AddTree(const std::shared_ptr<Watch>& watch, const std::string& relative, bool report) {
    std::string path = relative.empty() ? watch->root : watch->root + "/" + NativeRelative(relative);
    DIR* folder = opendir(path.c_str());
    if (!folder) return 0;  // gone again: its removal is reported by itself
    // The entries are collected first so that the folder is closed before the recursion. A deep
    // tree then needs one open directory at a time, not one for each level.
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = readdir(folder)) {
      if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
      bool is_dir = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        is_dir = lstat((path + "/" + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      }
      entries.push_back({entry->d_name, is_dir});
    }
    closedir(folder);
    for (const auto& entry : entries) {
      std::string name = Join(relative, entry.first.c_str());
      // A folder is queued before what it contains, so the reader learns of parents first.
      if (report && WantsName(*watch, entry.second)) Queue(watch, FILE_ACTION_ADDED, name);
      if (!entry.second) continue;
      int error = AddFolder(watch, name);
      // Only running out of watches stops the walk. Any other error, such as a folder that
      // vanished or may not be read, skips that folder alone.
      if (error == ENOSPC) return error;
      if (error == 0) {
        error = AddTree(watch, name, report);
        if (error) return error;
      }
    }
    return 0;
  }

  // Folders below `relative` (watched already) breadth first, while the
  // budget lasts and they stay on the root's file system; what is there is
  // reported as added when `report`, watched or not. 0 or ENOSPC.
  int AddTreeWithin(const std::shared_ptr<Watch>& watch, const std::string& relative, bool report) {
    // Breadth first spends the budget on the folders nearest the root. With a budget of 3 and the
    // folders a, b and a\c, the root, a and b are watched and a\c is not.
    std::deque<std::string> pending{relative};
    while (!pending.empty()) {
      const std::string current = pending.front();
      pending.pop_front();
      std::string path = current.empty() ? watch->root : watch->root + "/" + NativeRelative(current);
      DIR* folder = opendir(path.c_str());
      if (!folder) continue;
      std::vector<std::pair<std::string, bool>> entries;
      while (dirent* entry = readdir(folder)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        // An unknown kind counts as a possible folder for now; the lstat below settles it.
        entries.push_back({entry->d_name, entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN});
      }
      closedir(folder);
      for (auto& entry : entries) {
        std::string name = Join(current, entry.first.c_str());
        struct stat info;
        // Only what may be a folder is looked at: its kind and its device.
        if (entry.second) entry.second = lstat((path + "/" + entry.first).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (report && WantsName(*watch, entry.second)) Queue(watch, FILE_ACTION_ADDED, name);
        // The order of the tests matters: `info` is filled only when the entry proved to be a
        // folder, so its device may be looked at only after that test.
        if (!entry.second || info.st_dev != watch->device || watch->folders.size() >= watch->budget) continue;
        int error = AddFolder(watch, name);
        if (error == ENOSPC) return error;
        // Only folders that got a watch are searched further, so nothing below an unwatched folder
        // is listed.
        if (error == 0) pending.push_back(name);
      }
    }
    return 0;
  }

  // A folder appearing while the handle watches.
  void FolderAppeared(const std::shared_ptr<Watch>& watch, const std::string& name) {
    if (watch->budget) {
      struct stat info;
      const std::string path = watch->root + "/" + NativeRelative(name);
      // A folder beyond the budget or on another file system simply stays unwatched. That is not
      // counted as a loss, and its own name was already queued by Handle if the filter wants it.
      if (watch->folders.size() >= watch->budget || lstat(path.c_str(), &info) != 0 || info.st_dev != watch->device)
        return;
      // The watch comes first and the listing second, with reporting on: files put into the folder
      // before the watch existed raised no event and are found by the listing.
      int error = AddFolder(watch, name);
      if (error == 0) error = AddTreeWithin(watch, name, true);
      if (error == ENOSPC) Lose(watch);
      return;
    }
    int error = AddFolder(watch, name);
    if (error == 0) error = AddTree(watch, name, true);
    // With no watches left, changes below this folder would go unseen, so the reader is told to
    // list the tree itself.
    if (error == ENOSPC) Lose(watch);
  }

  // Drops this handle's folders for which `which` returns true, given the relative name. The
  // inotify watch itself goes only with its last user, since other handles may share it.
  template <class Which>
  void RemoveFolders(Watch& watch, Which which) {
    for (auto it = watch.folders.begin(); it != watch.folders.end();) {
      if (!which(it->second)) {
        ++it;
        continue;
      }
      auto shared = by_descriptor_.find(it->first);
      if (shared != by_descriptor_.end()) {
        auto& users = shared->second;
        for (auto user = users.begin(); user != users.end(); ++user)
          if (user->first.get() == &watch) {
            users.erase(user);
            break;
          }
        if (users.empty()) {
          inotify_rm_watch(fd_, it->first);
          by_descriptor_.erase(shared);
        }
      }
      it = watch.folders.erase(it);
    }
  }

  void Queue(const std::shared_ptr<Watch>& watch, DWORD action, const std::string& name) {
    touched_.insert(watch);
    if (watch->lost) return;
    // With 4096 changes waiting, the next one discards them all. A reader who must list the folder
    // anyway has no use for part of the story.
    if (watch->waiting.size() >= kMaxWaitingChanges) return Lose(watch);
    watch->waiting.push_back({action, name});
  }

  void Lose(const std::shared_ptr<Watch>& watch) {
    touched_.insert(watch);
    watch->waiting.clear();
    watch->lost = true;
  }

  // Ends the handle for good. The first code is kept, and with the watches gone no further events
  // reach it.
  void Fail(const std::shared_ptr<Watch>& watch, DWORD code) {
    touched_.insert(watch);
    if (watch->failure) return;
    watch->failure = code;
    watch->waiting.clear();
    watch->moved_from.clear();
    RemoveFolders(*watch, [](const std::string&) { return true; });
  }

  // An inotify watch follows the folder through a move, so the descriptors stay valid and only the
  // names change. Renaming "a" to "b" turns "a\c" into "b\c".
  void Renamed(const std::shared_ptr<Watch>& watch, const std::string& from, const std::string& to) {
    for (auto& folder : watch->folders) {
      if (!HasPrefix(folder.second, from)) continue;
      std::string renamed = to + folder.second.substr(from.size());
      for (auto& user : by_descriptor_[folder.first])
        if (user.first == watch) user.second = renamed;
      folder.second = renamed;
    }
  }

  void Handle(const inotify_event& event) {
    // An overflow event belongs to no single watch, so it is handled before the lookup. Any handle
    // may have missed something, so all of them are marked.
    if (event.mask & IN_Q_OVERFLOW) {
      for (auto& shared : by_descriptor_)
        for (auto& user : shared.second) Lose(user.first);
      return;
    }
    auto found = by_descriptor_.find(event.wd);
    // Events already queued for a watch that has since been removed still arrive, as does the
    // IN_IGNORED that its removal causes.
    if (found == by_descriptor_.end()) return;
    auto users = found->second;  // the handling below may change the list
    for (auto& user : users) {
      const std::shared_ptr<Watch>& watch = user.first;
      const std::string& folder = user.second;
      if (event.mask & (IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED)) {
        // Losing the root ends the handle. For a folder below it the parent's own event reports
        // the removal, so here only the bookkeeping goes, and that waits for IN_IGNORED, the last
        // event of a watch.
        if (folder.empty()) {
          Fail(watch, ERROR_FILE_NOT_FOUND);
        } else if (event.mask & IN_IGNORED) {
          RemoveFolders(*watch, [&](const std::string& f) { return f == folder; });
        }
        continue;
      }
      // Without a name the event is about the watched folder itself, not about an entry in it.
      if (event.len == 0) continue;
      std::string name = Join(folder, event.name);
      bool is_dir = (event.mask & IN_ISDIR) != 0;
      bool wanted = WantsName(*watch, is_dir);
      if (event.mask & IN_CREATE) {
        if (wanted) Queue(watch, FILE_ACTION_ADDED, name);
        // Done whether or not the filter wants folder names, because changes inside the new folder
        // may still be wanted.
        if (is_dir && watch->subtree) FolderAppeared(watch, name);
      } else if (event.mask & IN_MOVED_FROM) {
        // Kept even when the name is not wanted, since the second half needs it to rename the
        // watched folders.
        watch->moved_from[event.cookie] = {name, is_dir};
        halves_held_ = true;
      } else if (event.mask & IN_MOVED_TO) {
        auto half = watch->moved_from.find(event.cookie);
        if (half != watch->moved_from.end()) {
          if (wanted) {
            Queue(watch, FILE_ACTION_RENAMED_OLD_NAME, half->second.name);
            Queue(watch, FILE_ACTION_RENAMED_NEW_NAME, name);
          }
          if (is_dir && watch->subtree) Renamed(watch, half->second.name, name);
          watch->moved_from.erase(half);
        } else {
          // No first half means the entry came from outside what this handle watches, so to the
          // reader it is new.
          if (wanted) Queue(watch, FILE_ACTION_ADDED, name);
          if (is_dir && watch->subtree) FolderAppeared(watch, name);
        }
      } else if (event.mask & IN_DELETE) {
        if (wanted) Queue(watch, FILE_ACTION_REMOVED, name);
      } else if (event.mask & IN_MODIFY) {
        // The descriptor may be shared with a handle that asked for more, so each handle's own
        // filter decides.
        if (watch->filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
          Queue(watch, FILE_ACTION_MODIFIED, name);
      } else if (event.mask & IN_ATTRIB) {
        if (watch->filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY))
          Queue(watch, FILE_ACTION_MODIFIED, name);
      }
    }
  }

  // Halves of moves whose other half did not come: the name left the tree.
  void FlushHalves() {
    // The holders are collected first because RemoveFolders changes by_descriptor_, which must not
    // happen while it is being walked.
    std::set<std::shared_ptr<Watch>> holders;
    for (auto& shared : by_descriptor_)
      for (auto& user : shared.second)
        if (!user.first->moved_from.empty()) holders.insert(user.first);
    for (const auto& watch : holders) {
      for (auto& half : watch->moved_from) {
        if (WantsName(*watch, half.second.is_dir)) Queue(watch, FILE_ACTION_REMOVED, half.second.name);
        if (half.second.is_dir && watch->subtree) {
          const std::string gone = half.second.name;
          // The watches would follow the folder to its new place outside the tree and report
          // changes there under the old names, so they are removed.
          RemoveFolders(*watch, [&](const std::string& f) { return HasPrefix(f, gone); });
        }
      }
      watch->moved_from.clear();
    }
    halves_held_ = false;
  }

  void DeliverTouched() {
    for (const auto& watch : touched_) Deliver(*watch);
    touched_.clear();
  }

  void Run() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      pollfd wait = {fd_, POLLIN, 0};
      bool held;
      {
        std::lock_guard<std::mutex> guard(lock);
        held = halves_held_;
      }
      // The two halves of a move are queued together; a short wait lets a
      // half read at the end of a batch find its partner in the next.
      int ready = poll(&wait, 1, held ? 5 : -1);
      // Only the poll with a limit can time out. Five milliseconds without an event mean that no
      // partner is coming for the halves held.
      if (ready == 0) {
        std::lock_guard<std::mutex> guard(lock);
        FlushHalves();
        DeliverTouched();
        continue;
      }
      // Waiting and reading happen without the lock, so calls on other threads are held up only
      // while a batch is handled.
      ssize_t count = read(fd_, buffer, sizeof buffer);
      if (count <= 0) continue;
      std::lock_guard<std::mutex> guard(lock);
      for (ssize_t at = 0; at < count;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
        Handle(*event);
        // Records vary in size: `len` covers the name with its padding, so this lands on the next
        // header.
        at += sizeof(inotify_event) + event->len;
      }
      DeliverTouched();
    }
  }
};

// Its destructor takes the engine's lock, so the last reference must not be dropped by code
// already holding it. Functions that need both therefore look up the object before they take the
// lock, and so release it afterwards.
class DirectoryObject : public zk::KernelObject {
 public:
  explicit DirectoryObject(std::shared_ptr<Watch> watch_state)
      : zk::KernelObject(kDirectoryKind), watch(std::move(watch_state)) {}
  ~DirectoryObject() override {
    Engine& engine = Engine::Get();
    std::lock_guard<std::mutex> guard(engine.lock);
    engine.Close(watch);
  }
  const std::shared_ptr<Watch> watch;
};

}  // namespace

namespace zk {

// Nothing is watched yet; that starts with the first ReadDirectoryChangesW. A failed registration
// gives 0, which becomes INVALID_HANDLE_VALUE, the value callers test for.
HANDLE OpenDirectoryHandle(const std::string& native_path) {
  auto watch = std::make_shared<Watch>();
  watch->root = native_path;
  while (watch->root.size() > 1 && watch->root.back() == '/') watch->root.pop_back();
  HANDLE handle = RegisterHandle(std::make_shared<DirectoryObject>(watch));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

// Has to be called between opening the handle and its first read. Afterwards it returns false and
// changes nothing, since the tree has been built without it.
bool LimitDirectoryWatch(HANDLE directory_handle, DWORD budget) {
  std::shared_ptr<DirectoryObject> directory = LookupHandleOf<DirectoryObject>(directory_handle, kDirectoryKind);
  if (!directory) return false;
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  if (directory->watch->started) return false;
  directory->watch->budget = budget;
  return true;
}

// Names are relative to the root, which appears as an empty string, and come in descriptor order.
// The list is empty for a handle that has not been read yet.
std::vector<std::string> WatchedFolders(HANDLE directory_handle) {
  std::vector<std::string> folders;
  std::shared_ptr<DirectoryObject> directory = LookupHandleOf<DirectoryObject>(directory_handle, kDirectoryKind);
  if (!directory) return folders;
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  for (const auto& folder : directory->watch->folders) folders.push_back(folder.second);
  return folders;
}

}  // namespace zk

extern "C" {

HANDLE CreateIoCompletionPort(HANDLE FileHandle, HANDLE ExistingCompletionPort, ULONG_PTR CompletionKey, DWORD) {
  std::shared_ptr<PortObject> port;
  if (ExistingCompletionPort) {
    port = zk::LookupHandleOf<PortObject>(ExistingCompletionPort, kPortKind);
    if (!port) return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, (HANDLE)0);
  }
  if (FileHandle == INVALID_HANDLE_VALUE) {
    // A bare new port cannot be combined with an existing one; joining needs a directory handle.
    if (port) return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, (HANDLE)0);
    return zk::RegisterHandle(std::make_shared<PortObject>());
  }
  std::shared_ptr<DirectoryObject> directory = zk::LookupHandleOf<DirectoryObject>(FileHandle, kDirectoryKind);
  if (!directory) return zk::Fail<HANDLE>(ERROR_INVALID_HANDLE, (HANDLE)0);
  HANDLE port_handle = ExistingCompletionPort;
  if (!port) {
    port = std::make_shared<PortObject>();
    port_handle = zk::RegisterHandle(port);
    if (!port_handle) return (HANDLE)0;
  }
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  // This replaces any earlier port. Complete looks at the port only when a read finishes, so a
  // read already pending reports to the new one.
  directory->watch->port = port;
  directory->watch->key = CompletionKey;
  return port_handle;
}

BOOL GetQueuedCompletionStatus(HANDLE CompletionPort, LPDWORD lpNumberOfBytesTransferred, PULONG_PTR lpCompletionKey,
                               LPOVERLAPPED* lpOverlapped, DWORD dwMilliseconds) {
  std::shared_ptr<PortObject> port = zk::LookupHandleOf<PortObject>(CompletionPort, kPortKind);
  if (!port || !lpNumberOfBytesTransferred || !lpCompletionKey || !lpOverlapped)
    return zk::Fail<BOOL>(port ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE, FALSE);
  std::unique_lock<std::mutex> guard(port->lock);
  // The condition is checked before any waiting, so a timeout of 0 just polls. It also covers
  // wakeups without a cause.
  auto arrived = [&] { return !port->packets.empty() || port->closed; };
  if (dwMilliseconds == INFINITE) {
    port->ready.wait(guard, arrived);
  } else if (!port->ready.wait_for(guard, std::chrono::milliseconds(dwMilliseconds), arrived)) {
    *lpOverlapped = nullptr;
    return zk::Fail<BOOL>(WAIT_TIMEOUT, FALSE);
  }
  // Closing wins over waiting packets: those still in the queue are not handed out.
  if (port->closed) {
    *lpOverlapped = nullptr;
    return zk::Fail<BOOL>(ERROR_ABANDONED_WAIT_0, FALSE);
  }
  Packet packet = port->packets.front();
  port->packets.pop_front();
  guard.unlock();
  *lpNumberOfBytesTransferred = packet.bytes;
  *lpCompletionKey = packet.key;
  *lpOverlapped = packet.overlapped;
  SetLastError(packet.status);
  // ERROR_NOTIFY_ENUM_DIR counts as success with 0 bytes, and GetLastError tells it apart. An
  // aborted read returns FALSE but with its OVERLAPPED pointer set, whereas a timeout or a closed
  // port leaves that pointer null.
  return packet.status == 0 || packet.status == ERROR_NOTIFY_ENUM_DIR;
}

BOOL PostQueuedCompletionStatus(HANDLE CompletionPort, DWORD dwNumberOfBytesTransferred, ULONG_PTR dwCompletionKey,
                                LPOVERLAPPED lpOverlapped) {
  std::shared_ptr<PortObject> port = zk::LookupHandleOf<PortObject>(CompletionPort, kPortKind);
  if (!port) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // The pointer is only passed along, never followed, so a caller may post null or a value of its
  // own as a signal.
  port->Post({dwNumberOfBytesTransferred, dwCompletionKey, lpOverlapped, 0});
  return TRUE;
}

BOOL ReadDirectoryChangesW(HANDLE hDirectory, LPVOID lpBuffer, DWORD nBufferLength, BOOL bWatchSubtree,
                           DWORD dwNotifyFilter, LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped,
                           LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
  // Declared before the engine's lock so that a handle closed meanwhile is
  // destroyed (which takes that lock) only after it is released.
  std::shared_ptr<DirectoryObject> directory = zk::LookupHandleOf<DirectoryObject>(hDirectory, kDirectoryKind);
  if (!directory) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // Records are written straight into the buffer, so it must be aligned to 4 bytes. Completion
  // routines are refused; results come through the event, the port or the OVERLAPPED block.
  if (!lpOverlapped || lpCompletionRoutine || dwNotifyFilter == 0 || (!lpBuffer && nBufferLength) ||
      (reinterpret_cast<uintptr_t>(lpBuffer) & 3))
    return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  Watch& watch = *directory->watch;
  if (watch.failure) return zk::Fail<BOOL>(watch.failure, FALSE);
  // A watch has room for one buffer and one OVERLAPPED block, so a second read has to wait until
  // the first is completed.
  if (watch.reading) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  // Later reads keep the filter and subtree choice of the first, whatever they pass.
  if (!watch.started) {
    watch.filter = dwNotifyFilter;
    watch.subtree = bWatchSubtree != FALSE;
    if (DWORD error = engine.Start(directory->watch)) return zk::Fail<BOOL>(error, FALSE);
  }
  watch.reading = true;
  watch.buffer = static_cast<BYTE*>(lpBuffer);
  watch.length = nBufferLength;
  watch.bytes_returned = lpBytesReturned;
  watch.overlapped = lpOverlapped;
  lpOverlapped->Internal = ERROR_IO_PENDING;
  lpOverlapped->InternalHigh = 0;
  // The reset must come before Deliver, which may set the event at once; the other way round that
  // signal would be wiped out.
  if (lpOverlapped->hEvent) ResetEvent(lpOverlapped->hEvent);
  // Changes that gathered between two reads complete this one immediately. TRUE therefore means
  // only that the read was accepted.
  engine.Deliver(watch);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

void ZkSetDirectoryWatchCap(DWORD count) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  engine.cap = count;
}

}  // extern "C"
