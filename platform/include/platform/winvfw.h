// winvfw.h: AVI files as streams of samples, and the list of installable
// video codecs.
//
// An AVI file is a RIFF file of one "hdrl" list (the main header "avih" and
// per stream a "strl" list with "strh" and "strf"), one "movi" list of the
// sample chunks ("00db" for the first stream's frames) and an "idx1" index.
// The layer writes and reads uncompressed bitmaps (BI_RGB) only. PAVIFILE,
// PAVISTREAM and PGETFRAME are reference-counted objects of the layer, not
// COM interfaces; callers only pass them back and release them. A file opened
// for writing gets its headers and index when its last reference goes.
//
// The codec list (HIC values are small ids of its own, from 1) has two built-in
// compressors of type "vidc", both writing BI_RGB frames unchanged:
// "DIB " (short name "Uncompressed") and "ZTST" (short name "Test codec"),
// the only one with a configuration dialog. There is no "cvid": a compressed
// stream asked for that handler fails with AVIERR_NOCOMPRESSOR, so a writer
// that falls back to its uncompressed stream stores BI_RGB frames.
// Records keep their x86 Win32 layouts (checked below).
#ifndef ZELK_PLATFORM_WINVFW_H
#define ZELK_PLATFORM_WINVFW_H

#include "platform/messages.h"
#include "platform/wincomtypes.h"
#include "platform/wingdi.h"
#include "platform/wingeom.h"
#include "platform/wintypes.h"

typedef DWORD FOURCC;
#ifndef mmioFOURCC
#define mmioFOURCC(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#endif

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')

// File open modes of AVIFileOpenA (the OpenFile flags).
#ifndef OF_READ
#define OF_READ 0x0000u
#define OF_WRITE 0x0001u
#define OF_READWRITE 0x0002u
#define OF_CREATE 0x1000u
#endif

// Results: AVIERR_OK or one of the MAKE_AVIERR codes.
#define AVIERR_OK 0
#define MAKE_AVIERR(error) ((HRESULT)(0x80040000u | (0x4000u + (error))))
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)

// Sample flags of AVIStreamWrite and of the index.
#define AVIIF_LIST 0x00000001u
#define AVIIF_KEYFRAME 0x00000010u

// AVICOMPRESSOPTIONS.dwFlags
#define AVICOMPRESSF_INTERLEAVE 0x00000001u
#define AVICOMPRESSF_DATARATE 0x00000002u
#define AVICOMPRESSF_KEYFRAMES 0x00000004u
#define AVICOMPRESSF_VALID 0x00000008u

// Main header flags ("avih").
#define AVIF_HASINDEX 0x00000010u
#define AVIF_ISINTERLEAVED 0x00000100u

#define AVISTREAMREAD_CONVENIENT (-1L)

#pragma pack(push, 4)
typedef struct _AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // samples per second = dwRate / dwScale
  DWORD dwStart;
  DWORD dwLength;  // in samples
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  CHAR szName[64];
} AVISTREAMINFOA, *LPAVISTREAMINFOA, *PAVISTREAMINFOA;

typedef struct _AVIFILEINFOA {
  DWORD dwMaxBytesPerSec;
  DWORD dwFlags;
  DWORD dwCaps;
  DWORD dwStreams;
  DWORD dwSuggestedBufferSize;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwLength;
  DWORD dwEditCount;
  CHAR szFileType[64];
} AVIFILEINFOA, *LPAVIFILEINFOA, *PAVIFILEINFOA;

typedef struct {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
} AVICOMPRESSOPTIONS, *LPAVICOMPRESSOPTIONS;

typedef struct {
  DWORD dwSize;  // sizeof(ICINFO)
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];  // short name
  WCHAR szDescription[128];
  WCHAR szDriver[128];
} ICINFO;
#pragma pack(pop)

static_assert(sizeof(AVISTREAMINFOA) == 140, "AVISTREAMINFOA keeps its Win32 layout");
static_assert(sizeof(AVIFILEINFOA) == 108, "AVIFILEINFOA keeps its Win32 layout");
static_assert(sizeof(AVICOMPRESSOPTIONS) == 44, "AVICOMPRESSOPTIONS keeps its Win32 layout");
static_assert(sizeof(ICINFO) == 568, "ICINFO keeps its Win32 layout");

typedef struct ZkAviFile* PAVIFILE;
typedef struct ZkAviStream* PAVISTREAM;
typedef struct ZkAviGetFrame* PGETFRAME;

typedef HANDLE HIC;

// ICOpen modes
#define ICMODE_COMPRESS 1
#define ICMODE_DECOMPRESS 2
#define ICMODE_FASTDECOMPRESS 3
#define ICMODE_QUERY 4
#define ICMODE_FASTCOMPRESS 5
#define ICMODE_DRAW 8

// Codec messages
#define ICM_USER (DRV_USER_ICM + 0)
#define DRV_USER_ICM 0x4000
#define ICM_RESERVED_LOW (DRV_USER_ICM + 0x1000)
#define ICM_RESERVED ICM_RESERVED_LOW
#define ICM_GETINFO (ICM_RESERVED + 2)
#define ICM_CONFIGURE (ICM_RESERVED + 10)  // dw1: owner window, or -1 with ICMF_CONFIGURE_QUERY
#define ICM_ABOUT (ICM_RESERVED + 11)
#define ICM_COMPRESS_GET_FORMAT (ICM_USER + 4)
#define ICM_COMPRESS_GET_SIZE (ICM_USER + 5)
#define ICM_COMPRESS_QUERY (ICM_USER + 6)  // dw1: input BITMAPINFO, dw2: output or 0
#define ICM_COMPRESS_BEGIN (ICM_USER + 7)
#define ICM_COMPRESS (ICM_USER + 8)
#define ICM_COMPRESS_END (ICM_USER + 9)
#define ICM_DECOMPRESS_GET_FORMAT (ICM_USER + 10)
#define ICM_DECOMPRESS_QUERY (ICM_USER + 11)
#define ICM_DECOMPRESS_BEGIN (ICM_USER + 12)
#define ICM_DECOMPRESS (ICM_USER + 13)
#define ICM_DECOMPRESS_END (ICM_USER + 14)

#define ICMF_CONFIGURE_QUERY 0x00000001u
#define ICMF_ABOUT_QUERY 0x00000001u

// Codec answers
#define ICERR_OK 0L
#define ICERR_DONTDRAW 1L
#define ICERR_NEWPALETTE 2L
#define ICERR_UNSUPPORTED (-1L)
#define ICERR_BADFORMAT (-2L)
#define ICERR_MEMORY (-3L)
#define ICERR_INTERNAL (-4L)
#define ICERR_BADFLAGS (-5L)
#define ICERR_BADPARAM (-6L)
#define ICERR_BADSIZE (-7L)
#define ICERR_BADHANDLE (-8L)
#define ICERR_CANTUPDATE (-9L)
#define ICERR_ABORT (-10L)
#define ICERR_ERROR (-100L)

extern "C" {

// Counted per process; every AVIFileInit wants its AVIFileExit.
void AVIFileInit(void);
void AVIFileExit(void);

// OF_READ opens an existing AVI file (AVIERR_FILEOPEN, AVIERR_FILEREAD or
// AVIERR_BADFORMAT when it cannot be read as one); OF_WRITE | OF_CREATE
// creates or truncates it. pclsidHandler must be null.
HRESULT AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, LPCLSID pclsidHandler);
ULONG AVIFileAddRef(PAVIFILE pfile);
// Writes the headers and the index of a file opened for writing when the
// count drops to zero; streams keep their file alive.
ULONG AVIFileRelease(PAVIFILE pfile);
HRESULT AVIFileInfoA(PAVIFILE pfile, LPAVIFILEINFOA pfi, LONG lSize);
// A new stream of a file opened for writing; only video streams are taken.
HRESULT AVIFileCreateStreamA(PAVIFILE pfile, PAVISTREAM* ppavi, LPAVISTREAMINFOA psi);
// The lParam-th stream of type fccType (0: of any type); AVIERR_NODATA when
// there is none.
HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam);

ULONG AVIStreamAddRef(PAVISTREAM pavi);
ULONG AVIStreamRelease(PAVISTREAM pavi);
HRESULT AVIStreamInfoA(PAVISTREAM pavi, LPAVISTREAMINFOA psi, LONG lSize);
LONG AVIStreamStart(PAVISTREAM pavi);
// In samples; -1 for no stream.
LONG AVIStreamLength(PAVISTREAM pavi);
// The format (a BITMAPINFOHEADER for video) is set once, before the first
// sample.
HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat);
// With lpFormat null only *lpcbFormat is set to the format's size.
HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat);
// Samples are appended in order: lStart is the stream's length, or past it
// (up to 65536 samples), the gap then filled with empty samples.
HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, DWORD dwFlags,
                       LONG* plSampWritten, LONG* plBytesWritten);
// With lpBuffer null only the sizes are told.
HRESULT AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, LONG* plBytes,
                      LONG* plSamples);

// A stream whose samples pass through the codec lpOptions->fccHandler names
// (the match ignores letter case) before they reach psSource.
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource, AVICOMPRESSOPTIONS* lpOptions,
                                LPCLSID pclsidHandler);

// Frames of a video stream as packed DIBs (BITMAPINFOHEADER and its bits,
// 24 bits, rows bottom first, each padded to 4 bytes) from BI_RGB sources of
// 16 (5-5-5), 24 or 32 bits. lpbiWanted null or 24 bits BI_RGB of the
// stream's size; anything else gives no decompressor.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted);
// Null past the stream's end; the DIB lives until the next call or the close.
LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos);
HRESULT AVIStreamGetFrameClose(PGETFRAME pg);

// The fccType video compressor number fccHandler (0, 1, ...) when fccHandler
// is below 256, else the one of that four-character code; FALSE when there is
// none.
BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo);
HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode);
LRESULT ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb);
LRESULT ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2);
LRESULT ICClose(HIC hic);

}  // extern "C"

#endif
