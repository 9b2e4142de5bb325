// The broker's log: where it lies and the texts of its lines.
//
// The log is "zkbrok.log" in the folder that the key ZelkDat of the section
// [ZelkInterp] of zelk.ini names (a separator is added when the folder
// lacks one), else the program's own path with its extension replaced by
// ".log". The program's own lines (start, signals, shutdown) are appended
// to the file directly; the connections' lines go through their
// processor's data output, which the script constant LogFile points at the
// same file. Lines end with CR LF, as the log has always been read.
#pragma once

#include <stdint.h>
#include <time.h>

#include <string>

namespace zkbrok {

// The log path for the ini value and the program path; at most 260
// characters (a longer folder leaves the program's own ".log").
std::string LogPath(const std::string& dataFolder, const std::string& programPath);
// The same with ZelkDat read from zelk.ini.
std::string LogPathFromIni(const std::string& programPath);

std::string StartLine(time_t when);
std::string ShutdownLine(time_t when);
std::string SignalLine(int number);
std::string ServerOpenLine(int32_t connection, time_t when, uint32_t callerAddress);
std::string ClientOpenLine(int32_t connection, time_t when);
std::string CloseLine(int32_t connection, time_t when);
// A caller from another machine accepted and closed at once, and why.
std::string RefusedLine(time_t when, uint32_t callerAddress, const char* reason);
// The callers closed at one turn of the timer for sending no log-in in time.
std::string SilentClosedLine(int32_t count, time_t when);

// Appends the text to the file; false when it does not open. Safe to call
// from a signal handler (open, write and close only).
bool AppendToLog(const char* path, const char* text);

}  // namespace zkbrok
