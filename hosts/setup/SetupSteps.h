// The installer's first stage, `setup`, as steps: where the files go, under
// which names, which libraries must be there, how the second stage is
// started and how the copies are removed again.
//
// `setup` is a small program without the run time: it copies the files of
// the distribution folder it was started from into a temporary folder,
// expanding compressed ones, makes sure the libraries of RequiredLibraries
// load, runs the second stage `install2` from the temporary folder, waits
// for it and deletes what the second stage no longer needs. Paths are held
// in native form; the second stage's command line keeps its fixed texts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zksetup {

// The folder of the program's own path (cut at its last separator, which
// is dropped); empty when the path has none.
std::string SourceFolder(const std::string& ownPath);

// The temporary folder for the value of TEMP: TEMP when it is set and
// names a drive (":" as its second character) or is an absolute Linux
// path, else "C:\"; a separator added when it has none at its end, then
// "_SETUP_". In native form: a relative TEMP gives "/_SETUP_".
std::string TemporaryFolder(const char* temp);

// The patterns of the distribution that are copied, in order.
extern const char* const kCopyPatterns[9];

// The name a distribution file is copied under: the expanded name
// (GetExpandedNameA) when the name's extension starts within its first 9
// characters, else the name unchanged. `sourcePath` is the file itself.
std::string TargetName(const std::string& name, const std::string& sourcePath);

// Copies one file: a source whose name ends with '_' is expanded, any other
// copied in blocks of 65000 bytes; a target ending with ".exe" is made
// executable. False when the copy failed.
bool CopyOneFile(const std::string& source, const std::string& target);

// Whether a compressed file (its name ends with '_') that is to arrive
// under the name stored in it arrives under its own '_' name instead: the
// file stores no name (a compressor that leaves the name byte 0) or is no
// compressed file at all. `target` is its TargetName.
bool LacksStoredName(const std::string& name, const std::string& target);

// Copies the distribution's files into the temporary folder, pattern after
// pattern; a file that cannot be copied is told in the box "Setup Error",
// and the rest of its pattern is passed over. A compressed file that
// LacksStoredName is told in the same box and not copied; the others of
// its pattern still are. False when any file did not arrive.
bool CopyDistribution(const std::string& source, const std::string& temporary);

// A library the second stage needs, the compressed file in the
// distribution that brings it, and the text asking for the disk that has
// that file.
struct RequiredLibrary {
  const char* Library;
  const char* Compressed;
  const char* Prompt;
};
extern const RequiredLibrary kRequiredLibraries[2];

// Tries to load the library until it loads; while it does not, its
// compressed file is expanded from the distribution into the Windows folder
// under the library's module file name (ZkLibraryFileName), and when that
// fails the box "SETUP" asks for the disk. False when the box was
// cancelled.
bool EnsureLibrary(const RequiredLibrary& library, const std::string& source, const std::string& windows,
                   HWND owner);

// The second stage's command line.
std::string StageTwoCommand(const std::string& temporary, const std::string& source);

// The clean-up: a shell script removing the copied libraries, the second
// stage, the ini and data files, every path quoted for the shell.
std::string CleanupScript(const std::string& temporary);

// Writes the clean-up script beside the copies, runs it with /bin/sh
// hidden, waits for it and deletes it.
void RunCleanup(const std::string& temporary);

// The whole run; the answer is the program's exit code: -1 when its own
// path has no folder, 1 when the temporary folder is not the user's own
// (ZkIsPrivateFolder) or the request for a disk was cancelled, and 1 after
// the rest of the run when a file of the distribution did not arrive
// (CopyDistribution), else 0.
int RunSetup(const std::string& ownPath, HINSTANCE instance);

}  // namespace zksetup
