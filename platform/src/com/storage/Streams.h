// Streams.h: IStream over bytes held elsewhere: a stream element of a
// storage (its node's bytes) or a global memory block.
//
// A stream object has its own seek position over bytes that its clones
// share; the bytes tell the stream how to reach and grow them.
#pragma once

#include "com/storage/StorageTree.h"
#include "platform/wincomole.h"

#include <functional>
#include <memory>
#include <string>

namespace zk::com {

// The bytes behind a stream.
class StreamBytes {
 public:
  virtual ~StreamBytes() = default;
  virtual size_t Size() const = 0;
  virtual uint8_t* Data() = 0;                // Size() bytes, valid until the next Resize
  virtual bool Resize(size_t size) = 0;       // new bytes are 0; false when memory runs out
  virtual void Commit() {}                    // a direct storage writes its file
};

// The bytes of a storage's stream element; `commit` is what the stream's
// Commit does for its storage (null: nothing).
std::shared_ptr<StreamBytes> NodeStreamBytes(NodeRef node, std::function<void()> commit);

// A new stream object (one reference) over the bytes. `name` is what Stat
// tells; `writable` false refuses writes with STG_E_ACCESSDENIED.
IStream* NewStream(std::shared_ptr<StreamBytes> bytes, std::u16string name, DWORD mode, bool writable);

// A copy of a task-allocator text for STATSTG::pwcsName; null for "".
LPOLESTR TaskText(const std::u16string& text);

}  // namespace zk::com
