// GSM 06.10 full-rate frames over libgsm: 160 signed 16-bit little-endian
// samples (320 bytes) code to one 33-byte frame whose first nibble is the
// GSM magic 0xD. One coder state serves both directions and carries the
// coder's memory from frame to frame, so the frames of one stream go
// through one state in order.
//
// The size rules of the script methods live here too, so that the handlers
// and their tests share one statement of what fits.
#pragma once

#include <stdint.h>

struct gsm_state;

namespace mediakit {

const int32_t kGsmFrameBytes = 33;
const int32_t kGsmFrameSamples = 160;
const int32_t kGsmSampleBytes = 320;

class GsmCoder {
 public:
  GsmCoder();
  ~GsmCoder();
  GsmCoder(const GsmCoder&) = delete;
  GsmCoder& operator=(const GsmCoder&) = delete;

  // False when libgsm could not make the state.
  bool IsValid() const { return State != nullptr; }

  // frame (33 bytes) becomes the frame of the 160 samples.
  void EncodeFrame(const unsigned char* samples, unsigned char* frame);
  // samples (320 bytes) become the frame's samples; false, samples
  // untouched, when libgsm refuses the frame (wrong magic).
  bool DecodeFrame(const unsigned char* frame, unsigned char* samples);

  // The whole frames and whole sample blocks of a block: out holds
  // GsmEncodedSize / GsmDecodedSize bytes. A refused frame leaves its 320
  // bytes of out as they were.
  void EncodeBlock(const unsigned char* samples, int32_t length, unsigned char* out);
  void DecodeBlock(const unsigned char* frames, int32_t length, unsigned char* out);

 private:
  gsm_state* State;
};

// The size rules: a frame at a sample offset needs 160 samples from there,
// a frame at a byte offset 33 bytes; neither offset may be negative.
bool GsmSamplesFit(int32_t length, int32_t sampleOffset);
bool GsmFrameFits(int32_t length, int32_t byteOffset);
// n x 33 bytes for n = length / 320, and n x 320 for n = length / 33.
int32_t GsmEncodedSize(int32_t sampleBytes);
int32_t GsmDecodedSize(int32_t frameBytes);

}  // namespace mediakit
