// The two-broker rig: the test program runs in user, network, mount and
// process-ID namespaces of its own, which tests/net/RunInNetns.sh makes,
// with its loopback up, a hosts file that knows "far" as 127.0.0.2, and
// name look-ups from that file only. Every process it starts (brokers, the
// target service) ends with it.
//
// "Near" is the broker on 127.0.0.1 in the test's own runtime folder;
// "far" the broker on 127.0.0.2 in a folder of its own, beside the target
// service (broker_target). The test is the client: it finds the near
// broker by its service and topic and speaks the window protocol to it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <windows.h>

#include "Connector.h"

extern char** environ;

// Runs `body` with a folder of its own in the namespaces described above;
// its exit code, or 77 when the program runs outside them.
int RunInRig(int (*body)(int, char**), int argc, char** argv);

// A file's whole text, "" when it cannot be read.
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// Serves the thread's messages until the condition holds or `ms` passed;
// whether it holds.
template <class Condition>
bool ServeUntil(Condition condition, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    usleep(5000);
  }
}

// A process the rig started, its standard output and error in a file.
class Spawned {
 public:
  Spawned(const std::vector<std::string>& args, const std::vector<std::string>& environment, const std::string& output);
  ~Spawned() { Kill(); }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  pid_t Pid() const { return pid_; }
  std::string Output() const { return ReadText(output_); }
  // The exit code within `ms`: 128 + signal for a killed one, -1 when it
  // runs on.
  int Wait(int ms);
  void Signal(int number) {
    if (pid_ > 0) kill(pid_, number);
  }
  void Kill();

 private:
  pid_t pid_ = 0;
  std::string output_;
};

// A broker of the rig with its runtime folder, its Windows folder (zelk.ini
// naming its data folder) and its log.
struct BrokerHost {
  std::string RunDir, WinDir, DataDir, Log, Grants;
  std::vector<std::string> Environment() const;
};
BrokerHost MakeBrokerHost(const std::string& root, const std::string& name);

// The test client: an unnamed connector of the test's processor.
class RigClient : public Connector {
 public:
  explicit RigClient(Processor* processor) : Connector(processor, nullptr) {}
  // The near broker's connection window for this client, 0 when none.
  HWND FindBroker();
  // Sends the command with the value to the peer and waits for an answer
  // (511); true when one came within `ms`.
  bool Ask(unsigned short command, Variable& value, Variable& answerValue, int ms);
  long Query(unsigned short command) {
    Variable empty;
    return Send(peerWnd, command, empty, 0);
  }
  long SendTo(HWND window, unsigned short command, Variable& value) { return Send(window, command, value, 0); }
  void SetPeer(HWND window) { peerWnd = window; }
  // Texts sent to the client, in order of arrival.
  void ReceiveNotify() override {
    Variable value;
    while (Receive(value)) {
      Received.push_back(value.GetType() == ZV_STRING && value.GetData() ? value.GetData() : "?");
      value.Clear();
    }
  }
  std::vector<std::string> Received;
};
