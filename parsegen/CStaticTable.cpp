/*
 * Turns a list of rules into byte tables that a scanner can run from. BootstrapReader encodes each
 * rule's notation and puts its character classes into the expression set of a temporary CDFA; the
 * constructor then has the CDFA build its states and copies rows, accepted rules, actions and
 * keywords into its own vectors. The record in data only points into those vectors, so it is valid
 * no longer than the object.
 */
#include "SDFA_DATA.h"

#include <string.h>

#include "CDFA.h"

namespace {

// Reads the bootstrap notation into encoded symbols.
class BootstrapReader {
 public:
  BootstrapReader(const char* text, CReSet& expressions) : p(text), set(expressions) {}

  re_symbols Read() {
    re_symbols out;
    out.Alloc(0, 8);
    while (*p) {
      char c = *p++;
      switch (c) {
        case '\\': out.Append(1, Escaped()); break;
        case '[': out.Append(1, ClassSymbol(ReadClass())); break;
        case '.': out.Append(1, ClassSymbol(AllButLineFeed())); break;
        case '(': case ')': case '*': case '+': case '?': case '|':
          out.Append(1, static_cast<unsigned short>(RE_OPERATOR + c));
          break;
        default: out.Append(1, static_cast<unsigned char>(c)); break;
      }
    }
    return out;
  }

 private:
  // At the end of the text p stays on the terminating zero, so the loops in Read and ReadClass
  // still see it and stop.
  unsigned char Escaped() {
    char c = *p;
    if (c) ++p;
    switch (c) {
      case 'n': return 10;
      case 't': return 9;
      case 'r': return 13;
      default: return static_cast<unsigned char>(c);
    }
  }

  unsigned char ClassChar() {
    char c = *p++;
    return c == '\\' ? Escaped() : static_cast<unsigned char>(c);
  }

  char_class ReadClass() {
    char_class table;
    memset(&table, 0, sizeof table);
    bool negate = *p == '~';
    if (negate) ++p;
    while (*p && *p != ']') {
      unsigned char low = ClassChar();
      unsigned char high = low;
      // A hyphen makes a range only when a character other than ] follows it: [a-c] marks 97 to
      // 99, while in [a-] the hyphen stands for itself.
      if (*p == '-' && p[1] && p[1] != ']') {
        ++p;
        high = ClassChar();
      }
      // The counter is an int because an unsigned char could never pass a high of 255 and the loop
      // would not end.
      for (int c = low; c <= high; ++c) table.member[c] = 1;
    }
    if (*p == ']') ++p;
    if (negate) {
      for (int c = 0; c < 256; ++c) table.member[c] = !table.member[c];
    }
    return table;
  }

  static char_class AllButLineFeed() {
    char_class table;
    memset(&table, 1, sizeof table);
    table.member['\n'] = 0;
    return table;
  }

  unsigned short ClassSymbol(const char_class& table) {
    return static_cast<unsigned short>(RE_CLASS + set.AddClass(table, 0));
  }

  const char* p;
  CReSet& set;
};

}  // namespace

CStaticTable::CStaticTable(const SDFA_RULE* rules, int32_t ruleCount, const SYM_ACT_PAIR* keywordList) {
  CDFA dfa;
  for (int32_t r = 0; r < ruleCount; ++r) {
    BootstrapReader reader(rules[r].expression, dfa.Expressions());
    dfa.Expressions().AddExpression(reader.Read(), 0);
    dfa.Actions().Add(re_action{rules[r].flags, rules[r].code});
  }
  dfa.BuildStates(true);

  int32_t n = dfa.States().Count();
  // States are numbered from 0, so 255 of them use 0 to 254 and leave the byte 255 free to mean no
  // transition.
  if (n > kMaxStaticStates) throw CDFA::class_exception(CDFA::kTooManyStates, -1, nullptr, kMaxStaticStates);
  lines.SetLength(n * 256);
  for (int32_t s = 0; s < n; ++s) {
    const state& st = dfa.States().At(s);
    for (int c = 0; c < 256; ++c) {
      unsigned short t = st.transitions.Data()[c];
      unsigned short next = t == kNoTransition ? static_cast<unsigned short>(kStaticNoTransition) : t;
      lines.Data()[s * 256 + c] = static_cast<char>(next);
    }
    fare.Add(st.rule);
  }
  for (int32_t r = 0; r < ruleCount; ++r) actions.Add(dfa.Actions().At(r));
  int32_t k = 0;
  // All texts are in place before the next loop takes pointers with CStr, since a list that grows
  // may move its strings.
  for (; keywordList && keywordList[k].text; ++k) texts.Add(string_t<char>(keywordList[k].text));
  for (int32_t i = 0; i < k; ++i) {
    keywords.Add(SYM_ACT_PAIR{keywordList[i].code, keywordList[i].flags, texts.At(i).CStr()});
  }
  keywords.Add(SYM_ACT_PAIR{0, 0, nullptr});

  data.NUMBER_OF_STATES = static_cast<uint16_t>(n);
  data.static_table = reinterpret_cast<const TABLE_LINE*>(lines.Data());
  data.fare_vector = fare.Data();
  data.re_action_vector = actions.Data();
  data.exact_re_vector = keywords.Data();
}
