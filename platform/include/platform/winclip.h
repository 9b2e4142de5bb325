// winclip.h: the clipboard, one for the process, holding data by format.
//
// Data goes in as the handle of a global block (text, DIBs, metafile
// pictures, registered formats) or of a drawing object (CF_BITMAP,
// CF_PALETTE, CF_ENHMETAFILE); from SetClipboardData on the clipboard owns
// it and frees it when it is emptied or the format is set again. The text
// forms (CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT), the bitmap forms (CF_DIB,
// CF_BITMAP with CF_PALETTE) and the picture forms (CF_METAFILEPICT,
// CF_ENHMETAFILE) are made from each other when asked for; what is made
// stays on the clipboard beside what was put there. Registered formats are
// numbered from 0xC000, one number per name whatever its case.
#ifndef ZELK_PLATFORM_WINCLIP_H
#define ZELK_PLATFORM_WINCLIP_H

#include "platform/messages.h"
#include "platform/winglobal.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418u
#endif

extern "C" {

// Opens the clipboard for the calling thread (hWndNewOwner may be 0);
// FALSE with ERROR_ACCESS_DENIED while another thread has it open.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard(void);
// Frees everything on it; the window that opened it becomes its owner.
BOOL EmptyClipboard(void);
// The clipboard must be open. Answers hMem, or 0 on failure.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The clipboard must be open; the handle stays the clipboard's.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
// The format after `format` (0: the first); 0 after the last.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats(void);
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);
HWND GetClipboardOwner(void);
HWND GetOpenClipboardWindow(void);

}  // extern "C"

inline UINT RegisterClipboardFormat(LPCSTR name) { return RegisterClipboardFormatA(name); }
inline int GetClipboardFormatName(UINT f, LPSTR name, int n) { return GetClipboardFormatNameA(f, name, n); }

#endif
