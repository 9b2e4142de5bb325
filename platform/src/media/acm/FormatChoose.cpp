// acmFormatChooseA: the wave-format chooser as a hidden dialog of the
// window layer, answered like the common dialogs from the scripted queue:
// "format pcm,CHANNELS,RATE,BITS" or "format gsm" choose, "format ok"
// keeps the starting format (ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT; 8000
// Hz 8-bit mono PCM without it), "format cancel" or no answer cancels. A
// choice outside the restrictions of fdwEnum (fields compared with
// pwfxEnum), one the driver does not know, or one larger than cbwfx is
// passed over and the next answer taken.
#include <windows.h>

#include "media/acm/AcmFormats.h"
#include "platform/winacm.h"
#include "win/CommonDialogError.h"
#include "win/WindowSystem.h"
#include "win/ScriptedAnswers.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace zk {
namespace acm {
namespace {

thread_local ACMFORMATCHOOSEHOOKPROCA tHook = nullptr;

INT_PTR CALLBACK HookTrampoline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return tHook ? INT_PTR(tHook(hwnd, message, wParam, lParam)) : 0;
}

// The answer's format, Unknown when it names none the driver knows.
FormatInfo AnsweredFormat(const win::ScriptedAnswer& answer, const ACMFORMATCHOOSEA& choose) {
  FormatInfo info;
  if (answer.Value == win::kDialogKeep) {
    if (choose.fdwStyle & ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT) return ReadFormat(choose.pwfx);
    info.Kind = FormatKind::Pcm;
    info.Channels = 1;
    info.SamplesPerSec = 8000;
    info.BitsPerSample = 8;
    info.BlockAlign = 1;
    return info;
  }
  if (strcasecmp(answer.Text.c_str(), "gsm") == 0) {
    info.Kind = FormatKind::Gsm;
    info.Channels = 1;
    info.SamplesPerSec = kGsmSampleRate;
    info.BlockAlign = kGsmBlockBytes;
    return info;
  }
  unsigned channels = 0, rate = 0, bits = 0;
  if (sscanf(answer.Text.c_str(), "%*3[A-Za-z],%u,%u,%u", &channels, &rate, &bits) != 3) return info;
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, WORD(channels), rate, 0, WORD(channels * bits / 8), WORD(bits), 0};
  return ReadFormat(&format);
}

bool WithinRestrictions(const FormatInfo& info, const ACMFORMATCHOOSEA& choose) {
  DWORD restrict = choose.fdwEnum;
  if (!(restrict & (ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_NSAMPLESPERSEC |
                    ACM_FORMATENUMF_WBITSPERSAMPLE)))
    return true;
  const WAVEFORMATEX* reference = choose.pwfxEnum;
  if (!reference) return false;
  WORD tag = info.Kind == FormatKind::Gsm ? WAVE_FORMAT_GSM610 : WAVE_FORMAT_PCM;
  if ((restrict & ACM_FORMATENUMF_WFORMATTAG) && reference->wFormatTag != tag) return false;
  if ((restrict & ACM_FORMATENUMF_NCHANNELS) && reference->nChannels != info.Channels) return false;
  if ((restrict & ACM_FORMATENUMF_NSAMPLESPERSEC) && reference->nSamplesPerSec != info.SamplesPerSec) return false;
  if ((restrict & ACM_FORMATENUMF_WBITSPERSAMPLE) && reference->wBitsPerSample != info.BitsPerSample) return false;
  return true;
}

void CopyText(char* to, size_t room, const std::string& text) {
  size_t n = std::min(room - 1, text.size());
  memcpy(to, text.data(), n);
  to[n] = 0;
}

}  // namespace
}  // namespace acm
}  // namespace zk

using namespace zk;
using namespace zk::acm;

extern "C" MMRESULT acmFormatChooseA(LPACMFORMATCHOOSEA pafmtc) {
  if (!pafmtc || pafmtc->cbStruct < sizeof(ACMFORMATCHOOSEA) || !pafmtc->pwfx ||
      pafmtc->cbwfx < sizeof(WAVEFORMATEX))
    return MMSYSERR_INVALPARAM;
  // Templates of the caller's own dialog are not offered by this layer.
  if (pafmtc->fdwStyle & (ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATE | ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATEHANDLE))
    return MMSYSERR_NOTSUPPORTED;
  ACMFORMATCHOOSEA& choose = *pafmtc;
  bool hooked = (choose.fdwStyle & ACMFORMATCHOOSE_STYLEF_ENABLEHOOK) && choose.pfnHook;
  ACMFORMATCHOOSEHOOKPROCA outer = tHook;
  tHook = hooked ? choose.pfnHook : nullptr;
  std::u16string title = u"Wave Format";
  if (choose.pszTitle) title = win::Widen(choose.pszTitle);
  FormatInfo chosen;
  std::u16string logged;
  int end = win::RunScriptedChooser(
      choose.hwndOwner, title.c_str(), LPARAM(pafmtc), hooked ? HookTrampoline : nullptr, win::ScriptedKind::Format,
      [&](const win::ScriptedAnswer& answer, std::u16string* text) {
        FormatInfo info = AnsweredFormat(answer, choose);
        if (info.Kind == FormatKind::Unknown || !WithinRestrictions(info, choose) ||
            FormatBytes(info.Kind) > choose.cbwfx)
          return false;
        chosen = info;
        *text = win::Widen((FormatTagName(info.Kind) + ", " + FormatText(info)).c_str());
        return true;
      },
      &logged);
  tHook = outer;
  win::LogUi("dialog", title, logged, choose.fdwStyle, end == 1 ? IDOK : IDCANCEL);
  if (end < 0) return MMSYSERR_ERROR;
  if (end == 0) return ACMERR_CANCELED;
  WriteFormat(chosen, choose.pwfx, choose.cbwfx);
  CopyText(choose.szFormatTag, sizeof choose.szFormatTag, FormatTagName(chosen.Kind));
  CopyText(choose.szFormat, sizeof choose.szFormat, FormatText(chosen));
  if (choose.pszName && choose.cchName) choose.pszName[0] = 0;
  return MMSYSERR_NOERROR;
}
