// A look-up that a script error handler may mend.
//
// When something a script asked for is missing (a method that accepts the
// call, an operator method), the failure is reported; a script handler that
// takes the report (the error is no longer pending afterwards) may have
// supplied what was missing, by defining the method, so the look-up is made
// once more. A failure of that second look-up is the same failure, which the
// handler has already answered: it is not reported again. So one failed
// operation asks a handler once, and the handler's answer stands.
#pragma once

#include "Owner.h"
#include "ZelkError.h"

// `find` answers what it found (a method, or nonzero when an operator method
// ran) or null/0; `report` raises the error of a failure.
template <class Find, class Report>
auto FindReportedOnce(Find find, Report report) -> decltype(find()) {
  auto found = find();
  if (found) return found;
  report();
  if (::GetErrorStatus() & kErrorPending) return found;
  return find();
}
