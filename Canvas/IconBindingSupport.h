// What the script bindings of MIcon and MCursor share: the text of a string
// argument, the vector of new script objects that a file read answers, the
// native objects of a vector handed in for writing, and the handlers that
// are the same for both classes (IconImageHandlers, over a traits class that
// names the class and its file functions).
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "DrawFrame.h"
#include "MBmp.h"

namespace drawlib {

// The text of a String value, a string object, or the value a pointer or
// reference leads to: its bytes, all of them. False, after error 3, for a
// value without text.
bool ArgumentBytes(VarRegister& reg, std::string* bytes);
// The same, cut at the first zero byte, as a path.
bool ArgumentPath(VarRegister& reg, std::string* path);

// The value a reference or pointer argument leads to.
Variable& DesignatedValue(VarRegister& reg);

// The result becomes a Vector with one new script object of the class per
// native object, in order, each owning its native object.
template <class T>
void NativesToVector(VarRegister& result, void* context, const char* className,
                     std::vector<std::unique_ptr<T>>& natives) {
  Variable& target = ResultTarget(result);
  target.Clear();
  target.ExpandToVector(int32_t(natives.size()));
  if (!target.IsVector()) return;
  for (size_t i = 0; i < natives.size(); ++i) {
    Variable* items = target.GetArray();  // re-read: a constructor runs script code
    if (!items || int32_t(i) >= target.GetDim()) return;
    MakeDrawResult(context, items[i], className, natives[i].release());
  }
}

// The native objects of the vector's elements, in order. An element that
// is no object reports error 40, one without a native object of the class
// error 43 with the class name; false then, and nothing is to be written.
template <class T>
bool VectorNatives(VarRegister& reg, const char* className, std::vector<T*>* natives) {
  natives->clear();
  Variable& list = DesignatedValue(reg);
  if (!list.IsVector()) return false;
  for (int32_t i = 0; i < list.GetDim(); ++i) {
    Variable* items = list.GetArray();
    if (!items) return false;
    Variable* item = items[i].FollowIndirect();
    ZObject* object = item && item->GetType() == ZV_OBJECT ? item->GetZObject() : nullptr;
    if (!object) {
      ZelkError(ERR_NON_OBJECT);
      return false;
    }
    T* native = dynamic_cast<T*>(ZkPartnerOfObject(object));
    if (!native) {
      ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
      return false;
    }
    natives->push_back(native);
  }
  return true;
}

// Traits: Native (the class), kClass (its script name), and
//   static bool Read(const char* path, std::vector<std::unique_ptr<Native>>*);
//   static bool Parse(const BYTE*, size_t, std::vector<std::unique_ptr<Native>>*);
//   static int Write(const char* path, const std::vector<Native*>&);
template <class Traits>
struct IconImageHandlers {
  using Native = typename Traits::Native;

  static Native* Of(VarRegister* args, int count) { return DrawPartner<Native>(Self(args, count), Traits::kClass); }

  static void Default(VarRegister&, VarRegister* args, int count, void* context) {
    JoinDrawObject(Self(args, count), new Native, context);
  }

  static void Copy(VarRegister&, VarRegister* args, int count, void* context) {
    Native* source = DrawPartner<Native>(args[0], Traits::kClass);
    if (!source) return;
    JoinDrawObject(Self(args, count), new Native(*source), context);
  }

  static void GetWidth(VarRegister& result, VarRegister* args, int count, void*) {
    if (Native* native = Of(args, count)) SetInt(result, native->Width());
  }

  static void GetHeight(VarRegister& result, VarRegister* args, int count, void*) {
    if (Native* native = Of(args, count)) SetInt(result, native->Height());
  }

  static void GetANDImage(VarRegister& result, VarRegister* args, int count, void* context) {
    Native* native = Of(args, count);
    if (MBmp* image = native ? native->GetANDImage() : nullptr)
      MakeDrawResult(context, ResultTarget(result), "MBmp", image);
  }

  static void GetXORImage(VarRegister& result, VarRegister* args, int count, void* context) {
    Native* native = Of(args, count);
    if (MBmp* image = native ? native->GetXORImage() : nullptr)
      MakeDrawResult(context, ResultTarget(result), "MBmp", image);
  }

  // Both bitmaps are looked at before anything changes.
  static void SetImage(VarRegister&, VarRegister* args, int count, void*) {
    Native* native = Of(args, count);
    if (!native) return;
    MBmp* images[2];
    const ErrorMark mark;
    for (int i = 0; i < 2; ++i) {
      images[i] = DrawArgument<MBmp>(args[i]);
      if (mark.Failed()) return;
      if (!images[i]) {
        ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "MBmp");
        return;
      }
    }
    native->SetImage(*images[0], *images[1]);
  }

  static void Save(VarRegister&, VarRegister* args, int count, void*) {
    Native* native = Of(args, count);
    std::string path;
    if (native && ArgumentPath(args[0], &path)) native->Save(path.c_str());
  }

  static void Load(VarRegister&, VarRegister* args, int count, void*) {
    Native* native = Of(args, count);
    std::string path;
    if (native && ArgumentPath(args[0], &path)) native->Load(path.c_str());
  }

  static void LoadAll(VarRegister& result, VarRegister* args, int, void* context) {
    std::string path;
    if (!ArgumentPath(args[0], &path)) return;
    std::vector<std::unique_ptr<Native>> natives;
    if (Traits::Read(path.c_str(), &natives)) NativesToVector(result, context, Traits::kClass, natives);
  }

  static void LoadAllFromBuffer(VarRegister& result, VarRegister* args, int, void* context) {
    std::string bytes;
    if (!ArgumentBytes(args[0], &bytes)) return;
    std::vector<std::unique_ptr<Native>> natives;
    if (Traits::Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &natives))
      NativesToVector(result, context, Traits::kClass, natives);
  }

  static void SaveAll(VarRegister& result, VarRegister* args, int, void*) {
    std::vector<Native*> natives;
    std::string path;
    const bool written = VectorNatives(args[0], Traits::kClass, &natives) && ArgumentPath(args[1], &path) &&
                         Traits::Write(path.c_str(), natives) != 0;
    SetBoolean(result, written);
  }
};

}  // namespace drawlib
