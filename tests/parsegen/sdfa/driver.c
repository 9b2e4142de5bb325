/* Scans standard input with the generated tables by the longest match, as
   the scanner does, and prints one token code a line. Matches of rules
   without action flags are skipped; a rule with the exact flag looks its
   text up among the keywords. */
#include <stdio.h>
#include <string.h>

#include "sdfa_types.h"

extern SDFA_DATA scanner_tables;

enum { kExact = 0x80 };

int main(void) {
  static char text[1 << 20];
  size_t n = fread(text, 1, sizeof text - 1, stdin);
  size_t at = 0;
  while (at < n) {
    int state = 0, rule = -1;
    size_t end = at, pos = at;
    while (pos < n) {
      unsigned char next = scanner_tables.static_table[state][(unsigned char)text[pos]];
      if (next == 255) break;
      state = next;
      ++pos;
      if (scanner_tables.fare_vector[state] >= 0) {
        rule = scanner_tables.fare_vector[state];
        end = pos;
      }
    }
    if (rule < 0) {
      printf("error at %u\n", (unsigned)at);
      return 1;
    }
    const re_action *action = &scanner_tables.re_action_vector[rule];
    if (action->flags != 0) {
      int code = action->value;
      if (action->flags & kExact) {
        for (const SYM_ACT_PAIR *k = scanner_tables.exact_re_vector; k->text; ++k)
          if (strlen(k->text) == end - at && memcmp(k->text, text + at, end - at) == 0) code = k->code;
      }
      printf("%d\n", code);
    }
    at = end;
  }
  return 0;
}
