// The layer's HTML Help control without a desktop: the viewer's words for
// each request; requests for files that are no compiled help file, and for
// one where no display is reached or where the viewer cannot stay, answer
// no window with the reason as the last error, and closing answers none.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "HtmlHelpViewer.h"
#include "TestFiles.h"
#include "platform/winerror.h"
#include "platform/winhelp.h"

namespace {

TEST(HtmlHelpViewer, EachRequestBecomesTheViewersWords) {
  using Words = std::vector<std::string>;
  // Contents, index and search open the file the same way. A topic gets exactly one leading slash
  // whether or not the caller wrote it, and a context number is printed unsigned, so 0xFFFFFFFF
  // does not become -1.
  const struct {
    std::string path, topic;
    UINT command;
    DWORD_PTR data;
    Words words;
  } kCases[] = {
      {"/h/guide.chm", "", HH_DISPLAY_TOC, 0, {"xchm", "/h/guide.chm"}},
      {"/h/guide.chm", "toc.htm", HH_DISPLAY_TOC, 0, {"xchm", "file:/h/guide.chm#xchm:/toc.htm"}},
      {"/h/guide.chm", "intro.htm", HH_DISPLAY_TOPIC, 0, {"xchm", "file:/h/guide.chm#xchm:/intro.htm"}},
      {"/h/guide.chm", "/sub/intro.htm", HH_DISPLAY_TOPIC, 0, {"xchm", "file:/h/guide.chm#xchm:/sub/intro.htm"}},
      {"/h/guide.chm", "", HH_HELP_CONTEXT, 42, {"xchm", "-c", "42", "/h/guide.chm"}},
      {"/h/guide.chm", "", HH_HELP_CONTEXT, 0xFFFFFFFFu, {"xchm", "-c", "4294967295", "/h/guide.chm"}},
      {"/h/guide.chm", "", HH_DISPLAY_INDEX, 0, {"xchm", "/h/guide.chm"}},
      {"/h/guide.chm", "", HH_DISPLAY_SEARCH, 0, {"xchm", "/h/guide.chm"}},
      // A file named like an option stays a file.
      {"-c.chm", "", HH_DISPLAY_TOC, 0, {"xchm", "./-c.chm"}},
      {"--help", "", HH_HELP_CONTEXT, 1, {"xchm", "-c", "1", "./--help"}},
      {"-c.chm", "a.htm", HH_DISPLAY_TOPIC, 0, {"xchm", "file:-c.chm#xchm:/a.htm"}},
      {"a b; rm -rf x.chm", "", HH_DISPLAY_TOC, 0, {"xchm", "a b; rm -rf x.chm"}},
  };
  // The result is a list of separate words, so spaces and semicolons in a path stay inside one
  // word. A leading dash gets "./" in front, except where the "file:" prefix already hides it.
  for (const auto& c : kCases)
    EXPECT_EQ(zk::HelpViewerArguments(c.path, c.topic, c.command, c.data), c.words) << c.path << " " << c.topic;
}

// Puts DISPLAY and ZELK_DISPLAY back after each test, since both belong to the whole process and
// would leak into later tests.
class HtmlHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveEnvironment("DISPLAY", &display_);
    SaveEnvironment("ZELK_DISPLAY", &mode_);
    // The explicit length 8 keeps the zero bytes, at which a plain C string would end.
    folder_.Write("guide.chm", std::string("ITSF\x03\x00\x00\x00", 8));
    folder_.Write("plain.chm", "<html>not compiled</html>");
  }
  void TearDown() override {
    Restore("DISPLAY", display_);
    Restore("ZELK_DISPLAY", mode_);
    HtmlHelpA(0, nullptr, HH_CLOSE_ALL, 0);
  }
  // A leading "=" marks a variable that was set: unset is saved as "", while set but empty is
  // saved as "=". Restore relies on this to tell unsetenv from setenv.
  static void SaveEnvironment(const char* name, std::string* saved) {
    const char* value = getenv(name);
    *saved = value ? std::string("=") + value : std::string();
  }
  static void Restore(const char* name, const std::string& saved) {
    if (saved.empty())
      unsetenv(name);
    else
      setenv(name, saved.c_str() + 1, 1);
  }
  TempFolder folder_;
  std::string display_, mode_;
};

TEST_F(HtmlHelpTest, RequestsWithoutAViewerAnswerNoWindow) {
  const std::string guide = folder_ / "guide.chm";
  const struct {
    const char* display;  // null: unset
    const char* mode;
    std::string file;
    UINT command;
    DWORD error;
  } kCases[] = {
      {nullptr, nullptr, folder_ / "missing.chm", HH_DISPLAY_TOC, ERROR_FILE_NOT_FOUND},
      {nullptr, nullptr, folder_ / "plain.chm::intro.htm", HH_DISPLAY_TOPIC, ERROR_FILE_NOT_FOUND},
      {nullptr, nullptr, guide + "::intro.htm", HH_DISPLAY_TOPIC, ERROR_NOT_SUPPORTED},
      {nullptr, nullptr, guide, HH_HELP_CONTEXT, ERROR_NOT_SUPPORTED},
      {":0", "headless", guide, HH_DISPLAY_INDEX, ERROR_NOT_SUPPORTED},
      {"", nullptr, guide, HH_DISPLAY_SEARCH, ERROR_NOT_SUPPORTED},
      // A display that is not there: the viewer gives up at once.
      {":65000", nullptr, guide + "::intro.htm", HH_DISPLAY_TOPIC, ERROR_FILE_NOT_FOUND},
  };
  // The rows fix the order of the checks: with no display, a missing or uncompiled file still
  // answers ERROR_FILE_NOT_FOUND, and only a good file gets as far as ERROR_NOT_SUPPORTED.
  for (const auto& c : kCases) {
    // Builds the form that Restore reads: null becomes "" and unsets the variable, "" becomes "="
    // and sets it empty.
    Restore("DISPLAY", c.display ? std::string("=") + c.display : std::string());
    Restore("ZELK_DISPLAY", c.mode ? std::string("=") + c.mode : std::string());
    // Cleared so that an error left by the row before cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(HtmlHelpA(0, c.file.c_str(), c.command, 0), HWND(0)) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
  }
  SetLastError(0);
  // DISPLAY still holds the last row's value here, yet a null file is reported as a bad parameter.
  // Closing needs no file, so null is accepted there.
  EXPECT_EQ(HtmlHelpA(0, nullptr, HH_DISPLAY_TOC, 0), HWND(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HtmlHelpA(0, nullptr, HH_CLOSE_ALL, 0), HWND(0));
}

}  // namespace
