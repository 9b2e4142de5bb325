// The binding table of SerialPort (SerialPortBindings.cpp): 19 records in
// the order of the class's methods, ended by the null record.
#pragma once

#include "ZelkBind.h"

const CFuncDef* SerialBindingTable();
