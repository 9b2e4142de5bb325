// The binding records of Joystick: the native object keeps the platform's
// joystick number once the joystick has answered a first read. A read
// that fails later (or on an object whose joystick never answered) reports
// NO_JOYSTICK and leaves the result as it was, rather than handing the
// script positions the platform never gave.
#include <windows.h>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "platform/winmm.h"

namespace {

class JoystickObject : public ZelkAss {
 public:
  explicit JoystickObject(int32_t number) {
    JOYINFO info = {};
    if (joyGetPos(static_cast<UINT>(number), &info) == JOYERR_NOERROR) Number = number;
  }
  bool Answers() const { return Number >= 0; }
  // The joystick's state, or false after NO_JOYSTICK.
  bool Read(JOYINFO& info, int32_t line) const {
    if (Number >= 0 && joyGetPos(static_cast<UINT>(Number), &info) == JOYERR_NOERROR) return true;
    MediaError(ZMM_NO_JOYSTICK, line, __FILE__);
    return false;
  }

 private:
  int32_t Number = -1;
};

void NewJoystick(VarRegister&, VarRegister* args, int count, void* context) {
  JoystickObject* joystick = new JoystickObject(args[0].GetVar().GetLongNumb());
  const bool answers = joystick->Answers();
  if (JoinMediaObject(Self(args, count), joystick, context) && !answers) ZMM_ERROR(ZMM_NO_JOYSTICK);
}

void AppendInt(Variable& list, UINT value) {
  Variable item;
  item = static_cast<int>(value);
  list.vMoveAppend(item);
}

void GetPos(VarRegister& result, VarRegister* args, int count, void*) {
  JoystickObject* joystick = ZMM_PARTNER(JoystickObject, Self(args, count));
  JOYINFO info = {};
  if (!joystick || !joystick->Read(info, __LINE__)) return;
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  AppendInt(list, info.wXpos);
  AppendInt(list, info.wYpos);
  AppendInt(list, info.wZpos);
}

void GetButton(VarRegister& result, VarRegister* args, int count, void*) {
  JoystickObject* joystick = ZMM_PARTNER(JoystickObject, Self(args, count));
  JOYINFO info = {};
  if (!joystick || !joystick->Read(info, __LINE__)) return;
  SetInt(result, static_cast<int32_t>(info.wButtons));
}

const CFuncDef kRecords[] = {
    {NewJoystick, "Joystick::Joystick(int)"},
    {DestroyMediaObject, "Joystick::~Joystick(void)"},
    {GetPos, "Joystick::GetPos(void)"},
    {GetButton, "Joystick::GetButton(void)"},
};

}  // namespace

ZkBindingGroup JoystickBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
