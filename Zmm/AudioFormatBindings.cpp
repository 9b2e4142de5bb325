// The binding record of AudioFormat: the format-choosing dialog, owned by an
// open script window, which may restrict its offer to the current tag,
// channel count, rate or sample width.
#include <string.h>

#include <string>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "WaveFormatRecord.h"

namespace {

// The field names that restrict the dialog's offer, with their flags.
const struct {
  const char* Name;
  DWORD Flag;
} kRestrictions[] = {
    {"Tag", ACM_FORMATENUMF_WFORMATTAG},
    {"Channels", ACM_FORMATENUMF_NCHANNELS},
    {"SamplesPerSec", ACM_FORMATENUMF_NSAMPLESPERSEC},
    {"BitsPerSample", ACM_FORMATENUMF_WBITSPERSAMPLE},
};

DWORD RestrictionsOf(Variable& names) {
  Variable& list = *names.FollowIndirect();
  if (!list.IsVector()) return 0;
  DWORD flags = 0;
  Variable* items = list.GetArray();
  for (int32_t i = 0; items && i < list.GetDim(); ++i) {
    Variable* item = items[i].FollowIndirect();
    const char* text = item->GetData();
    if (!text) continue;
    const std::string name(text, static_cast<size_t>(item->GetLen()));
    for (const auto& r : kRestrictions)
      if (name == r.Name) flags |= r.Flag;
  }
  return flags;
}

void OpenDialog(VarRegister& result, VarRegister* args, int count, void* context) {
  if (count < 2) return;
  HWND owner = OpenWindowOf(args[0], context, __LINE__, __FILE__);
  if (!owner) return;
  Variable& self = Designated(Self(args, count));
  WaveFormatRecord record;
  record.ReadFrom(self);
  WaveFormatRecord reference = record;
  ACMFORMATCHOOSEA choose;
  memset(&choose, 0, sizeof choose);
  choose.cbStruct = sizeof choose;
  choose.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
  choose.hwndOwner = owner;
  choose.pwfx = record.Format();
  choose.cbwfx = record.Size();
  choose.pszTitle = "Audio Format";
  if (count == 3) {
    choose.fdwEnum = RestrictionsOf(args[1].GetVar());
    if (choose.fdwEnum) choose.pwfxEnum = reference.Format();
  }
  const MMRESULT answer = acmFormatChooseA(&choose);
  record.WriteTo(self, MediaProcessor(context));
  SetBoolean(result, answer == MMSYSERR_NOERROR);
}

const CFuncDef kRecords[] = {
    {OpenDialog, "AudioFormat::OpenDialog(refer object GWnd, ...)"},
};

}  // namespace

ZkBindingGroup AudioFormatBindings() { return {kRecords, 1}; }
