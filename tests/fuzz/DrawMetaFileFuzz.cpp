// libFuzzer entry point for the metafile loaders of the drawing library:
// placeable Windows metafiles and enhanced metafiles (from memory and from
// a file), then appending and patching records on what loaded, and the
// record walks of appending and patching on the raw bytes taken as a
// Windows metafile (damaged record sizes among the mutations). The first
// byte chooses the path; the rest is the input. The answers do not matter;
// nothing may crash, hang, read or write past the bytes, or allocate what a
// size in the bytes merely claims.
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

#include "MMetaFile.h"
#include "MetaFileBytes.h"
#include "QuietEngine.h"
#include "platform/winfileio.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = "/tmp/zelk-fuzz-metafile-" + std::to_string(GetCurrentProcessId()) + ".wmf";
  return path;
}

void Exercise(MMetaFile& m, uint8_t mode) {
  if (!m.HasPicture()) return;
  // As many values as the largest count below (1 + 3) asks for.
  const int32_t values[4] = {-int32_t(mode), 70000, int32_t(mode) * 3, int32_t(mode) << 20};
  for (uint16_t function : {uint16_t(0x020B), uint16_t(0x020C)})
    if (HMETAFILE patched = MMetaFile::PatchMetaRecord(m.GetMetaFile(), function, values, 1 + (mode >> 6)))
      DeleteMetaFile(patched);
  MMetaFile copy(m);
  copy.CmpMet(m.GetMetaFile());
  if (mode & 8) copy.SaveFile(ScratchFile().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int started = QuietEngine::Start();
  ZkSetScreenMode(32, 96);
  return started;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  MMetaFile m(0, 0);
  switch (mode & 3) {
    case 0:
      m.LoadBytes(data, size);
      break;
    case 1: {
      HANDLE file = CreateFileA(ScratchFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, 0);
      if (file == INVALID_HANDLE_VALUE) return 0;
      DWORD done = 0;
      WriteFile(file, data, DWORD(size), &done, nullptr);
      CloseHandle(file);
      m.LoadFile(ScratchFile().c_str());
      break;
    }
    default: {
      // The bytes as a Windows metafile: the walks must stop on their own.
      const std::vector<uint8_t> bytes(data, data + size);
      std::vector<uint8_t> merged = drawlib::AppendMetaRecords(bytes, bytes);
      std::vector<uint8_t> patched = bytes;
      const int32_t values[4] = {1, -2, 3, -4};
      drawlib::PatchMetaRecordBytes(patched, uint16_t(0x0200 | (mode >> 2)), values, mode >> 6);
      if (HMETAFILE h = SetMetaFileBitsEx(UINT(size), data)) {
        MMetaFile held(h, 10, 10);
        DeleteMetaFile(h);
        Exercise(held, mode);
      }
      break;
    }
  }
  Exercise(m, mode);
  QuietEngine::Clear();
  return 0;
}
