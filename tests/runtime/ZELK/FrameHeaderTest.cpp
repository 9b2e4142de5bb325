// The readers of a call frame's header: the pointers kept as 32-bit numbers
// come back as they went in, null stands for none, and the instruction
// pointer loses the mark of a stop.
#include <gtest/gtest.h>

#include <stdint.h>

#include "FrameHeader.h"
#include "Object.h"
#include "VarRegister.h"

namespace {

// A header as the engine writes it when it pushes a frame.
void WriteHeader(VarRegister* frame, VarRegister* previous, int32_t ip, int32_t paramOffset, Object* object) {
  frame[kFrameFunction] = 0;
  frame[kFrameIP] = (int)ip;
  frame[kFramePrevious] = (int)AsNumber(previous);
  frame[kFrameParamOffset] = (int)paramOffset;
  frame[kFrameObject] = (int)AsNumber(object);
}

TEST(FrameHeaderTest, PointersComeBackAsTheyWentIn) {
  VarRegister outer[kFrameHeader];
  VarRegister inner[kFrameHeader];
  Object* object = reinterpret_cast<Object*>(&outer[1]);
  WriteHeader(outer, nullptr, 0, -2, nullptr);
  WriteHeader(inner, outer, 4, -3, object);
  EXPECT_EQ(PreviousFrame(inner), outer);
  EXPECT_EQ(PreviousFrame(outer), nullptr);
  EXPECT_EQ(FrameObject(inner), object);
  EXPECT_EQ(FrameObject(outer), nullptr);
  EXPECT_EQ(FrameParamOffset(inner), -3);
  EXPECT_EQ(FrameParamOffset(outer), -2);
  EXPECT_EQ(AsPointer<VarRegister>(AsNumber(inner)), inner);
}

TEST(FrameHeaderTest, TheInstructionPointerLosesTheStopMark) {
  struct Case {
    uint32_t stored;
    uint32_t ip;
  };
  const Case cases[] = {
      {0, 0},
      {17, 17},
      {kStoppedIPBit, 0},
      {kStoppedIPBit | 17, 17},
      {0x7FFFFFFFu, 0x7FFFFFFFu},
      {0xFFFFFFFFu, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    VarRegister frame[kFrameHeader];
    WriteHeader(frame, nullptr, (int32_t)c.stored, 0, nullptr);
    EXPECT_EQ(FrameIP(frame), c.ip) << c.stored;
    EXPECT_EQ((uint32_t)HeaderNumber(frame[kFrameIP]), c.stored);
  }
}

}  // namespace
