// Exceptions of message handlers stop at the window procedure.
#include "WndGuard.h"

#include "GuiString.h"
#include "ZelkError.h"

LRESULT GuardWindowMessage(const std::function<LRESULT()>& handle) {
  try {
    return handle();
  } catch (const exception_base& e) {
    ZelkError(ERR_CPP_ERROR, e.message());
  } catch (...) {
    ZelkError(ERR_CPP_ERROR);
  }
  return 0;
}
