// FormatMessage: the texts of the layer's error codes and the expansion of
// inserts, done once in UTF-16 for both forms.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "LastError.h"

namespace zk {
namespace {

// Turns a message source, a caller's string or the code of a known error, into finished text and
// hands it over in the caller's character type. Both exported functions take the same path:
// Message picks the source text, Expand walks it and sends each numbered insert through Arguments
// and Insert, and Deliver copies the result out or allocates memory for it. Text stays in UTF-16
// until the end, so the ANSI form converts its input on entry and its result just before Deliver.
// A failing step makes the exported function return 0, and a partly expanded text is dropped.
struct ErrorText {
  DWORD code;
  const char* text;
};

// The system's texts for the codes of platform/winerror.h and the other
// headers of the layer.
const ErrorText kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {24, "The program issued a command but the command length is incorrect."},
    {29, "The system cannot write to the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {124, "The system call level is not correct."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {145, "The directory is not empty."},
    {158, "The segment is already unlocked."},
    {161, "The specified path is invalid."},
    {164, "No more threads can be created in the system."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {487, "Attempt to access invalid address."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1022, "A notify change request is being completed and the information is not being returned in the caller's buffer. The caller now needs to enumerate the files to find the changes."},
    {1051, "A stop control has been sent to a service that other running services are dependent on."},
    {1052, "The requested control is not valid for this service."},
    {1053, "The service did not respond to the start or control request in a timely fashion."},
    {1055, "The service database is locked."},
    {1056, "An instance of the service is already running."},
    {1058, "The service cannot be started, either because it is disabled or because it has no enabled devices associated with it."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1063, "The service process could not connect to the service controller."},
    {1067, "The process terminated unexpectedly."},
    {1069, "The service did not start due to a logon failure."},
    {1072, "The specified service has been marked for deletion."},
    {1073, "The specified service already exists."},
    {1078, "The name is already in use as either a service name or a service display name."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1158, "The current process has used all of its system allowance of handles for Window Manager objects."},
    {1300, "Not all privileges or groups referenced are assigned to the caller."},
    {1313, "A specified privilege does not exist."},
    {1314, "A required privilege is not held by the client."},
    {1326, "The user name or password is incorrect."},
    {1332, "No mapping between account names and security IDs was done."},
    {1400, "Invalid window handle."},
    {1401, "Invalid menu handle."},
    {1402, "Invalid cursor handle."},
    {1406, "Cannot create a top-level child window."},
    {1407, "Cannot find window class."},
    {1408, "Invalid window; it belongs to other thread."},
    {1410, "Class already exists."},
    {1411, "Class does not exist."},
    {1412, "Class still has open windows."},
    {1413, "Invalid index."},
    {1414, "Invalid icon handle."},
    {1418, "Thread does not have a clipboard open."},
    {1421, "Control ID not found."},
    {1444, "Invalid thread identifier."},
    {1456, "Menu item was not found."},
    {1460, "This operation returned because the timeout period expired."},
    {1722, "The RPC server is unavailable."},
    {1801, "The printer name is invalid."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
    {1816, "Not enough quota is available to process this command."},
    {2000, "The pixel format is invalid."},
    // COM's HRESULTs (those of the Win32 facility take the texts above).
    {0x8000FFFFu, "Catastrophic failure"},
    {0x80004001u, "The object does not provide the requested operation."},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x80010108u, "The object invoked has disconnected from its clients."},
    {0x8001010Du, "An outgoing call cannot be made since the application is dispatching an input-synchronous call."},
    {0x80020001u, "Unknown interface."},
    {0x80020003u, "Member not found."},
    {0x80020004u, "Parameter not found."},
    {0x80020005u, "Type mismatch."},
    {0x80020006u, "Unknown name."},
    {0x80020007u, "No named arguments."},
    {0x80020008u, "Bad variable type."},
    {0x80020009u, "Exception occurred."},
    {0x8002000Au, "Out of present range."},
    {0x8002000Bu, "Invalid index."},
    {0x8002000Cu, "Unknown language."},
    {0x8002000Du, "Memory is locked."},
    {0x8002000Eu, "Invalid number of parameters."},
    {0x8002000Fu, "Parameter not optional."},
    {0x80028018u, "Old format or invalid type library."},
    {0x8002802Bu, "Element not found."},
    {0x8004000Eu, "compobj.dll is too old for the ole2.dll initialized"},
    {0x80040110u, "Class does not support aggregation (or class object is remote)"},
    {0x80040111u, "ClassFactory cannot supply requested class"},
    {0x80040150u, "Could not read key from registry"},
    {0x80040151u, "Could not write key to registry"},
    {0x80040154u, "Class not registered"},
    {0x80040200u, "The connection does not exist"},
    {0x80040201u, "The connection limit has been reached"},
    {0x80040202u, "The connection cannot be made"},
    {0x800401F3u, "Invalid class string"},
    {0x80080005u, "Server execution failed"},
};

// Scans the table in order and returns null for a code without an entry, which Message turns into
// ERROR_MR_MID_NOT_FOUND. The recursion goes one level at most, because the masked code has an
// empty upper half: 0x80070005 becomes 5 and yields "Access is denied."
const char* SystemText(DWORD code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  // An HRESULT made from a Win32 code (0x8007xxxx) has that code's text.
  if ((code & 0xFFFF0000u) == 0x80070000u) return SystemText(code & 0xFFFFu);
  return nullptr;
}

// The length is passed explicitly, so the bytes need no terminator; Insert relies on this to
// convert a single character. An empty input skips the conversion call, which treats a length of 0
// as an error.
std::u16string FromAnsi(const char* s, size_t n) {
  std::u16string out(n, 0);
  if (n) MultiByteToWideChar(CP_ACP, 0, s, int(n), reinterpret_cast<LPWSTR>(&out[0]), int(n));
  return out;
}

// A null string argument prints as "(null)" instead of being dereferenced; FromWide keeps the same
// rule.
std::u16string FromAnsi(const char* s) { return s ? FromAnsi(s, std::strlen(s)) : u"(null)"; }

std::u16string FromWide(const char16_t* s) {
  if (!s) return u"(null)";
  return std::u16string(s);
}

// The argument values: a va_list of 32-bit values or an array.
class Arguments {
 public:
  Arguments(va_list* list, const DWORD_PTR* array) : list_(list), array_(array) {}
  // Must be true before Get is called, since Get dereferences list_ whenever there is no array.
  bool Has() const { return list_ || array_; }
  // Each call walks a fresh copy of the list from its start, so inserts may appear in any order
  // and repeat, as in "%2 %1 %2", and the caller's list is not advanced. Argument n costs n reads
  // because a va_list cannot be indexed. The array form reads element n - 1 directly and keeps its
  // low 32 bits.
  uint32_t Get(int n) const {  // 1-based
    if (array_) return uint32_t(array_[n - 1]);
    va_list copy;
    va_copy(copy, *list_);
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = va_arg(copy, uint32_t);
    va_end(copy);
    return v;
  }

 private:
  // At most one of these two is set: Message puts the caller's pointer into one and null into the
  // other.
  va_list* list_;
  const DWORD_PTR* array_;
};

// Cuts to the precision first and fills with spaces to the width afterwards, as printf does for
// strings. "abcdef" with width 8 and precision 3 becomes five spaces and "abc", or "abc" and five
// spaces when left is set. A negative precision means no cut, and a width smaller than the text
// never shortens it.
std::u16string Pad(std::u16string s, bool left, int width, int precision) {
  if (precision >= 0 && size_t(precision) < s.size()) s.resize(size_t(precision));
  if (width > 0 && size_t(width) > s.size()) {
    std::u16string fill(size_t(width) - s.size(), u' ');
    s = left ? s + fill : fill + s;
  }
  return s;
}

// One insert: its printf-style form and the argument. False for a form
// this layer does not take.
bool Insert(const std::u16string& form, uint32_t arg, bool wide, std::u16string* out) {
  // The form is read in printf order: flags, width, precision, size letters, conversion. i moves
  // past each part, and a missing part leaves it where it is.
  size_t i = 0;
  std::string flags;
  auto isFlag = [](char16_t c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; };
  while (i < form.size() && isFlag(form[i])) flags += char(form[i++]);
  // -1 means not given, which must stay distinct from 0: a precision of 0 empties a string, while
  // -1 leaves it whole.
  int width = -1, precision = -1;
  // Leading zeros were already taken as flags, so a width starts with 1 to 9. Reading stops once
  // the value reaches 1000, which bounds it to four digits; a fifth digit stays unread and makes
  // the length check below refuse the form.
  if (i < form.size() && form[i] >= '0' && form[i] <= '9') {
    width = 0;
    while (i < form.size() && form[i] >= '0' && form[i] <= '9' && width < 1000) width = width * 10 + (form[i++] - '0');
  }
  if (i < form.size() && form[i] == '.') {
    ++i;
    // A dot without digits counts as precision 0, again as in printf.
    precision = 0;
    while (i < form.size() && form[i] >= '0' && form[i] <= '9' && precision < 1000)
      precision = precision * 10 + (form[i++] - '0');
  }
  int size = 0;  // -1 narrow, 1 wide, 0 the form's own
  while (i < form.size() && (form[i] == 'h' || form[i] == 'l' || form[i] == 'w')) size = form[i++] == 'h' ? -1 : 1;
  // Exactly one character, the conversion, must be left. This refuses an empty form, a form that
  // ends after its width such as "5", and anything with trailing characters such as "dd".
  if (i + 1 != form.size()) return false;
  const char16_t conv = form[i];
  const bool left = flags.find('-') != std::string::npos;
  switch (conv) {
    case 's': case 'S': {
      // Without a size letter, 's' follows the called function and 'S' means the opposite: in
      // FormatMessageW 's' is UTF-16 and 'S' is ANSI, in FormatMessageA the other way round. A
      // size letter overrides both, so "hs" is ANSI and "ls" or "ws" is UTF-16 in either function.
      bool wideArg = size ? size > 0 : (conv == 's') == wide;
      const void* p = reinterpret_cast<const void*>(uintptr_t(arg));
      *out += Pad(wideArg ? FromWide(static_cast<const char16_t*>(p)) : FromAnsi(static_cast<const char*>(p)), left,
                  width, precision);
      return true;
    }
    case 'c': case 'C': {
      // The same choice as for strings, but the argument holds the character itself and not a
      // pointer to it.
      bool wideArg = size ? size > 0 : (conv == 'c') == wide;
      char16_t c = wideArg ? char16_t(arg) : FromAnsi(reinterpret_cast<const char*>(&arg), 1)[0];
      *out += Pad(std::u16string(1, c), left, width, -1);
      return true;
    }
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'p': {
      // Builds a format for snprintf from the parsed parts. The size letters are left out because
      // the argument has already been reduced to 32 bits: the form "08lx" becomes "%08x" and
      // prints 255 as "000000ff".
      std::string f = "%" + flags;
      if (width >= 0) f += std::to_string(width);
      if (precision >= 0) f += "." + std::to_string(precision);
      char buffer[2100];
      if (conv == 'p') {
        f += "08X";
        std::snprintf(buffer, sizeof buffer, f.c_str(), unsigned(arg));
      } else if (conv == 'd' || conv == 'i') {
        f += 'd';
        // The same bits are read as signed here: 0xFFFFFFFF prints as -1 with 'd' and as
        // 4294967295 with 'u'.
        std::snprintf(buffer, sizeof buffer, f.c_str(), int(int32_t(arg)));
      } else {
        f += char(conv);
        std::snprintf(buffer, sizeof buffer, f.c_str(), unsigned(arg));
      }
      *out += FromAnsi(buffer);
      return true;
    }
    default:
      return false;
  }
}

// Expands a message; false with the last error set.
bool Expand(const std::u16string& text, DWORD flags, const Arguments& args, bool wide, std::u16string* out) {
  // Affects numbered inserts only; escapes such as %n, %t and %0 are still processed.
  const bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  // With every bit of the width mask set, line breaks in the source text become spaces, and only
  // %n still produces one.
  const bool flowing = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c != '%') {
      if (flowing && (c == '\r' || c == '\n')) {
        // A CR LF pair counts as one break, so "A\r\nB" gives "A B" with a single space.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        *out += u' ';
      } else {
        *out += c;
      }
      continue;
    }
    // A lone percent sign at the very end has nothing to escape and is kept.
    if (i + 1 >= text.size()) {
      *out += u'%';
      continue;
    }
    // From here i stands on the character after the percent sign. Each branch must leave i on the
    // last character it used, since the loop's own increment moves to the next one.
    char16_t n = text[++i];
    if (n >= '1' && n <= '9') {
      size_t start = i - 1;
      int number = n - '0';
      // At most two digits belong to the number, giving inserts 1 to 99: "%123" is insert 12
      // followed by a literal "3".
      if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') number = number * 10 + (text[++i] - '0');
      std::u16string form = u"s";
      if (i + 1 < text.size() && text[i + 1] == '!') {
        // For "%1!5d!" the search starts after the opening mark, the form becomes "5d", and i ends
        // on the closing mark. An insert without a form keeps the default "s". A missing closing
        // mark is an error even when inserts are ignored, because this check comes first.
        size_t end = text.find(u'!', i + 2);
        if (end == std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER, false);
        form = text.substr(i + 2, end - i - 2);
        i = end;
      }
      // Copies the insert unchanged, from its percent sign through its number and form, so that
      // the text can be expanded by a later call.
      if (ignore) {
        *out += text.substr(start, i + 1 - start);
        continue;
      }
      // System texts can reach this too: the one for code 317 contains %1 and %2, so it needs
      // either arguments or FORMAT_MESSAGE_IGNORE_INSERTS.
      if (!args.Has()) return Fail(ERROR_INVALID_PARAMETER, false);
      if (!Insert(form, args.Get(number), wide, out)) return Fail(ERROR_INVALID_PARAMETER, false);
      continue;
    }
    switch (n) {
      // Drops everything after it, including a line end that follows in the text.
      case '0': return true;  // the end, without a line end
      case 'n': *out += u"\r\n"; break;
      case 'r': *out += u'\r'; break;
      case 't': *out += u'\t'; break;
      default: *out += n; break;  // %% %. %! "% " and the rest stand for themselves
    }
  }
  return true;
}

// The message in UTF-16; false with the last error set.
bool Message(DWORD flags, LPCVOID source, DWORD id, bool wide, va_list* list, std::u16string* out) {
  // With FORMAT_MESSAGE_ARGUMENT_ARRAY the caller's pointer is really the address of an array of
  // DWORD_PTR, so it is reinterpreted and never used as a va_list.
  Arguments args(flags & FORMAT_MESSAGE_ARGUMENT_ARRAY ? nullptr : list,
                 flags & FORMAT_MESSAGE_ARGUMENT_ARRAY ? reinterpret_cast<const DWORD_PTR*>(list) : nullptr);
  std::u16string text;
  // The order of these tests sets the priority: a string source wins over the system, and the
  // system over a module.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) return Fail(ERROR_INVALID_PARAMETER, false);
    text = wide ? FromWide(static_cast<const char16_t*>(source)) : FromAnsi(static_cast<const char*>(source));
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    // Modules carry no message tables here: FROM_HMODULE falls through to
    // the system's texts.
    const char* t = SystemText(id);
    if (!t) return Fail(ERROR_MR_MID_NOT_FOUND, false);
    // The table holds its texts without a line end, so it is added here, before Expand; with the
    // full width mask it therefore ends up as one trailing space.
    text = FromAnsi(t) + u"\r\n";
  } else if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
    return Fail(ERROR_MR_MID_NOT_FOUND, false);
  } else {
    return Fail(ERROR_INVALID_PARAMETER, false);
  }
  return Expand(text, flags, args, wide, out);
}

// Returns the length without the terminator, or 0 on failure. An empty message also returns 0, but
// without setting an error here.
template <typename Char>
DWORD Deliver(DWORD flags, const std::basic_string<Char>& s, Char* buffer, DWORD nSize) {
  const size_t needed = s.size() + 1;
  // In this mode buffer is really the address of a pointer that receives the new block, and nSize
  // is a minimum size in characters, not a limit. The block comes from LocalAlloc and passes to
  // the caller, who releases it with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (!buffer) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    size_t count = needed > nSize ? needed : nSize;
    HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, count * sizeof(Char));
    // Leaves the last error as the allocation left it.
    if (!h) return 0;
    Char* p = static_cast<Char*>(LocalLock(h));
    std::memcpy(p, s.data(), s.size() * sizeof(Char));
    p[s.size()] = 0;
    *reinterpret_cast<Char**>(buffer) = p;
    return DWORD(s.size());
  }
  // The text is delivered whole or not at all. The terminator counts towards the size, so a text
  // of 5 characters needs nSize of at least 6.
  if (!buffer || nSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD(0));
  std::memcpy(buffer, s.data(), s.size() * sizeof(Char));
  buffer[s.size()] = 0;
  return DWORD(s.size());
}

}  // namespace
}  // namespace zk

extern "C" {

// The unnamed parameter, the language, is ignored: there is a single set of texts. The flag passed
// as true makes a string source and plain "s" inserts UTF-16.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize,
                     va_list* Arguments) {
  std::u16string text;
  if (!zk::Message(dwFlags, lpSource, dwMessageId, true, Arguments, &text)) return 0;
  // WCHAR and char16_t are distinct types for the templates, so the text is copied unit by unit
  // into a string of the type Deliver expects.
  std::basic_string<WCHAR> w(text.begin(), text.end());
  return zk::Deliver<WCHAR>(dwFlags, w, lpBuffer, nSize);
}

// Passes false for wide, so a string source and plain "s" inserts are read as ANSI, and the
// expanded text is converted back to that code page before delivery.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                     va_list* Arguments) {
  std::u16string text;
  if (!zk::Message(dwFlags, lpSource, dwMessageId, false, Arguments, &text)) return 0;
  std::string a(text.size(), '\0');
  // An empty text skips the conversion, which rejects a length of 0, and goes on to Deliver as an
  // empty string.
  if (!text.empty())
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()), &a[0], int(a.size()),
                        nullptr, nullptr);
  return zk::Deliver<char>(dwFlags, a, lpBuffer, nSize);
}

}  // extern "C"
