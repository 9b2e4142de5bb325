// The socket failure texts of the connector (SocketErrorText.h).
#include "SocketErrorText.h"

#include <inttypes.h>
#include <stdio.h>

#include <windows.h>

namespace {

// Turns socket error codes into readable text and builds the report lines for a connection from
// them. A fixed table is searched first, and a code it lacks gets a generic line with its number.
// The caller fetches the time and the system's own message through TimeText and SystemText and
// passes them to ReportLine, which joins them with the table text. BadBlockLine builds a similar
// line for data that could not be read as a variable. The functions keep no state between calls.
struct CodeText {
  int Code;
  const char* Text;
};

const CodeText kTexts[] = {
    {10014,
     "The name or the namelen argument is not a valid part of the user address space,\r\nthe namelen argument is "
     "too small, the name argument contains incorrect address\r\nformat for the associated address family, or the "
     "first two bytes of the memory\r\nblock specified by name does not match the address family associated with "
     "the\r\nsocket descriptor s."},
    {10022, "The socket is already bound to an address."},
    {10024, "No more socket descriptors are available."},
    {10036,
     "A blocking Windows Sockets 1.1 call is in progress, or the service provider\r\nis still processing a callback "
     "function."},
    {10038, "The descriptor is not a socket."},
    {10039, "A destination address is required."},
    {10041, "The specified protocol is the wrong type for this socket."},
    {10043, "The specified protocol is not supported."},
    {10044, "The specified socket type is not supported in this address family."},
    {10047, "Addresses in the specified family cannot be used with this socket."},
    {10048, "The specified TCP/IP port is already in use.\r\nPossible another copy of program is running."},
    {10049, "The specified address is not available from the local computer."},
    {10050, "The network subsystem or the associated service provider has failed."},
    {10051, "The network can't be reached from this host at this time."},
    {10053, "The connection was aborted due to timeout or other failure."},
    {10054, "The connection was reset by the remote side."},
    {10055, "No buffer space is available."},
    {10056, "The socket is already connected."},
    {10057, "The socket is not connected."},
    {10060, "Attempt to connect timed out without establishing a connection"},
    {10061, "The attempt to connect was forcefully rejected."},
    {10093, "A successful WSAStartup must occur before using this API."},
};

// Cuts the last character whatever it is, so the text must still carry the newline that TimeText
// leaves. The empty case is kept apart because size() - 1 would wrap around.
std::string WithoutLineEnd(const std::string& text) {
  return text.empty() ? text : text.substr(0, text.size() - 1);
}

}  // namespace

namespace SocketErrorText {

// Null means the table has no such code, which Text uses to choose its fallback. The result points
// to a literal and must not be freed.
const char* TableText(int code) {
  for (const CodeText& entry : kTexts)
    if (entry.Code == code) return entry.Text;
  return nullptr;
}

std::string Text(int code) {
  if (const char* text = TableText(code)) return text;
  char line[48];
  // A code such as 10004, which is not in the table, gives "WinSock.dll error # 10004".
  snprintf(line, sizeof line, "WinSock.dll error # %d", code);
  return line;
}

std::string SystemText(int code) {
  char buffer[512] = {};
  // Inserts are ignored because no argument list is passed for placeholders in a message. On
  // failure the call returns 0, and the result is an empty string.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
  std::string text(buffer, n < sizeof buffer ? n : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string TimeText(time_t when) {
  struct tm local;
  char text[64] = {};
  // The failure value is a lone newline, so cutting the line end leaves an empty time.
  if (!localtime_r(&when, &local) || !asctime_r(&local, text)) return "\n";
  return text;
}

// With context "Log", connection 7, code 10057 and no system text, the line reads "[Log]
// Connection #7 at <time>, The socket is not connected." and ends in CR LF. A null or empty
// context drops the bracketed part.
std::string ReportLine(const char* context, int32_t connection, const std::string& timeText, int code,
                       const std::string& systemText) {
  char head[128];
  const std::string when = WithoutLineEnd(timeText);
  std::string line;
  if (context && *context) {
    line = std::string("[") + context + "] ";
  }
  // Only the number and time pass through the fixed buffer, where an overlong time would be cut;
  // the context and error texts are appended as strings and keep their full length.
  snprintf(head, sizeof head, "Connection #%" PRId32 " at %s", connection, when.c_str());
  line += head;
  line += ", " + Text(code);
  if (!systemText.empty()) line += " " + systemText;
  line += "\r\n";
  return line;
}

std::string BadBlockLine(int32_t connection, const std::string& timeText) {
  char head[128];
  snprintf(head, sizeof head, "ERROR: Connection #%" PRId32 " at %s", connection, WithoutLineEnd(timeText).c_str());
  return std::string(head) + " the block of data is not zelk serialized variable.\r\n";
}

}  // namespace SocketErrorText
