// How the frame tests of an extension reach the module: loaded once per test
// program by the name LoadLibrary takes (the run time's own search), its
// numbered exports found by ordinal, its binding table and one binding by
// the exact text of its signature. The identification export is checked
// against a table of buffer sizes, since every extension copies the same
// text the same bounded way; the error records and the binding table
// against tables of what each record holds.
#ifndef ZELK_TESTS_COMMON_EXTENSIONLOADER_H
#define ZELK_TESTS_COMMON_EXTENSIONLOADER_H

#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ZelkBind.h"
#include "ZelkExtension.h"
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

// One record of the error table.
struct ErrorRecordCase {
  uint16_t code;
  const char* name;
  const char* text;
};

// The records in their order, then the record without a text that ends
// the table.
template <size_t N>
void ExpectErrorRecords(const ZkErrorRecord* records, const ErrorRecordCase (&expected)[N]) {
  for (size_t i = 0; i < N; ++i) {
    EXPECT_EQ(records[i].Code, expected[i].code) << i;
    EXPECT_STREQ(records[i].Name, expected[i].name) << i;
    EXPECT_STREQ(records[i].Text, expected[i].text) << i;
  }
  EXPECT_EQ(records[N].Text, nullptr);
}

// One record of the binding table; the number names its handler.
struct BindingCase {
  int handler;
  const char* signature;
};

// Every record in its place, then the empty record that ends the table.
// Records with the same number must share a handler and records with
// different numbers must not; `handlers` is how many there are.
template <size_t N>
void ExpectBindingTable(const CFuncDef* table, const BindingCase (&expected)[N], size_t handlers) {
  std::map<int, ZelkHandler> byNumber;
  std::map<ZelkHandler, int> numberOf;
  for (size_t i = 0; i < N; ++i) {
    ASSERT_NE(table[i].Handler, nullptr) << i;
    EXPECT_STREQ(table[i].Signature, expected[i].signature) << i;
    auto known = byNumber.emplace(expected[i].handler, table[i].Handler);
    EXPECT_EQ(known.first->second, table[i].Handler) << expected[i].signature;
    auto seen = numberOf.emplace(table[i].Handler, expected[i].handler);
    EXPECT_EQ(seen.first->second, expected[i].handler) << expected[i].signature;
  }
  EXPECT_EQ(byNumber.size(), handlers);
  EXPECT_EQ(table[N].Handler, nullptr);
  EXPECT_EQ(table[N].Signature, nullptr);
}

}  // namespace exttest

#endif
