// The default language from the process's locale names.
#include <windows.h>

#include "platform/winlanguage.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

namespace {

std::atomic<unsigned> g_pinned{0};

struct LanguageName {
  const char* Code;  // the ISO 639-1 code a locale name starts with
  WORD Primary;
  WORD Sublanguage;
};

// The sub-language is the old system's default one for the language
// (US English, Germany, France, Russia, ...).
const LanguageName kLanguages[] = {
    {"ar", 0x01, 0x01}, {"bg", 0x02, 0x01}, {"ca", 0x03, 0x01}, {"zh", 0x04, 0x02}, {"cs", 0x05, 0x01},
    {"da", 0x06, 0x01}, {"de", 0x07, 0x01}, {"el", 0x08, 0x01}, {"en", 0x09, 0x01}, {"es", 0x0a, 0x01},
    {"fi", 0x0b, 0x01}, {"fr", 0x0c, 0x01}, {"he", 0x0d, 0x01}, {"hu", 0x0e, 0x01}, {"is", 0x0f, 0x01},
    {"it", 0x10, 0x01}, {"ja", 0x11, 0x01}, {"ko", 0x12, 0x01}, {"nl", 0x13, 0x01}, {"nb", 0x14, 0x01},
    {"no", 0x14, 0x01}, {"pl", 0x15, 0x01}, {"pt", 0x16, 0x02}, {"ro", 0x18, 0x01}, {"ru", 0x19, 0x01},
    {"hr", 0x1a, 0x01}, {"sr", 0x1a, 0x03}, {"sk", 0x1b, 0x01}, {"sv", 0x1d, 0x01}, {"tr", 0x1f, 0x01},
    {"uk", 0x22, 0x01}, {"be", 0x23, 0x01}, {"sl", 0x24, 0x01}, {"et", 0x25, 0x01}, {"lv", 0x26, 0x01},
    {"lt", 0x27, 0x01},
};

// The locale name the C library would take for messages, without calling
// setlocale (which would change the process's locale under its feet).
std::string LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(variable);
    if (value && *value) return value;
  }
  return std::string();
}

LANGID FromLocale() {
  const std::string name = LocaleName();
  if (name.empty() || name == "C" || name == "POSIX" || name.compare(0, 2, "C.") == 0)
    return MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
  const std::string code = name.substr(0, name.find_first_of("_.@"));
  for (const LanguageName& entry : kLanguages)
    if (code == entry.Code) return MAKELANGID(entry.Primary, entry.Sublanguage);
  return MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
}

}  // namespace

extern "C" LANGID GetSystemDefaultLangID(void) {
  const unsigned pinned = g_pinned.load();
  return pinned ? static_cast<LANGID>(pinned) : FromLocale();
}

extern "C" LANGID GetUserDefaultLangID(void) { return GetSystemDefaultLangID(); }

extern "C" void ZkSetDefaultLangID(LANGID language) { g_pinned.store(language); }
