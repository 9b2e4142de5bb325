// What the connector tests and their peer program (connector_peer) share:
// a processor that gives the connector library an error base, so that its
// errors are reported as they are in a host, and a connector that writes
// down what reaches it, one line per event.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "Connector.h"
#include "ProcessorHarness.h"
#include "TestFiles.h"

// The error base the connector library gets in the tests.
enum : uint16_t { kConnectorErrorBase = 300 };

class ConnectorProcessor : public ScriptProcessor {
 public:
  explicit ConnectorProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return kConnectorErrorBase; }
};

// A short description of a received value: "string N text", "serialized N"
// for a string that holds a serialized value, "vector N", "int N", or the
// type number.
inline std::string Describe(Variable& value) {
  char line[96];
  switch (value.GetType()) {
    case ZV_STRING:
      if (value.IsSerialized()) {
        snprintf(line, sizeof line, "serialized %d", (int)value.GetLen());
      } else {
        snprintf(line, sizeof line, "string %d %.40s", (int)value.GetLen(), value.GetData());
      }
      break;
    case ZV_VECTOR:
      snprintf(line, sizeof line, "vector %d", (int)value.GetDim());
      break;
    case ZV_INT:
      snprintf(line, sizeof line, "int %d", (int)value.GetLongNumb());
      break;
    default:
      snprintf(line, sizeof line, "type %d", (int)value.GetType());
      break;
  }
  return line;
}

// A connector that keeps the values it receives and the events it meets as
// lines, and hands each line to Note (which the peer program prints).
class RecordingConnector : public Connector {
 public:
  using Connector::Connector;
  using Connector::Receive;

  void ReceiveNotify() override {
    Variable value;
    while (Receive(value)) {
      Note("received " + Describe(value));
      value.Clear();
    }
  }
  void ConnectionLost() override {
    Note("lost");
    Connector::ConnectionLost();
  }
  virtual void Note(const std::string& line) { Lines.push_back(line); }

  std::vector<std::string> Lines;
};

// Removes, when the process ends, the shared memory objects of a runtime
// folder that nobody closed: those of a peer process the test killed.
class LeftMappings {
 public:
  explicit LeftMappings(std::string folder) : folder_(std::move(folder)) {}
  ~LeftMappings() {
    char id[64] = {};
    FILE* file = fopen((folder_ + "/mappings.id").c_str(), "r");
    if (!file) return;
    bool read = fgets(id, sizeof id, file) != nullptr;
    fclose(file);
    if (!read) return;
    id[strcspn(id, "\r\n")] = 0;
    const std::string prefix = "zelk." + std::to_string(geteuid()) + "." + id + ".";
    DIR* shm = opendir("/dev/shm");
    if (!shm) return;
    while (dirent* entry = readdir(shm))
      if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) unlink(("/dev/shm/" + std::string(entry->d_name)).c_str());
    closedir(shm);
  }

 private:
  std::string folder_;
};

// A processor of the test's own with the connector library's error base,
// in a runtime folder of its own. The message layer picks its folder once
// per process, at the first window, so the folder is one per process and
// the windows reach other processes only when `crossProcess` is set.
class ConnectorFixture : public ProcessorFixture<ConnectorProcessor> {
 protected:
  void SetUp() override {
    static TempFolder folder;  // removed when the process ends
    static LeftMappings left(folder.Path());
    ASSERT_FALSE(folder.Path().empty());
    setenv("ZELK_RUNTIME_DIR", folder.Path().c_str(), 1);
    ProcessorFixture<ConnectorProcessor>::SetUp();
    // What an earlier test of this thread left posted (a wake-up of its
    // connector, a late socket event) is handled before this one starts,
    // so that no test sees another's messages.
    Pump(20);
  }

  // Dispatches the thread's messages until the condition holds or the time
  // (ms) is up; whether it holds.
  template <class Condition>
  static bool PumpUntil(Condition holds, int ms = 3000) {
    DWORD start = GetTickCount();
    for (;;) {
      MSG message;
      while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      if (holds()) return true;
      if (GetTickCount() - start >= (DWORD)ms) return false;
      Sleep(5);
    }
  }
  static void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
  }
  bool Reported(const std::string& text) const { return P->Err.find(text) != std::string::npos; }
};
