// What every handler of the big-number extension shares: the module's error
// reporter, the look-up of a handler's script object and of the native value
// behind its association word, the two exception mappings, and the result
// helpers.
//
// A handler never lets an exception of the numeric library leave it: the
// handlers of Integer, BitArray and the global operators with an Integer map
// every class of the library's exceptions (IntegerFrame), those of Qnumber
// map out-of-memory and everything else that carries a message (QnumberFrame),
// and the few handlers without a mapping of their own report what reaches
// them as the run time's error 81 (UnmappedFrame), as the run time's own
// guard around native calls would.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZObject.h"
#include "ZelkError.h"
#include "pwException.h"
#include "pwExceptionCode.h"

// The module's instance handle, the key of its error base.
HMODULE BigintModule();

// Reports the local code through the module's error base; without a base
// registered for the module it writes the debugger line
// "Qnumber ERROR: %ld at line %d in file %s massage : %s\n" and raises no
// script error.
void QnumberError(int32_t code, int32_t line, const char* file, const char* text);

// The local error codes of the module's table.
enum : int32_t {
  QNUMBER_MYERROR = 1,
  QNUMBER_BAD_PARAMETERS = 2,
};

// The script object of a register: an instance itself, or the instance that
// a pointer or reference leads to; anything else reports error 40 and gives
// null.
ZObject* HandlerObject(VarRegister& reg);

// The native value behind the register's object (its association word), or
// null: no object (error 40 reported), or an object whose native value is
// gone, for which error 43 is reported with the class name.
void* NativeValue(VarRegister& reg, const char* className);

template <class T>
T* NativeOf(VarRegister& reg, const char* className) {
  return static_cast<T*>(NativeValue(reg, className));
}

// The variable a result register stands for, followed to its target when it
// holds a pointer or a reference.
Variable& ResultTarget(VarRegister& result);

// Makes `target` a new instance of the class (its constructor given the int
// 0) and answers its native value, or null when that failed.
void* MakeResultObject(void* processor, Variable& target, const char* className);

// The result register holds a boolean.
void SetBoolean(VarRegister& result, bool value);
// The result register holds a String of exactly these bytes.
void SetString(VarRegister& result, const char* text, int32_t length);

// Room for a hexadecimal text of `size` bytes (the terminating zero
// included) on the library's heap, so that a text memory cannot hold, or
// one longer than a String may be, ends as pwErrNoMemory like every other
// allocation of the extension: the frames report it as error 1
// (ERR_OUT_OF_MEMORY), where a C++ allocation failure would escape to the
// run time as error 81.
class HexWorkArea {
 public:
  explicit HexWorkArea(uint64_t size);
  ~HexWorkArea();
  HexWorkArea(const HexWorkArea&) = delete;
  HexWorkArea& operator=(const HexWorkArea&) = delete;
  char* const Text;  // size bytes, contents undefined until written
};

// The result register holds the number's hexadecimal text (its PrintHex),
// for the Print16 of every class of the extension.
template <class Number>
void SetHexText(VarRegister& result, const Number& number) {
  HexWorkArea area(number.HexTextSize());
  SetString(result, area.Text, number.PrintHex(area.Text));
}

// The bytes and the length of a String argument (followed through pointers
// and references); false when the value holds no bytes.
bool StringArgument(VarRegister& reg, const unsigned char*& data, uint32_t& length);

// The processor a handler was called on.
Processor* HandlerProcessor(void* context);

template <class F>
void IntegerFrame(int32_t line, const char* file, F&& work) {
  try {
    work();
  } catch (pwErrNoMemory& e) {
    ZelkError(ERR_OUT_OF_MEMORY, line, file, e.GetMessageText());
  } catch (pwError& e) {
    QnumberError(e.Code == -1 ? QNUMBER_MYERROR : e.Code, line, file, e.GetMessageText());
  } catch (pwZelkError& e) {
    if (e.Code == -1)
      QnumberError(QNUMBER_MYERROR, e.Line, e.File.GetCString(), e.GetMessageText());
    else
      ZelkError(e.Code, e.Line, e.File.GetCString(), e.GetMessageText());
  } catch (pwExceptionWithMessage& e) {
    QnumberError(QNUMBER_MYERROR, line, file, e.GetMessageText());
  }
}

template <class F>
void QnumberFrame(int32_t line, const char* file, F&& work) {
  try {
    work();
  } catch (pwErrNoMemory&) {
    ZelkError(ERR_OUT_OF_MEMORY, line, file, pwExceptionWithMessageGetMessage());
  } catch (pwExceptionWithMessage&) {
    QnumberError(QNUMBER_MYERROR, line, file, pwExceptionWithMessageGetMessage());
  }
}

template <class F>
void UnmappedFrame(F&& work) {
  try {
    work();
  } catch (pwExceptionWithMessage& e) {
    ZelkError(ERR_CPP_ERROR, e.GetMessageText());
  }
}
