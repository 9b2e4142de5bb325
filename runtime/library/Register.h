// The register routines of the built-in library. The primary engine runs
// them once per process, in the order of its routine table (ENGINIT.cpp);
// each makes its classes, constants and bindings.
#pragma once

class Engine;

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
