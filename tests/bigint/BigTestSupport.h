// Building kernel values from limb lists and reading them back, for tests
// that state values as their limbs, least significant first.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Integer.h"
#include "Q.h"
#include "UnsignedInteger.h"
#include "pwException.h"

using Limbs = std::vector<uint32_t>;

// The value with exactly these limbs (zero top limbs kept); one limb is the
// inline form.
inline UnsignedInteger FromLimbs(const Limbs& limbs) {
  UnsignedInteger u(limbs.empty() ? 0u : limbs[0]);
  if (limbs.size() > 1) {
    u.Resize(static_cast<int32_t>(limbs.size()));
    for (size_t i = 0; i < limbs.size(); ++i) u.Limbs[i] = limbs[i];
  }
  return u;
}

inline Limbs LimbsOf(const UnsignedInteger& u) {
  return Limbs(u.Data(), u.Data() + u.Length());
}

// 2^bits.
inline UnsignedInteger PowerOfTwo(uint32_t bits) {
  UnsignedInteger u(1u);
  u.ShiftLeft(bits);
  return u;
}

inline std::string Hex(const UnsignedInteger& u) {
  std::string text(u.HexTextSize(), '\0');
  text.resize(u.PrintHex(&text[0]));
  return text;
}

inline std::string Hex(const Integer& v) {
  std::string text(v.HexTextSize(), '\0');
  text.resize(v.PrintHex(&text[0]));
  return text;
}

inline std::string Hex(const Q& q) {
  std::string text(q.HexTextSize(), '\0');
  text.resize(q.PrintHex(&text[0]));
  return text;
}

// The message the numeric library holds after the statement threw, or
// "no exception".
#define BIG_MESSAGE_OF(statement)                                  \
  ([&]() -> std::string {                                          \
    try {                                                          \
      statement;                                                   \
    } catch (pwExceptionWithMessage & e) {                         \
      return e.GetMessageText();                                   \
    }                                                              \
    return "no exception";                                         \
  }())
