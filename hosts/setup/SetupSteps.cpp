// The installer's first stage, step by step (SetupSteps.h).
#include "SetupSteps.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/windir.h"
#include "platform/winfileio.h"
#include "platform/winlz.h"
#include "platform/winprocess.h"

namespace zksetup {
namespace {

// Takes an installation from its source folder to a running second stage. RunSetup sets the order:
// wait window, temporary folder, copies, required libraries, second stage, clean-up.
// CopyDistribution gets a target name for each match from TargetName and hands the pair to
// CopyOneFile, which picks expansion or a plain block copy; EnsureLibrary uses the same
// CopyOneFile to fill the Windows folder. The steps share no variables, only the folder strings
// passed along. A file that fails to copy is remembered for the exit code, while a missing library
// or an unsuitable temporary folder ends the run.
constexpr DWORD kCopyBlock = 65000;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether the file is copied under the name stored in it: its extension
// starts within its first nine characters.
bool AsksForStoredName(const std::string& name) {
  // The last dot counts, from index 0: "install2.ex_" has it at 8 and asks for the stored name,
  // "readme123.dl_" has it at 9 and keeps its own.
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot < 9;
}

// Only the letters of `text` are lowered, so `ending` must be given in lower case; "SETUP.EXE"
// matches ".exe".
bool EndsWithNoCase(const std::string& text, const char* ending) {
  const std::string tail = ending;
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = text[text.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

std::string LastPart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool ExpandFile(const std::string& source, const std::string& target) {
  OFSTRUCT in, out;
  const INT from = LZOpenFileA(source.c_str(), &in, OF_READ);
  if (from < 0) return false;
  const INT to = LZOpenFileA(target.c_str(), &out, OF_CREATE);
  if (to < 0) {
    LZClose(from);
    return false;
  }
  // LZCopy answers the number of bytes written or a negative error, so an empty file with answer 0
  // still counts as copied.
  const LONG copied = LZCopy(from, to);
  LZClose(from);
  LZClose(to);
  return copied >= 0;
}

bool CopyBlocks(const std::string& source, const std::string& target) {
  HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
  if (in == INVALID_HANDLE_VALUE) return false;
  HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return false;
  }
  std::vector<char> block(kCopyBlock);
  bool sound = true;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, block.data(), kCopyBlock, &got, nullptr)) {
      sound = false;
      break;
    }
    // A successful read of no bytes is the end of the file: 150000 bytes come as 65000, 65000,
    // 20000 and then 0.
    if (got == 0) break;
    if (!WriteFile(out, block.data(), got, &put, nullptr) || put != got) {
      sound = false;
      break;
    }
  }
  CloseHandle(in);
  // A write error may show up only when the target is closed, so that answer counts too.
  if (!CloseHandle(out)) sound = false;
  return sound;
}

// A text that the shell reads as exactly these characters.
std::string ShellQuoted(const std::string& text) {
  // Between single quotes the shell interprets nothing, so only a quote itself needs care: close,
  // escaped quote, reopen. The text it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

INT_PTR CALLBACK WaitDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Starts the program and waits for it; a program that cannot be started is
// passed over.
void RunAndWait(const char* application, const std::string& commandLine, WORD show, const char* folder) {
  // CreateProcessA may write into its command line, so it gets a copy of its own.
  std::string line = commandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(application, &line[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                      nullptr, folder, &startup, &started))
    return;
  WaitForSingleObject(started.hProcess, INFINITE);
  CloseHandle(started.hProcess);
}

}  // namespace

// Order matters when two files end up with one name: a plain "a.dll" comes after the expanded
// "a.dl_" and replaces it.
const char* const kCopyPatterns[9] = {"*.ex_", "setup.exe", "*.da_", "*.dl_", "*.in_",
                                      "*.dll", "*.inf",     "*.ini", "*.dat"};

const RequiredLibrary kRequiredLibraries[2] = {
    {"mfc42.dll", "mfc42.dl_", "Insert Disk with Mfc42.dl_ or Disk Labeled 'Microsoft Redistribution'"},
    {"Msvcrt.dll", "Msvcrt.dl_", "Insert Disk with Msvcrt.dl_ or Disk Labeled 'Microsoft Redistribution'"},
};

std::string SourceFolder(const std::string& ownPath) {
  const size_t cut = ownPath.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : ownPath.substr(0, cut);
}

std::string TemporaryFolder(const char* temp) {
  std::string folder = "C:\\";
  // The test of temp[1] needs the check for an empty text before it; with one character it reads
  // the terminator. "D:" passes and becomes "D:\_SETUP_", while "tmp" falls back to "C:\".
  if (temp && *temp && (temp[0] == '/' || temp[1] == ':')) folder = temp;
  if (!IsSeparator(folder.back())) folder += '\\';
  folder += "_SETUP_";
  return ZkNativePath(folder.c_str());
}

std::string TargetName(const std::string& name, const std::string& sourcePath) {
  if (!AsksForStoredName(name)) return name;
  std::string expanded(sourcePath.size() + 1, '\0');
  if (GetExpandedNameA(sourcePath.c_str(), &expanded[0]) < 0) return name;
  // The buffer is longer than the name in it; going through c_str() cuts it at the terminator, so
  // that no zero bytes end up in the file name.
  return LastPart(expanded.c_str());
}

bool CopyOneFile(const std::string& source, const std::string& target) {
  const bool copied = !source.empty() && source.back() == '_' ? ExpandFile(source, target) : CopyBlocks(source, target);
  // The target's name decides, not the source's: "install2.ex_" is a program only once it is
  // "install2.exe". Failing to mark it executable fails the copy.
  if (copied && EndsWithNoCase(target, ".exe")) return ZkMakeExecutable(target.c_str()) != FALSE;
  return copied;
}

bool LacksStoredName(const std::string& name, const std::string& target) {
  // "data.da_" that arrives as "data.dat" is fine, as "data.da_" it lacks its name. A long name
  // such as "longlibrary.dl_" never asked for a stored name and passes.
  return !name.empty() && name.back() == '_' && AsksForStoredName(name) && !target.empty() && target.back() == '_';
}

bool CopyDistribution(const std::string& source, const std::string& temporary) {
  bool complete = true;
  for (const char* pattern : kCopyPatterns) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((source + "/" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::string from = source + "/" + found.cFileName;
      const std::string name = TargetName(found.cFileName, from);
      char text[2 * MAX_PATH + 96];
      if (LacksStoredName(found.cFileName, name)) {
        // Under its '_' name the second stage would never find it: each
        // such file is told, and none of them is copied.
        snprintf(text, sizeof text, "Can't expand file %s in %s directory: the file stores no name",
                 found.cFileName, temporary.c_str());
        MessageBoxA(0, text, "Setup Error", MB_ICONERROR);
        complete = false;
        continue;
      }
      const std::string to = temporary + "/" + name;
      // When setup is started from the temporary folder itself, source and target are one file,
      // and CREATE_ALWAYS would empty it.
      if (from == to) continue;
      if (!CopyOneFile(from, to)) {
        snprintf(text, sizeof text, "Can't copy file %s in %s directory", found.cFileName, temporary.c_str());
        MessageBoxA(0, text, "Setup Error", MB_ICONERROR);
        complete = false;
        // Leaves only the inner loop, so the search is still closed and the next pattern still
        // gets its turn.
        break;
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return complete;
}

bool EnsureLibrary(const RequiredLibrary& library, const std::string& source, const std::string& windows,
                   HWND owner) {
  char target[MAX_PATH];
  if (!ZkLibraryFileName((windows + "/" + library.Library).c_str(), target, sizeof target)) return false;
  for (;;) {
    // The load is only a test and is undone by FreeLibrary. A library the loader finds anywhere on
    // its search path is enough, and then nothing is copied.
    HMODULE loaded = LoadLibraryA(library.Library);
    // A copy that arrived but still does not load asks for the disk too,
    // instead of copying the same file again without end.
    if (!loaded && CopyOneFile(source + "/" + library.Compressed, target)) loaded = LoadLibraryA(library.Library);
    if (loaded) {
      FreeLibrary(loaded);
      return true;
    }
    if (MessageBoxA(owner, library.Prompt, "SETUP", MB_ICONEXCLAMATION | MB_OKCANCEL) == IDCANCEL) return false;
  }
}

std::string StageTwoCommand(const std::string& temporary, const std::string& source) {
  return temporary + "\\install2.exe stage2 /stack /debug /l" + temporary + "\\install2.log " + source;
}

std::string CleanupScript(const std::string& temporary) {
  const std::string folder = ShellQuoted(temporary);
  std::string script = "#!/bin/sh\n";
  // The pattern stands outside the quoted folder, so the shell still expands it; "--" keeps a path
  // from being read as an option.
  for (const char* copied : {"*.dll", "install2.exe", "*.ini", "*.dat"})
    script += std::string("rm -f -- ") + folder + "/" + copied + "\n";
  return script;
}

void RunCleanup(const std::string& temporary) {
  const std::string script = temporary + "/setup.bat";
  FILE* file = ZkFopen(script.c_str(), "wb");
  if (!file) return;
  const std::string text = CleanupScript(temporary);
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the test so that the file is closed in either case and its last buffered
  // bytes are checked; a script cut short is not run, only deleted.
  if (fclose(file) == 0 && written) RunAndWait("/bin/sh", "/bin/sh setup.bat", SW_HIDE, temporary.c_str());
  DeleteFileA(script.c_str());
}

int RunSetup(const std::string& ownPath, HINSTANCE instance) {
  HWND wait = CreateDialogParamA(instance, "WAIT", 0, WaitDialogProc, 0);
  // Tested on the path itself, because SourceFolder also answers an empty text for a program
  // directly under the root, such as "/setup".
  if (ownPath.find_first_of("\\/") == std::string::npos) {
    if (wait) DestroyWindow(wait);
    return -1;
  }
  const std::string source = SourceFolder(ownPath);
  const std::string temporary = TemporaryFolder(getenv("TEMP"));
  // The answer is ignored since the folder may be left from an earlier run; the check that follows
  // decides whether it can be used.
  CreateDirectoryA(temporary.c_str(), nullptr);
  // The folder's name is fixed: one that another user made first could
  // swap the second stage before it runs.
  if (!ZkIsPrivateFolder(temporary.c_str())) {
    const std::string text = "Can't use the " + temporary + " directory";
    MessageBoxA(0, text.c_str(), "Setup Error", MB_ICONERROR);
    if (wait) DestroyWindow(wait);
    return 1;
  }
  const bool complete = CopyDistribution(source, temporary);

  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, sizeof windows);
  for (const RequiredLibrary& library : kRequiredLibraries) {
    if (!EnsureLibrary(library, source, windows, wait)) {
      if (wait) DestroyWindow(wait);
      return 1;
    }
  }
  if (wait) DestroyWindow(wait);

  const std::string application = temporary + "\\install2.exe";
  RunAndWait(application.c_str(), StageTwoCommand(temporary, source), SW_SHOW, nullptr);
  RunCleanup(temporary);
  PostQuitMessage(0);
  return complete ? 0 : 1;
}

}  // namespace zksetup
