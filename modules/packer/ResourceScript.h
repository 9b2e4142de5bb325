// The resource-script compiler of zkpack: a script of resource statements
// becomes the resources a module carries, in the forms the platform layer
// reads (dialog and menu templates, accelerator entries, string blocks,
// version information, icon and cursor groups, bitmaps, raw data).
//
// The language understood:
//   preprocessor   #define NAME tokens, #undef, #include "file" / <file>,
//                  #if / #ifdef / #ifndef / #elif / #else / #endif,
//                  #pragma code_page(1252 | 65001); other pragmas ignored.
//                  Object-like macros only. A <file> that is not found is
//                  skipped (the Win32 constants are built in); a "file" that
//                  is not found is an error.
//   LANGUAGE p, s                  the language of what follows (default 0x409)
//   name DIALOG x, y, cx, cy       with STYLE, EXSTYLE, CAPTION, CLASS, FONT,
//   name DIALOGEX x, y, cx, cy[, help]  MENU, LANGUAGE, CHARACTERISTICS,
//                  VERSION, then BEGIN controls END; controls CONTROL,
//                  LTEXT, RTEXT, CTEXT, PUSHBUTTON, DEFPUSHBUTTON, PUSHBOX,
//                  CHECKBOX, AUTOCHECKBOX, STATE3, AUTO3STATE, RADIOBUTTON,
//                  AUTORADIOBUTTON, GROUPBOX, EDITTEXT, LISTBOX, COMBOBOX,
//                  SCROLLBAR, ICON (in DIALOGEX with a help id and BEGIN data
//                  END creation data)
//   name MENU / MENUEX             POPUP and MENUITEM statements
//   name ACCELERATORS              key, id[, ASCII|VIRTKEY, NOINVERT, ALT, SHIFT, CONTROL]
//   STRINGTABLE                    id, "text" pairs
//   name VERSIONINFO               fixed statements, BLOCK and VALUE
//   name ICON|CURSOR|BITMAP "file" from .ico, .cur and .bmp files
//   name TOOLBAR cx, cy BEGIN BUTTON id | SEPARATOR ... END  (type 241)
//   name RCDATA|TYPE "file" or BEGIN data END (numbers are 16-bit, 32-bit
//                  with an L suffix; "texts" give their bytes, L"texts"
//                  their UTF-16 units, neither terminated)
// A name is a number (an identifier) or a text; a TYPE is a number or any
// other word (BGCOLOR, GLUE, ...). Files are named relative to the script
// that names them; an included "file" is looked for beside the file that
// includes it, then beside the script, then in the include folders.
#ifndef ZELK_MODULES_PACKER_RESOURCESCRIPT_H
#define ZELK_MODULES_PACKER_RESOURCESCRIPT_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/winresource.h"

namespace zk {

// Reads a file the script names; false when it cannot be read.
using ScriptFileReader = std::function<bool(const std::string& path, std::string& bytes)>;

struct ResourceScriptOptions {
  std::vector<std::string> IncludeFolders;  // searched after the including file's folder
  uint16_t FirstImageID = 1;  // of the RT_ICON and RT_CURSOR images made
  ScriptFileReader ReadFile;  // null: the file system
};

// Compiles the script at `path` into resources. False with `error` set to
// "FILE(LINE): message" (and `items` empty) when the script is bad, or to
// "FILE: cannot be read".
bool CompileResourceScript(const std::string& path, const ResourceScriptOptions& options,
                           std::vector<ResourceItem>& items, std::string& error);

// The same for a script held in memory under the name `path`.
bool CompileResourceScriptText(const std::string& path, const std::string& text,
                               const ResourceScriptOptions& options, std::vector<ResourceItem>& items,
                               std::string& error);

}  // namespace zk

#endif
