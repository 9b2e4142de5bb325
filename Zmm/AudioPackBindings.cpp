// The binding records of the packed sound form: AudioIn::Compress packs a
// recorded block, AudioOut::Decompress unpacks one for playing. The sample
// width and the PCM check come from the device object's own format; the
// block carries no format.
#include "AudioIn.h"
#include "AudioOut.h"
#include "AudioPacking.h"
#include "MediaBindings.h"
#include "MediaFrame.h"

namespace {

// The device's sample width, or 0 after MUST_BE_PCM.
int PcmWidth(const WaveDevice& device) {
  if (!device.Format().IsPCM()) {
    ZMM_ERROR(ZMM_MUST_BE_PCM);
    return 0;
  }
  return device.Format().Format()->wBitsPerSample;
}

void SetString(VarRegister& result, Variable& value) {
  Variable& target = result.GetVar();
  target.Clear();
  target.Move(value);
}

void Compress(VarRegister& result, VarRegister* args, int count, void*) {
  AudioIn* input = ZMM_PARTNER(AudioIn, Self(args, count));
  if (!input) return;
  const int bits = PcmWidth(*input);
  if (!bits) return;
  Variable& block = Designated(args[0]);
  const bool bytes = block.IsString() && block.GetLen() > 0;
  Variable packed;
  if (mediakit::PackAudioBlock(bytes ? reinterpret_cast<const unsigned char*>(block.GetData()) : nullptr,
                               bytes ? block.GetLen() : 0, bits, packed))
    SetString(result, packed);
}

void Decompress(VarRegister& result, VarRegister* args, int count, void*) {
  AudioOut* output = ZMM_PARTNER(AudioOut, Self(args, count));
  if (!output) return;
  const int bits = PcmWidth(*output);
  if (!bits) return;
  Variable samples;
  switch (mediakit::UnpackAudioBlock(Designated(args[0]), bits, samples)) {
    case mediakit::UnpackStatus::Done:
      SetString(result, samples);
      break;
    case mediakit::UnpackStatus::WrongMarker:
      ZMM_ERROR_TEXT(ZMM_AUDIO_WRONG_COMPRESS_FORMAT, mediakit::PackVariantName(bits));
      break;
    case mediakit::UnpackStatus::NoWidth:
    case mediakit::UnpackStatus::CoreFailed:
      break;
  }
}

const CFuncDef kCompress[] = {
    {Compress, "AudioIn::Compress(refer object String)"},
};

const CFuncDef kDecompress[] = {
    {Decompress, "AudioOut::Decompress(refer object String)"},
};

}  // namespace

ZkBindingGroup AudioInCompressBindings() { return {kCompress, 1}; }
ZkBindingGroup AudioOutDecompressBindings() { return {kDecompress, 1}; }
