// SearchPasses: the time limits of the passes of a connector's search for
// its peer over the candidates of the service list.
//
// A candidate is asked first with a limit of 1 s, so a search over a
// healthy machine is quick; a candidate that was too slow for that (a
// busy program) gets a second pass at 10 s. Further 10-second passes run
// only while the previous pass saw a time-out, and none begins once
// 120000 ms have passed since the end of the first pass, so a search over a
// candidate that never answers ends after about two minutes.
#pragma once

#include <windows.h>

class SearchPasses {
 public:
  enum : DWORD { FIRST_LIMIT = 1, LATER_LIMIT = 10, SEARCH_SPAN = 120000 };

  // The time limit of the next pass in seconds, or 0 when the search ends;
  // `timedOut`: a candidate of the pass just run timed out; `now`: the
  // clock in milliseconds.
  unsigned Next(bool timedOut, DWORD now) {
    switch (passes++) {
      case 0:
        return FIRST_LIMIT;
      case 1:
        firstEnd = now;
        return LATER_LIMIT;
      default:
        return timedOut && now - firstEnd < SEARCH_SPAN ? LATER_LIMIT : 0;
    }
  }

 private:
  int passes = 0;      // passes handed out so far
  DWORD firstEnd = 0;  // the clock at the end of the first pass
};
