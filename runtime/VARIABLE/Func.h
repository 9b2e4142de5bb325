// Function values: the heap objects of sfunc, rfunc and cfunc values.
//
// Every function value is a text-bodied object (`_VString`): a script
// function's text is its source, a native handler's text is its parameter
// description, 16-bit parameter-type words packed two bytes each. `GFunc`
// adds what both kinds share: the refer list (a script method's by-reference
// declaration, or a native handler's parameter-passing description), the
// class ID when the function is a constructor, and a comment.
//
// `VFunc` (sfunc and rfunc, class ID 53) also owns what is derived from the
// source: the byte code, produced on the first call, and the native code
// generated from it. Both are dropped whenever the text changes and when the
// object is cleared or destroyed, so a function never runs stale code.
// `CFunc` (cfunc, class ID 40) adds the handler's address and is padded to
// the size of a VFunc: the three kinds form one allocation group, so that
// the contents of two function objects can be exchanged in place and a
// cleared one rebuilt as a `Dump` instance without moving it.
#pragma once

#include <stdint.h>

#include "String.h"

class BCode;
class Engine;
class RGenerator;

// Entry of generated native code; called with the running engine.
typedef void (*NativeCode)(Engine* engine);

class GFunc : public _VString {
 public:
  explicit GFunc(Variable* self);
  GFunc(const char* text, Variable* self);
  GFunc(int32_t n, Variable* self);
  // Text and comment copied, refer list duplicated, constructor ID 0.
  GFunc(const GFunc& other, Variable* self);
  // Member-wise (the refer list pointer is shared): for moving a whole
  // object's contents, never between two live objects.
  GFunc(const GFunc& other) = default;
  GFunc& operator=(const GFunc& other) = default;
  ~GFunc() override;

  void SetComment(const char* text) { Comment.SetString(text); }
  void AddComment(const char* text) { Comment.sConcat(text); }
  void DeleteComment() { Comment.Clear(); }
  char* GetComment() const { return Comment.GetData(); }
  // Frees the old list and keeps a duplicate of the new one (null stays null).
  void SetReferList(const char* list);
  const char* GetReferList() const { return ReferList; }
  void SetConstrID(uint16_t classID) { ConstrID = classID; }
  uint16_t GetConstrID() const { return ConstrID; }
  // The texts, and when they are equal the comments.
  int Compare(const GFunc& other) const;
  // Takes the other's text and comment; the refer list and constructor ID
  // belong to a compiled declaration and are dropped.
  void Copy(const GFunc& other);

 protected:
  // Releases the refer list and the text, keeping the comment; the kinds
  // add their own parts and the Dump rebuild.
  void _Clear() override;

  char* ReferList;    // owned C string on the run-time heap, or null
  uint16_t ConstrID;  // class ID of the class this function constructs, or 0
  String Comment;     // the function's comment text
};

class VFunc : public GFunc {
 public:
  explicit VFunc(Variable* self);
  VFunc(const char* text, Variable* self);
  VFunc(int32_t n, Variable* self);
  // As GFunc's copying constructor, with the source position; no code.
  VFunc(const VFunc& other, Variable* self);
  // Member-wise (code pointers shared): never between two live objects.
  VFunc(const VFunc& other) = default;
  VFunc& operator=(const VFunc& other) = default;
  ~VFunc() override;

  // Takes ownership of the byte code, releasing the old one, and drops the
  // native code made from the old one.
  void SetCode(BCode* code);
  void DeleteCode();
  BCode* GetCode() const { return Code; }
  NativeCode GetRCode() const { return RCode; }
  uint16_t GetRCodeLen() const { return RCodeLen; }
  void SetFileName(const char* name) { FileName = name; }
  const char* GetFileName() const { return FileName; }
  void SetStartLine(int32_t line) { StartLine = line; }
  int32_t GetStartLine() const { return StartLine; }
  // Takes the other's text, comment and source position; drops all code.
  void Copy(const VFunc& other);
  // Takes the generator's code block over (the generator keeps no code),
  // seals it executable and makes it the native entry, releasing the old
  // native code; 1 on success, 0 (no native entry) when there was no code
  // or the block could not be sealed.
  int DownloadCode(RGenerator& generator);

  // How byte code is destroyed and freed: the byte-code module installs its
  // deleter before it hands byte code to a function. A function frees its
  // byte code only through that deleter.
  typedef void (*CodeDeleter)(BCode* code);
  static void SetCodeDeleter(CodeDeleter deleter);
  static CodeDeleter GetCodeDeleter();

 protected:
  void _Clear() override;

 private:
  void FreeByteCode();
  void DropNativeCode();

  BCode* Code;               // owned byte code; null until compiled
  NativeCode RCode;          // owned block of generated x86 code, or null
  uint16_t RCodeLen;         // bytes of native code
  const char* FileName;      // source file; borrowed, never freed here
  int32_t StartLine;         // first source line; -1 when unknown
  uint32_t SavedProtection;  // page protection in force before the code was made executable
  // Pads the object to the common size of the function group (the fields
  // above take 24 bytes, two of them alignment behind RCodeLen).
  char Reserve[kFunctionObjectSize - sizeof(GFunc) - 24];
};

class CFunc : public GFunc {
 public:
  explicit CFunc(Variable* self);
  // As GFunc's copying constructor, with the handler.
  CFunc(const CFunc& other, Variable* self);
  // Member-wise, the reserve included.
  CFunc(const CFunc& other) = default;
  CFunc& operator=(const CFunc& other) = default;

  // The text (a C string) and the handler.
  void SetCFunc(const char* text, void* handler);
  void SetHandler(ZelkHandler handler) { Handler = handler; }
  ZelkHandler GetFunc() const { return Handler; }
  // Texts, comments, then the handler addresses (0 when the same, otherwise
  // -1 or 1 by address order).
  int Compare(const CFunc& other) const;
  void Copy(const CFunc& other);
  // 1 when the handler's parameter words accept the arguments; a handler
  // whose sole parameter is `copy` accepts any (METHOD.cpp).
  int CompareParam(VarRegister* args, int count);

 protected:
  void _Clear() override;

 private:
  ZelkHandler Handler;  // the native handler, or null
  // Pads the object to the common size of the function group.
  char Reserve[kFunctionObjectSize - sizeof(GFunc) - sizeof(ZelkHandler)];
};

static_assert(sizeof(VFunc) == kFunctionObjectSize, "VFunc has the size of the function group");
static_assert(sizeof(CFunc) == kFunctionObjectSize, "CFunc has the size of the function group");
