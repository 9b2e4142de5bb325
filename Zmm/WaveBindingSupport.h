// What the handlers of AudioIn and AudioOut share: the format exchange of
// the device base (GetFormat, SetFormat) and the conversion of byte blocks
// and name lists into script values.
#pragma once

#include <deque>
#include <string>

#include "VarRegister.h"
#include "Variable.h"

// A new AudioFormat of the device's format; shared by AudioIn and AudioOut.
void GetWaveFormat(VarRegister& result, VarRegister* args, int count, void* context);
// Takes the format and reopens the device; shared by AudioIn and AudioOut.
void SetWaveFormat(VarRegister& result, VarRegister* args, int count, void* context);

// `target` becomes a String of the bytes.
void BytesToString(Variable& target, const std::string& bytes);
// The result becomes a Vector of the names, in order (empty when none).
void NamesToResult(VarRegister& result, const std::deque<std::string>& names);
