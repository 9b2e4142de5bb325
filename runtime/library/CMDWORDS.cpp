// Cutting a command line into words (CommandWords.h).
#include "CommandWords.h"

#include <string.h>

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Whether the character at the end of the word is a quote that counts as
// one, not one written as \".
bool EndsWithQuote(const std::string& word) {
  size_t n = word.size();
  return n >= 1 && word[n - 1] == '"' && !(n >= 2 && word[n - 2] == '\\');
}

// A word opened by a quote is closed by a quote of its own, not by the one
// that opened it.
bool ClosesQuote(const std::string& word) { return word.size() >= 2 && EndsWithQuote(word); }

// Every \" of the word as a plain quote.
std::string Unescaped(const std::string& word) {
  std::string text;
  for (size_t i = 0; i < word.size(); i++) {
    if (word[i] == '\\' && i + 1 < word.size() && word[i + 1] == '"') continue;
    text += word[i];
  }
  return text;
}

}  // namespace

std::vector<CommandWord> SplitCommandWords(const char* text) {
  std::vector<CommandWord> words;
  if (!text) return words;
  const std::string line = text;
  size_t at = 0;
  const size_t n = line.size();
  while (true) {
    while (at < n && IsSeparator(line[at])) at++;
    if (at >= n) break;
    size_t start = at;
    while (at < n && !IsSeparator(line[at])) at++;
    std::string word = line.substr(start, at - start);
    if (word[0] == '"' && !ClosesQuote(word)) {
      while (true) {
        if (at >= n) break;
        word += ' ';
        at++;
        size_t more = at;
        while (at < n && IsSeparator(line[at])) at++;
        word += line.substr(more, at - more);
        if (at >= n) break;
        size_t wordStart = at;
        while (at < n && !IsSeparator(line[at])) at++;
        word += line.substr(wordStart, at - wordStart);
        if (EndsWithQuote(word)) break;
      }
    }
    if (word.size() >= 2 && word.front() == '"' && EndsWithQuote(word)) word = word.substr(1, word.size() - 2);
    CommandWord entry;
    entry.Text = Unescaped(word);
    entry.Start = start;
    words.push_back(entry);
  }
  return words;
}

std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> texts;
  for (const CommandWord& word : SplitCommandWords(line)) texts.push_back(word.Text);
  return texts;
}
