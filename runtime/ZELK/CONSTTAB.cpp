// The process-wide table of named constants. It lives beside the parse tree
// rather than with the other vocabulary tables because its items hold trees.
#include "TABLES.h"
#include "Token.h"

ConstTable Token::Constants(kConstantBuckets);
