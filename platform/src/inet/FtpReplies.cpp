// The readers of FtpReplies.h. Listings come from servers of every kind,
// so the readers look for the fields they need (a month name, a DOS date)
// rather than count columns.
#include "FtpReplies.h"

#include <ctype.h>
#include <string.h>
#include <time.h>

namespace zk {
namespace {

// Turns the text an FTP server sends into values: replies cut from the control stream, the port or
// directory named in a reply, and the entries of a listing. Bytes enter FtpReplyReader through
// Feed and leave as replies through Next, which keeps a half-read reply between calls.
// ParseListing cuts a listing into lines and hands each to the MLSD parser or to ParseListLine,
// leaving out lines that fit no form. The dates of all listing forms end in CalendarFileTime. The
// parsers keep no state and answer false for text they cannot read.
const size_t kLongestLine = 8192;

bool IsCode(const std::string& line) {
  return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && isdigit(static_cast<unsigned char>(line[1])) &&
         isdigit(static_cast<unsigned char>(line[2]));
}

// Call only after IsCode has accepted the line; the three characters are used without a check.
int CodeOf(const std::string& line) { return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'); }

bool AllDigits(const std::string& text) {
  // Eighteen digits always fit in 64 bits, so a size that passes here cannot overflow in strtoull.
  // An empty text is no number.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Splits at runs of spaces; `starts` receives where each word begins.
std::vector<std::string> Words(const std::string& line, std::vector<size_t>& starts) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    const size_t end = line.find(' ', at);
    const size_t stop = end == std::string::npos ? line.size() : end;
    // Kept beside the words so that a caller can take a file name as the whole rest of the line,
    // with its inner spaces.
    starts.push_back(at);
    words.push_back(line.substr(at, stop - at));
    at = stop;
  }
  return words;
}

int MonthOf(const std::string& word) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() != 3) return 0;
  for (int m = 0; m < 12; ++m)
    if (strncasecmp(word.c_str(), kMonths[m], 3) == 0) return m + 1;
  return 0;
}

// "hh:mm" into its fields.
bool ClockOf(const std::string& word, int& hour, int& minute) {
  if (word.size() != 5 || word[2] != ':') return false;
  if (!AllDigits(word.substr(0, 2)) || !AllDigits(word.substr(3, 2))) return false;
  hour = atoi(word.substr(0, 2).c_str());
  minute = atoi(word.substr(3, 2).c_str());
  return hour < 24 && minute < 60;
}

bool ParseUnixLine(const std::string& line, int year, ZkFtpEntry& entry) {
  std::vector<size_t> starts;
  const std::vector<std::string> words = Words(line, starts);
  // The first word must hold a kind letter and nine permission letters; this also makes the index
  // 2 used below valid. A heading such as "total 12" ends here.
  if (words.empty() || words[0].size() < 10) return false;
  const char kind = words[0][0];
  if (kind != '-' && kind != 'd' && kind != 'l') return false;
  // The date is a month name, a day and a clock or a year, after the size.
  for (size_t m = 1; m + 3 < words.size(); ++m) {
    const int month = MonthOf(words[m]);
    // The numbers on both sides keep an owner or group called "may" from passing for the month. In
    // "-rw-r--r-- 1 may ftp 1024 Jan 5 12:30 a b.txt" the word "may" is followed by "ftp" and
    // skipped; "Jan" stands between 1024 and 5 and is taken.
    if (!month || !AllDigits(words[m - 1]) || !AllDigits(words[m + 1])) continue;
    const int day = atoi(words[m + 1].c_str());
    // A line with a clock names no year, so the caller's year stands. A four-digit word in place
    // of the clock replaces it and leaves the time at 00:00.
    int hour = 0, minute = 0, when = year;
    if (!ClockOf(words[m + 2], hour, minute)) {
      if (!AllDigits(words[m + 2]) || words[m + 2].size() != 4) continue;
      when = atoi(words[m + 2].c_str());
    }
    std::string name = line.substr(starts[m + 3]);
    if (kind == 'l') {
      // A link is listed as "name -> target"; just the name is kept.
      const size_t arrow = name.find(" -> ");
      if (arrow != std::string::npos) name.resize(arrow);
    }
    if (name.empty() || name == "." || name == "..") return false;
    entry = ZkFtpEntry();
    entry.Name = name;
    entry.Size = strtoull(words[m - 1].c_str(), nullptr, 10);
    entry.Attributes = kind == 'd' ? 0x10 : 0x80;
    // Without the owner's 'w' the 0x1 bit is added. 0x80 is not combined with it, 0x10 is: a file
    // ends as 0x1, a directory as 0x11.
    if (words[0][2] != 'w') entry.Attributes = (entry.Attributes == 0x80 ? 0 : entry.Attributes) | 0x1;
    // A date out of range costs the entry its time, not its place in the listing.
    entry.HasWrite = CalendarFileTime(when, month, day, hour, minute, 0, 0, entry.Write);
    return true;
  }
  return false;
}

// "MM-DD-YY  hh:mmAM  <DIR>  name" or "...  size name".
bool ParseDosLine(const std::string& line, ZkFtpEntry& entry) {
  std::vector<size_t> starts;
  const std::vector<std::string> words = Words(line, starts);
  if (words.size() < 4) return false;
  const std::string& date = words[0];
  const std::string& clock = words[1];
  // The length is tested first, so that the fixed positions read here and below lie inside the
  // word.
  if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-') return false;
  if (!AllDigits(date.substr(0, 2)) || !AllDigits(date.substr(3, 2)) || !AllDigits(date.substr(6))) return false;
  if (clock.size() != 7) return false;
  int hour = 0, minute = 0;
  if (!ClockOf(clock.substr(0, 5), hour, minute) || hour < 1 || hour > 12) return false;
  const char half = static_cast<char>(toupper(static_cast<unsigned char>(clock[5])));
  if ((half != 'A' && half != 'P') || toupper(static_cast<unsigned char>(clock[6])) != 'M') return false;
  // On a twelve-hour clock 12 counts as 0: 12 AM gives 0, 12 PM gives 0 + 12 = 12 and 1 PM gives
  // 13.
  hour = hour % 12 + (half == 'P' ? 12 : 0);
  int year = atoi(date.substr(6).c_str());
  // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970. A ten-character date has its
  // full year already.
  if (date.size() == 8) year += year < 70 ? 2000 : 1900;
  const bool folder = words[2] == "<DIR>";
  if (!folder && !AllDigits(words[2])) return false;
  entry = ZkFtpEntry();
  entry.Name = line.substr(starts[3]);
  if (entry.Name == "." || entry.Name == "..") return false;
  entry.Size = folder ? 0 : strtoull(words[2].c_str(), nullptr, 10);
  entry.Attributes = folder ? 0x10 : 0x80;
  entry.HasWrite = CalendarFileTime(year, atoi(date.substr(0, 2).c_str()), atoi(date.substr(3, 2).c_str()), hour,
                                    minute, 0, 0, entry.Write);
  return true;
}

// "YYYYMMDDHHMMSS[.sss]" in coordinated universal time.
bool MachineTime(const std::string& value, FILETIME& time) {
  if (value.size() < 14 || !AllDigits(value.substr(0, 14))) return false;
  int millisecond = 0;
  if (value.size() > 14) {
    if (value[14] != '.' || value.size() > 18 || !AllDigits(value.substr(15))) return false;
    std::string digits = value.substr(15);
    // The fraction is filled up on the right to thousandths: ".5" becomes "500", 500 milliseconds,
    // and ".05" becomes "050", 50 milliseconds.
    digits.resize(3, '0');
    millisecond = atoi(digits.c_str());
  }
  auto field = [&](size_t at, size_t n) { return atoi(value.substr(at, n).c_str()); };
  return CalendarFileTime(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2), millisecond,
                          time);
}

}  // namespace

void FtpReplyReader::Feed(const char* bytes, size_t count) {
  if (!m_broken) m_pending.append(bytes, count);
}

// An unfinished line stays in m_pending until a later Feed completes it. The length limit applies
// to unfinished lines too, so a server that sends no line break cannot make the buffer grow
// without end.
bool FtpReplyReader::TakeLine(std::string& line) {
  const size_t end = m_pending.find('\n');
  if (end == std::string::npos) {
    if (m_pending.size() > kLongestLine) m_broken = true;
    return false;
  }
  if (end > kLongestLine) {
    m_broken = true;
    return false;
  }
  line.assign(m_pending, 0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A reply's text reaches error messages: a CR or zero byte inside a line
  // would start or end one of its own there.
  for (char& c : line)
    if (c == '\r' || c == '\0') c = ' ';
  m_pending.erase(0, end + 1);
  return true;
}

// False means either that more bytes are needed or that the stream is broken, and Broken tells
// which. m_inside and m_building carry a reply of several lines from one call to the next.
bool FtpReplyReader::Next(FtpReply& reply) {
  std::string line;
  while (!m_broken && TakeLine(line)) {
    if (!m_inside) {
      // A bare "220" is accepted as a reply without text; "220x" breaks the reader.
      if (!IsCode(line) || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
        m_broken = true;
        return false;
      }
      m_building = FtpReply();
      m_building.Code = CodeOf(line);
      m_building.Text = line;
      if (line.size() > 3 && line[3] == '-') {
        m_inside = true;
        continue;
      }
      reply = m_building;
      return true;
    }
    // Bounds the whole reply at 16 * 8192 = 131072 bytes, since the limit in TakeLine covers
    // single lines only.
    if (m_building.Text.size() + line.size() > 16 * kLongestLine) {
      m_broken = true;
      return false;
    }
    m_building.Text += '\n';
    m_building.Text += line;
    // The same code followed by a space or nothing ends the reply. After "211-Features:" a line
    // "211-more" or "200 x" is still text, and "211 End" closes it.
    if (IsCode(line) && CodeOf(line) == m_building.Code && (line.size() == 3 || line[3] == ' ')) {
      m_inside = false;
      reply = m_building;
      return true;
    }
  }
  return false;
}

bool ParsePassiveReply(const std::string& text, uint32_t& address, uint16_t& port) {
  // Servers write the numbers in parentheses or after a text of their own.
  const size_t open = text.find('(');
  // Without a parenthesis the search skips the first four characters, or the reply code's own
  // digits would be taken for the first number.
  size_t at = open != std::string::npos ? open + 1 : text.find_first_of("0123456789", text.size() > 4 ? 4 : 0);
  if (at == std::string::npos) return false;
  unsigned values[6];
  for (int i = 0; i < 6; ++i) {
    if (at >= text.size() || !isdigit(static_cast<unsigned char>(text[at]))) return false;
    unsigned value = 0;
    int digits = 0;
    // Stops after four digits, which keeps `value` small whatever the server sends; the test below
    // then refuses what is above 255.
    while (at < text.size() && isdigit(static_cast<unsigned char>(text[at])) && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
      ++digits;
    }
    if (value > 255) return false;
    values[i] = value;
    if (i < 5) {
      if (at >= text.size() || text[at] != ',') return false;
      ++at;
    }
  }
  address = (values[0] << 24) | (values[1] << 16) | (values[2] << 8) | values[3];
  port = static_cast<uint16_t>((values[4] << 8) | values[5]);
  return port != 0;
}

bool ParseExtendedPassiveReply(const std::string& text, uint16_t& port) {
  const size_t open = text.find('(');
  // Guarantees that the three delimiters and at least one character after them exist before they
  // are read.
  if (open == std::string::npos || open + 4 >= text.size()) return false;
  const char d = text[open + 1];
  // The delimiter is whatever printable character follows the parenthesis, three times over, as in
  // "(|||50000|)". A digit is refused, because it could not be told from the port.
  if (d < 33 || d > 126 || isdigit(static_cast<unsigned char>(d)) || text[open + 2] != d || text[open + 3] != d)
    return false;
  const size_t close = text.find(d, open + 4);
  if (close == std::string::npos) return false;
  const std::string digits = text.substr(open + 4, close - open - 4);
  if (!AllDigits(digits) || digits.size() > 5) return false;
  const unsigned long value = strtoul(digits.c_str(), nullptr, 10);
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool ParseDirectoryReply(const std::string& text, std::string& directory) {
  const size_t open = text.find('"');
  if (open == std::string::npos) return false;
  std::string name;
  for (size_t at = open + 1; at < text.size(); ++at) {
    if (text[at] == '\n') return false;
    if (text[at] != '"') {
      name += text[at];
      continue;
    }
    // A doubled quote stands for one quote in the name: "/a""b" in quotes is read as /a"b. A
    // single one ends the name, and the text behind it is ignored.
    if (at + 1 < text.size() && text[at + 1] == '"') {
      name += '"';
      ++at;
      continue;
    }
    if (name.empty()) return false;
    directory = name;
    return true;
  }
  return false;
}

bool CalendarFileTime(int year, int month, int day, int hour, int minute, int second, int millisecond, FILETIME& time) {
  // Second 60 is let through for a leap second and comes out as the first second of the next
  // minute.
  if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60 || millisecond < 0 || millisecond > 999)
    return false;
  // Days from 1970-01-01 of a proleptic Gregorian date.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  // The fraction gives the days before a month counted from March: April has mp 1, and (153 + 2) /
  // 5 = 31, the length of March.
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era 4
  // and doe 135080, and 584388 + 135080 - 719468 = 0.
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  // The last term is the number of seconds from 1601, where FILETIME begins, to 1970. Below, the
  // sum becomes units of 100 nanoseconds.
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second + 11644473600LL;
  if (seconds < 0) return false;
  const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000u + static_cast<uint64_t>(millisecond) * 10000u;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return true;
}

bool ParseMachineListLine(const std::string& line, ZkFtpEntry& entry) {
  // The first space divides facts from name, so the name may hold spaces and semicolons of its
  // own. A line that begins with a space has no facts but still gives an entry.
  const size_t space = line.find(' ');
  if (space == std::string::npos || space + 1 >= line.size()) return false;
  ZkFtpEntry made;
  made.Name = line.substr(space + 1);
  bool folder = false;
  size_t at = 0;
  while (at < space) {
    size_t end = line.find(';', at);
    // A semicolon beyond the space belongs to the name, so the last fact ends at the space.
    if (end == std::string::npos || end > space) end = space;
    const std::string fact = line.substr(at, end - at);
    at = end + 1;
    const size_t equals = fact.find('=');
    if (equals == std::string::npos) continue;
    std::string key = fact.substr(0, equals);
    for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string value = fact.substr(equals + 1);
    if (key == "type") {
      std::string type = value;
      for (char& c : type) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      // These are the listed directory itself and its parent, which the other listing forms leave
      // out as "." and "..".
      if (type == "cdir" || type == "pdir") return false;
      folder = type == "dir";
    } else if (key == "size" && AllDigits(value)) {
      made.Size = strtoull(value.c_str(), nullptr, 10);
    } else if (key == "modify") {
      made.HasWrite = MachineTime(value, made.Write);
    } else if (key == "create") {
      made.HasCreation = MachineTime(value, made.Creation);
    }
  }
  made.Attributes = folder ? 0x10 : 0x80;
  entry = made;
  return true;
}

bool ParseListLine(const std::string& line, int year, ZkFtpEntry& entry) {
  // The DOS form is tried only when the Unix form fails.
  return ParseUnixLine(line, year, entry) || ParseDosLine(line, entry);
}

std::vector<ZkFtpEntry> ParseListing(const std::string& bytes, bool machine, int year) {
  std::vector<ZkFtpEntry> entries;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    // A last line without a line break counts as well.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A name with a CR or zero byte could not be asked for again.
    if (line.empty() || line.find_first_of(std::string("\r\0", 2)) != std::string::npos) continue;
    ZkFtpEntry entry;
    if (machine ? ParseMachineListLine(line, entry) : ParseListLine(line, year, entry)) entries.push_back(entry);
  }
  return entries;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  // Greedy matching with one point to go back to: linear in practice,
  // quadratic at worst, never exponential.
  size_t m = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      // Notes the star and first lets it stand for nothing; `resume` is where the name went on at
      // that point.
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || tolower(static_cast<unsigned char>(mask[m])) ==
                                                         tolower(static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (star != std::string::npos) {
      // On a mismatch the last star takes one more character and the rest of the mask is tried
      // again. With "*ab" and "aab" the first try fails at the second 'a'; the star then takes the
      // first 'a' and "ab" matches.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Stars left over match nothing and were skipped; other characters left in the mask mean the
  // name was too short.
  return m == mask.size();
}

}  // namespace zk
