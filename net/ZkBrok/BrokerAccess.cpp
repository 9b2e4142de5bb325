// The broker's access decision by its access list (BrokerAccess.h).
#include "BrokerAccess.h"

#include "AccessList.h"

namespace {

// Filled before the first connection exists and only read after that.
AccessList& List() {
  static AccessList list;
  return list;
}

}  // namespace

void BrokerLoadAccess(bool systemLogon) {
  List().SetAccountLogon(systemLogon);
  List().LoadAccessList();
}

int BrokerCheckAccess(const char* account, const Variable& password, int startWanted) {
  return List().CheckAccess(account, password, startWanted);
}
