// CommandSwitches: how the system's programs (zkapp, zelkappl, zelkserv,
// zkbrok) tell their switches from the words they pass on.
//
// A program describes its switches in a table, in the order its words are
// tested; the first entry a word matches decides. A switch begins with '/'
// (the system's own form) or '-' (the form of Linux programs), followed by
// its name in any case. What may follow the name is the switch's value form:
//
//   Whole  the word is the switch and nothing else: "/BATCH", "-batch";
//   Path   a letter and the rest of the word, possibly empty, as it stands:
//          "/pAPP.prj", "-p/work/app.prj", "/l" (the Path form cannot be
//          told from an absolute path that begins with the same letter:
//          "/proc/x" is the project "roc/x");
//   Name   a letter and a value without a path separator: "/teng"; so
//          "/tmp/data.txt" is no switch but a word.
//
// The word "--" ends the switches: every word after it is passed on as it
// stands, whatever it looks like. That is the way to hand a program a path
// such as /proc/x or /lib/x, and words beginning with '-' of its own.
#pragma once

#include <stddef.h>

#include <string>

namespace zkswitch {

enum class ValueForm { Whole, Path, Name };

struct SwitchRule {
  const char* Name;  // without its leading '/' or '-'; one letter for Path and Name
  ValueForm Form;
  int Id;            // the program's own number for the switch
};

// The word that ends the switches.
extern const char kEndOfSwitches[];  // "--"

bool EndsSwitches(const std::string& word);

// The first entry of the table that the word is, or null when it is none
// (a word to pass on). The value of a Path or Name switch starts at offset
// 2 of the word.
const SwitchRule* MatchSwitch(const std::string& word, const SwitchRule* table, size_t count);
template <size_t N>
const SwitchRule* MatchSwitch(const std::string& word, const SwitchRule (&table)[N]) {
  return MatchSwitch(word, table, N);
}

// Where the switches of a command line end: the offset of its "--" word,
// or the line's length when it has none. Words are cut as SplitCommandWords
// cuts them.
size_t SwitchesEnd(const std::string& line);

// The command line with one more switch word: right before its "--" when
// it has one (so that the program still reads it as a switch), else at
// its end; a blank separates it from its neighbours.
std::string WithSwitch(const std::string& line, const char* word);

}  // namespace zkswitch
