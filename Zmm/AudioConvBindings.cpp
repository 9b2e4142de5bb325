// The binding records of AudioConv: blocks of sound converted from one wave
// format to another through the platform's compression manager. When no
// single stream does the job the chain runs through PCM: the source to a
// PCM format suggested for it, PCM to PCM, then a PCM format suggested for
// the destination to the destination, leaving out the stages not needed.
// The streams keep their state between calls, so a stream's blocks are
// converted in order, the first one with the start flag.
#include <string.h>
#include <windows.h>

#include <vector>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "MediaPlatform.h"
#include "WaveFormatRecord.h"

namespace {

const WORD kPcm = 1;

class AudioConvObject : public ZelkAss {
 public:
  ~AudioConvObject() override {
    for (HACMSTREAM stream : Chain)
      if (stream) acmStreamClose(stream, 0);
  }

  // Builds the chain; false when a stage could not be made (its slot stays
  // empty, so converting fails there).
  bool Build() {
    HACMSTREAM direct = 0;
    if (Open(Source, Destination, direct)) {
      Chain.push_back(direct);
      return true;
    }
    bool complete = true;
    WaveFormatRecord* from = &Source;
    WaveFormatRecord* to = &Destination;
    HACMSTREAM first = 0, last = 0, middle = 0;
    const bool needFirst = Source.Format()->wFormatTag != kPcm;
    const bool needLast = Destination.Format()->wFormatTag != kPcm;
    if (needFirst) {
      complete &= Suggest(Source, SourcePcm) && Open(Source, SourcePcm, first);
      from = &SourcePcm;
    }
    if (needLast) {
      complete &= Suggest(Destination, DestinationPcm) && Open(DestinationPcm, Destination, last);
      to = &DestinationPcm;
    }
    const bool needMiddle = *from != *to;
    if (needMiddle) complete &= Open(*from, *to, middle);
    if (needFirst) Chain.push_back(first);
    if (needMiddle) Chain.push_back(middle);
    if (needLast) Chain.push_back(last);
    return complete;
  }

  // out becomes the block converted through the chain; false after the
  // report of the stage that failed (out then unchanged).
  bool Convert(const Variable& block, bool start, Variable& out) {
    // Both formats PCM and equal while no direct stream was offered: the
    // block already is in the destination format.
    if (Chain.empty()) {
      out = block;
      return true;
    }
    Variable current(block);
    for (HACMSTREAM stream : Chain) {
      Variable next;
      if (!ConvertOne(stream, current, start, next)) return false;
      current.Move(next);
    }
    out.Move(current);
    return true;
  }

  WaveFormatRecord Source, Destination;

 private:
  static bool Open(WaveFormatRecord& from, WaveFormatRecord& to, HACMSTREAM& stream) {
    stream = 0;
    return acmStreamOpen(&stream, 0, from.Format(), to.Format(), nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) ==
           MMSYSERR_NOERROR;
  }

  static bool Suggest(WaveFormatRecord& from, WaveFormatRecord& pcm) {
    pcm.Format()->wFormatTag = kPcm;
    return acmFormatSuggest(0, from.Format(), pcm.Format(), pcm.Size(), ACM_FORMATSUGGESTF_WFORMATTAG) ==
           MMSYSERR_NOERROR;
  }

  static bool ConvertOne(HACMSTREAM stream, const Variable& input, bool start, Variable& out) {
    const DWORD inLength = input.IsString() ? static_cast<DWORD>(input.GetLen()) : 0;
    DWORD outLength = 0;
    if (!stream || acmStreamSize(stream, inLength, &outLength, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) {
      ZMM_ERROR(ZMM_AUDIO_REG_ERROR);
      return false;
    }
    std::vector<BYTE> source(inLength + 1), target(outLength + 1, 0);
    if (inLength) memcpy(source.data(), input.GetData(), inLength);
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof header;
    header.pbSrc = source.data();
    header.cbSrcLength = inLength;
    header.pbDst = target.data();
    header.cbDstLength = outLength;
    if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) {
      ZMM_ERROR(ZMM_AUDIO_REG_ERROR);
      return false;
    }
    if (acmStreamConvert(stream, &header, start ? ACM_STREAMCONVERTF_START : 0) != MMSYSERR_NOERROR)
      ZMM_ERROR(ZMM_AUDIO_REG_ERROR);
    acmStreamUnprepareHeader(stream, &header, 0);
    const DWORD produced = header.cbDstLengthUsed <= outLength ? header.cbDstLengthUsed : outLength;
    Variable result(ZV_STRING, static_cast<int32_t>(produced));
    if (produced) memcpy(result.GetData(), target.data(), produced);
    out.Move(result);
    return true;
  }

  WaveFormatRecord SourcePcm, DestinationPcm;
  std::vector<HACMSTREAM> Chain;
};

void NewConv(VarRegister&, VarRegister* args, int count, void* context) {
  AudioConvObject* conv = new AudioConvObject;
  conv->Source.ReadFrom(Designated(args[0]));
  conv->Destination.ReadFrom(Designated(args[1]));
  if (!conv->Build()) ZMM_ERROR(ZMM_CANT_OPEN_DRIVER);
  JoinMediaObject(Self(args, count), conv, context);
}

void Convert(VarRegister& result, VarRegister* args, int count, void*) {
  AudioConvObject* conv = ZMM_PARTNER(AudioConvObject, Self(args, count));
  if (!conv) return;
  Variable converted;
  if (!conv->Convert(Designated(args[0]), args[1].GetVar().GetLongNumb() != 0, converted)) return;
  Variable& target = result.GetVar();
  target.Clear();
  target.Move(converted);
}

const CFuncDef kRecords[] = {
    {NewConv, "AudioConv::AudioConv(refer object AudioFormat, refer object AudioFormat)"},
    {DestroyMediaObject, "AudioConv::~AudioConv(void)"},
    {Convert, "AudioConv::Convert(refer object String, boolean)"},
};

}  // namespace

ZkBindingGroup AudioConvBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
