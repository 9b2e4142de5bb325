// serialpeer: the far end of the serial ports a test script talks to.
//
//   serialpeer ARGS...
//
// runs the host ZELK_SERIAL_HOST with ARGS, after making pseudo-terminal
// pairs and listing their slaves as COM1, COM2, ... in zelkmedia.ini of the
// Windows folder ZELK_WINDIR. What else happens is read from NAME.peer in
// the folder ZELK_SERIAL_PEER_DIR, NAME being the project of the /pNAME.prj
// argument; one instruction a line, texts with C escapes (\r \n \t \\ \xNN):
//
//   ports N                  pairs for COM1 .. COMN (1 without the line)
//   map K PATH               COMK names PATH instead of a pair
//   send K TEXT              TEXT waits in COMK's input when the host starts
//   reply K REQUEST ANSWER   COMK answers ANSWER each time REQUEST has come
//   hold K                   COMK is opened, exclusively, before the host
//                            starts and stays open while it runs
//
// Once the host has ended, every pair's received bytes follow its output as
// "COMK got: TEXT" (escaped the same way), and the host's exit code is the
// peer's.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winfileio.h"

namespace {

struct Pair {
  int Master = -1;
  int Slave = -1;
  std::string Path;      // the slave, or what `map` names
  std::string Pending;   // received and not yet matched against the replies
  std::string Received;  // everything received
};

struct Reply {
  int Port;
  std::string Request, Answer;
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

std::string Escape(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (c >= 32 && c < 127) out += static_cast<char>(c);
    else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += size_t(n);
  }
}

std::string ProjectName(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 6 && (arg.compare(0, 2, "/p") == 0) && arg.compare(arg.size() - 4, 4, ".prj") == 0)
      return arg.substr(2, arg.size() - 6);
  }
  return std::string();
}

// Reads what has arrived on every pair and answers the replies it completes.
void Serve(std::vector<Pair>& pairs, const std::vector<Reply>& replies) {
  for (size_t k = 0; k < pairs.size(); ++k) {
    Pair& pair = pairs[k];
    if (pair.Master < 0) continue;
    char bytes[4096];
    ssize_t n;
    while ((n = read(pair.Master, bytes, sizeof bytes)) > 0) {
      pair.Received.append(bytes, size_t(n));
      pair.Pending.append(bytes, size_t(n));
    }
    for (bool matched = true; matched;) {
      matched = false;
      for (const Reply& reply : replies) {
        if (reply.Port != int(k) + 1) continue;
        const size_t at = pair.Pending.find(reply.Request);
        if (at == std::string::npos) continue;
        pair.Pending.erase(0, at + reply.Request.size());
        WriteAll(pair.Master, reply.Answer);
        matched = true;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* host = getenv("ZELK_SERIAL_HOST");
  const char* windows = getenv("ZELK_WINDIR");
  if (!host || !windows) {
    fprintf(stderr, "serialpeer: ZELK_SERIAL_HOST and ZELK_WINDIR must be set\n");
    return 2;
  }
  int ports = 1;
  std::vector<std::pair<int, std::string>> maps, sends;
  std::vector<Reply> replies;
  std::vector<int> holds;
  const char* folder = getenv("ZELK_SERIAL_PEER_DIR");
  const std::string name = ProjectName(argc, argv);
  if (folder && !name.empty()) {
    std::ifstream file(std::string(folder) + "/" + name + ".peer");
    std::string line;
    while (std::getline(file, line)) {
      std::istringstream words(line);
      std::string verb;
      int port = 0;
      words >> verb >> port;
      std::string a, b;
      words >> a >> b;
      if (verb == "ports") ports = port;
      else if (verb == "map") maps.push_back({port, a});
      else if (verb == "send") sends.push_back({port, Unescape(a)});
      else if (verb == "reply") replies.push_back({port, Unescape(a), Unescape(b)});
      else if (verb == "hold") holds.push_back(port);
    }
  }
  std::vector<Pair> pairs(size_t(ports > 0 ? ports : 0));
  for (Pair& pair : pairs) {
    struct termios raw;
    memset(&raw, 0, sizeof raw);
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char path[256];
    if (openpty(&pair.Master, &pair.Slave, path, &raw, nullptr) != 0) {
      perror("serialpeer: openpty");
      return 2;
    }
    fcntl(pair.Master, F_SETFL, fcntl(pair.Master, F_GETFL) | O_NONBLOCK);
    fcntl(pair.Master, F_SETFD, FD_CLOEXEC);
    fcntl(pair.Slave, F_SETFD, FD_CLOEXEC);
    pair.Path = path;
  }
  for (const auto& map : maps)
    if (map.first >= 1 && size_t(map.first) <= pairs.size()) pairs[size_t(map.first) - 1].Path = map.second;
  {
    std::ofstream ini(std::string(windows) + "/zelkmedia.ini");
    ini << "[SerialPorts]\n";
    for (size_t k = 0; k < pairs.size(); ++k) ini << "COM" << k + 1 << "=" << pairs[k].Path << "\n";
  }
  for (const auto& send : sends)
    if (send.first >= 1 && size_t(send.first) <= pairs.size())
      WriteAll(pairs[size_t(send.first) - 1].Master, send.second);
  std::vector<HANDLE> held;
  for (int port : holds) {
    const std::string device = "COM" + std::to_string(port);
    HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "serialpeer: cannot hold %s (%u)\n", device.c_str(), GetLastError());
      return 2;
    }
    held.push_back(h);
  }
  fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    perror("serialpeer: fork");
    return 2;
  }
  if (child == 0) {
    std::vector<char*> args;
    args.push_back(const_cast<char*>(host));
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(host, args.data());
    perror("serialpeer: exec");
    _exit(127);
  }
  int status = 0;
  for (;;) {
    std::vector<struct pollfd> waits;
    for (const Pair& pair : pairs)
      if (pair.Master >= 0) waits.push_back({pair.Master, POLLIN, 0});
    // The host's end gives no descriptor to wait on: a short wait bounds how
    // late it is seen.
    poll(waits.data(), waits.size(), 20);
    Serve(pairs, replies);
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
  }
  Serve(pairs, replies);
  for (HANDLE h : held) CloseHandle(h);
  for (size_t k = 0; k < pairs.size(); ++k)
    printf("COM%zu got: %s\n", k + 1, Escape(pairs[k].Received).c_str());
  fflush(stdout);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1;
}
