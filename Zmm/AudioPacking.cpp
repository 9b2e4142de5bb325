#include "AudioPacking.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "Variable.h"

namespace mediakit {

namespace {

// The scales: 16 (9^(j/32) - 1) and 4096 (9^(j/128) - 1), rounded half up.
int Breakpoint(double scale, int steps, int j) {
  return static_cast<int>(scale * (pow(9.0, static_cast<double>(j) / steps) - 1.0) + 0.5);
}

void Build(AudioPackTables& t) {
  int a[33], b[129];
  for (int j = 0; j <= 32; ++j) a[j] = Breakpoint(16.0, 32, j);
  for (int j = 0; j <= 128; ++j) b[j] = Breakpoint(4096.0, 128, j);

  for (int c = 0; c < 32; ++c) t.Decode8[c] = static_cast<uint8_t>(127 - a[c]);
  for (int c = 32; c < 64; ++c) t.Decode8[c] = static_cast<uint8_t>(128 + a[63 - c]);
  for (int c = 0; c < 128; ++c) t.Decode16[c] = static_cast<int16_t>(b[c]);
  for (int c = 128; c < 256; ++c) t.Decode16[c] = static_cast<int16_t>(~b[255 - c]);

  // Walking each half outward from silence, the step j advances whenever
  // the distance reaches the next edge, so a(j-1) <= i < a(j) throughout.
  int j = 1;
  for (int i = 0; i < 128; ++i) {
    while (i >= a[j]) ++j;
    t.Encode8[128 + i] = static_cast<uint8_t>(64 - j);
    t.Encode8[127 - i] = static_cast<uint8_t>(j - 1);
  }
  j = 1;
  for (int k = 0; k < 32768; ++k) {
    while (k >= b[j]) ++j;
    t.Encode16[k] = static_cast<uint8_t>(j - 1);
    t.Encode16[65535 - k] = static_cast<uint8_t>(256 - j);
  }
}

const char kMarker8[2] = {'0', '8'};
const char kMarker16[2] = {'1', '6'};

const char* MarkerOf(int bits) { return bits == 8 ? kMarker8 : kMarker16; }

}  // namespace

const AudioPackTables& PackTables() {
  static const AudioPackTables* tables = [] {
    AudioPackTables* t = new AudioPackTables;
    Build(*t);
    return t;
  }();
  return *tables;
}

int PackBreakpoint8(int j) { return Breakpoint(16.0, 32, j); }
int PackBreakpoint16(int j) { return Breakpoint(4096.0, 128, j); }

const char* PackVariantName(int bits) {
  if (bits == 8) return "ZelkAudio 8";
  if (bits == 16) return "ZelkAudio 16";
  return nullptr;
}

int PackAudioBlock(const unsigned char* samples, int32_t length, int bits, Variable& out) {
  if (bits != 8 && bits != 16) return 0;
  const AudioPackTables& t = PackTables();
  if (length < 0) length = 0;
  if (bits == 16) length &= ~1;
  Variable codes(ZV_STRING, length);
  unsigned char* code = reinterpret_cast<unsigned char*>(codes.GetData());
  if (bits == 8) {
    for (int32_t i = 0; i < length; ++i) code[i] = t.Encode8[samples[i]];
  } else {
    for (int32_t i = 0; i < length; i += 2) {
      code[i] = t.Encode16[samples[i] | samples[i + 1] << 8];
      code[i + 1] = 0;
    }
  }
  Variable packed;
  if (!codes.LZWComp(packed) || packed.GetLen() < 2) return 0;
  memcpy(packed.GetData(), MarkerOf(bits), 2);
  out.Move(packed);
  return 1;
}

UnpackStatus UnpackAudioBlock(const Variable& block, int bits, Variable& out) {
  if (bits != 8 && bits != 16) return UnpackStatus::NoWidth;
  if (!block.IsString() || block.GetLen() < 2) return UnpackStatus::WrongMarker;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block.GetData());
  if (memcmp(bytes, MarkerOf(bits), 2) != 0) return UnpackStatus::WrongMarker;

  // The core's header is restored on a copy, so the caller's block keeps its
  // marker even when the unpacking fails half-way.
  const int32_t length = block.GetLen();
  Variable restored(ZV_STRING, length);
  unsigned char* head = reinterpret_cast<unsigned char*>(restored.GetData());
  memcpy(head, bytes, static_cast<size_t>(length));
  head[0] = 'Z';
  head[1] = length > 2 && bytes[2] == 'Z' ? 'K' : 'S';

  Variable codes;
  if (!codes.LZWDecomp(restored)) return UnpackStatus::CoreFailed;
  // A block holding a packed value other than a String has no samples.
  const int32_t n = codes.IsString() ? codes.GetLen() : 0;
  const AudioPackTables& t = PackTables();
  const unsigned char* code = n > 0 ? reinterpret_cast<const unsigned char*>(codes.GetData()) : nullptr;

  // Codes outside the scale (only a forged block has them) play as silence
  // rather than reading past the decode tables.
  if (bits == 8) {
    Variable samples(ZV_STRING, n);
    unsigned char* s = reinterpret_cast<unsigned char*>(samples.GetData());
    for (int32_t i = 0; i < n; ++i) s[i] = code[i] < 64 ? t.Decode8[code[i]] : 128;
    out.Move(samples);
  } else {
    const int32_t even = n & ~1;
    Variable samples(ZV_STRING, even);
    unsigned char* s = reinterpret_cast<unsigned char*>(samples.GetData());
    for (int32_t i = 0; i < even; i += 2) {
      const unsigned word = code[i] | code[i + 1] << 8;
      const uint16_t v = word < 256 ? static_cast<uint16_t>(t.Decode16[word]) : 0;
      s[i] = static_cast<unsigned char>(v & 255);
      s[i + 1] = static_cast<unsigned char>(v >> 8);
    }
    out.Move(samples);
  }
  return UnpackStatus::Done;
}

}  // namespace mediakit
