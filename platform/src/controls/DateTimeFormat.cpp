/*
 * Turns a format text into pieces, renders a SYSTEMTIME through them and changes one field of a
 * time at a time. ParseFormat makes the list, and FormatTime joins what PieceText gives for each
 * piece. StepField and SetField share the calendar arithmetic of DaysInMonth and DayOfWeek, and
 * both end by pulling the day into the month and recomputing the weekday. The functions keep no
 * state; the caller owns the pieces and the time.
 */
#include "controls/DateTimeFormat.h"

#include <cstdio>

namespace zk::controls::datetime {
namespace {

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width is a minimum, filled with zeros: Number(5, 2) gives "05" and Number(12, 1) gives "12".
std::string Number(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

Field FieldOf(char letter, int count) {
  switch (letter) {
    case 'd': return count >= 3 ? Field::Weekday : Field::Day;
    case 'M': return Field::Month;
    case 'y': return Field::Year;
    case 'h': return Field::Hour12;
    case 'H': return Field::Hour24;
    case 'm': return Field::Minute;
    case 's': return Field::Second;
    case 't': return Field::HalfDay;
    default: return Field::Literal;
  }
}

// Joins a literal to the one before it, so neighbouring literal characters and quoted text end up
// in a single piece.
void AddLiteral(std::vector<Piece>* pieces, const std::string& text) {
  if (text.empty()) return;
  if (!pieces->empty() && pieces->back().field == Field::Literal) {
    pieces->back().literal += text;
    return;
  }
  Piece p;
  p.literal = text;
  pieces->push_back(p);
}

// Brings a value back into low..high from either side. For days 1..31, 32 becomes 31 % 31 = 0 and
// so 1, while 0 becomes -1, then 30 after the span is added, and so 31.
int Wrap(int value, int low, int high) {
  int span = high - low + 1;
  value = (value - low) % span;
  if (value < 0) value += span;
  return value + low;
}

}  // namespace

// A run of one repeated letter makes one piece, so "M/d/yyyy" gives five: month, "/", day, "/",
// and a year of four letters. A quote left open takes the rest of the format as literal text.
std::vector<Piece> ParseFormat(const std::string& format) {
  std::vector<Piece> pieces;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '\'') {
      std::string text;
      ++i;
      while (i < format.size()) {
        if (format[i] == '\'') {
          if (i + 1 < format.size() && format[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += format[i++];
      }
      // A bare '' opens and closes at once and leaves the text empty; looking back at the two
      // quotes tells it from a single quote at the end of the format.
      if (text.empty() && i >= 2 && format[i - 1] == '\'' && format[i - 2] == '\'') text = "'";
      AddLiteral(&pieces, text);
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    Field field = FieldOf(c, (int)run);
    if (field == Field::Literal) {
      AddLiteral(&pieces, format.substr(i, run));
    } else {
      Piece p;
      p.field = field;
      p.letters = (int)run;
      pieces.push_back(p);
    }
    i += run;
  }
  return pieces;
}

// The weekday name is worked out from the date, so wDayOfWeek need not be right.
std::string PieceText(const Piece& piece, const SYSTEMTIME& t) {
  int n = piece.letters;
  switch (piece.field) {
    case Field::Literal: return piece.literal;
    case Field::Day: return Number(t.wDay, n >= 2 ? 2 : 1);
    case Field::Weekday: {
      std::string name = kDays[DayOfWeek(t.wYear, t.wMonth, t.wDay)];
      return n >= 4 ? name : name.substr(0, 3);
    }
    case Field::Month: {
      if (n <= 2) return Number(t.wMonth, n);
      std::string name = t.wMonth >= 1 && t.wMonth <= 12 ? kMonths[t.wMonth - 1] : "?";
      return n >= 4 ? name : name.substr(0, 3);
    }
    case Field::Year:
      // For 2005, y gives "5", yy "05", yyy and yyyy "2005", and five letters or more "02005".
      if (n <= 2) return Number(t.wYear % 100, n == 1 ? 1 : 2);
      return Number(t.wYear, n >= 5 ? 5 : 4);
    case Field::Hour12: {
      int h = t.wHour % 12;
      return Number(h == 0 ? 12 : h, n >= 2 ? 2 : 1);
    }
    case Field::Hour24: return Number(t.wHour, n >= 2 ? 2 : 1);
    case Field::Minute: return Number(t.wMinute, n >= 2 ? 2 : 1);
    case Field::Second: return Number(t.wSecond, n >= 2 ? 2 : 1);
    case Field::HalfDay: {
      std::string half = t.wHour < 12 ? "AM" : "PM";
      return n >= 2 ? half : half.substr(0, 1);
    }
  }
  return std::string();
}

std::string FormatTime(const std::vector<Piece>& pieces, const SYSTEMTIME& time) {
  std::string out;
  for (const Piece& p : pieces) out += PieceText(p, time);
  return out;
}

bool Editable(const Piece& piece) { return piece.field != Field::Literal && piece.field != Field::Weekday; }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// The years are those a SYSTEMTIME can hold. wDayOfWeek is not looked at, since it can be derived
// from the date.
bool ValidTime(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
         t.wMilliseconds < 1000;
}

int DayOfWeek(int year, int month, int day) {
  // Sakamoto's rule.
  static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) return 0;
  // January and February count as the end of the year before, which puts the leap day last. 1
  // January 2000 gives 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a Saturday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

// The fields run from year down to second, so the first difference decides. The weekday is left
// out as well as the milliseconds.
int Compare(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  const WORD left[6] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond};
  const WORD right[6] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond};
  for (int i = 0; i < 6; ++i)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  return 0;
}

// The month must be 1 to 12 on entry: DaysInMonth answers 0 for another, and Wrap would then
// divide by a span of 0. Years stop at 1601 and 9999 instead of wrapping. Both hour fields wrap
// over 0..23, so a step from 11 to 12 also turns AM into PM.
void StepField(SYSTEMTIME* t, Field field, int delta) {
  switch (field) {
    case Field::Day: t->wDay = (WORD)Wrap(t->wDay + delta, 1, DaysInMonth(t->wYear, t->wMonth)); break;
    case Field::Month: t->wMonth = (WORD)Wrap(t->wMonth + delta, 1, 12); break;
    case Field::Year: {
      int year = t->wYear + delta;
      t->wYear = (WORD)(year < 1601 ? 1601 : year > 9999 ? 9999 : year);
      break;
    }
    case Field::Hour12:
    case Field::Hour24: t->wHour = (WORD)Wrap(t->wHour + delta, 0, 23); break;
    case Field::Minute: t->wMinute = (WORD)Wrap(t->wMinute + delta, 0, 59); break;
    case Field::Second: t->wSecond = (WORD)Wrap(t->wSecond + delta, 0, 59); break;
    case Field::HalfDay:
      if (delta) t->wHour = (WORD)((t->wHour + 12) % 24);
      break;
    default: break;
  }
  // A new month or year may be too short for the day: 31 January stepped by one month becomes 28
  // or 29 February.
  int days = DaysInMonth(t->wYear, t->wMonth);
  if (t->wDay > days) t->wDay = (WORD)days;
  t->wDayOfWeek = (WORD)DayOfWeek(t->wYear, t->wMonth, t->wDay);
}

// Works on a copy, so a refused value leaves the caller's time untouched.
bool SetField(SYSTEMTIME* t, Field field, int value) {
  SYSTEMTIME next = *t;
  switch (field) {
    case Field::Day:
      if (value < 1 || value > DaysInMonth(t->wYear, t->wMonth)) return false;
      next.wDay = (WORD)value;
      break;
    case Field::Month:
      if (value < 1 || value > 12) return false;
      next.wMonth = (WORD)value;
      break;
    case Field::Year:
      if (value < 100) value += 2000;  // two digits typed: this century
      if (value < 1601 || value > 9999) return false;
      next.wYear = (WORD)value;
      break;
    case Field::Hour12: {
      if (value < 1 || value > 12) return false;
      bool afternoon = t->wHour >= 12;
      // The half of the day is kept, and 12 counts as 0: at 15:00 a typed 12 gives 12:00 and a
      // typed 3 gives 15:00, while at 09:00 a typed 12 gives 0:00.
      next.wHour = (WORD)(value % 12 + (afternoon ? 12 : 0));
      break;
    }
    case Field::Hour24:
      if (value < 0 || value > 23) return false;
      next.wHour = (WORD)value;
      break;
    case Field::Minute:
      if (value < 0 || value > 59) return false;
      next.wMinute = (WORD)value;
      break;
    case Field::Second:
      if (value < 0 || value > 59) return false;
      next.wSecond = (WORD)value;
      break;
    default: return false;
  }
  int days = DaysInMonth(next.wYear, next.wMonth);
  if (next.wDay > days) next.wDay = (WORD)days;
  next.wDayOfWeek = (WORD)DayOfWeek(next.wYear, next.wMonth, next.wDay);
  *t = next;
  return true;
}

// An answer of 0 marks a piece that takes no digits, such as the AM/PM half or a literal.
int FieldDigits(const Piece& piece) {
  switch (piece.field) {
    case Field::Year: return piece.letters <= 2 ? 2 : 4;
    case Field::Day:
    case Field::Month:
    case Field::Hour12:
    case Field::Hour24:
    case Field::Minute:
    case Field::Second: return 2;
    default: return 0;
  }
}

}  // namespace zk::controls::datetime
