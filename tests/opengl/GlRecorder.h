// A GL table that records every call instead of drawing: one line per
// call, "name(arg, arg, ...)", integers in decimal, reals with %g, and the
// arrays that the light, material, fog and matrix calls pass written out
// element by element in braces. Queries answer from the recorder's own
// state: glGetDoublev gives Matrix (the identity unless a test sets it),
// glGetString gives null.
#pragma once

#include <stdio.h>

#include <string>
#include <type_traits>
#include <vector>

#include "GlApi.h"

namespace gltest {

inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

inline GLdouble* Matrix() {
  static GLdouble m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return m;
}

template <class T>
std::string Text(T value) {
  char text[64];
  if constexpr (std::is_floating_point<T>::value) {
    snprintf(text, sizeof text, "%g", static_cast<double>(value));
  } else if constexpr (std::is_pointer<T>::value) {
    snprintf(text, sizeof text, "%s", value ? "ptr" : "null");
  } else if constexpr (std::is_signed<T>::value) {
    snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  } else {
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  }
  return text;
}

// The text of a call with these arguments, as the recorder writes it.
template <class... A>
std::string Line(const char* name, A... args) {
  std::string line = std::string(name) + "(";
  bool first = true;
  ((line += (first ? "" : ", ") + Text(args), first = false), ...);
  return line + ")";
}

template <class T>
std::string ArrayText(const T* values, int n) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) text += (i ? ", " : "") + Text(values[i]);
  return text + "}";
}

template <size_t I, class F>
struct Recorder;
template <size_t I, class R, class... A>
struct Recorder<I, R (*)(A...)> {
  static R Call(A... args) {
    Calls().push_back(Line(kGlApiNames[I], args...));
    if constexpr (!std::is_void<R>::value) return R();
  }
};

// Array-taking calls write their arrays out.
inline void LightArray(GLenum light, GLenum pname, const GLfloat* p) {
  Calls().push_back("glLightfv(" + Text(light) + ", " + Text(pname) + ", " + ArrayText(p, 4) + ")");
}
inline void MaterialArray(GLenum face, GLenum pname, const GLfloat* p) {
  Calls().push_back("glMaterialfv(" + Text(face) + ", " + Text(pname) + ", " + ArrayText(p, 4) + ")");
}
inline void FogArray(GLenum pname, const GLfloat* p) {
  Calls().push_back("glFogfv(" + Text(pname) + ", " + ArrayText(p, 4) + ")");
}
inline void MultMatrix(const GLdouble* m) { Calls().push_back("glMultMatrixd(" + ArrayText(m, 16) + ")"); }
inline void GetDoubles(GLenum pname, GLdouble* out) {
  Calls().push_back("glGetDoublev(" + Text(pname) + ")");
  for (int i = 0; i < 16; ++i) out[i] = Matrix()[i];
}

template <size_t... I>
GlApi MakeRecordingApi(std::index_sequence<I...>) {
  GlApi api = NullGlApi();
  void** slots = reinterpret_cast<void**>(&api);
  using Types = std::tuple<
#define ZK_GL_TYPE(name) decltype(&::name),
      ZK_GL_ENTRIES(ZK_GL_TYPE) ZK_GLU_ENTRIES(ZK_GL_TYPE) void>;
#undef ZK_GL_TYPE
  ((slots[I] = reinterpret_cast<void*>(&Recorder<I, std::tuple_element_t<I, Types>>::Call)), ...);
  api.glLightfv = &LightArray;
  api.glMaterialfv = &MaterialArray;
  api.glFogfv = &FogArray;
  api.glMultMatrixd = &MultMatrix;
  api.glGetDoublev = &GetDoubles;
  return api;
}

// The recording table; its calls go to Calls().
inline const GlApi* RecordingApi() {
  static GlApi api = MakeRecordingApi(std::make_index_sequence<sizeof(GlApi) / sizeof(void*)>());
  return &api;
}

// Puts the recorder in place for the life of the object, with no calls
// recorded yet and the identity as the model-view matrix.
class RecordingScope {
 public:
  RecordingScope() {
    Calls().clear();
    static const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) Matrix()[i] = identity[i];
    SetGlApiForTesting(RecordingApi());
  }
  ~RecordingScope() { SetGlApiForTesting(nullptr); }
};

}  // namespace gltest
