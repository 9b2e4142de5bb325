// Zelk::DllRegisterServer and Zelk::DllUnregisterServer on two server
// libraries of the tests: one whose registration entry answers S_FALSE and
// whose unregistration succeeds, one without either entry.
#include <limits.h>
#include <unistd.h>

#include "AutolinkSupport.h"
#include "platform/winmodule.h"

using namespace comtest;

namespace {

// The folder of the test program, where the server libraries are built.
std::string ProgramFolder() {
  char path[PATH_MAX] = {0};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string text(path, n > 0 ? static_cast<size_t>(n) : 0);
  return text.substr(0, text.rfind('/') + 1);
}

std::string Backslashed(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

class ComRegisterServerTest : public AutolinkFixture {
 protected:
  // Calls the bound function on a script string holding the path, as the
  // system object's method call hands it over; answers the error and
  // leaves the string's text afterwards in Path.
  std::pair<int, std::string> Call(const char* function, const std::string& path) {
    const std::string signature = std::string("Zelk::") + function + "( object String )";
    Variable text(ZV_STRING, path.c_str());
    VarRegister args[2] = {VarRegister(&text), VarRegister()};
    VarRegister result;
    Module::Binding(signature.c_str()).Handler(result, args, 2, static_cast<Engine*>(P));
    auto error = TakeError();
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY);
    Path = text.GetData() ? text.GetData() : "";
    return error;
  }
  std::string Path;
};

TEST_F(ComRegisterServerTest, EntriesAnswerAsTheirResultSays) {
  const std::string folder = ProgramFolder();
  const struct {
    const char* function;
    const char* library;
    int code;  // local code, -1: none
  } cases[] = {
      {"DllRegisterServer", "regserver_false.so", CANT_REGISTER_SERVER},
      {"DllUnregisterServer", "regserver_false.so", -1},
      {"DllRegisterServer", "regserver_none.so", CANT_FIND_ENTRY_POINT},
      {"DllUnregisterServer", "regserver_none.so", CANT_FIND_ENTRY_POINT},
  };
  for (const auto& c : cases) {
    const std::string path = folder + c.library;
    const auto error = Call(c.function, path);
    EXPECT_EQ(error.first, c.code < 0 ? 0 : Base + c.code) << c.function << " " << c.library;
    if (c.code >= 0) {
      EXPECT_EQ(error.second, Backslashed(path));
    }
    // The script's own string now holds the backslash form.
    EXPECT_EQ(Path, Backslashed(path));
    // The library is unloaded again after every call.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), HMODULE(0)) << c.library;
  }
}

TEST_F(ComRegisterServerTest, AMissingLibraryIsTheLoadError) {
  const std::string path = ProgramFolder() + "no_such_server.so";
  const auto error = Call("DllRegisterServer", path);
  EXPECT_EQ(error.first, ERR_CANT_LOAD_MODULE);
  EXPECT_EQ(error.second, Backslashed(path));
}

}  // namespace
