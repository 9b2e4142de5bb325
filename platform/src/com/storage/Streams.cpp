// Stream objects over storage elements and global memory blocks.
#include "com/storage/Streams.h"

#include <windows.h>

#include "platform/winglobal.h"

#include <atomic>
#include <cstring>
#include <new>

namespace zk::com {
namespace {

// Serves IStream calls over bytes that a StreamBytes object owns, either a storage node's buffer
// or a global memory block. Stream does the position arithmetic and the limit and access checks,
// then reaches the bytes through Size, Data and Resize, so it does not know which kind it has.
// Clones share one StreamBytes, so a write or resize through one shows in the others, while each
// keeps its own position. A pointer from Data goes stale at the next Resize, which is why Stream
// asks for it again at each copy.
class NodeBytes : public StreamBytes {
 public:
  NodeBytes(NodeRef node, std::function<void()> commit) : node_(std::move(node)), commit_(std::move(commit)) {}
  size_t Size() const override { return node_->bytes.size(); }
  uint8_t* Data() override { return node_->bytes.data(); }
  bool Resize(size_t size) override {
    try {
      // Running out of memory becomes false here, which Stream reports as STG_E_MEDIUMFULL, so
      // bad_alloc does not cross the COM call.
      node_->bytes.resize(size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  void Commit() override {
    if (commit_) commit_();
  }

 private:
  NodeRef node_;
  std::function<void()> commit_;
};

// The block's own size is the stream's size, as a caller that hands over a
// block expects; the block is freed with the last stream when asked to.
class GlobalBytes : public StreamBytes {
 public:
  GlobalBytes(HGLOBAL block, bool freeOnRelease) : block_(block), free_(freeOnRelease) {}
  ~GlobalBytes() override {
    // The lock taken by Data is held until a resize or this point, and it has to be given up
    // before the block is freed.
    if (locked_) GlobalUnlock(block_);
    if (free_) GlobalFree(block_);
  }
  size_t Size() const override { return GlobalSize(block_); }
  uint8_t* Data() override {
    if (!locked_) locked_ = static_cast<uint8_t*>(GlobalLock(block_));
    return locked_;
  }
  bool Resize(size_t size) override {
    size_t old = Size();
    // GlobalReAlloc may move the block, so the lock goes first and the cached pointer is cleared.
    // The next Data call locks again and gets the new address, also when the reallocation failed
    // and the old block stays in use.
    if (locked_) {
      GlobalUnlock(block_);
      locked_ = nullptr;
    }
    HGLOBAL grown = GlobalReAlloc(block_, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return false;
    block_ = grown;
    if (size > old) std::memset(Data() + old, 0, size - old);
    return true;
  }

 private:
  HGLOBAL block_;
  bool free_;
  uint8_t* locked_ = nullptr;
};

class Stream final : public IStream {
 public:
  Stream(std::shared_ptr<StreamBytes> bytes, std::u16string name, DWORD mode, bool writable)
      : bytes_(std::move(bytes)), name_(std::move(name)), mode_(mode), writable_(writable) {}

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_ISequentialStream && riid != IID_IStream) return E_NOINTERFACE;
    *out = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the object, refs_ included, is gone after delete.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    size_t size = bytes_->Size();
    // A position at or past the end reads 0 bytes and still succeeds. With 10 bytes, position 8
    // and cb 5, n is 2. The minimum is taken in 64 bits before narrowing to ULONG.
    ULONG n = position_ >= size ? 0 : ULONG(std::min<uint64_t>(cb, size - position_));
    if (n) std::memcpy(pv, bytes_->Data() + position_, n);
    position_ += n;
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!writable_) return STG_E_ACCESSDENIED;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // An empty write leaves before the resize, so it does not fill a gap up to a position beyond
    // the end.
    if (!cb) return S_OK;
    // Seek keeps the position within int64_t, so adding a 32-bit count cannot wrap. With 4 bytes,
    // position 10 and cb 3, end is 13: the bytes grow to 13 and those from 4 to 9 read as 0.
    uint64_t end = position_ + cb;
    if (end > kMaxStreamSize) return STG_E_MEDIUMFULL;
    if (end > bytes_->Size() && !bytes_->Resize(size_t(end))) return STG_E_MEDIUMFULL;
    std::memcpy(bytes_->Data() + position_, pv, cb);
    position_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    int64_t base;
    switch (dwOrigin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = int64_t(position_); break;
      case STREAM_SEEK_END: base = int64_t(bytes_->Size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // With 10 bytes, STREAM_SEEK_END and -3 give 7, while -11 gives -1 and is refused with the
    // position unchanged. A target past the end is accepted and resizes nothing.
    int64_t target = base + dlibMove.QuadPart;
    if ((dlibMove.QuadPart < 0 && target > base) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = uint64_t(target);
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }
  // The position stays where it is, so after shrinking it may lie past the end, where Read returns
  // 0 bytes.
  HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    if (libNewSize.QuadPart > kMaxStreamSize || !bytes_->Resize(size_t(libNewSize.QuadPart))) return STG_E_MEDIUMFULL;
    return S_OK;
  }
  HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    if (pcbRead) pcbRead->QuadPart = 0;
    if (pcbWritten) pcbWritten->QuadPart = 0;
    if (!pstm) return STG_E_INVALIDPOINTER;
    uint64_t read = 0, written = 0;
    HRESULT hr = S_OK;
    uint8_t chunk[4096];
    // Read advances this stream's own position. A cb of 10000 goes in pieces of 4096, 4096 and
    // 1808, and a cb larger than the rest ends at the first empty read.
    while (read < cb.QuadPart) {
      ULONG got = 0, put = 0;
      Read(chunk, ULONG(std::min<uint64_t>(sizeof chunk, cb.QuadPart - read)), &got);
      if (got == 0) break;
      read += got;
      hr = pstm->Write(chunk, got, &put);
      written += put;
      if (FAILED(hr)) break;
    }
    if (pcbRead) pcbRead->QuadPart = read;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
  }
  HRESULT Commit(DWORD) override {
    bytes_->Commit();
    return S_OK;
  }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    // Fields not set below stay 0, and pwcsName stays null under STATFLAG_NONAME. Otherwise the
    // caller frees the name with CoTaskMemFree.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    if (!(grfStatFlag & STATFLAG_NONAME)) pstatstg->pwcsName = TaskText(name_);
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = bytes_->Size();
    pstatstg->grfMode = mode_;
    return S_OK;
  }
  HRESULT Clone(IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    auto* clone = new Stream(bytes_, name_, mode_, writable_);
    // The clone starts at the same position and moves on its own from then on.
    clone->position_ = position_;
    *ppstm = clone;
    return S_OK;
  }

 private:
  // The bytes live in one block of a 32-bit process.
  static constexpr uint64_t kMaxStreamSize = 0x7FFFFFFFu;

  // Starts at 1 for the creator, so NewStream and Clone hand out their result without an AddRef.
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<StreamBytes> bytes_;
  std::u16string name_;
  DWORD mode_;
  bool writable_;
  uint64_t position_ = 0;  // may lie beyond the end; a write there fills the gap with 0
};

}  // namespace

std::shared_ptr<StreamBytes> NodeStreamBytes(NodeRef node, std::function<void()> commit) {
  return std::make_shared<NodeBytes>(std::move(node), std::move(commit));
}

IStream* NewStream(std::shared_ptr<StreamBytes> bytes, std::u16string name, DWORD mode, bool writable) {
  return new Stream(std::move(bytes), std::move(name), mode, writable);
}

LPOLESTR TaskText(const std::u16string& text) {
  // The extra character is for the terminating null, which c_str() supplies to the copy.
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return out;
}

}  // namespace zk::com

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  if (!hGlobal) {
    // The zero-length block must be movable so that later writes can grow it. Here too
    // fDeleteOnRelease alone decides whether the stream frees the block.
    hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    if (!hGlobal) return E_OUTOFMEMORY;
  } else if (GlobalFlags(hGlobal) & GMEM_INVALID_HANDLE) {
    return E_INVALIDARG;
  }
  auto bytes = std::make_shared<zk::com::GlobalBytes>(hGlobal, fDeleteOnRelease != FALSE);
  *ppstm = zk::com::NewStream(bytes, std::u16string(), STGM_READWRITE, true);
  return S_OK;
}
