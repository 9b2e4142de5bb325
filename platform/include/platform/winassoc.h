// FindExecutableA: the program that opens a document, from the desktop's
// own association files.
//
// The document's type is the MIME type of the best glob of shared-mime-info
// ("mime/globs2", weight:type:glob, else "mime/globs", type:glob) in the
// data folders ($XDG_DATA_HOME, default ~/.local/share, then
// $XDG_DATA_DIRS, default /usr/local/share:/usr/share): the highest weight,
// then the longest glob; a glob matches the name as written, else without
// regard to case. The type's program is the first desktop file, in
// "mimeapps.list" of $XDG_CONFIG_HOME (~/.config), $XDG_CONFIG_DIRS
// (/etc/xdg) and the data folders' "applications", under
// [Default Applications], then [Added Associations], then the data
// folders' "applications/mimeinfo.cache", that exists in an "applications"
// folder and is not hidden. The answer is the first word of its Exec line,
// found along PATH when it names no folder.
#ifndef ZELK_PLATFORM_WINASSOC_H
#define ZELK_PLATFORM_WINASSOC_H

#include <string>

#include "platform/wintypes.h"

#ifndef SE_ERR_NOASSOC
#define SE_ERR_NOASSOC 31
#endif

extern "C" {

// A value above 32 with the program's path in lpResult (MAX_PATH
// characters); 2 for a document that does not exist (looked up in
// lpDirectory when it names no folder), 31 when no program is associated
// with its type (or the path would not fit).
HINSTANCE FindExecutableA(LPCSTR lpFile, LPCSTR lpDirectory, LPSTR lpResult);

}  // extern "C"

// The MIME type of a file name from the glob files, empty when none
// matches.
std::string ZkMimeTypeOfName(const std::string& name);

#endif
