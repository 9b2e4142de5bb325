// The broker's access decision for a request from another machine: nonzero
// when the account with the password may connect (startWanted 0) or start
// a program (startWanted 1). The program links exactly one definition;
// the broker's own refuses every request until an access list is read, so
// nothing is granted by a broker that has no list.
#pragma once

class Variable;

int BrokerCheckAccess(const char* account, const Variable& password, int startWanted);
