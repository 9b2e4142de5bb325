// A pseudo-terminal pair whose slave is COM1..COMn of a private Windows
// folder, for tests that open ports through CreateFileA.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace serialtest {

class PortPairs {
 public:
  // n pairs, listed as COM1 .. COMn in zelkmedia.ini of a fresh folder that
  // ZELK_WINDIR then names.
  explicit PortPairs(int n) {
    char folder[] = "/tmp/zkserialXXXXXX";
    Folder = mkdtemp(folder) ? folder : "";
    std::ofstream ini(Folder + "/zelkmedia.ini");
    ini << "[SerialPorts]\n";
    for (int k = 0; k < n; ++k) {
      struct termios raw = {};
      cfmakeraw(&raw);
      cfsetispeed(&raw, B9600);
      cfsetospeed(&raw, B9600);
      int master = -1, slave = -1;
      char path[256];
      if (openpty(&master, &slave, path, &raw, nullptr) != 0) continue;
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
      Masters.push_back(master);
      Slaves.push_back(slave);
      Paths.push_back(path);
      ini << "COM" << k + 1 << "=" << path << "\n";
    }
    setenv("ZELK_WINDIR", Folder.c_str(), 1);
  }
  ~PortPairs() {
    for (int fd : Masters) close(fd);
    for (int fd : Slaves) close(fd);
    unlink((Folder + "/zelkmedia.ini").c_str());
    rmdir(Folder.c_str());
  }
  // What the far end of pair k has received, waiting up to 5 s for at
  // least `least` bytes (the terminal layer passes bytes on asynchronously).
  std::string Received(size_t k, size_t least) const {
    std::string out;
    char bytes[256];
    for (int round = 0; round < 500; ++round) {
      ssize_t n;
      while ((n = read(Masters[k], bytes, sizeof bytes)) > 0) out.append(bytes, size_t(n));
      if (out.size() >= least) break;
      struct pollfd p = {Masters[k], POLLIN, 0};
      poll(&p, 1, 10);
    }
    return out;
  }
  void Send(size_t k, const std::string& bytes) const {
    if (write(Masters[k], bytes.data(), bytes.size()) != ssize_t(bytes.size())) abort();
  }

  const std::string& Path(size_t k) const { return Paths[k]; }

  std::string Folder;
  std::vector<int> Masters, Slaves;
  std::vector<std::string> Paths;  // of the slaves
};

}  // namespace serialtest
