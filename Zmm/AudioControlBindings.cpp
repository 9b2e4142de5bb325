// The binding records of AudioControl: the volume and peak level of the
// recording microphone ("in") or the speakers ("out") through the mixer of
// a wave device. The native object holds the open mixer and the line found
// at construction; each call looks its control up again by type.
//
// A line may have more channels than the two the script sees: the details
// block always has room for every channel, and SetVolume writes the first
// two while the others keep the values they had.
#include <math.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "platform/winmm.h"

namespace {

const DWORD kVolume = MIXERCONTROL_CONTROLTYPE_VOLUME;
const DWORD kPeak = MIXERCONTROL_CONTROLTYPE_PEAKMETER;

class AudioControlObject;

// The class has no destructor record: nothing tells the native object that
// its script object is gone. The live ones are listed, and each
// construction first ends those whose script object no longer exists, so
// that a mixer stays open past its object only until the next AudioControl
// is made.
std::vector<AudioControlObject*>& LiveControls() {
  // Never destroyed: the controls still listed at the end of the process
  // stay reachable through it.
  static std::vector<AudioControlObject*>* controls = new std::vector<AudioControlObject*>;
  return *controls;
}

class AudioControlObject : public ZelkAss {
 public:
  AudioControlObject() { LiveControls().push_back(this); }
  ~AudioControlObject() override {
    if (Mixer) mixerClose(Mixer);
    std::vector<AudioControlObject*>& live = LiveControls();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }

  bool OpenByWaveHandle(HANDLE wave, bool input) {
    return Open(static_cast<UINT>(reinterpret_cast<uintptr_t>(wave)), input ? MIXER_OBJECTF_HWAVEIN : MIXER_OBJECTF_HWAVEOUT, input);
  }
  bool OpenByDevice(int32_t device, bool input) {
    return Open(static_cast<UINT>(device), input ? MIXER_OBJECTF_WAVEIN : MIXER_OBJECTF_WAVEOUT, input);
  }

  // The control's ID, or false when the line has none of the type.
  bool Control(DWORD type, DWORD& id) const {
    MIXERCONTROLA control = {};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA query = {};
    query.cbStruct = sizeof query;
    query.dwLineID = Line.dwLineID;
    query.dwControlType = type;
    query.cControls = 1;
    query.cbmxctrl = sizeof control;
    query.pamxctrl = &control;
    if (mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(Mixer), &query, MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
        MMSYSERR_NOERROR)
      return false;
    id = control.dwControlID;
    return true;
  }

  bool Values(DWORD id, std::vector<DWORD>& values) const {
    values.assign(Channels(), 0);
    MIXERCONTROLDETAILS details = Details(id, values);
    return mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(Mixer), &details, MIXER_GETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
  }
  bool SetValues(DWORD id, std::vector<DWORD>& values) const {
    MIXERCONTROLDETAILS details = Details(id, values);
    return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(Mixer), &details, MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
  }

  DWORD Channels() const { return Line.cChannels ? Line.cChannels : 1; }
  bool Mono() const { return Line.cChannels == 1; }

 private:
  bool Open(UINT id, DWORD how, bool input) {
    if (mixerOpen(&Mixer, id, 0, 0, how) != MMSYSERR_NOERROR) {
      Mixer = 0;
      return false;
    }
    return input ? FindMicrophone() : FindSpeakers();
  }

  bool Destination(DWORD index, MIXERLINEA& line) const {
    line = MIXERLINEA();
    line.cbStruct = sizeof line;
    line.dwDestination = index;
    return mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(Mixer), &line, MIXER_GETLINEINFOF_DESTINATION) ==
           MMSYSERR_NOERROR;
  }

  DWORD DestinationCount() const {
    MIXERCAPSA caps = {};
    if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(Mixer), &caps, sizeof caps) != MMSYSERR_NOERROR) return 0;
    return caps.cDestinations;
  }

  // The found line serves when it has a volume or a peak meter.
  bool Found(const MIXERLINEA& line) {
    Line = line;
    DWORD id = 0;
    return Control(kVolume, id) || Control(kPeak, id);
  }

  // The first microphone source of the first wave-in destinations decides,
  // even when a later source would have controls.
  bool FindMicrophone() {
    const DWORD destinations = DestinationCount();
    for (DWORD d = 0; d < destinations; ++d) {
      MIXERLINEA destination;
      if (!Destination(d, destination) || destination.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) continue;
      for (DWORD s = 0; s < destination.cConnections; ++s) {
        MIXERLINEA source = {};
        source.cbStruct = sizeof source;
        source.dwDestination = d;
        source.dwSource = s;
        if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(Mixer), &source, MIXER_GETLINEINFOF_SOURCE) !=
            MMSYSERR_NOERROR)
          continue;
        if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) return Found(source);
      }
    }
    return false;
  }

  bool FindSpeakers() {
    const DWORD destinations = DestinationCount();
    for (DWORD d = 0; d < destinations; ++d) {
      MIXERLINEA destination;
      if (Destination(d, destination) && destination.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
        return Found(destination);
    }
    return false;
  }

  MIXERCONTROLDETAILS Details(DWORD id, std::vector<DWORD>& values) const {
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = id;
    details.cChannels = Channels();
    details.cbDetails = sizeof(DWORD);
    details.paDetails = values.data();
    return details;
  }

  HMIXER Mixer = 0;
  MIXERLINEA Line = {};
};

// The direction of the first argument: 1 "in", 0 "out", -1 anything else.
int Direction(VarRegister& reg) {
  Variable& text = Designated(reg);
  const char* s = text.IsString() ? text.GetData() : nullptr;
  if (!s) return -1;
  if (strcmp(s, "in") == 0) return 1;
  if (strcmp(s, "out") == 0) return 0;
  return -1;
}

// A number field of an object; 0 when it holds no number (the fields of a
// fresh AudioFormat are empty).
uint32_t NumberField(Variable& object, const char* name) {
  Variable& field = object(name);
  return IsNumberType(field.GetType()) ? static_cast<uint32_t>(field.GetLongNumb()) : 0;
}

// The wave mapper's device of the direction, opened with the format of a
// fresh AudioFormat only long enough to reach its mixer. A fresh
// AudioFormat that names no format at all opens the device with plain
// 8 kHz mono 8-bit PCM instead, which every device takes, so that the
// default device's mixer is reachable.
bool OpenThroughMapper(AudioControlObject& control, bool input, void* context) {
  WAVEFORMATEX format = {};
  if (Processor* processor = MediaProcessor(context)) {
    Variable instance;
    processor->MakeInstance(instance, "AudioFormat", nullptr, 0);
    if (instance.GetType() == ZV_OBJECT) {
      format.wFormatTag = static_cast<WORD>(NumberField(instance, "Tag"));
      format.nChannels = static_cast<WORD>(NumberField(instance, "Channels"));
      format.nSamplesPerSec = NumberField(instance, "SamplesPerSec");
      format.nAvgBytesPerSec = NumberField(instance, "AvgBytesPerSec");
      format.nBlockAlign = static_cast<WORD>(NumberField(instance, "BlockAlign"));
      format.wBitsPerSample = static_cast<WORD>(NumberField(instance, "BitsPerSample"));
    }
  }
  if (format.wFormatTag == 0) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.nAvgBytesPerSec = 8000;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
  }
  if (input) {
    HWAVEIN wave = 0;
    if (waveInOpen(&wave, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    const bool found = control.OpenByWaveHandle(wave, true);
    waveInClose(wave);
    return found;
  }
  HWAVEOUT wave = 0;
  if (waveOutOpen(&wave, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
  const bool found = control.OpenByWaveHandle(wave, false);
  waveOutClose(wave);
  return found;
}

// Ends the native objects whose script objects are gone (their joins name
// no live object any more).
void EndOrphanedControls() {
  std::vector<AudioControlObject*> orphans;
  for (AudioControlObject* control : LiveControls())
    if (!control->GetZelkObject()) orphans.push_back(control);
  for (AudioControlObject* control : orphans) delete control;
}

void NewControl(VarRegister&, VarRegister* args, int count, void* context) {
  EndOrphanedControls();
  const int direction = Direction(args[0]);
  if (direction < 0) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  const int32_t device = count > 2 ? args[1].GetVar().GetLongNumb() : -1;
  AudioControlObject* control = new AudioControlObject;
  const bool opened = device == -1 ? OpenThroughMapper(*control, direction == 1, context)
                                   : control->OpenByDevice(device, direction == 1);
  if (!opened) {
    delete control;
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  JoinMediaObject(Self(args, count), control, context);
}

// The result register becomes the Vector [left, right].
void SetPair(VarRegister& result, double left, double right) {
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (double v : {left, right}) {
    Variable item(static_cast<float>(v));
    list.vMoveAppend(item);
  }
}

void GetVolume(VarRegister& result, VarRegister* args, int count, void*) {
  AudioControlObject* control = ZMM_PARTNER(AudioControlObject, Self(args, count));
  if (!control) return;
  DWORD id = 0;
  std::vector<DWORD> values;
  if (!control->Control(kVolume, id) || !control->Values(id, values)) return ZMM_ERROR(ZMM_AUDIO_CONTROL_UNSUPPORTED);
  const double left = values[0] / 65535.0;
  SetPair(result, left, control->Mono() ? left : values[1] / 65535.0);
}

void SetVolume(VarRegister&, VarRegister* args, int count, void*) {
  AudioControlObject* control = ZMM_PARTNER(AudioControlObject, Self(args, count));
  if (!control) return;
  const double left = args[0].GetVar().GetDoubleNumb(), right = args[1].GetVar().GetDoubleNumb();
  if (!(left >= 0 && left <= 1 && right >= 0 && right <= 1)) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  DWORD id = 0;
  std::vector<DWORD> values;
  if (!control->Control(kVolume, id) || !control->Values(id, values)) return ZMM_ERROR(ZMM_AUDIO_CONTROL_UNSUPPORTED);
  values[0] = static_cast<DWORD>(left * 65535);
  if (values.size() > 1) values[1] = static_cast<DWORD>(right * 65535);
  control->SetValues(id, values);
}

void GetPeak(VarRegister& result, VarRegister* args, int count, void*) {
  AudioControlObject* control = ZMM_PARTNER(AudioControlObject, Self(args, count));
  if (!control) return;
  DWORD id = 0;
  std::vector<DWORD> values;
  if (!control->Control(kPeak, id) || !control->Values(id, values)) return ZMM_ERROR(ZMM_AUDIO_CONTROL_UNSUPPORTED);
  const double left = fabs(static_cast<double>(static_cast<LONG>(values[0]))) / 32768.0;
  SetPair(result, left, control->Mono() ? left : fabs(static_cast<double>(static_cast<LONG>(values[1]))) / 32768.0);
}

const CFuncDef kRecords[] = {
    {NewControl, "AudioControl::AudioControl(object String)"},
    {NewControl, "AudioControl::AudioControl(object String, int)"},
    {GetVolume, "AudioControl::GetVolume(void)"},
    {SetVolume, "AudioControl::SetVolume(number, number)"},
    {GetPeak, "AudioControl::GetPeak(void)"},
};

}  // namespace

ZkBindingGroup AudioControlBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
