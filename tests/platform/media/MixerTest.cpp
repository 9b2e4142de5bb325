// The mixers of the test devices: the line search callers make, volumes,
// the microphone's peak meter, and the variant whose microphone has none.
#include <cstring>
#include <thread>

#include "SoundTestSupport.h"

namespace {

// Walks the mixer interface as a recording program would: open a mixer, find a line, ask that line
// for a control by type, then read or set the control's values. FindMicrophone, ControlOf and
// Details are those steps, and each needs the result of the one before: the line id leads to the
// control and the control id to the values. The tests change the device settings first, so that
// mono lines, a microphone without controls and a second device can be compared.
class MixerTest : public SoundDeviceTest {
 protected:
  // The microphone line found as a recorder looks for it: the wave-in
  // destination's source of component type microphone.
  static bool FindMicrophone(HMIXER mixer, MIXERLINEA* line) {
    MIXERCAPSA caps;
    if (mixerGetDevCapsA(mixer, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
      MIXERLINEA dest{};
      // The size has to be filled in before the call, as it tells the mixer which record it is
      // given.
      dest.cbStruct = sizeof dest;
      dest.dwDestination = d;
      if (mixerGetLineInfoA(mixer, &dest, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR) return false;
      if (dest.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) continue;
      for (DWORD s = 0; s < dest.cConnections; ++s) {
        // The same record serves each source in turn, so the answer for the previous one is
        // cleared before the next question. When nothing is found it keeps the last line looked
        // at.
        std::memset(line, 0, sizeof *line);
        line->cbStruct = sizeof *line;
        line->dwDestination = d;
        line->dwSource = s;
        if (mixerGetLineInfoA(mixer, line, MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR) return false;
        if (line->dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) return true;
      }
    }
    return false;
  }
  static MMRESULT ControlOf(HMIXER mixer, const MIXERLINEA& line, DWORD type, MIXERCONTROLA* control) {
    MIXERLINECONTROLSA query{};
    query.cbStruct = sizeof query;
    query.dwLineID = line.dwLineID;
    query.dwControlType = type;
    // Asking for one control by type needs room for exactly one record. Callers pass it
    // uninitialised, so its contents count only after success.
    query.cControls = 1;
    query.cbmxctrl = sizeof *control;
    query.pamxctrl = control;
    return mixerGetLineControlsA(mixer, &query, MIXER_GETLINECONTROLSF_ONEBYTYPE);
  }
  // Reads or sets one value per channel; values must have room for as many entries as channels
  // says.
  static MMRESULT Details(HMIXER mixer, DWORD control, DWORD channels, DWORD* values, bool set) {
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control;
    d.cChannels = channels;
    d.cbDetails = sizeof(DWORD);
    d.paDetails = values;
    return set ? mixerSetControlDetails(mixer, &d, MIXER_SETCONTROLDETAILSF_VALUE)
               : mixerGetControlDetailsA(mixer, &d, MIXER_GETCONTROLDETAILSF_VALUE);
  }
};

TEST_F(MixerTest, MicrophoneVolumeIsSetAndReadThroughEveryWayOfOpening) {
  Settings("[Device0]\nKind=null\n[Device1]\nKind=null\nName=Second\n");
  EXPECT_EQ(mixerGetNumDevs(), 2u);
  const WAVEFORMATEX f = Pcm(1, 8000, 8);
  HWAVEIN wave;
  ASSERT_EQ(waveInOpen(&wave, 1, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  HMIXER byHandle, byNumber;
  // The same device is opened once through a recording handle and once by its number, to show that
  // both lead to the same controls.
  ASSERT_EQ(mixerOpen(&byHandle, wave, 0, 0, MIXER_OBJECTF_HWAVEIN), MMSYSERR_NOERROR);
  ASSERT_EQ(mixerOpen(&byNumber, 1, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  // The mixer opened from this handle has to go on working after the recording is closed.
  waveInClose(wave);

  MIXERLINEA line;
  ASSERT_TRUE(FindMicrophone(byHandle, &line));
  // Ten 4-byte members, 80 bytes of names and a 48-byte target make 168, so a member of another
  // size would show here.
  EXPECT_EQ(line.cbStruct, 168u);
  EXPECT_EQ(line.cChannels, 2u);
  EXPECT_EQ(line.cControls, 2u);
  EXPECT_STREQ(line.Target.szPname, "Second");
  MIXERCONTROLA volume;
  ASSERT_EQ(ControlOf(byHandle, line, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume), MMSYSERR_NOERROR);
  // Five 4-byte members, 80 bytes of names and two blocks of 24 make 148.
  EXPECT_EQ(volume.cbStruct, 148u);
  EXPECT_EQ(volume.Bounds.dwMaximum, 65535u);

  DWORD set[2] = {65535, 32767};
  ASSERT_EQ(Details(byHandle, volume.dwControlID, 2, set, true), MMSYSERR_NOERROR);
  DWORD got[2] = {0, 0};
  // Set through one handle and read through the other: the values belong to the device, not to the
  // handle.
  ASSERT_EQ(Details(byNumber, volume.dwControlID, 2, got, false), MMSYSERR_NOERROR);
  EXPECT_EQ(got[0], 65535u);
  EXPECT_EQ(got[1], 32767u);
  // One above the maximum is refused, not cut down to 65535.
  DWORD tooLoud[2] = {65536, 0};
  EXPECT_EQ(Details(byNumber, volume.dwControlID, 2, tooLoud, true), MIXERR_INVALVALUE);
  EXPECT_EQ(Details(byNumber, 999, 2, got, false), MIXERR_INVALCONTROL);

  // Another device keeps values of its own.
  HMIXER first;
  ASSERT_EQ(mixerOpen(&first, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  ASSERT_EQ(Details(first, volume.dwControlID, 2, got, false), MMSYSERR_NOERROR);
  // The same control id on device 0 still answers the full volume, although device 1 has just been
  // set to 32767 on this channel.
  EXPECT_EQ(got[1], 65535u);
  for (HMIXER m : {byHandle, byNumber, first}) EXPECT_EQ(mixerClose(m), MMSYSERR_NOERROR);
  EXPECT_EQ(mixerClose(first), MMSYSERR_INVALHANDLE);
}

TEST_F(MixerTest, MonoLinesAnswerOneValue) {
  Settings("[Device0]\nKind=null\nLines=mono\n");
  HMIXER mixer;
  // The mapper number is accepted in place of a device number.
  ASSERT_EQ(mixerOpen(&mixer, WAVE_MAPPER, 0, 0, MIXER_OBJECTF_WAVEOUT), MMSYSERR_NOERROR);
  MIXERLINEA speakers{};
  speakers.cbStruct = sizeof speakers;
  speakers.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  ASSERT_EQ(mixerGetLineInfoA(mixer, &speakers, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
  EXPECT_EQ(speakers.cChannels, 1u);
  MIXERCONTROLA volume;
  ASSERT_EQ(ControlOf(mixer, speakers, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume), MMSYSERR_NOERROR);
  DWORD values[2] = {1234, 0};
  ASSERT_EQ(Details(mixer, volume.dwControlID, 1, values, true), MMSYSERR_NOERROR);
  // A mono line refuses a request for two channels.
  EXPECT_EQ(Details(mixer, volume.dwControlID, 2, values, false), MMSYSERR_INVALPARAM);
  // Cleared so that the 1234 can only come from the mixer.
  values[0] = 0;
  ASSERT_EQ(Details(mixer, volume.dwControlID, 1, values, false), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 1234u);
  mixerClose(mixer);
}

TEST_F(MixerTest, MicrophoneWithoutControlsWhileLineInputHasOne) {
  Settings("[Device0]\nKind=null\nMicrophone=none\n");
  HMIXER mixer;
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  MIXERLINEA mic;
  ASSERT_TRUE(FindMicrophone(mixer, &mic));
  // The line is still listed; only its controls are gone.
  EXPECT_EQ(mic.cControls, 0u);
  MIXERCONTROLA control;
  EXPECT_EQ(ControlOf(mixer, mic, MIXERCONTROL_CONTROLTYPE_VOLUME, &control), MIXERR_INVALCONTROL);
  EXPECT_EQ(ControlOf(mixer, mic, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &control), MIXERR_INVALCONTROL);
  MIXERLINEA lineIn{};
  lineIn.cbStruct = sizeof lineIn;
  lineIn.dwDestination = mic.dwDestination;
  // Source 0 of the same destination is the line input, which keeps its volume control when the
  // microphone has none.
  lineIn.dwSource = 0;
  ASSERT_EQ(mixerGetLineInfoA(mixer, &lineIn, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(lineIn.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_LINE);
  EXPECT_EQ(ControlOf(mixer, lineIn, MIXERCONTROL_CONTROLTYPE_VOLUME, &control), MMSYSERR_NOERROR);
  mixerClose(mixer);
}

TEST_F(MixerTest, PeakMeterAnswersTheLoudestSampleOfTheLastBuffer) {
  const WAVEFORMATEX f = Pcm(2, 8000, 16);
  std::string samples;
  // Six values make three stereo frames, left before right; negative values are among them, so the
  // meter has to compare sizes without the sign.
  for (int16_t v : {100, -3000, -200, 2500, 7, 8}) {
    // Wave samples are stored with the low byte first.
    samples.push_back(char(v & 0xFF));
    samples.push_back(char((v >> 8) & 0xFF));
  }
  folder_.Write("in.wav", Wav(f, samples));
  Settings("[Device0]\nKind=file\nInput=" + PathOf("in.wav") + "\n");
  HWAVEIN wave;
  ASSERT_EQ(waveInOpen(&wave, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // The buffer holds exactly the whole input, 12 bytes, so the last buffer covers all three
  // frames.
  std::string data(samples.size(), '\0');
  WAVEHDR h{};
  h.lpData = &data[0];
  h.dwBufferLength = DWORD(data.size());
  waveInPrepareHeader(wave, &h, sizeof h);
  waveInAddBuffer(wave, &h, sizeof h);
  waveInStart(wave);
  // With CALLBACK_NULL nothing reports the end, so the flag is polled for about two seconds.
  for (int i = 0; i < 1000 && !(h.dwFlags & WHDR_DONE); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(h.dwFlags & WHDR_DONE);

  HMIXER mixer;
  ASSERT_EQ(mixerOpen(&mixer, wave, 0, 0, MIXER_OBJECTF_HWAVEIN), MMSYSERR_NOERROR);
  MIXERLINEA mic;
  ASSERT_TRUE(FindMicrophone(mixer, &mic));
  MIXERCONTROLA peak;
  ASSERT_EQ(ControlOf(mixer, mic, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &peak), MMSYSERR_NOERROR);
  EXPECT_EQ(peak.Bounds.lMinimum, -32768);
  DWORD values[2];
  ASSERT_EQ(Details(mixer, peak.dwControlID, 2, values, false), MMSYSERR_NOERROR);
  // The largest size per channel is answered as a positive number, so -200 on the left gives 200.
  EXPECT_EQ(LONG(values[0]), 200);   // left: 100, -200, 7
  EXPECT_EQ(LONG(values[1]), 3000);  // right: -3000, 2500, 8
  // A meter can be read but not set.
  EXPECT_EQ(Details(mixer, peak.dwControlID, 2, values, true), MMSYSERR_NOTSUPPORTED);
  mixerClose(mixer);
  // The header is released before the device is closed, and h and data have to live until then.
  waveInUnprepareHeader(wave, &h, sizeof h);
  waveInClose(wave);
}

}  // namespace
