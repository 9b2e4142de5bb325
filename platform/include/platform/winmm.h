// winmm.h: sound devices, the mixer, joysticks and the media control
// interface, under their Win32 names and with their x86 record layouts.
//
// The records are the ones callers fill and hand over by pointer (a wave
// header queued to a device, a mixer line, a control's details), so each
// keeps the exact 32-bit layout and size that callers and their size fields
// expect; the static_asserts below hold them to it. Device handles are ids
// of the layer's handle table like every other handle. The devices are the
// layer's own: a null device and file devices listed in "zelkmedia.ini" in
// the Windows folder (docs/platform.md, "Sound devices"), each with a mixer;
// joysticks are Linux joystick devices named per number in the same file.
// Completions run on a device thread and reach the caller through a
// CALLBACK_FUNCTION, as on Windows.
#ifndef ZELK_PLATFORM_WINMM_H
#define ZELK_PLATFORM_WINMM_H

#include "platform/wintypes.h"
#include "platform/messages.h"

typedef UINT MMRESULT;
typedef UINT MMVERSION;
typedef HANDLE HWAVEIN;
typedef HANDLE HWAVEOUT;
typedef HANDLE HMIXER;
typedef HANDLE HMIXEROBJ;
typedef HWAVEIN* LPHWAVEIN;
typedef HWAVEOUT* LPHWAVEOUT;
typedef HMIXER* LPHMIXER;
typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;

// Answer codes.
#define MMSYSERR_NOERROR 0u
#define MMSYSERR_BASE 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_NOTENABLED 3u
#define MMSYSERR_ALLOCATED 4u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_BADERRNUM 9u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define MMSYSERR_HANDLEBUSY 12u
#define MMSYSERR_LASTERROR 20u
#define WAVERR_BASE 32u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u
#define WAVERR_SYNC 35u
#define WAVERR_LASTERROR 35u
#define MIXERR_BASE 1024u
#define MIXERR_INVALLINE 1024u
#define MIXERR_INVALCONTROL 1025u
#define MIXERR_INVALVALUE 1026u
#define JOYERR_BASE 160u
#define JOYERR_NOERROR 0u
#define JOYERR_PARMS 165u
#define JOYERR_NOCANDO 166u
#define JOYERR_UNPLUGGED 167u

// How a device reports back (the open calls' fdwOpen).
#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_THREAD 0x00020000u
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_EVENT 0x00050000u
#define WAVE_FORMAT_QUERY 0x0001u
#define WAVE_ALLOWSYNC 0x0002u
#define WAVE_MAPPED 0x0004u
#define WAVE_FORMAT_DIRECT 0x0008u

// The wave mapper: the first device that takes the format.
#define WAVE_MAPPER ((UINT)-1)

// Messages to the callback (uMsg).
#define WOM_OPEN 0x3BBu
#define WOM_CLOSE 0x3BCu
#define WOM_DONE 0x3BDu
#define WIM_OPEN 0x3BEu
#define WIM_CLOSE 0x3BFu
#define WIM_DATA 0x3C0u
#define MM_WOM_OPEN WOM_OPEN
#define MM_WOM_CLOSE WOM_CLOSE
#define MM_WOM_DONE WOM_DONE
#define MM_WIM_OPEN WIM_OPEN
#define MM_WIM_CLOSE WIM_CLOSE
#define MM_WIM_DATA WIM_DATA

#define WAVE_FORMAT_PCM 1

// Formats a device takes (dwFormats of the caps): rate kHz, mono/stereo, bits.
#define WAVE_INVALIDFORMAT 0x00000000u
#define WAVE_FORMAT_1M08 0x00000001u
#define WAVE_FORMAT_1S08 0x00000002u
#define WAVE_FORMAT_1M16 0x00000004u
#define WAVE_FORMAT_1S16 0x00000008u
#define WAVE_FORMAT_2M08 0x00000010u
#define WAVE_FORMAT_2S08 0x00000020u
#define WAVE_FORMAT_2M16 0x00000040u
#define WAVE_FORMAT_2S16 0x00000080u
#define WAVE_FORMAT_4M08 0x00000100u
#define WAVE_FORMAT_4S08 0x00000200u
#define WAVE_FORMAT_4M16 0x00000400u
#define WAVE_FORMAT_4S16 0x00000800u
#define WAVECAPS_PITCH 0x0001u
#define WAVECAPS_PLAYBACKRATE 0x0002u
#define WAVECAPS_VOLUME 0x0004u
#define WAVECAPS_LRVOLUME 0x0008u
#define WAVECAPS_SYNC 0x0010u
#define WAVECAPS_SAMPLEACCURATE 0x0020u

// Wave header flags.
#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

#define MAXPNAMELEN 32
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

// The compression manager's header declares the same record under this guard.
#ifndef _WAVEFORMATEX_
#define _WAVEFORMATEX_
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // bytes of format data after the record
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
#endif

typedef struct wavehdr_tag {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  struct wavehdr_tag* lpNext;
  DWORD_PTR reserved;
} WAVEHDR, *PWAVEHDR, *LPWAVEHDR;

typedef struct tagWAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
} WAVEINCAPSA, *PWAVEINCAPSA, *LPWAVEINCAPSA;

typedef struct tagWAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
} WAVEOUTCAPSA, *PWAVEOUTCAPSA, *LPWAVEOUTCAPSA;

// The callback of CALLBACK_FUNCTION, called on the device's thread.
typedef void (*LPWAVECALLBACK)(HANDLE hDevice, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                               DWORD_PTR dwParam2);

// Mixer: objects, queries and records.
#define MIXER_OBJECTF_HANDLE 0x80000000u
#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)
#define MIXER_OBJECTF_WAVEOUT 0x10000000u
#define MIXER_OBJECTF_HWAVEOUT (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEOUT)
#define MIXER_OBJECTF_WAVEIN 0x20000000u
#define MIXER_OBJECTF_HWAVEIN (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEIN)
#define MIXER_OBJECTF_TYPEMASK 0xF0000000u

#define MIXER_GETLINEINFOF_DESTINATION 0x00000000u
#define MIXER_GETLINEINFOF_SOURCE 0x00000001u
#define MIXER_GETLINEINFOF_LINEID 0x00000002u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000Fu
#define MIXER_GETLINECONTROLSF_ALL 0x00000000u
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001u
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000Fu
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_GETCONTROLDETAILSF_LISTTEXT 0x00000001u
#define MIXER_GETCONTROLDETAILSF_QUERYMASK 0x0000000Fu
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_CUSTOM 0x00000001u
#define MIXER_SETCONTROLDETAILSF_QUERYMASK 0x0000000Fu

#define MIXERLINE_LINEF_ACTIVE 0x00000001u
#define MIXERLINE_LINEF_DISCONNECTED 0x00008000u
#define MIXERLINE_LINEF_SOURCE 0x80000000u

#define MIXERLINE_COMPONENTTYPE_DST_FIRST 0x00000000u
#define MIXERLINE_COMPONENTTYPE_DST_UNDEFINED 0x00000000u
#define MIXERLINE_COMPONENTTYPE_DST_DIGITAL 0x00000001u
#define MIXERLINE_COMPONENTTYPE_DST_LINE 0x00000002u
#define MIXERLINE_COMPONENTTYPE_DST_MONITOR 0x00000003u
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 0x00000004u
#define MIXERLINE_COMPONENTTYPE_DST_HEADPHONES 0x00000005u
#define MIXERLINE_COMPONENTTYPE_DST_TELEPHONE 0x00000006u
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN 0x00000007u
#define MIXERLINE_COMPONENTTYPE_DST_VOICEIN 0x00000008u
#define MIXERLINE_COMPONENTTYPE_SRC_FIRST 0x00001000u
#define MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED 0x00001000u
#define MIXERLINE_COMPONENTTYPE_SRC_DIGITAL 0x00001001u
#define MIXERLINE_COMPONENTTYPE_SRC_LINE 0x00001002u
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE 0x00001003u
#define MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER 0x00001004u
#define MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC 0x00001005u
#define MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE 0x00001006u
#define MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER 0x00001007u
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 0x00001008u
#define MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY 0x00001009u
#define MIXERLINE_COMPONENTTYPE_SRC_ANALOG 0x0000100Au
#define MIXERLINE_TARGETTYPE_UNDEFINED 0u
#define MIXERLINE_TARGETTYPE_WAVEOUT 1u
#define MIXERLINE_TARGETTYPE_WAVEIN 2u

#define MIXERCONTROL_CONTROLF_UNIFORM 0x00000001u
#define MIXERCONTROL_CONTROLF_MULTIPLE 0x00000002u
#define MIXERCONTROL_CONTROLF_DISABLED 0x80000000u
#define MIXERCONTROL_CONTROLTYPE_PEAKMETER 0x10020001u
#define MIXERCONTROL_CONTROLTYPE_MUTE 0x20010002u
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u

typedef struct tagMIXERCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD fdwSupport;
  DWORD cDestinations;
} MIXERCAPSA, *PMIXERCAPSA, *LPMIXERCAPSA;

typedef struct tagMIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
  } Target;
} MIXERLINEA, *PMIXERLINEA, *LPMIXERLINEA;

typedef struct tagMIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  union {
    struct {
      LONG lMinimum;
      LONG lMaximum;
    };
    struct {
      DWORD dwMinimum;
      DWORD dwMaximum;
    };
    DWORD dwReserved[6];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
} MIXERCONTROLA, *PMIXERCONTROLA, *LPMIXERCONTROLA;

typedef struct tagMIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  DWORD cbmxctrl;
  LPMIXERCONTROLA pamxctrl;
} MIXERLINECONTROLSA, *PMIXERLINECONTROLSA, *LPMIXERLINECONTROLSA;

typedef struct tMIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  union {
    HWND hwndOwner;
    DWORD cMultipleItems;
  };
  DWORD cbDetails;
  LPVOID paDetails;
} MIXERCONTROLDETAILS, *PMIXERCONTROLDETAILS, *LPMIXERCONTROLDETAILS;

typedef struct tMIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
} MIXERCONTROLDETAILS_UNSIGNED, *LPMIXERCONTROLDETAILS_UNSIGNED;
typedef struct tMIXERCONTROLDETAILS_SIGNED {
  LONG lValue;
} MIXERCONTROLDETAILS_SIGNED, *LPMIXERCONTROLDETAILS_SIGNED;
typedef struct tMIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue;
} MIXERCONTROLDETAILS_BOOLEAN, *LPMIXERCONTROLDETAILS_BOOLEAN;

// Joysticks.
#define JOYSTICKID1 0u
#define JOYSTICKID2 1u
#define JOY_BUTTON1 0x0001u
#define JOY_BUTTON2 0x0002u
#define JOY_BUTTON3 0x0004u
#define JOY_BUTTON4 0x0008u

typedef struct joyinfo_tag {
  UINT wXpos;  // 0 .. 65535, the middle at 32767
  UINT wYpos;
  UINT wZpos;
  UINT wButtons;  // JOY_BUTTON1 .. JOY_BUTTON4
} JOYINFO, *PJOYINFO, *LPJOYINFO;

// The media control interface: commands, flags, records and errors.
#define MCI_OPEN 0x0803u
#define MCI_CLOSE 0x0804u
#define MCI_PLAY 0x0806u
#define MCI_SEEK 0x0807u
#define MCI_STOP 0x0808u
#define MCI_PAUSE 0x0809u
#define MCI_SET 0x080Du
#define MCI_STATUS 0x0814u
#define MCI_RESUME 0x0855u

#define MCI_NOTIFY 0x00000001u
#define MCI_WAIT 0x00000002u
#define MCI_FROM 0x00000004u
#define MCI_TO 0x00000008u
#define MCI_OPEN_SHAREABLE 0x00000100u
#define MCI_OPEN_ELEMENT 0x00000200u
#define MCI_OPEN_ALIAS 0x00000400u
#define MCI_OPEN_TYPE 0x00002000u
#define MCI_STATUS_ITEM 0x00000100u
#define MCI_SET_TIME_FORMAT 0x00000400u

#define MCI_STATUS_LENGTH 0x00000001u
#define MCI_STATUS_POSITION 0x00000002u
#define MCI_STATUS_MODE 0x00000004u
#define MCI_STATUS_TIME_FORMAT 0x00000006u
#define MCI_STATUS_READY 0x00000007u
#define MCI_WAVE_STATUS_FORMATTAG 0x00004001u
#define MCI_WAVE_STATUS_CHANNELS 0x00004002u
#define MCI_WAVE_STATUS_SAMPLESPERSEC 0x00004003u
#define MCI_WAVE_STATUS_AVGBYTESPERSEC 0x00004004u
#define MCI_WAVE_STATUS_BLOCKALIGN 0x00004005u
#define MCI_WAVE_STATUS_BITSPERSAMPLE 0x00004006u

#define MCI_MODE_NOT_READY 524u
#define MCI_MODE_STOP 525u
#define MCI_MODE_PLAY 526u
#define MCI_MODE_RECORD 527u
#define MCI_MODE_SEEK 528u
#define MCI_MODE_PAUSE 529u
#define MCI_MODE_OPEN 530u
#define MCI_FORMAT_MILLISECONDS 0u
#define MCI_FORMAT_BYTES 8u
#define MCI_FORMAT_SAMPLES 9u
#define MCI_ALL_DEVICE_ID ((MCIDEVICEID)-1)

#define MCIERR_BASE 256u
#define MCIERR_INVALID_DEVICE_ID 257u
#define MCIERR_UNRECOGNIZED_KEYWORD 259u
#define MCIERR_UNRECOGNIZED_COMMAND 261u
#define MCIERR_HARDWARE 262u
#define MCIERR_INVALID_DEVICE_NAME 263u
#define MCIERR_OUT_OF_MEMORY 264u
#define MCIERR_DEVICE_OPEN 265u
#define MCIERR_CANNOT_LOAD_DRIVER 266u
#define MCIERR_MISSING_COMMAND_STRING 267u
#define MCIERR_PARAM_OVERFLOW 268u
#define MCIERR_MISSING_STRING_ARGUMENT 269u
#define MCIERR_BAD_INTEGER 270u
#define MCIERR_MISSING_PARAMETER 273u
#define MCIERR_UNSUPPORTED_FUNCTION 274u
#define MCIERR_FILE_NOT_FOUND 275u
#define MCIERR_DEVICE_NOT_READY 276u
#define MCIERR_INTERNAL 277u
#define MCIERR_EXTENSION_NOT_FOUND 281u
#define MCIERR_OUTOFRANGE 282u
#define MCIERR_FLAGS_NOT_COMPATIBLE 284u
#define MCIERR_DEVICE_TYPE_REQUIRED 287u
#define MCIERR_DUPLICATE_ALIAS 289u
#define MCIERR_BAD_CONSTANT 290u
#define MCIERR_MISSING_DEVICE_NAME 292u
#define MCIERR_BAD_TIME_FORMAT 293u
#define MCIERR_NO_CLOSING_QUOTE 294u
#define MCIERR_INVALID_FILE 296u
#define MCIERR_NULL_PARAMETER_BLOCK 297u
#define MCIERR_FILENAME_REQUIRED 304u
#define MCIERR_EXTRA_CHARACTERS 305u
#define MCIERR_DEVICE_NOT_INSTALLED 306u
#define MCIERR_NO_INTEGER 312u
#define MCIERR_WAVE_OUTPUTSINUSE 320u
#define MCIERR_WAVE_OUTPUTSUNSUITABLE 321u
#define MCIERR_WAVE_OUTPUTUNSPECIFIED 322u

typedef struct tagMCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
} MCI_GENERIC_PARMS, *LPMCI_GENERIC_PARMS;

typedef struct tagMCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
} MCI_OPEN_PARMSA, *LPMCI_OPEN_PARMSA;

typedef struct tagMCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
} MCI_PLAY_PARMS, *LPMCI_PLAY_PARMS;

typedef struct tagMCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
} MCI_STATUS_PARMS, *LPMCI_STATUS_PARMS;

typedef struct tagMCI_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
} MCI_SET_PARMS, *LPMCI_SET_PARMS;

static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
static_assert(sizeof(WAVEHDR) == 32, "WAVEHDR is 32 bytes");
static_assert(sizeof(WAVEINCAPSA) == 48, "WAVEINCAPSA is 48 bytes");
static_assert(sizeof(WAVEOUTCAPSA) == 52, "WAVEOUTCAPSA is 52 bytes");
static_assert(sizeof(MIXERCAPSA) == 48, "MIXERCAPSA is 48 bytes");
static_assert(sizeof(MIXERLINEA) == 168, "MIXERLINEA is 168 bytes");
static_assert(sizeof(MIXERCONTROLA) == 148, "MIXERCONTROLA is 148 bytes");
static_assert(sizeof(MIXERLINECONTROLSA) == 24, "MIXERLINECONTROLSA is 24 bytes");
static_assert(sizeof(MIXERCONTROLDETAILS) == 24, "MIXERCONTROLDETAILS is 24 bytes");
static_assert(sizeof(JOYINFO) == 16, "JOYINFO is 16 bytes");
static_assert(sizeof(MCI_OPEN_PARMSA) == 20, "MCI_OPEN_PARMSA is 20 bytes");
static_assert(sizeof(MCI_PLAY_PARMS) == 12, "MCI_PLAY_PARMS is 12 bytes");
static_assert(sizeof(MCI_STATUS_PARMS) == 16, "MCI_STATUS_PARMS is 16 bytes");

extern "C" {

// Wave input. Devices are numbered from 0 in the order of the settings file;
// WAVE_MAPPER opens the first device that takes the format.
UINT waveInGetNumDevs(void);
MMRESULT waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic);
// dwCallback is an LPWAVECALLBACK with CALLBACK_FUNCTION (WIM_OPEN, WIM_DATA,
// WIM_CLOSE), or 0 with CALLBACK_NULL. WAVE_FORMAT_QUERY only checks.
MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen);
// WAVERR_STILLPLAYING while buffers are queued (reset first).
MMRESULT waveInClose(HWAVEIN hwi);
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
// WAVERR_STILLPLAYING while the buffer is queued.
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
// WAVERR_UNPREPARED for an unprepared header; WAVERR_STILLPLAYING for one
// already queued.
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInStart(HWAVEIN hwi);
// Stops filling; the queued buffers stay queued for the next start.
MMRESULT waveInStop(HWAVEIN hwi);
// Stops and returns every queued buffer (WHDR_DONE, WIM_DATA each).
MMRESULT waveInReset(HWAVEIN hwi);
MMRESULT waveInGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText);

// Wave output: blocks play in the order written (WOM_OPEN, WOM_DONE, WOM_CLOSE).
UINT waveOutGetNumDevs(void);
MMRESULT waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc);
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutPause(HWAVEOUT hwo);
MMRESULT waveOutRestart(HWAVEOUT hwo);
// Returns every pending block marked done, each with WOM_DONE.
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText);

// The mixer: one per sound device, numbered like the wave devices. uMxId is
// a mixer number or handle, or a wave device number or handle, as fdwOpen's
// MIXER_OBJECTF_* says; hmxobj likewise with fdwInfo / fdwControls / fdwDetails.
UINT mixerGetNumDevs(void);
MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                   DWORD fdwOpen);
MMRESULT mixerClose(HMIXER hmx);
MMRESULT mixerGetDevCapsA(UINT_PTR uMxId, LPMIXERCAPSA pmxcaps, UINT cbmxcaps);
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, LPMIXERLINEA pmxl, DWORD fdwInfo);
MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, LPMIXERLINECONTROLSA pmxlc, DWORD fdwControls);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails);
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails);

// Joysticks: JOYERR_UNPLUGGED for a number without a device or one that
// gave no state; the position is left untouched then.
UINT joyGetNumDevs(void);
MMRESULT joyGetPos(UINT uJoyID, LPJOYINFO pji);

// The media control interface, with the one device type "waveaudio" (PCM
// WAV files played on the wave mapper). Strings: "open FILE [type waveaudio]
// [alias A]" (answers the device id), "play A [from N] [to N] [wait]",
// "stop A", "pause A", "resume A", "set A time format milliseconds|bytes|
// samples", "status A mode|length|position|ready|time format|channels|
// samplespersec|bitspersample|bytespersec|alignment|format tag", "close A" or
// "close all". The answer goes to lpstrReturnString (uReturnLength characters
// with the terminating zero; MCIERR_PARAM_OVERFLOW when it does not fit); a
// failed command leaves it untouched.
MCIERROR mciSendStringA(LPCSTR lpstrCommand, LPSTR lpstrReturnString, UINT uReturnLength,
                        HWND hwndCallback);
MCIERROR mciSendCommandA(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
// FALSE (and an empty text) for a code the interface does not know.
BOOL mciGetErrorStringA(MCIERROR mcierr, LPSTR pszText, UINT cchText);
}

#endif
