// The access decision of a broker without an access list: every request is
// refused (BrokerAccess.h).
#include "BrokerAccess.h"

int BrokerCheckAccess(const char*, const Variable&, int) { return 0; }
