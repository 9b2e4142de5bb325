// bench_packing: times VarPack::LZWComp and VarPack::LZWDecomp against the
// `compress` program (LZW as well) on the same input in one run, and prints
// both times, both packed sizes and the ratios.
//
// The input is a few MB of generated text (words of a fixed vocabulary,
// numbers and line breaks, the kind of data that packed modules and data
// files carry), or a file given with --file. The packer works in memory;
// `compress` is started once per round with the input file on its standard
// input and a file (or /dev/null when unpacking) on its standard output, so
// its times include starting the process and the file transfers, a few
// milliseconds against runs of tens of milliseconds. The best of a few
// rounds is kept, the least disturbed by the rest of the machine. Each
// packed form is unpacked and compared with the input, so a fast wrong
// answer shows.
#include <fcntl.h>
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

#include "Packing.h"
#include "Variable.h"

extern char** environ;

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Text of about `bytes` bytes: words drawn with a skewed choice from a small
// vocabulary, now and then a number, lines of about 70 characters.
std::string MakeInput(size_t bytes) {
  static const char* const kWords[] = {
      "value",  "string", "vector", "class",  "object", "field", "method", "return", "new",   "global",
      "the",    "of",     "and",    "to",     "a",      "in",    "is",     "for",    "that",  "with",
      "packed", "block",  "table",  "code",   "width",  "clear", "entry",  "prefix", "byte",  "stream",
      "module", "script", "engine", "lock",   "thread", "error", "trace",  "param",  "while", "if"};
  const size_t count = sizeof(kWords) / sizeof(kWords[0]);
  std::string out;
  out.reserve(bytes + 100);
  uint32_t seed = 12345;
  size_t line = 0;
  while (out.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    uint32_t r = seed >> 8;
    if (r % 11 == 0) {
      out += std::to_string(r % 100000);
    } else {
      // The product of two draws favours the first words, as in real text.
      size_t index = ((r % count) * ((r >> 8) % count)) / count;
      out += kWords[index];
    }
    line += 8;
    if (line > 70) {
      out += ";\n";
      line = 0;
    } else {
      out += ' ';
    }
  }
  out.resize(bytes);
  return out;
}

bool ReadFile(const char* path, std::string& out) {
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) out.append(buffer, n);
  fclose(file);
  return true;
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
  return fclose(file) == 0 && ok;
}

// Runs `compress` with the arguments, standard input from one file and
// standard output into another, without a shell; the wall-clock time in
// milliseconds, or a negative number when it failed.
double RunCompress(const std::vector<const char*>& args, const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back((char*)BENCH_PACKING_COMPRESS);
  for (const char* arg : args) argv.push_back((char*)arg);
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, BENCH_PACKING_COMPRESS, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

int64_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (int64_t)info.st_size : -1;
}

}  // namespace

int main(int argc, char** argv) {
  double megabytes = 4;
  int rounds = 5;
  const char* file = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--megabytes")) megabytes = atof(argv[i + 1]);
    else if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--file")) file = argv[i + 1];
  }
  if (rounds < 1) rounds = 1;
  std::string input;
  if (file) {
    if (!ReadFile(file, input)) {
      fprintf(stderr, "bench_packing: cannot read %s\n", file);
      return 1;
    }
  } else {
    input = MakeInput((size_t)(megabytes * 1048576));
  }
  if (input.size() < (size_t)kPackMinLZW) {
    fprintf(stderr, "bench_packing: the input needs at least %d bytes\n", (int)kPackMinLZW);
    return 1;
  }

  Variable source(ZV_STRING, (int32_t)input.size());
  memcpy(source.GetData(), input.data(), input.size());
  double packBest = 0, unpackBest = 0;
  int32_t packedSize = 0;
  bool same = true;
  for (int r = 0; r < rounds; ++r) {
    Variable packed, back;
    auto start = std::chrono::steady_clock::now();
    int ok = VarPack::LZWComp(source, packed);
    double packMs = Milliseconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    ok = ok && VarPack::LZWDecomp(back, packed);
    double unpackMs = Milliseconds(std::chrono::steady_clock::now() - start);
    if (!ok) {
      fprintf(stderr, "bench_packing: packing failed\n");
      return 1;
    }
    same = same && back.GetLen() == (int32_t)input.size() && !memcmp(back.GetData(), input.data(), input.size());
    packedSize = packed.GetLen();
    if (r == 0 || packMs < packBest) packBest = packMs;
    if (r == 0 || unpackMs < unpackBest) unpackBest = unpackMs;
  }

  char folder[] = "/tmp/bench_packing.XXXXXX";
  if (!mkdtemp(folder)) {
    fprintf(stderr, "bench_packing: no temporary folder\n");
    return 1;
  }
  std::string plain = std::string(folder) + "/input", packedFile = plain + ".Z", restored = plain + ".out";
  if (!WriteFile(plain, input)) {
    fprintf(stderr, "bench_packing: cannot write %s\n", plain.c_str());
    return 1;
  }
  double compressBest = -1, uncompressBest = -1;
  for (int r = 0; r < rounds; ++r) {
    double c = RunCompress({"-c"}, plain, packedFile);
    double u = RunCompress({"-d", "-c"}, packedFile, "/dev/null");
    if (c < 0 || u < 0) {
      fprintf(stderr, "bench_packing: %s failed\n", BENCH_PACKING_COMPRESS);
      return 1;
    }
    if (compressBest < 0 || c < compressBest) compressBest = c;
    if (uncompressBest < 0 || u < uncompressBest) uncompressBest = u;
  }
  int64_t compressSize = FileSize(packedFile);
  std::string check;
  bool compressSame = RunCompress({"-d", "-c"}, packedFile, restored) >= 0 && ReadFile(restored.c_str(), check) &&
                      check == input;
  unlink(plain.c_str());
  unlink(packedFile.c_str());
  unlink(restored.c_str());
  rmdir(folder);

  printf("input: %zu bytes (%s), best of %d rounds\n", input.size(), file ? file : "generated text", rounds);
  printf("%-24s %12s %12s %10s %10s\n", "", "packed bytes", "of input", "pack ms", "unpack ms");
  printf("%-24s %12d %11.1f%% %10.2f %10.2f  %s\n", "LZWComp / LZWDecomp", (int)packedSize,
         100.0 * packedSize / input.size(), packBest, unpackBest, same ? "round trip ok" : "ROUND TRIP DIFFERS");
  printf("%-24s %12lld %11.1f%% %10.2f %10.2f  %s\n", "compress -c / -d -c", (long long)compressSize,
         100.0 * compressSize / input.size(), compressBest, uncompressBest, compressSame ? "round trip ok" : "ROUND TRIP DIFFERS");
  printf("time ratio (ours / compress): pack %.2f, unpack %.2f\n", packBest / compressBest, unpackBest / uncompressBest);
  return same && compressSame ? 0 : 1;
}
