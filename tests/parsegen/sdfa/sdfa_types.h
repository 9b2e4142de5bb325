/* The types the generated scanner tables are written in: one byte per
   character and state (255: no transition), the accepted rule per state,
   the action of each rule, and the exact keywords ended by a null text. */
#ifndef SDFA_TYPES_H
#define SDFA_TYPES_H
#include <stddef.h>
typedef unsigned char TABLE_LINE[256];
typedef struct { unsigned int flags; int value; } re_action;
#define re_action(flags, value) { flags, value }
typedef struct { int code; unsigned int flags; const char *text; } SYM_ACT_PAIR;
typedef struct {
  unsigned short NUMBER_OF_STATES;
  const TABLE_LINE *static_table;
  const int *fare_vector;
  const re_action *re_action_vector;
  const SYM_ACT_PAIR *exact_re_vector;
} SDFA_DATA;
#endif
