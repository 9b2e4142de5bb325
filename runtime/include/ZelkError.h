// The error interface of the run time for hosts and extensions.
//
// Errors are not exceptions: native code reports a failure with ZelkError on
// the calling thread's processor, which records the first error of the
// thread (later ones are dropped until it is cleared), offers it to a script
// handler and otherwise prints one line. The functions find that processor
// through the registry (ZVConnect.h) and do nothing when there is none, so
// they are safe to call from any native code at any time.
//
// Codes 1 to 93 are the core's own (below, with the names that scripts see
// as constants); an extension adds its local codes to the base that the run
// time gave its error table (Processor's GetErrorOffset).
#pragma once

#include <stdint.h>

#include <windows.h>

#include "ZelkErrorMark.h"

class Variable;
enum ZVARTYPE : uint16_t;

// The run-time version: hosts compare the first two numbers, extensions
// answer with all three in their identification text.
enum : int {
  ZELK_VERSION_MAJOR = 4,
  ZELK_VERSION_MINOR = 62,
  ZELK_VERSION_RELEASE = 12,
};

// Core error codes. 0 is "no error"; 83 is a notice, not an error.
enum ZELK_ERROR : uint16_t {
  ERR_OUT_OF_MEMORY = 1,
  ERR_INNER_ERROR = 2,
  ERR_WRONG_PARAMETERS = 3,
  ERR_VARIABLE_TYPE_ERROR = 4,
  ERR_CASTING_ERROR = 5,
  ERR_NON_MEMBER = 6,
  ERR_OVERFLOW_ERROR = 7,
  ERR_OUT_OF_VECTOR = 8,
  ERR_OUT_OF_BUFFER = 9,
  ERR_DIVIDE_BY_ZERO = 10,
  ERR_NON_CLOSED_COMMENT = 11,
  ERR_NON_CLOSED_STRING = 12,
  ERR_NON_CLOSED_FUNCTION = 13,
  ERR_WRONG_NUMBER = 14,
  ERR_SYNTAX_ERROR = 15,
  ERR_LOST_ERROR = 16,
  ERR_WRONG_POSITION = 17,
  ERR_MUST_BE_NAME = 18,
  ERR_CANT_DEFINE_HERE = 19,
  ERR_REDEFINE_VARIABLE = 20,
  ERR_UNINITIATED_VARIABLE = 21,
  ERR_MUST_BE_LVALUE = 22,
  ERR_MUST_BE_METHOD = 23,
  ERR_UNKNOWN_VARIABLE = 24,
  ERR_UNKNOWN_LABEL = 25,
  ERR_DUBLICATE_MEMBER_NAME = 26,
  ERR_MULTIPLE_INHERITANCE = 27,
  ERR_CLASS_REDEFINITION = 28,
  ERR_UNDEFINED_PARENT = 29,
  ERR_UNDEFINED_CLASS = 30,
  ERR_METHOD_NOT_FOUND = 31,
  ERR_METHOD_REDEFINITION = 32,
  ERR_CANT_LOAD_INCLUDE = 33,
  ERR_REDEFINE_CONSTANT = 34,
  ERR_REDEFINE_EVENT = 35,
  ERR_PARAMETER_REDEFINITION = 36,
  ERR_WRONG_PARAMETER_NUMBER = 37,
  ERR_CONSTRUCTOR_ABSENT = 38,
  ERR_BAD_TOKEN = 39,
  ERR_NON_OBJECT = 40,
  ERR_OBJECT_SEND_BY_VALUE = 41,
  ERR_TRY_TO_USE_CLOSED_FILE = 42,
  ERR_ABSENT_ASSOCIATED_OBJECT = 43,
  ERR_CANT_SERIALIZE_POINTER = 44,
  ERR_CANT_SERIALIZE_OBJECT_OF_UNKNOWN_CLASS = 45,
  ERR_UNSERIALIZE_ERROR = 46,
  ERR_CANT_UNSERIALIZE_OBJECT_WITHOUT_ZELK = 47,
  ERR_ITS_NOT_COMPRESSED_BUFFER = 48,
  ERR_CANT_COMPRESS_NONSTRING = 49,
  ERR_DECOMPRESS_ERROR = 50,
  ERR_DISCARD_INPUT_DATA = 51,
  ERR_WRONG_FORMAT = 52,
  ERR_CANT_COPY_OBJECT = 53,
  ERR_FILE_READ_ERROR = 54,
  ERR_FILE_WRITE_ERROR = 55,
  ERR_AMBIGIOUS_MEMBER_ACCESS = 56,
  ERR_AMBIGIOUS_METHOD_CALL = 57,
  ERR_AMBIGIOUS_MESSAGE = 58,
  ERR_TOO_MANY_PARENTS = 59,
  ERR_CANT_RECONSTRUCT_OBJECT = 60,
  ERR_STACK_OVERFLOW = 61,
  ERR_CANT_LOAD_MODULE = 62,
  ERR_MUST_BE_FIRST = 63,
  ERR_TRY_TO_OPEN_FILE_TWICE = 64,
  ERR_FILE_OPEN_ERROR = 65,
  ERR_DUBLICATE_LABEL = 66,
  ERR_MEMORY_USAGE_ERROR = 67,
  ERR_TOO_LENGTH_CODE = 68,
  ERR_REDEFINE_HANDLER = 69,
  ERR_TRY_RELOAD_MODULE = 70,
  ERR_CRC_ERROR = 71,
  ERR_DECOMPRESS_ERROR10 = 72,
  ERR_MUST_BE_BOOLEAN = 73,
  ERR_AMBIGIOUS_METHOD_DEFINE = 74,
  ERR_MUST_BE_NUMBER = 75,
  ERR_MUST_BE_POINTER = 76,
  ERR_MUST_BE_VECTOR = 77,
  ERR_MUST_BE_STRING = 78,
  ERR_IMPOSSIBLE_POINTER = 79,
  ERR_UNKNOWN_ID = 80,
  ERR_CPP_ERROR = 81,
  ERR_NOT_SERIALIZED_ERROR = 82,
  MSG_CLASS_WAS_RECONSTRUCTED = 83,
  ERR_CANT_RECONSTRUCT_CLASS_WITHOUT_PARENT = 84,
  ERR_CALL_NOT_IMPLEMENTED = 85,
  ERR_PRIVILEGE_NOT_HELD = 86,
  ERR_LOGON_FAILED = 87,
  ERR_NEGATIVE_VALUE = 88,
  ERR_NON_6_BIT_STRING = 89,
  ERR_DISCONNECTED_BUFFER = 90,
  ERR_WRONG_DLL_VERSION = 91,
  ERR_FUNC_COULD_BE_REPLACED_BY_FUNC_ONLY = 92,
  ERR_NON_CUSTOM_OBJECT = 93,
};

// Records and reports an error on the calling thread's processor. The form
// with a line and file carries a position in the run time's own sources,
// printed only for the internal errors 2 and 4.
void ZelkError(int32_t code);
void ZelkError(int32_t code, const char* text);
void ZelkError(int32_t code, int32_t line, const char* file, const char* text);
// The error with a serialized block of `length` bytes as its detail, kept
// whole; a text given to the other forms is always taken as a text.
void ZelkError(int32_t code, const char* block, int32_t length);
// Reports without changing the error state.
void ZelkWarning(int32_t code);
void ZelkWarning(int32_t code, const char* text);

// Error 5 with " from '<class of value>' to '<target>' ".
void ZelkCastingError(const Variable& value, ZVARTYPE type);
void ZelkCastingError(const Variable& value, const char* typeName);
// Error 6 with "<class>::<member>", or "<member>" when the class ID is 0.
void ZelkNonMember(uint16_t classID, uint16_t memberID);
// Error 31 for an operator that no class defines; either operand may be null.
void OperatorNotFound(uint16_t operatorID, const Variable* left, const Variable* right);

// The error word is cleared; the low 16 bits of the break word (0 without a
// processor). The error word itself, the error count and ErrorMark are in
// ZelkErrorMark.h.
void ClearErrorStatus();
uint16_t GetBreakStatus();
// The text of a code ("ERROR #<code>" in a static buffer without a
// processor) and the code of a text (an unknown text is registered; 0xFFFF
// without a processor or table).
const char* GetErrorName(uint16_t code);
uint16_t GetErrorNumber(const char* text);
// The application instance; 0 without a processor.
HINSTANCE GetInstance();
// The text of a name ID.
const char* GetIDName(uint16_t nameID);
// Writes "4.62.12.a" and a terminating zero (at least 10 bytes).
void GetZelkVersion(char* buffer);
