// winacm.h: the audio compression manager (format metrics, suggestion, the
// format-choosing dialog and conversion streams).
//
// Records keep their x86 Win32 layouts (checked below) because callers
// allocate them, fill cbStruct and hand them through unchanged. The layer has
// one built-in driver (HACMDRIVER 0): PCM <-> PCM in rate, channels and 8/16
// bits, and GSM 06.10 (tag 0x31, 65-byte blocks of 320 samples, the framing
// of two 32.5-byte frames per block) <-> 16-bit mono 8000 Hz PCM. Anything
// else is ACMERR_NOTPOSSIBLE, so a caller needing GSM -> 8-bit PCM opens two
// streams through 16-bit PCM. Streams are synchronous: acmStreamConvert has
// finished when it returns. HACMSTREAM values are ids of the handle table.
#ifndef ZELK_PLATFORM_WINACM_H
#define ZELK_PLATFORM_WINACM_H

#include "platform/messages.h"
#include "platform/wintypes.h"

#if defined(__has_include)
#if __has_include("platform/winmm.h")
#include "platform/winmm.h"
#endif
#endif

// The result type and the general codes of the multimedia calls; winmm.h
// declares the same ones.
#ifndef MMSYSERR_NOERROR
typedef UINT MMRESULT;
#define MMSYSERR_BASE 0
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_BADERRNUM 9
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#endif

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
  WORD cbSize;  // extra bytes that follow the record
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
#endif

#ifndef WAVE_FORMAT_PCM
#define WAVE_FORMAT_PCM 1
#endif
#define WAVE_FORMAT_GSM610 0x0031

#pragma pack(push, 1)
typedef struct gsm610waveformat_tag {
  WAVEFORMATEX wfx;  // cbSize 2
  WORD wSamplesPerBlock;  // 320
} GSM610WAVEFORMAT, *PGSM610WAVEFORMAT, *LPGSM610WAVEFORMAT;
#pragma pack(pop)

typedef HANDLE HACMOBJ;
typedef HANDLE HACMDRIVER;
typedef HANDLE HACMSTREAM;
typedef HACMDRIVER* LPHACMDRIVER;
typedef HACMSTREAM* LPHACMSTREAM;

// Error codes of the compression manager.
#define ACMERR_BASE 512
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

// acmMetrics
#define ACM_METRIC_COUNT_DRIVERS 1
#define ACM_METRIC_COUNT_CODECS 2
#define ACM_METRIC_COUNT_CONVERTERS 3
#define ACM_METRIC_COUNT_FILTERS 4
#define ACM_METRIC_COUNT_DISABLED 5
#define ACM_METRIC_COUNT_HARDWARE 6
#define ACM_METRIC_COUNT_LOCAL_DRIVERS 20
#define ACM_METRIC_COUNT_LOCAL_CODECS 21
#define ACM_METRIC_COUNT_LOCAL_CONVERTERS 22
#define ACM_METRIC_COUNT_LOCAL_FILTERS 23
#define ACM_METRIC_COUNT_LOCAL_DISABLED 24
#define ACM_METRIC_HARDWARE_WAVE_INPUT 30
#define ACM_METRIC_HARDWARE_WAVE_OUTPUT 31
#define ACM_METRIC_MAX_SIZE_FORMAT 50
#define ACM_METRIC_MAX_SIZE_FILTER 51
#define ACM_METRIC_DRIVER_SUPPORT 100
#define ACM_METRIC_DRIVER_PRIORITY 101

// acmFormatSuggest: which fields of the destination are given.
#define ACM_FORMATSUGGESTF_WFORMATTAG 0x00010000L
#define ACM_FORMATSUGGESTF_NCHANNELS 0x00020000L
#define ACM_FORMATSUGGESTF_NSAMPLESPERSEC 0x00040000L
#define ACM_FORMATSUGGESTF_WBITSPERSAMPLE 0x00080000L
#define ACM_FORMATSUGGESTF_TYPEMASK 0x00FF0000L

// Restrictions of the formats offered by the choosing dialog (fdwEnum).
#define ACM_FORMATENUMF_WFORMATTAG 0x00010000L
#define ACM_FORMATENUMF_NCHANNELS 0x00020000L
#define ACM_FORMATENUMF_NSAMPLESPERSEC 0x00040000L
#define ACM_FORMATENUMF_WBITSPERSAMPLE 0x00080000L
#define ACM_FORMATENUMF_CONVERT 0x00100000L
#define ACM_FORMATENUMF_SUGGEST 0x00200000L
#define ACM_FORMATENUMF_HARDWARE 0x00400000L
#define ACM_FORMATENUMF_INPUT 0x00800000L
#define ACM_FORMATENUMF_OUTPUT 0x01000000L

#define ACMFORMATTAGDETAILS_FORMATTAG_CHARS 48
#define ACMFORMATDETAILS_FORMAT_CHARS 128

#define ACMFORMATCHOOSE_STYLEF_SHOWHELP 0x00000004L
#define ACMFORMATCHOOSE_STYLEF_ENABLEHOOK 0x00000008L
#define ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATE 0x00000010L
#define ACMFORMATCHOOSE_STYLEF_ENABLETEMPLATEHANDLE 0x00000020L
#define ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT 0x00000040L
#define ACMFORMATCHOOSE_STYLEF_CONTEXTHELP 0x00000080L

typedef UINT(CALLBACK* ACMFORMATCHOOSEHOOKPROCA)(HWND, UINT, WPARAM, LPARAM);

typedef struct tACMFORMATCHOOSEA {
  DWORD cbStruct;
  DWORD fdwStyle;  // ACMFORMATCHOOSE_STYLEF_*
  HWND hwndOwner;
  LPWAVEFORMATEX pwfx;  // in (INITTOWFXSTRUCT): the start; out: the choice
  DWORD cbwfx;          // room of pwfx
  LPCSTR pszTitle;
  CHAR szFormatTag[ACMFORMATTAGDETAILS_FORMATTAG_CHARS];  // out: "PCM", "GSM 6.10"
  CHAR szFormat[ACMFORMATDETAILS_FORMAT_CHARS];           // out: the format's text
  LPSTR pszName;
  DWORD cchName;
  DWORD fdwEnum;  // ACM_FORMATENUMF_*, the fields compared with pwfxEnum
  LPWAVEFORMATEX pwfxEnum;
  HINSTANCE hInstance;
  LPCSTR pszTemplateName;
  LPARAM lCustData;
  ACMFORMATCHOOSEHOOKPROCA pfnHook;
} ACMFORMATCHOOSEA, *PACMFORMATCHOOSEA, *LPACMFORMATCHOOSEA;

typedef struct wavefilter_tag {
  DWORD cbStruct;
  DWORD dwFilterTag;
  DWORD fdwFilter;
  DWORD dwReserved[5];
} WAVEFILTER, *PWAVEFILTER, *LPWAVEFILTER;

// acmStreamOpen
#define ACM_STREAMOPENF_QUERY 0x00000001
#define ACM_STREAMOPENF_ASYNC 0x00000002
#define ACM_STREAMOPENF_NONREALTIME 0x00000004

// acmStreamSize: cbInput counts source bytes (answer: destination room
// needed) or destination bytes (answer: source bytes that fill them).
#define ACM_STREAMSIZEF_SOURCE 0x00000000L
#define ACM_STREAMSIZEF_DESTINATION 0x00000001L
#define ACM_STREAMSIZEF_QUERYMASK 0x0000000FL

// acmStreamConvert
#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004
#define ACM_STREAMCONVERTF_START 0x00000010
#define ACM_STREAMCONVERTF_END 0x00000020

#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000L
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000L
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000L

typedef struct tACMSTREAMHEADER {
  DWORD cbStruct;  // 84
  DWORD fdwStatus;  // ACMSTREAMHEADER_STATUSF_*
  DWORD_PTR dwUser;
  LPBYTE pbSrc;
  DWORD cbSrcLength;
  DWORD cbSrcLengthUsed;
  DWORD_PTR dwSrcUser;
  LPBYTE pbDst;
  DWORD cbDstLength;
  DWORD cbDstLengthUsed;
  DWORD_PTR dwDstUser;
  DWORD dwReservedDriver[10];  // the layer keeps the prepared lengths here
} ACMSTREAMHEADER, *PACMSTREAMHEADER, *LPACMSTREAMHEADER;

static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
static_assert(sizeof(GSM610WAVEFORMAT) == 20, "GSM610WAVEFORMAT is 20 bytes");
static_assert(sizeof(WAVEFILTER) == 32, "WAVEFILTER is 32 bytes");
static_assert(sizeof(ACMFORMATCHOOSEA) == 232, "ACMFORMATCHOOSEA is 232 bytes");
static_assert(sizeof(ACMSTREAMHEADER) == 84, "ACMSTREAMHEADER is 84 bytes");

extern "C" {

MMRESULT WINAPI acmMetrics(HACMOBJ hao, UINT uMetric, LPVOID pMetric);
MMRESULT WINAPI acmFormatSuggest(HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst, DWORD cbwfxDst,
                                 DWORD fdwSuggest);
MMRESULT WINAPI acmFormatChooseA(LPACMFORMATCHOOSEA pafmtc);

MMRESULT WINAPI acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                              LPWAVEFILTER pwfltr, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT WINAPI acmStreamClose(HACMSTREAM has, DWORD fdwClose);
MMRESULT WINAPI acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize);
MMRESULT WINAPI acmStreamReset(HACMSTREAM has, DWORD fdwReset);
MMRESULT WINAPI acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare);
MMRESULT WINAPI acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare);
MMRESULT WINAPI acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert);

}  // extern "C"

#endif  // ZELK_PLATFORM_WINACM_H
