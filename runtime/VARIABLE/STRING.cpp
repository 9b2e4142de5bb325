// String, _VString and VString: the text of String values, of function values
// and of the string part of script objects.
#include "String.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "ZelkError.h"
#include "ZelkHeap.h"

char String::NoBuffer;

namespace {

// Buffers lent to Strings by their owners (String::Lend). A String never
// frees or resizes one of these: it lets go of it and takes a buffer of its
// own instead. The count keeps the usual case (nothing lent) to one load.
std::atomic<int> gLentCount{0};
std::mutex gLentLock;
std::vector<const char*> gLent;

bool IsLent(const char* data) {
  if (!data || gLentCount.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> hold(gLentLock);
  return std::find(gLent.begin(), gLent.end(), data) != gLent.end();
}

// Frees the String's buffer unless it is lent.
void FreeOwn(char* data) {
  if (!IsLent(data)) HFREE(data);
}

// Resizes a buffer of `length` + 1 bytes to `size` bytes; a lent buffer is
// copied into a new one of the String's own (as far as both reach) instead.
char* Resize(char* data, int32_t length, int32_t size) {
  if (!IsLent(data)) return static_cast<char*>(HREALLOC(data, size));
  char* fresh = static_cast<char*>(HMALLOC(size));
  // Lent memory has no terminator behind its length: copy the text only
  // (the callers write the terminator).
  if (fresh) memcpy(fresh, data, static_cast<size_t>(std::min(length, size)));
  return fresh;
}

// Whether `text` points into the buffer of `data` (terminator included), so
// that resizing that buffer would pull the text away from under the caller.
bool Inside(const char* text, const char* data, int32_t length) {
  return data && text >= data && text <= data + length;
}

}  // namespace

// ------------------------------------------------------------ construction

bool String::AcceptLength(int32_t n) {
  if (n < 0) {
    ZelkError(ERR_NEGATIVE_VALUE);
    return false;
  }
  if (n > kMaxStringLength) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  return true;
}

String::String(int32_t n) : Length(0), Data(nullptr) {
  if (!AcceptLength(n)) return;
  Data = static_cast<char*>(HMALLOC(n + 1));
  if (!Data) return;
  memset(Data, 0, n + 1);
  Length = n;
}

String::String(const char* text) : Length(0), Data(nullptr) {
  if (!text) text = "";
  size_t length = strlen(text);
  if (length > static_cast<size_t>(kMaxStringLength)) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Data = static_cast<char*>(HMALLOC(static_cast<int>(length) + 1));
  if (!Data) return;
  memcpy(Data, text, length + 1);
  Length = static_cast<int32_t>(length);
}

String::String(const String& other) : Length(0), Data(nullptr) {
  if (!other.Data) return;
  Data = static_cast<char*>(HMALLOC(other.Length + 1));
  if (!Data) return;
  memcpy(Data, other.Data, other.Length + 1);
  Length = other.Length;
}

String& String::operator=(const String& other) {
  // Freeing first would free the source of a self-assignment.
  if (this == &other) return *this;
  Clear();
  if (!other.Data) return *this;
  Data = static_cast<char*>(HMALLOC(other.Length + 1));
  if (!Data) return *this;
  memcpy(Data, other.Data, other.Length + 1);
  Length = other.Length;
  return *this;
}

String::~String() { FreeOwn(Data); }

void String::Clear() {
  FreeOwn(Data);
  Data = nullptr;
  Length = 0;
}

// ---------------------------------------------------------- foreign buffers

void String::Use(char* text) {
  if (text != Data) FreeOwn(Data);
  Data = text;
  Length = text ? static_cast<int32_t>(strlen(text)) : 0;
}

void String::Use(char* buffer, int32_t size) {
  if (buffer != Data) FreeOwn(Data);
  Data = buffer;
  Length = buffer && size > 0 ? size - 1 : 0;
}

void String::Lend(const char* buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> hold(gLentLock);
  gLent.push_back(buffer);
  gLentCount.fetch_add(1, std::memory_order_release);
}

void String::EndLend(const char* buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> hold(gLentLock);
  auto at = std::find(gLent.begin(), gLent.end(), buffer);
  if (at == gLent.end()) return;
  gLent.erase(at);
  gLentCount.fetch_sub(1, std::memory_order_release);
}

void String::UnUse() {
  Data = static_cast<char*>(HMALLOC(1));
  if (Data) Data[0] = 0;
  Length = 0;
}

// ------------------------------------------------------------ setting text

void String::SetString(const char* text) {
  if (!text) {
    Clear();
    return;
  }
  size_t measured = strlen(text);
  if (measured > static_cast<size_t>(kMaxStringLength)) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  int32_t length = static_cast<int32_t>(measured);
  if (!Data) {
    Data = static_cast<char*>(HMALLOC(length + 1));
    if (!Data) return;
    memcpy(Data, text, length + 1);
    Length = length;
    return;
  }
  if (length == Length) {
    // A text of the same length inside the own buffer can only be the
    // buffer itself.
    memmove(Data, text, length + 1);
    return;
  }
  if (Inside(text, Data, Length)) {
    // Resizing would move or free the text being copied: copy it out first.
    char* fresh = static_cast<char*>(HMALLOC(length + 1));
    if (!fresh) return;
    memcpy(fresh, text, length + 1);
    FreeOwn(Data);
    Data = fresh;
    Length = length;
    return;
  }
  char* resized = Resize(Data, Length, length + 1);
  if (!resized) return;
  Data = resized;
  memcpy(Data, text, length + 1);
  Length = length;
}

void String::SetString(int32_t n) {
  if (!AcceptLength(n)) return;
  if (!Data) {
    Data = static_cast<char*>(HMALLOC(n + 1));
    if (!Data) return;
    memset(Data, 0, n + 1);
    Length = n;
    return;
  }
  if (n == Length) return;
  char* resized = Resize(Data, Length, n + 1);
  if (!resized) return;
  Data = resized;
  if (n < Length) Data[n] = 0;
  else memset(Data + Length, 0, n - Length + 1);
  Length = n;
}

bool String::GrowTo(int64_t wanted) {
  if (wanted > kMaxStringLength) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  SetString(static_cast<int32_t>(wanted));
  return Length == wanted;
}

// ------------------------------------------------------------------ edits

int32_t String::sConcat(const String& other) {
  // Taken before the resize: when other is this string its length grows too.
  int32_t added = other.Length;
  if (added == 0) return Length;
  int32_t old = Length;
  if (!GrowTo(static_cast<int64_t>(old) + added)) return Length;
  // Read other's buffer only now, so that appending a string to itself
  // copies from the resized buffer.
  memcpy(Data + old, other.Data, added);
  return Length;
}

int32_t String::sConcat(const char* text) {
  if (!text) return Length;
  size_t measured = strlen(text);
  if (measured == 0) return Length;
  if (measured > static_cast<size_t>(kMaxStringLength)) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return Length;
  }
  int32_t added = static_cast<int32_t>(measured);
  // A text inside the own buffer is found again by its offset after the
  // resize; it ends at the old terminator at the latest, so it never
  // overlaps the appended bytes.
  bool own = Inside(text, Data, Length);
  int32_t offset = own ? static_cast<int32_t>(text - Data) : 0;
  int32_t old = Length;
  if (!GrowTo(static_cast<int64_t>(old) + added)) return Length;
  memcpy(Data + old, own ? Data + offset : text, added);
  return Length;
}

int32_t String::sInsert(const String& other, int32_t position) {
  if (position < 0 || position > Length) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return Length;
  }
  if (other.Length == 0) return Length;
  if (&other == this) {
    // The bytes to insert are the ones being moved apart: insert a copy.
    String copy(other);
    if (copy.Length != other.Length) return Length;
    return sInsert(copy, position);
  }
  int32_t added = other.Length;
  int32_t old = Length;
  if (!GrowTo(static_cast<int64_t>(old) + added)) return Length;
  if (position < old) memmove(Data + position + added, Data + position, old - position);
  memcpy(Data + position, other.Data, added);
  return Length;
}

int32_t String::sReplace(const String& other, int32_t position, int32_t count) {
  if (position < 0 || position > Length || count < 0) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return Length;
  }
  if (!Data) return Length;
  if (&other == this) {
    // The replacement would be read from bytes this edit moves.
    String copy(other);
    if (copy.Length != other.Length) return Length;
    return sReplace(copy, position, count);
  }
  if (count > Length - position) count = Length - position;
  int32_t added = other.Length;
  int32_t old = Length;
  int64_t wanted = static_cast<int64_t>(old) - count + added;
  if (added > count && !GrowTo(wanted)) return Length;
  int32_t tail = old - position - count;
  if (added != count && tail > 0) memmove(Data + position + added, Data + position + count, tail);
  if (added) memcpy(Data + position, other.Data, added);
  if (added < count) SetString(static_cast<int32_t>(wanted));
  return Length;
}

int32_t String::sRemove(int32_t position, int32_t count) {
  if (position < 0 || count < 0 || position > Length || count > Length - position) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return Length;
  }
  if (!Data) return Length;
  if (count > 0 && position + count < Length) {
    memmove(Data + position, Data + position + count, Length - position - count);
  }
  SetString(Length - count);
  return Length;
}

// -------------------------------------------------------- whole-text work

int String::Compare(const String& other) const {
  if (Data && other.Data) {
    int32_t common = Length < other.Length ? Length : other.Length;
    // memcmp orders by unsigned bytes, so 0xE9 sorts after 0x41.
    int order = memcmp(Data, other.Data, common);
    if (order != 0) return order > 0 ? 1 : -1;
    return (Length > other.Length) - (Length < other.Length);
  }
  return (Data != nullptr) - (other.Data != nullptr);
}

void String::Copy(const String& other) {
  if (this == &other) return;
  SetString(other.Length);
  if (Length != other.Length || Length == 0) return;
  memcpy(Data, other.Data, Length + 1);
}

void String::Move(String& other) {
  if (this == &other) return;
  FreeOwn(Data);
  Data = other.Data;
  Length = other.Length;
  other.Data = nullptr;
  other.Length = 0;
}

char& String::Byte(int32_t index) {
  if (Data && index >= 0 && index < Length) return Data[index];
  ZelkError(ERR_OUT_OF_BUFFER);
  return NoBuffer;
}

// ---------------------------------------------------------------- _VString

_VString::~_VString() { Text.Clear(); }

// Pointers that outlive the text must still designate a valid object.
void _VString::_Clear() {
  Text.Clear();
  RebuildAsDump();
}
