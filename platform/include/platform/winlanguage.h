// The system's default language. Programs of the old system ask for it to
// choose the character set of their fonts (a Cyrillic set where the
// language is Russian); here the language is the one the process's locale
// names (LC_ALL, else LC_MESSAGES, else LANG, as the C library chooses a
// locale for messages), mapped to the old system's language IDs. A test
// switch pins the answer so that both paths can be run on any machine.
#ifndef ZELK_PLATFORM_WINLANGUAGE_H
#define ZELK_PLATFORM_WINLANGUAGE_H

#include "platform/wintypes.h"

typedef WORD LANGID;

#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef MAKELANGID
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#endif
#define PRIMARYLANGID(id) ((WORD)(id) & 0x3ff)
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define LANG_FRENCH 0x0c
#define LANG_RUSSIAN 0x19

extern "C" {

// The language of the locale: primary language with its default
// sub-language (0x409 for "en_US.UTF-8", 0x419 for "ru_RU.KOI8-R"); the
// "C" and "POSIX" locales and an unset environment count as US English, a
// language the table does not know as neutral (0x400).
LANGID GetSystemDefaultLangID(void);
LANGID GetUserDefaultLangID(void);

// Test switch: both functions answer `language` from now on; 0 goes back
// to the locale.
void ZkSetDefaultLangID(LANGID language);

}  // extern "C"

#endif
