// The date picker's formats: a format text becomes a list of pieces, each
// a literal text or a field (day, month, year, hour, minute, second, the
// half of the day, the weekday) with the width its letters ask for. The
// same list lays out the text on screen, tells which pieces the user can
// edit, and steps one field of a SYSTEMTIME up or down the way the picker
// does (days wrap within the month, months within the year).
//
// Letters: d dd (day), ddd dddd (weekday, not editable), M MM MMM MMMM
// (month), y yy (two-digit year), yyy yyyy yyyyy (full year), h hh (hour
// 1-12), H HH (hour 0-23), m mm, s ss, t tt (A/P, AM/PM). Text between
// single quotes is literal ('' is one quote); every other character is
// literal as it stands.
#ifndef ZELK_PLATFORM_CONTROLS_DATETIMEFORMAT_H
#define ZELK_PLATFORM_CONTROLS_DATETIMEFORMAT_H

#include <commctrl.h>

#include <string>
#include <vector>

namespace zk::controls::datetime {

enum class Field { Literal, Day, Weekday, Month, Year, Hour12, Hour24, Minute, Second, HalfDay };

struct Piece {
  Field field = Field::Literal;
  int letters = 0;       // how many letters asked for it
  std::string literal;   // Literal pieces only
};

std::vector<Piece> ParseFormat(const std::string& format);
// The text of one piece for a time.
std::string PieceText(const Piece& piece, const SYSTEMTIME& time);
std::string FormatTime(const std::vector<Piece>& pieces, const SYSTEMTIME& time);
bool Editable(const Piece& piece);

int DaysInMonth(int year, int month);
bool ValidTime(const SYSTEMTIME& time);
int DayOfWeek(int year, int month, int day);  // 0 Sunday
// -1, 0, 1 as a is before, equal to or after b (milliseconds ignored).
int Compare(const SYSTEMTIME& a, const SYSTEMTIME& b);
// Steps the field by delta, wrapping inside its range; the day is pulled
// back into the month afterwards; the weekday follows.
void StepField(SYSTEMTIME* time, Field field, int delta);
// Sets the field to a typed number when it is in range; false otherwise.
bool SetField(SYSTEMTIME* time, Field field, int value);
// The most digits a field takes when typed.
int FieldDigits(const Piece& piece);

}  // namespace zk::controls::datetime

#endif
