// windows.h: the Win32-named interface of Zelk's platform layer.
//
// The system was written for 32-bit Windows; on Linux every deliverable
// includes this header instead of the real one and links `zkplatform`, which
// implements the subset of Win32 that the deliverables call on POSIX. Names,
// types, constants and calling semantics are those of Win32; where Linux forces
// a different choice (handles are 32-bit ids, WCHAR is char16_t, paths, the
// "Windows folder"), docs/platform.md says what was chosen and why.
//
// No Windows header was copied: each declaration was written from what the
// callers need. The pieces live in focused headers under platform/. The
// header is for C++ (the Win32 functions have C linkage).
#ifndef ZELK_PLATFORM_WINDOWS_H
#define ZELK_PLATFORM_WINDOWS_H

#include "platform/wintypes.h"
#include "platform/winerror.h"
#include "platform/winmem.h"
#include "platform/winfault.h"
#include "platform/winsync.h"
#include "platform/winmodule.h"
#include "platform/winfile.h"
#include "platform/winprofile.h"
#include "platform/wintext.h"
#include "platform/windebug.h"
#include "platform/wingeom.h"
#include "platform/winregion.h"
#include "platform/messages.h"
#include "platform/winglobal.h"
#include "platform/wingdi.h"
#include "platform/windraw.h"
#include "platform/winuser.h"
#include "platform/winmenu.h"
#include "platform/winres_templates.h"
#include "platform/wingditext.h"
#include "platform/winpaint.h"
#include "platform/winicon.h"
#include "platform/winimagelist.h"
#include "platform/winprint.h"
#include "platform/winmeta.h"
#include "platform/winclip.h"
#include "platform/winformatmsg.h"
#include "platform/zkdcsurface.h"
#include "platform/windlg.h"
#include "platform/wincommdlg.h"
#include "platform/winversion.h"
#include "platform/ctlbutton.h"
#include "platform/ctlstatic.h"
#include "platform/ctlscroll.h"
#include "platform/wingl.h"
#include "platform/ctledit.h"
#include "platform/ctllistbox.h"
#include "platform/ctlcombo.h"
#include "platform/winshell.h"
#include "platform/winacm.h"
#include "platform/windirwatch.h"

#endif
