// The volumes of a sound card's mixer lines: each line of the layer's mixer
// stands for the first of the card's simple mixer elements of its role that
// the card has, with a volume of the right direction. The card's mixer is
// opened for each call, so that a card's own changes (another program's
// volume) are seen and nothing stays open.
#include <windows.h>
#include <mmsystem.h>

#include <alsa/asoundlib.h>

#include <string>

#include "media/AlsaDevices.h"

namespace zk {
namespace media {
namespace {

struct Role {
  DWORD componentType;
  bool capture;              // a capture volume, else a playback volume
  const char* elements[3];   // in the order they are looked for
};

const Role kRoles[] = {
    {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, false, {"Master", "Speaker", "Headphone"}},
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, false, {"PCM", nullptr, nullptr}},
    {MIXERLINE_COMPONENTTYPE_SRC_LINE, true, {"Line", nullptr, nullptr}},
    {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, true, {"Mic", "Capture", nullptr}},
};

const Role* RoleOf(DWORD componentType) {
  for (const Role& role : kRoles)
    if (role.componentType == componentType) return &role;
  return nullptr;
}

class CardMixer {
 public:
  explicit CardMixer(int card) {
    const std::string name = "hw:" + std::to_string(card);
    if (snd_mixer_open(&mixer_, 0) < 0) {
      mixer_ = nullptr;
      return;
    }
    if (snd_mixer_attach(mixer_, name.c_str()) < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer_) < 0) {
      snd_mixer_close(mixer_);
      mixer_ = nullptr;
    }
  }
  ~CardMixer() {
    if (mixer_) snd_mixer_close(mixer_);
  }

  // The element of the line's role, or null.
  snd_mixer_elem_t* Find(const Role& role) const {
    if (!mixer_) return nullptr;
    snd_mixer_selem_id_t* id;
    snd_mixer_selem_id_alloca(&id);
    for (const char* name : role.elements) {
      if (!name) break;
      snd_mixer_selem_id_set_name(id, name);
      snd_mixer_selem_id_set_index(id, 0);
      snd_mixer_elem_t* element = snd_mixer_find_selem(mixer_, id);
      if (!element) continue;
      if (role.capture ? snd_mixer_selem_has_capture_volume(element)
                       : snd_mixer_selem_has_playback_volume(element))
        return element;
    }
    return nullptr;
  }

 private:
  snd_mixer_t* mixer_ = nullptr;
};

snd_mixer_selem_channel_id_t ChannelOf(snd_mixer_elem_t* element, const Role& role, UINT channel) {
  const bool mono = role.capture ? snd_mixer_selem_is_capture_mono(element) : snd_mixer_selem_is_playback_mono(element);
  return mono || channel == 0 ? SND_MIXER_SCHN_FRONT_LEFT : SND_MIXER_SCHN_FRONT_RIGHT;
}

bool Range(snd_mixer_elem_t* element, const Role& role, long* low, long* high) {
  const int got = role.capture ? snd_mixer_selem_get_capture_volume_range(element, low, high)
                               : snd_mixer_selem_get_playback_volume_range(element, low, high);
  return got == 0 && *high > *low;
}

}  // namespace

bool CardLineHasVolume(int card, DWORD componentType) {
  const Role* role = RoleOf(componentType);
  return role && CardMixer(card).Find(*role);
}

bool CardLineVolume(int card, DWORD componentType, UINT channel, DWORD* value) {
  const Role* role = RoleOf(componentType);
  if (!role) return false;
  CardMixer mixer(card);
  snd_mixer_elem_t* element = mixer.Find(*role);
  long low, high, raw;
  if (!element || !Range(element, *role, &low, &high)) return false;
  const snd_mixer_selem_channel_id_t id = ChannelOf(element, *role, channel);
  if ((role->capture ? snd_mixer_selem_get_capture_volume(element, id, &raw)
                     : snd_mixer_selem_get_playback_volume(element, id, &raw)) < 0)
    return false;
  if (raw < low) raw = low;
  if (raw > high) raw = high;
  *value = DWORD((int64_t(raw - low) * 65535 + (high - low) / 2) / (high - low));
  return true;
}

bool SetCardLineVolume(int card, DWORD componentType, UINT channel, DWORD value) {
  const Role* role = RoleOf(componentType);
  if (!role || value > 0xFFFFu) return false;
  CardMixer mixer(card);
  snd_mixer_elem_t* element = mixer.Find(*role);
  long low, high;
  if (!element || !Range(element, *role, &low, &high)) return false;
  const bool mono =
      role->capture ? snd_mixer_selem_is_capture_mono(element) : snd_mixer_selem_is_playback_mono(element);
  // A mono element takes the left value.
  if (mono && channel != 0) return true;
  const long raw = low + long((int64_t(value) * (high - low) + 32767) / 65535);
  const snd_mixer_selem_channel_id_t id = ChannelOf(element, *role, channel);
  return (role->capture ? snd_mixer_selem_set_capture_volume(element, id, raw)
                        : snd_mixer_selem_set_playback_volume(element, id, raw)) == 0;
}

}  // namespace media
}  // namespace zk
