// libFuzzer entry point for the reader of UI scripts: every line form
// (answers of boxes, menus and common dialogs, input steps), read both as a
// single line and as a whole script file. The reader must never crash,
// hang or read outside its input; bad lines are only reported.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "platform/testhooks.h"
#include "win/ScriptedAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = freopen("/dev/null", "w", stderr) != nullptr;
  (void)quiet;
  std::string line(reinterpret_cast<const char*>(data), size);
  zk::win::ScriptedAnswer answer{zk::win::ScriptedKind::Box, 0, std::string()};
  zk::win::ParseAnswerLine(line.substr(0, line.find('\n')), &answer);
  static std::string path = "/tmp/zk-uiscript-fuzz-" + std::to_string(getpid()) + ".txt";
  if (FILE* file = fopen(path.c_str(), "wb")) {
    fwrite(data, 1, size, file);
    fclose(file);
    ZkLoadUiScript(path.c_str());
    ZkClearAnswers();
  }
  return 0;
}
