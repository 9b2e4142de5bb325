// String: the growable byte string of the run time, and the heap objects that
// give one to a value.
//
// A `String` is a length and a buffer on the run-time heap. The buffer always
// has exactly length + 1 bytes with data[length] == 0, so the text is also a
// C string; there is no spare capacity, and every change of length
// reallocates to the exact size. Texts are bytes and may hold zero bytes
// inside their length. A `String` never shares its buffer, except memory that
// an owner lends it (Lend), which it never frees or resizes. Since the buffer
// comes from HMALLOC, a String filled by one module can be resized or freed by
// another.
//
// `_VString` is the heap object (see Object.h) that carries one text; it is
// also the base of the function values. `VString` is what a String value
// (type 512, class ID 2) holds: `_VString` padded to the common size of the
// instance group, so that it can be rebuilt in place as a script object.
//
// Lengths, positions and counts come from scripts, so they are checked: a
// negative length is error 88 and one whose buffer would not fit a 32-bit
// byte count is error 1; a position or range outside the text is error 9.
// Each leaves the text unchanged (a constructor gives no buffer). Every edit
// also takes the string itself, or text inside its own buffer, as its source.
#pragma once

#include <stdint.h>

#include "Object.h"

// The longest text whose buffer (length + 1 bytes) still has a byte count
// that the run-time heap accepts (a positive 32-bit int).
enum : int32_t { kMaxStringLength = 0x7FFFFFFF - 1 };

class String {
 public:
  String() : Length(0), Data(nullptr) {}
  explicit String(int32_t n);
  String(const char* text);
  String(const String& other);
  String& operator=(const String& other);
  ~String();

  void Clear();
  void Use(char* text);
  void Use(char* buffer, int32_t size);
  void UnUse();
  // Memory that an owner lays Strings over (with Use) and keeps: while it is
  // lent, a String holding it never frees or resizes it; an edit that
  // changes the length, or clearing, lets go of it, and the String goes on
  // with a buffer of its own. The owner ends the lending before it frees
  // the memory.
  static void Lend(const char* buffer);
  static void EndLend(const char* buffer);
  void SetString(const char* text);
  void SetString(int32_t n);
  int32_t sConcat(const String& other);
  int32_t sConcat(const char* text);
  // What a value contributes: one byte for a char or an int, the text of a
  // function or String, a script object's string part (VAR_STR.cpp).
  int32_t sConcat(Variable& value);
  int32_t sInsert(const String& other, int32_t position);
  int32_t sReplace(const String& other, int32_t position, int32_t count);
  int32_t sRemove(int32_t position, int32_t count);
  int Compare(const String& other) const;
  void Copy(const String& other);
  void Move(String& other);
  char& Byte(int32_t index);
  char* GetData() const { return Data; }
  int32_t GetLen() const { return Length; }

  // Process-wide sink byte handed out by failed byte access.
  static char NoBuffer;

  // Whether n is a length a text can have; reports error 88 or 1 when it is
  // not.
  static bool AcceptLength(int32_t n);

 private:
  // Resizes to `wanted` bytes for the growing edits; false (text as it was)
  // when that length is too large or the buffer cannot be had.
  bool GrowTo(int64_t wanted);

  int32_t Length;  // bytes of text, not counting the terminator
  char* Data;      // length + 1 bytes, or null
};

class _VString : public Object {
 public:
  explicit _VString(Variable* self) : Object(nullptr, self) {}
  _VString(const _VString& other, Variable* self) : Object(nullptr, self), Text(other.Text) {}
  _VString(const String& text, Variable* self) : Object(nullptr, self), Text(text) {}
  _VString(int32_t n, Variable* self) : Object(nullptr, self), Text(n) {}
  _VString(const char* text, Variable* self) : Object(nullptr, self), Text(text) {}
  _VString(const _VString& other) = default;
  _VString& operator=(const _VString& other) = default;
  ~_VString() override;

  int IsString() const override { return 1; }
  char* GetData() override { return Text.GetData(); }
  int32_t GetLen() const override { return Text.GetLen(); }
  char* _GetData() const { return Text.GetData(); }
  int32_t _GetLen() const { return Text.GetLen(); }
  char& Byte(int32_t index) override { return Text.Byte(index); }
  void SetString(const char* text) override { Text.SetString(text); }
  void SetString(int32_t length) override { Text.SetString(length); }
  void _SetString(const char* text) { Text.SetString(text); }
  void _SetString(int32_t length) { Text.SetString(length); }
  void Copy(const _VString& other) { Text.Copy(other.Text); }
  int Compare(const _VString& other) const { return Text.Compare(other.Text); }
  String& GetText() { return Text; }
  const String& GetText() const { return Text; }

 protected:
  void _Clear() override;

  String Text;  // the text (a String's text, a function's source or parameter words)
};

class VString : public _VString {
 public:
  explicit VString(Variable* self) : _VString(self) {}
  VString(const VString& other, Variable* self) : _VString(other, self) {}
  VString(const String& text, Variable* self) : _VString(text, self) {}
  VString(int32_t n, Variable* self) : _VString(n, self) {}
  VString(const char* text, Variable* self) : _VString(text, self) {}
  VString(const VString& other) = default;
  VString& operator=(const VString& other) = default;

 private:
  // Pads the object to the common size of the instance group.
  char Reserve[kInstanceObjectSize - sizeof(_VString)];
};

static_assert(sizeof(VString) == kInstanceObjectSize, "VString has the size of the instance group");
