// What every part of sqlconn shares: the module's error codes and their
// report under the module's error base, the handlers' look-up of objects,
// arguments and results, and the services of the window layer and the run
// time that the database code needs (message pump, message box, script
// instances, window handles).
//
// This header is neutral ground: it includes neither the platform's
// windows.h nor the driver manager's headers, whose Windows types differ
// (the driver manager's HWND is a pointer, BOOL a macro, DWORD a long).
// Files that call the driver manager include <sql.h> and this header; the
// frame's implementation includes the platform's headers. Window handles
// cross as plain 32-bit numbers.
#pragma once

#include <stdint.h>

#include "VarRegister.h"
#include "Variable.h"

class ZelkAss;
class ZObject;

// ---- errors

// Local codes of the module's error table (base + code for scripts).
enum SqlErrorCode : int32_t {
  SQL_ERR_ALLOC_CONNECT = 0,
  SQL_ERR_FREE_CONNECT = 1,
  SQL_ERR_CONNECT = 2,
  SQL_ERR_DISCONNECT = 3,
  SQL_ERR_TRN = 4,
  SQL_ERR_OPTION = 5,
  SQL_ERR_GET_INFO = 6,
  SQL_ERR_CLOSE_STMT = 7,
  SQL_ERR_OPEN_STMT = 8,
  SQL_ERR_CANCEL_STMT = 9,
  SQL_ERR_GETTABLE = 10,
  SQL_ERR_PARAMETERS = 11,
  SQL_ERR_EXECUTE = 12,
  SQL_ERR_NUM_RES_COLUMNS = 13,
  SQL_ERR_ROW_COUNT = 14,
  SQL_ERR_DESCRIBE_COL = 15,
  SQL_ERR_INNER_ERROR = 16,
  SQL_ERR_BIND_COL = 17,
  SQL_ERR_GET_DATA = 18,
  SQL_ERR_CONNECTION_BUSY = 19,
  SQL_ERR_GET_TYPEINFO = 20,
  SQL_ERR_SINTAX = 21,
  SQL_ERR_SETPOS = 22,
  SQL_ERR_CURSORNAME = 23,
  SQL_ERR_FEE_STMT = 24,
  SQL_ERR_PREPARE = 25,
  SQL_ERR_SETPARAM = 26,
  SQL_ERR_LONGPARAM = 27,
  SQL_ERR_COUNT = 28,
};

// The module's handle, the key of its error base.
void* SqlModule();

// Reports base + code with the text (null for none) while the run time
// gives the module a base below 65535; nothing otherwise.
void ReportModuleError(int32_t code, const char* text = nullptr);

// A core error (code below the module bases) with an optional text.
void ReportCoreError(int32_t code, const char* text = nullptr);

// Core error 5 for the value and the target type name (" from 'X' to 'T' ").
void ReportCastingError(Variable& value, const char* typeName);

// The error code pending on the calling thread's processor, 0 when none.
int32_t PendingError();

// ---- handler conventions

// The processor a handler runs on (its context), or the calling thread's.
void* SqlProcessor(void* context);

// The value a register holds, followed through pointers and references.
Variable& Followed(Variable& value);
inline Variable& Arg(VarRegister* args, int i) { return Followed(args[i].GetVar()); }

// The script object of a register (an instance, or what a pointer or
// reference designates); null, without a report, for anything else.
ZObject* ObjectOf(VarRegister& reg);

// The native partner joined to the handler's object (the last register)
// as a T: error 40 and 43 with the class name for a value that is no
// object, error 43 for an object without a partner of that class.
ZelkAss* JoinedPartner(VarRegister& reg, const char* className);
template <class T>
T* PartnerOf(VarRegister& reg, const char* className) {
  ZelkAss* joined = JoinedPartner(reg, className);
  if (!joined) return nullptr;
  T* partner = dynamic_cast<T*>(joined);
  if (!partner) ReportCoreError(43, className);
  return partner;
}

// The partner joined to an object, null when none (no report).
ZelkAss* PartnerOfObject(ZObject* object);

// The text of an argument: a String's characters, an instance's text
// (WString and string classes), the same through a pointer or reference;
// null for any other value.
const char* TextArg(Variable& value);

// Results: the register's value is cleared first.
void ReturnBool(VarRegister& result, bool flag);
void ReturnInt(VarRegister& result, int32_t number);
void ReturnText(VarRegister& result, const char* text);
void ReturnBytes(VarRegister& result, const char* bytes, int32_t length);
// The variable a result register stands for (cleared).
Variable& ResultValue(VarRegister& result);

// A new instance of the script class, made with no constructor arguments;
// false (the processor's error 30 pending) when it could not be made.
bool MakeRecord(void* context, Variable& out, const char* className);

// Whether the object's class is `className` or derives from it.
bool IsOfClass(Variable& object, const char* className);

// The window handle of a GWnd-like object's native window: true and the
// handle (0 while the window is not open) when the object is an instance
// with a joined native window; false for anything else, with no report.
bool WindowHandleOf(Variable& object, uint32_t* handle);

// ---- window layer

// Takes one waiting message of the calling thread and dispatches it (see
// SqlFrame.cpp); false when the queue was empty.
bool PumpMessage();

// Waits for a message or a short pause while a driver call is still
// executing; false once the run time is ending its script threads, when
// the caller gives up the call.
bool PauseWhileExecuting();

// A message box with the text and title and an information icon, owned
// by the window (0 for none).
void InformationBox(uint32_t window, const char* text, const char* title);

// The path of the running program.
const char* ProgramPath();

// Hands a text line to the calling thread's processor's error output.
void ErrorOutputLine(const char* text);
