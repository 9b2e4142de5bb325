// SHFileOperationA: the lists of paths, the questions and error boxes, and
// the walk over sources that copies, moves, deletes or renames each one
// (the transfers themselves are in FileOperationsCopy.cpp and
// FileOperationsTrash.cpp).
#include "shell/FileOperations.h"

#include "platform/winfileop.h"
#include "platform/winfileio.h"
#include "platform/winformatmsg.h"
#include "platform/winmenu.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LastError.h"

namespace {

using zk::fileops::FolderOf;
using zk::fileops::NameOf;

// Carries out a shell file request by turning its lists into native paths and walking over them.
// SHFileOperationA builds one Operation per call; Run keeps a progress window around
// RunWithProgress, which checks every source and then hands over to Delete, Rename or Transfer.
// Transfer passes each pair through Admissible and on to CopyItem or MoveItem, which call
// themselves to merge folders that exist on both sides. Three members steer the walk: failure_ and
// cancelled_ end it, while skipped_ only records that an item was passed over. What was done
// before a failure stays done.
enum class Answer { kYes, kNo, kCancel };

// Each path ends in a zero and the list in one more: "a\0b\0\0" gives "a" and "b". The caller must
// supply that last zero, as nothing else ends the walk.
std::vector<std::string> PathList(LPCSTR list) {
  std::vector<std::string> paths;
  if (!list) return paths;
  for (const char* at = list; *at; at += strlen(at) + 1) paths.push_back(at);
  return paths;
}

// The native path without a closing '/' (the root keeps its one).
std::string Native(const std::string& path) {
  std::string native = ZkNativePath(path.c_str());
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

// lstat looks at the item itself, so a link whose target is gone still exists, and a link to a
// folder is not taken for a folder by those who test `st`.
bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat own;
  return lstat(path.c_str(), st ? st : &own) == 0;
}

// Follows links, unlike Exists: a link to a folder is a folder that items can be put into.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Empty when any part of the path cannot be resolved; an empty path stands for the current folder.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.empty() ? "." : path.c_str(), real) ? std::string(real) : std::string();
}

// Whether `target` (which need not exist) lies in or is the folder `source`.
bool InsideOf(const std::string& target, const std::string& source) {
  const std::string folder = RealPath(source);
  // Only the parent is resolved, since realpath fails on a target that does not exist yet; the
  // name is put back below.
  const std::string parent = RealPath(FolderOf(target).empty() ? "." : FolderOf(target));
  if (folder.empty() || parent.empty()) return false;
  const std::string where = (parent == "/" ? std::string() : parent) + "/" + NameOf(target);
  // The slash in the comparison keeps neighbours apart: for the folder "/a/b", "/a/b/c" lies
  // inside and "/a/bc" does not. The root has a case of its own because "//" would match no path.
  return where == folder || where.compare(0, folder.size() + 1, folder + "/") == 0 ||
         (folder == "/" && !where.empty());
}

std::string SystemText(DWORD code) {
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  std::string out(text, n);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  // When the system has no text, code 5 reads "Error 5."
  if (out.empty()) out = "Error " + std::to_string(code) + ".";
  return out;
}

class Operation {
 public:
  explicit Operation(const SHFILEOPSTRUCTA& request)
      : owner_(request.hwnd),
        flags_(request.fFlags),
        func_(request.wFunc) {}

  int Run(const SHFILEOPSTRUCTA& request) {
    zk::fileops::ProgressWindow progress(request.hwnd, func_, flags_, request.lpszProgressTitle);
    progress_ = &progress;
    const int result = RunWithProgress(request);
    // The window is a local of this call, so the pointer must not outlive it.
    progress_ = nullptr;
    return result;
  }

  int RunWithProgress(const SHFILEOPSTRUCTA& request) {
    std::vector<std::string> sources = PathList(request.pFrom);
    std::vector<std::string> targets = PathList(request.pTo);
    if (sources.empty()) return ERROR_INVALID_PARAMETER;
    // All sources are checked before any is touched, so a bad one late in the list stops the
    // request with nothing done.
    for (std::string& source : sources) {
      source = Native(source);
      // "x/.." names x's parent under a name that is none of its own: as a
      // target's name, or for a removal, it would reach the wrong folder.
      if (NameOf(source) == "." || NameOf(source) == "..") {
        Fail(source, ERROR_INVALID_NAME);
        return static_cast<int>(failure_);
      }
      // The root is no item: nothing moves, renames or deletes it whole.
      if (func_ != FO_COPY && RealPath(source) == "/") {
        Fail(source, ERROR_ACCESS_DENIED);
        return static_cast<int>(failure_);
      }
    }
    switch (func_) {
      case FO_DELETE:
        Delete(sources);
        break;
      case FO_RENAME:
        // The request itself is malformed here, so the error is only returned and no box is shown.
        if (targets.empty() || sources.size() != 1) return ERROR_INVALID_PARAMETER;
        Rename(sources[0], targets[0]);
        break;
      case FO_COPY:
      case FO_MOVE:
        if (targets.empty()) return ERROR_INVALID_PARAMETER;
        // Each source needs its own target in this mode; targets beyond the number of sources are
        // ignored.
        if ((flags_ & FOF_MULTIDESTFILES) && targets.size() < sources.size()) return ERROR_INVALID_PARAMETER;
        Transfer(sources, targets);
        break;
      default:
        return ERROR_INVALID_PARAMETER;
    }
    // A failure comes before a cancel. Items that were merely skipped still give 0, and Aborted
    // tells of them.
    if (failure_) return static_cast<int>(failure_);
    return cancelled_ ? static_cast<int>(ERROR_CANCELLED) : 0;
  }

  bool Aborted() const { return skipped_ || cancelled_; }

 private:
  HWND owner_;
  FILEOP_FLAGS flags_;
  UINT func_;
  DWORD failure_ = 0;
  bool skipped_ = false;
  bool cancelled_ = false;
  zk::fileops::ProgressWindow* progress_ = nullptr;

  void Working(const std::string& path) {
    if (progress_) progress_->Item(NameOf(path));
  }

  bool Stopped() const { return failure_ != 0 || cancelled_; }

  // The default also serves an unknown func_: the sources are checked, and may fail, before the
  // switch in RunWithProgress rejects it.
  const char* Verb() const {
    switch (func_) {
      case FO_MOVE: return "move";
      case FO_COPY: return "copy";
      case FO_DELETE: return "delete";
      default: return "rename";
    }
  }

  const char* ErrorCaption() const {
    switch (func_) {
      case FO_MOVE: return "Error Moving File or Folder";
      case FO_COPY: return "Error Copying File or Folder";
      case FO_DELETE: return "Error Deleting File or Folder";
      default: return "Error Renaming File or Folder";
    }
  }

  // Ends the operation with the first failure, told in a box.
  void Fail(const std::string& path, DWORD code, const std::string& why = std::string()) {
    // Recorded before the flag is looked at, so the caller gets the code even when no box is
    // shown.
    failure_ = code;
    if (flags_ & FOF_NOERRORUI) return;
    const std::string text = "Cannot " + std::string(Verb()) + " " + NameOf(path) + ": " +
                             (why.empty() ? SystemText(code) : why);
    MessageBoxA(owner_, text.c_str(), ErrorCaption(), MB_OK | MB_ICONERROR);
  }

  // A question whose "No" is the default, so that nobody answering skips.
  Answer Ask(const std::string& text, const char* caption, bool withCancel) {
    const UINT style = (withCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION | MB_DEFBUTTON2;
    const int answer = MessageBoxA(owner_, text.c_str(), caption, style);
    if (answer == IDYES) return Answer::kYes;
    if (answer == IDCANCEL) return Answer::kCancel;
    // Anything but Yes and Cancel counts as No, a message box that could not be shown included.
    return Answer::kNo;
  }

  // Whether to go on over an existing target; false skips (or cancels).
  bool MayReplace(const std::string& target, bool folder) {
    if (flags_ & FOF_NOCONFIRMATION) return true;
    const std::string name = NameOf(target);
    const Answer answer =
        folder ? Ask("This folder already contains a folder named '" + name +
                         "'.\n\nFiles of the same name in both will each be asked about. Merge the folders?",
                     "Confirm Folder Replace", true)
               : Ask("This folder already contains a file named '" + name +
                         "'.\n\nWould you like to replace the existing file?",
                     "Confirm File Replace", true);
    if (answer == Answer::kYes) return true;
    // Cancel ends the whole operation; No passes over this item and the walk goes on.
    if (answer == Answer::kCancel) cancelled_ = true;
    else skipped_ = true;
    return false;
  }

  // Collects the names and closes the folder before anything is done to them, so that a move does
  // not change a folder while it is being read, and a deep tree does not hold a folder open at
  // each level.
  static std::vector<std::string> Children(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
      }
      closedir(dir);
    }
    return names;
  }

  // The checks every copy or move of a source passes first.
  bool Admissible(const std::string& source, const std::string& target) {
    struct stat from, to;
    if (!Exists(source, &from)) {
      Fail(source, ERROR_FILE_NOT_FOUND);
      return false;
    }
    // The same device and inode mean the same item, however the two paths are spelled; hard links
    // to one file count too.
    if (Exists(target, &to) && from.st_dev == to.st_dev && from.st_ino == to.st_ino) {
      Fail(source, ERROR_INVALID_PARAMETER, "The source and the target are the same.");
      return false;
    }
    // A folder copied into itself would meet its own copy on the way down.
    if (S_ISDIR(from.st_mode) && InsideOf(target, source)) {
      Fail(source, ERROR_INVALID_PARAMETER, "The target folder is inside the source folder.");
      return false;
    }
    return true;
  }

  void CopyItem(const std::string& source, const std::string& target) {
    Working(source);
    struct stat from, to;
    if (!Exists(source, &from)) return Fail(source, ERROR_FILE_NOT_FOUND);
    if (Exists(target, &to)) {
      const bool folders = S_ISDIR(from.st_mode) && S_ISDIR(to.st_mode);
      // A folder and a file in each other's place are an error and not a question, so
      // FOF_NOCONFIRMATION does not let one replace the other.
      if (!folders && (S_ISDIR(from.st_mode) || S_ISDIR(to.st_mode))) return Fail(target, ERROR_ALREADY_EXISTS);
      if (!MayReplace(target, folders)) return;
      if (folders) {
        for (const std::string& name : Children(source)) {
          CopyItem(source + "/" + name, target + "/" + name);
          // Unwinds every level of the recursion after a failure or a cancel; a skipped child does
          // not stop its neighbours.
          if (Stopped()) return;
        }
        return;
      }
      // `true` allows the replacing, to which MayReplace has just agreed.
      if (DWORD error = zk::fileops::CopyWhole(source, target, true)) Fail(source, error);
      return;
    }
    // With nothing at the target there is nothing to merge or ask about, so a folder goes over in
    // one call instead of child by child.
    if (DWORD error = zk::fileops::CopyWhole(source, target, false)) Fail(source, error);
  }

  // A whole copy in place of a rename, and then the source goes.
  void CopyThenRemove(const std::string& source, const std::string& target, bool replace) {
    // The source is removed only after the copy has succeeded, so a failed copy leaves it in
    // place.
    if (DWORD error = zk::fileops::CopyWhole(source, target, replace)) return Fail(source, error);
    if (DWORD error = zk::fileops::RemoveTree(source)) Fail(source, error);
  }

  void MoveItem(const std::string& source, const std::string& target) {
    Working(source);
    struct stat from, to;
    if (!Exists(source, &from)) return Fail(source, ERROR_FILE_NOT_FOUND);
    bool replace = false;
    if (Exists(target, &to)) {
      const bool folders = S_ISDIR(from.st_mode) && S_ISDIR(to.st_mode);
      if (!folders && (S_ISDIR(from.st_mode) || S_ISDIR(to.st_mode))) return Fail(target, ERROR_ALREADY_EXISTS);
      if (!MayReplace(target, folders)) return;
      if (folders) {
        for (const std::string& name : Children(source)) {
          MoveItem(source + "/" + name, target + "/" + name);
          if (Stopped()) return;
        }
        // rmdir refuses a folder that still has entries, so a failure is expected after a skip and
        // is not reported.
        rmdir(source.c_str());  // what was skipped stays where it was
        return;
      }
      // Only a target that is no folder gets here; merged folders have returned above.
      replace = true;
    }
    if (zk::fileops::MoveRename(source, target, replace) == 0) return;
    // EXDEV means that a rename cannot reach another file system. errno is tested at once, before
    // another call can change it.
    if (errno == EXDEV) return CopyThenRemove(source, target, replace);
    Fail(source, zk::Win32ErrorFromErrno(errno));
  }

  void Transfer(const std::vector<std::string>& sources, const std::vector<std::string>& targets) {
    const bool multiple = (flags_ & FOF_MULTIDESTFILES) != 0;
    const std::string to = Native(targets[0]);
    // Several sources for one target need a folder, even one that must first be made. A single
    // source takes a missing target as its new name: "/a/x" to "/d" becomes "/d/x" when "/d" is a
    // folder, else "/d".
    const bool intoFolder = !multiple && (IsFolder(to) || sources.size() > 1);
    // mkdir makes only the last level, and fails when a file already has the name; either way
    // nothing has been transferred yet.
    if (intoFolder && !IsFolder(to) && mkdir(to.c_str(), 0777) != 0) return Fail(to, zk::Win32ErrorFromErrno(errno));
    for (size_t i = 0; i < sources.size() && !Stopped(); ++i) {
      // The root is replaced by an empty text so that the result is "/x" and not "//x".
      const std::string target =
          multiple ? Native(targets[i]) : intoFolder ? (to == "/" ? "" : to) + "/" + NameOf(sources[i]) : to;
      // Admissible has recorded the failure already. It runs just before each transfer, so it sees
      // what the earlier ones have changed.
      if (!Admissible(sources[i], target)) return;
      if (func_ == FO_COPY) CopyItem(sources[i], target);
      else MoveItem(sources[i], target);
    }
  }

  void Delete(const std::vector<std::string>& sources) {
    const bool undo = (flags_ & FOF_ALLOWUNDO) != 0;
    for (const std::string& source : sources) {
      // Every item must exist before the question is asked or anything is removed.
      if (!Exists(source)) return Fail(source, ERROR_FILE_NOT_FOUND);
    }
    if (!(flags_ & FOF_NOCONFIRMATION)) {
      const std::string what =
          sources.size() == 1 ? "'" + NameOf(sources[0]) + "'" : "these " + std::to_string(sources.size()) + " items";
      const std::string text = undo ? "Are you sure you want to move " + what + " to the trash?"
                                    : "Are you sure you want to delete " + what + " for good?";
      const char* caption = sources.size() == 1 && !IsFolder(sources[0]) ? "Confirm File Delete"
                                                                          : "Confirm Folder Delete";
      if (Ask(text, caption, false) != Answer::kYes) {
        // One question covers all the items, so a No to it cancels the whole request rather than
        // skipping an item.
        cancelled_ = true;
        return;
      }
    }
    for (const std::string& source : sources) {
      Working(source);
      if (undo) {
        const DWORD why = zk::fileops::MoveToTrash(source);
        if (why == 0) continue;
        // Never destroyed unasked: the trash was what the caller wanted.
        const std::string text = "'" + NameOf(source) + "' cannot be moved to the trash (" + SystemText(why) +
                                 ").\n\nDelete it for good instead?";
        // Asked even under FOF_NOCONFIRMATION, which silences only the question above. A Yes falls
        // through to RemoveTree; any other answer leaves the item and goes on to the next.
        if (Ask(text, "Confirm File Delete", false) != Answer::kYes) {
          skipped_ = true;
          continue;
        }
      }
      if (DWORD error = zk::fileops::RemoveTree(source)) return Fail(source, error);
    }
  }

  void Rename(const std::string& source, const std::string& newName) {
    std::string target = Native(newName);
    // A bare new name stays in the source's folder: "/a/x" renamed to "y" becomes "/a/y". A name
    // with a slash is taken as a path.
    if (target.find('/') == std::string::npos && !FolderOf(source).empty()) target = FolderOf(source) + "/" + target;
    if (!Exists(source)) return Fail(source, ERROR_FILE_NOT_FOUND);
    Working(source);
    // Must come before the next test, which would find the source itself and report a clash. An
    // unchanged name is a success with nothing done.
    if (target == source) return;
    if (Exists(target)) return Fail(source, ERROR_ALREADY_EXISTS);
    if (zk::fileops::MoveRename(source, target, false) == 0) return;
    // Unlike MoveItem, a rename does not fall back to copying when the target is on another file
    // system.
    Fail(source, errno == EXDEV ? static_cast<DWORD>(ERROR_NOT_SAME_DEVICE) : zk::Win32ErrorFromErrno(errno));
  }
};

}  // namespace

extern "C" {

int SHFileOperationA(LPSHFILEOPSTRUCTA lpFileOp) {
  if (!lpFileOp) return ERROR_INVALID_PARAMETER;
  // Both output fields get a value before the work starts, so they are set even when the request
  // fails. No name mappings are made, so the caller has none to free.
  lpFileOp->fAnyOperationsAborted = FALSE;
  lpFileOp->hNameMappings = nullptr;
  Operation operation(*lpFileOp);
  const int result = operation.Run(*lpFileOp);
  lpFileOp->fAnyOperationsAborted = operation.Aborted() ? TRUE : FALSE;
  return result;
}

}  // extern "C"
