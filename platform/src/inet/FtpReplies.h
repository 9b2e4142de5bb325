// What the FTP client reads from a server, as pure functions over bytes:
// replies (a code and text lines, one line or a "ddd-" run closed by
// "ddd "), the addresses of PASV and EPSV replies, the directory of a PWD
// reply, and listings in the machine form (MLSD) and the two forms of LIST
// that servers write (Unix "ls -l" lines and DOS lines), with the masks a
// search matches here. Nothing here trusts its input: every reader answers
// false (or drops the line) rather than guess.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/afxinet.h"

namespace zk {

struct FtpReply {
  int Code = 0;      // 100-599
  std::string Text;  // the lines without their CR LF, joined by "\n"; a CR
                     // or zero byte inside a line is read as a space
};

// Collects the bytes of the control connection and cuts them into
// replies. A reply line longer than 8192 bytes, or a first line that does
// not start with a code, breaks the reader for good.
class FtpReplyReader {
 public:
  void Feed(const char* bytes, size_t count);
  // The next whole reply; false while it has not all arrived.
  bool Next(FtpReply& reply);
  bool Broken() const { return m_broken; }

 private:
  bool TakeLine(std::string& line);
  std::string m_pending;
  FtpReply m_building;
  bool m_inside = false;  // the first line of a multi-line reply was read
  bool m_broken = false;
};

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the address (host
// order) and the port.
bool ParsePassiveReply(const std::string& text, uint32_t& address, uint16_t& port);
// "229 ... (|||port|)": the port.
bool ParseExtendedPassiveReply(const std::string& text, uint16_t& port);
// "257 "dir" ...", with "" standing for one quote inside the name.
bool ParseDirectoryReply(const std::string& text, std::string& directory);

// The file time of a calendar time in coordinated universal time; false
// for fields out of range.
bool CalendarFileTime(int year, int month, int day, int hour, int minute, int second, int millisecond, FILETIME& time);

// One line of a listing into an entry; false for a line that names no
// entry of its own (a total, the folder itself or its parent, or one that
// cannot be read). `year` stands in for the year a Unix line leaves out.
bool ParseMachineListLine(const std::string& line, ZkFtpEntry& entry);
bool ParseListLine(const std::string& line, int year, ZkFtpEntry& entry);
// A whole listing, its lines ended by LF or CR LF; a line with another CR
// or a zero byte is left out.
std::vector<ZkFtpEntry> ParseListing(const std::string& bytes, bool machine, int year);

// * for any run, ? for one character, ASCII letters in either case.
bool MaskMatches(const std::string& mask, const std::string& name);

}  // namespace zk
