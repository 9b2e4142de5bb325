// Dropped-file blocks: what DragQueryFileA reads out of well-formed and
// damaged blocks, and the blocks the shell makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/windrop.h"

namespace {

// Builds dropped-file blocks from raw bytes and reads them back through the drop calls, so damaged
// layouts are as easy to try as good ones. Block puts a DROPFILES header before the name bytes,
// Global copies the result into global memory whose handle serves as the drop, and Query lists the
// paths found there. The last test goes the other way and checks the bytes of a block the shell
// made. DragFinish frees the memory, so a handle must not be used after it.
std::vector<BYTE> Block(DWORD offset, BOOL wide, const std::string& names, POINT pt = {0, 0}, BOOL nc = FALSE) {
  DROPFILES header{offset, pt, nc, wide};
  std::vector<BYTE> bytes(sizeof header);
  memcpy(bytes.data(), &header, sizeof header);
  bytes.insert(bytes.end(), names.begin(), names.end());
  return bytes;
}

HDROP Global(const std::vector<BYTE>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!bytes.empty()) memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

std::vector<std::string> Query(HDROP drop) {
  std::vector<std::string> names;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // A null buffer gives the length without the NUL: "C:\a" reports 4, the buffer gets 5, and the
    // 4 returned by the second call trims the name again.
    std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
    name.resize(DragQueryFileA(drop, i, &name[0], UINT(name.size())));
    names.push_back(name);
  }
  return names;
}

TEST(DropFilesTest, ReadsThePathsAndStopsAtTheBlocksEnd) {
  // Eight UTF-16 units, low byte first. The unit 0x00C3 must come out as the two UTF-8 bytes C3
  // 83.
  const std::string wide("C\0:\0\\\0\xC3\0\0\0b\0\0\0\0\0", 16);
  // The header takes 20 bytes, so an offset of 8 points into it, 4000 lies past the end and 19
  // bytes cannot hold it; all three give no names. Offset 24 skips the four letters "skip". A path
  // without its NUL before the block ends is dropped, an empty first path ends the list, and a
  // lone surrogate becomes U+FFFD.
  const struct {
    std::vector<BYTE> bytes;
    std::vector<std::string> names;
  } cases[] = {
      {Block(20, FALSE, std::string("C:\\a.txt\0D:\\x y\\b\0\0", 19)), {"C:\\a.txt", "D:\\x y\\b"}},
      {Block(20, TRUE, wide), {"C:\\\xC3\x83", "b"}},
      {Block(24, FALSE, std::string("skipC:\\a\0\0", 10)), {"C:\\a"}},
      {Block(20, FALSE, std::string("C:\\a\0C:\\unended", 15)), {"C:\\a"}},
      {Block(20, FALSE, std::string("C:\\a\0", 5)), {"C:\\a"}},
      {Block(20, TRUE, std::string("C\0:\0", 4)), {}},
      {Block(20, TRUE, std::string("x\0\0\xD8\0\0\0\0", 8)), {"x\xEF\xBF\xBD"}},
      {Block(20, FALSE, std::string("\0C:\\hidden\0\0", 12)), {}},
      {Block(4000, FALSE, std::string("C:\\a\0\0", 6)), {}},
      {Block(8, FALSE, std::string("C:\\a\0\0", 6)), {}},
      {std::vector<BYTE>(19, 0), {}},
  };
  for (const auto& c : cases) {
    HDROP drop = Global(c.bytes);
    EXPECT_EQ(Query(drop), c.names) << c.bytes.size();
    DragFinish(drop);
  }
  EXPECT_EQ(DragQueryFileA(0, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST(DropFilesTest, CopiesAtMostTheBufferLessOne) {
  HDROP drop = Global(Block(20, FALSE, std::string("C:\\abcdef\0\0", 11)));
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  // A size of 4 leaves room for three characters and the NUL; the untouched byte at index 4 shows
  // that nothing is written past the size.
  EXPECT_EQ(DragQueryFileA(drop, 0, buffer, 4), 3u);
  EXPECT_STREQ(buffer, "C:\\");
  EXPECT_EQ(buffer[4], 'x');
  EXPECT_EQ(DragQueryFileA(drop, 0, buffer, 0), 0u);
  EXPECT_EQ(DragQueryFileA(drop, 1, buffer, sizeof buffer), 0u);
  DragFinish(drop);
}

TEST(DropFilesTest, PointAndAreaOfTheDrop) {
  const struct {
    BOOL nc;
    BOOL client;
  } cases[] = {{FALSE, TRUE}, {TRUE, FALSE}};
  for (const auto& c : cases) {
    HDROP drop = Global(Block(20, FALSE, std::string("C:\\a\0\0", 6), POINT{-5, 70}, c.nc));
    POINT pt{};
    // The result is the reverse of the header's nc flag, but the point is filled in either way.
    EXPECT_EQ(DragQueryPoint(drop, &pt), c.client);
    EXPECT_EQ(pt.x, -5);
    EXPECT_EQ(pt.y, 70);
    DragFinish(drop);
  }
}

TEST(DropFilesTest, MadeBlocksHoldTheHeaderAndThePaths) {
  HGLOBAL block = ZkCreateDropFiles({"C:\\a", "D:\\b c"}, POINT{3, 4}, TRUE);
  ASSERT_NE(block, HGLOBAL(0));
  // Header, "C:\a" with its NUL, "D:\b c" with its NUL, and the NUL that ends the list.
  ASSERT_EQ(GlobalSize(block), 20u + 5 + 7 + 1);
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
  const DWORD header[5] = {20, 3, 4, 1, 0};
  EXPECT_EQ(memcmp(bytes, header, sizeof header), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 20, 13), std::string("C:\\a\0D:\\b c\0\0", 13));
  GlobalUnlock(block);
  EXPECT_EQ(Query(block), (std::vector<std::string>{"C:\\a", "D:\\b c"}));
  DragFinish(block);
  // An empty path would read as the end of the list, so the whole request is refused.
  EXPECT_EQ(ZkCreateDropFiles({"C:\\a", ""}, POINT{0, 0}, FALSE), HGLOBAL(0));
}

}  // namespace
