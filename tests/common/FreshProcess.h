// Running one GoogleTest case in a fresh copy of the test program.
//
// Some cases need what only a new process has: the first window of the
// process (which fixes where its windows are reached from), or a library
// that the code under test loads once and keeps for the process. When the
// program runs that case alone, it goes on in place; when it runs more
// cases (a whole or shuffled run), the case is run again as the only case
// of a copy of this program started with --gtest_filter, and the copy's
// verdict and output become this case's. The copy is waited for a bounded
// time and killed after it.
#ifndef ZELK_TESTS_COMMON_FRESHPROCESS_H
#define ZELK_TESTS_COMMON_FRESHPROCESS_H

namespace zktest {

// True when the current case is to run here (the program runs it alone, or
// this is the fresh copy). Otherwise runs it in a fresh copy, records a
// failure when the copy failed, did not run it or did not end within
// `seconds`, and returns false: the caller then ends the case, typically
// from SetUp with GTEST_SKIP().
bool RunsInFreshProcess(int seconds = 100);

}  // namespace zktest

#endif  // ZELK_TESTS_COMMON_FRESHPROCESS_H
