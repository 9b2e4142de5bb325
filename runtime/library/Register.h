// The register routines of the built-in library. The primary engine runs
// them once per process, in the order of its routine table (ENGINIT.cpp);
// each makes its classes, constants and bindings, most of them by running a
// module text of Zelk source first and binding their handlers after it.
#pragma once

class Engine;

// Runs one module text of a register routine. A text that fails has reported
// its error by the time this returns; the error is then cleared, because
// while an error is recorded the engine runs no function at all, and every
// later module text and binding of the start-up would be skipped without a
// word. An error left recorded by an earlier routine (reported when it was
// recorded) is cleared before the text runs. True when the text ran cleanly.
bool RunModuleText(Engine* engine, const char* text);

void RegisterStringClass(Engine* engine);
void RegisterVectorClass(Engine* engine);
void RegisterWStringClass(Engine* engine);
void RegisterSystemClass(Engine* engine);
void RegisterDateTimeClasses(Engine* engine);
void RegisterParseTreeClass(Engine* engine);
void RegisterBufferClass(Engine* engine);
void RegisterMathFunctions(Engine* engine);
void RegisterFileClasses(Engine* engine);
void RegisterDirClass(Engine* engine);
void RegisterSerializationFunctions(Engine* engine);
