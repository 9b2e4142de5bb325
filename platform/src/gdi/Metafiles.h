// Layer-internal: the metafile objects behind HENHMETAFILE and HMETAFILE,
// and the recording DCs that make them.
//
// A metafile object owns the metafile's bytes exactly as a file holds them,
// checked when they came in (header, and every record inside the bytes), so
// that the players, GetEnhMetaFileBits and the file calls share one form.
#ifndef ZELK_PLATFORM_SRC_GDI_METAFILES_H
#define ZELK_PLATFORM_SRC_GDI_METAFILES_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../HandleTable.h"
#include "DeviceContext.h"
#include "MetaRecording.h"

namespace zk {
namespace gdi {

class EnhMetaFileObject : public KernelObject {
 public:
  EnhMetaFileObject() : KernelObject(HandleKind::EnhMetaFile) {}
  bool ClosesWithCloseHandle() const override { return false; }  // DeleteEnhMetaFile does
  std::vector<uint8_t> bytes;  // header first; nBytes == bytes.size()
};

class MetaFileObject : public KernelObject {
 public:
  MetaFileObject() : KernelObject(HandleKind::MetaFile) {}
  bool ClosesWithCloseHandle() const override { return false; }  // DeleteMetaFile does
  std::vector<uint8_t> bytes;  // the 18-byte header first (no placeable header)
};

// Checked enhanced-metafile bytes (header sizes, signature, nBytes within
// the bytes); the bytes are cut to nBytes. False: ERROR_INVALID_DATA set.
bool CheckEnhMetaBytes(std::vector<uint8_t>* bytes);
// Checked Windows-metafile bytes, a placeable header taken off first.
bool CheckMetaBytes(std::vector<uint8_t>* bytes);

HENHMETAFILE RegisterEnhMetaFile(std::vector<uint8_t> bytes);
HMETAFILE RegisterMetaFile(std::vector<uint8_t> bytes);
std::shared_ptr<EnhMetaFileObject> LookupEnhMetaFile(HENHMETAFILE h);
std::shared_ptr<MetaFileObject> LookupMetaFile(HMETAFILE h);

// A new recording DC of the kind with its recorder.
HDC NewRecordingDc(DcKind kind, std::shared_ptr<MetaRecorder> recorder);
// Takes the recorder off a recording DC of the kind and deletes the DC;
// null (ERROR_INVALID_HANDLE) for any other DC.
std::shared_ptr<MetaRecorder> EndRecording(HDC hdc, DcKind kind);

// The Windows-metafile recorder (MetafileWmf.cpp) and its bytes.
std::shared_ptr<MetaRecorder> MakeWmfRecorder();
std::vector<uint8_t> WmfRecorderBytes(MetaRecorder& recorder);
// Writes the window origin and extent records of GetWinMetaFileBits.
void WmfRecorderWindow(MetaRecorder& recorder, POINT origin, SIZE extent);

// The whole of a file, or false (last error set).
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out);
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes);
std::string NarrowPath(LPCWSTR path);

// Little-endian fields of outside bytes, read only when inside.
inline bool Read32(const uint8_t* p, size_t size, size_t at, uint32_t* v) {
  if (at > size || size - at < 4) return false;
  *v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
  return true;
}
inline bool Read16(const uint8_t* p, size_t size, size_t at, uint16_t* v) {
  if (at > size || size - at < 2) return false;
  *v = uint16_t(p[at] | p[at + 1] << 8);
  return true;
}

}  // namespace gdi
}  // namespace zk

#endif
