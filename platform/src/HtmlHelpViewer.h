// Layer-internal: the argument vector that the HTML Help control starts
// the viewer program with (platform/src/HtmlHelp.cpp), kept apart so that
// what a request becomes can be checked without a display.
//
// The file is passed as one argument, never through a shell; a file name
// that begins with '-' is passed as "./NAME", so that the viewer cannot
// read it as one of its options.
#ifndef ZELK_PLATFORM_SRC_HTMLHELPVIEWER_H
#define ZELK_PLATFORM_SRC_HTMLHELPVIEWER_H

#include <windows.h>

#include <string>
#include <vector>

namespace zk {

// The viewer's words for the native path of a help file, the topic ("" for
// none) and the control's command with its datum.
std::vector<std::string> HelpViewerArguments(const std::string& path, const std::string& topic, UINT command,
                                             DWORD_PTR data);

}  // namespace zk

#endif
