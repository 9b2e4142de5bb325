// SysServices: the run time's file and process services that the core and
// the built-in classes share: file-name conversion, file copies, starting
// programs, and the account services that stand behind starting a program
// as another user (credential checks through the system's authentication
// service, and the change of user and groups in the new process).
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

#include "CommandWords.h"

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

// The words of a command line are those of SplitCommandLine (CommandWords.h),
// the rule the hosts read their own lines by.

// Starts the command line as a new process. `environment` is a block of
// "name=value" texts, each ended by a zero byte, closed by an empty one;
// null hands on the run time's own environment. With `wait`, the answer is
// the program's exit code (128 plus the signal number when a signal ended
// it), else the process ID, which is also the answer when the wait itself
// failed. A program that cannot be started is error 62 naming the command
// line, and the answer 0. The global lock is given up while the program is
// waited for; between 100 ms steps the calling processor's idle step runs
// when its idle flag is set. The integer after the block is not used.
//
// A program has no window of its own to show here, so `hidden` means that
// nothing of it is seen: its standard input, output and error are the null
// device instead of the run time's own. A priority class among the
// creation flags gives the program a nice value (see ProgramNiceValue);
// the other flags have no counterpart. `waitForInputIdle`, when the start
// does not wait for the end, waits until the program first waits for
// something (its state is sleeping), ends, or 100 s have passed.
int32_t ExecProcess(const char* commandLine, int wait, int hidden, const char* environment, int32_t unused,
                    uint32_t creationFlags, int waitForInputIdle);

// The nice value that a priority class among the creation flags stands
// for: idle 19, high -10, real time -20. 1 with `nice` set for those; 0
// for the normal class and flags without a class, whose program keeps the
// run time's own priority. A priority the process may not raise to leaves
// the program at the run time's priority.
int ProgramNiceValue(uint32_t creationFlags, int& nice);

// Starts the command line as another account, without waiting, and
// answers its process ID. Without a user name it is ExecProcess without
// waiting. A user name "domain\user" logs on to that domain whatever
// `domain` says; this system knows the accounts of its own machine only,
// so a domain other than "", "." or the machine's host name fails the
// logon. The process must be allowed to change its user and groups (the
// capabilities CAP_SETUID and CAP_SETGID, which root holds): else warning
// 81 "LogonUser: Error #1314", error 86 and the answer 5. The password is
// checked by the logon service (CheckAccountLogon); a failed logon answers
// 5. The program then runs with the account's user, group and
// supplementary groups, the hidden flag, priority and ready-for-input wait
// of ExecProcess, and, when no block is given, the run time's environment
// with USERNAME and USERDOMAIN (the host name when no domain was given)
// added where absent. A program that cannot be started is warning 81
// "CreateProcessAsUser: Error #%d", error 62 naming the command line, and
// the answer 0. The password is never written anywhere, and the copies
// made for the logon service are wiped.
int32_t ExecProcessAsUser(const char* commandLine, int hidden, const char* user, const char* domain,
                          const char* password, const char* environment, int32_t passOn,
                          uint32_t creationFlags, int waitForInputIdle);

// Checks an account's credentials through the system's authentication
// service (the service "zelk", which is the system's default rules unless
// an administrator gives it rules of its own): the password check and the
// account's validity. 1 when both succeed. Else warning 81 "LogonUser:
// Error #%d" with the Windows number of the failure (1326 for a wrong
// password or an unknown user alike, 1330 for an expired password, 1793
// for an expired account, 1327 for an account not allowed now, 1355 for a
// domain this machine does not know), error 87 naming the account, and 0.
// The global lock is given up while the service works (a failed check
// takes seconds, as the service delays it).
int CheckAccountLogon(const char* user, const char* domain, const char* password);

// The logon check behind CheckAccountLogon, for callers that report in
// their own way (the broker asks it with its own service name and decides
// on its access list when it fails): the same questions to the
// authentication service named `service`, with the global lock given up
// meanwhile. Reports nothing. 0 when the account is accepted, else the
// Windows number of the failure as CheckAccountLogon's warning gives it;
// 1314 when the service may not read the account's data, and 1311 for a
// service name other than letters, digits, '.', '_' and '-' (not starting
// with a dot).
int AskLogonService(const char* service, const char* user, const char* domain, const char* password);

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
