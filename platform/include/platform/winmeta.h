// winmeta.h: metafiles, pictures kept as the drawing calls that make them.
//
// An enhanced metafile (HENHMETAFILE) is a byte image: a header record
// (EMR_HEADER, " EMF" at byte 40), one record per drawing or state call,
// each a type, a size in bytes (a multiple of 4) and its fields, and EMR_EOF.
// Coordinates are the recording DC's logical units; the header's bounds are
// in its device pixels (inclusive) and its frame in 0.01 mm. A Windows
// metafile (HMETAFILE) is the older 16-bit form: a header of 9 words, records
// of a 32-bit size in words, a function number and 16-bit parameters
// (mostly in reverse order of the call's arguments), and an end record of 3
// words. Both are handles of the layer's table that own a copy of the bytes,
// so a metafile can be played, copied and written out as often as wanted.
//
// Recording: CreateEnhMetaFile and CreateMetaFile give a DC that records
// every call the drawing layer draws; the closing call answers the metafile.
// Players read outside bytes: they check every record against the bytes
// there are, skip records they do not know, and stop at a record of size 0
// or one that runs past the end.
#ifndef ZELK_PLATFORM_WINMETA_H
#define ZELK_PLATFORM_WINMETA_H

#include "platform/messages.h"
#include "platform/wingdi.h"

typedef struct _RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL, *PRECTL, *LPRECTL;
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;
typedef struct tagSIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL, *LPSIZEL;

// ---- Enhanced metafiles --------------------------------------------------------

#define ENHMETA_SIGNATURE 0x464D4520u  // " EMF"
#define ENHMETA_STOCK_OBJECT 0x80000000u

typedef struct tagENHMETAHEADER {
  DWORD iType;           // EMR_HEADER
  DWORD nSize;           // bytes of this record (88, 100 or 108)
  RECTL rclBounds;       // device pixels, inclusive; (0,0,-1,-1) when nothing was drawn
  RECTL rclFrame;        // 0.01 mm
  DWORD dSignature;      // ENHMETA_SIGNATURE
  DWORD nVersion;        // 0x10000
  DWORD nBytes;          // bytes of the whole metafile
  DWORD nRecords;        // records, the header and EMR_EOF included
  WORD nHandles;         // object table slots, slot 0 included
  WORD sReserved;
  DWORD nDescription;    // UTF-16 characters of the description, 0 without one
  DWORD offDescription;  // from the start of the header
  DWORD nPalEntries;     // entries in EMR_EOF
  SIZEL szlDevice;       // the reference device in pixels
  SIZEL szlMillimeters;  // ... and in millimetres
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;  // the reference device in micrometres
} ENHMETAHEADER, *PENHMETAHEADER, *LPENHMETAHEADER;

typedef struct tagENHMETARECORD {
  DWORD iType;
  DWORD nSize;
  DWORD dParm[1];
} ENHMETARECORD, *PENHMETARECORD, *LPENHMETARECORD;

typedef struct tagHANDLETABLE {
  HGDIOBJ objectHandle[1];
} HANDLETABLE, *PHANDLETABLE, *LPHANDLETABLE;

#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_POLYBEZIERTO 5
#define EMR_POLYLINETO 6
#define EMR_POLYPOLYLINE 7
#define EMR_POLYPOLYGON 8
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_SETBRUSHORGEX 13
#define EMR_EOF 14
#define EMR_SETPIXELV 15
#define EMR_SETMAPPERFLAGS 16
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETCOLORADJUSTMENT 23
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_OFFSETCLIPRGN 26
#define EMR_MOVETOEX 27
#define EMR_SETMETARGN 28
#define EMR_EXCLUDECLIPRECT 29
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SCALEVIEWPORTEXTEX 31
#define EMR_SCALEWINDOWEXTEX 32
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SETWORLDTRANSFORM 35
#define EMR_MODIFYWORLDTRANSFORM 36
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ANGLEARC 41
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_ARC 45
#define EMR_CHORD 46
#define EMR_PIE 47
#define EMR_SELECTPALETTE 48
#define EMR_CREATEPALETTE 49
#define EMR_SETPALETTEENTRIES 50
#define EMR_RESIZEPALETTE 51
#define EMR_REALIZEPALETTE 52
#define EMR_EXTFLOODFILL 53
#define EMR_LINETO 54
#define EMR_ARCTO 55
#define EMR_POLYDRAW 56
#define EMR_SETARCDIRECTION 57
#define EMR_SETMITERLIMIT 58
#define EMR_BEGINPATH 59
#define EMR_ENDPATH 60
#define EMR_CLOSEFIGURE 61
#define EMR_FILLPATH 62
#define EMR_STROKEANDFILLPATH 63
#define EMR_STROKEPATH 64
#define EMR_FLATTENPATH 65
#define EMR_WIDENPATH 66
#define EMR_SELECTCLIPPATH 67
#define EMR_ABORTPATH 68
#define EMR_GDICOMMENT 70
#define EMR_FILLRGN 71
#define EMR_FRAMERGN 72
#define EMR_INVERTRGN 73
#define EMR_PAINTRGN 74
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_BITBLT 76
#define EMR_STRETCHBLT 77
#define EMR_MASKBLT 78
#define EMR_PLGBLT 79
#define EMR_SETDIBITSTODEVICE 80
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTA 83
#define EMR_EXTTEXTOUTW 84
#define EMR_POLYBEZIER16 85
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_POLYBEZIERTO16 88
#define EMR_POLYLINETO16 89
#define EMR_POLYPOLYLINE16 90
#define EMR_POLYPOLYGON16 91
#define EMR_POLYDRAW16 92
#define EMR_CREATEMONOBRUSH 93
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTCREATEPEN 95
#define EMR_POLYTEXTOUTA 96
#define EMR_POLYTEXTOUTW 97

// ---- Windows metafiles ---------------------------------------------------------

#pragma pack(push, 2)
// 18 bytes: mtSize and mtMaxRecord sit on 16-bit boundaries.
typedef struct tagMETAHEADER {
  WORD mtType;          // 1 in memory, 2 on disk
  WORD mtHeaderSize;    // 9 (words)
  WORD mtVersion;       // 0x300
  DWORD mtSize;         // words of the whole metafile
  WORD mtNoObjects;     // object table slots the records need
  DWORD mtMaxRecord;    // words of the largest record
  WORD mtNoParameters;  // 0
} METAHEADER, *PMETAHEADER, *LPMETAHEADER;

typedef struct tagMETARECORD {
  DWORD rdSize;  // words, these 3 included
  WORD rdFunction;
  WORD rdParm[1];
} METARECORD, *PMETARECORD, *LPMETARECORD;
#pragma pack(pop)

// What a clipboard or a file hands over with a Windows metafile: the mapping
// mode to play it in and, for MM_ISOTROPIC / MM_ANISOTROPIC, its size in
// 0.01 mm (xExt, yExt).
typedef struct tagMETAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;

#define META_SETBKCOLOR 0x0201
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETRELABS 0x0105
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCHAREXTRA 0x0108
#define META_SETTEXTCOLOR 0x0209
#define META_SETTEXTJUSTIFICATION 0x020A
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_SCALEWINDOWEXT 0x0410
#define META_OFFSETVIEWPORTORG 0x0211
#define META_SCALEVIEWPORTEXT 0x0412
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ARC 0x0817
#define META_ELLIPSE 0x0418
#define META_FLOODFILL 0x0419
#define META_PIE 0x081A
#define META_RECTANGLE 0x041B
#define META_ROUNDRECT 0x061C
#define META_PATBLT 0x061D
#define META_SAVEDC 0x001E
#define META_SETPIXEL 0x041F
#define META_OFFSETCLIPRGN 0x0220
#define META_TEXTOUT 0x0521
#define META_BITBLT 0x0922
#define META_STRETCHBLT 0x0B23
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_ESCAPE 0x0626
#define META_RESTOREDC 0x0127
#define META_FILLREGION 0x0228
#define META_FRAMEREGION 0x0429
#define META_INVERTREGION 0x012A
#define META_PAINTREGION 0x012B
#define META_SELECTCLIPREGION 0x012C
#define META_SELECTOBJECT 0x012D
#define META_SETTEXTALIGN 0x012E
#define META_CHORD 0x0830
#define META_SETMAPPERFLAGS 0x0231
#define META_EXTTEXTOUT 0x0A32
#define META_SETDIBTODEV 0x0D33
#define META_SELECTPALETTE 0x0234
#define META_REALIZEPALETTE 0x0035
#define META_ANIMATEPALETTE 0x0436
#define META_SETPALENTRIES 0x0037
#define META_POLYPOLYGON 0x0538
#define META_RESIZEPALETTE 0x0139
#define META_DIBBITBLT 0x0940
#define META_DIBSTRETCHBLT 0x0B41
#define META_DIBCREATEPATTERNBRUSH 0x0142
#define META_STRETCHDIB 0x0F43
#define META_EXTFLOODFILL 0x0548
#define META_DELETEOBJECT 0x01F0
#define META_CREATEPALETTE 0x00F7
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_CREATEREGION 0x06FF

// The key that opens a placeable metafile file (a 22-byte header before the
// metafile: key, handle, bounds in 16-bit units, units per inch, checksum).
#define ZK_PLACEABLE_KEY 0x9AC6CDD7u

typedef int (*ENHMFENUMPROC)(HDC hdc, HANDLETABLE* lpht, const ENHMETARECORD* lpmr, int nHandles,
                             LPARAM data);
typedef int (*MFENUMPROC)(HDC hdc, HANDLETABLE* lpht, METARECORD* lpMR, int nObj, LPARAM param);

extern "C" {

// Recording. hdcRef (0: the screen) is the reference device; lpRect is the
// picture's frame in 0.01 mm (null: the bounds of what is drawn); lpFilename
// (null: in memory) is written when the metafile is closed; lpDesc is the
// description, two texts each ended by a 0 character.
HDC CreateEnhMetaFileA(HDC hdcRef, LPCSTR lpFilename, const RECT* lpRect, LPCSTR lpDesc);
HDC CreateEnhMetaFileW(HDC hdcRef, LPCWSTR lpFilename, const RECT* lpRect, LPCWSTR lpDesc);
// Ends the recording, deletes the DC and answers the metafile (0 when the
// file cannot be written).
HENHMETAFILE CloseEnhMetaFile(HDC hdc);

// Plays the picture so that its frame fills lpRect (logical units of hdc).
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
BOOL PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE pht, const ENHMETARECORD* pmr, UINT cht);
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param, const RECT* lpRect);
// With a null buffer, the size; else the bytes copied (0 when nBytes is short).
UINT GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, LPBYTE lpData);
// A metafile from bytes; 0 with ERROR_INVALID_DATA when they are not one.
HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader);
UINT GetEnhMetaFileDescriptionA(HENHMETAFILE hemf, UINT cchBuffer, LPSTR lpDescription);
UINT GetEnhMetaFileDescriptionW(HENHMETAFILE hemf, UINT cchBuffer, LPWSTR lpDescription);
// A copy in memory (null name) or in the named file.
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE hEnh, LPCSTR lpFileName);
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hEnh, LPCWSTR lpFileName);
HENHMETAFILE GetEnhMetaFileA(LPCSTR lpName);
HENHMETAFILE GetEnhMetaFileW(LPCWSTR lpName);
BOOL DeleteEnhMetaFile(HENHMETAFILE hmf);

HDC CreateMetaFileA(LPCSTR pszFile);
HDC CreateMetaFileW(LPCWSTR pszFile);
HMETAFILE CloseMetaFile(HDC hdc);
// Plays the records in hdc's current mapping; the objects they make are
// deleted and hdc's state is as it was afterwards.
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);
BOOL EnumMetaFile(HDC hdc, HMETAFILE hmf, MFENUMPROC proc, LPARAM param);
UINT GetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, LPVOID lpData);
HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
// A metafile file, plain or placeable.
HMETAFILE GetMetaFileA(LPCSTR lpName);
HMETAFILE GetMetaFileW(LPCWSTR lpName);
HMETAFILE CopyMetaFileA(HMETAFILE hmf, LPCSTR lpFileName);
BOOL DeleteMetaFile(HMETAFILE hmf);

// An enhanced metafile as Windows metafile bytes: coordinates in the
// reference device's pixels, led by the window origin and extent of the
// frame so that playing in MM_ANISOTROPIC with a viewport extent scales it.
UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT cbData16, LPBYTE pData16, INT iMapMode, HDC hdcRef);
// Windows metafile bytes as an enhanced metafile; lpmfp (may be null) gives
// the mapping mode and size in 0.01 mm.
HENHMETAFILE SetWinMetaFileBits(UINT nSize, const BYTE* lpMeta16Data, HDC hdcRef,
                                const METAFILEPICT* lpMFP);

}  // extern "C"

inline HDC CreateEnhMetaFile(HDC r, LPCSTR f, const RECT* rc, LPCSTR d) {
  return CreateEnhMetaFileA(r, f, rc, d);
}
inline HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE h, LPCSTR f) { return CopyEnhMetaFileA(h, f); }
inline HENHMETAFILE GetEnhMetaFile(LPCSTR f) { return GetEnhMetaFileA(f); }
inline HDC CreateMetaFile(LPCSTR f) { return CreateMetaFileA(f); }
inline HMETAFILE GetMetaFile(LPCSTR f) { return GetMetaFileA(f); }
inline HMETAFILE CopyMetaFile(HMETAFILE h, LPCSTR f) { return CopyMetaFileA(h, f); }

#endif
