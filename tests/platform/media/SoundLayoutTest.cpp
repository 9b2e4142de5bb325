// The records keep the x86 layout that callers fill by offset and size.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstddef>

// Each row of the table pairs a compiled sizeof or offsetof with the number 32-bit callers rely
// on, and the loop names the field of a row that differs. The numbers hold only with 4-byte
// pointers and handles: WAVEHDR.dwUser lies at 12 because lpData takes 4 bytes and two DWORDs
// follow it. Packing counts too, since WAVEFORMATEX ends at 18, its cbSize at 16 plus 2 bytes,
// where natural alignment would round it up to 20.
TEST(SoundLayoutTest, RecordsHaveTheirX86SizesAndOffsets) {
  struct Case {
    const char* field;
    size_t actual;
    size_t expected;
  } cases[] = {
      {"sizeof WAVEFORMATEX", sizeof(WAVEFORMATEX), 18},
      {"WAVEFORMATEX.nAvgBytesPerSec", offsetof(WAVEFORMATEX, nAvgBytesPerSec), 8},
      {"WAVEFORMATEX.cbSize", offsetof(WAVEFORMATEX, cbSize), 16},
      {"sizeof WAVEHDR", sizeof(WAVEHDR), 32},
      {"WAVEHDR.dwUser", offsetof(WAVEHDR, dwUser), 12},
      {"WAVEHDR.dwFlags", offsetof(WAVEHDR, dwFlags), 16},
      {"sizeof WAVEINCAPSA", sizeof(WAVEINCAPSA), 48},
      {"sizeof WAVEOUTCAPSA", sizeof(WAVEOUTCAPSA), 52},
      {"sizeof MIXERCAPSA", sizeof(MIXERCAPSA), 48},
      {"sizeof MIXERLINEA", sizeof(MIXERLINEA), 168},
      {"MIXERLINEA.cChannels", offsetof(MIXERLINEA, cChannels), 28},
      {"MIXERLINEA.szName", offsetof(MIXERLINEA, szName), 56},
      {"MIXERLINEA.Target", offsetof(MIXERLINEA, Target), 120},
      {"sizeof MIXERCONTROLA", sizeof(MIXERCONTROLA), 148},
      {"MIXERCONTROLA.Bounds", offsetof(MIXERCONTROLA, Bounds), 100},
      {"MIXERCONTROLA.Metrics", offsetof(MIXERCONTROLA, Metrics), 124},
      {"sizeof MIXERLINECONTROLSA", sizeof(MIXERLINECONTROLSA), 24},
      {"MIXERLINECONTROLSA.pamxctrl", offsetof(MIXERLINECONTROLSA, pamxctrl), 20},
      {"sizeof MIXERCONTROLDETAILS", sizeof(MIXERCONTROLDETAILS), 24},
      {"MIXERCONTROLDETAILS.paDetails", offsetof(MIXERCONTROLDETAILS, paDetails), 20},
      {"sizeof JOYINFO", sizeof(JOYINFO), 16},
      {"sizeof MCI_OPEN_PARMSA", sizeof(MCI_OPEN_PARMSA), 20},
      {"sizeof MCI_STATUS_PARMS", sizeof(MCI_STATUS_PARMS), 16},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;
}

// These constants are compared as plain numbers because callers carry them compiled in, so a
// changed header would break them without any compile error here. Source line types count from
// 0x1000, which keeps the microphone at 0x1003 apart from small destination numbers such as 4 and
// 7.
TEST(SoundLayoutTest, MixerNumbersCallersSearchFor) {
  EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_VOLUME, 0x50030001u);
  EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_PEAKMETER, 0x10020001u);
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 7u);
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 4u);
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 0x1003u);
  EXPECT_EQ(WAVE_MAPPER, 0xFFFFFFFFu);
}
