// The access decision of the test broker: the file that $ZKBROK_TEST_GRANTS
// names holds one grant a line, "account password start" (start 1 or 0),
// written by the test. A request is granted when a line has its account and
// password (a request without password text never), and a start or a debug
// connect only when that line's start is 1.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "BrokerAccess.h"
#include "Variable.h"

// The grants file is read at each request instead.
void BrokerLoadAccess(bool) {}

int BrokerCheckAccess(const char* account, const Variable& password, int startWanted) {
  Variable& given = const_cast<Variable&>(password);
  const char* file = getenv("ZKBROK_TEST_GRANTS");
  if (!account || !file || given.GetType() != ZV_STRING || !given.GetData() || !given.GetData()[0]) return 0;
  FILE* grants = fopen(file, "r");
  if (!grants) return 0;
  char name[128], secret[128];
  int start = 0;
  int granted = 0;
  while (!granted && fscanf(grants, "%127s %127s %d", name, secret, &start) == 3)
    granted = strcmp(name, account) == 0 && strcmp(secret, given.GetData()) == 0 && (!startWanted || start == 1);
  fclose(grants);
  return granted;
}
