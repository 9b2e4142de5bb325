// windlg.h: dialogs, the dialog manager's keyboard interface and
// accelerators.
//
// A dialog is a window of the dialog class "#32770" (or of a class of the
// program whose procedure calls DefDlgProc and whose windows have
// DLGWINDOWEXTRA extra bytes), made from a template (platform/
// winres_templates.h) in memory or in a module's resources. Its extra bytes
// hold, as on Windows, the message result at DWLP_MSGRESULT, the dialog
// procedure at DWLP_DLGPROC and the program's value at DWLP_USER; the rest
// of the manager's state (font, default button, end flag and result, the
// control that had the focus) is kept beside the window by the layer.
//
// Dialog units are fixed: the layer has one font, whose average character
// is 6 x 13 pixels, so a horizontal unit is 6/4 and a vertical unit 13/8 of
// a pixel, rounded by MulDiv, whatever face and size a template names.
//
// Controls are found through the tab and group order: the dialog's children
// in z-order (the order of the template), descending into every child with
// WS_EX_CONTROLPARENT as if its children were the dialog's own.
#ifndef ZELK_PLATFORM_WINDLG_H
#define ZELK_PLATFORM_WINDLG_H

#include "platform/winmenu.h"
#include "platform/winres_templates.h"
#include "platform/winuser.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The extra bytes every dialog window has, and the places inside them.
#define DLGWINDOWEXTRA 30
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 4
#define DWLP_USER 8
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// The high word of DM_GETDEFID's answer when there is a default button.
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// The button messages the dialog calls send (the buttons themselves come
// with the standard controls).
#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BN_CLICKED 0
#endif

extern "C" {

// Creation. A dialog is made hidden; its items are created in template
// order, each sent WM_SETFONT when the template names a font (the dialog
// first), then the dialog procedure gets WM_INITDIALOG with the first tab
// stop in wParam and the caller's value in lParam; a nonzero answer puts
// the focus on that tab stop. A template style with WS_VISIBLE shows the
// dialog last. An item that cannot be created fails the dialog (0), unless
// the template has DS_NOFAILCREATE.
HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
// Modal dialogs: the owner's top-level window is disabled while the dialog
// runs its own message loop, which sends the owner WM_ENTERIDLE each time
// the queue runs dry (unless DS_NOIDLEMSG) and ends with EndDialog or the
// dialog's destruction; the owner is enabled again before the dialog is
// destroyed. The answer is EndDialog's result (0 when the dialog was
// destroyed without one), -1 when the dialog could not be made. A WM_QUIT
// met in the loop ends it and is posted again.
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
// Ends a modal dialog (its loop returns nResult) or hides a modeless one.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

// The dialog class's procedure: the dialog procedure first, then the
// manager's own handling (fonts, default button, focus, WM_CLOSE as
// IDCANCEL, WM_NEXTDLGCTL), then DefWindowProc.
LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// Dialog units: MulDiv by 6/4 across and 13/8 down.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
LONG GetDialogBaseUnits(void);

// Items.
UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
// The item's text as a number: optional blanks, a '-' when bSigned, digits
// and nothing else; *lpTranslated FALSE (answer 0) for anything else or a
// number out of range.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// Tab and group order: the next (or previous) visible, enabled control
// with WS_TABSTOP after hCtl, wrapping; within the WS_GROUP group of hCtl
// for the group call. hCtl 0 starts before the first (after the last).
// hCtl itself when there is no other.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// The dialog manager's keys for a message of the dialog's windows: Tab and
// Shift+Tab, the arrows in a group, Enter (the default button, else IDOK),
// Esc (IDCANCEL) and mnemonics (Alt+letter, or the letter alone where the
// focus wants no characters), each unless WM_GETDLGCODE asks for the key.
// TRUE when the message was the dialog's (and was handled).
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg);

// A WM_KEYDOWN or WM_SYSKEYDOWN (WM_CHAR for character keys) that matches
// an entry of the table becomes WM_COMMAND (high word 1) or, for a command
// of the window's system menu, WM_SYSCOMMAND, sent to hWnd; an entry whose
// command is a greyed item of the window's menu is eaten without a
// command. TRUE when an entry matched.
int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

}  // extern "C"

#endif
