// The compressed-file calls: files made by the tests' writer expand to
// their bytes under LZCopy and under msexpand alike; damaged and plain
// files; the expanded names.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "../../common/CompressedFileWriter.h"
#include "TestFiles.h"
#include "platform/winlz.h"

namespace {

// LZOpenFileA + LZCopy into a new file; the answer of LZCopy.
LONG ExpandTo(const std::string& source, const std::string& target) {
  OFSTRUCT in, out;
  const INT from = LZOpenFileA(source.c_str(), &in, OF_READ);
  if (from < 0) return from;
  const INT to = LZOpenFileA(target.c_str(), &out, OF_CREATE);
  const LONG copied = LZCopy(from, to);
  LZClose(from);
  LZClose(to);
  return copied;
}

std::string Pseudorandom(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Repeated(const std::string& unit, size_t count) {
  std::string text;
  while (count--) text += unit;
  return text;
}

struct Content {
  const char* Name;
  std::string Bytes;
};

TEST(LzFiles, WrittenFilesExpandToTheirBytesHereAndUnderMsexpand) {
  const Content contents[] = {
      {"empty", ""},
      {"one byte", "a"},
      {"text with runs", Repeated("abcabcabd", 40) + "tail"},
      // Longer than LZCopy's block and than the ring, so copies wrap it.
      {"zeros", std::string(70000, '\0')},
      {"random", Pseudorandom(9000)},
      // Repeats 4095 bytes apart: the farthest copy the ring allows.
      {"far repeat", Pseudorandom(4095) + Pseudorandom(4095)},
  };
  const bool reference = zktest::HaveMsexpand();
  TempFolder folder;
  for (const Content& content : contents) {
    SCOPED_TRACE(content.Name);
    const std::string compressed = folder / "file.da_";
    ASSERT_TRUE(WriteFile(compressed, zktest::CompressBytes(content.Bytes, 't')));
    EXPECT_EQ(ExpandTo(compressed, folder / "file.dat"), static_cast<LONG>(content.Bytes.size()));
    EXPECT_EQ(ReadFile(folder / "file.dat"), content.Bytes);
    if (reference) {
      std::string expanded;
      ASSERT_TRUE(zktest::ExpandWithMsexpand(compressed, expanded));
      EXPECT_EQ(expanded, content.Bytes);
    }
  }
  if (!reference) GTEST_SKIP() << "msexpand (Debian's mscompress) is not installed";
}

TEST(LzFiles, FilesOfMscompressExpandHere) {
  if (!zktest::HaveMsexpand()) GTEST_SKIP() << "mscompress is not installed";
  TempFolder folder;
  const std::string text = Repeated("Zelk compresses its distribution files one by one.\n", 300) + Pseudorandom(3000);
  ASSERT_TRUE(WriteFile(folder / "notes.txt", text));
  ASSERT_EQ(system(("mscompress '" + folder / "notes.txt" + "'").c_str()), 0);
  EXPECT_EQ(ExpandTo(folder / "notes.txt_", folder / "expanded"), static_cast<LONG>(text.size()));
  EXPECT_EQ(ReadFile(folder / "expanded"), text);
}

// A header, then one control byte and its tokens.
std::string Handmade(uint32_t length, std::initializer_list<uint8_t> body, uint8_t method = 'A') {
  std::string bytes = {'S', 'Z', 'D', 'D', '\x88', '\xF0', '\x27', '\x33', static_cast<char>(method), 'x'};
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((length >> shift) & 0xFF);
  for (uint8_t b : body) bytes += static_cast<char>(b);
  return bytes;
}

TEST(LzFiles, TokensReadTheRingAsTheFormatLaysItOut) {
  struct Case {
    const char* Name;
    std::string File;
    LONG Answer;
    std::string Expanded;
  };
  const Case cases[] = {
      // A copy from the ring's start reaches bytes never written: blanks.
      {"blank ring", Handmade(5, {0x00, 0x00, 0x02}), 5, "     "},
      // Two literals at 4080 and 4081, then a copy of 5 from 4080 that
      // reads what it writes.
      {"overlapping copy", Handmade(7, {0x03, 'a', 'b', 0xF0, 0xF2}), 7, "abababa"},
      // The header promises two bytes: the rest of the tokens is not written.
      {"longer than promised", Handmade(2, {0xFF, 'a', 'b', 'c', 'd'}), 2, "ab"},
      // Tokens that end before the promised length: what was there, and a failure.
      {"cut short", Handmade(10, {0xFF, 'a', 'b', 'c'}), LZERROR_READ, "abc"},
      {"other method", Handmade(3, {0xFF, 'a', 'b', 'c'}, 'B'), LZERROR_UNKNOWNALG, ""},
  };
  const bool reference = zktest::HaveMsexpand();
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(WriteFile(folder / "in.ex_", c.File));
    EXPECT_EQ(ExpandTo(folder / "in.ex_", folder / "out"), c.Answer);
    EXPECT_EQ(ReadFile(folder / "out"), c.Expanded);
    std::string expanded;
    if (reference && c.Answer >= 0 && std::string(c.Name) != "longer than promised") {
      ASSERT_TRUE(zktest::ExpandWithMsexpand(folder / "in.ex_", expanded));
      EXPECT_EQ(expanded, c.Expanded);
    }
  }
}

TEST(LzFiles, PlainFilesAreCopiedAndMissingOnesRefused) {
  TempFolder folder;
  const std::string plain = "not compressed, only ending in an underscore";
  ASSERT_TRUE(WriteFile(folder / "plain.tx_", plain));
  EXPECT_EQ(ExpandTo(folder / "plain.tx_", folder / "copy"), static_cast<LONG>(plain.size()));
  EXPECT_EQ(ReadFile(folder / "copy"), plain);

  OFSTRUCT of;
  EXPECT_EQ(LZOpenFileA((folder / "absent.ex_").c_str(), &of, OF_READ), LZERROR_BADINHANDLE);
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(of.szPathName, (folder / "absent.ex_").c_str());

  const INT source = LZOpenFileA((folder / "plain.tx_").c_str(), &of, OF_READ);
  ASSERT_GT(source, 0);
  EXPECT_EQ(LZCopy(source, 0), LZERROR_BADOUTHANDLE);
  LZClose(source);
}

TEST(LzFiles, ExpandedNamesTakeTheStoredCharacter) {
  TempFolder folder;
  struct Case {
    const char* File;
    const char* Content;  // null: a compressed file with Stored
    char Stored;
    const char* Expanded;
  };
  const Case cases[] = {
      {"install2.ex_", nullptr, 'e', "install2.exe"},
      {"SETUP.IN_", nullptr, 'f', "SETUP.INF"},
      // The stored character takes the case of the name.
      {"Msvcrt.dl_", nullptr, 'L', "Msvcrt.dll"},
      {"README.TX_", nullptr, 't', "README.TXT"},
      // Nothing kept, a name without '_', a file that is not compressed.
      {"data.da_", nullptr, '\0', "data.da_"},
      {"notes.txt", nullptr, 'x', "notes.txt"},
      {"plain.ex_", "plain bytes", '\0', "plain.ex_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = folder / c.File;
    ASSERT_TRUE(WriteFile(path, c.Content ? std::string(c.Content) : zktest::CompressBytes("data", c.Stored)));
    char expanded[MAX_PATH];
    EXPECT_EQ(GetExpandedNameA(path.c_str(), expanded), 1);
    EXPECT_EQ(std::string(expanded), folder / c.Expanded);
  }
  char expanded[MAX_PATH];
  EXPECT_EQ(GetExpandedNameA((folder / "gone.ex_").c_str(), expanded), LZERROR_BADINHANDLE);
}

}  // namespace
