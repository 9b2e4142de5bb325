// The text form of a curve and the companion header file.
//
// A text file is lines of "x y" (separated by blanks, tabs, commas or
// semicolons) with a few keyword lines: "CURVE" lines are ignored, a
// "COMMENT" line makes the next line the comment, a "SWEEPS" line gives the
// extents of the two sweeps; either keyword ends the data. It is read twice:
// once to count the points, once to fill them.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "GimFileParts.h"
#include "GimFiles.h"

namespace {

const char kSeparators[] = " \t\n\r,;";
const int kTextLineRoom = 511;    // 510 characters and the zero
const int kHeaderLineRoom = 1023; // 1022 characters and the zero
const size_t kTextProbe = 1024;

bool StartsWith(const char* line, const char* word) { return strncmp(line, word, strlen(word)) == 0; }

bool IsNumberStart(const char* token) { return token && (isdigit(static_cast<unsigned char>(*token)) || *token == '-'); }

// The first token of the text, or null; `rest` is where the next search
// starts. The text is not changed.
const char* Token(const char* text, const char** rest, size_t* length) {
  text += strspn(text, kSeparators);
  *length = strcspn(text, kSeparators);
  *rest = text + *length;
  return *length ? text : nullptr;
}

// The first 1024 bytes (or fewer) may hold printable characters, bytes from
// 0x80 up, tabs and line ends only.
bool LooksLikeText(GimFile& file) {
  unsigned char probe[kTextProbe];
  const size_t n = file.Some(probe, sizeof probe);
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = probe[i];
    if (c >= 0x80 || c == '\t' || c == '\n' || c == '\r') continue;
    if (c < 0x20 || c > 0x7e) return false;
  }
  file.Rewind();
  return true;
}

// Opens the file and checks that it is text; the file at its first byte.
bool OpenText(GimFile& file, const char* path) { return file.Open(path) && LooksLikeText(file); }

// The keyword of a line: the ones that end the data, or none.
enum class Keyword { kNone, kCurve, kComment, kSweeps };

Keyword KeywordOf(const char* line) {
  if (StartsWith(line, "CURVE")) return Keyword::kCurve;
  if (StartsWith(line, "COMMENT")) return Keyword::kComment;
  if (StartsWith(line, "SWEEPS")) return Keyword::kSweeps;
  return Keyword::kNone;
}

bool IsDataLine(const char* line) {
  const char* rest;
  size_t length;
  return IsNumberStart(Token(line, &rest, &length));
}

// The data lines before the first "COMMENT" or "SWEEPS" line.
int32_t CountPoints(GimFile& file) {
  char line[kTextLineRoom];
  int32_t n = 0;
  while (file.Line(line, sizeof line, true)) {
    const Keyword word = KeywordOf(line);
    if (word == Keyword::kComment || word == Keyword::kSweeps) break;
    if (word == Keyword::kNone && IsDataLine(line)) ++n;
  }
  return n;
}

// A "SWEEPS" line: the extent of the first sweep and, when given, of the
// second.
void ReadSweeps(const char* line, GimCurveRecord& r) {
  const char* rest;
  size_t length;
  const char* first = Token(line + 6, &rest, &length);
  if (!IsNumberStart(first)) return;
  r.Sweeps = 2;
  r.Step = static_cast<float>(atof(first));
  r.FirstCount = 1;
  const char* second = Token(rest, &rest, &length);
  r.Step2 = second ? static_cast<float>(atof(second)) : 0.0f;
  r.SecondCount = 1;
}

// An x token: a day/month/year date becomes what the rule makes of it.
bool XValue(const std::string& token, const GimDateRule& dates, float* x) {
  if (token.find('/') == std::string::npos) {
    *x = static_cast<float>(atof(token.c_str()));
    return true;
  }
  int parts[3] = {0, 0, 0};
  const char* at = token.c_str();
  for (int i = 0; i < 3 && at; ++i) {
    parts[i] = atoi(at);
    at = strchr(at, '/');
    if (at) ++at;
  }
  return dates.Convert && dates.Convert(parts[0], parts[1], parts[2], x, dates.Context);
}

bool ReadPoint(const char* line, GimCurveRecord& r, int32_t i, const GimDateRule& dates) {
  const char* rest;
  size_t length;
  const char* first = Token(line, &rest, &length);
  if (!XValue(std::string(first, length), dates, &r.X[i])) return false;
  const char* second = Token(rest, &rest, &length);
  r.Y[i] = second ? static_cast<float>(atof(std::string(second, length).c_str())) : 0.0f;
  return true;
}

}  // namespace

bool GimReadText(const char* path, GimCurveRecord& r, const GimDateRule& dates) {
  GimFile file;
  if (!OpenText(file, path)) return false;
  const int32_t n = CountPoints(file);
  if (n == 0 || !GimAllocate(r, n)) return false;
  file.Rewind();
  char line[kTextLineRoom];
  int32_t points = 0;
  while (file.Line(line, sizeof line, true)) {
    switch (KeywordOf(line)) {
      case Keyword::kCurve:
        break;
      case Keyword::kComment:
        if (file.Line(line, sizeof line, true)) GimSetComment(r, line);
        break;
      case Keyword::kSweeps:
        ReadSweeps(line, r);
        break;
      case Keyword::kNone:
        if (points < n && IsDataLine(line)) {
          if (!ReadPoint(line, r, points, dates)) return false;
          ++points;
        }
        break;
    }
  }
  if (r.Sweeps < 2) {
    // One sweep over every point: the step is the distance between
    // neighbours, as the binary form keeps it (a single point has none).
    r.Uniform = 0;
    r.Sweeps = 0;
    r.FirstCount = static_cast<int16_t>(n);
    r.Step = n > 1 ? (r.X[n - 1] - r.X[0]) / static_cast<float>(n - 1) : 0.0f;
    r.Step2 = 0;
    r.SecondCount = 0;
  }
  file.Close();
  GimApplyHeader(path, r);
  return true;
}

bool GimReadTextComment(const char* path, GimCurveRecord& r) {
  GimFile file;
  if (!OpenText(file, path)) return false;
  char line[kTextLineRoom];
  while (file.Line(line, sizeof line, true)) {
    if (KeywordOf(line) != Keyword::kComment) continue;
    if (file.Line(line, sizeof line, true)) {
      strncpy(r.Comment, line, sizeof r.Comment - 1);
      r.Comment[sizeof r.Comment - 1] = 0;
    }
    break;
  }
  file.Close();
  GimApplyHeader(path, r);
  return true;
}

std::string GimHeaderPath(const char* path) {
  std::string header(path ? path : "");
  const size_t folder = header.find_last_of("\\/");
  const size_t dot = header.rfind('.');
  if (dot != std::string::npos && (folder == std::string::npos || dot > folder)) header.erase(dot);
  return header + ".HDR";
}

void GimApplyHeader(const char* path, GimCurveRecord& r) {
  GimFile file;
  if (!file.Open(GimHeaderPath(path).c_str(), true)) return;
  char line[kHeaderLineRoom];
  while (file.Line(line, sizeof line, true)) {
    if (!StartsWith(line, "Comments:")) continue;
    if (file.Line(line, kTextLineRoom, true)) GimSetComment(r, line);
    return;
  }
}
