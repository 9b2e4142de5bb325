// The SQLSTATE table: the codes the driver manager and the drivers answer
// in ODBC 2.x form (the environment is allocated the 2.x way), each with its
// standard text, numbered 1 to 79 in a fixed order that scripts see as
// OdbcDs::SQLState. Number 0 stands for every code the table does not list.
//
// The texts are code-page 1252 bytes, as the ANSI side of the run time holds
// them: three carry a TAB before "(DM)" and three the byte 0x92 as their
// apostrophe. Two rows (42000 and 37000) share one text.
#pragma once

#include <stdint.h>

// Rows in the table; numbers run 1..kSqlStateCount.
constexpr int32_t kSqlStateCount = 79;

// The number of the row whose code is exactly the text (five characters
// and its end), 0 for a null text or a code not listed.
int32_t SQLStateIndex(const char* state);

// The standard text of row `number`; "Unknown SQL State" outside 1..79.
const char* SQLStateText(int32_t number);

// The code of row `number` (1..79), null outside.
const char* SQLStateCode(int32_t number);
