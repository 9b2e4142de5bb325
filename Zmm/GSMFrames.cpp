/*
 * Repacks PCM bytes to and from libgsm's sample array and runs each frame through State, which the
 * constructor creates and the destructor frees. The block methods just loop over the single-frame
 * ones, front to back. None of the coding methods checks bounds or State, so callers test IsValid
 * and use the size functions first.
 */
#include "GSMFrames.h"

#include <gsm.h>
#include <string.h>

namespace mediakit {

GsmCoder::GsmCoder() : State(gsm_create()) {}

GsmCoder::~GsmCoder() {
  if (State) gsm_destroy(State);
}

void GsmCoder::EncodeFrame(const unsigned char* samples, unsigned char* frame) {
  gsm_signal signal[kGsmFrameSamples];
  // Low byte first; the cast wraps the upper half to negatives, so FF FF gives 65535, then -1.
  for (int i = 0; i < kGsmFrameSamples; ++i)
    signal[i] = static_cast<gsm_signal>(samples[2 * i] | samples[2 * i + 1] << 8);
  gsm_encode(State, signal, frame);
}

bool GsmCoder::DecodeFrame(const unsigned char* frame, unsigned char* samples) {
  // libgsm reads the frame through a non-const pointer; it never writes it.
  gsm_byte copy[kGsmFrameBytes];
  memcpy(copy, frame, sizeof copy);
  gsm_signal signal[kGsmFrameSamples];
  if (gsm_decode(State, copy, signal) != 0) return false;
  for (int i = 0; i < kGsmFrameSamples; ++i) {
    // Unsigned, so the shift yields a plain high byte: -2 becomes 0xFFFE, stored as 254, 255.
    const uint16_t v = static_cast<uint16_t>(signal[i]);
    samples[2 * i] = static_cast<unsigned char>(v & 255);
    samples[2 * i + 1] = static_cast<unsigned char>(v >> 8);
  }
  return true;
}

void GsmCoder::EncodeBlock(const unsigned char* samples, int32_t length, unsigned char* out) {
  // A partial tail is ignored: 700 bytes give two frames.
  const int32_t n = length / kGsmSampleBytes;
  for (int32_t i = 0; i < n; ++i) EncodeFrame(samples + i * kGsmSampleBytes, out + i * kGsmFrameBytes);
}

void GsmCoder::DecodeBlock(const unsigned char* frames, int32_t length, unsigned char* out) {
  const int32_t n = length / kGsmFrameBytes;
  for (int32_t i = 0; i < n; ++i) DecodeFrame(frames + i * kGsmFrameBytes, out + i * kGsmSampleBytes);
}

bool GsmSamplesFit(int32_t length, int32_t sampleOffset) {
  // Subtracting avoids the overflow that adding to a huge offset could cause.
  return sampleOffset >= 0 && length / 2 - sampleOffset >= kGsmFrameSamples;
}

bool GsmFrameFits(int32_t length, int32_t byteOffset) {
  return byteOffset >= 0 && length - byteOffset > kGsmFrameBytes - 1;
}

int32_t GsmEncodedSize(int32_t sampleBytes) { return sampleBytes / kGsmSampleBytes * kGsmFrameBytes; }
int32_t GsmDecodedSize(int32_t frameBytes) { return frameBytes / kGsmFrameBytes * kGsmSampleBytes; }

}  // namespace mediakit
