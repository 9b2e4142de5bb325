// Conversion streams of the compression manager.
//
// A stream is a handle-table object holding its converter and the output
// that did not fit the caller's destination yet: acmStreamConvert never
// writes past cbDstLength, and what is left over comes first at the next
// call (ACM_STREAMCONVERTF_START drops it with the rest of the stream's
// state). Conversion is synchronous. A prepared header keeps, in its
// driver words, the stream and the buffers and lengths it was prepared
// with, so a header is refused by another stream or after its buffers grew.
#include <windows.h>

#include "HandleTable.h"
#include "media/acm/Converters.h"
#include "platform/winacm.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zk {
namespace acm {
namespace {

class AcmStream : public KernelObject {
 public:
  explicit AcmStream(std::unique_ptr<Converter> converter)
      : KernelObject(HandleKind::AcmStream), converter(std::move(converter)) {}
  bool ClosesWithCloseHandle() const override { return false; }

  std::mutex lock;
  std::unique_ptr<Converter> converter;
  std::vector<uint8_t> waiting;  // converted bytes not handed out yet
};

std::shared_ptr<AcmStream> LookupStream(HACMSTREAM has) {
  return LookupHandleOf<AcmStream>(has, HandleKind::AcmStream);
}

// Driver words of a prepared header.
enum { kWordStream, kWordSource, kWordSourceLength, kWordDestination, kWordDestinationLength };

bool HeaderUsable(const ACMSTREAMHEADER* header) { return header && header->cbStruct >= sizeof(ACMSTREAMHEADER); }

}  // namespace
}  // namespace acm
}  // namespace zk

using namespace zk;
using namespace zk::acm;

extern "C" {

MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) {
  (void)dwCallback;
  (void)dwInstance;
  bool query = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
  if (phas) *phas = 0;
  if (fdwOpen & ~DWORD(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME | 0x00070000))
    return MMSYSERR_INVALFLAG;
  if (!query && !phas) return MMSYSERR_INVALPARAM;
  if (!pwfxSrc || !pwfxDst) return MMSYSERR_INVALPARAM;
  if (had != 0) return MMSYSERR_INVALHANDLE;
  // Filters and completion callbacks need a driver that works behind the
  // caller's back; this one converts while the call lasts.
  if (pwfltr) return MMSYSERR_NOTSUPPORTED;
  if (fdwOpen & ACM_STREAMOPENF_ASYNC) return MMSYSERR_NOTSUPPORTED;
  FormatInfo source = ReadFormat(pwfxSrc), destination = ReadFormat(pwfxDst);
  if (source.Kind == FormatKind::Unknown || destination.Kind == FormatKind::Unknown) return ACMERR_NOTPOSSIBLE;
  std::unique_ptr<Converter> converter = MakeConverter(source, destination);
  if (!converter) return ACMERR_NOTPOSSIBLE;
  if (query) return MMSYSERR_NOERROR;
  converter->Start();
  HANDLE handle = RegisterHandle(std::make_shared<AcmStream>(std::move(converter)));
  if (!handle) return MMSYSERR_NOMEM;
  *phas = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose) {
  if (fdwClose != 0) return MMSYSERR_INVALFLAG;
  if (!LookupStream(has) || !UnregisterHandle(has)) return MMSYSERR_INVALHANDLE;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize) {
  auto stream = LookupStream(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
  if (fdwSize & ~DWORD(ACM_STREAMSIZEF_QUERYMASK)) return MMSYSERR_INVALFLAG;
  DWORD kind = fdwSize & ACM_STREAMSIZEF_QUERYMASK;
  if (kind != ACM_STREAMSIZEF_SOURCE && kind != ACM_STREAMSIZEF_DESTINATION) return MMSYSERR_INVALFLAG;
  if (cbInput == 0) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(stream->lock);
  DWORD answer = kind == ACM_STREAMSIZEF_SOURCE ? stream->converter->DestinationSize(cbInput)
                                               : stream->converter->SourceSize(cbInput);
  *pdwOutputBytes = answer;
  // No whole block of the other side fits the amount asked about.
  return answer == 0 ? ACMERR_NOTPOSSIBLE : MMSYSERR_NOERROR;
}

MMRESULT acmStreamReset(HACMSTREAM has, DWORD fdwReset) {
  auto stream = LookupStream(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (fdwReset != 0) return MMSYSERR_INVALFLAG;
  return MMSYSERR_NOERROR;  // nothing is ever queued
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare) {
  auto stream = LookupStream(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (fdwPrepare != 0) return MMSYSERR_INVALFLAG;
  if (!HeaderUsable(pash) || !pash->pbSrc || !pash->pbDst || pash->cbSrcLength == 0 || pash->cbDstLength == 0)
    return MMSYSERR_INVALPARAM;
  if (pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_NOERROR;
  pash->dwReservedDriver[kWordStream] = has;
  pash->dwReservedDriver[kWordSource] = DWORD(uintptr_t(pash->pbSrc));
  pash->dwReservedDriver[kWordSourceLength] = pash->cbSrcLength;
  pash->dwReservedDriver[kWordDestination] = DWORD(uintptr_t(pash->pbDst));
  pash->dwReservedDriver[kWordDestinationLength] = pash->cbDstLength;
  pash->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare) {
  auto stream = LookupStream(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (fdwUnprepare != 0) return MMSYSERR_INVALFLAG;
  if (!HeaderUsable(pash)) return MMSYSERR_INVALPARAM;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  if (pash->dwReservedDriver[kWordStream] != has) return MMSYSERR_INVALHANDLE;
  pash->fdwStatus &= ~DWORD(ACMSTREAMHEADER_STATUSF_PREPARED);
  memset(pash->dwReservedDriver, 0, sizeof pash->dwReservedDriver);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert) {
  auto stream = LookupStream(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (fdwConvert & ~DWORD(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END))
    return MMSYSERR_INVALFLAG;
  if (!HeaderUsable(pash)) return MMSYSERR_INVALPARAM;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  const DWORD* words = pash->dwReservedDriver;
  if (words[kWordStream] != has) return MMSYSERR_INVALHANDLE;
  // The buffers must be those prepared and no longer than they were then.
  if (words[kWordSource] != DWORD(uintptr_t(pash->pbSrc)) || words[kWordDestination] != DWORD(uintptr_t(pash->pbDst)) ||
      pash->cbSrcLength > words[kWordSourceLength] || pash->cbDstLength > words[kWordDestinationLength])
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(stream->lock);
  Converter& converter = *stream->converter;
  if (fdwConvert & ACM_STREAMCONVERTF_START) {
    converter.Start();
    stream->waiting.clear();
  }
  DWORD used = pash->cbSrcLength;
  if (fdwConvert & ACM_STREAMCONVERTF_BLOCKALIGN) used -= used % converter.SourceBlock();
  pash->fdwStatus &= ~DWORD(ACMSTREAMHEADER_STATUSF_DONE);
  converter.Convert(pash->pbSrc, used, (fdwConvert & ACM_STREAMCONVERTF_END) != 0, &stream->waiting);
  size_t given = std::min<size_t>(stream->waiting.size(), pash->cbDstLength);
  if (given) memcpy(pash->pbDst, stream->waiting.data(), given);
  stream->waiting.erase(stream->waiting.begin(), stream->waiting.begin() + given);
  pash->cbSrcLengthUsed = used;
  pash->cbDstLengthUsed = DWORD(given);
  pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

}  // extern "C"
