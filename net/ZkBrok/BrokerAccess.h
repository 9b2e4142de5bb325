// The broker's access decision for a request from another machine: nonzero
// when the account with the password may connect (startWanted 0) or start
// a program (startWanted 1). The program links exactly one definition: the
// broker's own asks its AccessList (BrokerAccess.cpp), which is read once
// at start-up; a broker without a list refuses every request.
#pragma once

class Variable;

// Reads the access list and, with `systemLogon` ("/SYSTEM"), switches the
// machine's account logon on; called once on the main thread before the
// broker listens.
void BrokerLoadAccess(bool systemLogon);
int BrokerCheckAccess(const char* account, const Variable& password, int startWanted);
