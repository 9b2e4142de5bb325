// How the frame tests of an extension reach the module: loaded once per test
// program by the name LoadLibrary takes (the run time's own search), its
// numbered exports found by ordinal, its binding table and one binding by
// the exact text of its signature. The identification export is checked
// against a table of buffer sizes, since every extension copies the same
// text the same bounded way.
#ifndef ZELK_TESTS_COMMON_EXTENSIONLOADER_H
#define ZELK_TESTS_COMMON_EXTENSIONLOADER_H

#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ZelkBind.h"
#include "ZelkJoin.h"
#include "platform/winlibrary.h"

namespace exttest {

typedef char* (*IdentificationExport)(char*, int);
typedef const CFuncDef* (*BindingTableExport)(Processor*);

// Name is a constant with linkage, e.g. `constexpr char kModuleName[] = "bigint";`.
template <const char* Name>
struct Extension {
  static HMODULE Library() {
    static HMODULE module = LoadLibraryA(Name);
    return module;
  }
  template <class T>
  static T Ordinal(int n) {
    return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
  }
  static const CFuncDef* Table() { return Ordinal<BindingTableExport>(3)(nullptr); }
  // The record of the signature (exact text); a failure when there is none.
  static const CFuncDef& Binding(const char* signature) {
    static const CFuncDef none = {nullptr, nullptr};
    for (const CFuncDef* at = Table(); at->Handler; ++at)
      if (strcmp(at->Signature, signature) == 0) return *at;
    ADD_FAILURE() << "no binding " << signature;
    return none;
  }
};

// One call of the identification export into a buffer of `bufferSize`
// bytes filled with 'X'.
struct CopyCase {
  int size;       // the size passed
  size_t copied;  // characters of the text
  int zeros;      // zero bytes after them
};

// Each case: the export answers the buffer, copies the first characters of
// `text`, pads with zeros and writes nothing at or past `size`.
inline void ExpectBoundedCopies(IdentificationExport identify, const char* text, std::initializer_list<CopyCase> cases,
                                size_t bufferSize = 64) {
  for (const CopyCase& c : cases) {
    std::vector<char> buffer(bufferSize, 'X');
    EXPECT_EQ(identify(buffer.data(), c.size), buffer.data());
    EXPECT_EQ(std::string(buffer.data(), c.copied), std::string(text, c.copied)) << c.size;
    for (int i = 0; i < c.zeros; ++i) EXPECT_EQ(buffer[c.copied + i], 0) << c.size << " at " << i;
    EXPECT_EQ(buffer[c.size], 'X') << c.size;  // nothing past the size
  }
}

}  // namespace exttest

#endif
