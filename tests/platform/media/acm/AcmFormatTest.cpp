// The compression manager's records, metrics, format suggestions and the
// streams it refuses to open.
#include <gtest/gtest.h>

#include <cstddef>

#include "AcmTestSupport.h"

using namespace acmtest;

namespace {

// Exercises the parts of the compression manager that convert no sample data: record layouts,
// acmMetrics, acmFormatSuggest and acmStreamOpen. The tests build their records with Pcm and Gsm,
// hand them to one entry point and compare the result code and, where a suggestion succeeds, the
// whole 18 or 20 byte record. Larger sets of inputs sit in local case tables, whose labels are
// printed when a check fails. The tests share no state, and each stream opened in the loop is
// closed before the next case. The layout test comes first because the byte comparisons after it
// rely on records without padding.
TEST(AcmLayout, RecordsKeepTheirX86Offsets) {
  EXPECT_EQ(18u, sizeof(WAVEFORMATEX));
  EXPECT_EQ(4u, offsetof(WAVEFORMATEX, nSamplesPerSec));
  EXPECT_EQ(8u, offsetof(WAVEFORMATEX, nAvgBytesPerSec));
  EXPECT_EQ(12u, offsetof(WAVEFORMATEX, nBlockAlign));
  EXPECT_EQ(14u, offsetof(WAVEFORMATEX, wBitsPerSample));
  EXPECT_EQ(16u, offsetof(WAVEFORMATEX, cbSize));
  EXPECT_EQ(20u, sizeof(GSM610WAVEFORMAT));
  EXPECT_EQ(18u, offsetof(GSM610WAVEFORMAT, wSamplesPerBlock));

  // The offsets hold only with 4-byte pointers: pbSrc at 12 is followed by cbSrcLength at 16. The
  // reserved driver area starts at 44 and fills the remaining 40 bytes up to 84.
  EXPECT_EQ(84u, sizeof(ACMSTREAMHEADER));
  EXPECT_EQ(12u, offsetof(ACMSTREAMHEADER, pbSrc));
  EXPECT_EQ(16u, offsetof(ACMSTREAMHEADER, cbSrcLength));
  EXPECT_EQ(20u, offsetof(ACMSTREAMHEADER, cbSrcLengthUsed));
  EXPECT_EQ(28u, offsetof(ACMSTREAMHEADER, pbDst));
  EXPECT_EQ(32u, offsetof(ACMSTREAMHEADER, cbDstLength));
  EXPECT_EQ(36u, offsetof(ACMSTREAMHEADER, cbDstLengthUsed));
  EXPECT_EQ(44u, offsetof(ACMSTREAMHEADER, dwReservedDriver));

  // The text fields are inline arrays of one-byte characters, so their sizes follow from the
  // offsets: 72 - 24 leaves 48 for szFormatTag and 200 - 72 leaves 128 for szFormat.
  EXPECT_EQ(232u, sizeof(ACMFORMATCHOOSEA));
  EXPECT_EQ(20u, offsetof(ACMFORMATCHOOSEA, pszTitle));
  EXPECT_EQ(24u, offsetof(ACMFORMATCHOOSEA, szFormatTag));
  EXPECT_EQ(72u, offsetof(ACMFORMATCHOOSEA, szFormat));
  EXPECT_EQ(200u, offsetof(ACMFORMATCHOOSEA, pszName));
  EXPECT_EQ(208u, offsetof(ACMFORMATCHOOSEA, fdwEnum));
  EXPECT_EQ(212u, offsetof(ACMFORMATCHOOSEA, pwfxEnum));
  EXPECT_EQ(228u, offsetof(ACMFORMATCHOOSEA, pfnHook));
}

// The expected 20 bytes are the 18 of WAVEFORMATEX plus the 2 of wSamplesPerBlock. The refusals
// are told apart by code: a driver handle that does not exist, a metric that is not offered and a
// missing result pointer.
TEST(AcmMetrics, TheLargestFormatIsTheGsmRecord) {
  DWORD size = 0;
  ASSERT_EQ(MMSYSERR_NOERROR, acmMetrics(0, ACM_METRIC_MAX_SIZE_FORMAT, &size));
  EXPECT_EQ(20u, size);
  DWORD drivers = 0;
  ASSERT_EQ(MMSYSERR_NOERROR, acmMetrics(0, ACM_METRIC_COUNT_DRIVERS, &drivers));
  EXPECT_EQ(1u, drivers);
  EXPECT_EQ(MMSYSERR_INVALHANDLE, acmMetrics(77, ACM_METRIC_MAX_SIZE_FORMAT, &size));
  EXPECT_EQ(MMSYSERR_NOTSUPPORTED, acmMetrics(0, ACM_METRIC_MAX_SIZE_FILTER, &size));
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmMetrics(0, ACM_METRIC_MAX_SIZE_FORMAT, nullptr));
}

// Only the tag is filled in beforehand, so rate, channels, bits and the derived fields must all
// come from the suggestion. At 8000 Hz with 2-byte frames the average is 8000 * 2 = 16000 bytes
// per second.
TEST(AcmSuggest, GsmSuggestsSixteenBitMonoPcmAtItsRate) {
  GSM610WAVEFORMAT gsm = Gsm();
  WAVEFORMATEX pcm = {};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  ASSERT_EQ(MMSYSERR_NOERROR, acmFormatSuggest(0, &gsm.wfx, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG));
  WAVEFORMATEX want = Pcm(1, 8000, 16);
  EXPECT_EQ(0, memcmp(&want, &pcm, sizeof pcm));
  EXPECT_EQ(16000u, pcm.nAvgBytesPerSec);
}

TEST(AcmSuggest, SixteenBitMonoPcmSuggestsTheGsmRecord) {
  WAVEFORMATEX pcm = Pcm(1, 8000, 16);
  uint8_t room[24];
  // The filler does two jobs: it shows a write past the 20 bytes offered, and it leaves rubbish in
  // the fields other than the tag, which must not influence the answer because only the tag is
  // flagged as fixed.
  memset(room, 0xEE, sizeof room);
  WAVEFORMATEX* out = reinterpret_cast<WAVEFORMATEX*>(room);
  out->wFormatTag = WAVE_FORMAT_GSM610;
  ASSERT_EQ(MMSYSERR_NOERROR, acmFormatSuggest(0, &pcm, out, 20, ACM_FORMATSUGGESTF_WFORMATTAG));
  GSM610WAVEFORMAT want = Gsm();
  EXPECT_EQ(0, memcmp(&want, room, sizeof want));
  EXPECT_EQ(0xEE, room[20]);  // nothing past the record
}

TEST(AcmSuggest, FixedFieldsAndImpossibleSuggestions) {
  struct Case {
    const char* what;
    WAVEFORMATEX source;
    WAVEFORMATEX wanted;
    DWORD flags;
    MMRESULT result;
    WAVEFORMATEX answer;
  };
  // The initialisers run in the order tag, channels, rate, average bytes, block alignment, bits,
  // cbSize. A value set here binds the suggestion only when its flag is passed: pcm8 asks for 8
  // bits, but counts for its tag alone in the cases without the WBITSPERSAMPLE flag.
  WAVEFORMATEX pcm8 = {WAVE_FORMAT_PCM, 0, 0, 0, 0, 8, 0};
  WAVEFORMATEX stereo = {WAVE_FORMAT_PCM, 2, 0, 0, 0, 0, 0};
  WAVEFORMATEX gsmTag = {WAVE_FORMAT_GSM610, 0, 0, 0, 0, 0, 0};
  WAVEFORMATEX none = {};
  const Case cases[] = {
      {"the tag alone keeps the PCM source", Pcm(2, 22050, 8), pcm8, ACM_FORMATSUGGESTF_WFORMATTAG,
       MMSYSERR_NOERROR, Pcm(2, 22050, 8)},
      {"bits fixed", Pcm(2, 22050, 16), pcm8, ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE,
       MMSYSERR_NOERROR, Pcm(2, 22050, 8)},
      {"channels fixed", Pcm(1, 11025, 16), stereo, ACM_FORMATSUGGESTF_NCHANNELS, MMSYSERR_NOERROR,
       Pcm(2, 11025, 16)},
      {"GSM from 8-bit PCM", Pcm(1, 8000, 8), gsmTag, ACM_FORMATSUGGESTF_WFORMATTAG, ACMERR_NOTPOSSIBLE, none},
      {"GSM from 11025 Hz", Pcm(1, 11025, 16), gsmTag, ACM_FORMATSUGGESTF_WFORMATTAG, ACMERR_NOTPOSSIBLE, none},
      {"GSM to 8-bit PCM", Gsm().wfx, pcm8, ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE,
       ACMERR_NOTPOSSIBLE, none},
      {"three channels", Pcm(3, 8000, 16), pcm8, ACM_FORMATSUGGESTF_WFORMATTAG, ACMERR_NOTPOSSIBLE, none},
      {"an unknown flag", Pcm(1, 8000, 16), pcm8, 0x1, MMSYSERR_INVALFLAG, none},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX source = c.source;
    GSM610WAVEFORMAT gsm = Gsm();
    // A case holds just the 18-byte head of a GSM format, while its cbSize announces 2 more bytes.
    // The full local record is passed instead, so that those bytes exist when they are read.
    WAVEFORMATEX* from = c.source.wFormatTag == WAVE_FORMAT_GSM610 ? &gsm.wfx : &source;
    WAVEFORMATEX out = c.wanted;
    EXPECT_EQ(c.result, acmFormatSuggest(0, from, &out, sizeof out, c.flags)) << c.what;
    // The answer is compared on success only; for refused cases the table's empty record is a
    // filler and says nothing about the output.
    if (c.result == MMSYSERR_NOERROR) EXPECT_EQ(0, memcmp(&c.answer, &out, sizeof out)) << c.what;
  }
  // A GSM record does not fit 18 bytes.
  WAVEFORMATEX pcm = Pcm(1, 8000, 16), out = gsmTag;
  // The conversion itself is possible here, as the earlier GSM test shows, so the refusal is about
  // the room and comes back as a bad parameter and not as ACMERR_NOTPOSSIBLE.
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmFormatSuggest(0, &pcm, &out, sizeof out, ACM_FORMATSUGGESTF_WFORMATTAG));
}

TEST(AcmStreamOpen, OnlyTheDriversConversionsOpen) {
  GSM610WAVEFORMAT gsm = Gsm();
  WAVEFORMATEX badAlign = Pcm(2, 8000, 16);
  // Two 16-bit channels need 2 * 16 / 8 = 4 bytes a frame, so 2 contradicts the other fields.
  badAlign.nBlockAlign = 2;
  WAVEFORMATEX bits24 = Pcm(1, 8000, 16);
  bits24.wBitsPerSample = 24;
  bits24.nBlockAlign = 3;
  struct Case {
    const char* what;
    // The source is a pointer because a GSM record is longer than WAVEFORMATEX and would be cut by
    // a copy; the destinations are all PCM and fit by value.
    WAVEFORMATEX* source;
    WAVEFORMATEX destination;
    MMRESULT result;
  };
  // The two rates probe the limit from both sides: 1000 * 64 = 64000 opens and 64001 does not,
  // 8000 / 64 = 125 opens and 124 does not.
  WAVEFORMATEX pcm16 = Pcm(1, 8000, 16), slow = Pcm(1, 1000, 16);
  const Case cases[] = {
      {"GSM to 16-bit mono", &gsm.wfx, Pcm(1, 8000, 16), MMSYSERR_NOERROR},
      {"PCM rate, channels and bits", &pcm16, Pcm(2, 44100, 8), MMSYSERR_NOERROR},
      {"GSM to 8-bit PCM takes two streams", &gsm.wfx, Pcm(1, 8000, 8), ACMERR_NOTPOSSIBLE},
      {"GSM to stereo", &gsm.wfx, Pcm(2, 8000, 16), ACMERR_NOTPOSSIBLE},
      {"GSM to another rate", &gsm.wfx, Pcm(1, 16000, 16), ACMERR_NOTPOSSIBLE},
      {"a block alignment that disagrees", &badAlign, Pcm(1, 8000, 16), ACMERR_NOTPOSSIBLE},
      {"24 bits", &bits24, Pcm(1, 8000, 16), ACMERR_NOTPOSSIBLE},
      {"a rate 64 times higher", &slow, Pcm(1, 64000, 16), MMSYSERR_NOERROR},
      {"a rate more than 64 times higher", &slow, Pcm(1, 64001, 16), ACMERR_NOTPOSSIBLE},
      {"a rate 64 times lower", &pcm16, Pcm(1, 125, 16), MMSYSERR_NOERROR},
      {"a rate more than 64 times lower", &pcm16, Pcm(1, 124, 16), ACMERR_NOTPOSSIBLE},
  };
  for (const Case& c : cases) {
    HACMSTREAM stream = 0;
    WAVEFORMATEX destination = c.destination;
    EXPECT_EQ(c.result, acmStreamOpen(&stream, 0, c.source, &destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME))
        << c.what;
    // A refused open must leave the handle at 0, since callers and the close below decide by it.
    EXPECT_EQ(c.result == MMSYSERR_NOERROR, stream != 0) << c.what;
    if (stream) EXPECT_EQ(MMSYSERR_NOERROR, acmStreamClose(stream, 0));
    // A query opens nothing and so takes a null handle pointer, yet it must give the same verdict
    // as the real open. Without the query flag the same null is an error, as checked after the
    // loop.
    EXPECT_EQ(c.result, acmStreamOpen(nullptr, 0, c.source, &destination, nullptr, 0, 0, ACM_STREAMOPENF_QUERY))
        << c.what << " (query)";
  }
  WAVEFILTER filter = {};
  filter.cbStruct = sizeof filter;
  WAVEFORMATEX pcm8 = Pcm(1, 8000, 8);
  HACMSTREAM stream = 0;
  EXPECT_EQ(MMSYSERR_NOTSUPPORTED, acmStreamOpen(&stream, 0, &pcm16, &pcm8, &filter, 0, 0, 0));
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmStreamOpen(nullptr, 0, &pcm16, &pcm8, nullptr, 0, 0, 0));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, acmStreamOpen(&stream, 5, &pcm16, &pcm8, nullptr, 0, 0, 0));
}

}  // namespace
