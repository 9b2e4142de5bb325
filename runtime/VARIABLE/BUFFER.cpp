// Growable buffers on the run-time heap.
#include "Buffer.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "ZelkHeap.h"

char Buffer::Empty = 0;

namespace {

// The step by which every buffer grows: a twentieth of its capacity, but at
// least 4096 bytes, so that small buffers do not reallocate byte by byte and
// large ones still grow in proportion.
int32_t GrowthStep(int32_t capacity) {
  int32_t twentieth = capacity / 20;
  return twentieth > 4096 ? twentieth : 4096;
}

}  // namespace

Buffer::Buffer() : Buffer(128) {}

Buffer::Buffer(int32_t size) : Data(nullptr), Size(0), Len(0) {
  if (size <= 0) size = 1;
  Data = (char*)HMALLOC(size);
  if (Data) {
    Size = size;
    Data[0] = 0;
  }
}

Buffer::~Buffer() { Free(); }

void Buffer::Clear() {
  Len = 0;
  if (Data) Data[0] = 0;
}

void Buffer::Free() {
  if (Data) HFREE(Data);
  Data = nullptr;
  Size = 0;
  Len = 0;
}

bool Buffer::Resize(int32_t size) {
  char* block = Data ? (char*)HREALLOC(Data, size) : (char*)HMALLOC(size);
  if (!block) return false;
  if (!Data) {
    Len = 0;
    block[0] = 0;
  }
  Data = block;
  Size = size;
  return true;
}

int Buffer::SetSize(int32_t size) {
  if (size <= 0) {
    Free();
    return 1;
  }
  if (!Resize(size)) return 0;
  if (Len >= Size) {
    Len = Size - 1;
    Data[Len] = 0;
  }
  return 1;
}

void Buffer::SetLen(int32_t n) {
  if (n < 0) n = 0;
  if (n < Size) {
    Len = n;
    Data[n] = 0;
  } else if (n > 0) {
    Resize(n);
  }
}

bool Buffer::Grow(int32_t room, bool withRoom) {
  if (Len + room >= Size) {
    int32_t size = Size + GrowthStep(Size) + (withRoom ? room : 0);
    Resize(size);
  }
  return Len + room < Size;
}

int32_t Buffer::AddData(const char* bytes, int32_t n) {
  if (n <= 0 || !bytes) return 0;
  if (!Grow(n)) return Len;
  memmove(Data + Len, bytes, n);
  Len += n;
  Data[Len] = 0;
  return Len;
}

int32_t Buffer::AddData(const char* text) {
  if (!text) return 0;
  return AddData(text, (int32_t)strlen(text));
}

int32_t Buffer::AddData(const unsigned short* text) {
  if (!text) return 0;
  int32_t count = 0;
  while (text[count]) count++;
  return AddData((const char*)text, 2 * count);
}

int32_t Buffer::AddData(const Buffer& other) {
  // Appending a buffer to itself reads the block that may move while
  // growing, so its bytes are taken after the growth.
  if (&other == this) {
    int32_t n = Len;
    if (n <= 0) return 0;
    if (!Grow(n)) return Len;
    memmove(Data + Len, Data, n);
    Len += n;
    Data[Len] = 0;
    return Len;
  }
  return AddData(other.Data, other.Len);
}

int32_t Buffer::AddData(char c) {
  if (!Grow(1, false)) return Len;
  Data[Len++] = c;
  Data[Len] = 0;
  return Len;
}

int32_t Buffer::AppendData(char c, int32_t n) {
  if (n <= 0) return Len;
  if (!Grow(n)) return Len;
  memset(Data + Len, c, n);
  Len += n;
  Data[Len] = 0;
  return Len;
}

int32_t Buffer::PrintInt(int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return AddData(text);
}

int32_t Buffer::Printf(int hint, const char* format, ...) {
  if (!format) return Len;
  if (hint < 0) hint = 0;
  if (Len + hint >= Size) Grow(hint);
  // An item buffer may be filled to the last byte; without room for even
  // the terminator nothing can be formatted.
  if (!Data || Len >= Size) return Len;

  va_list args;
  va_start(args, format);
  int produced = vsnprintf(Data + Len, Size - Len, format, args);
  va_end(args);
  if (produced > 0 && Len + produced >= Size) {
    // The hint was too small: grow to hold the whole text and format again.
    Data[Len] = 0;
    if (!Grow(produced)) return Len;
    va_start(args, format);
    produced = vsnprintf(Data + Len, Size - Len, format, args);
    va_end(args);
  }
  if (produced > 0) Len += produced;
  Data[Len] = 0;
  return Len;
}

IntBuffer::IntBuffer(int32_t count) : Bytes(2 * count) {}

int32_t IntBuffer::AddData(unsigned short item) {
  Buffer& b = Bytes;
  if (b.Len & 1) {
    if (b.Len < b.Size) b.Data[b.Len] = 0;
    b.Len++;
  }
  if (b.Len + 2 >= b.Size) b.Resize(2 * (b.Size + GrowthStep(b.Size)));
  if (b.Len + 2 <= b.Size) {
    memcpy(b.Data + b.Len, &item, 2);
    b.Len += 2;
  }
  return b.Len / 2;
}

LongBuffer::LongBuffer(int32_t count) : Bytes(4 * count) {}

int32_t LongBuffer::AddData(uint32_t item) {
  Buffer& b = Bytes;
  while (b.Len & 3) {
    if (b.Len < b.Size) b.Data[b.Len] = 0;
    b.Len++;
  }
  if (b.Len + 4 >= b.Size) b.Resize(4 * (b.Size + GrowthStep(b.Size)));
  if (b.Len + 4 <= b.Size) {
    memcpy(b.Data + b.Len, &item, 4);
    b.Len += 4;
  }
  return b.Len / 4;
}

Stack::Stack(int32_t size) : Data(nullptr), Size(0), Len(0) {
  if (size <= 0) size = 1;
  Data = (char*)HMALLOC(size);
  if (Data) Size = size;
}

Stack::~Stack() {
  if (Data) HFREE(Data);
}

void Stack::Push(char c) {
  if (Len >= Size) {
    if (Data) {
      char* block = (char*)HREALLOC(Data, Size + GrowthStep(Size));
      if (block) {
        Data = block;
        Size += 4096;
      }
    } else {
      Data = (char*)HMALLOC(4096);
      Len = 0;
      if (Data) Size = 4096;
    }
  }
  if (Len < Size) Data[Len++] = c;
}

char Stack::Pop() {
  if (Len <= 0) return 0;
  return Data[--Len];
}
