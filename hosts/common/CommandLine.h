// CommandLine: how a host program reads its command line.
//
// The line is cut into words by the run time's SplitCommandWords (blanks and
// tabs separate, a word opened by a double quote runs on to the word that
// closes it), and each word is tested against the switches in a fixed order
// (as CommandSwitches.h tells switches from words: '/' or '-' before the
// name, and "--" ending the switches); a word that is no switch goes to the
// script constant `CmdLine`, and so does every word after "--". The parsing is
// kept apart from applying the switches, so that the exact reading of a line
// can be checked without a run time.
//
// Path helpers below treat both `\` and `/` as separators: the hosts get
// native Linux paths from the system and Windows-style paths from scripts
// and project files.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "CommandWords.h"

namespace zkhost {

// Which host reads the line: the packaged host takes `/p` without quote
// handling and does not know `/TRACELOADTIME`.
enum class HostKind { Main, Packaged };

// The switches and words of one command line.
struct HostCommandLine {
  bool Batch = false;          // /BATCH
  bool Debug = false;          // /DEBUG
  bool Stop = false;           // /STOP
  bool Hide = false;           // /HIDE
  bool Stack = false;          // /STACK: LogStackOnError
  bool NoSilent = false;       // /NOSILENT
  bool TraceLoadTime = false;  // /TRACELOADTIME (main host only)
  bool HasProject = false;     // a /p word was seen
  std::string ProjectPath;     // its value, possibly empty
  bool HasLog = false;         // a /l word was seen
  std::string LogName;         // its value; empty for "/l" alone
  bool HasLocale = false;      // a /t word was seen
  std::string Locale;          // its value, unchanged
  std::vector<std::string> Words;  // the words that are no switch, in order
};

// Longest values the hosts keep (the rest is cut): project path, log file
// name and locale code.
enum : size_t { kMaxProjectPath = 261, kMaxLogName = 259, kMaxLocale = 79 };

HostCommandLine ParseCommandLine(const std::string& line, HostKind kind);

// The log file name that "/l" alone stands for: the executable's name part,
// cut at its last '.', followed by ".log"; empty when the path has no name.
std::string DefaultLogName(const std::string& exePath);

// Where a log file name lies. A name with a drive ("D:...") or a native
// absolute path ("/...") is kept; any other goes into the folder of the
// base path (project file, else executable), a leading '\' dropped; a base
// without folder keeps the name unchanged. The answer is the native path
// (the LogFile that scripts see).
std::string ResolveLogPath(const std::string& name, const std::string& basePath);

// The folder part of a path, its last separator included; empty when there
// is none.
std::string FolderOf(const std::string& path);

}  // namespace zkhost
