// Variable: the one value type of the language and of every native interface.
//
// A value is an 8-byte record, packed without padding: the 16-bit type word
// at offset 0, the 32-bit payload at offset 2 and the 16-bit class ID at
// offset 6. Arrays of values (vector elements, object fields, the value
// stack) are therefore dense. Hosts and extensions compile against this
// layout, so it is an interface between deliverables; the payload is 32 bits
// because the system runs as a 32-bit program, where it holds a pointer.
//
// The simple kinds (empty, boolean, char, int, float) live in the payload and
// are copied bitwise. Every other kind keeps its data on the run-time heap: a
// double in its own 8-byte block (so that every payload stays 32 bits), the
// other kinds in a heap `Object` that belongs to exactly one value and whose
// `self` field points back at that value. Copies are deep. A value that owns
// an object and moves to another address (Move, Swap, array growth) re-points
// the object's `self` (UpdateSelf). Pointers and references own nothing: they
// designate another value through its heap object and are counted in that
// object's pointer count, so an object that running code or a pointer still
// needs is never destroyed at once (deferred deletion, see Object.h).
//
// Every operation decides by the type groups below, always as bit tests on
// the type word; use the named predicates, never the raw masks. Only the
// value model reads or writes the bits of the record (SetRaw and its kin at
// the end of the class); everything else goes through named operations.
#pragma once

#include <stdint.h>
#include <stdio.h>

class Object;
class ZObject;
class GFunc;
class VFunc;
class CFunc;
class VarClass;
class VarRegister;
class String;
class Vector;
class Buffer;
struct FieldNameItem;
// The kind of a stored block (ZelkPack.h).
enum PackType : int;

// The type word of a value. 60 (number) is never the type of a value: it is
// the word for "any number" in parameter lists and casting error texts.
enum ZVARTYPE : uint16_t {
  ZV_EMPTY = 0,
  ZV_BOOLEAN = 1,
  ZV_CHAR = 4,
  ZV_INT = 8,
  ZV_FLOAT = 16,
  ZV_DOUBLE = 32,
  ZV_NUMBER = 60,
  ZV_SFUNC = 64,
  ZV_RFUNC = 128,
  ZV_CFUNC = 256,
  ZV_STRING = 512,
  ZV_VECTOR = 1024,
  ZV_OBJECT = 2048,
  ZV_POINTER = 4096,
  ZV_REFER = 0x8000,
};

// Type groups, tested by bits of the type word.
enum : uint16_t {
  ZVG_NUMBER = 0x3c,         // char, int, float, double
  ZVG_INTEGER = 0x0c,        // char, int
  ZVG_TEXT = 0x2c0,          // sfunc, rfunc, String: the object carries a String
  ZVG_FUNCTION = 0x1c0,      // sfunc, rfunc, cfunc
  ZVG_SCRIPT_FUNCTION = 0x0c0, // sfunc, rfunc: compiled from their source text
  ZVG_OWNING = 0xfc0,        // owns one heap object whose self is the value
  ZVG_OBJREF = 0x9fc0,       // the payload is a heap object
  ZVG_OVERLOADABLE = 0x9ec0, // operator methods are searched in the class
  ZVG_INDIRECT = 0x9000,     // pointer, reference
  ZVG_DISPATCH = 0x9800,     // pointer, reference, instance
};

// Fixed class IDs (name IDs of the built-in class names).
enum : uint16_t {
  CID_VECTOR = 1,
  CID_STRING = 2,
  CID_FUNCTION = 40,
  CID_ZELK = 41,
  CID_NUMBER = 42,
  CID_POINTER = 48,
  CID_DUMP = 49,
  CID_SFUNCTION = 53,
};

inline bool IsSimpleType(uint16_t t) { return t <= ZV_FLOAT; }
inline bool IsHeapType(uint16_t t) { return t > ZV_FLOAT; }
inline bool IsNumberType(uint16_t t) { return (t & ZVG_NUMBER) != 0; }
inline bool IsIntegerType(uint16_t t) { return (t & ZVG_INTEGER) != 0; }
inline bool IsTextType(uint16_t t) { return (t & ZVG_TEXT) != 0; }
inline bool IsFunctionType(uint16_t t) { return (t & ZVG_FUNCTION) != 0; }
inline bool IsScriptFunctionType(uint16_t t) { return (t & ZVG_SCRIPT_FUNCTION) != 0; }
inline bool IsOwningType(uint16_t t) { return (t & ZVG_OWNING) != 0; }
inline bool IsObjRefType(uint16_t t) { return (t & ZVG_OBJREF) != 0; }
inline bool IsOverloadableType(uint16_t t) { return (t & ZVG_OVERLOADABLE) != 0; }
inline bool IsIndirectType(uint16_t t) { return (t & ZVG_INDIRECT) != 0; }
inline bool IsDispatchType(uint16_t t) { return (t & ZVG_DISPATCH) != 0; }

// Native handler of a cfunc value: result register, argument registers (the
// object of a method last), their count and the calling engine.
typedef void (*ZelkHandler)(VarRegister& result, VarRegister* args, int count, void* context);

#pragma pack(push, 1)
class Variable {
 public:
  // ---- construction (the value is assumed empty; nothing is released)
  Variable() : Type(ZV_EMPTY), ClassID(0) { Payload.l = 0; }
  Variable(char c) : Type(ZV_CHAR), ClassID(0) { Payload.u = (uint8_t)c; }
  Variable(unsigned char c) : Type(ZV_CHAR), ClassID(0) { Payload.u = c; }
  Variable(int32_t n) : Type(ZV_INT), ClassID(0) { Payload.l = n; }
  Variable(float f) : Type(ZV_FLOAT), ClassID(0) { Payload.f = f; }
  Variable(double d);
  Variable(const Variable& other) : Type(ZV_EMPTY), ClassID(0) {
    Payload.l = 0;
    Copy(other);
  }
  Variable(ZVARTYPE type, const char* text);
  Variable(ZVARTYPE type, int32_t n);
  Variable(unsigned short* words, int count, void* handler);
  Variable(VarClass& cls, VarRegister* args, int count);
  explicit Variable(Variable* target);
  explicit Variable(Object* object);
  ~Variable() {
    if (Type > ZV_FLOAT) _Clear();
  }

  // ---- re-initialisation
  Variable& Init(ZVARTYPE type, const char* text);
  Variable& Init(ZVARTYPE type, int32_t n);
  Variable& Init(VarClass& cls, VarRegister* args, int count);
  Variable& Init(unsigned short* words, int count, const char* signature, void* handler);
  Variable& Init(ZVARTYPE type, Object* object);

  // ---- release
  void Clear() {
    if (Type > ZV_FLOAT) _Clear();
    else Type = ZV_EMPTY;
  }
  void _Clear();

  // ---- copy, assignment, moving
  Variable& operator=(const Variable& other) {
    if (this == &other) return *this;
    if (Type < ZV_DOUBLE) Copy(other);
    else _Assign(other);
    return *this;
  }
  Variable& operator=(char c);
  Variable& operator=(unsigned char c);
  // Over a simple value an int is written in place; a heap value first goes
  // through _AssignInt, which releases it (or refuses a parked record).
  __attribute__((always_inline)) Variable& operator=(int n) {
    if (Type > ZV_FLOAT) return _AssignInt(n);
    Payload.l = n;
    Type = ZV_INT;
    return *this;
  }
  Variable& _AssignInt(int32_t n);
  Variable& operator=(unsigned int n);
  Variable& operator=(unsigned short n);
  Variable& operator=(float f);
  Variable& operator=(double d);
  Variable& operator=(const char* text);
  Variable& operator=(Variable* target);
  Variable& operator=(Object* object);
  // Takes over the source's value, leaving the source empty. Over a simple
  // value, a source that owns no heap object (a simple value, a double's
  // block, a pointer) is a bitwise copy; the rest is _Move's.
  void Move(Variable& source) {
    if (Type <= ZV_FLOAT && !IsOwningType(source.Type)) {
      Type = source.Type;
      Payload.u = source.Payload.u;
      ClassID = source.ClassID;
      if (this != &source) source.Type = ZV_EMPTY;
      return;
    }
    _Move(source);
  }
  void _Move(Variable& source);
  void Swap(Variable& other);
  void UpdateSelf();
  void ReplaceObject(Variable& source);
  // Makes the value a String whose text is the caller's buffer, used in place.
  // The String takes ownership: the buffer must come from HMALLOC (or
  // StrDup), since releasing or resizing the String frees it with HFREE; a
  // stack or malloc buffer must never be handed over. The length form counts
  // the terminator (text length + 1). UnUse ends the use without freeing:
  // the buffer goes back to the caller, who frees it.
  void Use(char* data);
  void Use(char* data, int32_t length);
  void UnUse();
  void _Assign(const Variable& other);
  void _Copy(const Variable& other);

  // ---- names and classes
  uint16_t GetType() const { return Type; }
  static const char* GetTypeName(uint16_t type);
  const char* GetClassName() const;
  uint16_t GetClassID() const;
  VarClass* GetClass() const;
  int Cast(VarClass* cls);
  // Whether the class of the value's heap object (function values, strings,
  // instances, references) derives from the class ID; 0 for other values.
  int IsInheritFrom(uint16_t classID) const;

  // ---- booleans
  int IsTrue() const;
  void SetTrue() { SetBool(1); }
  void SetFalse() { SetBool(0); }
  void SetBool(int flag) {
    if (Type > ZV_FLOAT) {
      _SetBool(flag);
      return;
    }
    Payload.l = flag ? 1 : 0;
    Type = ZV_BOOLEAN;
  }
  void _SetBool(int flag);

  // ---- type questions and direct access
  int IsNumber() const { return IsNumberType(Type); }
  int IsPointer() const { return Type == ZV_POINTER; }
  int IsString() const;
  int IsVector() const;
  int IsStrFunc() const;
  Object* GetObject() const { return IsObjRefType(Type) ? Payload.o : nullptr; }
  Variable* GetPointer();
  ZObject* GetZObject() const;
  char* GetData() const;
  operator char*() const { return GetData(); }
  operator unsigned char*() const { return (unsigned char*)GetData(); }
  Variable* GetArray() const;
  int32_t GetDim() const;
  int32_t GetLen() const;
  int32_t GetID() const;
  int32_t GetAssID() const;
  void SetAssID(int32_t id);
  VFunc* GetFunction() const;
  CFunc* GetCFunction() const;
  uint16_t GetConstrID() const;

  // ---- raw access for callers that have tested the type
  unsigned char GetChar() const { return (unsigned char)(Payload.u & 0xff); }
  int32_t GetLong() const { return Payload.l; }
  float GetFloat() const { return Payload.f; }
  double GetDouble() const { return *Payload.d; }
  double* GetDoubleRef() const { return Payload.d; }
  int32_t* GetLongRef() { return &Payload.l; }
  float* GetFloatRef() { return &Payload.f; }
  char* GetCharRef() { return (char*)&Payload.u; }
  uint16_t GetStoredClassID() const { return ClassID; }
  void SetClassID(uint16_t id) { ClassID = id; }

  // ---- numeric reads (VAR_NUM.cpp): the simple kinds convert directly; an
  // instance, pointer or reference through its class's conversion method
  // (`Char`, `Integer`, `Float`, `Double`); anything else is error 75 and 0
  unsigned char GetCharNumb() const;
  int32_t GetLongNumb() const;
  float GetFloatNumb() const;
  double GetDoubleNumb() const;
  // The same reads as conversions. They are explicit because implicit ones
  // would make every mixed expression of the operator set (whose operands
  // are values built implicitly from numbers) ambiguous.
  explicit operator char() const { return (char)GetCharNumb(); }
  explicit operator unsigned char() const { return GetCharNumb(); }
  explicit operator int() const { return GetLongNumb(); }
  explicit operator unsigned int() const { return (unsigned int)GetLongNumb(); }
  explicit operator unsigned short() const { return (unsigned short)GetLongNumb(); }
  explicit operator float() const { return GetFloatNumb(); }
  explicit operator double() const { return GetDoubleNumb(); }

  // ---- comparison of values (VAR_CMP.cpp). The three-way comparisons
  // answer -1, 0 or 1 (this value against the other), the relations 1 or 0.
  // Values without an order between them are error 31 and count as equal.
  int Compare(const Variable& other) const;
  // A text value against a C string, byte by byte; error 78 and 0 for a
  // value without text.
  int Compare(const char* text) const;
  int Equal(const Variable& other) const;
  int NotEqual(const Variable& other) const;
  int Low(const Variable& other) const;
  int LowEq(const Variable& other) const;
  int Greate(const Variable& other) const;
  int GreateEq(const Variable& other) const;
  // Numbers equal to 0 (NaN included); objects through their `IsZero`.
  int IsZero() const;

  // The operator set (ZelkOps.h): the same-type number cases inline, the
  // rest through the run time. The compound assignments return the value.
  int operator>(const Variable& other) const;
  int operator>=(const Variable& other) const;
  int operator<(const Variable& other) const;
  int operator<=(const Variable& other) const;
  int operator==(const Variable& other) const;
  int operator!=(const Variable& other) const;
  int operator>(const char* text) const { return Compare(text) > 0; }
  int operator>=(const char* text) const { return Compare(text) >= 0; }
  int operator<(const char* text) const { return Compare(text) < 0; }
  int operator<=(const char* text) const { return Compare(text) <= 0; }
  int operator==(const char* text) const { return Compare(text) == 0; }
  int operator!=(const char* text) const { return Compare(text) != 0; }
  // Logic on booleans; a pointer, reference or instance asks its class's
  // `!`, `||` or `&&`. Both operands of `||` and `&&` are evaluated.
  int operator!() const;
  int operator||(const Variable& other) const;
  int operator&&(const Variable& other) const;
  Variable& operator+=(const Variable& other);
  Variable& operator-=(const Variable& other);
  Variable& operator*=(const Variable& other);
  Variable& operator/=(const Variable& other);
  Variable& operator%=(const Variable& other);
  Variable& operator|=(const Variable& other);
  Variable& operator&=(const Variable& other);
  Variable& operator^=(const Variable& other);
  Variable& operator++();
  Variable& operator--();
  Variable operator-() const;

  // ---- arithmetic of values (VAR_OP.cpp)
  // Modulus (`Norm` for objects), conjugate and bitwise complement, by
  // value; an operator no class defines is error 31 and the int 0.
  Variable Module() const;
  Variable Conjugate() const;
  Variable operator~() const;
  // Appends the other (texts, vector elements, or the class's `@=`); the
  // new length or dimension. MoveConcat takes the other's contents.
  int32_t Concat(Variable& other);
  int32_t MoveConcat(Variable& other);

  // ---- access (VAR_ACC.cpp)
  // Byte n of a text; out of bounds error 9 and the sink byte, a value
  // without text error 78. PutByte answers the byte written.
  char GetByte(int32_t position) const;
  char PutByte(int32_t position, char byte);
  // A field by name ID, class and name ID, name, or class name and name;
  // pointers and references are followed to the script object. A missing
  // member is error 6 and answers a sink value (emptied at each failed
  // access) so that a write after the error changes no live value.
  Variable& operator()(unsigned short nameID);
  Variable& operator()(unsigned short classID, unsigned short nameID);
  Variable& operator()(const char* name);
  Variable& operator()(const char* className, const char* name);
  // Field n of a script object; beyond the fields error 8, for a value
  // that is no script object error 40, both with the sink value.
  Variable& GetFieldByIndex(unsigned short n);
  // Null, 0 or 0xFFFF for a value that is no script object.
  Variable* GetFieldsArray() const;
  uint16_t GetNumbFields() const;
  FieldNameItem* GetFieldName(unsigned short n) const;
  uint16_t GetFieldIndex(unsigned short nameID) const;
  uint16_t GetFieldIndex(unsigned short classID, unsigned short nameID) const;

  // ---- conversion in place (VAR_ACC.cpp)
  // Numbers between the number types; the new type word, or 0xFFFF (a
  // casting error for a target that is no number type).
  uint16_t CastTo(ZVARTYPE type);
  // Between String, sfunc and rfunc; a casting error for other kinds.
  Variable& ToString();
  Variable& ToFunction();
  Variable& ToRFunction();
  // This value from the source's text (or number).
  Variable& ToNumber(Variable& source);
  Variable& ToBoolean(Variable& source);
  // An instance of the script class `WString` holding the UTF-16 text.
  Variable& MakeWString(unsigned short* text);
  // Removes the break points of every script function inside the value.
  void ClearBreakPoints();

  // ---- string operations (follow pointers and references as documented)
  String* GetString() const;
  int32_t sConcat(Variable& other);
  int32_t sConcat(const char* text);
  int32_t sInsert(Variable& other, int32_t position);
  int32_t sReplace(Variable& other, int32_t position, int32_t count);
  int32_t sRemove(int32_t position, int32_t count);
  int SetLen(int32_t n);
  int32_t ToCString();
  int32_t TrimTrail();
  int32_t TrimTrail(const char* set);
  int32_t TrimLead();
  int32_t TrimLead(const char* set);

  // ---- vector operations
  Vector* GetVector() const;
  void SetDim(int32_t n);
  int32_t vAppend(Variable& value);
  int32_t vMoveAppend(Variable& value);
  int32_t vConcat(Variable& value);
  int32_t vMoveConcat(Variable& value);
  int32_t vInsert(Variable& value, int32_t position, int move);
  int32_t vInsertElem(Variable& value, int32_t position, int move);
  int32_t vReplace(Variable& value, int32_t position, int move);
  int32_t vRemove(int32_t position, int32_t count);
  Variable& ExpandToVector(int32_t n);
  Variable& VariableToVector1();
  Variable& operator[](const Variable& index);
  Variable& operator[](int32_t index);

  // ---- printing (var_print.cpp)
  // The display form. It stops growing the buffer past 32 KiB, so that huge
  // or cyclic structures still end; 1, or 0 for a value of unknown type.
  int Print(Buffer& out) const;
  // A text as a quoted, escaped literal.
  void PrintBuffer(Buffer& out) const;
  // A hexadecimal dump of the first `count` bytes of a text (all when
  // negative; never more than the text holds).
  void PrintDump(Buffer& out, int32_t count) const;

  // The value a chain of references (FollowRefs) or of pointers and
  // references (FollowIndirect) ends at; the value itself for other kinds.
  Variable* FollowRefs();
  const Variable* FollowRefs() const;
  Variable* FollowIndirect();
  const Variable* FollowIndirect() const;

  // ---- serialized form (VAR_SER.cpp): a block "ZKS20", its u32 total
  // length, one record, and a CRC-16; the older form "ZKSER" is read, never
  // written. 1 for success, 0 after the error has been reported (44 to 47,
  // 82, or those of the class hooks), unless said otherwise. Writing a
  // script object runs its class's serialization hooks, reading one may
  // define its class and runs the reading hooks.
  // out becomes a String holding the block of this value.
  int Serialize(Variable& out);
  // Writes the block of this value into the file (created when missing),
  // which is left exactly as long as the block.
  int SerializeToFile(const char* path);
  // The size of this value's record (the block is 11 bytes more); -1 when
  // the value cannot be serialized.
  int32_t SerializeSize();
  // This value becomes the value of the block that the source String holds
  // at the offset.
  int UnSerialize(Variable& source, int32_t offset = 0);
  // Reads one block at the stream's position, which then ends after the
  // block; a stream that holds no block there is error 82, and its position
  // is restored.
  int UnSerialize(FILE* file);
  // Reads the block that fills the file.
  int UnSerializeFromFile(const char* path);
  // The size of the block at the offset of this String value, or -1.
  int32_t GetSerializedBlockSize(int32_t offset);
  // 1 when this String value starts with "ZKS20" or "ZKSER".
  int IsSerialized() const;

  // ---- packed form (VAR_LZW.cpp; the kinds in ZelkPack.h)
  // out becomes the packed block of this value: a String's bytes, or the
  // serialized block of any other value, as "ZKZ2" (LZW, 30 bytes or more)
  // or "ZS21" (stored); a String that already holds a packed block is
  // wrapped as "ZS22". 1, or 0 (out unchanged) when the value could not be
  // serialized.
  int LZWComp(Variable& out) const;
  // This value becomes what the packed block (a String) holds: a String of
  // the bytes, or the value itself when they are a packed serialized value.
  // 1, or 0 after error 48, 50, 71, 72 (this value unchanged) or 46 (this
  // value becomes the unpacked bytes).
  int LZWDecomp(const Variable& packed);
  // 1 when this String value starts with "ZS20", "ZSTR", "ZS21", "ZS22",
  // "ZKZ2" or "ZKZW".
  int IsCompressed() const;
  // The kind of this value's bytes; PACK_OTHER unless it is exactly a String.
  PackType GetPackType() const;
  // The block size stated by this String's header, or -1.
  int32_t GetPackSize() const;

  // ---- encoded form and six-bit text (VAR_RC5.cpp)
  // out becomes this value enciphered under the key text (exactly a String,
  // else error 5; an empty text is error 3): with pack 0 a String or
  // function value as it stands ("ZE12"), otherwise its packed form ("ZE10"
  // after LZW, "ZE11" after the stored form). 1, or 0 with out unchanged.
  int Rc5Encode(Variable& out, const Variable& key, int pack) const;
  // This value becomes the value encoded in the source (exactly a String)
  // under the key text; the source is not changed. "ZE12" gives the raw
  // bytes with their padding to a multiple of 8. 1, or 0 after an error (5,
  // 3, or those of unpacking).
  int Rc5Decode(const Variable& source, const Variable& key);
  // 1 when this value is a String or function value of more than 4 bytes
  // that starts with "ZE10", "ZE11" or "ZE12".
  int IsEncoded() const;
  // out becomes the six-bit text of this value's bytes ("Z6B", the count in
  // ten digits, four printable characters per three bytes, CR LF after 60
  // characters on a line); a value without text is error 78.
  int StrToSixBits(Variable& out) const;
  // This value becomes the bytes that the six-bit text in the source stands
  // for; a source without the header is error 89. 1 or 0 (value unchanged).
  int SixBitsToStr(const Variable& source);
  // 1 when this string value is longer than 12 bytes and starts with "Z6B",
  // "00" and eight more digits.
  int IsSixBits() const;

  // ---- shells: a heap type word without its heap part (a null payload),
  // what a value whose making stopped part-way holds. A shell has nothing to
  // release and must never be released or copied; code that must keep it
  // across script code sets it aside and makes it again.
  int IsShell() const { return Type >= ZV_DOUBLE && Payload.u == 0; }
  // Empties a shell without releasing anything (nothing else is changed).
  void ForgetShell() {
    if (IsShell()) Type = ZV_EMPTY;
  }
  // Makes this empty value a shell of the heap type and class again.
  void MakeShell(uint16_t type, uint16_t classID) {
    Type = type;
    Payload.u = 0;
    ClassID = classID;
  }

  // ---- the bits of the record: the value model's own, for code that moves
  // records bit for bit (stack slots, element arrays, parked records) and
  // then calls UpdateSelf on the new place, and for the tests of the value
  // model. Nothing else uses them; it uses the named operations above
  // (Move, Swap, assignment, the typed reads, the shells).
  void SetRaw(uint16_t type, uint32_t payload, uint16_t classID) {
    Type = type;
    Payload.u = payload;
    ClassID = classID;
  }
  uint32_t GetRawPayload() const { return Payload.u; }
  // Empties the record without releasing anything.
  void SetEmptyType() { Type = ZV_EMPTY; }

 protected:
  // Error 6 for a member the value lacks, with the value's heap object as
  // the processor's current object while it is reported.
  void NonMember(unsigned short classID, unsigned short nameID) const;
  void NonMember(unsigned short nameID) const;
  void NonMember(const char* name) const;
  void NonMember(const char* className, const char* name) const;

 private:
  friend class VarRegister;
  friend class Object;   // reports missing members through its owning value
  friend class ZObject;
  friend class Vector;
  friend class String;
  // The instruction handlers call the indexing, dispatch and increment
  // operations below.
  friend class Engine;
  // The value-model tests reach the private operations through it.
  friend struct VariablePeer;
  // The general forms of the operators by value and into a result
  // dispatch to operator methods (VAR_OP.cpp).
  friend class VarArithmetic;
  // Generated native code addresses the fields at their offsets.
  friend class RNative;

  // ---- arithmetic (VAR_OP.cpp)
  // Same number type on both sides, in place; the zero divisor of / and %
  // (and % of float or double) is error 10.
  void _Add(const Variable& other);
  void _Sub(const Variable& other);
  void _Multiply(const Variable& other);
  void _Divide(const Variable& other);
  void _Rest(const Variable& other);
  void _BitOr(const Variable& other);
  void _BitAnd(const Variable& other);
  void _BitXor(const Variable& other);
  // The other read as this value's number type, in place.
  void __Add(const Variable& other);
  void __Sub(const Variable& other);
  void __Multiply(const Variable& other);
  void __Divide(const Variable& other);
  void __Rest(const Variable& other);
  void __BitOr(const Variable& other);
  void __BitAnd(const Variable& other);
  void __BitXor(const Variable& other);
  // Compound assignment with promotion and overloading.
  Variable& _AddNumbAs(const Variable& other);
  Variable& _SubNumbAs(const Variable& other);
  Variable& _MulNumbAs(const Variable& other);
  Variable& _DivNumbAs(const Variable& other);
  Variable& _RestNumbAs(const Variable& other);
  Variable& _BitOrNumbAs(const Variable& other);
  Variable& _BitAndNumbAs(const Variable& other);
  Variable& _BitXorNumbAs(const Variable& other);
  Variable _UnaryMinus() const;
  void Increase();
  void Decrease();
  // Dispatch to operator methods by the operator's name ID; 1 when a
  // method ran. The forms with a leading underscore report a missing
  // operator (error 31) and try once more when a script handler cleared
  // the report.
  int OverloadUOperator(uint16_t nameID, VarRegister& result) const;
  int _OverloadUOperator(uint16_t nameID, VarRegister& result) const;
  int OverloadOperator(uint16_t nameID, const Variable& other);
  int OverloadBOperator(uint16_t nameID, VarRegister& result, const Variable& other) const;
  int _OverloadBOperator(uint16_t nameID, VarRegister& result, const Variable& other) const;
  // The system class's global operators, for a number on the left.
  int OverloadNumberOperator(uint16_t nameID, const Variable& other);
  int OverloadBNumberOperator(uint16_t nameID, VarRegister& result, const Variable& other) const;

  // ---- comparison and logic (VAR_CMP.cpp)
  // The natural order, without the methods of script objects.
  int _Compare(const Variable& other) const;
  // The sign of the argument against this value: 1 when this value is
  // empty, else error 31 and 0 when this value is not of the kind.
  int charCompare(unsigned char c) const;
  int boolCompare(int b) const;
  int longCompare(int32_t n) const;
  int floatCompare(float f) const;
  int doubleCompare(double d) const;
  // 1 when this value is a number equal to the argument.
  int charEqual(unsigned char c) const;
  int longEqual(int32_t n) const;
  int floatEqual(float f) const;
  int doubleEqual(double d) const;
  // The relations and (in)equality by the operator's name ID.
  int Relation(uint16_t nameID, const Variable& other) const;
  int Equality(uint16_t nameID, const Variable& other) const;
  int oLogNOT() const;
  int oLogOR(const Variable& other) const;
  int oLogAND(const Variable& other) const;
  int oLogXOR(const Variable& other) const;

  // ---- access and conversion (VAR_ACC.cpp)
  // The engine's indexing of a value by another value.
  Variable& oSQ(const Variable& index);
  // The kind change of ToString, ToFunction and ToRFunction.
  Variable& ToTextKind(ZVARTYPE type);

  void Copy(const Variable& other) {
    if (other.Type <= ZV_FLOAT) {
      Type = other.Type;
      Payload.u = other.Payload.u;
    } else {
      _Copy(other);
    }
  }
  int Print(Buffer& out, int indent) const;
  void PrintVector(Buffer& out, int indent) const;
  void PrintObject(Buffer& out, int indent) const;
  void _PrintBuffer(Buffer& out) const;
  void MakePointer(Variable* target);
  int InitString(VarClass& cls, VarRegister* args, int count);
  int InitVector(VarClass& cls, VarRegister* args, int count);

  // The ZVARTYPE word, exactly one kind; above ZV_FLOAT the payload is a
  // heap pointer (null only in a shell).
  uint16_t Type;
  union {
    int32_t l;    // int; boolean: nonzero for true (the value model writes 1)
    uint32_t u;   // the bits as such; char: the byte in the low 8 bits
    float f;      // float
    double* d;    // double: an 8-byte heap block that this value owns alone
    Object* o;    // owning kinds: the object, whose self is this value;
                  // pointer, reference: the designated value's object,
                  // counted in its pointer count
  } Payload;
  // Owning kinds: the class of the object (CID_STRING, CID_VECTOR, a script
  // class, ...); pointer, reference: CID_POINTER; not significant (and not
  // kept up to date) for the simple kinds and double.
  uint16_t ClassID;
};
#pragma pack(pop)

static_assert(sizeof(Variable) == 8, "Variable is an 8-byte record");

// Casts the register's value in place (CastTo); a register that designates a
// variable first takes its own copy, so the variable is never changed.
uint16_t CastTo(ZVARTYPE type, VarRegister& value);

// Sorts the values v[lo] to v[hi] (inclusive) in place by the three-way
// comparison of values (Compare): dir -1 ascending, 1 descending. It stops
// early when the thread has an error or a break request. Null v does
// nothing.
void _vQSort(Variable* v, int32_t lo, int32_t hi, int dir);

// The free operators and the inline members of the operator set.
#include "ZelkOps.h"
