// winprint.h: printers, their settings, the print dialog and printed
// documents (winspool, comdlg32 and the document calls of gdi32), under
// their Win32 names.
//
// Printers are the sections of printers.ini in the Windows folder (the
// format is in docs/platform.md); without the file there are none. A
// printer DC (CreateDC with a printer's name) draws on a page held in
// memory, a 32-bit surface of the paper's size at the printer's resolution.
// Each page ended is written as a 24-bit BMP into the spool folder
// (ZELK_SPOOL, else the temporary folder) and each document ended adds one
// line to the job log there, so tests read what was printed by its pixels.
//
// The records keep their 32-bit Windows layouts: DEVMODEA is 156 bytes,
// PRINTDLGA 66 (packed), DOCINFOA 20, DEVNAMES 8.
#ifndef ZELK_PLATFORM_WINPRINT_H
#define ZELK_PLATFORM_WINPRINT_H

#include <stddef.h>

#include "platform/wingdi.h"

#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124u
#endif
#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801u
#endif

// ---- Printer settings -----------------------------------------------------

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

// dmFields: which fields of a DEVMODEA hold a setting.
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

// Paper sizes (dmPaperSize); lengths and widths are in tenths of a millimetre.
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11

// DocumentProperties modes and answers.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY

typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];  // the printer's name, cut to 31 bytes
  WORD dmSpecVersion;                // DM_SPECVERSION
  WORD dmDriverVersion;
  WORD dmSize;                       // 156
  WORD dmDriverExtra;                // 0: no private bytes follow
  DWORD dmFields;                    // DM_* bits of the fields that hold a setting
  short dmOrientation;               // DMORIENT_*
  short dmPaperSize;                 // DMPAPER_*, 0 when length and width say it
  short dmPaperLength;               // tenths of a millimetre
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;              // dots per inch
  short dmColor;
  short dmDuplex;
  short dmYResolution;               // dots per inch
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEA, *PDEVMODEA, *LPDEVMODEA;
typedef DEVMODEA DEVMODE;
typedef PDEVMODEA LPDEVMODE;

// The wide settings: the same fields with the two names in UTF-16.
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;                       // 220
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;

// A printer's names in one block: offsets from the block's start to the
// driver, device (printer) and output (port) names, each zero-terminated.
typedef struct tagDEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;  // DN_DEFAULTPRN for the default printer
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

// ---- The spooler --------------------------------------------------------

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_NETWORK 0x00000040
#define PRINTER_ENUM_ICON8 0x00800000

#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

typedef struct _PRINTER_INFO_1A {
  DWORD Flags;  // PRINTER_ENUM_ICON8
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
} PRINTER_INFO_1A, *PPRINTER_INFO_1A;

typedef struct _PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODEA pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  LPVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A;

typedef struct _PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4A, *PPRINTER_INFO_4A;

typedef struct _PRINTER_INFO_5A {
  LPSTR pPrinterName;
  LPSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5A, *PPRINTER_INFO_5A;

typedef struct _PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  LPDEVMODEA pDevMode;
  DWORD DesiredAccess;
} PRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

// The wide records: the A layouts with UTF-16 strings and DEVMODEW.
typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W;

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  LPVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W;

typedef struct _PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W;

typedef struct _PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W;

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

// ---- The print dialog ---------------------------------------------------

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000

// CommDlgExtendedError's answers.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_MEMALLOCFAILURE 0x0009
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_PRINTERNOTFOUND 0x100B

#pragma pack(push, 1)
typedef struct tagPDA {
  DWORD lStructSize;  // 66
  HWND hwndOwner;
  HGLOBAL hDevMode;   // a movable block holding a DEVMODEA, or 0
  HGLOBAL hDevNames;  // a movable block holding a DEVNAMES, or 0
  HDC hDC;            // PD_RETURNDC: the printer DC made
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  DWORD lpfnPrintHook;  // hooks and templates are not used: 32-bit fields kept for the layout
  DWORD lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA;
#pragma pack(pop)
typedef PRINTDLGA PRINTDLG;
typedef LPPRINTDLGA LPPRINTDLG;

// The wide dialog: the same layout; hDevMode holds a DEVMODEW and hDevNames
// UTF-16 names (offsets in characters).
#pragma pack(push, 1)
typedef struct tagPDW {
  DWORD lStructSize;  // 66
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  DWORD lpfnPrintHook;
  DWORD lpfnSetupHook;
  LPCWSTR lpPrintTemplateName;
  LPCWSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
} PRINTDLGW, *LPPRINTDLGW;
#pragma pack(pop)

// ---- Documents ----------------------------------------------------------

typedef struct _DOCINFOA {
  int cbSize;            // 20
  LPCSTR lpszDocName;    // written to the job log
  LPCSTR lpszOutput;     // must be 0: printing into a file of the caller's is not offered
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
typedef DOCINFOA DOCINFO;

typedef struct _DOCINFOW {
  int cbSize;  // 20
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

#define SP_ERROR (-1)

// DeviceCapabilities queries.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18

extern "C" {

BOOL EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned);
BOOL OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
BOOL ClosePrinter(HANDLE hPrinter);
BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);
// fMode 0: the size of the settings block. DM_OUT_BUFFER fills pDevModeOutput
// with the printer's settings, changed by the set fields of pDevModeInput
// under DM_IN_BUFFER; DM_IN_PROMPT asks the scripted answers (IDOK without
// one). Answers IDOK, IDCANCEL or a negative number.
LONG DocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
                         PDEVMODEA pDevModeInput, DWORD fMode);

// Without a user: PD_RETURNDEFAULT answers the default printer; otherwise
// the next scripted box answer decides (IDOK chooses the printer of
// hDevNames, else the default; anything else or none cancels).
BOOL PrintDlgA(LPPRINTDLGA pPD);
DWORD CommDlgExtendedError(void);

int StartDocA(HDC hdc, const DOCINFOA* lpdi);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
// A printer DC's page made anew with the settings (the printer's own with
// the fields dmFields names taken from lpdm); not while a page is open
// (ERROR_INVALID_PARAMETER). The DC's state stays. Answers hdc, else 0.
HDC ResetDCA(HDC hdc, const DEVMODEA* lpdm);
// What a printer offers: DC_PAPERS (WORDs), DC_PAPERSIZE (POINTs, tenths of
// a millimetre, portrait), DC_PAPERNAMES (64 characters each),
// DC_ENUMRESOLUTIONS (LONG pairs), DC_BINS and DC_BINNAMES (none);
// DC_FIELDS, DC_SIZE, DC_EXTRA, DC_VERSION, DC_DRIVER, DC_ORIENTATION (90:
// landscape turns the page anticlockwise), DC_DUPLEX (0), DC_COPIES (1),
// DC_MINEXTENT and DC_MAXEXTENT (the smallest and largest paper as a POINTS
// in the answer). -1 for an unknown printer or query.
int DeviceCapabilitiesA(LPCSTR pDevice, LPCSTR pPort, WORD fwCapability, LPSTR pOutput, const DEVMODEA* pDevMode);

// The wide forms: the A calls with names in UTF-16 (turned into the ANSI
// code page on the way in and back), DEVMODEW for DEVMODEA, and the wide
// records, dialog blocks and paper names (64 WCHARs each).
BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned);
BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer);
LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode);
BOOL PrintDlgW(LPPRINTDLGW pPD);
int StartDocW(HDC hdc, const DOCINFOW* lpdi);
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm);
int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode);

}  // extern "C"

inline BOOL PrintDlg(LPPRINTDLGA pPD) { return PrintDlgA(pPD); }
inline int StartDoc(HDC hdc, const DOCINFOA* lpdi) { return StartDocA(hdc, lpdi); }

static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA keeps its Windows size");
static_assert(offsetof(DEVMODEA, dmFields) == 40 && offsetof(DEVMODEA, dmOrientation) == 44 &&
                  offsetof(DEVMODEA, dmPaperSize) == 46 && offsetof(DEVMODEA, dmPaperLength) == 48 &&
                  offsetof(DEVMODEA, dmPaperWidth) == 50 && offsetof(DEVMODEA, dmYResolution) == 64,
              "DEVMODEA keeps its Windows layout");
static_assert(sizeof(PRINTDLGA) == 66, "PRINTDLGA is packed as on 32-bit Windows");
static_assert(sizeof(PRINTDLGW) == 66, "PRINTDLGW is packed as on 32-bit Windows");
static_assert(sizeof(DEVMODEW) == 220 && offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmFields) == 72 &&
                  offsetof(DEVMODEW, dmFormName) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166,
              "DEVMODEW keeps its Windows layout");
static_assert(sizeof(DOCINFOW) == 20, "DOCINFOW keeps its Windows size");
static_assert(sizeof(DOCINFOA) == 20, "DOCINFOA keeps its Windows size");
static_assert(sizeof(DEVNAMES) == 8, "DEVNAMES keeps its Windows size");

#endif
