// The real mail servers of the tests, each on loopback inside the test
// program's own network namespace, so that the fixed ports 110 and 25 are
// free and nothing outside sees them.
//
// EnterMailNamespace (from main) runs the program again under
// `unshare --net --pid --fork` (the loopback link up, unprivileged ports
// from 0); the servers run as nobody through setpriv, in a folder of the
// test's own, and end with SIGTERM (or with the namespace). A test skips,
// with the reason, when a server or the namespace is missing.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace mailrig {

const char kMarker[] = "POSTBOX_MAIL_NAMESPACE";

inline bool Executable(const char* path) { return access(path, X_OK) == 0; }

inline std::string Which(const char* name) {
  const char* folders[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
  for (const char* folder : folders) {
    std::string path = std::string(folder) + "/" + name;
    if (Executable(path.c_str())) return path;
  }
  return "";
}

// Called first thing in main: runs the program again inside a namespace of
// its own (once), or answers with the namespace prepared.
inline void EnterMailNamespace(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--gtest_list_tests", 18) == 0) return;
  const char* marker = getenv(kMarker);
  if (marker && strcmp(marker, "inside") == 0) {
    if (system("ip link set lo up >/dev/null 2>&1") == 0) {
      FILE* sysctl = fopen("/proc/sys/net/ipv4/ip_unprivileged_port_start", "w");
      if (sysctl) {
        fputs("0", sysctl);
        if (fclose(sysctl) == 0) setenv(kMarker, "ready", 1);
      }
    }
    return;
  }
  if (marker) return;
  std::string unshare = Which("unshare");
  if (unshare.empty() || system((unshare + " --net --pid --fork true >/dev/null 2>&1").c_str()) != 0) {
    setenv(kMarker, "unavailable", 1);
    return;
  }
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    setenv(kMarker, "unavailable", 1);
    return;
  }
  self[length] = 0;
  setenv(kMarker, "inside", 1);
  std::vector<char*> args = {const_cast<char*>(unshare.c_str()), const_cast<char*>("--net"),
                             const_cast<char*>("--pid"), const_cast<char*>("--fork"),
                             const_cast<char*>("--kill-child"), self};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(unshare.c_str(), args.data());
  setenv(kMarker, "unavailable", 1);
}

// Why the servers cannot run here, or "" when they can.
inline std::string NamespaceProblem() {
  const char* marker = getenv(kMarker);
  if (!marker || strcmp(marker, "ready") != 0)
    return "no network namespace of its own (unshare --net --pid needs root or user namespaces)";
  if (Which("setpriv").empty()) return "setpriv is not installed";
  return "";
}

// A folder that nobody may write, removed with its contents at the end.
class Folder {
 public:
  Folder() {
    char path[] = "/tmp/postbox_serversXXXXXX";
    path_ = mkdtemp(path) ? path : "";
    chmod(path_.c_str(), 0777);
  }
  ~Folder() {
    if (!path_.empty()) system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Makes a folder inside, owned by nobody.
  void MakeFolder(const std::string& name) const {
    std::string path = *this / name;
    mkdir(path.c_str(), 0777);
    chmod(path.c_str(), 0777);
    chown(path.c_str(), 65534, 65534);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(*this / name, std::ios::binary);
    out << bytes;
    out.close();
    chown((*this / name).c_str(), 65534, 65534);
  }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One server process run as nobody, its output into `log`.
class Server {
 public:
  Server(const std::vector<std::string>& command, const std::string& log, const std::string& folder = "") {
    pid_ = fork();
    if (pid_ == 0) {
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
      std::vector<std::string> full = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
      full.insert(full.end(), command.begin(), command.end());
      std::vector<char*> args;
      for (std::string& a : full) args.push_back(&a[0]);
      args.push_back(nullptr);
      std::string setpriv = Which("setpriv");
      execv(setpriv.c_str(), args.data());
      _exit(127);
    }
  }
  ~Server() { Stop(); }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

  // Waits up to `seconds` for a greeting that begins with `prefix` on the
  // port of 127.0.0.1.
  bool WaitForGreeting(unsigned port, const std::string& prefix, const std::string& farewell, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        char buffer[256];
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        std::string greeting(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        send(fd, farewell.data(), farewell.size(), MSG_NOSIGNAL);
        recv(fd, buffer, sizeof buffer, 0);
        close(fd);
        if (greeting.compare(0, prefix.size(), prefix) == 0 && !greeting.empty()) return true;
      } else {
        close(fd);
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
};

// The configuration of a POP3 server of the test's own in `folder`: POP3
// alone on 127.0.0.1, every file in the folder, plain logins without TLS,
// one user whose maildir is folder/mail/USER (its new/ is where messages
// are put).
inline void WriteDovecotConfig(const Folder& folder, const std::string& user, const std::string& password) {
  for (const std::string& name : {std::string("run"), std::string("state"), std::string("home"), std::string("mail"),
                                  "mail/" + user, "mail/" + user + "/new", "mail/" + user + "/cur",
                                  "mail/" + user + "/tmp"})
    folder.MakeFolder(name);
  const std::string d = folder.Path();
  folder.Write("dovecot.conf",
               "protocols = pop3\nlisten = 127.0.0.1\nbase_dir = " + d + "/run\nstate_dir = " + d +
                   "/state\nlog_path = " + d + "/dovecot.log\nssl = no\nauth_mechanisms = plain\n"
                   "disable_plaintext_auth = no\nauth_failure_delay = 0\n"
                   "default_internal_user = nobody\ndefault_internal_group = nogroup\ndefault_login_user = nobody\n"
                   "mail_location = maildir:" + d + "/mail/%u\n"
                   "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + d + "/users\n}\n"
                   "userdb {\n  driver = passwd-file\n  args = " + d + "/users\n}\n"
                   "service pop3-login {\n  chroot =\n}\nservice anvil {\n  chroot =\n}\n"
                   "service imap-urlauth-login {\n  chroot =\n}\n");
  folder.Write("users", user + ":{PLAIN}" + password + ":65534:65534::" + d + "/home/" + user + "::\n");
}

}  // namespace mailrig
