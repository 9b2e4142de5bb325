// The tokens of a resource script after preprocessing: the preprocessor
// reads the script and the files it includes, keeps the lines its
// conditions leave in, expands macros, and hands the statement parser one
// flat list of tokens, each knowing the file and line it came from.
//
// Strings are decoded when read (escapes, doubled quotes, the script's code
// page), so the parser sees UTF-16 text. Problems are thrown as ScriptError
// and caught at the compiler's entry point; no exception leaves it.
#ifndef ZELK_MODULES_PACKER_SCRIPTTOKENS_H
#define ZELK_MODULES_PACKER_SCRIPTTOKENS_H

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ResourceScript.h"

namespace zk {
namespace rc {

struct ScriptError {
  std::string File;
  int Line = 0;
  std::string Message;
};

enum class TokenKind { End, Name, Number, String, Punct };

struct Token {
  TokenKind Kind = TokenKind::End;
  std::string Text;      // a name or punctuation as written; a number's digits
  uint32_t Value = 0;    // a number's value
  bool Long = false;     // a number with an L suffix
  std::u16string Str;    // a string's decoded text
  bool Wide = false;     // an L"..." string
  std::shared_ptr<const std::string> File;
  int Line = 0;

  bool Is(const char* punct) const { return Kind == TokenKind::Punct && Text == punct; }
  // A name compared without regard to case (keywords).
  bool IsWord(const char* word) const;
};

[[noreturn]] void Fail(const Token& at, const std::string& message);

// The built-in Win32 constants a script may use without including a header.
bool BuiltinConstant(const std::string& name, uint32_t& value);

// Preprocesses the script and everything it includes into tokens; the last
// token is an End token at the end of the script.
std::vector<Token> PreprocessScript(const std::string& path, const std::string& text,
                                    const ResourceScriptOptions& options);

// The folder part of a path, with its closing separator ("" for a bare name).
std::string FolderOf(const std::string& path);

// Reads a file through the options' reader or the file system.
bool ReadScriptFile(const ResourceScriptOptions& options, const std::string& path, std::string& bytes);

}  // namespace rc
}  // namespace zk

#endif
