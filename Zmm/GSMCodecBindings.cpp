// The binding records of GSMCodec: one libgsm state per object, joined to
// it, coding single frames at an offset or whole blocks. Every failure is
// reported with the text "GSM" and leaves the result as it was.
#include <string.h>

#include "GSMFrames.h"
#include "MediaBindings.h"
#include "MediaFrame.h"

namespace {

using mediakit::GsmCoder;

const char kText[] = "GSM";

class GSMCodecObject : public ZelkAss, public GsmCoder {};

// The object's coder; core error 40 (no instance) and 43 "GSM" without one,
// and 43 too when libgsm could not make the state.
GsmCoder* CoderOf(VarRegister* args, int count) {
  GSMCodecObject* codec = ZkPartnerOf<GSMCodecObject>(Self(args, count), kText);
  if (codec && !codec->IsValid()) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, kText);
    return nullptr;
  }
  return codec;
}

void WrongParameters(int32_t line) { ZelkError(ERR_WRONG_PARAMETERS, line, __FILE__, kText); }

// The argument's bytes when it is exactly a String, else null.
const unsigned char* StringBytes(VarRegister& reg, int32_t& length) {
  Variable& value = Designated(reg);
  if (value.GetType() != ZV_STRING) return nullptr;
  length = value.GetLen();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(value.GetData());
  return bytes ? bytes : reinterpret_cast<const unsigned char*>("");
}

int32_t OffsetArgument(VarRegister* args, int count) { return count > 2 ? args[1].GetVar().GetLongNumb() : 0; }

// The result register becomes a zero-filled String of the size; its bytes.
unsigned char* ZeroResult(VarRegister& result, int32_t size) {
  Variable fresh(ZV_STRING, size);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(fresh.GetData());
  memset(bytes, 0, static_cast<size_t>(size));
  Variable& target = result.GetVar();
  target.Clear();
  target.Move(fresh);
  return reinterpret_cast<unsigned char*>(target.GetData());
}

void NewCodec(VarRegister&, VarRegister* args, int count, void* context) {
  JoinMediaObject(Self(args, count), new GSMCodecObject, context);
}

void DestroyCodec(VarRegister&, VarRegister* args, int count, void*) {
  GSMCodecObject* codec = ZkPartnerOf<GSMCodecObject>(Self(args, count), kText);
  if (!codec) return;
  codec->BreakJoint();
  delete codec;
}

void EncodeFrame(VarRegister& result, VarRegister* args, int count, void*) {
  GsmCoder* coder = CoderOf(args, count);
  if (!coder) return;
  int32_t length = 0;
  const unsigned char* samples = StringBytes(args[0], length);
  const int32_t offset = OffsetArgument(args, count);
  if (!samples || !mediakit::GsmSamplesFit(length, offset)) return WrongParameters(__LINE__);
  // The samples are copied out first: the result may be the argument itself.
  unsigned char block[mediakit::kGsmSampleBytes];
  memcpy(block, samples + 2 * offset, sizeof block);
  coder->EncodeFrame(block, ZeroResult(result, mediakit::kGsmFrameBytes));
}

void DecodeFrame(VarRegister& result, VarRegister* args, int count, void*) {
  GsmCoder* coder = CoderOf(args, count);
  if (!coder) return;
  int32_t length = 0;
  const unsigned char* frames = StringBytes(args[0], length);
  const int32_t offset = OffsetArgument(args, count);
  if (!frames || !mediakit::GsmFrameFits(length, offset)) return WrongParameters(__LINE__);
  unsigned char frame[mediakit::kGsmFrameBytes];
  memcpy(frame, frames + offset, sizeof frame);
  coder->DecodeFrame(frame, ZeroResult(result, mediakit::kGsmSampleBytes));
}

void EncodeBlock(VarRegister& result, VarRegister* args, int count, void*) {
  GsmCoder* coder = CoderOf(args, count);
  if (!coder) return;
  int32_t length = 0;
  const unsigned char* samples = StringBytes(args[0], length);
  const int32_t size = samples ? mediakit::GsmEncodedSize(length) : 0;
  if (size < 1) return WrongParameters(__LINE__);
  // The frames go into a fresh String, stored only once coded, so the
  // argument stays readable even when it is the result's own variable.
  Variable output(ZV_STRING, size);
  memset(output.GetData(), 0, static_cast<size_t>(size));
  coder->EncodeBlock(samples, length, reinterpret_cast<unsigned char*>(output.GetData()));
  result.GetVar().Clear();
  result.GetVar().Move(output);
}

void DecodeBlock(VarRegister& result, VarRegister* args, int count, void*) {
  GsmCoder* coder = CoderOf(args, count);
  if (!coder) return;
  int32_t length = 0;
  const unsigned char* frames = StringBytes(args[0], length);
  const int32_t size = frames ? mediakit::GsmDecodedSize(length) : 0;
  if (size < 1) return WrongParameters(__LINE__);
  Variable output(ZV_STRING, size);
  memset(output.GetData(), 0, static_cast<size_t>(size));
  coder->DecodeBlock(frames, length, reinterpret_cast<unsigned char*>(output.GetData()));
  result.GetVar().Clear();
  result.GetVar().Move(output);
}

const CFuncDef kRecords[] = {
    {NewCodec, "GSMCodec::GSMCodec(void)"},
    {DestroyCodec, "GSMCodec::~GSMCodec(void)"},
    {EncodeFrame, "GSMCodec::EncodeFrame(refer object String)"},
    {EncodeFrame, "GSMCodec::EncodeFrame(refer object String,int)"},
    {DecodeFrame, "GSMCodec::DecodeFrame(refer object String)"},
    {DecodeFrame, "GSMCodec::DecodeFrame(refer object String,int)"},
    {EncodeBlock, "GSMCodec::EncodeBlock(refer object String)"},
    {DecodeBlock, "GSMCodec::DecodeBlock(refer object String)"},
};

}  // namespace

ZkBindingGroup GSMCodecBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
