// Where the automation server's type library lies and the command that
// COM starts it with, for the command lines a registration sees.
#include <gtest/gtest.h>

#include <string>

#include "ComRegistration.h"
#include "ComServer.h"

namespace {

TEST(ComRegistration, TypeLibraryPath) {
  struct Case {
    const char* line;
    const char* exe;
    const char* path;
  } const cases[] = {
      {"/pC:\\App\\Sales.prj /register", "/opt/zk/zkapp", "C:\\App\\Sales.TLB"},
      {"/PC:\\App\\Sales.prj", "/opt/zk/zkapp", "C:\\App\\Sales.TLB"},
      {"/register", "C:\\Zk\\zkapp.exe", "C:\\Zk\\zkapp.TLB"},
      // Linux: an executable without extension, dots in folder names, a
      // project without extension, a quoted project word.
      {"/register", "/opt/zk/zkapp", "/opt/zk/zkapp.TLB"},
      {"/p/srv/app.d/Sales.prj /register", "/opt/zk/zkapp", "/srv/app.d/Sales.TLB"},
      {"/p/srv/Sales /register", "/opt/zk/zkapp", "/srv/Sales.TLB"},
      {"\"/p/srv/my app/Sales.prj\" /register", "/opt/zk/zkapp", "/srv/my app/Sales.TLB"},
      // The extension is cut after three characters.
      {"/pC:\\App\\Sales.project", "/opt/zk/zkapp", "C:\\App\\Sales.TLB"},
      // The project is the word the host reads as one: "-p" too, and no
      // "/p" inside another word.
      {"-BATCH -p/srv/Sales.prj /register", "/opt/zk/zkapp", "/srv/Sales.TLB"},
      {"/register /tmp/prog/x", "/opt/zk/zkapp", "/opt/zk/zkapp.TLB"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path, zkhost::TypeLibraryPath(c.line, c.exe)) << c.line;
}

TEST(ComRegistration, ServerCommand) {
  struct Case {
    const char* line;
    const char* command;
  } const cases[] = {
      {"/register", "\"/opt/my zk/zkapp\" /Automation"},
      {"/pC:\\App\\Sales.prj /register", "\"/opt/my zk/zkapp\" /pC:\\App\\Sales.prj "},
      // Switches of the registering run only stay behind.
      {"/BATCH /l /pC:\\App\\Sales.prj /register /STACK", "\"/opt/my zk/zkapp\" /pC:\\App\\Sales.prj "},
      {"\"/p/srv/my app/Sales.prj\" /register", "\"/opt/my zk/zkapp\" \"/p/srv/my app/Sales.prj\" "},
      {"-p/srv/Sales.prj /register", "\"/opt/my zk/zkapp\" -p/srv/Sales.prj "},
      {"/register /tmp/prog/x", "\"/opt/my zk/zkapp\" /Automation"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.command, zkhost::ServerCommand(c.line, "/opt/my zk/zkapp")) << c.line;
}

// COM starts the server in a folder of its own choosing: a relative project
// path is registered by its full path, in every form the word may take.
TEST(ComRegistration, WithFullProjectPath) {
  struct Case {
    const char* line;
    const char* folder;
    const char* full;
  } const cases[] = {
      {"/pSales.prj /register", "/srv/app", "/p/srv/app/Sales.prj /register"},
      {"/BATCH /psub/Sales.prj /register", "/srv/app/", "/BATCH /p/srv/app/sub/Sales.prj /register"},
      {"\"/pmy dir/Sales.prj\" /register", "/srv", "\"/p/srv/my dir/Sales.prj\" /register"},
      {"/p\"my dir\\Sales.prj\" /register", "/srv", "\"/p/srv/my dir/Sales.prj\" /register"},
      {"/pSales.prj /register", "/my srv", "\"/p/my srv/Sales.prj\" /register"},
      // Full paths, no project and no folder leave the line as it is.
      {"/p/srv/Sales.prj /register", "/elsewhere", "/p/srv/Sales.prj /register"},
      {"/pC:\\App\\Sales.prj /register", "/elsewhere", "/pC:\\App\\Sales.prj /register"},
      {"/register", "/srv", "/register"},
      {"/pSales.prj", "", "/pSales.prj"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.full, zkhost::WithFullProjectPath(c.line, c.folder)) << c.line;
}

}  // namespace
