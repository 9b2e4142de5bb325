// The Base64 and UU coders: their tables of cases, and the same bytes run
// through the command-line tools base64, uuencode and uudecode.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MailCoders.h"

using namespace postbox;

namespace {

// Bytes 1 to 255 only: the coders end their input at a zero byte.
std::string NonZeroBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(1 + random() % 255);
  return bytes;
}

bool HaveTool(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// The standard output of `command` run on a file holding `input` (its path
// replaces every "%s").
std::string RunOnFile(const std::string& input, const std::string& command) {
  char path[] = "/tmp/postbox_coderXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(static_cast<ssize_t>(input.size()), write(fd, input.data(), input.size()));
  close(fd);
  std::string line = command;
  for (size_t at; (at = line.find("%s")) != std::string::npos;) line.replace(at, 2, path);
  std::string out;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  unlink(path);
  return out;
}

// The lines of uuencode's output between its begin line and its "`" line,
// each with its LF.
std::string UUBody(const std::string& output) {
  std::string body;
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);  // begin 644 name
  while (std::getline(lines, line) && line != "`" && line != "end") body += line + "\n";
  return body;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(Base64, EncodesTheKnownVectors) {
  struct Case {
    const char* Text;
    const char* Encoded;
  };
  const Case cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Encoded, Base64Encode(std::string(c.Text))) << c.Text;
    EXPECT_EQ(c.Text, Base64Decode(std::string(c.Encoded))) << c.Encoded;
  }
}

TEST(Base64, DecoderTakesWholeGroupsAndStopsAtPadding) {
  struct Case {
    const char* Encoded;
    const char* Text;
  };
  const Case cases[] = {
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYmF", "foo"},        // a final group of three characters is ignored
      {"Zm9vY", "foo"},          // ... and of one
      {"Zm8=Zm9v", "fo"},        // "=" in the fourth place ends after two bytes
      {"Zg==Zm9v", "f"},         // in the third place after one
      {"Zg=AZm9v", "f"},         // the third place decides, whatever follows
      {"Zm9v\r\nYmFy", "foo"},   // a line break is not skipped: CR LF and "Ym" form a group
  };
  for (const Case& c : cases) EXPECT_EQ(c.Text, Base64Decode(std::string(c.Encoded))) << c.Encoded;
  // The group "\r\nYm" counts CR and LF as 0: its bytes are 0, 6, 38, and
  // the zero byte ends the result.
  EXPECT_EQ("foo", Base64Decode(std::string("Zm9v\r\nYm")));
}

TEST(Base64, AByteOf128OrMoreEmptiesTheResult) {
  const std::string cases[] = {"Zm9v\x80mFy", "\xffm9vYmFy", "Zm9vYmF\xc3", "Zm9vYmFyZm9\xe9"};
  for (const std::string& c : cases) EXPECT_EQ("", Base64Decode(c)) << c;
  // A byte of 128 or more in an ignored final group changes nothing.
  EXPECT_EQ("foo", Base64Decode(std::string("Zm9v\xe9")));
}

TEST(Base64, SeventySixColumnLinesDoNotDecodeToTheText) {
  std::string text = NonZeroBytes(300, 7);
  std::string encoded = Base64Encode(text);
  std::string broken;
  for (size_t at = 0; at < encoded.size(); at += 76) broken += encoded.substr(at, 76) + "\n";
  EXPECT_EQ(text, Base64Decode(encoded));
  EXPECT_NE(text, Base64Decode(broken));
}

TEST(Coders, RoundTripEveryRemainderModuloThree) {
  const size_t lengths[] = {0, 1, 2, 3, 4, 5, 44, 45, 46, 47, 89, 90, 91, 1000, 4097};
  for (size_t n : lengths) {
    std::string text = NonZeroBytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(text, Base64Decode(Base64Encode(text))) << n;
    EXPECT_EQ(text, UUDecode(UUEncode(text))) << n;
  }
}

TEST(Coders, InputEndsAtTheFirstZeroByte) {
  const std::string text("abc\0def", 7);
  EXPECT_EQ(Base64Encode(std::string("abc")), Base64Encode(text));
  EXPECT_EQ(UUEncode(std::string("abc")), UUEncode(text));
  EXPECT_EQ("YWJj", Base64Encode(text));
  // Decoded bytes end at a decoded zero: "YQBi" is 'a', 0, 'b'.
  EXPECT_EQ("a", Base64Decode(std::string("YQBi")));
  EXPECT_EQ("a", UUDecode(std::string("#80!B")));  // 'a', 0, 'b'
  // Encoded text cut by a zero byte decodes only its part before the zero.
  EXPECT_EQ("foo", Base64Decode(std::string("Zm9v\0YmFy", 9)));
}

TEST(UU, LineStructure) {
  struct Case {
    size_t Length;
    size_t Lines;
    char FirstCount;
    char LastCount;
  };
  const Case cases[] = {{1, 1, '!', '!'}, {3, 1, '#', '#'}, {44, 1, 'L', 'L'}, {45, 1, 'M', 'M'},
                        {46, 2, 'M', '!'}, {90, 2, 'M', 'M'}, {100, 3, 'M', '*'}};
  for (const Case& c : cases) {
    std::string encoded = UUEncode(NonZeroBytes(c.Length, 3));
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(c.FirstCount, encoded.front()) << c.Length;
    // Lines are separated by CR LF; the very last character (the last LF)
    // is left out, so the result ends in a CR.
    EXPECT_EQ('\r', encoded.back()) << c.Length;
    size_t separators = 0;
    for (size_t at = 0; (at = encoded.find("\r\n", at)) != std::string::npos; at += 2) ++separators;
    EXPECT_EQ(c.Lines - 1, separators) << c.Length;
    EXPECT_EQ(c.LastCount, encoded[encoded.rfind('\n') == std::string::npos ? 0 : encoded.rfind('\n') + 1]);
  }
  std::string line = UUEncode(NonZeroBytes(45, 9));
  EXPECT_EQ(1u + 60u + 1u, line.size());
  EXPECT_EQ("", UUEncode(std::string()));
  // The value 0 is written as the backquote, not as a blank: the byte 1
  // gives the values 0, 16, 0, 0 (the last two from the padding).
  EXPECT_EQ("!`0``\r", UUEncode(std::string("\x01")));
}

TEST(UU, ACountNotDivisibleByThreeYieldsThatCount) {
  const size_t counts[] = {1, 2, 4, 5, 7, 8, 43, 44};
  for (size_t n : counts) {
    std::string text = NonZeroBytes(n, 11);
    std::string encoded = UUEncode(text);
    // One line, with the padding of its last group.
    EXPECT_EQ(1 + (n + 2) / 3 * 4 + 1, encoded.size()) << n;
    EXPECT_EQ(n, UUDecode(encoded).size()) << n;
    EXPECT_EQ(text, UUDecode(encoded)) << n;
  }
}

TEST(UU, DecoderSkipsControlCodesAndEndsAtACountOfZero) {
  EXPECT_EQ("abc", UUDecode(std::string("\r\n\t#86)C\r\n`\r\n#86)C")));
  EXPECT_EQ("abc", UUDecode(std::string("#86)C\r\n #86)C")));  // a blank is a count of 0 too
  EXPECT_EQ("", UUDecode(std::string("`#86)C")));
}

// A line whose count promises more characters than the input holds: the
// missing characters are zero bits, and nothing after the given size is
// read (here the bytes after the size would decode to "abc").
TEST(UU, LineCutShortByTheEndOfTheInputDecodesAsZeroBits) {
  const std::string data = "#86)C";
  EXPECT_EQ("abc", UUDecode(Bytes(data), 5));
  EXPECT_EQ("ab@", UUDecode(Bytes(data), 4));
  EXPECT_EQ("a`", UUDecode(Bytes(data), 3));  // the third byte is 0 and ends it
  // A count alone: every byte is zero, and the zero ends the result.
  EXPECT_EQ("", UUDecode(std::string("M")));
  // On the heap with nothing after it, so that a read past the end is seen
  // by the sanitizer build.
  std::vector<unsigned char> exact(data.begin(), data.begin() + 4);
  EXPECT_EQ("ab@", UUDecode(exact.data(), exact.size()));
}

TEST(ToolReference, Base64EncodeEqualsBase64W0) {
  if (!HaveTool("base64")) GTEST_SKIP() << "base64 (coreutils) is not installed";
  const size_t lengths[] = {1, 2, 3, 56, 57, 58, 1000, 65536 + 1};
  for (size_t n : lengths) {
    std::string text = NonZeroBytes(n, 100 + static_cast<unsigned>(n));
    EXPECT_EQ(RunOnFile(text, "base64 -w0 %s"), Base64Encode(text)) << n;
    EXPECT_EQ(text, Base64Decode(RunOnFile(text, "base64 -w0 %s"))) << n;
  }
}

TEST(ToolReference, UUEncodeEqualsTheBodyOfUuencode) {
  if (!HaveTool("uuencode") || !HaveTool("uudecode")) GTEST_SKIP() << "uuencode/uudecode (sharutils) are not installed";
  const size_t lengths[] = {1, 2, 3, 44, 45, 46, 90, 1000, 20000 + 2};
  for (size_t n : lengths) {
    std::string text = NonZeroBytes(n, 200 + static_cast<unsigned>(n));
    std::string body = UUBody(RunOnFile(text, "uuencode %s name"));
    ASSERT_FALSE(body.empty()) << n;
    // Ours: CR LF for its LF, and without the very last LF, so that it ends
    // in a CR.
    std::string ours = Replace(UUEncode(text), "\r\n", "\n");
    EXPECT_EQ(body.substr(0, body.size() - 1) + "\r", ours) << n;
    EXPECT_EQ(text, UUDecode(body)) << n;
    // And uudecode reads our lines back.
    ours.back() = '\n';
    EXPECT_EQ(text, RunOnFile("begin 644 name\n" + ours + "`\nend\n", "uudecode -o /dev/stdout %s")) << n;
  }
}
