// The serialized form of values.
//
// A block is the magic "ZKS20", the u32 total length, one record (a u16 type
// word and its payload) and the CRC-16 of everything before it, high byte
// first. Strings, functions (their source text only), vectors and script
// objects are written depth first; a pointer is written as the block offset
// of the record of the value that owns the pointed object, so pointers
// between the values of one block survive the trip. The older form "ZKSER"
// (a u8 type code, no length, no check value, no pointers) is still read.
//
// Writing sizes the value in one pass, allocates the exact block once and
// writes it; pointers are patched at the end from two flat tables of
// (offset, object) pairs. Reading trusts nothing in the block: every count
// and length is checked against the bytes left before anything is
// allocated, nesting is bounded, and a pointer must name the offset of a
// record read from the same block.
//
// Reading a script object may define its class when it is unknown (rebuilt
// from the stored field labels) and runs the class's reading hooks: that is
// what the format is for, so a block from an untrusted source can run the
// script code of the classes it names.
#include "MemBuffer.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine.h"
#include "Object.h"
#include "Owner.h"
#include "String.h"
#include "TABLES.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZObject.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

const char kFile[] = "VAR_SER";
const char kMagic[] = "ZKS20";
const char kOldMagic[] = "ZKSER";
const char kPackedMagic[] = "ZKZ20";
enum : int32_t {
  kMagicLength = 5,
  kHeaderLength = 9,    // magic and total length
  kBlockOverhead = 11,  // header and check value
  kMaxName = 255,       // names and labels carry u8 lengths
  kCRCWindow = 16777216,
  kFileChunk = 32768,
};

// Name IDs of the persistence hooks.
enum : uint16_t {
  kGetCPPClassSize = 50,
  kUnSerializeCPPClass = 51,
  kSerializeCPPClass = 52,
  kOnUnSerialize = 55,
  kOnSerialize = 56,
  kGetSerializedSize = 58,
  kSerializeHook = 59,
  kUnSerializeHook = 60,
};

// Flags byte of an instance record.
enum : uint8_t {
  kHasVectorPart = 1,
  kHasNativeState = 2,
  kHasOwnBytes = 4,
};

// Type codes of the old form.
enum : uint8_t {
  kOldEmpty = 0,
  kOldPointer1 = 1,
  kOldPointer2 = 2,
  kOldChar = 3,
  kOldInt = 4,
  kOldFloat = 5,
  kOldDouble = 6,
  kOldString = 7,
  kOldFunction = 8,
  kOldCFunc = 9,
  kOldVector = 10,
  kOldInstance = 11,
};

Owner* CurrentOwner() {
  ZVConnect* registry = ZVConnect::GetConnector();
  return registry ? registry->GetOwner() : nullptr;
}

// Reports an error whose detail names something from the block. The error
// buffer takes a detail text that begins with the block magic for a whole
// block and copies as many bytes as its length field states, which would
// read past a short name; such a name is reported without the detail.
bool LooksLikeBlock(const std::string& text) { return text.compare(0, kMagicLength, kMagic) == 0; }
void ReportNamed(int32_t code, const std::string& text) {
  if (LooksLikeBlock(text)) ZelkError(code);
  else ZelkError(code, text.c_str());
}
void WarnNamed(int32_t code, const std::string& text) {
  if (LooksLikeBlock(text)) ZelkWarning(code);
  else ZelkWarning(code, text.c_str());
}

bool ErrorPending() { return GetErrorStatus() != 0; }

void PutU16(unsigned char* at, uint16_t n) {
  at[0] = (unsigned char)n;
  at[1] = (unsigned char)(n >> 8);
}
void PutU32(unsigned char* at, uint32_t n) {
  for (int i = 0; i < 4; ++i) at[i] = (unsigned char)(n >> (8 * i));
}
uint32_t GetU32(const unsigned char* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// The text of a name ID ("" when it has none).
const char* NameOf(uint16_t id) {
  const char* name = Token::_GetIDName(id);
  return name ? name : "";
}

// The label of field n of a class: declaring class, "@", field name.
std::string FieldLabel(VarClass* cls, int n) {
  FieldNameItem* item = cls->GetFieldName(n);
  if (!item) return std::string();
  return std::string(NameOf(item->GetOwnerName())) + "@" + NameOf(item->GetName());
}

// A hook may be the class's own or inherited: a class derived from one with
// native state (a script class over an extension's class) keeps it.
bool HasHook(VarClass* cls, uint16_t id, int depth = 0) {
  if (!cls || depth > 64) return false;
  if (cls->HasMethod(id)) return true;
  for (int i = 0; i < cls->GetNumberParents(); ++i)
    if (HasHook(cls->GetParent(i), id, depth + 1)) return true;
  return false;
}

// Runs a hook method of the object's class, with one argument or none; the
// result lands in `result`. False when no method ran.
bool CallHook(Object* object, uint16_t id, Variable* argument, Variable& result) {
  VarRegister reply;
  VarRegister args[1] = {VarRegister(argument)};
  int ran = Services().RunOperator(id, object, argument ? args : nullptr, argument ? 1 : 0, reply);
  if (ran) result = reply.GetVar();
  reply.Clear();
  return ran != 0;
}

int32_t HookNumber(Object* object, uint16_t id) {
  Variable result;
  if (!CallHook(object, id, nullptr, result)) return -1;
  return result.IsNumber() ? result.GetLongNumb() : -1;
}

// Forbids yielding the global lock while a value is written: the hooks run
// script code, which could otherwise let another thread change the values.
class ExclusiveScope {
 public:
  ExclusiveScope() : Processor(CurrentOwner()), Set(false) {
    if (Processor && Processor->IsInCriticalSection() && !Owner::IsExclusiveCriticalSection()) {
      Processor->SetExclusiveCriticalSectionUsage(1);
      Set = true;
    }
  }
  ~ExclusiveScope() {
    if (Set) Processor->SetExclusiveCriticalSectionUsage(0);
  }
  ExclusiveScope(const ExclusiveScope&) = delete;
  ExclusiveScope& operator=(const ExclusiveScope&) = delete;

 private:
  Owner* Processor;
  bool Set;
};

// ---------------------------------------------------------------- sizing

// The record size of a value, or -1 when it cannot be written. Sizes are
// summed in 64 bits so that huge values cannot wrap.
int64_t RecordSize(Variable& value, int depth);

int64_t InstanceSize(Variable& value, int depth) {
  ZObject* object = value.GetZObject();
  VarClass* cls = object ? object->GetClass() : nullptr;
  if (!cls) {
    ZelkError(ERR_CANT_SERIALIZE_OBJECT_OF_UNKNOWN_CLASS);
    return -1;
  }
  Variable scratch;
  if (HasHook(cls, kOnSerialize)) CallHook(object, kOnSerialize, nullptr, scratch);
  object = value.GetZObject();  // the hook may have replaced the value's object
  if (!object || object->GetClass() != cls) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return -1;
  }
  size_t nameLength = strlen(NameOf(cls->GetClassName()));
  if (nameLength > kMaxName) {
    ZelkError(ERR_CANT_SERIALIZE_OBJECT_OF_UNKNOWN_CLASS, NameOf(cls->GetClassName()));
    return -1;
  }
  bool own = HasHook(cls, kGetSerializedSize) && HasHook(cls, kSerializeHook);
  int64_t size = 2 + 4 + 1 + (int64_t)nameLength;
  Variable* fields = object->GetFieldsArr();
  for (int i = 0; i < object->GetNumbFields(); ++i) {
    std::string label = FieldLabel(cls, i);
    if (label.size() > kMaxName) {
      ZelkError(ERR_CANT_SERIALIZE_OBJECT_OF_UNKNOWN_CLASS, label.c_str());
      return -1;
    }
    int64_t field = own ? 2 : RecordSize(fields[i], depth + 1);
    if (field < 0) return -1;
    size += 1 + (int64_t)label.size() + field;
  }
  size += 1;
  if (String* part = object->GetString()) size += 4 + part->GetLen();
  size += 1;
  if (Vector* part = object->GetVector()) {
    size += 4;
    for (int32_t i = 0; i < part->GetDim(); ++i) {
      int64_t element = RecordSize((*part)[i], depth + 1);
      if (element < 0) return -1;
      size += element;
    }
  }
  if (own) size += 4 + std::max<int32_t>(0, HookNumber(object, kGetSerializedSize));
  if (object->GetAssID() != 0 && HasHook(cls, kGetCPPClassSize))
    size += 4 + std::max<int32_t>(0, HookNumber(object, kGetCPPClassSize));
  return size;
}

int64_t RecordSize(Variable& value, int depth) {
  if (depth > VarSerial::kMaxDepth) {
    ZelkError(ERR_STACK_OVERFLOW);
    return -1;
  }
  switch (value.GetType()) {
    case ZV_EMPTY:
      return 2;
    case ZV_BOOLEAN:
    case ZV_CHAR:
      return 3;
    case ZV_INT:
    case ZV_FLOAT:
    case ZV_POINTER:
    case ZV_CFUNC:
      return 6;
    case ZV_DOUBLE:
      return 10;
    case ZV_SFUNC:
    case ZV_RFUNC:
    case ZV_STRING:
      return 6 + (int64_t)value.GetObject()->GetLen();
    case ZV_VECTOR: {
      int64_t size = 6;
      Variable* elements = value.GetArray();
      for (int32_t i = 0; i < value.GetDim(); ++i) {
        int64_t element = RecordSize(elements[i], depth + 1);
        if (element < 0) return -1;
        size += element;
      }
      return size;
    }
    case ZV_OBJECT:
      return InstanceSize(value, depth);
    case ZV_REFER: {
      Variable* target = value.FollowRefs();
      if (!target || target == &value) return -1;
      return RecordSize(*target, depth + 1);
    }
    default:
      ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
      return 2;
  }
}

// Sizes the whole value; -1 when it cannot be written or the block would not
// fit its 32-bit length.
int32_t ValueSize(Variable& value) {
  int64_t size = RecordSize(value, 0);
  if (size < 0) return -1;
  if (size > 0x7FFFFFFF - kBlockOverhead) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return -1;
  }
  return (int32_t)size;
}

// ---------------------------------------------------------------- CRC

uint16_t BufferCRC(MemBuffer& buffer, int32_t n) {
  uint16_t crc = 0;
  for (int32_t done = 0; done < n;) {
    int32_t window = std::min<int32_t>(n - done, kCRCWindow);
    const unsigned char* bytes = buffer.At(done, window);
    if (!bytes) return 0xFFFF;  // an unmapped window has no valid check value
    crc = VarSerial::CRC16(bytes, window, crc);
    done += window;
  }
  return crc;
}

bool StoreCRC(MemBuffer& buffer, int32_t at) {
  uint16_t crc = BufferCRC(buffer, at);
  unsigned char* place = buffer.At(at, 2);
  if (!place) return false;
  place[0] = (unsigned char)(crc >> 8);
  place[1] = (unsigned char)crc;
  return true;
}

bool CheckCRC(MemBuffer& buffer, int32_t at) {
  // Read before the CRC pass: a file view moves while the windows are read.
  const unsigned char* stored = buffer.At(at, 2);
  if (!stored) return false;
  uint16_t expected = (uint16_t)(stored[0] << 8 | stored[1]);
  return BufferCRC(buffer, at) == expected;
}

// ---------------------------------------------------------------- writing

struct ObjectEntry {
  uint32_t Offset;  // offset of the record's type word (writer) or of the record (reader)
  Object* Item;     // the heap object of that record
};

class SerialWriter {
 public:
  explicit SerialWriter(MemBuffer& buffer) : Buffer(buffer) {}

  // Writes header, record, pointers and check value into the buffer, whose
  // size is the total block length.
  bool WriteBlock(Variable& value) {
    int32_t total = Buffer.GetSize();
    unsigned char* header = Buffer.Reserve(kHeaderLength);
    if (!header) return false;
    memcpy(header, kMagic, kMagicLength);
    PutU32(header + kMagicLength, (uint32_t)total);
    if (!Record(value, 0)) return false;
    if (!PatchPointers()) return false;
    if (Buffer.GetPosition() != total - 2) {
      ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
      return false;
    }
    return StoreCRC(Buffer, total - 2);
  }

 private:
  // The bytes that follow, inside the block less its check value: a hook
  // that answers differently while writing than while sizing cannot make
  // the writer run past the block.
  unsigned char* Take(int32_t n) {
    if ((int64_t)Buffer.GetPosition() + n > (int64_t)Buffer.GetSize() - 2) return nullptr;
    return Buffer.Reserve(n);
  }
  bool Bytes(const void* data, int32_t n) {
    if (n == 0) return true;
    unsigned char* place = Take(n);
    if (!place) return false;
    memcpy(place, data, n);
    return true;
  }
  bool U8(uint8_t n) { return Bytes(&n, 1); }
  bool U16(uint16_t n) {
    unsigned char bytes[2];
    PutU16(bytes, n);
    return Bytes(bytes, 2);
  }
  bool U32(uint32_t n) {
    unsigned char bytes[4];
    PutU32(bytes, n);
    return Bytes(bytes, 4);
  }
  bool Text(const char* data, int32_t n) { return U32((uint32_t)n) && Bytes(data, n); }
  void Enter(uint32_t offset, Object* object) { Objects.push_back({offset, object}); }

  bool Record(Variable& value, int depth) {
    if (depth > VarSerial::kMaxDepth) {
      ZelkError(ERR_STACK_OVERFLOW);
      return false;
    }
    uint32_t start = (uint32_t)Buffer.GetPosition();
    uint16_t type = value.GetType();
    switch (type) {
      case ZV_EMPTY:
        return U16(type);
      case ZV_BOOLEAN:
      case ZV_CHAR:
        return U16(type) && U8((uint8_t)value.GetRawPayload());
      case ZV_INT:
      case ZV_FLOAT:
        return U16(type) && U32(value.GetRawPayload());
      case ZV_DOUBLE: {
        double d = value.GetDouble();
        return U16(type) && Bytes(&d, 8);
      }
      case ZV_SFUNC:
      case ZV_RFUNC:
      case ZV_STRING: {
        Object* object = value.GetObject();
        Enter(start, object);
        return U16(type) && Text(object->GetData(), object->GetLen());
      }
      case ZV_VECTOR: {
        Enter(start, value.GetObject());
        int32_t count = value.GetDim();
        if (!U16(type) || !U32((uint32_t)count)) return false;
        Variable* elements = value.GetArray();
        for (int32_t i = 0; i < count; ++i)
          if (!Record(elements[i], depth + 1)) return false;
        return true;
      }
      case ZV_OBJECT:
        return Instance(value, depth);
      case ZV_POINTER: {
        if (!U16(type)) return false;
        Pointers.push_back({(uint32_t)Buffer.GetPosition(), value.GetObject()});
        return U32(0);
      }
      case ZV_REFER: {
        Variable* target = value.FollowRefs();
        if (!target || target == &value) return false;
        return Record(*target, depth + 1);
      }
      case ZV_CFUNC:
        ZelkError(ERR_CANT_SERIALIZE_POINTER);
        return false;
      default:
        ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
        return false;
    }
  }

  bool Instance(Variable& value, int depth) {
    uint32_t start = (uint32_t)Buffer.GetPosition();
    ZObject* object = value.GetZObject();
    VarClass* cls = object ? object->GetClass() : nullptr;
    if (!cls) {
      ZelkError(ERR_CANT_SERIALIZE_OBJECT_OF_UNKNOWN_CLASS);
      return false;
    }
    Enter(start, object);
    const char* name = NameOf(cls->GetClassName());
    size_t nameLength = strlen(name);
    if (nameLength > kMaxName) return false;
    bool own = HasHook(cls, kGetSerializedSize) && HasHook(cls, kSerializeHook);
    uint16_t count = object->GetNumbFields();
    if (!U16(ZV_OBJECT) || !U32(count) || !U8((uint8_t)nameLength) || !Bytes(name, (int32_t)nameLength))
      return false;
    Variable* fields = object->GetFieldsArr();
    for (int i = 0; i < count; ++i) {
      std::string label = FieldLabel(cls, i);
      if (label.size() > kMaxName) return false;
      if (!U8((uint8_t)label.size()) || !Bytes(label.data(), (int32_t)label.size())) return false;
      if (own ? !U16(ZV_EMPTY) : !Record(fields[i], depth + 1)) return false;
    }
    String* text = object->GetString();
    if (text ? !(U8(1) && Text(text->GetData(), text->GetLen())) : !U8(0)) return false;
    Vector* part = object->GetVector();
    int32_t flagsAt = Buffer.GetPosition();
    if (!U8(part ? kHasVectorPart : 0)) return false;
    if (part) {
      int32_t dim = part->GetDim();
      if (!U32((uint32_t)dim)) return false;
      for (int32_t i = 0; i < dim; ++i)
        if (!Record((*part)[i], depth + 1)) return false;
    }
    // A hook result of the wrong kind or length writes nothing: the block
    // then comes out short of its size and fails the final check.
    if (own) {
      SetFlag(flagsAt, kHasOwnBytes);
      int32_t length = HookNumber(object, kGetSerializedSize);
      if (!U32((uint32_t)length)) return false;
      Variable bytes;
      CallHook(object, kSerializeHook, nullptr, bytes);
      if (!bytes.IsString()) {
        ZelkError(ERR_MUST_BE_STRING, "Wrong data from Serialize");
      } else {
        if (!Bytes(bytes.GetData(), std::min<int32_t>(std::max<int32_t>(length, 0), bytes.GetLen()))) return false;
      }
    }
    if (object->GetAssID() != 0 && HasHook(cls, kGetCPPClassSize)) {
      int32_t length = HookNumber(object, kGetCPPClassSize);
      Variable bytes;
      CallHook(object, kSerializeCPPClass, nullptr, bytes);
      if (bytes.IsString() && bytes.GetLen() == length) {
        SetFlag(flagsAt, kHasNativeState);
        if (!Text(bytes.GetData(), length)) return false;
      } else if (bytes.IsString()) {
        ZelkError(ERR_CPP_ERROR, "Wrong data from GetCPPClassSize method");
      }
    }
    return true;
  }

  void SetFlag(int32_t at, uint8_t flag) {
    if (unsigned char* place = Buffer.At(at, 1)) *place |= flag;
  }

  bool PatchPointers() {
    if (Pointers.empty()) return true;
    std::sort(Objects.begin(), Objects.end(),
              [](const ObjectEntry& a, const ObjectEntry& b) { return a.Item < b.Item; });
    for (const ObjectEntry& pointer : Pointers) {
      auto found = std::lower_bound(Objects.begin(), Objects.end(), pointer.Item,
                                    [](const ObjectEntry& entry, Object* item) { return entry.Item < item; });
      if (found == Objects.end() || found->Item != pointer.Item) {
        ZelkError(ERR_CANT_SERIALIZE_POINTER);
        return false;
      }
      unsigned char* place = Buffer.At((int32_t)pointer.Offset, 4);
      if (!place) return false;
      PutU32(place, found->Offset);
    }
    return true;
  }

  MemBuffer& Buffer;
  std::vector<ObjectEntry> Objects;   // records of heap objects: {type word offset, object}
  std::vector<ObjectEntry> Pointers;  // pointer records: {offset of the u32 field, pointed object}
};

}  // namespace

// ---------------------------------------------------------------- reading

// Reads records from a buffer. Version 2 is the current form, version 1 the
// old one. A reader that is not the top one (a scratch read of a field that
// has no place) keeps tables of its own and runs no hooks.
class SerialReader {
 public:
  SerialReader(MemBuffer& buffer, int version, bool top) : Buffer(buffer), Version(version), Top(top) {}
  ~SerialReader() { ReleaseLock(); }
  SerialReader(const SerialReader&) = delete;
  SerialReader& operator=(const SerialReader&) = delete;

  // Reads one record into the value, then (version 2) resolves the
  // pointers and runs the hooks that the objects' classes ask for.
  bool ReadValue(Variable& target) {
    bool ok = Record(target, 0);
    if (ok && Version == 2) ok = ResolvePointers();
    if (ok) RunHooks();
    DropHooks();
    ReleaseLock();
    return ok;
  }

 private:
  struct PointerEntry {
    uint32_t Offset;   // the stored offset
    Variable* Value;   // the pointer value being read
  };
  // A reading hook, run once the whole block has been read and its pointers
  // resolved, so that a hook sees a complete value and cannot move a value
  // that a pointer entry still has to fill.
  struct HookCall {
    ZObject* Item;   // marked busy until the hook ran, so it outlives other hooks
    uint16_t Hook;   // UnSerialize, UnSerializeCPPClass or OnUnSerialize
    Variable* Bytes; // the String argument (heap), or null
  };

  static bool Fail() {
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return false;
  }
  const unsigned char* Take(int32_t n) { return Buffer.Reserve(n); }
  bool U8(uint8_t& n) {
    const unsigned char* p = Take(1);
    if (!p) return false;
    n = p[0];
    return true;
  }
  bool U16(uint16_t& n) {
    const unsigned char* p = Take(2);
    if (!p) return false;
    n = (uint16_t)(p[0] | p[1] << 8);
    return true;
  }
  bool U32(uint32_t& n) {
    const unsigned char* p = Take(4);
    if (!p) return false;
    n = GetU32(p);
    return true;
  }
  // A stored length that the bytes left can hold.
  bool Length(int32_t& n) {
    uint32_t stored;
    if (!U32(stored) || stored > (uint32_t)Buffer.Left()) return false;
    n = (int32_t)stored;
    return true;
  }
  // A stored count of records, each of at least `least` bytes.
  bool Count(int32_t& n, int32_t least) {
    uint32_t stored;
    if (!U32(stored) || stored > (uint32_t)(Buffer.Left() / least)) return false;
    n = (int32_t)stored;
    return true;
  }
  int32_t LeastRecord() const { return Version == 2 ? 2 : 1; }
  bool Name(std::string& name) {
    uint8_t length;
    if (!U8(length)) return false;
    const unsigned char* p = Take(length);
    if (!p) return false;
    name.assign((const char*)p, length);
    return true;
  }

  bool Text(Variable& target, ZVARTYPE type) {
    int32_t n;
    if (!Length(n)) return false;
    const unsigned char* p = Take(n);
    if (!p) return false;
    target.Init(type, n);
    if (target.GetType() != type || target.GetLen() != n) return false;
    if (n) memcpy(target.GetData(), p, n);
    return true;
  }

  bool Record(Variable& target, int depth) {
    if (depth > VarSerial::kMaxDepth) return Fail();
    uint32_t start = (uint32_t)Buffer.GetPosition();
    if (Buffer.Left() <= 0) return Fail();
    target.Clear();
    uint16_t type;
    if (Version == 2) {
      if (!U16(type)) return Fail();
    } else {
      uint8_t code;
      if (!U8(code)) return Fail();
      static const uint16_t kTypes[] = {ZV_EMPTY, 0xFFFF, 0xFFFF, ZV_CHAR, ZV_INT,    ZV_FLOAT,
                                        ZV_DOUBLE, ZV_STRING, ZV_SFUNC, 0xFFFF, ZV_VECTOR, ZV_OBJECT};
      type = code < sizeof kTypes / sizeof kTypes[0] ? kTypes[code] : 0xFFFF;
      if (type == 0xFFFF) return Fail();
    }
    switch (type) {
      case ZV_EMPTY:
        return true;
      case ZV_BOOLEAN:
      case ZV_CHAR: {
        uint8_t b;
        if (!U8(b)) return Fail();
        target.SetRaw(type, b, 0);
        return true;
      }
      case ZV_INT:
      case ZV_FLOAT: {
        uint32_t bits;
        if (!U32(bits)) return Fail();
        target.SetRaw(type, bits, 0);
        return true;
      }
      case ZV_DOUBLE: {
        const unsigned char* p = Take(8);
        if (!p) return Fail();
        double d;
        memcpy(&d, p, 8);
        target = d;
        return target.GetType() == ZV_DOUBLE ? true : Fail();
      }
      case ZV_SFUNC:
      case ZV_RFUNC:
      case ZV_STRING:
        if (!Text(target, (ZVARTYPE)type)) {
          target.Clear();
          return Fail();
        }
        Enter(start, target.GetObject());
        return true;
      case ZV_VECTOR: {
        int32_t count;
        if (!Count(count, LeastRecord())) return Fail();
        target.Init(ZV_VECTOR, count);
        if (target.GetType() != ZV_VECTOR || target.GetDim() != count) return Fail();
        Enter(start, target.GetObject());
        Variable* elements = target.GetArray();
        for (int32_t i = 0; i < count; ++i)
          if (!Record(elements[i], depth + 1)) return false;
        return true;
      }
      case ZV_POINTER: {
        uint32_t offset;
        if (Version != 2 || !U32(offset)) return Fail();
        Pointers.push_back({offset, &target});
        return true;
      }
      case ZV_OBJECT:
        return Instance(target, start, depth);
      default:
        return Fail();
    }
  }

  void Enter(uint32_t offset, Object* object) {
    if (Version == 2) Objects.push_back({offset, object});
  }

  // ---- instances

  // One stored field: its label and where its value was read.
  struct StoredField {
    std::string Owner;  // declaring class name; empty when the label has no "@"
    std::string Field;  // field name
  };
  static StoredField SplitLabel(const std::string& label) {
    size_t at = label.find('@');
    if (at == std::string::npos) return {std::string(), label};
    return {label.substr(0, at), label.substr(at + 1)};
  }

  // The ID of a name, entered into the vocabulary when new; 0 for a name
  // that cannot be one.
  static uint16_t NameID(const std::string& name) {
    if (name.empty()) return 0;
    return Token::GetNameID(name.c_str(), (int32_t)name.size());
  }

  // Where a stored field goes in an object of a known class, or null.
  static Variable* FieldTarget(ZObject* object, VarClass* cls, const StoredField& label) {
    uint16_t field = NameID(label.Field);
    if (!field) return nullptr;
    Variable* fields = object->GetFieldsArr();
    if (!label.Owner.empty()) {
      uint16_t owner = NameID(label.Owner);
      uint16_t index = cls->GetFieldIndex(owner, field);
      if (index != kNoFieldIndex && index < object->GetNumbFields()) return &fields[index];
      return cls->GetClassMember(owner, field);
    }
    uint16_t index = cls->GetFieldIndex(cls->GetClassName(), field);
    if (index == kNoFieldIndex) index = cls->GetFieldIndex(field);
    if (index != kNoFieldIndex && index < object->GetNumbFields()) return &fields[index];
    return cls->GetClassMember(field);
  }

  bool TakeLock() {
    if (Locked) return true;
    Owner* processor = CurrentOwner();
    if (!processor || !Services().HasProcessor()) return false;
    if (!processor->IsInCriticalSection()) {
      processor->EnterCriticalSection();
      Locked = processor;
    }
    return true;
  }
  void ReleaseLock() {
    if (Locked) Locked->LeaveCriticalSection();
    Locked = nullptr;
  }

  // Reads a record into a value nobody keeps (a field the class no longer
  // has): with tables of its own, so its pointers stay unresolved.
  bool Skip(int depth) {
    SerialReader scratch(Buffer, Version, false);
    Variable dropped;
    bool ok = scratch.Record(dropped, depth + 1);
    scratch.DropHooks();
    return ok;
  }

  bool Instance(Variable& target, uint32_t start, int depth) {
    int32_t count;
    std::string className;
    if (!Count(count, 1 + LeastRecord()) || !Name(className)) return Fail();
    if (!TakeLock()) {
      ZelkError(ERR_CANT_UNSERIALIZE_OBJECT_WITHOUT_ZELK);
      return false;
    }
    uint16_t classID = NameID(className);
    if (!classID) return Fail();
    VarClass* cls = ClassRegistry::_GetClass(classID);
    if (!cls) {
      bool pendingBefore = ErrorPending();
      ReportNamed(ERR_UNDEFINED_CLASS, className);
      if (!ErrorPending()) {
        // A script handler that cleared the error may have loaded the class.
        cls = ClassRegistry::_GetClass(classID);
      } else if (!pendingBefore) {
        // The class is rebuilt instead, and a class is only ever defined
        // while no error is pending: the report has been made and offered
        // to the handlers, so the reader takes its own error back.
        if (Owner* processor = CurrentOwner()) processor->ClearErrorStatus();
      }
    }
    if (!cls) return Reconstruct(target, start, classID, className, count, depth);
    ZObject* object = NewObject(target, cls, classID);
    if (!object) return false;
    Enter(start, object);
    for (int32_t i = 0; i < count; ++i) {
      std::string label;
      if (!Name(label)) return Fail();
      Variable* place = FieldTarget(object, cls, SplitLabel(label));
      if (!(place ? Record(*place, depth + 1) : Skip(depth))) return false;
    }
    return Parts(object, cls, className, depth);
  }

  ZObject* NewObject(Variable& target, VarClass* cls, uint16_t classID) {
    target.Clear();
    Object* made = Services().NewInstance(cls, &target);
    if (!made) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return nullptr;
    }
    target.SetRaw(ZV_OBJECT, (uint32_t)(uintptr_t)made, classID);
    ZObject* object = static_cast<ZObject*>(made);
    Services().AddToActive(object);
    return object;
  }

  // The string part, the flags and what they announce, then OnUnSerialize.
  bool Parts(ZObject* object, VarClass* cls, const std::string& className, int depth) {
    uint8_t marker;
    if (!U8(marker)) return Fail();
    if (marker) {
      int32_t n;
      const unsigned char* p;
      if (!Length(n) || !(p = Take(n))) return Fail();
      object->SetString(n);
      if (object->GetLen() != n) return Fail();
      if (n) memcpy(object->GetData(), p, n);
    }
    uint8_t flags;
    if (!U8(flags)) return Fail();
    if (flags & kHasVectorPart) {
      int32_t n;
      if (!Count(n, LeastRecord())) return Fail();
      object->SetVector(n);
      if (object->GetDim() != n) return Fail();
      Variable* elements = object->GetArray();
      for (int32_t i = 0; i < n; ++i)
        if (!Record(elements[i], depth + 1)) return false;
    }
    if (Version == 2) {
      if ((flags & kHasOwnBytes) && !HookBytes(object, cls, className, kUnSerializeHook)) return false;
      if ((flags & kHasNativeState) && !HookBytes(object, cls, className, kUnSerializeCPPClass)) return false;
    }
    if (HasHook(cls, kOnUnSerialize)) Queue(object, kOnUnSerialize, nullptr);
    return true;
  }

  // Stored bytes for a reading hook of the class: u32 length and bytes.
  bool HookBytes(ZObject* object, VarClass* cls, const std::string& className, uint16_t hook) {
    int32_t n;
    const unsigned char* p;
    if (!Length(n) || !(p = Take(n))) return Fail();
    if (!HasHook(cls, hook)) {
      std::string text = className + "::" + NameOf(hook) + "(object String)";
      ReportNamed(ERR_METHOD_NOT_FOUND, text);
      return true;
    }
    Variable* bytes = static_cast<Variable*>(HMALLOC((int32_t)sizeof(Variable)));
    if (!bytes) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return false;
    }
    new (bytes) Variable();
    bytes->Init(ZV_STRING, n);
    if (bytes->GetLen() == n && n) memcpy(bytes->GetData(), p, n);
    Queue(object, hook, bytes);
    return true;
  }

  void Queue(ZObject* object, uint16_t hook, Variable* bytes) {
    object->SetBusy();
    Hooks.push_back({object, hook, bytes});
  }

  void RunHooks() {
    if (!Top) return;
    for (HookCall& call : Hooks) {
      Variable result;
      if (!CallHook(call.Item, call.Hook, call.Bytes, result) && call.Hook != kOnUnSerialize) {
        VarClass* cls = call.Item->GetClass();
        std::string text = std::string(cls ? NameOf(cls->GetClassName()) : "") + "::" + NameOf(call.Hook) +
                           "(object String)";
        ReportNamed(ERR_METHOD_NOT_FOUND, text);
      }
    }
  }

  void DropHooks() {
    for (HookCall& call : Hooks) {
      call.Item->ResetBusy();
      if (call.Bytes) {
        call.Bytes->~Variable();
        HFREE(call.Bytes);
      }
    }
    Hooks.clear();
  }

  // ---- reconstruction of an unknown class

  bool Reconstruct(Variable& target, uint32_t start, uint16_t classID, const std::string& className, int32_t count,
                   int depth) {
    Owner* processor = CurrentOwner();
    if (!processor || processor->GetEndFlagStatus()) {
      ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
      return false;
    }
    // The stored values wait in a vector of their own until the class exists.
    Variable values;
    values.Init(ZV_VECTOR, count);
    if (values.GetType() != ZV_VECTOR || values.GetDim() != count) return Fail();
    std::vector<StoredField> labels;
    std::vector<Variable> ownNames;
    VarClass* parent = nullptr;
    std::string parentName;
    size_t firstPointer = Pointers.size();
    for (int32_t i = 0; i < count; ++i) {
      std::string label;
      if (!Name(label)) return Fail();
      StoredField field = SplitLabel(label);
      if (field.Owner.empty() || field.Owner == className) {
        field.Owner = className;
        uint16_t id = NameID(field.Field);
        if (!id) return Fail();
        ownNames.emplace_back((int32_t)id);
      } else if (!parent || field.Owner != parentName) {
        VarClass* named = ClassRegistry::_GetClass(NameID(field.Owner));
        if (!named) {
          ReportNamed(ERR_CANT_RECONSTRUCT_CLASS_WITHOUT_PARENT, field.Owner);
          return false;
        }
        if (parent) {
          std::string text = field.Owner + " and " + parentName;
          ReportNamed(ERR_CANT_RECONSTRUCT_OBJECT, text);
          return false;
        }
        parent = named;
        parentName = field.Owner;
      }
      labels.push_back(field);
      if (!Record(values.GetArray()[i], depth + 1)) return false;
    }
    if (ownNames.size() > 0xFFFF) return Fail();
    // The parts that follow decide whether the class derives from String or
    // Vector. The flags byte lies behind the string part when there is one.
    bool stringPart = false, vectorPart = false;
    if (!PeekParts(stringPart, vectorPart)) return Fail();
    VarClass* parents[3];
    int parentCount = 0;
    if (parent) parents[parentCount++] = parent;
    if (stringPart) parents[parentCount++] = ClassRegistry::_GetClass(CID_STRING);
    if (vectorPart) parents[parentCount++] = ClassRegistry::_GetClass(CID_VECTOR);
    VarClass* cls = VarSerial::DefineClass(classID, parents, parentCount, ownNames.data(),
                                           (unsigned short)ownNames.size());
    if (!cls) {
      ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
      return false;
    }
    WarnNamed(MSG_CLASS_WAS_RECONSTRUCTED, className);
    ZObject* object = NewObject(target, cls, classID);
    if (!object) return false;
    Enter(start, object);
    Variable* stored = values.GetArray();
    for (int32_t i = 0; i < count; ++i) {
      Variable* place = FieldTarget(object, cls, labels[i]);
      if (!place) continue;
      place->Move(stored[i]);
      // A pointer read straight into the waiting vector now lives in the field.
      for (size_t k = firstPointer; k < Pointers.size(); ++k)
        if (Pointers[k].Value == &stored[i]) Pointers[k].Value = place;
    }
    // Pointer entries left in the waiting vector go with it.
    Variable* end = stored + count;
    for (size_t k = firstPointer; k < Pointers.size(); ++k)
      if (Pointers[k].Value >= stored && Pointers[k].Value < end) Pointers[k].Value = nullptr;
    return Parts(object, cls, className, depth);
  }

  bool PeekParts(bool& stringPart, bool& vectorPart) {
    int32_t at = Buffer.GetPosition();
    const unsigned char* marker = Buffer.At(at, 1);
    if (!marker) return false;
    stringPart = *marker != 0;
    int64_t flagsAt = at + 1;
    if (stringPart) {
      const unsigned char* length = Buffer.At(at + 1, 4);
      if (!length) return false;
      flagsAt += 4 + (int64_t)GetU32(length);
    }
    if (flagsAt > 0x7FFFFFFF) return false;
    const unsigned char* flags = Buffer.At((int32_t)flagsAt, 1);
    if (!flags) return false;
    vectorPart = (*flags & kHasVectorPart) != 0;
    return true;
  }

  // ---- pointers

  bool ResolvePointers() {
    if (Pointers.empty()) return true;
    std::sort(Objects.begin(), Objects.end(),
              [](const ObjectEntry& a, const ObjectEntry& b) { return a.Offset < b.Offset; });
    for (const PointerEntry& pointer : Pointers) {
      if (!pointer.Value) continue;
      auto found = std::lower_bound(Objects.begin(), Objects.end(), pointer.Offset,
                                    [](const ObjectEntry& entry, uint32_t offset) { return entry.Offset < offset; });
      if (found == Objects.end() || found->Offset != pointer.Offset) return Fail();
      Variable* owner = found->Item->GetSelf();
      if (!owner) return Fail();
      *pointer.Value = owner;
      if (pointer.Value->GetType() != ZV_POINTER) return Fail();
    }
    return true;
  }

  MemBuffer& Buffer;
  const int Version;  // 2: "ZKS20"; 1: "ZKSER"
  const bool Top;     // runs the hooks
  Owner* Locked = nullptr;  // the processor whose global lock this reader entered
  std::vector<ObjectEntry> Objects;    // {offset of the record, its new heap object}
  std::vector<PointerEntry> Pointers;  // {stored offset, the pointer value}
  std::vector<HookCall> Hooks;
};

namespace {

// Reads a current-form block that fills the buffer: the size the header
// states must be the buffer's and the check value must pass.
bool ReadCurrentBlock(Variable& value, MemBuffer& buffer) {
  const unsigned char* header = buffer.At(0, kHeaderLength);
  if (!header) return false;
  uint32_t total = GetU32(header + kMagicLength);
  if (total < (uint32_t)kBlockOverhead || total > (uint32_t)buffer.GetSize() || !CheckCRC(buffer, (int32_t)total - 2)) {
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return false;
  }
  // The record may use the bytes up to the check value only.
  class Window : public MemBuffer {
   public:
    Window(MemBuffer& whole, int32_t size) : MemBuffer(nullptr, size), Whole(whole) {}
    unsigned char* Reserve(int32_t n) override {
      unsigned char* place = At(Position, n);
      if (place) Position += n;
      return place;
    }
    unsigned char* At(int32_t offset, int32_t n) override {
      return Inside(offset, n) ? Whole.At(offset, n) : nullptr;
    }
    int IsWhole() override { return Whole.IsWhole(); }

   private:
    MemBuffer& Whole;
  } window(buffer, (int32_t)total - 2);
  window.SetPosition(kHeaderLength);
  SerialReader reader(window, 2, true);
  if (!reader.ReadValue(value)) {
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return false;
  }
  if (window.GetPosition() != (int32_t)total - 2) {
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return false;
  }
  return true;
}

// Reads an old-form record from the buffer, positioned after the magic.
bool ReadOldRecord(Variable& value, MemBuffer& buffer) {
  buffer.SetPosition(kMagicLength);
  SerialReader reader(buffer, 1, true);
  if (!reader.ReadValue(value)) {
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return false;
  }
  return true;
}

// The source bytes of a String value, which the read must not free: the
// target is cleared first, and the source may be the target or live inside
// it, so a target that holds heap data is read from a copy of the source.
struct SourceBytes {
  SourceBytes(Variable& value, Variable& source) {
    if (&value == &source || IsHeapType(value.GetType())) {
      Copy = source;
      Data = (const unsigned char*)Copy.GetData();
      Length = Copy.GetLen();
    } else {
      Data = (const unsigned char*)source.GetData();
      Length = source.GetLen();
    }
  }
  Variable Copy;
  const unsigned char* Data;
  int32_t Length;
};

}  // namespace

// ---------------------------------------------------------------- interface

uint16_t VarSerial::CRC16(const unsigned char* data, int32_t n, uint16_t crc) {
  for (int32_t i = 0; i < n; ++i) {
    crc ^= (uint16_t)(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x8005) : (uint16_t)(crc << 1);
  }
  return crc;
}

VarClass* VarSerial::DefineClass(uint16_t classID, VarClass** parents, int parentCount, Variable* fieldNames,
                                 unsigned short fieldCount) {
  Engine* engine = dynamic_cast<Engine*>(CurrentOwner());
  if (!engine) return nullptr;
  for (int i = 0; i < parentCount; ++i)
    if (!parents[i]) return nullptr;
  return engine->SetClass(classID, parents, parentCount, fieldNames, fieldCount);
}

int32_t VarSerial::SerializeSize(Variable& value) {
  int64_t size = RecordSize(value, 0);
  return size < 0 || size > 0x7FFFFFFF ? -1 : (int32_t)size;
}

int VarSerial::Serialize(Variable& value, Variable& out) {
  ExclusiveScope exclusive;
  int32_t size = ValueSize(value);
  if (size < 0) {
    if (&out != &value) out.Clear();
    return 0;
  }
  Variable block;
  block.Init(ZV_STRING, size + kBlockOverhead);
  if (!block.IsString() || block.GetLen() != size + kBlockOverhead) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  MemBuffer buffer(block.GetData(), block.GetLen());
  SerialWriter writer(buffer);
  if (!writer.WriteBlock(value)) {
    if (&out != &value) out.Clear();
    return 0;
  }
  out.Clear();
  out.Move(block);
  return 1;
}

int VarSerial::SerializeToFile(Variable& value, const char* path) {
  ExclusiveScope exclusive;
  int32_t size = ValueSize(value);
  if (size < 0) return 0;
  MappedFileBuffer file(path, size + kBlockOverhead);
  if (!file.IsMapped()) return 0;
  SerialWriter writer(file);
  return writer.WriteBlock(value) ? 1 : 0;
}

int VarSerial::UnSerialize(Variable& value, Variable& source, int32_t offset) {
  if (!source.IsString() || offset < 0) {
    ZelkError(ERR_NOT_SERIALIZED_ERROR);
    return 0;
  }
  SourceBytes bytes(value, source);
  if ((int64_t)bytes.Length < (int64_t)offset + kHeaderLength) {
    ZelkError(ERR_NOT_SERIALIZED_ERROR);
    return 0;
  }
  const unsigned char* start = bytes.Data + offset;
  int32_t left = bytes.Length - offset;
  if (memcmp(start, kMagic, kMagicLength) == 0) {
    MemBuffer buffer(const_cast<unsigned char*>(start), left);
    return ReadCurrentBlock(value, buffer) ? 1 : 0;
  }
  if (memcmp(start, kOldMagic, kMagicLength) == 0) {
    MemBuffer buffer(const_cast<unsigned char*>(start), left);
    return ReadOldRecord(value, buffer) ? 1 : 0;
  }
  ZelkError(ERR_NOT_SERIALIZED_ERROR);
  return 0;
}

int VarSerial::ReadBlock(Variable& value, const unsigned char* block, int32_t length) {
  if (!block || length < kHeaderLength ||
      (memcmp(block, kMagic, kMagicLength) != 0 && memcmp(block, kPackedMagic, kMagicLength) != 0)) {
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return 0;
  }
  MemBuffer buffer(const_cast<unsigned char*>(block), length);
  return ReadCurrentBlock(value, buffer) ? 1 : 0;
}

int VarSerial::UnSerializeFromFile(Variable& value, const char* path) {
  MappedFileBuffer file(path);
  if (file.OpenFailed()) return 0;
  const unsigned char* header = file.GetSize() >= kHeaderLength ? file.At(0, kHeaderLength) : nullptr;
  if (!header || memcmp(header, kMagic, kMagicLength) != 0) {
    ZelkError(ERR_NOT_SERIALIZED_ERROR);
    return 0;
  }
  return ReadCurrentBlock(value, file) ? 1 : 0;
}

int VarSerial::UnSerialize(Variable& value, FILE* file) {
  if (!file) return 0;
  long start = ftell(file);
  unsigned char header[kHeaderLength];
  size_t got = fread(header, 1, kHeaderLength, file);
  if (got >= (size_t)kMagicLength && memcmp(header, kOldMagic, kMagicLength) == 0) {
    // The old form states no length: the record is read from the rest of
    // the file, and the position set after what it used.
    if (fseek(file, 0, SEEK_END) != 0) return 0;
    long end = ftell(file);
    long size = end - start;
    if (size <= 0 || size > 0x7FFFFFFF) return 0;
    std::vector<unsigned char> rest((size_t)size);
    if (fseek(file, start, SEEK_SET) != 0) return 0;
    for (long done = 0; done < size;) {
      size_t chunk = (size_t)std::min<long>(size - done, kFileChunk);
      if (fread(rest.data() + done, 1, chunk, file) != chunk) return 0;
      done += (long)chunk;
    }
    MemBuffer buffer(rest.data(), (int32_t)size);
    int ok = ReadOldRecord(value, buffer) ? 1 : 0;
    fseek(file, start + buffer.GetPosition(), SEEK_SET);
    return ok;
  }
  if (got < (size_t)kHeaderLength || memcmp(header, kMagic, kMagicLength) != 0) {
    if (got < (size_t)kHeaderLength && got >= (size_t)kMagicLength && memcmp(header, kMagic, kMagicLength) == 0)
      return 0;
    ZelkError(ERR_NOT_SERIALIZED_ERROR);
    fseek(file, start, SEEK_SET);
    return 0;
  }
  uint32_t total = GetU32(header + kMagicLength);
  if (total < (uint32_t)kBlockOverhead || total > 0x7FFFFFFFu) {
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return 0;
  }
  // The stated length is checked against the file before anything is
  // allocated for it.
  if (fseek(file, 0, SEEK_END) != 0) return 0;
  long end = ftell(file);
  if (end - start < (long)total) {
    fseek(file, start, SEEK_SET);
    ZelkError(ERR_UNSERIALIZE_ERROR);
    return 0;
  }
  std::vector<unsigned char> block(total);
  if (fseek(file, start, SEEK_SET) != 0 || fread(block.data(), 1, total, file) != total) return 0;
  MemBuffer buffer(block.data(), (int32_t)total);
  return ReadCurrentBlock(value, buffer) ? 1 : 0;
}

int32_t VarSerial::GetSerializedBlockSize(Variable& value, int32_t offset) {
  if (!value.IsString() || offset < 0 || (int64_t)value.GetLen() < (int64_t)offset + kMagicLength) return -1;
  const unsigned char* start = (const unsigned char*)value.GetData() + offset;
  int32_t left = value.GetLen() - offset;
  if (memcmp(start, kMagic, kMagicLength) == 0) {
    if (left < kHeaderLength) return -1;
    uint32_t total = GetU32(start + kMagicLength);
    return total > 0x7FFFFFFFu ? -1 : (int32_t)total;
  }
  if (memcmp(start, kOldMagic, kMagicLength) == 0) {
    // The bytes are copied: the scratch read may run script hooks.
    Variable copy(value);
    MemBuffer buffer(copy.GetData() + offset, left);
    Variable scratch;
    if (!ReadOldRecord(scratch, buffer)) return -1;
    return buffer.GetPosition();
  }
  return -1;
}

int VarSerial::IsSerialized(const Variable& value) {
  if (!value.IsString() || value.GetLen() < kMagicLength) return 0;
  const char* data = value.GetData();
  return memcmp(data, kMagic, kMagicLength) == 0 || memcmp(data, kOldMagic, kMagicLength) == 0;
}

// ---------------------------------------------------------------- the value's members

int Variable::Serialize(Variable& out) { return VarSerial::Serialize(*this, out); }
int Variable::SerializeToFile(const char* path) { return VarSerial::SerializeToFile(*this, path); }
int32_t Variable::SerializeSize() { return VarSerial::SerializeSize(*this); }
int Variable::UnSerialize(Variable& source, int32_t offset) { return VarSerial::UnSerialize(*this, source, offset); }
int Variable::UnSerialize(FILE* file) { return VarSerial::UnSerialize(*this, file); }
int Variable::UnSerializeFromFile(const char* path) { return VarSerial::UnSerializeFromFile(*this, path); }
int32_t Variable::GetSerializedBlockSize(int32_t offset) { return VarSerial::GetSerializedBlockSize(*this, offset); }
int Variable::IsSerialized() const { return VarSerial::IsSerialized(*this); }
