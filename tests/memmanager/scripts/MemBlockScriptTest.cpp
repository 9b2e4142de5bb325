// The memory-block scripts under this folder run by zkapp, each in a folder
// of its own with its own temporary folder: the output must be the
// expected one, the exit code 0, and no temporary file of the blocks may
// stay behind, also where a script leaves blocks undestroyed.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Code keeps -1 when the program could not be started through the pipes or was ended by a signal,
// so it never looks like an exit code of 0.
struct Outcome {
  std::string Out, Err;
  int Code = -1;
};

// Runs the program as a child in the given folder and collects both outputs while it runs. Reading
// only after its end could block for ever, since a full pipe stops the child.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& folder,
            const fs::path& temporary) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return Outcome();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // 126 and 127 tell a missing folder from a program that could not be executed. The child
    // leaves by _exit, so it neither flushes the test's copied buffers nor runs its exit handlers.
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("ZELK_WINDIR", folder.c_str(), 1);
    setenv("TMPDIR", temporary.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must give up its write ends, or the reads would never meet the end of the output.
  close(out[1]);
  close(err[1]);
  Outcome result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  int waited = 0;
  // Only polls that bring nothing count, 20 ms each, so the limit is 60 seconds of silence in
  // total and a busy program may run longer.
  while (open > 0 && waited < 60000) {
    if (poll(fds, 2, 20) <= 0) {
      waited += 20;
      continue;
    }
    for (int i = 0; i < 2; i++) {
      // A hang-up counts as readable, because the read that then returns 0 is what closes the pipe
      // here. A descriptor of -1 is skipped by poll.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
        continue;
      }
      (i == 0 ? result.Out : result.Err).append(buffer, (size_t)n);
    }
  }
  // A pipe still open means the time ran out. The kill comes before waitpid, which would otherwise
  // wait on a hanging child, and the killed child leaves Code at -1.
  if (open > 0) kill(pid, SIGKILL);
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.Code = WEXITSTATUS(status);
  return result;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Pages of 4096 bytes, one letter each.
std::string Pages(const std::string& letters) {
  std::string bytes;
  for (char c : letters) bytes += std::string(4096, c);
  return bytes;
}

// The files every script finds in its folder, and what each must hold after
// the script of that name ran.
struct DataFile {
  const char* Name;
  std::string Before;
};
// The zero pages use the counted string constructor, because a literal would end at its first zero
// byte and give no pages.
const DataFile kDataFiles[] = {{"data.bin", Pages("abc")},         {"ro.bin", Pages("pq")},
                               {"series.bin", Pages("ABCD")},      {"t1.bin", Pages(std::string(2, '\0'))},
                               {"t2.bin", Pages(std::string(2, '\0'))}, {"shared.bin", Pages(std::string(4, '\0'))}};

// Starts from the contents before the run and applies what the script changes, so a file without a
// branch, such as ro.bin, must come back unchanged.
std::string Expected(const std::string& script, const DataFile& file) {
  std::string bytes = file.Before;
  if (script == "blocks" && std::string(file.Name) == "data.bin") bytes.replace(4096 + 10, 5, "hello");
  if (script == "series" && std::string(file.Name) == "series.bin") {
    bytes[4096 + 1] = '!';                         // frame 1, byte 1
    bytes += std::string(4096, '\0');              // the inserted frame, rounded to a page
    // The file had 4 pages, so the inserted frame begins at 16384 and this is its byte 2.
    bytes[16384 + 2] = 'i';
  }
  if (script == "cut" && std::string(file.Name) == "data.bin") bytes.clear();
  if (script == "threads") {
    // What one thread after the other would have left.
    const std::string name = file.Name;
    // Both halves are walked in steps of 512, 16 places each. In t1.bin every place begins with
    // "1A1"; in shared.bin one thread's marks fill the first two pages and the other's the last
    // two.
    for (int i = 0; i < 8192; i += 512) {
      if (name == "t1.bin") bytes[i] = bytes[i + 2] = '1', bytes[i + 1] = 'A';
      if (name == "t2.bin") bytes[i] = bytes[i + 2] = '2', bytes[i + 1] = 'B';
      if (name == "shared.bin") bytes[i] = 'A', bytes[8192 + i] = 'B';
    }
    if (name == "t1.bin" || name == "t2.bin")
      for (char& c : bytes)
        if (c == '\0') c = name == "t1.bin" ? '1' : '2';
  }
  return bytes;
}

class MemBlockScript : public ::testing::TestWithParam<const char*> {};

TEST_P(MemBlockScript, GivesTheExpectedOutputAndLeavesNoTemporaryFile) {
  const std::string name = GetParam();
  // mkdtemp writes the final name into this array, so it cannot be a constant string.
  char pattern[] = "/tmp/zkmem-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  fs::path folder = pattern;
  fs::path temporary = folder / "tmp";
  fs::create_directory(temporary);
  fs::copy_file(fs::path(SCRIPT_FOLDER) / (name + ".zlk"), folder / (name + ".zlk"));
  for (const DataFile& file : kDataFiles) WriteAll(folder / file.Name, file.Before);
  // The script is first packed into app.prj, which the next call runs. Without the package there
  // is nothing to run, hence the assertion.
  Outcome packed = RunProgram(ZKPACK_PATH, {"project", (folder / "app.prj").string(), name + ".zlk"}, folder, temporary);
  ASSERT_EQ(0, packed.Code) << packed.Err;
  Outcome r = RunProgram(ZKAPP_PATH, {"/BATCH", "/papp.prj"}, folder, temporary);
  EXPECT_EQ(0, r.Code) << r.Err;
  EXPECT_EQ(ReadAll(fs::path(SCRIPT_FOLDER) / (name + ".out")), r.Out) << r.Err;
  for (const DataFile& file : kDataFiles)
    EXPECT_TRUE(Expected(name, file) == ReadAll(folder / file.Name)) << file.Name << " is not as expected";
  // Shadow files also belong in this folder, so a single entry left here means that a block did
  // not clean up.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temporary)) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << (left.empty() ? "" : left[0]);
  // With an error code passed in, a failed removal is ignored instead of throwing out of the test.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Each name selects a .zlk script, its .out file and, where the script changes data files, the
// branch in Expected. A new script needs all of these.
INSTANTIATE_TEST_SUITE_P(Scripts, MemBlockScript, ::testing::Values("blocks", "series", "threads", "cut"));

}  // namespace
