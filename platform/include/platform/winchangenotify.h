// winchangenotify.h: change notifications (FindFirstChangeNotificationA and
// its family) on the directory-change engine of windirwatch.h.
//
// A notification is a manual-reset event that any wait of the layer takes:
// it is set when a change the filter asks for happens below the folder, and
// FindNextChangeNotification resets it and asks again. Changes that happen
// between the signal and the next request are kept by the engine, so the
// next request is signalled at once and none goes unseen. A subtree is
// watched breadth first within a budget of folders (the setting
// "SubtreeWatches" of the section [ChangeNotifications] in the Windows
// folder's zelk.ini, 1024 when it is missing), and only on the folder's own
// file system: a notification on "/" watches the top levels of the root
// file system, not every folder of every disk. Folders beyond the budget
// report nothing.
//
// When the watched folder is deleted or unmounted, the event is set once
// and FindNextChangeNotification then fails with ERROR_FILE_NOT_FOUND.
#ifndef ZELK_PLATFORM_WINCHANGENOTIFY_H
#define ZELK_PLATFORM_WINCHANGENOTIFY_H

#include "platform/wintypes.h"
#include "platform/windirwatch.h"

extern "C" {

// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND for no folder,
// ERROR_INVALID_PARAMETER for a filter of 0, ERROR_NOT_ENOUGH_QUOTA when
// the system gives no watch.
HANDLE FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter);
// TRUE at once while the handle waits for its change still.
BOOL FindNextChangeNotification(HANDLE hChangeHandle);
BOOL FindCloseChangeNotification(HANDLE hChangeHandle);
}

#define FindFirstChangeNotification FindFirstChangeNotificationA

#endif
