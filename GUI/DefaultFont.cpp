// The default window font from the ini file.
#include "DefaultFont.h"

#include <stdlib.h>

#include <mutex>

#include <windows.h>

namespace zk::gui {

namespace {

const char kSection[] = "DefaultFont";

// g_lock guards this pointer and the kept values below. Size and name each have their own flag, so
// asking for one does not read the other.
std::string (*g_iniSource)() = nullptr;
std::mutex g_lock;
bool g_sizeKnown = false;
int g_size = 0;
bool g_nameKnown = false;
std::string g_name;

std::string IniPath() { return g_iniSource ? g_iniSource() : std::string("zelk.ini"); }

std::string SystemFace() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5)
    return "Microsoft Sans Serif";
  return "MS Sans Serif";
}

}  // namespace

int ReadDefaultFontSize(const std::string& iniPath) {
  char text[4] = {};
  GetPrivateProfileStringA(kSection, "Size", "", text, sizeof text, iniPath.c_str());
  if (!text[0]) {
    WritePrivateProfileStringA(kSection, "Size", "8", iniPath.c_str());
    return 8;
  }
  // Text without leading digits counts as 0, so "abc" and "2" both give 4, while "12" gives 12.
  const int size = atoi(text);
  return size <= 3 ? 4 : size;
}

std::string ReadDefaultFontName(const std::string& iniPath) {
  char text[33] = {};
  GetPrivateProfileStringA(kSection, "Name", "", text, sizeof text, iniPath.c_str());
  if (text[0]) return text;
  const std::string face = SystemFace();
  WritePrivateProfileStringA(kSection, "Name", face.c_str(), iniPath.c_str());
  return face;
}

int GetDefaultFontSize() {
  // The lock is held through the file read, so two threads asking first cause one read. The ini
  // source runs under it and must not call back into these functions, because the mutex is not
  // recursive.
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_sizeKnown) {
    g_size = ReadDefaultFontSize(IniPath());
    g_sizeKnown = true;
  }
  return g_size;
}

std::string GetDefaultFontName() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_nameKnown) {
    g_name = ReadDefaultFontName(IniPath());
    g_nameKnown = true;
  }
  return g_name;
}

void SetDefaultFontIniSource(std::string (*source)()) {
  // Values already kept stay as they are. A new source counts only for a value not read yet, or
  // after ForgetDefaultFont.
  std::lock_guard<std::mutex> hold(g_lock);
  g_iniSource = source;
}

void ForgetDefaultFont() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_sizeKnown = g_nameKnown = false;
  g_name.clear();
}

}  // namespace zk::gui
