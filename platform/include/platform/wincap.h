// wincap.h: capture windows over the layer's video capture drivers.
//
// A capture window is a child window of the layer's class "ZkCaptureWindow"
// made by capCreateCaptureWindowA. Everything is done by sending it the
// WM_CAP_* messages below (the wParam and lParam of each as the macros of
// the same name pass them); a message that needs a connected driver
// answers FALSE without one. Drivers are numbered 0 to 15: a number whose
// section [Capture<n>] in "zelkmedia.ini" says Kind=fake is the layer's
// test camera, Kind=v4l2 (or no section, when /dev/video<n> exists) a V4L2
// device. Frames reach the callbacks as uncompressed bottom-up DIB bits of
// the current video format (or the test camera's compressed form). A
// capture (WM_CAP_SEQUENCE, WM_CAP_SEQUENCE_NOFILE) runs inside the
// SendMessage call and ends when the capture-control callback answers
// FALSE, when the sequence set-up's time limit (in frames of the requested
// rate) is reached, or after one frame when neither is set.
// Records keep their x86 Win32 layouts (checked below).
#ifndef ZELK_PLATFORM_WINCAP_H
#define ZELK_PLATFORM_WINCAP_H

#include "platform/messages.h"
#include "platform/wingdi.h"
#include "platform/wingeom.h"
#include "platform/wintypes.h"
#include "platform/winuser.h"

// The preview timer of every capture window (WM_TIMER with this ID).
#define ZK_CAPTURE_PREVIEW_TIMER 9u

#define WM_CAP_START WM_USER
#define WM_CAP_SET_CALLBACK_ERRORA (WM_CAP_START + 2)
#define WM_CAP_SET_CALLBACK_STATUSA (WM_CAP_START + 3)
#define WM_CAP_SET_CALLBACK_YIELD (WM_CAP_START + 4)
#define WM_CAP_SET_CALLBACK_FRAME (WM_CAP_START + 5)
#define WM_CAP_SET_CALLBACK_VIDEOSTREAM (WM_CAP_START + 6)
#define WM_CAP_GET_USER_DATA (WM_CAP_START + 8)
#define WM_CAP_SET_USER_DATA (WM_CAP_START + 9)
#define WM_CAP_DRIVER_CONNECT (WM_CAP_START + 10)
#define WM_CAP_DRIVER_DISCONNECT (WM_CAP_START + 11)
#define WM_CAP_DRIVER_GET_NAMEA (WM_CAP_START + 12)
#define WM_CAP_DRIVER_GET_CAPS (WM_CAP_START + 14)
#define WM_CAP_FILE_SET_CAPTURE_FILEA (WM_CAP_START + 20)
#define WM_CAP_FILE_GET_CAPTURE_FILEA (WM_CAP_START + 21)
#define WM_CAP_FILE_SAVEDIBA (WM_CAP_START + 25)
#define WM_CAP_DLG_VIDEOFORMAT (WM_CAP_START + 41)
#define WM_CAP_DLG_VIDEOSOURCE (WM_CAP_START + 42)
#define WM_CAP_GET_VIDEOFORMAT (WM_CAP_START + 44)
#define WM_CAP_SET_VIDEOFORMAT (WM_CAP_START + 45)
#define WM_CAP_SET_PREVIEW (WM_CAP_START + 50)
#define WM_CAP_SET_OVERLAY (WM_CAP_START + 51)
#define WM_CAP_SET_PREVIEWRATE (WM_CAP_START + 52)
#define WM_CAP_GET_STATUS (WM_CAP_START + 54)
#define WM_CAP_SET_SCROLL (WM_CAP_START + 55)
#define WM_CAP_GRAB_FRAME (WM_CAP_START + 60)
#define WM_CAP_GRAB_FRAME_NOSTOP (WM_CAP_START + 61)
#define WM_CAP_SEQUENCE (WM_CAP_START + 62)
#define WM_CAP_SEQUENCE_NOFILE (WM_CAP_START + 63)
#define WM_CAP_SET_SEQUENCE_SETUP (WM_CAP_START + 64)
#define WM_CAP_GET_SEQUENCE_SETUP (WM_CAP_START + 65)
#define WM_CAP_STOP (WM_CAP_START + 68)
#define WM_CAP_ABORT (WM_CAP_START + 69)
#define WM_CAP_SET_CALLBACK_CAPCONTROL (WM_CAP_START + 85)

// States passed to the capture-control callback.
#define CONTROLCALLBACK_PREROLL 1
#define CONTROLCALLBACK_CAPTURING 2

// The test camera's compressed form: its frames are 24-bit pixels under a
// compression code, so that callers must take the file path.
#define ZK_CAPTURE_FAKE_COMPRESSION 0x43464B5Au  // "ZKFC"

typedef struct videohdr_tag {
  LPBYTE lpData;
  DWORD dwBufferLength;
  DWORD dwBytesUsed;
  DWORD dwTimeCaptured;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD_PTR dwReserved[4];
} VIDEOHDR, *PVIDEOHDR, *LPVIDEOHDR;

typedef struct tagCapDriverCaps {
  UINT wDeviceIndex;
  BOOL fHasOverlay;
  BOOL fHasDlgVideoSource;
  BOOL fHasDlgVideoFormat;
  BOOL fHasDlgVideoDisplay;
  BOOL fCaptureInitialized;
  BOOL fDriverSuppliesPalettes;
  HANDLE hVideoIn;
  HANDLE hVideoOut;
  HANDLE hVideoExtIn;
  HANDLE hVideoExtOut;
} CAPDRIVERCAPS, *PCAPDRIVERCAPS, *LPCAPDRIVERCAPS;

typedef struct tagCapStatus {
  UINT uiImageWidth;
  UINT uiImageHeight;
  BOOL fLiveWindow;
  BOOL fOverlayWindow;
  BOOL fScale;
  POINT ptScroll;
  BOOL fUsingDefaultPalette;
  BOOL fAudioHardware;
  BOOL fCapFileExists;
  DWORD dwCurrentVideoFrame;
  DWORD dwCurrentVideoFramesDropped;
  DWORD dwCurrentWaveSamples;
  DWORD dwCurrentTimeElapsedMS;
  HANDLE hPalCurrent;
  BOOL fCapturingNow;
  DWORD dwReturn;
  UINT wNumVideoAllocated;
  UINT wNumAudioAllocated;
} CAPSTATUS, *PCAPSTATUS, *LPCAPSTATUS;

typedef struct tagCaptureParms {
  DWORD dwRequestMicroSecPerFrame;
  BOOL fMakeUserHitOKToCapture;
  UINT wPercentDropForError;
  BOOL fYield;
  DWORD dwIndexSize;
  UINT wChunkGranularity;
  BOOL fUsingDOSMemory;
  UINT wNumVideoRequested;
  BOOL fCaptureAudio;
  UINT wNumAudioRequested;
  UINT vKeyAbort;
  BOOL fAbortLeftMouse;
  BOOL fAbortRightMouse;
  BOOL fLimitEnabled;
  UINT wTimeLimit;
  BOOL fMCIControl;
  BOOL fStepMCIDevice;
  DWORD dwMCIStartTime;
  DWORD dwMCIStopTime;
  BOOL fStepCaptureAt2x;
  UINT wStepCaptureAverageFrames;
  DWORD dwAudioBufferSize;
  BOOL fDisableWriteCache;
  UINT AVStreamMaster;
} CAPTUREPARMS, *PCAPTUREPARMS, *LPCAPTUREPARMS;

#if defined(__i386__)
static_assert(sizeof(VIDEOHDR) == 40, "VIDEOHDR keeps its Win32 layout");
static_assert(sizeof(CAPDRIVERCAPS) == 44, "CAPDRIVERCAPS keeps its Win32 layout");
static_assert(sizeof(CAPSTATUS) == 76, "CAPSTATUS keeps its Win32 layout");
static_assert(sizeof(CAPTUREPARMS) == 96, "CAPTUREPARMS keeps its Win32 layout");
#endif

typedef LRESULT(CALLBACK* CAPVIDEOCALLBACK)(HWND hWnd, LPVIDEOHDR lpVHdr);
typedef LRESULT(CALLBACK* CAPERRORCALLBACKA)(HWND hWnd, int nID, LPCSTR lpsz);
typedef LRESULT(CALLBACK* CAPYIELDCALLBACK)(HWND hWnd);
typedef LRESULT(CALLBACK* CAPCONTROLCALLBACK)(HWND hWnd, int nState);

#ifdef __cplusplus
extern "C" {
#endif

HWND capCreateCaptureWindowA(LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                             HWND hwndParent, int nID);
// The name (and a version text) of driver wDriverIndex (0 to 15); FALSE
// for a number no driver answers.
BOOL capGetDriverDescriptionA(UINT wDriverIndex, LPSTR lpszName, int cbName, LPSTR lpszVer, int cbVer);

#ifdef __cplusplus
}
#endif

#endif  // ZELK_PLATFORM_WINCAP_H
