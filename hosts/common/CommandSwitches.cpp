// Telling switches from words (CommandSwitches.h).
#include "CommandSwitches.h"

#include <string.h>
#include <strings.h>

#include <vector>

#include "CommandWords.h"

namespace zkswitch {

const char kEndOfSwitches[] = "--";

namespace {

bool IsLead(char c) { return c == '/' || c == '-'; }

bool HasSeparator(const std::string& text, size_t from) { return text.find_first_of("/\\", from) != std::string::npos; }

bool Matches(const std::string& word, const SwitchRule& rule) {
  // A lone "/" or "-" is no switch; the length check also leaves at least one character behind the
  // lead for the comparisons below.
  if (word.size() < 2 || !IsLead(word[0])) return false;
  const char* rest = word.c_str() + 1;
  switch (rule.Form) {
    case ValueForm::Whole: return strcasecmp(rest, rule.Name) == 0;
    // Only the letter is compared, so a Whole name beginning with the same letter must stand
    // earlier in the table to be reached.
    case ValueForm::Path: return strncasecmp(rest, rule.Name, 1) == 0;
    // The search starts behind the letter, past the leading '/': "/teng" matches, while "/tmp/x"
    // has a separator at offset 4 and stays a word.
    case ValueForm::Name: return strncasecmp(rest, rule.Name, 1) == 0 && !HasSeparator(word, 2);
  }
  return false;
}

}  // namespace

bool EndsSwitches(const std::string& word) { return word == kEndOfSwitches; }

const SwitchRule* MatchSwitch(const std::string& word, const SwitchRule* table, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (Matches(word, table[i])) return &table[i];
  return nullptr;
}

size_t SwitchesEnd(const std::string& line) {
  for (const CommandWord& word : SplitCommandWords(line.c_str()))
    if (EndsSwitches(word.Text)) return word.Start;
  return line.size();
}

std::string WithSwitch(const std::string& line, const char* word) {
  const size_t end = SwitchesEnd(line);
  if (end == line.size()) return line + " " + word;
  // The blank before "--" stays in the first part: "/BATCH -- a" with "/HIDE" splits at 7 and
  // gives "/BATCH /HIDE -- a".
  return line.substr(0, end) + word + " " + line.substr(end);
}

}  // namespace zkswitch
