// One minute of 8 kHz speech-like samples coded to GSM 06.10 frames and back
// by the extension's coder and by toast/untoast on the same bytes, and coded
// by a script loop of GSMCodec::EncodeFrame in the main host (the loop's own
// time, as the script measures it, and the whole run of the host); prints
// the median of five runs of each and the ratios, and checks that every side
// produces the same bytes.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "GSMFrames.h"

namespace {

// Codes a minute of synthetic samples with the in-process coder, with the command line tools and
// with a script run in the host, then compares times and bytes. Speech makes the input, which main
// keeps in memory and also writes to a temporary folder for the other programs. These exchange
// data with main through files there, so untoast can only follow toast, and the comparison comes
// after the last run. Output left by the final run of each loop is what gets compared.
typedef std::vector<unsigned char> Bytes;

Bytes Speech(int samples) {
  Bytes out;
  uint32_t seed = 12345;
  for (int i = 0; i < samples; ++i) {
    const double t = i / 8000.0;
    const double pitch = 140.0 + 40.0 * sin(2 * M_PI * 0.5 * t);
    const double envelope = 0.5 + 0.5 * sin(2 * M_PI * 3.0 * t);
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += sin(2 * M_PI * pitch * h * t) / h;
    seed = seed * 1103515245u + 12345u;
    // The harmonics sum to at most 1 + 1/2 + 1/3 + 1/4, about 2.08, so the tone stays within about
    // 12500. With noise from -256 to 255 the sample fits 16 bits without clipping.
    const int s = (int)(6000.0 * envelope * v) + (int)((seed >> 16) % 512) - 256;
    // Low byte first, then high byte, in two's complement: -2 becomes 254, 255.
    out.push_back((unsigned char)(s & 255));
    out.push_back((unsigned char)((s >> 8) & 255));
  }
  return out;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// A file that cannot be opened gives an empty result, which then fails the byte comparison in
// main.
Bytes ReadFile(const std::string& path) {
  Bytes out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    fclose(f);
  }
  return out;
}

// Takes a copy, so sorting leaves the caller's list in run order. The list must not be empty; of
// five values it returns index 2.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  // 480000 samples are 960000 bytes and exactly 3000 GSM frames of 160 samples, so no partial
  // frame is left at the end.
  const Bytes speech = Speech(8000 * 60);
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char folder[] = "/tmp/bench-gsm-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string in = std::string(folder) + "/in.raw", frames = std::string(folder) + "/in.gsm",
                    back = std::string(folder) + "/back.raw";
  WriteFile(in, speech);

  std::vector<double> encode, decode, toast, untoast;
  Bytes coded, decoded;
  for (int run = 0; run < 5; ++run) {
    // Both coders are new in each run, as toast and untoast are new processes, so no state carries
    // over from the run before.
    mediakit::GsmCoder encoder, decoder;
    // The buffer is sized before the clock starts, which keeps allocation out of the coding time.
    coded.assign(mediakit::GsmEncodedSize((int32_t)speech.size()), 0);
    double t = Now();
    encoder.EncodeBlock(speech.data(), (int32_t)speech.size(), coded.data());
    encode.push_back(Now() - t);
    decoded.assign(mediakit::GsmDecodedSize((int32_t)coded.size()), 0);
    t = Now();
    decoder.DecodeBlock(coded.data(), (int32_t)coded.size(), decoded.data());
    decode.push_back(Now() - t);

    t = Now();
    // The measured time includes starting the shell and the tool and the file traffic, none of
    // which EncodeBlock pays for.
    if (system((std::string(BENCH_TOAST) + " -l -c < " + in + " > " + frames).c_str()) != 0) return 1;
    toast.push_back(Now() - t);
    t = Now();
    if (system((std::string(BENCH_UNTOAST) + " -l -c < " + frames + " > " + back).c_str()) != 0) return 1;
    untoast.push_back(Now() - t);
  }
  // The script loop, packed once; the host runs in the folder of in.raw.
  setenv("ZELK_DISPLAY", "headless", 1);
  const std::string folderText(folder), project = folderText + "/encode.prj",
                    loopTime = folderText + "/loop.txt", scriptFrames = folderText + "/frames.gsm";
  // Packing happens once, before the loop, and is not part of any printed time.
  if (system((std::string(BENCH_ZKPACK) + " project " + project + " " + BENCH_SCRIPT + " > /dev/null").c_str()) != 0)
    return 1;
  std::vector<double> loop, host;
  for (int run = 0; run < 5; ++run) {
    const double t = Now();
    // The script's standard output is its own loop time, caught in a file and parsed below. With
    // &&, a failed cd also gives a non-zero status.
    const std::string command = "cd " + folderText + " && " + BENCH_ZKAPP + " /BATCH /p" + project + " > " +
                                loopTime + " 2> /dev/null";
    if (system(command.c_str()) != 0) return 1;
    host.push_back(Now() - t);
    const Bytes said = ReadFile(loopTime);
    // The bytes have no terminating zero, so a string is built for atof, which gives 0 if no
    // number leads the text.
    loop.push_back(atof(std::string(said.begin(), said.end()).c_str()));
  }

  const Bytes toastFrames = ReadFile(frames);
  // The script's frames are compared with toast's, which must equal coded, so one chain covers all
  // three encoders.
  const bool same = toastFrames == coded && ReadFile(back) == decoded && ReadFile(scriptFrames) == toastFrames;
  printf("one minute of samples (%zu bytes), median of 5 runs\n", speech.size());
  printf("EncodeBlock %.4f s, toast -l %.4f s, ratio %.2f\n", Median(encode), Median(toast),
         Median(encode) / Median(toast));
  printf("DecodeBlock %.4f s, untoast -l %.4f s, ratio %.2f\n", Median(decode), Median(untoast),
         Median(decode) / Median(untoast));
  printf("EncodeFrame script loop %.4f s, ratio to toast -l %.2f (whole host run %.4f s, ratio %.2f)\n",
         Median(loop), Median(loop) / Median(toast), Median(host), Median(host) / Median(toast));
  printf("bytes identical with the tools: %s\n", same ? "yes" : "NO");
  // Each file is removed by name because rmdir only removes an empty folder.
  unlink(in.c_str());
  unlink(frames.c_str());
  unlink(back.c_str());
  unlink(project.c_str());
  unlink(loopTime.c_str());
  unlink(scriptFrames.c_str());
  rmdir(folder);
  return same ? 0 : 1;
}
