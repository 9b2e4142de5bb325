// Helpers shared by the numerix tests.
#pragma once

#include <string>

#include "pwException.h"

// The message of the BadParameters that f throws, or a marker when it throws
// nothing (any other exception fails the test where it escapes).
template <class F>
std::string BadParametersText(F f) {
  try {
    f();
  } catch (const BadParameters& e) {
    return e.GetMessageText();
  }
  return "<nothing thrown>";
}

inline std::string Invalid(const std::string& text) { return "Invalid parameters : " + text; }
