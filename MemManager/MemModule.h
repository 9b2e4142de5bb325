// The extension's frame shared by its handler units: how a handler reports
// failures, how a script object finds its native object, byte sources, and
// the byte operations that blocks and frames share.
//
// A script object keeps its native object's address as its association ID.
// That number is never followed blindly: a block or series must be one the
// manager lists, and a frame one that a listed series owns (or the window of
// a listed block), so a destroyed native object, or a frame of a series that
// is gone, is refused instead of used after free.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MemWindow.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZObject.h"

class Processor;

// Source units named in reports.
extern const char kUnitManager[];  // LMemBlock handlers
extern const char kUnitCBlock[];   // LMemCBlock handlers
extern const char kUnitSeries[];   // LMemBlockSeries handlers

// Module error `code` (local; the module's base is added) with the line and unit.
void ReportMemError(int32_t code, int32_t line, const char* unit, const char* text);

// Runs a handler's work and turns every exception into a report.
void GuardHandler(const char* unit, int32_t line, void (*work)(VarRegister&, VarRegister*, int, Processor*),
                  VarRegister& result, VarRegister* args, int count, Processor* processor);

// The object of a method (its last argument) with pointers and references followed.
Variable& MethodObject(VarRegister* args, int count);
// Error 40 and BadParameters("There is not AssID") when the value is no object.
Variable& RequireObject(Variable& object);

pwMemBlock* ResolveBlock(Variable& object);          // throws "There is not AssID"
pwMemBlockSeries* ResolveSeries(Variable& object);   // throws "There is not AssID"
// The frame of an LMemCBlock object; "There is not AssID", or
// "LMemBlockSeries already destroyed" when its series is gone.
pwMemFrame* ResolveFrame(Variable& object);
// The series that owns a frame, or null.
pwMemBlockSeries* SeriesOf(const pwMemFrame* frame);

// The bytes a Copy takes from: a String, a Buffer, a block or a frame (any
// class derived from LMemCBlock). Empty value: null and 0.
const char* GetByteSource(Variable& source, int32_t& length, pwMemFrame** sourceFrame);

// The byte operations of LMemBlock and LMemCBlock, on the resolved frame.
void FrameGetByte(pwMemFrame& frame, VarRegister& result, Variable& index);
void FramePutByte(pwMemFrame& frame, Variable& index, Variable& value);
void FrameCopy(pwMemFrame& frame, Variable& source, int32_t position);
void FrameCopyPart(pwMemFrame& frame, Variable& source, int32_t position, int32_t offset, int32_t count);
void FrameFill(pwMemFrame& frame, Variable& value);

// A String instance holding the text (GetFileName).
void AnswerText(VarRegister& result, const char* text, Processor* processor);
// The file name argument: a WString's Data as ANSI, else the value's characters.
string_t<char> FileNameText(Variable& name);
