// FindExecutableA over data and configuration folders of the test's own:
// the glob files give the type, the association lists and desktop files
// the program.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "TestFiles.h"
#include "platform/winassoc.h"

namespace {

class AssociationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "PATH"}) {
      const char* value = getenv(name);
      Saved.push_back({name, value ? value : "", value != nullptr});
    }
    for (const char* sub : {"data", "data/mime", "data/applications", "system", "system/mime",
                            "system/applications", "config", "bin", "docs"})
      ASSERT_EQ(mkdir((Folder / sub).c_str(), 0700), 0);
    setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (Folder / "system").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (Folder / "none").c_str(), 1);
    setenv("PATH", (Folder / "bin").c_str(), 1);
    Folder.Write("system/mime/globs2",
                 "# comment\n50:text/plain:*.txt\n50:text/x-readme:README*\n80:text/x-log:*.log.txt\n"
                 "50:image/png:*.png\n50:application/x-odd:*.odd\n");
    Folder.Write("data/mime/globs", "text/x-notes:*.notes\n");
    Folder.Write("bin/editor", "#!/bin/sh\n");
    chmod((Folder / "bin/editor").c_str(), 0700);
    Folder.Write("system/applications/editor.desktop", "[Desktop Entry]\nName=Editor\nExec=editor %f\n");
    Folder.Write("system/applications/viewer.desktop",
                 "[Desktop Entry]\nExec=\"/opt/image viewer/view\" %u\n");
    Folder.Write("system/applications/logs.desktop", "[Desktop Entry]\nExec=/usr/bin/logs\n");
    Folder.Write("data/applications/gone.desktop", "[Desktop Entry]\nExec=/usr/bin/gone\nHidden=true\n");
    Folder.Write("system/applications/notes.desktop", "[Desktop Entry]\nExec=/usr/bin/notes\n");
    Folder.Write("config/mimeapps.list",
                 "[Added Associations]\ntext/plain=viewer.desktop;\n"
                 "[Default Applications]\ntext/plain=missing.desktop;editor.desktop\n"
                 "image/png=gone.desktop;viewer.desktop;\ntext/x-log=logs.desktop\n");
    Folder.Write("system/applications/mimeinfo.cache", "[MIME Cache]\ntext/x-notes=notes.desktop;\n");
    for (const char* doc : {"a.txt", "B.TXT", "run.log.txt", "p.png", "x.notes", "x.odd", "x.unknown"})
      Folder.Write(std::string("docs/") + doc, "");
  }
  void TearDown() override {
    for (const Saved_& s : Saved) {
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }
  struct Saved_ {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved_> Saved;
  TempFolder Folder;
};

TEST_F(AssociationTest, ProgramByTypeAndList) {
  struct Case {
    const char* document;
    uintptr_t answer;
    std::string program;
  };
  const Case cases[] = {
      // The default list first; a desktop file that is missing is passed over.
      {"a.txt", 42, Folder / "bin/editor"},
      // Globs match without regard to case when the written case fails.
      {"B.TXT", 42, Folder / "bin/editor"},
      // The heavier glob wins over the plain one.
      {"run.log.txt", 42, "/usr/bin/logs"},
      // A hidden desktop file is passed over; a quoted program keeps its space.
      {"p.png", 42, "/opt/image viewer/view"},
      // Only the cache lists the type.
      {"x.notes", 42, "/usr/bin/notes"},
      {"x.odd", SE_ERR_NOASSOC, ""},
      {"x.unknown", SE_ERR_NOASSOC, ""},
      {"missing.txt", 2, ""},
  };
  const std::string docs = Folder / "docs";
  for (const Case& c : cases) {
    char program[MAX_PATH] = "unchanged";
    EXPECT_EQ(static_cast<uintptr_t>(FindExecutableA(c.document, docs.c_str(), program)), c.answer) << c.document;
    EXPECT_EQ(program, c.program) << c.document;
  }
  // A path of the document's own needs no folder; the type alone is
  // asked of the globs.
  char program[MAX_PATH];
  EXPECT_EQ(static_cast<uintptr_t>(FindExecutableA((docs + "/a.txt").c_str(), nullptr, program)), 42u);
  EXPECT_EQ(ZkMimeTypeOfName("notes.NOTES"), "text/x-notes");
  EXPECT_EQ(ZkMimeTypeOfName("README.md"), "text/x-readme");
}

}  // namespace
