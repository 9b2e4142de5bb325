// Script tests of `Date`, `Time` and `TimeDate`: the calendar conversions as
// a table of dates, validation and text parsing with their errors, the
// wrapping arithmetic, comparisons, the formatted texts, and the local date
// and time in a chosen time zone.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Drives the date and time classes by scripts whose traced text is compared with fixed results, so
// most cases do not depend on the clock. Three tables of successes go through one parameterized
// test, and a table of failures goes through another, where an onerror block traces the object
// after the error. The last fixture covers what reads the clock: it switches the process's time
// zone, compares the script's answer with the C library's, and puts the zone back afterwards.
extern const CFuncDef kDateTimeMethods[];
extern const int kDateTimeMethodCount;

namespace {

class DateTimeTraceTest : public TraceCaseTest {};

TEST_P(DateTimeTraceTest, Traces) { RunCase(); }

class DateTimeErrorTest : public ErrorCaseTest {};

TEST_P(DateTimeErrorTest, ReportsAndChangesNothing) { RunCase(); }

// Traces one date as "DD/MM/YYYY dow doy julian".
#define SHOW_DATE                                                                                           \
  "new show = <| param d; trace d->Print(), \" \", d->DayOfWeek(), \" \", d->DayOfYear(), \" \", d->GetJulianDate(), \"|\"; |>; "

// The table fixes the calendar: a leap year comes every four years with no exception for
// centuries, so 29/02/1900 exists as day 60, number 2415079, just before 01/03/1900. Year 0 exists
// too and has 366 days, from 1721045 to 1721410, followed by 01/01/0001. Weekdays count from
// Sunday as 1 and agree with (n + 1) mod 7 + 1; for n = 2147483647 that is 2 + 1 = 3, which a sum
// wrapped to 32 bits would miss. In the arithmetic case, `(d += 1)->SetJulianDate(7)` changes d
// itself, proving that the compound form does not answer a copy.
const TraceCase kDateCases[] = {
    {"17 December 2026 is day 351, a Thursday, 350 days after 1 January",
     "new a = instance Date(1, 1, 2026); new b = instance Date(17, 12, 2026);"
     "trace b - a, \"|\", b->DayOfWeek(), \" \", b->DayOfYear(), \" \", a->DayOfYear(), \"|\", a->GetJulianDate();",
     "350|5 351 1|2461042"},
    {"the conversions round-trip over month, year and leap-day boundaries",
     SHOW_DATE
     "show(instance Date(28, 2, 2024)); show(instance Date(29, 2, 2024)); show(instance Date(1, 3, 2024));"
     "show(instance Date(31, 12, 1999)); show(instance Date(1, 1, 2000)); show(instance Date(29, 2, 1900));"
     "show(instance Date(1, 3, 1900)); show(instance Date(1, 1, 1));",
     "28/02/2024 4 59 2460369|29/02/2024 5 60 2460370|01/03/2024 6 61 2460371|31/12/1999 6 365 2451544|"
     "01/01/2000 7 1 2451545|29/02/1900 4 60 2415079|01/03/1900 5 61 2415080|01/01/0001 1 1 1721411|"},
    {"dates before the year 1 and the ends of the day-number range convert both ways",
     "new parts = <| param d; trace d->Day(), \" \", d->Month(), \" \", d->Year(), \" \", d->DayOfWeek(), \" \","
     "d->DayOfYear(), \" \", d->GetJulianDate(), \"|\"; |>; parts(instance Date(31, 12, 0)); parts(instance Date(1, 1, 0));"
     "parts(instance Date(29, 2, -4)); parts(instance Date(1, 3, -4)); parts(instance Date(-2147483647 - 1));"
     "parts(instance Date(2147483647)); parts(instance Date(0));",
     "31 12 0 7 366 1721410|1 1 0 6 1 1721045|29 2 -4 4 60 1719643|1 3 -4 5 61 1719644|29 3 -5884202 7 88 -2147483648|"
     "30 10 5874777 3 303 2147483647|14 1 -4712 2 14 0|"},
    {"a day number set directly reads back as its calendar date",
     SHOW_DATE "new d = instance Date(2451545); show(d); d->SetJulianDate(2451604); show(d);",
     "01/01/2000 7 1 2451545|29/02/2000 3 60 2451604|"},
    {"the parts, the vector and the three print orders",
     "new d = instance Date(7, 3, 2026); new v = d->GetDateAsVector(); trace d->Day(), d->Month(), d->Year(), \"|\","
     "v[0], \" \", v[1], \" \", v[2], \" \", v->Len(), \"|\", d->PrintDMY(), \"|\", d->PrintMDY(), \"|\", d->PrintYMD();",
     "732026|7 3 2026 3|07/03/2026|03/07/2026|2026/03/07"},
    {"date texts in the three orders, with any separators and extra tokens",
     "new d = instance Date(1, 1, 2000); d->SetDateDMY(\"17.12.2026\"); trace d->Print(), \"|\";"
     "d->SetDateDMY(\"17 / 12 / 2026 10:00\"); trace d->Print(), \"|\"; d->SetDateDMY(\"17/12/26\");"
     "trace d->Year(), \"|\"; d->SetDateMDY(\"12-17-2026\"); trace d->Print(), \"|\";"
     "d->SetDateYMD(\"2026\t12\r\n17\"); trace d->Print(), \"|\"; new e = instance Date(\"5:6:2027\"); trace e->Print();",
     "17/12/2026|17/12/2026|26|17/12/2026|17/12/2026|05/06/2027"},
    {"date arithmetic answers new dates; the compound forms move self and answer it",
     "new d = instance Date(1, 1, 2026); new later = d + 31; new earlier = d - 1; trace later->Print(), \" \","
     "earlier->Print(), \" \", d->Print(), \"|\"; d += 59; trace d->Print(), \"|\"; d -= 60; trace d->Print(), \"|\";"
     "new c = instance Date(d); trace c->Print(), \" \", c - d; (d += 1)->SetJulianDate(7); trace \"|\", d->GetJulianDate();",
     "01/02/2026 31/12/2025 01/01/2026|01/03/2026|31/12/2025|31/12/2025 0|7"},
    {"date comparisons by day number",
     "new a = instance Date(1, 1, 2026); new b = instance Date(2, 1, 2026); new c = instance Date(1, 1, 2026);"
     "trace a < b, a <= c, a > b, b >= a, \"|\", a <> b, \" \", b <> a, \" \", a <> c;",
     "TRUETRUEFALSETRUE|-1 1 0"},
};

// GetTime counts milliseconds since midnight: 13 * 3600000 + 4 * 60000 + 5678 = 47045678. Hours
// wrap, so 47 becomes 23, and a text's extra token such as "pm" is ignored. AddHour(2147483647)
// must not overflow on its way to milliseconds: the count is 7 modulo 24, which moves 00:59:01 to
// 07:59:01. Differences are signed milliseconds, 1005 for one second and 5.
const TraceCase kTimeCases[] = {
    {"the parts of a time and their vector",
     "new t = instance Time(13, 4, 5, 678); new v = t->GetTimeAsVector(); trace t->Hour(), \" \", t->Min(), \" \","
     "t->Sec(), \" \", t->Fract(), \"|\", v[0], v[1], v[2], v[3], \"|\", t->Print(), \"|\", t->GetTime();",
     "13 4 5 678|1345678|13:04:05|47045678"},
    {"the hour is taken modulo 24, milliseconds up to 999",
     "new t = instance Time(25, 0, 0, 999); trace t->Print(), \" \", t->Fract(), \"|\"; t->SetTimeHMS(47, 59, 59);"
     "trace t->Print(), \" \", t->Fract();",
     "01:00:00 999|23:59:59 0"},
    {"a number of seconds",
     "new t = instance Time(3661.5); trace t->Print(), \" \", t->Fract(), \"|\"; new u = instance Time(90000);"
     "trace u->Print(), \"|\"; new w = instance Time(double(59.25)); trace w->Print(), \" \", w->Fract();",
     "01:01:01 500|01:00:00|00:00:59 250"},
    {"time texts",
     "new t = instance Time(\"25:30:00\"); trace t->Print(), \"|\"; t->SetTimeHMS(\"7.08.09 pm\");"
     "trace t->Print(), \" \", t->Fract();",
     "01:30:00|07:08:09 0"},
    {"adding to a time wraps within the day",
     "new t = instance Time(0, 0, 0, 0); t->AddMin(-1); trace t->Print(), \"|\"; t->AddHour(25); trace t->Print(), \"|\";"
     "t->AddSec(-86400 * 3); trace t->Print(), \"|\"; t->AddFract(1500); trace t->Print(), \" \", t->Fract(), \"|\";"
     "t->AddHour(2147483647); trace t->Print();",
     "23:59:00|00:59:00|00:59:00|00:59:01 500|07:59:01"},
    {"time differences and comparisons",
     "new a = instance Time(10, 0, 0, 0); new b = instance Time(10, 0, 1, 5); new c = instance Time(a);"
     "trace b - a, \" \", a - b, \"|\", a < b, a <= c, a > b, b >= a, \"|\", a <> b, \" \", b <> a, \" \", a <> c;",
     "1005 -1005|TRUETRUEFALSETRUE|-1 1 0"},
};

const TraceCase kTimeDateCases[] = {
    {"the constructors from parts, from a date, from a day number and from texts",
     "new a = instance TimeDate(10, 30, 15, 250, 17, 12, 2026); trace a->Print(), \" \", a->Fract(), \"|\";"
     "new b = instance TimeDate(17, 12, 2026); trace b->Print(), \"|\"; new c = instance TimeDate(instance Date(1, 2, 2026));"
     "trace c->Print(), \"|\"; new d = instance TimeDate(2461042); trace d->Print(), \"|\";"
     "new e = instance TimeDate(\"17/12/2026 08:09:10\"); trace e->Print(), \"|\";"
     "new f = instance TimeDate(\"17/12/2026\"); trace f->Print();",
     "17/12/2026 10:30:15 250|17/12/2026 12:00:00|01/02/2026 12:00:00|01/01/2026 12:00:00|17/12/2026 08:09:10|"
     "17/12/2026 12:00:00"},
    {"adding to a moment carries whole days into the date",
     "new t = instance TimeDate(0, 0, 0, 0, 1, 1, 2026); t->AddMin(-1); trace t->Print(), \"|\";"
     "t = instance TimeDate(23, 0, 0, 0, 31, 12, 2026); t->AddHour(1); trace t->Print(), \"|\";"
     "t->AddFract(3 * 86400000); trace t->Print(), \"|\"; t->AddSec(-1); trace t->Print(), \"|\";"
     "t->AddHour(0); trace t->Print(), \"|\"; t->AddMin(-1440 * 366); trace t->Print();",
     "31/12/2025 23:59:00|01/01/2027 00:00:00|04/01/2027 00:00:00|03/01/2027 23:59:59|03/01/2027 23:59:59|"
     "02/01/2026 23:59:59"},
    {"moments compare by date first, then by time",
     "new a = instance TimeDate(9, 0, 0, 0, 17, 12, 2026); new b = instance TimeDate(8, 0, 0, 0, 17, 12, 2026);"
     "new c = instance TimeDate(1, 0, 0, 0, 18, 12, 2026); trace a < b, b < a, a < c, c >= a, a <= a, c > b, \"|\","
     "a <> b, \" \", b <> a, \" \", a <> c, \" \", a <> a;",
     "FALSETRUETRUETRUETRUETRUE|1 -1 -1 0"},
    {"intervals between moments",
     "new a = instance TimeDate(6, 30, 0, 0, 17, 12, 2026); new b = instance TimeDate(18, 0, 0, 0, 15, 12, 2026);"
     "trace a - b, \"|\", a->IntervalInHours(b), \"|\", a->IntervalInMins(b), \"|\", a->IntervalInSecs(b), \" \","
     "typeof(a->IntervalInSecs(b));",
     "2|37|2190|131400 double"},
    {"a moment is a date and a time too",
     "new a = instance TimeDate(6, 30, 0, 0, 17, 12, 2026); trace a->DayOfWeek(), \" \", a->Hour(), \" \","
     "a->PrintYMD(), \" \", a->GetTime();",
     "5 6 2026/12/17 23400000"},
    {"the standard library's texts of the C locale",
     "new a = instance TimeDate(6, 5, 4, 0, 7, 12, 2026); trace a->PrintLocale(), \"|\", a->PrintSystem(), \"|\","
     "instance Date(7, 12, 2026)->PrintLocale(), \"|\", instance Time(6, 5, 4, 0)->PrintLocale();",
     "Mon Dec  7 06:05:04 2026|Mon Dec  7 06:05:04 2026|12/07/26|06:05:04"},
};

// The three tables share one test body. Instantiations of the same suite need different prefixes,
// and these also show in a failing test's name which class's table it came from.
INSTANTIATE_TEST_SUITE_P(Date, DateTimeTraceTest, ::testing::ValuesIn(kDateCases));
INSTANTIATE_TEST_SUITE_P(Time, DateTimeTraceTest, ::testing::ValuesIn(kTimeCases));
INSTANTIATE_TEST_SUITE_P(TimeDate, DateTimeTraceTest, ::testing::ValuesIn(kTimeDateCases));

// Each case traces the object from its onerror block.
#define ON_DATE_ERROR "new d = instance Date(1, 1, 2026); onerror { trace d->Print(); return; }; "
// No part of the starting time is zero, so a failed call that reset any of them, the milliseconds
// included, would show in the trace.
#define ON_TIME_ERROR "new t = instance Time(1, 2, 3, 4); onerror { trace t->Print(), \" \", t->Fract(); return; }; "
// Time and date are both traced, because a failed call may have changed one and not the other.
#define ON_MOMENT_ERROR \
  "new m = instance TimeDate(1, 2, 3, 4, 1, 1, 2026); onerror { trace m->Print(), \" \", m->Fract(); return; }; "

// Calls such as `t->Time(-1)` run a constructor as a method on an existing object, which lets the
// handler show what it left. The two failing seven-part moments fix the order of work: an invalid
// date stops before anything changes, whereas with minute 60 the date has already moved to
// 17/12/2026 and the time stays 01:02:03 4. In the last case SetJulianDate succeeds first, so the
// trace shows day number 2147483647; the 48 hours would add two days that no longer fit.
const ErrorCase kErrorCases[] = {
    {"29 February of a year not divisible by 4", ON_DATE_ERROR "d->SetDateDMY(29, 2, 2001);", ERR_WRONG_FORMAT,
     "01/01/2026"},
    {"31 April", ON_DATE_ERROR "d->SetDateDMY(31, 4, 2026);", ERR_WRONG_FORMAT, "01/01/2026"},
    {"day 0", ON_DATE_ERROR "d->SetDateDMY(0, 1, 2026);", ERR_WRONG_FORMAT, "01/01/2026"},
    {"month 13", ON_DATE_ERROR "d->SetDateDMY(1, 13, 2026);", ERR_WRONG_FORMAT, "01/01/2026"},
    {"a year whose day number does not fit", ON_DATE_ERROR "d->SetDateDMY(1, 1, 2000000000);", ERR_WRONG_FORMAT,
     "01/01/2026"},
    {"a text of two tokens", ON_DATE_ERROR "d->SetDateDMY(\"17/12\");", ERR_WRONG_FORMAT, "01/01/2026"},
    {"a token that is not all digits", ON_DATE_ERROR "d->SetDateDMY(\"17/1x/2026\");", ERR_WRONG_FORMAT, "01/01/2026"},
    {"a signed part is not digits", ON_DATE_ERROR "d->SetDateYMD(\"2026 +1 5\");", ERR_WRONG_FORMAT, "01/01/2026"},
    {"a text date that is invalid", ON_DATE_ERROR "d->SetDateMDY(\"2/30/2026\");", ERR_WRONG_FORMAT, "01/01/2026"},
    {"a token too long to be a part", ON_DATE_ERROR "d->SetDateDMY(\"1 1 99999999999999999999\");", ERR_WRONG_FORMAT,
     "01/01/2026"},
    {"minute 60 in a text", ON_TIME_ERROR "t->SetTimeHMS(\"10:60:00\");", ERR_WRONG_FORMAT, "01:02:03 4"},
    {"a time text of two tokens", ON_TIME_ERROR "t->SetTimeHMS(\"10:30\");", ERR_WRONG_FORMAT, "01:02:03 4"},
    {"second 60", ON_TIME_ERROR "t->SetTimeHMS(1, 1, 60);", ERR_WRONG_FORMAT, "01:02:03 4"},
    {"a negative hour", ON_TIME_ERROR "t->SetTimeHMS(-1, 0, 0);", ERR_WRONG_FORMAT, "01:02:03 4"},
    {"millisecond 1000 would reach the next day's midnight", ON_TIME_ERROR "t->Time(23, 59, 59, 1000);",
     ERR_WRONG_FORMAT, "01:02:03 4"},
    {"a negative number of seconds", ON_TIME_ERROR "t->Time(-1);", ERR_WRONG_FORMAT, "01:02:03 4"},
    {"a moment of an invalid date changes nothing", ON_MOMENT_ERROR "m->TimeDate(5, 5, 5, 5, 30, 2, 2026);",
     ERR_WRONG_FORMAT, "01/01/2026 01:02:03 4"},
    {"a moment of a valid date and an invalid time keeps the date",
     ON_MOMENT_ERROR "m->TimeDate(5, 60, 5, 5, 17, 12, 2026);", ERR_WRONG_FORMAT, "17/12/2026 01:02:03 4"},
    {"a moment of three invalid numbers", ON_MOMENT_ERROR "m->TimeDate(29, 2, 2027);", ERR_WRONG_FORMAT,
     "01/01/2026 01:02:03 4"},
    {"a moment moved beyond the range of day numbers", ON_MOMENT_ERROR "m->SetJulianDate(2147483647); m->AddHour(48);",
     ERR_WRONG_FORMAT, "30/10/5874777 01:02:03 4"},
};

INSTANTIATE_TEST_SUITE_P(DateTime, DateTimeErrorTest, ::testing::ValuesIn(kErrorCases));

// The count comes from the static method table and needs no engine; it has to follow when a record
// is added or removed.
TEST(DateTimeBindings, BindsEveryRecord) { EXPECT_EQ(kDateTimeMethodCount, 61); }

// The local date and time follow the process's time zone.
class DateTimeNowTest : public ScriptTest {
 protected:
  // The zone is saved before anything can change it, and as a copy, because a later setenv may
  // invalidate getenv's pointer. HadZone is needed besides the text: an empty TZ and an unset one
  // are different settings to the C library.
  void SetUp() override {
    const char* zone = getenv("TZ");
    HadZone = zone != nullptr;
    if (zone) SavedZone = zone;
    ScriptTest::SetUp();
  }
  void TearDown() override {
    ScriptTest::TearDown();
    if (HadZone) setenv("TZ", SavedZone.c_str(), 1);
    else unsetenv("TZ");
    // localtime_r is not required to look at TZ again by itself, so the restored zone is made
    // current here for whatever runs next in this process.
    tzset();
  }
  // The script's date and hour now against the standard library's, in the
  // given zone; retried once when the hour turns over in between.
  void ExpectLocal(const char* zone) {
    setenv("TZ", zone, 1);
    // Without this call the C library could go on using the previous zone, and `expected` would be
    // computed for the wrong one.
    tzset();
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::string expected = Local("%d/%m/%Y %H");
      E->ClearOutput();
      EXPECT_EQ(0, E->Run("new m = instance TimeDate(); new d = instance Date(); new t = instance Time();"
                          "trace m->PrintDMY(), \" \", m->Hour(), \"|\", d->Print(), \" \", t->Hour();"))
          << E->Errors();
      // The hour is read before and after the script. If both readings agree, the script's own
      // clock readings fell within that same hour and can be compared; otherwise the attempt is
      // repeated with a new expectation.
      if (expected != Local("%d/%m/%Y %H")) continue;
      // The format has fixed widths: "17/12/2026 07" holds the date in its first 10 characters, a
      // space, and the hour from index 11. atoi drops the leading zero, because the script traces
      // Hour() as a plain 7.
      std::string date = expected.substr(0, 10);
      int hour = atoi(expected.c_str() + 11);
      std::string line = date + " " + std::to_string(hour);
      // The moment comes first, then the separate date and time objects; all three must tell the
      // same local date and hour.
      EXPECT_EQ(E->Output(), line + "|" + line) << zone;
      return;
    }
  }
  static std::string Local(const char* format) {
    time_t now = time(nullptr);
    struct tm local;
    // localtime_r fills the caller's own struct instead of the shared one that localtime uses, so
    // nothing else can overwrite the result before it is formatted.
    localtime_r(&now, &local);
    char text[64];
    strftime(text, sizeof text, format, &local);
    return text;
  }
  bool HadZone = false;
  std::string SavedZone;
};

TEST_F(DateTimeNowTest, FollowsTheLocalTimeZone) {
  // Zones 26 hours apart: at any moment they show different dates.
  ExpectLocal("AAA+12");
  // In TZ texts the offset counts westwards, opposite to the usual notation: "AAA+12" is 12 hours
  // behind UTC and "BBB-14" is 14 hours ahead. At 11:00 UTC on the 5th, the first shows 23:00 on
  // the 4th and the second 01:00 on the 6th.
  ExpectLocal("BBB-14");
  ExpectLocal("UTC0");
}

// The objects start at fixed values, with both years at 1990, so a year above 2000 can come only
// from Update.
TEST_F(DateTimeNowTest, UpdateReadsTheClockAgain) {
  // The results are checked as ranges because the clock moves on; 86400000 is the number of
  // milliseconds in a day and therefore excluded.
  EXPECT_EQ(0, E->Run("new d = instance Date(1, 1, 1990); d->Update(); new t = instance Time(0, 0, 0, 0); t->Update();"
                      "new m = instance TimeDate(1, 1, 1990); m->Update();"
                      "trace d->Year() > 2000, m->Year() > 2000, t->GetTime() >= 0 && t->GetTime() < 86400000;"))
      << E->Errors();
  EXPECT_EQ(E->Output(), "TRUETRUETRUE");
}

}  // namespace
