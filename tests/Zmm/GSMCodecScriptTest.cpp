// GSMCodec as scripts see it: the size checks of each method with their
// exact errors, block sizes, and a refused frame.
#include <gtest/gtest.h>

#include <string>

#include "ProcessorHarness.h"
#include "ZelkError.h"

namespace {

// Script definitions shared by the tests. The handlers print an error's code and text into the
// trace, so refusals appear in the output in the order they happen. Wave takes a length in bytes
// and fills it with 16-bit samples, low byte first: 63536 is -2000 as a signed sample, and values
// from 65536 on wrap to 0 and up, which gives -2000 to 1999.
const char kPrelude[] = R"(
global onError = <| param code, text; trace "error ", code, " '", text, "'\n"; |>;
handler ERR_WRONG_PARAMETERS, onError;
handler ERR_NON_OBJECT, onError;
handler ERR_ABSENT_ASSOCIATED_OBJECT, onError;
global Wave = <| param n;
  new s = instance String(n);
  for (new i = 0; i < n; i += 2) { new u = (i * 37) % 4000 + 63536; s->PutByte(i, u % 256); s->PutByte(i + 1, (u / 256) % 256); }
  return s;
|>;
// The String with n zero bytes in front.
global Grow = <| param s, n;
  new t = instance String(s->Len() + n);
  for (new i = 0; i < s->Len(); i += 1) t->PutByte(i + n, s->GetByte(i));
  return t;
|>;
)";

class GSMCodecScriptTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"soundcap\");"), 0) << P->Err;
    ASSERT_EQ(Run(kPrelude), 0) << P->Err;
    P->ClearOutput();
  }
  // The result of Run is not looked at; a test compares the whole text, in which reported errors
  // show up too.
  std::string Trace(const char* source) {
    P->ClearOutput();
    Run(source);
    return P->Out;
  }
};

TEST_F(GSMCodecScriptTest, FrameSizeChecks) {
  const std::string three = std::to_string(ERR_WRONG_PARAMETERS);
  // 320 bytes are the 160 samples of one frame. The first byte divided by 16 is 13, the frame's
  // magic. The offset counts samples, so an offset of 1 leaves only 318 bytes.
  EXPECT_EQ(Trace("new g = instance GSMCodec(); new s = Wave(320);"
                  "new f = g->EncodeFrame(s); trace f->Len(), \" \", f->GetByte(0) / 16, \"\\n\";"
                  "g->EncodeFrame(s, 1); g->EncodeFrame(s, -1); "),
            "33 13\nerror " + three + " 'GSM'\nerror " + three + " 'GSM'\n");
  // Offset 160 starts at byte 320 and just fits. For decoding the offset counts bytes: of the 34
  // bytes in x, offset 1 leaves a whole frame of 33 and offset 2 only 32.
  EXPECT_EQ(Trace("new g = instance GSMCodec(); new f = g->EncodeFrame(Wave(640), 160);"
                  "new d = g->DecodeFrame(f); trace d->Len(), \"\\n\";"
                  "new x = Grow(f, 1); trace g->DecodeFrame(x, 1)->Len(), \"\\n\";"
                  "d = g->DecodeFrame(x, 2); d = g->DecodeFrame(f->Left(32));"),
            "320\n320\nerror " + three + " 'GSM'\nerror " + three + " 'GSM'\n");
}

TEST_F(GSMCodecScriptTest, BlocksIgnoreTrailingBytes) {
  const std::string three = std::to_string(ERR_WRONG_PARAMETERS);
  // 700 bytes hold two whole frames of samples, hence 66 bytes. The grown block has 69, still two
  // frames, and decodes to 640. Less than one unit, 318 or 5 bytes, is an error.
  EXPECT_EQ(Trace("new g = instance GSMCodec(); new f = g->EncodeBlock(Wave(700)); trace f->Len(), \"\\n\";"
                  "trace g->DecodeBlock(Grow(f, 3))->Len(), \"\\n\";"
                  "f = g->EncodeBlock(Wave(318)); f = g->DecodeBlock(\"short\");"),
            "66\n640\nerror " + three + " 'GSM'\nerror " + three + " 'GSM'\n");
}

TEST_F(GSMCodecScriptTest, WrongMagicInSecondFrameLeavesItsHalfZero) {
  // Byte 33 begins the second frame. Its upper half becomes 5 while the lower half, which is data,
  // is kept.
  EXPECT_EQ(Trace("new g = instance GSMCodec(); new f = g->EncodeBlock(Wave(640));"
                  "f->PutByte(33, 0x50 + f->GetByte(33) % 16);"
                  "new d = instance GSMCodec()->DecodeBlock(f); new zero = 0, first = 0;"
                  "for (new i = 0; i < 640; i += 1) { if (i >= 320 && d->GetByte(i) == 0) zero += 1; if (i < 320 && d->GetByte(i) != 0) first += 1; }"
                  "trace d->Len(), \" \", zero, \" \", first > 0, \"\\n\";"),
            "640 320 TRUE\n");
}

}  // namespace
