// PCM to PCM: sample width, channel count and rate.
//
// Samples are carried as 16-bit values: 8-bit unsigned u becomes (u-128)<<8,
// and 16-bit becomes 8-bit by its high byte plus 128, so 8 -> 16 -> 8 gives
// back the same bytes. Mono to stereo repeats the sample; stereo to mono
// takes the mean of the two. The rate changes by linear interpolation:
// output frame n lies at source position n * srcRate / dstRate, between
// source frames i and i+1 at the fraction of the remainder; the positions
// are kept as exact integer counts over the whole stream, so block borders
// change nothing. An output frame waits until the source frame after its
// position has arrived; the end of the stream repeats the last frame.
#include "media/acm/Converters.h"

#include <cstring>

namespace zk {
namespace acm {
namespace {

struct Frame {
  int32_t Left = 0, Right = 0;
};

class PcmConverter : public Converter {
 public:
  PcmConverter(const FormatInfo& source, const FormatInfo& destination) : src_(source), dst_(destination) {}

  void Start() override {
    partial_.clear();
    seen_ = 0;
    produced_ = 0;
    previous_ = Frame();
  }

  void Convert(const uint8_t* source, size_t length, bool end, std::vector<uint8_t>* out) override {
    size_t align = src_.BlockAlign;
    size_t at = 0;
    if (!partial_.empty()) {
      size_t take = std::min(align - partial_.size(), length);
      partial_.insert(partial_.end(), source, source + take);
      at = take;
      if (partial_.size() == align) {
        Take(Decode(partial_.data()), out);
        partial_.clear();
      }
    }
    for (; at + align <= length; at += align) Take(Decode(source + at), out);
    if (at < length) partial_.assign(source + at, source + length);
    if (end && src_.SamplesPerSec != dst_.SamplesPerSec && seen_ > 0) {
      // Outputs up to the last source frame's position repeat that frame.
      while (true) {
        uint64_t position = produced_ * src_.SamplesPerSec;
        if (position / dst_.SamplesPerSec >= seen_) break;
        Emit(previous_, out);
      }
    }
  }

  DWORD DestinationSize(DWORD sourceBytes) const override {
    uint64_t frames = sourceBytes / src_.BlockAlign;
    if (src_.SamplesPerSec != dst_.SamplesPerSec)
      frames = (frames * dst_.SamplesPerSec + src_.SamplesPerSec - 1) / src_.SamplesPerSec + 1;
    uint64_t bytes = frames * dst_.BlockAlign;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(bytes);
  }

  DWORD SourceSize(DWORD destinationBytes) const override {
    uint64_t frames = destinationBytes / dst_.BlockAlign;
    if (src_.SamplesPerSec != dst_.SamplesPerSec) frames = frames * src_.SamplesPerSec / dst_.SamplesPerSec;
    uint64_t bytes = frames * src_.BlockAlign;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(bytes);
  }

  DWORD SourceBlock() const override { return src_.BlockAlign; }

 private:
  static int32_t Sample(const uint8_t* at, unsigned bits) {
    if (bits == 8) return (int32_t(at[0]) - 128) * 256;
    return int16_t(uint16_t(at[0] | (at[1] << 8)));
  }

  Frame Decode(const uint8_t* at) const {
    Frame frame;
    unsigned step = src_.BitsPerSample / 8;
    frame.Left = Sample(at, src_.BitsPerSample);
    frame.Right = src_.Channels == 2 ? Sample(at + step, src_.BitsPerSample) : frame.Left;
    if (dst_.Channels == 1 && src_.Channels == 2) frame.Left = frame.Right = (frame.Left + frame.Right) / 2;
    return frame;
  }

  void Put(int32_t value, std::vector<uint8_t>* out) const {
    if (dst_.BitsPerSample == 8) {
      out->push_back(uint8_t((value >> 8) + 128));
    } else {
      uint16_t word = uint16_t(int16_t(value));
      out->push_back(uint8_t(word & 0xFF));
      out->push_back(uint8_t(word >> 8));
    }
  }

  void Emit(const Frame& frame, std::vector<uint8_t>* out) {
    Put(frame.Left, out);
    if (dst_.Channels == 2) Put(frame.Right, out);
    ++produced_;
  }

  // One more source frame (index seen_): every output frame whose position
  // lies at it, or between the frame before and it, can be made now.
  void Take(const Frame& current, std::vector<uint8_t>* out) {
    if (src_.SamplesPerSec == dst_.SamplesPerSec) {
      Emit(current, out);
      return;
    }
    uint64_t index = seen_;
    while (true) {
      uint64_t position = produced_ * src_.SamplesPerSec;
      uint64_t whole = position / dst_.SamplesPerSec, rest = position % dst_.SamplesPerSec;
      if (rest == 0 && whole == index) {
        Emit(current, out);
      } else if (rest != 0 && index > 0 && whole == index - 1) {
        Frame mixed;
        int64_t fraction = int64_t(rest), whole_span = int64_t(dst_.SamplesPerSec);
        mixed.Left = int32_t(previous_.Left + (int64_t(current.Left) - previous_.Left) * fraction / whole_span);
        mixed.Right = int32_t(previous_.Right + (int64_t(current.Right) - previous_.Right) * fraction / whole_span);
        Emit(mixed, out);
      } else {
        break;
      }
    }
    previous_ = current;
    ++seen_;
  }

  FormatInfo src_, dst_;
  std::vector<uint8_t> partial_;
  Frame previous_;
  uint64_t seen_ = 0;      // source frames taken
  uint64_t produced_ = 0;  // output frames made
};

}  // namespace

std::unique_ptr<Converter> MakePcmConverter(const FormatInfo& source, const FormatInfo& destination) {
  return std::unique_ptr<Converter>(new PcmConverter(source, destination));
}

std::unique_ptr<Converter> MakeConverter(const FormatInfo& source, const FormatInfo& destination) {
  if (source.Kind == FormatKind::Pcm && destination.Kind == FormatKind::Pcm)
    return MakePcmConverter(source, destination);
  bool gsmPcm = [](const FormatInfo& f) {
    return f.Kind == FormatKind::Pcm && f.Channels == 1 && f.BitsPerSample == 16 && f.SamplesPerSec == kGsmSampleRate;
  }(source.Kind == FormatKind::Gsm ? destination : source);
  if (source.Kind == FormatKind::Gsm && destination.Kind == FormatKind::Pcm && gsmPcm) return MakeGsmDecoder();
  if (source.Kind == FormatKind::Pcm && destination.Kind == FormatKind::Gsm && gsmPcm) return MakeGsmEncoder();
  return nullptr;
}

}  // namespace acm
}  // namespace zk
