// The words of a command line, split as Windows splits the command lines of
// the programs it starts, without a shell: blanks (spaces and tabs) separate
// words, and double quotes, which are dropped, keep blanks inside a word.
// CreateProcessA and the start of a service whose image path carries
// arguments both split their line here, so that a program and its arguments
// mean the same wherever a line names them.
#pragma once

#include <string>
#include <vector>

namespace zk {

// The words of the line; false for an unclosed quote or a line without a
// program. When the line begins with `program` followed by a blank or the
// end, that text is the first word as it stands (a program path may hold
// blanks where the caller names it apart from its arguments).
bool SplitCommandLine(const std::string& line, const std::string& program, std::vector<std::string>& words);

}  // namespace zk
