// The texts a connector reports socket failures with.
//
// A Windows Sockets code has a text of the connector's own table (the codes
// a connector meets: 10014 to 10093), else "WinSock.dll error # <code>".
// The report line names where it happened and when:
//   "[<context>] Connection #<n> at <time>, <table text> <system text>\r\n"
// without the "[<context>] " part when there is no context, and without
// " <system text>" when the system has none; <time> is the local time as
// asctime writes it, without its line end. A block of no known kind is
// reported to the processor's data output with its own line (BadBlockLine).
#pragma once

#include <stdint.h>
#include <time.h>

#include <string>

namespace SocketErrorText {

// The table's text of the code, or null when the table has none.
const char* TableText(int code);
// The table's text, or "WinSock.dll error # <code>".
std::string Text(int code);
// The system's own text of the code without its line end; empty when none.
std::string SystemText(int code);
// The local time as asctime writes it, line end included.
std::string TimeText(time_t when);

// The warning line of a socket failure; timeText is asctime's form, whose
// last character (its line end) is dropped. An empty systemText leaves
// the system's part out.
std::string ReportLine(const char* context, int32_t connection, const std::string& timeText, int code,
                       const std::string& systemText);
// "ERROR: Connection #<n> at <time> the block of data is not zelk
// serialized variable.\r\n", <time> without its line end.
std::string BadBlockLine(int32_t connection, const std::string& timeText);

}  // namespace SocketErrorText
