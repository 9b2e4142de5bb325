// Format detection, the binary and float readers and the binary writer.
#include "GimFiles.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "GimFileParts.h"
#include "ZelkError.h"

namespace {

const char kBinaryMagic[] = "GIM Binary Data\n";  // 16 characters
const char kFloatMagic[] = "GIM float Data\n";    // 15 characters
const int kFirstLineRoom = 79;                    // 78 characters and the zero
const int kCommentLineRoom = 511;                 // 510 characters and the zero
const int kEntryLineRoom = 100;                   // 99 characters and the zero

enum class Form { kNone, kBinary, kFloat, kText };

// Opens the file and reads its first line: the form it announces, the file
// left just after that line for the binary and float forms.
Form Detect(GimFile& file, const char* path) {
  if (!file.Open(path)) return Form::kNone;
  char line[kFirstLineRoom];
  if (!file.Line(line, sizeof line)) return Form::kNone;
  if (strncmp(line, kBinaryMagic, 16) == 0) return Form::kBinary;
  if (strncmp(line, kFloatMagic, 15) == 0) return Form::kFloat;
  file.Close();
  return Form::kText;
}

// The point count: a negative count names no curve.
bool ReadCount(GimFile& file, int16_t& n) { return file.Int16(n) && n >= 0; }

bool ReadCommentLine(GimFile& file, GimCurveRecord& r) {
  char line[kCommentLineRoom];
  if (!file.Line(line, sizeof line)) return false;
  GimSetComment(r, line);
  return true;
}

// The uniform rows: start, sweeps, counts and steps, checked against n, and
// x rebuilt from them. x values no step reaches stay 0.0.
bool ReadUniformX(GimFile& file, GimCurveRecord& r) {
  float start = 0;
  if (!file.Float(start) || !file.Int16(r.Sweeps) || !file.Int16(r.FirstCount) || !file.Float(r.Step)) return false;
  if (r.Sweeps != 1 && (!file.Int16(r.SecondCount) || !file.Float(r.Step2))) return false;
  const int32_t n = r.Count;
  if (r.FirstCount > n) return false;
  if (r.Sweeps != 1 && r.FirstCount + r.SecondCount > n) return false;
  if (n == 0) return true;
  r.X[0] = start + r.Step;
  int32_t i = 1;
  for (; i <= r.FirstCount && i < n; ++i) r.X[i] = r.X[i - 1] + r.Step;
  if (r.SecondCount != 0)
    for (; i < n; ++i) r.X[i] = r.X[i - 1] + r.Step2;
  return true;
}

// A range and n codes decoded into `to`.
bool ReadCodes(GimFile& file, float* to, int32_t n) {
  float min = 0, max = 0;
  if (!file.Float(min) || !file.Float(max)) return false;
  const float q = GimQuantum(min, max);
  for (int32_t i = 0; i < n; ++i) {
    uint16_t k;
    if (!file.UInt16(k)) return false;
    to[i] = GimDecode(k, min, q);
  }
  return true;
}

bool ReadFloats(GimFile& file, float* to, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!file.Float(to[i])) return false;
  return true;
}

bool ReadBinary(GimFile& file, GimCurveRecord& r) {
  uint8_t version[2];
  int16_t n;
  if (!file.Bytes(version, 2) || version[0] != 0x04 || version[1] != 0x00) return false;
  if (!ReadCount(file, n) || !GimAllocate(r, n)) return false;
  uint8_t flag;
  if (!file.Skip(2) || !ReadCommentLine(file, r) || !file.Byte(flag)) return false;
  r.Uniform = flag;
  if (r.Uniform) {
    if (!ReadUniformX(file, r)) return false;
  } else if (!ReadCodes(file, r.X, n)) {
    return false;
  }
  return ReadCodes(file, r.Y, n);
}

// The float file's entries before its comment: m lines of text, each
// followed by four bytes.
bool SkipEntries(GimFile& file) {
  uint16_t m;
  if (!file.UInt16(m)) return false;
  char line[kEntryLineRoom];
  for (uint32_t i = 0; i < m; ++i)
    if (!file.Line(line, sizeof line) || !file.Skip(4)) return false;
  return true;
}

bool ReadFloatForm(GimFile& file, GimCurveRecord& r) {
  uint8_t version[2];
  int16_t n;
  if (!file.Bytes(version, 2) || version[0] != 0x04) return false;
  if (!ReadCount(file, n) || !GimAllocate(r, n)) return false;
  uint8_t flag;
  if (!SkipEntries(file) || !ReadCommentLine(file, r) || !file.Byte(flag)) return false;
  r.Uniform = flag;
  if (r.Uniform) {
    if (!ReadUniformX(file, r)) return false;
  } else if (!file.Skip(8) || !ReadFloats(file, r.X, n)) {
    return false;
  }
  return file.Skip(8) && ReadFloats(file, r.Y, n);
}

}  // namespace

bool GimReadCurve(const char* path, GimCurveRecord& r, const GimDateRule& dates) {
  GimFile file;
  switch (Detect(file, path)) {
    case Form::kBinary:
      return ReadBinary(file, r);
    case Form::kFloat:
      return ReadFloatForm(file, r);
    case Form::kText:
      return GimReadText(path, r, dates);
    case Form::kNone:
      break;
  }
  return false;
}

bool GimReadComment(const char* path, GimCurveRecord& r) {
  GimFile file;
  const Form form = Detect(file, path);
  if (form == Form::kText) return GimReadTextComment(path, r);
  if (form == Form::kNone) return false;
  uint8_t version[2];
  if (!file.Bytes(version, 2) || version[0] != 0x04) return false;
  if (form == Form::kBinary && version[1] != 0x00) return false;
  if (!file.Skip(2)) return false;
  if (form == Form::kBinary ? !file.Skip(2) : !SkipEntries(file)) return false;
  char line[kCommentLineRoom];
  if (!file.Line(line, sizeof line)) return false;
  GimSetComment(r, line);
  return true;
}

std::string GimBinaryImage(const GimCurveRecord& r) {
  const int32_t n = r.Count;
  std::string image(kBinaryMagic);
  image.push_back(0x04);
  image.push_back(0x00);
  PutInt16(image, n);
  PutInt16(image, 0);
  image.append(r.Comment, strnlen(r.Comment, sizeof r.Comment));
  image.push_back('\n');
  image.push_back(static_cast<char>(r.Uniform & 0xff));
  if (r.Uniform) {
    PutFloat(image, GimFirstX(r) - r.Step);
    PutInt16(image, r.Sweeps);
    PutInt16(image, r.FirstCount);
    PutFloat(image, r.Step);
    if (r.Sweeps != 1) {
      PutInt16(image, r.SecondCount);
      PutFloat(image, r.Step2);
    }
  } else {
    // The range is that of the first and last x. An x outside it would code
    // as another point's x, so such a curve is coded over its smallest and
    // largest x instead (the reader takes whatever range the file names).
    float from = GimFirstX(r), to = GimLastX(r);
    const float low = from < to ? from : to, high = from < to ? to : from;
    bool inside = true;
    for (int32_t i = 0; i < n && inside; ++i) inside = r.X[i] >= low && r.X[i] <= high;
    if (!inside) {
      from = to = r.X[0];
      for (int32_t i = 1; i < n; ++i) {
        if (r.X[i] < from) from = r.X[i];
        if (r.X[i] > to) to = r.X[i];
      }
    }
    const float q = GimQuantum(from, to);
    PutFloat(image, from);
    PutFloat(image, to);
    for (int32_t i = 0; i < n; ++i) PutInt16(image, GimEncode(r.X[i], from, q));
  }
  const float min = GimMinY(r), max = GimMaxY(r);
  const float q = GimQuantum(min, max);
  PutFloat(image, min);
  PutFloat(image, max);
  for (int32_t i = 0; i < n; ++i) PutInt16(image, GimEncode(r.Y[i], min, q));
  return image;
}

bool GimWriteBinary(const GimCurveRecord& r, const char* path) {
  if (r.Count < 0 || (r.Count > 0 && (!r.X || !r.Y))) return false;
  const std::string image = GimBinaryImage(r);
  FILE* file = path ? ZkFopen(path, "wb") : nullptr;
  if (!file) {
    ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(path ? path : "").c_str());
    return false;
  }
  const bool written = fwrite(image.data(), 1, image.size(), file) == image.size();
  const bool closed = fclose(file) == 0;
  if (written && closed) return true;
  remove(ZkNativePath(path).c_str());
  return false;
}
