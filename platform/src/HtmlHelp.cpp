// The layer's HTML Help control: compiled help files shown by the desktop's
// viewer program, xchm, started with an argument vector (no shell).
//
// A request names "FILE" or "FILE::TOPIC". One viewer runs per help file;
// a second request for the same file and page brings that viewer's window
// to the front instead of starting another, and one for another page of a
// file already shown starts the viewer over on that page, since the viewer
// takes its page only when it starts. The contents, index and search
// requests open the file at its start page (the viewer has no command for
// them); a context number becomes the viewer's -c. What answers is a
// handle standing for the viewer (its process id): the layer has no window
// of its own for another program's. A request answers 0, with nothing
// started, for a file that is no compiled help file, where no display is
// reached (headless, a batch run) and when the viewer cannot be started or
// ends at once. HH_CLOSE_ALL ends every viewer that the process started,
// and so does the end of the process, as help windows go with the program
// that opened them.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HtmlHelpViewer.h"
#include "LastError.h"
#include "platform/zkfreshsignals.h"
#include "platform/winerror.h"
#include "platform/winhelp.h"
#include "platform/zkpresent.h"
#include "platform/winfile.h"

extern char** environ;

namespace {

const char kViewer[] = "xchm";
// How long a viewer that cannot reach its display takes to give up.
constexpr auto kStartCheck = std::chrono::milliseconds(500);
const char kSignature[] = "ITSF";  // the first bytes of a compiled help file

struct Viewer {
  pid_t pid = 0;
  std::vector<std::string> argv;
  std::shared_ptr<std::atomic<bool>> ended;
};

std::mutex& ViewersLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
// By the help file's native path.
std::map<std::string, Viewer>& Viewers() {
  static auto* viewers = new std::map<std::string, Viewer>;
  return *viewers;
}

bool IsCompiledHelp(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char head[4] = {};
  const bool read = fread(head, 1, sizeof head, file) == sizeof head;
  fclose(file);
  return read && memcmp(head, kSignature, sizeof head) == 0;
}

bool DisplayReached() {
  const char* display = getenv("DISPLAY");
  const char* mode = getenv("ZELK_DISPLAY");
  if (!display || !*display || (mode && strcmp(mode, "headless") == 0)) return false;
  return !ZkIsUnattended();
}

// With the lock held.
void End(Viewer& viewer) {
  if (!viewer.ended->load()) kill(viewer.pid, SIGTERM);
}

// With the lock held: the viewer started, or one with pid 0.
Viewer Start(const std::vector<std::string>& argv) {
  Viewer viewer;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  // The viewer reads nothing of the program's and writes nothing into its
  // output; its complaints go where the program's own errors go.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  const zk::FreshSignals signals;
  const int failed = posix_spawnp(&child, args[0], &actions, signals.Attributes(), args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return viewer;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  // The viewer outlives the call; its end is collected so that it leaves no
  // zombie, and tells whether it still runs.
  std::thread([child, ended] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ended->store(true);
  }).detach();
  const auto until = std::chrono::steady_clock::now() + kStartCheck;
  while (!ended->load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended->load()) return viewer;
  viewer.pid = child;
  viewer.argv = argv;
  viewer.ended = ended;
  return viewer;
}

HWND Handle(const Viewer& viewer) { return HWND(uintptr_t(viewer.pid)); }

void EndAll() {
  std::lock_guard<std::mutex> hold(ViewersLock());
  for (auto& entry : Viewers()) End(entry.second);
  Viewers().clear();
}

}  // namespace

namespace zk {

std::vector<std::string> HelpViewerArguments(const std::string& path, const std::string& topic, UINT command,
                                             DWORD_PTR data) {
  const std::string file = !path.empty() && path[0] == '-' ? "./" + path : path;
  if (command == HH_HELP_CONTEXT) return {kViewer, "-c", std::to_string(uint32_t(data)), file};
  if ((command == HH_DISPLAY_TOPIC || command == HH_DISPLAY_TOC) && !topic.empty()) {
    const size_t start = topic.find_first_not_of("/\\");
    return {kViewer, "file:" + path + "#xchm:/" + (start == std::string::npos ? "" : topic.substr(start))};
  }
  return {kViewer, file};
}

}  // namespace zk

extern "C" HWND HtmlHelpA(HWND, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  if (uCommand == HH_CLOSE_ALL) {
    EndAll();
    return 0;
  }
  static std::once_flag ending;
  std::call_once(ending, [] { atexit(EndAll); });
  std::lock_guard<std::mutex> hold(ViewersLock());
  if (!pszFile) return zk::Fail<HWND>(ERROR_INVALID_PARAMETER, 0);
  const std::string text = pszFile;
  const size_t split = text.find("::");
  const std::string path = ZkNativePath(text.substr(0, split).c_str());
  const std::string topic = split == std::string::npos ? std::string() : text.substr(split + 2);
  if (!IsCompiledHelp(path)) return zk::Fail<HWND>(ERROR_FILE_NOT_FOUND, 0);
  if (!DisplayReached()) return zk::Fail<HWND>(ERROR_NOT_SUPPORTED, 0);
  const std::vector<std::string> argv = zk::HelpViewerArguments(path, topic, uCommand, dwData);
  auto found = Viewers().find(path);
  if (found != Viewers().end()) {
    Viewer& shown = found->second;
    if (!shown.ended->load() && shown.argv == argv) {
      ZkRaiseProcessWindows(DWORD(shown.pid));
      return Handle(shown);
    }
    End(shown);
    Viewers().erase(found);
  }
  Viewer started = Start(argv);
  if (!started.pid) return zk::Fail<HWND>(ERROR_FILE_NOT_FOUND, 0);
  Viewers()[path] = started;
  return Handle(started);
}
