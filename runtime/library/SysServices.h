// SysServices: the run time's file and process services that the core and
// the built-in classes share: file-name conversion, file copies, starting
// programs, and the account services that stand behind starting a program
// as another user.
//
// They act on the calling thread's processor (the registry's GetOwner):
// errors are recorded there, and the waits give up its hold of the global
// lock so that other script threads run while a copy or a child program
// takes its time. Programs are started from an argument vector, never
// through a shell, so no character of a command line is ever interpreted
// by one.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

class Variable;

// Characters a converted file name may have.
constexpr int kFileNameLimit = 260;

// Writes the file name that the value holds into `out`, which has room for
// kFileNameLimit + 1 bytes: the text of a String, or the UTF-16 text of a
// WString converted to ANSI; any other value gives the empty text. Every
// forward slash becomes a backslash. A name longer than kFileNameLimit
// would name another file once cut, so it is refused: `out` gets the empty
// text and the answer is 0. 1 otherwise. Reports nothing itself.
int ConvertFileName(char* out, const Variable& name);
// The same for a name given as text (null gives the empty text).
int ConvertFileName(char* out, const char* name);
// The wide form: `out` has room for kFileNameLimit + 1 UTF-16 units and
// gets the name as UTF-16: a String's text widened from the ANSI code page,
// a WString's own units. The same rules: the text ends at its first zero,
// every forward slash becomes a backslash, and a name longer than
// kFileNameLimit units is refused (the empty text and 0).
int ConvertFileName(char16_t* out, const Variable& name);

// Copies the source file to the target byte for byte and gives the target
// the source's modification time. The copy is written beside the target
// and renamed over it only once it is complete, so that a failed copy
// leaves the target as it was and a process that maps the old file keeps
// its image. The global lock is given up while the bytes move.
// 1 when the copy is complete; 0 after error 65 (a name that cannot be
// opened, or that is too long), 54 (the source could not be read) or 55
// (the target could not be written), each naming that file.
int CopyFileContents(Variable& target, Variable& source);

// The words of a command line: blanks and tabs separate, double quotes
// group (the quotes themselves are dropped), and a backslash before a
// double quote makes it an ordinary character.
std::vector<std::string> SplitCommandLine(const char* line);

// Starts the command line as a new process. `environment` is a block of
// "name=value" texts, each ended by a zero byte, closed by an empty one;
// null hands on the run time's own environment. With `wait`, the answer is
// the program's exit code (128 plus the signal number when a signal ended
// it), else the process ID, which is also the answer when the wait itself
// failed. A program that cannot be started is error 62 naming the command
// line, and the answer 0. The global lock is given up while the program is
// waited for; between 100 ms steps the calling processor's idle step runs
// when its idle flag is set. The hidden flag, the unused integer, the
// creation flags and the ready-for-input wait have no counterpart here.
int32_t ExecProcess(const char* commandLine, int wait, int hidden, const char* environment, int32_t unused,
                    uint32_t creationFlags, int waitForInputIdle);

// Starts the command line as another account. Without a user name it is
// ExecProcess without waiting. A user name "domain\user" logs on to that
// domain whatever `domain` says. This system has no logon of one process
// as another account, so the logon fails as the Windows service does when
// it is not offered: warning 81 "LogonUser: Error #120", error 87 naming
// the account, and the answer 5. The password is never written anywhere.
int32_t ExecProcessAsUser(const char* commandLine, int hidden, const char* user, const char* domain,
                          const char* password, const char* environment, int32_t passOn,
                          uint32_t creationFlags, int waitForInputIdle);

// Checks an account's credentials by an interactive logon: 1 when the
// logon succeeds. It fails here as ExecProcessAsUser's logon does (warning
// 81, error 87 naming the account) and answers 0.
int CheckAccountLogon(const char* user, const char* domain, const char* password);

// The run time's environment as a Vector of {name, value} pairs of
// Strings, in the order the process holds it. An entry is split at its
// first "=" that is not its first character.
void GetProcessEnvironment(Variable& list);

// Merges a script's environment list into the process environment (names
// compared without regard to case; a matching pair's value is moved out of
// the script's pair), sorts the pairs in ascending value order and writes
// them as an environment block (see ExecProcess). Elements that are not
// pairs of texts are left out.
std::string BuildEnvironmentBlock(Variable& scriptList);

// Ends the process with that ID at once: 1 when it was told to end; 0
// when no process has that ID, this process may not end it, or the ID is
// no single process (0 and negative numbers name process groups).
int TerminateProcessByID(int32_t processID);

// The name of the account the process runs as; "everyone" when it cannot
// be told.
std::string CurrentUserName();
