// The mixers of the listed devices: each has the same two destinations.
//
//   destination 0, speakers (4): volume; one source, the wave output (0x1008)
//     with a volume;
//   destination 1, wave input (7): no control; sources line in (0x1002) with a
//     volume, and the microphone (0x1003) with a volume and a peak meter, or
//     with no control at all when the device says Microphone=none.
//
// Every line has the device's channel count (Lines=mono or stereo). Volumes
// are 0 .. 65535 (65535 until set); the microphone's peak meter answers the
// highest level of the last buffer the wave input filled. A sound card has
// the same lines; a line's volume is the card's mixer element of its role
// (AlsaMixer.cpp), and a line whose role the card lacks has no volume.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "HandleTable.h"
#include "media/AlsaDevices.h"
#include "media/SoundDevices.h"

namespace zk {
namespace media {
namespace {

// Marks a line that is a destination and not a source. Describe reports it to callers as source 0
// without the source flag.
constexpr DWORD kNoSource = 0xFFFFFFFFu;
// Has to match the destinations that LinesOf builds, since mixerGetDevCapsA tells callers how many
// they may ask for.
constexpr DWORD kDestinations = 2;

// The lineId names the line to callers and is the key of its volume on a device without a card. On
// a sound card the componentType is the key instead.
struct Line {
  DWORD destination;
  DWORD source;  // kNoSource for the destination itself
  DWORD lineId;
  DWORD componentType;
  DWORD targetType;
  const char* shortName;
  const char* name;
  bool volume;
  bool peak;
};

std::vector<Line> LinesOf(const SoundDeviceSettings& s) {
  const bool mic = s.microphoneControls;
  // The order is part of the interface: control ids are made from the index, so a line put in the
  // middle would renumber the controls after it. A source's id holds the destination in its high
  // word and the source in its low word, so 0x00010001 is source 1 of destination 1.
  std::vector<Line> lines = {
      {0, kNoSource, 0xFFFF0000u, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_TARGETTYPE_WAVEOUT,
       "Speakers", "Speakers", true, false},
      {0, 0, 0x00000000u, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_TARGETTYPE_WAVEOUT, "Wave",
       "Wave output", true, false},
      {1, kNoSource, 0xFFFF0001u, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_TARGETTYPE_WAVEIN,
       "Recording", "Recording", false, false},
      {1, 0, 0x00010000u, MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_TARGETTYPE_WAVEIN, "Line In",
       "Line input", true, false},
      {1, 1, 0x00010001u, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERLINE_TARGETTYPE_WAVEIN,
       "Microphone", "Microphone", mic, mic},
  };
  // The card can only take a volume away, never add one: a line that has none in the table above,
  // such as "Recording", is not asked about.
  if (s.card >= 0)
    for (Line& line : lines)
      if (line.volume) line.volume = CardLineHasVolume(s.card, line.componentType);
  return lines;
}

// A negative card number means there is no sound card, and the volume then comes from the stored
// line volumes. A card that cannot answer is read as 0.
DWORD ReadVolume(UINT device, const SoundDeviceSettings& s, const Line& line, UINT channel) {
  if (s.card < 0) return LineVolume(device, line.lineId, channel);
  DWORD value = 0;
  return CardLineVolume(s.card, line.componentType, channel, &value) ? value : 0;
}

// Chooses between card and stored volume by the same test as ReadVolume, so that a value is read
// back from the place it was written to.
void WriteVolume(UINT device, const SoundDeviceSettings& s, const Line& line, UINT channel, DWORD value) {
  if (s.card < 0)
    SetLineVolume(device, line.lineId, channel, value);
  else
    SetCardLineVolume(s.card, line.componentType, channel, value);
}

// Each flag counts as 0 or 1, so a microphone with both controls has 2. Callers must pass exactly
// this count to get all controls of a line.
DWORD ControlCount(const Line& line) { return DWORD(line.volume) + DWORD(line.peak); }

// Control ids: two per line, the volume first.
DWORD VolumeId(size_t lineIndex) { return DWORD(lineIndex * 2 + 1); }
// The microphone is the line with index 4, so its volume is control 9 and its peak meter control
// 10. FindControl reverses this.
DWORD PeakId(size_t lineIndex) { return DWORD(lineIndex * 2 + 2); }

// A handle keeps only the index of its device. The settings are looked up again on each call
// through Resolve.
class MixerObject : public KernelObject {
 public:
  explicit MixerObject(UINT index) : KernelObject(HandleKind::Mixer), index_(index) {}
  UINT index_;
};

// The device a mixer object (a number or handle of a mixer or a wave device,
// as the flags say) stands for.
MMRESULT Resolve(UINT_PTR object, DWORD flags, UINT* index, SoundDeviceSettings* settings) {
  UINT device = 0;
  switch (flags & MIXER_OBJECTF_TYPEMASK) {
    case MIXER_OBJECTF_MIXER:
      // Handles are taken here too: callers pass the handle of mixerOpen
      // without saying so.
      if (auto mixer = LookupHandleOf<MixerObject>(HANDLE(object), HandleKind::Mixer))
        device = mixer->index_;
      else if (object == WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
      else
        device = UINT(object);
      break;
    // Unlike the case above, this one takes nothing but a handle, and a plain device number is
    // refused.
    case MIXER_OBJECTF_HMIXER: {
      auto mixer = LookupHandleOf<MixerObject>(HANDLE(object), HandleKind::Mixer);
      if (!mixer) return MMSYSERR_INVALHANDLE;
      device = mixer->index_;
      break;
    }
    // Wave device numbers are used as they are, because a mixer has the same number as the wave
    // device it belongs to.
    case MIXER_OBJECTF_WAVEIN:
    case MIXER_OBJECTF_WAVEOUT:
      device = UINT(object);
      break;
    case MIXER_OBJECTF_HWAVEIN:
      if (!WaveInDeviceOf(HANDLE(object), &device)) return MMSYSERR_INVALHANDLE;
      break;
    case MIXER_OBJECTF_HWAVEOUT:
      if (!WaveOutDeviceOf(HANDLE(object), &device)) return MMSYSERR_INVALHANDLE;
      break;
    default:
      return MMSYSERR_INVALFLAG;
  }
  // Each way of naming a device ends here, so a number out of range is refused in one place, and
  // index and settings are filled together.
  if (!FindSoundDevice(device, index, settings)) return MMSYSERR_BADDEVICEID;
  return MMSYSERR_NOERROR;
}

void Describe(const Line& line, const std::vector<Line>& lines, UINT device,
              const SoundDeviceSettings& settings, MIXERLINEA* out) {
  // The caller's size is kept across the memset, which wipes the whole structure.
  const DWORD size = out->cbStruct;
  std::memset(out, 0, sizeof *out);
  out->cbStruct = size;
  out->dwDestination = line.destination;
  out->dwSource = line.source == kNoSource ? 0 : line.source;
  out->dwLineID = line.lineId;
  out->fdwLine = MIXERLINE_LINEF_ACTIVE | (line.source == kNoSource ? 0 : MIXERLINE_LINEF_SOURCE);
  out->dwComponentType = line.componentType;
  out->cChannels = settings.lineChannels;
  // Only a destination reports connections, counted from the table: one for the speakers and two
  // for the recording line.
  if (line.source == kNoSource)
    for (const Line& other : lines)
      if (other.destination == line.destination && other.source != kNoSource) ++out->cConnections;
  out->cControls = ControlCount(line);
  // Copies at most one character less than the field holds. The memset above left a zero in the
  // last place, so the name is terminated even when it is cut.
  std::strncpy(out->szShortName, line.shortName, MIXER_SHORT_NAME_CHARS - 1);
  std::strncpy(out->szName, line.name, MIXER_LONG_NAME_CHARS - 1);
  out->Target.dwType = line.targetType;
  out->Target.dwDeviceID = device;
  out->Target.vDriverVersion = 0x0100;
  std::strncpy(out->Target.szPname, settings.name.c_str(), MAXPNAMELEN - 1);
}

// Both kinds share the structure, but the meter uses the signed pair of Bounds and the volume the
// unsigned one. Each range has 65536 values, which is the number of steps reported.
void DescribeControl(size_t lineIndex, bool peak, MIXERCONTROLA* out) {
  std::memset(out, 0, sizeof *out);
  out->cbStruct = sizeof *out;
  if (peak) {
    out->dwControlID = PeakId(lineIndex);
    out->dwControlType = MIXERCONTROL_CONTROLTYPE_PEAKMETER;
    std::strcpy(out->szShortName, "Peak");
    std::strcpy(out->szName, "Peak level");
    out->Bounds.lMinimum = -32768;
    out->Bounds.lMaximum = 32767;
    out->Metrics.cSteps = 65536;
  } else {
    out->dwControlID = VolumeId(lineIndex);
    out->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    std::strcpy(out->szShortName, "Volume");
    std::strcpy(out->szName, "Volume");
    out->Bounds.dwMinimum = 0;
    out->Bounds.dwMaximum = 65535;
    out->Metrics.cSteps = 65536;
  }
}

// The line and kind of a control id; false for no such control.
bool FindControl(const std::vector<Line>& lines, DWORD id, size_t* lineIndex, bool* peak) {
  // Id 0 has to be refused first, since id - 1 would wrap around. With five lines the ids run from
  // 1 to 10.
  if (id == 0 || id > lines.size() * 2) return false;
  *lineIndex = (id - 1) / 2;
  *peak = (id - 1) % 2 == 1;
  const Line& line = lines[*lineIndex];
  // An id within the range may still name a control its line lacks. Index 2, the recording line,
  // would own ids 5 and 6, and both are refused here. Otherwise id 10 gives 9 / 2 = 4 with
  // remainder 1, the microphone's meter.
  return *peak ? line.peak : line.volume;
}

// Has to pass before paDetails is touched. It needs the device's channel count, which is why the
// callers run Resolve first.
MMRESULT CheckDetails(const MIXERCONTROLDETAILS* d, const SoundDeviceSettings& settings) {
  if (!d || d->cbStruct < sizeof(MIXERCONTROLDETAILS) || !d->paDetails) return MMSYSERR_INVALPARAM;
  // No control here has several items per channel. The smallest entry is checked against the
  // unsigned form, which is as large as the signed one used for the meter.
  if (d->cMultipleItems != 0 || d->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED))
    return MMSYSERR_INVALPARAM;
  if (d->cChannels < 1 || d->cChannels > settings.lineChannels) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

}  // namespace
}  // namespace media
}  // namespace zk

using namespace zk;
using namespace zk::media;

extern "C" {

UINT mixerGetNumDevs(void) { return UINT(ListSoundDevices().size()); }

MMRESULT mixerOpen(LPHMIXER phmx, UINT id, DWORD_PTR, DWORD_PTR, DWORD flags) {
  if (!phmx) return MMSYSERR_INVALPARAM;
  UINT index;
  SoundDeviceSettings settings;
  // The id may name a mixer or a wave device, by number or by handle, as the flags say. The handle
  // made below stores the index found, so later calls no longer depend on how the mixer was
  // opened.
  if (MMRESULT failed = Resolve(id, flags & MIXER_OBJECTF_TYPEMASK, &index, &settings)) return failed;
  const HANDLE handle = RegisterHandle(std::make_shared<MixerObject>(index));
  if (!handle) return MMSYSERR_NOMEM;
  *phmx = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx) {
  // The lookup also checks the kind, so a handle of some other object is not unregistered here.
  if (!LookupHandleOf<MixerObject>(hmx, HandleKind::Mixer)) return MMSYSERR_INVALHANDLE;
  UnregisterHandle(hmx);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(UINT_PTR id, LPMIXERCAPSA caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  UINT index;
  SoundDeviceSettings settings;
  if (MMRESULT failed = Resolve(id, MIXER_OBJECTF_MIXER, &index, &settings)) return failed;
  MIXERCAPSA full;
  std::memset(&full, 0, sizeof full);
  full.vDriverVersion = 0x0100;
  std::strncpy(full.szPname, settings.name.c_str(), MAXPNAMELEN - 1);
  full.cDestinations = kDestinations;
  // Copies no more than the caller's size, so a shorter structure gets just the leading fields.
  // The structure is built in full on the stack first.
  std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags) {
  if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  UINT index;
  SoundDeviceSettings settings;
  if (MMRESULT failed = Resolve(object, flags, &index, &settings)) return failed;
  const std::vector<Line> lines = LinesOf(settings);
  const Line* found = nullptr;
  for (const Line& l : lines) {
    // The query kind is tested inside the loop, but the table is never empty, so an unknown kind
    // is refused at the first line.
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
      case MIXER_GETLINEINFOF_DESTINATION:
        if (l.destination == line->dwDestination && l.source == kNoSource) found = &l;
        break;
      case MIXER_GETLINEINFOF_SOURCE:
        if (l.destination == line->dwDestination && l.source == line->dwSource) found = &l;
        break;
      case MIXER_GETLINEINFOF_LINEID:
        if (l.lineId == line->dwLineID) found = &l;
        break;
      // The component types in the table all differ, so at most one line can match.
      case MIXER_GETLINEINFOF_COMPONENTTYPE:
        if (l.componentType == line->dwComponentType) found = &l;
        break;
      default:
        return MMSYSERR_INVALFLAG;
    }
    if (found) break;
  }
  if (!found) return MIXERR_INVALLINE;
  // The structure is both question and answer. Describe overwrites the query fields, so it may run
  // only once the search is over.
  Describe(*found, lines, index, settings, line);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA query, DWORD flags) {
  if (!query || query->cbStruct < sizeof(MIXERLINECONTROLSA) || !query->pamxctrl ||
      query->cbmxctrl < sizeof(MIXERCONTROLA))
    return MMSYSERR_INVALPARAM;
  UINT index;
  SoundDeviceSettings settings;
  if (MMRESULT failed = Resolve(object, flags, &index, &settings)) return failed;
  const std::vector<Line> lines = LinesOf(settings);
  const DWORD how = flags & MIXER_GETLINECONTROLSF_QUERYMASK;
  // The line id given by the caller is ignored for this query. It is filled in with the line that
  // owns the control.
  if (how == MIXER_GETLINECONTROLSF_ONEBYID) {
    size_t lineIndex;
    bool peak;
    if (!FindControl(lines, query->dwControlID, &lineIndex, &peak)) return MIXERR_INVALCONTROL;
    query->dwLineID = lines[lineIndex].lineId;
    DescribeControl(lineIndex, peak, query->pamxctrl);
    return MMSYSERR_NOERROR;
  }
  size_t lineIndex = 0;
  while (lineIndex < lines.size() && lines[lineIndex].lineId != query->dwLineID) ++lineIndex;
  if (lineIndex == lines.size()) return MIXERR_INVALLINE;
  const Line& line = lines[lineIndex];
  if (how == MIXER_GETLINECONTROLSF_ONEBYTYPE) {
    const bool peak = query->dwControlType == MIXERCONTROL_CONTROLTYPE_PEAKMETER;
    const bool volume = query->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME;
    // A type that is neither meter nor volume leaves both flags false and ends here as well, as
    // does a type this line does not have.
    if (!(peak && line.peak) && !(volume && line.volume)) return MIXERR_INVALCONTROL;
    DescribeControl(lineIndex, peak, query->pamxctrl);
    return MMSYSERR_NOERROR;
  }
  if (how != MIXER_GETLINECONTROLSF_ALL) return MMSYSERR_INVALFLAG;
  // The count must match exactly, and callers learn it from cControls of mixerGetLineInfoA. For a
  // line without controls the right count is 0, and the call succeeds without writing anything.
  if (query->cControls != ControlCount(line)) return MMSYSERR_INVALPARAM;
  auto* at = reinterpret_cast<BYTE*>(query->pamxctrl);
  if (line.volume) {
    DescribeControl(lineIndex, false, reinterpret_cast<MIXERCONTROLA*>(at));
    // Steps by the caller's entry size, not by the size of the structure here, since the caller's
    // entries may be larger. Without a volume the meter takes the first entry.
    at += query->cbmxctrl;
  }
  if (line.peak) DescribeControl(lineIndex, true, reinterpret_cast<MIXERCONTROLA*>(at));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
  UINT index;
  SoundDeviceSettings settings;
  if (MMRESULT failed = Resolve(object, flags, &index, &settings)) return failed;
  if (MMRESULT failed = CheckDetails(details, settings)) return failed;
  if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
    return MMSYSERR_NOTSUPPORTED;
  const std::vector<Line> lines = LinesOf(settings);
  size_t lineIndex;
  bool peak;
  if (!FindControl(lines, details->dwControlID, &lineIndex, &peak)) return MIXERR_INVALCONTROL;
  auto* at = static_cast<BYTE*>(details->paDetails);
  // One value for a line of two channels is the louder of them.
  const bool combine = details->cChannels == 1 && settings.lineChannels == 2;
  // Entries lie cbDetails bytes apart in the caller's buffer, which may be more than the value
  // needs.
  for (UINT c = 0; c < details->cChannels; ++c, at += details->cbDetails) {
    if (peak) {
      LONG v = InputPeak(index, c);
      // When combining, the loop runs once with c = 0 and adds channel 1 here: levels of 12000 and
      // 20000 give 20000.
      if (combine) v = std::max(v, InputPeak(index, 1));
      reinterpret_cast<MIXERCONTROLDETAILS_SIGNED*>(at)->lValue = v;
    } else {
      DWORD v = ReadVolume(index, settings, lines[lineIndex], c);
      if (combine) v = std::max(v, ReadVolume(index, settings, lines[lineIndex], 1));
      reinterpret_cast<MIXERCONTROLDETAILS_UNSIGNED*>(at)->dwValue = v;
    }
  }
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
  UINT index;
  SoundDeviceSettings settings;
  if (MMRESULT failed = Resolve(object, flags, &index, &settings)) return failed;
  if (MMRESULT failed = CheckDetails(details, settings)) return failed;
  if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
    return MMSYSERR_NOTSUPPORTED;
  const std::vector<Line> lines = LinesOf(settings);
  size_t lineIndex;
  bool peak;
  if (!FindControl(lines, details->dwControlID, &lineIndex, &peak)) return MIXERR_INVALCONTROL;
  if (peak) return MMSYSERR_NOTSUPPORTED;  // a meter is read only
  const auto* values = static_cast<const BYTE*>(details->paDetails);
  // All values are checked before the first is written, so a bad second value does not leave the
  // line half changed.
  for (UINT c = 0; c < details->cChannels; ++c) {
    const DWORD v = reinterpret_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(values + c * details->cbDetails)->dwValue;
    if (v > 0xFFFFu) return MIXERR_INVALVALUE;
  }
  // Goes over the line's channels, not over the values passed. A single value of 30000 on a stereo
  // line is thus written to both channels.
  for (UINT c = 0; c < settings.lineChannels; ++c) {
    const UINT from = details->cChannels == 1 ? 0 : c;
    const DWORD v =
        reinterpret_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(values + from * details->cbDetails)->dwValue;
    WriteVolume(index, settings, lines[lineIndex], c, v);
  }
  return MMSYSERR_NOERROR;
}
}
