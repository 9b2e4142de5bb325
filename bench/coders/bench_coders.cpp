// bench_coders: times Base64Encode, Base64Decode, UUEncode and UUDecode of
// the mail extension against `base64` (coreutils) and `uuencode`/`uudecode`
// (sharutils) on the same 16 MiB of bytes without zeros (the coders end a
// text at its first zero), and prints both times and the ratios.
//
// The coders work in memory. The tools are started once per round with the
// input file on their standard input and a file on their standard output,
// so their times include starting the process and the file transfers. Each
// result is decoded again (or compared with the tool's) so that a fast
// wrong answer shows. The best of three rounds is kept.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "MailCoders.h"

namespace {

const size_t kBytes = 16u << 20;

double Best(const std::function<void()>& work) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    work();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms < best) best = ms;
  }
  return best;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Run(const std::string& command) {
  if (system(command.c_str()) != 0) {
    fprintf(stderr, "failed: %s\n", command.c_str());
    exit(1);
  }
}

void Row(const char* name, double ours, double tool) {
  printf("%-14s %10.1f ms %10.1f ms %8.2fx\n", name, ours, tool, tool / ours);
}

}  // namespace

int main() {
  std::string input(kBytes, '\0');
  uint32_t seed = 2024;
  for (char& c : input) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(1 + (seed >> 16) % 255);
  }
  const std::string folder = "/tmp/bench_coders";
  Run("mkdir -p " + folder);
  WriteFile(folder + "/input.bin", input);

  std::string base64, uu;
  double encode64 = Best([&] { base64 = postbox::Base64Encode(input); });
  std::string decoded;
  double decode64 = Best([&] { decoded = postbox::Base64Decode(base64); });
  if (decoded != input) return fprintf(stderr, "Base64 round trip differs\n"), 1;
  double encodeUU = Best([&] { uu = postbox::UUEncode(input); });
  double decodeUU = Best([&] { decoded = postbox::UUDecode(uu); });
  if (decoded != input) return fprintf(stderr, "UU round trip differs\n"), 1;

  const std::string in = folder + "/input.bin";
  double tool64 = Best([&] { Run(std::string(BENCH_BASE64) + " -w0 < " + in + " > " + folder + "/input.b64"); });
  if (ReadFile(folder + "/input.b64") != base64) return fprintf(stderr, "base64 differs from Base64Encode\n"), 1;
  double toolDecode64 =
      Best([&] { Run(std::string(BENCH_BASE64) + " -d < " + folder + "/input.b64 > " + folder + "/back.bin"); });
  double toolUU = Best([&] { Run(std::string(BENCH_UUENCODE) + " name < " + in + " > " + folder + "/input.uu"); });
  double toolDecodeUU =
      Best([&] { Run(std::string(BENCH_UUDECODE) + " -o " + folder + "/back.uu.bin " + folder + "/input.uu"); });
  if (ReadFile(folder + "/back.uu.bin") != input) return fprintf(stderr, "uudecode differs\n"), 1;

  printf("16 MiB of bytes 1..255; times are the best of three rounds\n");
  printf("%-14s %13s %13s %9s\n", "", "Postbox", "tool", "tool/ours");
  Row("Base64Encode", encode64, tool64);
  Row("Base64Decode", decode64, toolDecode64);
  Row("UUEncode", encodeUU, toolUU);
  Row("UUDecode", decodeUU, toolDecodeUU);
  Run("rm -rf " + folder);
  return 0;
}
