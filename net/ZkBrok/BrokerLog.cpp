// The broker's log path and lines (BrokerLog.h).
#include "BrokerLog.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/winprofile.h"
#include "platform/winsock.h"

namespace zkbrok {

namespace {

// Bytes of a path without its terminating zero. LogPath measures the finished path against it, and
// the ini buffer is one byte longer to hold the zero.
const size_t kLongestPath = 260;

// asctime's text of the local time without its newline.
std::string LocalTime(time_t when) {
  // The _r forms write into these local buffers, so connections logging from several threads do
  // not share the C library's static ones.
  struct tm local = {};
  if (!localtime_r(&when, &local)) return std::string();
  char text[64] = {};
  if (!asctime_r(&local, text)) return std::string();
  std::string line = text;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// ctime's text, newline included.
std::string CTime(time_t when) {
  char text[64] = {};
  return ctime_r(&when, text) ? std::string(text) : std::string("\n");
}

// The format must take a %ld and then a %s, in that order; the number is widened to long to match.
// Text past 159 characters is cut, so callers add the line ending afterwards, where the cut cannot
// reach it.
std::string Formatted(const char* format, int32_t number, const std::string& text) {
  char line[160];
  snprintf(line, sizeof line, format, (long)number, text.c_str());
  return line;
}

}  // namespace

std::string LogPath(const std::string& dataFolder, const std::string& programPath) {
  if (!dataFolder.empty()) {
    std::string path = dataFolder;
    const char last = path.back();
    if (last != '/' && last != '\\') path += '/';
    path += "zkbrok.log";
    // The limit covers the file name too: a folder of 250 characters without a separator gives 250
    // + 1 + 10 = 261, and the program's own path is used instead.
    if (path.size() <= kLongestPath) return path;
  }
  std::string path = programPath;
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // A dot counts as the start of an extension only after the last separator: "/opt/v1.2/broker"
  // becomes "/opt/v1.2/broker.log", not "/opt/v1.log".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  path += ".log";
  return path;
}

std::string LogPathFromIni(const std::string& programPath) {
  char folder[kLongestPath + 1] = {};
  GetPrivateProfileStringA("ZelkInterp", "ZelkDat", "", folder, sizeof folder, "zelk.ini");
  return LogPath(folder, programPath);
}

std::string StartLine(time_t when) { return "\r\n------------> Zelk Broker Start at " + CTime(when) + "\r\n"; }

std::string ShutdownLine(time_t when) { return "\r\n------------> Zelk Broker Shutdown at " + CTime(when) + "\r\n"; }

std::string SignalLine(int number) {
  char line[32];
  snprintf(line, sizeof line, "Signal %d\r\n", number);
  return line;
}

std::string ServerOpenLine(int32_t connection, time_t when, uint32_t callerAddress) {
  // The address is already in network order, as inet_ntop expects, so it is stored without
  // swapping.
  in_addr address;
  address.s_addr = callerAddress;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  return Formatted("      Server open Connection #%ld at %s", connection, LocalTime(when)) + " by call from " +
         dotted + "\r\n";
}

std::string ClientOpenLine(int32_t connection, time_t when) {
  return Formatted("      Client open Connection #%ld at %s", connection, LocalTime(when)) + "\r\n";
}

std::string CloseLine(int32_t connection, time_t when) {
  return Formatted("      Close Connection #%ld at %s", connection, LocalTime(when)) + "\r\n";
}

std::string RefusedLine(time_t when, uint32_t callerAddress, const char* reason) {
  in_addr address;
  address.s_addr = callerAddress;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  return "      Refused Connection at " + LocalTime(when) + " by call from " + dotted + ": " + reason + "\r\n";
}

std::string SilentClosedLine(int32_t count, time_t when) {
  // The count takes the %ld place that the other lines use for the connection number.
  return Formatted("      Closed %ld Connections without a log-in at %s", count, LocalTime(when)) + "\r\n";
}

bool AppendToLog(const char* path, const char* text) {
  if (!path || !*path) return false;
  // O_APPEND puts each write at the current end, so other writers of the same file are not
  // overwritten. The mode 0600 matters only when the file is created here.
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const size_t n = strlen(text);
  // A short write is not continued; it makes the result false, as does a failing close.
  bool whole = write(fd, text, n) == (ssize_t)n;
  if (close(fd) != 0) whole = false;
  return whole;
}

}  // namespace zkbrok
