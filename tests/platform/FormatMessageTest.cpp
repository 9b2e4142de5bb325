// FormatMessage: the texts of the layer's codes, inserts and their forms,
// the buffers, and local memory handed out by address.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {

// Builds the string from the returned count, which leaves out the terminator; on failure the count
// is 0, the result is empty and the buffer is not read.
std::string System(DWORD code) {
  char buffer[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buffer, sizeof buffer, nullptr);
  return std::string(buffer, n);
}

TEST(FormatMessage, SystemTextsOfTheLayersCodes) {
  struct Case {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
      {ERROR_INVALID_DATA, "The data is invalid.\r\n"},
      {ERROR_CLIPBOARD_NOT_OPEN, "Thread does not have a clipboard open.\r\n"},
      {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
      {17, "The system cannot move the file to a different disk drive.\r\n"},
      {1022,
       "A notify change request is being completed and the information is not being returned in the caller's "
       "buffer. The caller now needs to enumerate the files to find the changes.\r\n"},
      {1060, "The specified service does not exist as an installed service.\r\n"},
      {1300, "Not all privileges or groups referenced are assigned to the caller.\r\n"},
      {1326, "The user name or password is incorrect.\r\n"},
      {1722, "The RPC server is unavailable.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(System(c.code), c.text) << c.code;
  // Every code the layer's headers name has a text.
  const DWORD codes[] = {1, 2, 3, 4, 5, 6, 8, 13, 14, 18, 19, 24, 29, 31, 32, 38, 50, 80, 87, 109, 111, 112, 120,
                         122, 123, 126, 127, 145, 158, 170, 183, 203, 206, 234, 259, 267, 288, 487, 995, 997,
                         998, 1004, 1113, 1158, 1400, 1401, 1402, 1406, 1407, 1408, 1410, 1411, 1412, 1413,
                         1418, 1421, 1444, 1456, 1460, 1816,
                         // and those of the services, accounts and change notices
                         17, 53, 124, 164, 1022, 1051, 1052, 1053, 1055, 1056, 1058, 1060, 1061, 1062, 1063,
                         1067, 1069, 1072, 1073, 1078, 1114, 1300, 1313, 1314, 1326, 1332, 1414, 1722, 1801,
                         1812, 1813, 1814, 2000};
  for (DWORD code : codes) {
    std::string t = System(code);
    // Stops the test on a short text before size() - 2 is taken, which would wrap for an empty
    // string. More than 3 means at least two characters ahead of the line break.
    ASSERT_GT(t.size(), 3u) << code;
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n") << code;
  }
  char buffer[64];
  // Cleared so that the code checked below must come from this call.
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 9999, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
}

TEST(FormatMessage, BuffersTooSmallAndAllocated) {
  char small[10];
  SetLastError(0);
  // The text has 17 characters and a line break, 19 in all. A buffer of 10 gets a failure, not a
  // shortened text.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  char exact[20];  // 19 characters and the 0
  // Room for exactly the text and its terminator is enough; the answer counts only the 19
  // characters.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, exact, 20, nullptr), 19u);

  LPSTR text = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast,
  // and the function stores the new block there. The size is then only a minimum, so 0 will do.
  // The caller owns the block and frees it with LocalFree.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                           ERROR_INVALID_HANDLE, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_EQ(n, 24u);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "The handle is invalid.\r\n");
  // HLOCAL is an integer type here, so the text's address is converted to serve as the handle.
  HLOCAL h = HLOCAL(reinterpret_cast<uintptr_t>(text));
  // 24 characters and the terminator need 25 bytes.
  EXPECT_GE(LocalSize(h), 25u);
  // LocalFree answers 0 when it has freed the block and gives the handle back when it could not,
  // as the second call shows.
  EXPECT_EQ(LocalFree(h), HLOCAL(0));
  EXPECT_EQ(LocalFree(h), h);  // gone

  LPWSTR wide = nullptr;
  // The wide form returns characters, not bytes: 20 and the line break make 22.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_INVALID_DATA, 0,
                     reinterpret_cast<LPWSTR>(&wide), 0, nullptr);
  ASSERT_EQ(n, 22u);
  EXPECT_EQ(std::u16string(wide), u"The data is invalid.\r\n");
  EXPECT_EQ(LocalFree(HLOCAL(reinterpret_cast<uintptr_t>(wide))), HLOCAL(0));
}

// ARGUMENT_ARRAY makes the function read the last parameter as an array of DWORD_PTR, so the
// va_list cast is only there for the signature. A count of 0 becomes "<failed>", which keeps a
// failure apart from any text expected below.
std::string FromString(const char* format, std::vector<DWORD_PTR> args, DWORD extra = 0) {
  char buffer[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | extra, format, 0, 0, buffer,
                           sizeof buffer, reinterpret_cast<va_list*>(args.data()));
  return n ? std::string(buffer, n) : "<failed>";
}

TEST(FormatMessage, InsertsAndTheirForms) {
  const char* list = "list";
  const char* ab = "abcdef";
  // An insert without a form is a string, and one between exclamation marks follows printf. The
  // -42 goes in as 32 bits widened with zeros, so on a 64-bit system !d! must look at the low half
  // only. %0 ends the message at once, and %10 is the tenth argument, not the first followed by a
  // 0.
  struct Case {
    const char* format;
    std::vector<DWORD_PTR> args;
    const char* expected;
  } cases[] = {
      {"%1 has %2!d! items%0 and more", {DWORD_PTR(list), 3}, "list has 3 items"},
      {"%2 before %1", {DWORD_PTR(list), DWORD_PTR(ab)}, "abcdef before list"},
      {"%1!08X!", {255}, "000000FF"},
      {"%1!d!", {DWORD_PTR(uint32_t(-42))}, "-42"},
      {"%1!u! %1!x!", {4000000000u}, "4000000000 ee6b2800"},
      {"[%1!-8s!]", {DWORD_PTR(list)}, "[list    ]"},
      {"[%1!8s!]", {DWORD_PTR(list)}, "[    list]"},
      {"[%1!.2s!]", {DWORD_PTR(ab)}, "[ab]"},
      {"%1!c!%2!c!", {'Z', 'k'}, "Zk"},
      {"100%% done%.%!% %n", {}, "100% done.! \r\n"},
      {"%1", {0}, "(null)"},
      {"tab%tend", {}, "tab\tend"},
      {"%10", {1, 2, 3, 4, 5, 6, 7, 8, 9, DWORD_PTR(list)}, "list"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromString(c.format, c.args), c.expected) << c.format;
  const char16_t wideArg[] = u"wide";
  // In the ANSI function a capital S means a string of the other width, so the UTF-16 argument is
  // converted.
  EXPECT_EQ(FromString("%1!S!", {DWORD_PTR(wideArg)}), "wide");
}

TEST(FormatMessage, IgnoredInsertsAndFlowingLines) {
  // Ignoring inserts keeps %1 and %2!d! as written, so no arguments are needed, yet %% still
  // becomes a single %.
  EXPECT_EQ(FromString("%1 and %2!d! stay, %% goes", {}, FORMAT_MESSAGE_IGNORE_INSERTS), "%1 and %2!d! stay, % goes");
  // Line breaks in the source text become single spaces, a CR LF pair counting as one, while %n
  // remains a real break.
  EXPECT_EQ(FromString("one\r\ntwo\nthree%nfour", {}, FORMAT_MESSAGE_MAX_WIDTH_MASK), "one two three\r\nfour");
  EXPECT_EQ(FromString("one\r\ntwo", {}), "one\r\ntwo");
  char buffer[32];
  SetLastError(0);
  // Inserts are not ignored and the argument pointer is null, so the call fails instead of reading
  // through it.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1 needs arguments", 0, 0, buffer, sizeof buffer, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // An unknown conversion fails the whole message, as does a form whose closing exclamation mark
  // is missing.
  EXPECT_EQ(FromString("%1!q!", {1}), "<failed>");
  EXPECT_EQ(FromString("%1!d", {1}), "<failed>");
}

// Without ARGUMENT_ARRAY the last parameter is the address of a real va_list. The list must stay
// open until the call returns, so va_end comes after it.
DWORD WithList(char* buffer, DWORD size, const char* format, ...) {
  va_list list;
  va_start(list, format);
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING, format, 0, 0, buffer, size, &list);
  va_end(list);
  return n;
}

TEST(FormatMessage, ArgumentsFromAVaList) {
  char buffer[64];
  // A va_list can only be read forwards, yet the format uses the second argument first; the result
  // shows that each number still finds its own argument. "2-one-AB" has 8 characters.
  ASSERT_EQ(WithList(buffer, sizeof buffer, "%2!d!-%1-%3!X!", "one", 2, 0xABu), 8u);
  EXPECT_STREQ(buffer, "2-one-AB");
  // WCHAR is a 16-bit unit here, as the u"" strings show, and the array needs its closing 0
  // written out.
  const WCHAR format[] = {'%', '1', '+', '%', '2', '!', 'd', '!', 0};
  WCHAR out[32];
  DWORD_PTR args[] = {DWORD_PTR(u"\u00E9t\u00E9"), 7};
  // The size is given in characters, 32, not bytes. Three accented-word letters, the plus and the
  // 7 make 5, each a single UTF-16 unit.
  ASSERT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, format, 0, 0, out, 32,
                           reinterpret_cast<va_list*>(args)),
            5u);
  EXPECT_EQ(std::u16string(out), u"\u00E9t\u00E9+7");
}

}  // namespace
