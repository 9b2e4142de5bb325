// bench_zdecompress: pixpack's .Z decoder (ZDecoder, what Zelk::ZDecompress
// runs) against ncompress's own decoder (`compress -d`, which uncompress
// runs) on the same file of a few MB that `compress` wrote, and prints both
// times and their ratio.
//
// The input is generated text with a stretch of pseudo-random bytes in the
// middle, so that compress clears its table on the way, or a file given
// with --file. Ours decodes from memory into memory; `compress -d` is
// started once per round with the .Z file on its standard input and
// /dev/null on its standard output, so its time includes starting the
// process and reading the file, a few milliseconds against runs of tens.
// The best of a few rounds is kept. Both decodings are compared with the
// input, so a fast wrong answer shows.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ZDecompress.h"

extern char** environ;

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string MakeInput(size_t bytes) {
  static const char* const kWords[] = {"pixel", "sample", "segment", "plane", "overlay", "code",  "table",
                                       "width", "clear",  "prefix",  "byte",  "stream",  "frame", "row"};
  const size_t count = sizeof(kWords) / sizeof(kWords[0]);
  std::string out;
  uint32_t seed = 4242;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
  while (out.size() < bytes) {
    if (out.size() > bytes * 2 / 5 && out.size() < bytes / 2) {
      out += static_cast<char>(next() >> 16);
      continue;
    }
    const uint32_t r = next() >> 8;
    out += r % 9 == 0 ? std::to_string(r % 10000) : kWords[(r % count) * ((r >> 8) % count) / count];
    out += r % 13 == 0 ? '\n' : ' ';
  }
  out.resize(bytes);
  return out;
}

bool ReadFile(const std::string& path, std::string& out) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  fclose(file);
  return true;
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
  return fclose(file) == 0 && ok;
}

// Runs compress with the arguments from one file into another, without a
// shell; the wall-clock milliseconds, or -1 when it failed.
double RunCompress(const std::vector<const char*>& args, const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(BENCH_PACKING_COMPRESS)};
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, BENCH_PACKING_COMPRESS, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 2) return -1;
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  double megabytes = 8;
  int rounds = 5;
  const char* file = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--megabytes")) megabytes = atof(argv[i + 1]);
    else if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--file")) file = argv[i + 1];
  }
  if (rounds < 1) rounds = 1;
  std::string input;
  if (file ? !ReadFile(file, input) : (input = MakeInput(static_cast<size_t>(megabytes * 1048576)), false)) {
    fprintf(stderr, "bench_zdecompress: cannot read %s\n", file);
    return 1;
  }
  char folder[] = "/tmp/bench_zdecompress.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string plain = std::string(folder) + "/input", packed = plain + ".Z", restored = plain + ".out";
  std::string z, check;
  const bool made = WriteFile(plain, input) && RunCompress({"-c", "-b16"}, plain, packed) >= 0 && ReadFile(packed, z);
  double theirs = -1;
  for (int r = 0; made && r < rounds; ++r) {
    const double t = RunCompress({"-d", "-c"}, packed, "/dev/null");
    if (t >= 0 && (theirs < 0 || t < theirs)) theirs = t;
  }
  const bool theirsSame = made && RunCompress({"-d", "-c"}, packed, restored) >= 0 && ReadFile(restored, check) &&
                          check == input;
  unlink(plain.c_str());
  unlink(packed.c_str());
  unlink(restored.c_str());
  rmdir(folder);
  if (!made || theirs < 0) {
    fprintf(stderr, "bench_zdecompress: %s failed\n", BENCH_PACKING_COMPRESS);
    return 1;
  }

  double ours = -1;
  bool oursSame = true;
  for (int r = 0; r < rounds; ++r) {
    pixpack::string_t out(0);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = pixpack::ModuleZDecoder().Decode(reinterpret_cast<const uint8_t*>(z.data()),
                                                     static_cast<int32_t>(z.size()), out);
    const double t = Milliseconds(std::chrono::steady_clock::now() - start);
    oursSame = oursSame && ok && out.length() == static_cast<int32_t>(input.size()) &&
               !memcmp(out.data(), input.data(), input.size());
    if (ours < 0 || t < ours) ours = t;
  }

  printf("input: %zu bytes (%s), .Z: %zu bytes, best of %d rounds\n", input.size(), file ? file : "generated",
         z.size(), rounds);
  printf("%-28s %10.2f ms  %s\n", "ZDecompress (pixpack)", ours, oursSame ? "same" : "DIFFERENT");
  printf("%-28s %10.2f ms  %s\n", "compress -d (ncompress)", theirs, theirsSame ? "same" : "DIFFERENT");
  printf("ratio ZDecompress / compress -d: %.2f\n", ours / theirs);
  return oursSame && theirsSame ? 0 : 1;
}
