// Help windows: WinHelpA and what a program exchanges with an HTML Help
// control.
//
// Old-style help files have no viewer here. WinHelpA answers FALSE (with
// ERROR_NOT_SUPPORTED) unless a hook is installed: a test, or a host with a
// viewer of its own, sees every request through it and gives the answer.
// The HTML Help control is a library a program loads itself; where none is
// installed, the layer's HtmlHelpA stands for it and shows compiled help
// files in the desktop's viewer program (platform/src/HtmlHelp.cpp). The
// commands and the published search record of 32 bytes are declared here.
#ifndef ZELK_PLATFORM_WINHELP_H
#define ZELK_PLATFORM_WINHELP_H

#include "platform/messages.h"
#include "platform/wintypes.h"

// Commands of WinHelpA.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105

// Commands of the HTML Help control's HtmlHelpA.
#define HH_DISPLAY_TOPIC 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_CLOSE_ALL 0x0012

typedef struct tagHH_FTS_QUERY {
  int cbStruct;
  BOOL fUniCodeStrings;
  LPCSTR pszSearchQuery;
  LONG iProximity;
  BOOL fStemmedSearch;
  BOOL fTitleOnly;
  BOOL fExecute;
  LPCSTR pszWindow;
} HH_FTS_QUERY;

#ifdef __cplusplus
static_assert(sizeof(HH_FTS_QUERY) == 32, "the search query is 32 bytes");
#endif

// The control's entry point, its ordinal 14.
typedef HWND(WINAPI* HTMLHELPA_FN)(HWND, LPCSTR, UINT, DWORD_PTR);

#ifdef __cplusplus
extern "C" {
#endif

BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

// The layer's HTML Help control: "FILE" or "FILE::TOPIC" shown in the
// viewer program; answers a handle standing for the viewer, or 0.
HWND HtmlHelpA(HWND hwndCaller, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData);

// Installs the hook WinHelpA hands every request to (null removes it).
// Answers the hook it replaces.
typedef BOOL (*ZkWinHelpHook)(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
ZkWinHelpHook ZkSetWinHelpHook(ZkWinHelpHook hook);

#ifdef __cplusplus
}
#endif

#endif
