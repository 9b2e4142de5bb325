// GSM 06.10 <-> 16-bit mono PCM through libgsm in its WAV49 packing.
//
// A 65-byte block carries two 160-sample frames: libgsm writes the first as
// 32 bytes and the second as 33 (it keeps the half byte between them), and
// reads them back as 33 and then 32. Each call therefore works on whole
// pairs, and a stream keeps a partial block (or partial 320 samples) for the
// next call. The codec's state (its filters) lives as long as the stream;
// ACM_STREAMCONVERTF_START makes a new one.
#include "media/acm/Converters.h"

#include <gsm.h>

#include <cstring>

namespace zk {
namespace acm {
namespace {

class GsmHandle {
 public:
  GsmHandle() { Reset(); }
  ~GsmHandle() {
    if (handle_) gsm_destroy(handle_);
  }
  GsmHandle(const GsmHandle&) = delete;
  GsmHandle& operator=(const GsmHandle&) = delete;

  void Reset() {
    if (handle_) gsm_destroy(handle_);
    handle_ = gsm_create();
    if (handle_) {
      int one = 1;
      gsm_option(handle_, GSM_OPT_WAV49, &one);
    }
  }
  gsm Get() const { return handle_; }

 private:
  gsm handle_ = nullptr;
};

constexpr size_t kPcmBlockBytes = kGsmBlockSamples * 2;

class GsmCodec : public Converter {
 public:
  explicit GsmCodec(bool encode) : encode_(encode) {}

  void Start() override {
    codec_.Reset();
    partial_.clear();
  }

  void Convert(const uint8_t* source, size_t length, bool end, std::vector<uint8_t>* out) override {
    size_t unit = encode_ ? kPcmBlockBytes : kGsmBlockBytes;
    size_t at = 0;
    if (!partial_.empty()) {
      size_t take = std::min(unit - partial_.size(), length);
      partial_.insert(partial_.end(), source, source + take);
      at = take;
      if (partial_.size() == unit) {
        Block(partial_.data(), out);
        partial_.clear();
      }
    }
    for (; at + unit <= length; at += unit) Block(source + at, out);
    if (at < length) partial_.assign(source + at, source + length);
    if (end && !partial_.empty()) {
      partial_.resize(unit, 0);  // silence completes the last block
      Block(partial_.data(), out);
      partial_.clear();
    }
  }

  DWORD DestinationSize(DWORD sourceBytes) const override {
    uint64_t blocks = encode_ ? (uint64_t(sourceBytes) + kPcmBlockBytes - 1) / kPcmBlockBytes
                              : (uint64_t(sourceBytes) + kGsmBlockBytes - 1) / kGsmBlockBytes;
    uint64_t bytes = blocks * (encode_ ? kGsmBlockBytes : kPcmBlockBytes);
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(bytes);
  }

  DWORD SourceSize(DWORD destinationBytes) const override {
    uint64_t blocks = destinationBytes / (encode_ ? kGsmBlockBytes : kPcmBlockBytes);
    uint64_t bytes = blocks * (encode_ ? kPcmBlockBytes : kGsmBlockBytes);
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(bytes);
  }

  DWORD SourceBlock() const override { return encode_ ? DWORD(kPcmBlockBytes) : DWORD(kGsmBlockBytes); }

 private:
  void Block(const uint8_t* in, std::vector<uint8_t>* out) {
    if (!codec_.Get()) return;  // no memory for the codec: nothing to give
    if (encode_) {
      gsm_signal samples[kGsmBlockSamples];
      for (size_t i = 0; i < kGsmBlockSamples; ++i) samples[i] = gsm_signal(uint16_t(in[2 * i] | (in[2 * i + 1] << 8)));
      uint8_t block[kGsmBlockBytes + 1] = {};
      gsm_encode(codec_.Get(), samples, block);
      gsm_encode(codec_.Get(), samples + kGsmBlockSamples / 2, block + 32);
      out->insert(out->end(), block, block + kGsmBlockBytes);
    } else {
      uint8_t block[kGsmBlockBytes];
      memcpy(block, in, kGsmBlockBytes);
      gsm_signal samples[kGsmBlockSamples] = {};
      // WAV49 frames carry no check nibble: every block decodes.
      gsm_decode(codec_.Get(), block, samples);
      gsm_decode(codec_.Get(), block + 33, samples + kGsmBlockSamples / 2);
      for (size_t i = 0; i < kGsmBlockSamples; ++i) {
        uint16_t word = uint16_t(samples[i]);
        out->push_back(uint8_t(word & 0xFF));
        out->push_back(uint8_t(word >> 8));
      }
    }
  }

  bool encode_;
  GsmHandle codec_;
  std::vector<uint8_t> partial_;
};

}  // namespace

std::unique_ptr<Converter> MakeGsmEncoder() { return std::unique_ptr<Converter>(new GsmCodec(true)); }
std::unique_ptr<Converter> MakeGsmDecoder() { return std::unique_ptr<Converter>(new GsmCodec(false)); }

}  // namespace acm
}  // namespace zk
