// ctledit.h: the edit control, window class "Edit".
//
// An edit keeps its text in Windows-1252 (the layer's ANSI page) with
// CR LF as the only line break; a lone CR or LF is an ordinary character.
// A multi-line edit without ES_AUTOHSCROLL and WS_HSCROLL wraps its
// paragraphs at blanks to the width of its formatting rectangle, so its
// lines (EM_GETLINECOUNT, EM_LINEINDEX, EM_GETLINE) are the lines shown.
// Positions are character indexes into the text.
//
// One step of undo is kept: the text and selection before the last change
// (a run of typed characters counts as one change); undoing twice redoes.
// Every change of the text (typing, editing keys, EM_REPLACESEL, the
// clipboard messages, undo and WM_SETTEXT) sends the parent EN_UPDATE and
// then EN_CHANGE as WM_COMMAND; typing beyond the limit sends EN_MAXTEXT.
#ifndef ZELK_PLATFORM_CTLEDIT_H
#define ZELK_PLATFORM_CTLEDIT_H

#include "platform/winuser.h"

// Styles.
#ifndef ES_LEFT
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_OEMCONVERT 0x0400u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u
#endif

// The clipboard and undo messages every text control answers.
#ifndef WM_CUT
#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define WM_UNDO 0x0304u
#endif

// Messages.
#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_GETRECT 0x00B2u
#define EM_SETRECT 0x00B3u
#define EM_SETRECTNP 0x00B4u
#define EM_SCROLL 0x00B5u
#define EM_LINESCROLL 0x00B6u
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
#define EM_LINEINDEX 0x00BBu
#define EM_LINELENGTH 0x00C1u
#define EM_REPLACESEL 0x00C2u
#define EM_GETLINE 0x00C4u
#define EM_LIMITTEXT 0x00C5u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6u
#define EM_UNDO 0x00C7u
#define EM_FMTLINES 0x00C8u
#define EM_LINEFROMCHAR 0x00C9u
#define EM_SETTABSTOPS 0x00CBu
#define EM_SETPASSWORDCHAR 0x00CCu
#define EM_EMPTYUNDOBUFFER 0x00CDu
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_SETREADONLY 0x00CFu
#define EM_SETWORDBREAKPROC 0x00D0u
#define EM_GETWORDBREAKPROC 0x00D1u
#define EM_GETPASSWORDCHAR 0x00D2u
#define EM_SETMARGINS 0x00D3u
#define EM_GETMARGINS 0x00D4u
#define EM_GETLIMITTEXT 0x00D5u
#define EM_POSFROMCHAR 0x00D6u
#define EM_CHARFROMPOS 0x00D7u

// EM_SETMARGINS flags.
#define EC_LEFTMARGIN 0x0001u
#define EC_RIGHTMARGIN 0x0002u

// Notifications (the high word of WM_COMMAND's wParam).
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// Word-break procedure requests (EM_SETWORDBREAKPROC).
#define WB_LEFT 0
#define WB_RIGHT 1
#define WB_ISDELIMITER 2
typedef int(CALLBACK* EDITWORDBREAKPROCA)(LPSTR lpch, int ichCurrent, int cch, int code);

// The limit a new edit has, and the one EM_LIMITTEXT 0 sets.
#define ZK_EDIT_DEFAULT_LIMIT 30000
#define ZK_EDIT_NO_LIMIT 0x7FFFFFFE

#endif
