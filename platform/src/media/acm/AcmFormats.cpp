// The formats of the built-in driver, the metrics and format suggestion.
#include "media/acm/AcmFormats.h"

#include <cstring>

namespace zk {
namespace acm {

// Turns wave format records into checked FormatInfo values and back, and answers the format
// suggestion and metric calls on top of them. ReadFormat is the gate on the way in: a refused
// record comes back with Kind Unknown, which callers test before using another field.
// acmFormatSuggest sends the source through it, lets Suggestion work out a reachable destination,
// and has WriteFormat build the caller's record afresh. The functions keep no state between calls,
// so they need no order or lock.
FormatInfo ReadFormat(const WAVEFORMATEX* format) {
  FormatInfo info;
  if (!format) return info;
  if (format->wFormatTag == WAVE_FORMAT_PCM) {
    unsigned channels = format->nChannels, bits = format->wBitsPerSample, rate = format->nSamplesPerSec;
    if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 1 || rate > kMaxPcmRate) return info;
    // The block alignment frames every conversion, so a record that
    // disagrees with its own channels and bits is refused rather than trusted.
    if (format->nBlockAlign != channels * bits / 8) return info;
    // nAvgBytesPerSec and cbSize are not looked at for PCM, so a record whose byte rate is wrong
    // still reads as valid. WriteFormat computes both anew.
    info.Kind = FormatKind::Pcm;
    info.Channels = channels;
    info.SamplesPerSec = rate;
    info.BitsPerSample = bits;
    info.BlockAlign = format->nBlockAlign;
    return info;
  }
  if (format->wFormatTag == WAVE_FORMAT_GSM610) {
    const GSM610WAVEFORMAT* gsm = reinterpret_cast<const GSM610WAVEFORMAT*>(format);
    // The order matters: wSamplesPerBlock lies in the extra bytes behind the plain WAVEFORMATEX,
    // so cbSize must have vouched for them before it is read.
    if (format->nChannels != 1 || format->nSamplesPerSec != kGsmSampleRate || format->nBlockAlign != kGsmBlockBytes ||
        format->cbSize < 2 || gsm->wSamplesPerBlock != kGsmBlockSamples)
      return info;
    info.Kind = FormatKind::Gsm;
    info.Channels = 1;
    info.SamplesPerSec = kGsmSampleRate;
    info.BitsPerSample = 0;
    info.BlockAlign = kGsmBlockBytes;
  }
  return info;
}

// Unknown gets the PCM size too, so callers must rule Unknown out before relying on the answer.
DWORD FormatBytes(FormatKind kind) {
  return kind == FormatKind::Gsm ? DWORD(sizeof(GSM610WAVEFORMAT)) : DWORD(sizeof(WAVEFORMATEX));
}

// The refusals come before the first write, so a false return leaves `out` as it was.
bool WriteFormat(const FormatInfo& info, WAVEFORMATEX* out, DWORD room) {
  if (info.Kind == FormatKind::Unknown || !out || room < FormatBytes(info.Kind)) return false;
  memset(out, 0, FormatBytes(info.Kind));
  out->nChannels = WORD(info.Channels);
  out->nSamplesPerSec = info.SamplesPerSec;
  if (info.Kind == FormatKind::Pcm) {
    out->wFormatTag = WAVE_FORMAT_PCM;
    out->wBitsPerSample = WORD(info.BitsPerSample);
    // Derived from channels and bits rather than taken from info.BlockAlign. 16-bit stereo gives 2
    // * 16 / 8 = 4, and at 44100 Hz the next line makes that 176400 bytes a second.
    out->nBlockAlign = WORD(info.Channels * info.BitsPerSample / 8);
    out->nAvgBytesPerSec = info.SamplesPerSec * out->nBlockAlign;
    out->cbSize = 0;
    return true;
  }
  GSM610WAVEFORMAT* gsm = reinterpret_cast<GSM610WAVEFORMAT*>(out);
  out->wFormatTag = WAVE_FORMAT_GSM610;
  out->nBlockAlign = kGsmBlockBytes;
  out->nAvgBytesPerSec = kGsmSampleRate * kGsmBlockBytes / kGsmBlockSamples;  // 1625
  out->wBitsPerSample = 0;
  // Counts the bytes of wSamplesPerBlock; with less, ReadFormat would refuse the record written
  // here.
  out->cbSize = 2;
  gsm->wSamplesPerBlock = kGsmBlockSamples;
  return true;
}

std::string FormatTagName(FormatKind kind) {
  switch (kind) {
    case FormatKind::Pcm: return "PCM";
    case FormatKind::Gsm: return "GSM 6.10";
    default: return "";
  }
}

// GSM has no bits part, so its text is "8000 Hz, mono".
std::string FormatText(const FormatInfo& info) {
  std::string text = std::to_string(info.SamplesPerSec) + " Hz, ";
  if (info.Kind == FormatKind::Pcm) text += std::to_string(info.BitsPerSample) + " bits, ";
  return text + (info.Channels == 2 ? "stereo" : "mono");
}

namespace {

// The format a stream from `source` can reach with the fields that `flags`
// fix taken from `wanted`; Unknown when there is none.
FormatInfo Suggestion(const FormatInfo& source, const WAVEFORMATEX& wanted, DWORD flags) {
  FormatInfo none;
  // Without a fixed tag the target is PCM: a GSM source is offered its decoded form, a PCM source
  // its own format.
  unsigned tag = (flags & ACM_FORMATSUGGESTF_WFORMATTAG) ? wanted.wFormatTag : WAVE_FORMAT_PCM;
  FormatInfo result;
  if (tag == WAVE_FORMAT_PCM) {
    result.Kind = FormatKind::Pcm;
    result.Channels = source.Channels;
    result.SamplesPerSec = source.SamplesPerSec;
    // GSM decodes to 16-bit samples only.
    result.BitsPerSample = source.Kind == FormatKind::Pcm ? source.BitsPerSample : 16;
    // A fixed field replaces the source's value unchecked, so the range test has to follow these
    // three lines.
    if (flags & ACM_FORMATSUGGESTF_NCHANNELS) result.Channels = wanted.nChannels;
    if (flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) result.SamplesPerSec = wanted.nSamplesPerSec;
    if (flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) result.BitsPerSample = wanted.wBitsPerSample;
    if (result.Channels < 1 || result.Channels > 2 || (result.BitsPerSample != 8 && result.BitsPerSample != 16) ||
        result.SamplesPerSec < 1 || result.SamplesPerSec > kMaxPcmRate)
      return none;
    result.BlockAlign = result.Channels * result.BitsPerSample / 8;
    // Decoding changes neither rate nor channels nor sample size, so a GSM source with, say, 8
    // bits fixed gets no suggestion instead of a near one.
    if (source.Kind == FormatKind::Gsm &&
        (result.Channels != 1 || result.BitsPerSample != 16 || result.SamplesPerSec != kGsmSampleRate))
      return none;
    return result;
  }
  if (tag == WAVE_FORMAT_GSM610) {
    // Only 16-bit mono PCM at the GSM rate encodes.
    if (source.Kind != FormatKind::Pcm || source.Channels != 1 || source.BitsPerSample != 16 ||
        source.SamplesPerSec != kGsmSampleRate)
      return none;
    // Fixed fields must agree with the GSM record, whose wBitsPerSample is 0; fixing 16 bits here
    // therefore fails.
    if ((flags & ACM_FORMATSUGGESTF_NCHANNELS) && wanted.nChannels != 1) return none;
    if ((flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) && wanted.nSamplesPerSec != kGsmSampleRate) return none;
    if ((flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && wanted.wBitsPerSample != 0) return none;
    result.Kind = FormatKind::Gsm;
    result.Channels = 1;
    result.SamplesPerSec = kGsmSampleRate;
    result.BlockAlign = kGsmBlockBytes;
    return result;
  }
  return none;
}

}  // namespace

}  // namespace acm
}  // namespace zk

using namespace zk::acm;

extern "C" {

MMRESULT acmMetrics(HACMOBJ hao, UINT uMetric, LPVOID pMetric) {
  if (!pMetric) return MMSYSERR_INVALPARAM;
  // The one built-in driver answers the global metrics; driver and stream
  // handles have none of their own here.
  if (hao != 0) return MMSYSERR_INVALHANDLE;
  DWORD value = 0;
  switch (uMetric) {
    case ACM_METRIC_COUNT_DRIVERS:
    case ACM_METRIC_COUNT_CODECS:
    case ACM_METRIC_COUNT_CONVERTERS:
    case ACM_METRIC_COUNT_LOCAL_DRIVERS:
    case ACM_METRIC_COUNT_LOCAL_CODECS:
    case ACM_METRIC_COUNT_LOCAL_CONVERTERS:
      value = 1;
      break;
    case ACM_METRIC_COUNT_FILTERS:
    case ACM_METRIC_COUNT_DISABLED:
    case ACM_METRIC_COUNT_HARDWARE:
    case ACM_METRIC_COUNT_LOCAL_FILTERS:
    case ACM_METRIC_COUNT_LOCAL_DISABLED:
      value = 0;
      break;
    case ACM_METRIC_MAX_SIZE_FORMAT:
      // The larger of the two records, 20 bytes against 18, so a buffer of this size holds either
      // format.
      value = FormatBytes(FormatKind::Gsm);
      break;
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
  *static_cast<DWORD*>(pMetric) = value;
  return MMSYSERR_NOERROR;
}

MMRESULT acmFormatSuggest(HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst, DWORD cbwfxDst,
                          DWORD fdwSuggest) {
  if (had != 0) return MMSYSERR_INVALHANDLE;
  if (fdwSuggest & ~DWORD(ACM_FORMATSUGGESTF_TYPEMASK)) return MMSYSERR_INVALFLAG;
  // Room for a plain record is enough to get past this test, but not for a GSM result: with 18
  // bytes, WriteFormat refuses below and the destination stays unchanged.
  if (!pwfxSrc || !pwfxDst || cbwfxDst < sizeof(WAVEFORMATEX)) return MMSYSERR_INVALPARAM;
  FormatInfo source = ReadFormat(pwfxSrc);
  if (source.Kind == FormatKind::Unknown) return ACMERR_NOTPOSSIBLE;
  WAVEFORMATEX wanted = *pwfxDst;  // the destination is written over below
  FormatInfo result = Suggestion(source, wanted, fdwSuggest);
  if (result.Kind == FormatKind::Unknown) return ACMERR_NOTPOSSIBLE;
  if (!WriteFormat(result, pwfxDst, cbwfxDst)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

}  // extern "C"
