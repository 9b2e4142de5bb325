// The three GIM file forms and the companion header file.
//
// A GIM binary file ("GIM Binary Data" and a line feed, version bytes 04 00,
// the point count, two reserved bytes, the comment line, the uniform flag
// byte, then x as start and steps or as 16-bit codes of its range, then y as
// codes) is written and read; a GIM float file ("GIM float Data", version
// byte 04, counts, skipped entries, the comment, the flag, then x as steps or
// floats and y as floats) and a free text form of "x y" lines are only read.
// Numbers are little-endian, floats IEEE single precision.
//
// The readers trust nothing in a file: a count the record cannot hold, a
// sweep count that does not fit the points, or a file that ends before its
// last field fails the read, so a damaged file never reads as a curve.
//
// Every operation closes what it opens before it returns. A file that cannot
// be opened or created is reported as core error 65 naming its native path;
// the other failures report nothing of their own (the caller adds its
// module error).
#pragma once

#include <string>

#include "GimCurveRecord.h"

// How a text form's date token (day/month/year) becomes its x value; false
// fails the read. The module asks the script class Date for its day number.
typedef bool (*GimDateValue)(int day, int month, int year, float* x, void* context);

struct GimDateRule {
  GimDateValue Convert = nullptr;  // null: every date fails the read
  void* Context = nullptr;
};

// Reads the curve of the file at `path` (any of the three forms, told apart
// by the first line) into the record; true on success.
bool GimReadCurve(const char* path, GimCurveRecord& r, const GimDateRule& dates);
// Reads only the comment into the record; true on success. A text file
// gives the line after its "COMMENT" line as read, line end included, unless
// a companion header supplies the comment.
bool GimReadComment(const char* path, GimCurveRecord& r);
// Writes the record as a GIM binary file; true on success. A file that
// could not be written whole is removed again.
bool GimWriteBinary(const GimCurveRecord& r, const char* path);

// The bytes of the binary file of the record, as GimWriteBinary writes them.
std::string GimBinaryImage(const GimCurveRecord& r);

// The companion header of a data file: the path with the extension after
// its last '\' or '/' replaced by ".HDR", or ".HDR" appended.
std::string GimHeaderPath(const char* path);
// Takes the comment from the companion header when it has a "Comments:"
// line followed by another; nothing happens without one.
void GimApplyHeader(const char* path, GimCurveRecord& r);

// The text form alone (GimReadCurve reaches it for a file that is neither
// binary nor float).
bool GimReadText(const char* path, GimCurveRecord& r, const GimDateRule& dates);
bool GimReadTextComment(const char* path, GimCurveRecord& r);
