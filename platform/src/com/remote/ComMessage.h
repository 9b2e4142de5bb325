// The bytes of a call between two processes of the local-server transport.
//
// A frame is a 4-byte little-endian count of the bytes that follow, then a
// fixed head (type, call id, cause, object id, interface id, method) and a body of
// values. Values are written in a form of their own rather than as the
// in-memory VARIANT bytes, since those hold pointers: a BSTR crosses as its
// byte count and UTF-16 units, an array as its element type, bounds and
// elements, an interface pointer as an object reference (which side exports
// the object, its id, the interface id) that the connection turns into a
// proxy or back into the real object. The reader trusts nothing: every
// count is checked against the bytes left before anything is allocated, so a
// damaged frame is refused with RPC_E_INVALID_DATA and never makes a large
// allocation or reads past the frame.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/wincomobj.h"
#include "platform/wincomactivate.h"

namespace zk::comremote {

enum class FrameType : uint8_t {
  Call = 1,     // a request: the method of an interface of an object of the receiver
  Reply = 2,    // the answer of the call with the same call id
  Hello = 3,    // the listener's greeting after its peer check passed
  Refused = 4,  // the listener's answer to a peer it does not serve; then it closes
};

// The bytes of the head after the 4-byte count.
constexpr size_t kFrameHeadBytes = 1 + 4 + 4 + 4 + 16 + 2;
// Larger frames are refused before their body is read.
constexpr uint32_t kMaxFrameBytes = 16u << 20;
// How deeply VARIANTs may nest (by reference, in arrays of VARIANTs).
constexpr int kMaxValueDepth = 8;
constexpr unsigned kMaxArrayDims = 8;
// Names in one GetIDsOfNames, arguments of one Invoke, fetched elements of one Next.
constexpr uint32_t kMaxListCount = 1024;
// The argument index of an Invoke's reply when the callee named none.
constexpr uint32_t kNoArgError = 0xFFFFFFFFu;

struct FrameHead {
  FrameType type = FrameType::Call;
  uint32_t callId = 0;    // chosen by the caller, echoed by the reply
  // A call made while serving one of the receiver's calls names that call
  // (in the receiver's numbering), so that it runs on the thread waiting for
  // it; 0 for a call of its own.
  uint32_t causeId = 0;
  uint32_t objectId = 0;  // the receiver's export; 0 is the process itself
  IID iid = GUID_NULL;    // the interface the call goes through
  uint16_t method = 0;    // the slot of that interface (or a process request)
};

// An interface pointer on the wire.
enum class RefOwner : uint8_t {
  None = 0,      // a null pointer
  Sender = 1,    // an object the writer exports: the reader gets a proxy
  Receiver = 2,  // one of the reader's own exports coming back: the real object
};
struct ObjectRef {
  RefOwner owner = RefOwner::None;
  uint32_t objectId = 0;
  IID iid = GUID_NULL;
};

// Turns interface pointers into references and back; the connection
// implements it. Export adds what the peer will own, Import answers a
// pointer with one reference for the caller.
class ObjectMarshal {
 public:
  virtual HRESULT Export(IUnknown* object, REFIID iid, ObjectRef* ref) = 0;
  virtual HRESULT Import(const ObjectRef& ref, void** out) = 0;

 protected:
  ~ObjectMarshal() = default;
};

class MessageWriter {
 public:
  explicit MessageWriter(ObjectMarshal* marshal = nullptr) : marshal_(marshal) {}

  void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void Guid(REFGUID g);
  // A null BSTR and an empty one stay apart.
  void Bstr(BSTR text);
  // The text of a zero-terminated string as a BSTR.
  void Text(const OLECHAR* text);
  // A value; a by-reference one crosses as its type with VT_BYREF and the
  // value it points at when byRef allows, else as that value alone.
  // Fails for a type the transport does not carry.
  HRESULT Variant(const VARIANT& value, bool byRef = false);
  HRESULT Array(VARTYPE elementType, SAFEARRAY* array);
  HRESULT Object(IUnknown* object, REFIID iid);
  HRESULT Excepinfo(const EXCEPINFO& info);

  const std::string& Bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  HRESULT VariantAt(const VARIANT& value, bool byRef, int depth);
  HRESULT ArrayAt(VARTYPE elementType, SAFEARRAY* array, int depth);
  HRESULT Element(VARTYPE elementType, const void* at, int depth);

  ObjectMarshal* marshal_;
  std::string bytes_;
};

// The owned targets of by-reference arguments read from a call: each is a
// VARIANT holding the value, the decoded argument points into it.
class ByRefCells {
 public:
  ByRefCells() = default;
  ByRefCells(const ByRefCells&) = delete;
  ByRefCells& operator=(const ByRefCells&) = delete;
  ~ByRefCells();
  VARIANT* Add();

 private:
  std::vector<std::unique_ptr<VARIANT>> cells_;
};

class MessageReader {
 public:
  MessageReader(const void* data, size_t size, ObjectMarshal* marshal = nullptr)
      : data_(static_cast<const uint8_t*>(data)), size_(size), marshal_(marshal) {}

  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool I32(int32_t* v) { return U32(reinterpret_cast<uint32_t*>(v)); }
  bool U64(uint64_t* v);
  bool Guid(GUID* g);
  // *text is a new BSTR (or null) owned by the caller.
  bool Bstr(BSTR* text);
  // *value (not cleared first) receives an owned value. With cells, a
  // by-reference value is accepted and points into a new cell; without,
  // it is refused. On failure *value is VT_EMPTY and nothing is leaked.
  HRESULT Variant(VARIANT* value, ByRefCells* cells = nullptr);
  HRESULT Object(REFIID expected, void** out);
  HRESULT Excepinfo(EXCEPINFO* info);

  size_t Left() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }

 private:
  bool Take(void* out, size_t n);
  HRESULT VariantAt(VARIANT* value, ByRefCells* cells, int depth);
  HRESULT ValueOf(VARTYPE vt, VARIANT* value, int depth);
  HRESULT ArrayAt(VARTYPE elementType, SAFEARRAY** out, int depth);
  HRESULT Element(VARTYPE elementType, void* at, int depth);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  ObjectMarshal* marshal_;
};

// A whole frame: the count, the head and the body.
std::string EncodeFrame(const FrameHead& head, const std::string& body);
// The head of a frame whose count has been read and checked: `bytes` are the
// `size` bytes after the count. *body points at the body within them.
bool DecodeHead(const void* bytes, size_t size, FrameHead* head, const uint8_t** body, size_t* bodySize);

// Whether a VARIANT type (with VT_ARRAY, without VT_BYREF) is carried.
bool IsCarriedType(VARTYPE vt);

// Stores an owned value into a by-reference target (its previous value
// released) or, for a target that is not by reference, into the VARIANT.
// The value must have the target's type unless the target is a VARIANT;
// otherwise RPC_E_INVALID_DATA and the value is cleared.
HRESULT StoreByRef(VARIANT* target, VARIANT* value);

}  // namespace zk::comremote
