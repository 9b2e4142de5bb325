// AccountNamespace: a child process's own user database and PAM services.
//
// A test that needs an account of its own (a logon that succeeds) forks, and
// the child enters a new user and mount namespace in which root outside is
// root inside, then sees the folder's "etc" as /etc. Only the files the test
// wrote there (passwd, shadow, group, pam.d, ...) are its own; every other
// entry of the machine's /etc is a link into a private bind of the real
// folder, so libraries, the loader's cache and the name-service settings are
// the machine's. The whole folder is bound, not the files one by one: tools
// such as useradd, which other tests run at the same time, replace
// /etc/passwd by renaming a new file over it, and that uncovers the
// machine's file under a bind of the single file.
//
// The account most tests want is WriteThrowawayAccount's: "zkthrow", uid and
// gid 4242, with a password made anew for each run of which only the hash is
// written, and a PAM service "zelk" of pam_unix alone. Its users link
// libcrypt.
//
// Header only, for the platform and the run-time tests alike.
#pragma once

#include <crypt.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <utility>

namespace account_namespace {

// The child's exit code when the machine allows no user namespaces.
constexpr int kUnavailable = 77;

inline bool WriteProcFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && ok;
}

// The throwaway account's name and ids.
constexpr char kUser[] = "zkthrow";
constexpr char kUserSid[] = "S-1-22-1-4242";

// A fresh password of letters and digits.
inline std::string NewPassword(size_t length) {
  std::random_device random;
  std::string password = "pw";
  while (password.size() < length) password += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
  return password;
}

// Writes `folder`/etc with the throwaway account and the PAM service; the
// shadow file holds the password's hash only. False when a step fails.
inline bool WriteThrowawayAccount(const std::string& folder, const std::string& password) {
  struct crypt_data data = {};
  const char* salt = crypt_gensalt_rn("$6$", 0, nullptr, 0, data.setting, sizeof data.setting);
  const char* hash = salt ? crypt_r(password.c_str(), salt, &data) : nullptr;
  if (!hash || hash[0] != '$') return false;
  const std::string etc = folder + "/etc";
  if (mkdir(etc.c_str(), 0755) != 0 || mkdir((etc + "/pam.d").c_str(), 0755) != 0) return false;
  const std::pair<const char*, std::string> files[] = {
      {"passwd", "root:x:0:0:root:/root:/bin/sh\nzkthrow:x:4242:4242::/nonexistent:/bin/sh\n"},
      {"shadow", "root:*:19000:0:99999:7:::\nzkthrow:" + std::string(hash) + ":19000:0:99999:7:::\n"},
      {"group", "root:x:0:\nzkthrow:x:4242:\n"},
      {"pam.d/zelk", "auth required pam_unix.so\naccount required pam_unix.so\n"},
  };
  for (const auto& file : files) {
    const int fd = open((etc + "/" + file.first).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, file.second.data(), file.second.size()) == static_cast<ssize_t>(file.second.size());
    if (close(fd) != 0 || !ok) return false;
  }
  return true;
}

// Enters the namespaces with `folder`/etc as /etc. For the forked child
// only: it changes the process for good. False when that cannot be done
// (exit with kUnavailable then).
inline bool Enter(const std::string& folder) {
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  if (!WriteProcFile("/proc/self/setgroups", "deny") || !WriteProcFile("/proc/self/uid_map", "0 0 1") ||
      !WriteProcFile("/proc/self/gid_map", "0 0 1"))
    return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string own = folder + "/etc", machine = folder + "/machine-etc";
  if (mkdir(machine.c_str(), 0700) != 0 || mount("/etc", machine.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
    return false;
  DIR* entries = opendir(machine.c_str());
  if (!entries) return false;
  while (dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (lstat((own + "/" + name).c_str(), &st) == 0) continue;
    if (symlink((machine + "/" + name).c_str(), (own + "/" + name).c_str()) != 0) {
      closedir(entries);
      return false;
    }
  }
  closedir(entries);
  return mount(own.c_str(), "/etc", nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace account_namespace
