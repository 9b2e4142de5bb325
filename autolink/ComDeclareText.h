// The pieces the type-information code shares when it writes script text:
// ANSI copies of COM texts, the look-up and insertion of declarations in
// the global list, and the filters that keep foreign texts in their place.
//
// Everything a type library says (type, member, constant and parameter
// type names, documentation, help file names) comes from outside the
// process. A name is written into the source only when it is a plain
// identifier of the language; a documentation string only inside its
// comment, with every comment opener or closer broken up and line breaks
// flattened; a help file name only inside its quotes, without quotes.
#pragma once

#include <string>

#include "platform/wincomauto.h"

class Processor;
class ComDeclare;

// A new[] ANSI copy of the UTF-16 text, null for null.
char* ComAnsiCopy(const OLECHAR* text);

// Whether the text may stand as a name in script source: a plain
// identifier (or, for a keyword, one that becomes plain with a leading
// "_", which is how a failing member is declared again).
bool ComIsScriptName(const char* name);
// Whether the text is a plain identifier that is no keyword.
bool ComIsPlainName(const char* name);
// The text as it may stand inside a /** ... **/ comment.
std::string ComCommentText(const char* text);
// The text as it may stand between double quotes inside such a comment.
std::string ComQuotedText(const char* text);

// The text that declares the class `name` (documented from the type), and
// the head of every member text (documented from the member).
std::string ComClassText(ITypeInfo* typeInfo, const char* name);
std::string ComMemberHead(ITypeInfo* typeInfo, MEMBERID id);

// The declaration listed under the key, or null (also for a key that is
// no plain name, which is never listed).
ComDeclare* ComFindDeclaration(Processor* processor, const char* key);
// Lists the declaration under the key, keeping the list sorted.
void ComInsertDeclaration(Processor* processor, const char* key, ComDeclare* declaration);
