// CommandWords: how a command line is cut into words, for the hosts that
// read their own line and for the run time that starts programs.
//
// Blanks and tabs separate words. A word that begins with a double quote
// and does not end with one is joined with the words that follow (the
// separator behind each joined word becomes a blank, further blanks and
// tabs stay as they are) until the joined word ends with a double quote, or
// up to the end of the line. A word that then begins and ends with a double
// quote loses both. A quote inside a word is an ordinary character.
//
// A backslash right before a double quote makes that quote a character of
// the word: it neither opens nor closes a quoted word, and the backslash is
// dropped. That is how a program started from a command line gets an
// argument holding a quote (sh -c "test \"$X\" = 1"); any other backslash
// stays, so paths keep theirs.
//
// Each word keeps the offset where it began in the line, which the hosts
// need to find the rest of a quoted value on the line.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

struct CommandWord {
  std::string Text;
  size_t Start = 0;  // offset of its first character in the line
};

// The words of the line; a null line has none.
std::vector<CommandWord> SplitCommandWords(const char* line);
// Their texts alone.
std::vector<std::string> SplitCommandLine(const char* line);
