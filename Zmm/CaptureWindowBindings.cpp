// The binding records of CapWnd (cutting and comparing frames held in
// strings) and VfwCapWnd (the capture window, its driver, the preview and
// still and stream capture).
//
// A VfwCapWnd's window object is the GUI extension's window joined to the
// script object; Open makes the capture window, attaches it to that object
// and puts this file's window procedure in front of the capture class's
// own, so that the GUI extension sees sizing, scrolling and the mouse as
// its own window's. The callbacks find the script object again through the
// window object the window is attached to, so a callback that arrives after
// the object has gone does nothing.
//
// The capture file lives in a private folder of each window's own
// (CaptureFolder.h), removed with the window; the frame saved for a
// compressed driver sits beside it.
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CaptureFolder.h"
#include "CaptureFrames.h"
#include "CapturePointer.h"
#include "MediaBindings.h"
#include "Token.h"
#include "VarClass.h"
#include "ZelkOps.h"
#include "platform/afxwin.h"
#include "platform/wincap.h"
#include "platform/winvfw.h"

namespace {

// What native code keeps for one open capture window. Open adds the entry and CaptureWindowProc
// removes it on WM_NCDESTROY.
struct WindowLink {
  Processor* processor = nullptr;
  std::string folder;  // the private folder of the capture file
};

// A std::map leaves references to its other entries valid when one is added or erased, so Open can
// hold on to its link while other windows come and go.
std::map<HWND, WindowLink>& Links() {
  static std::map<HWND, WindowLink> links;
  return links;
}

// Open fills both procedures and CaptureWindowProc reads them. Without a class procedure it falls
// back to DefWindowProcA, and without a parent procedure it forwards nothing.
WNDPROC gClassProc = nullptr;
WNDPROC gParentProc = nullptr;

// ---- the script object and its fields

Variable* ScriptObjectOf(HWND window) {
  // FromHandlePermanent finds a window object that is already attached and makes no temporary one,
  // so a window that was detached or never attached gives null here, and the callbacks then return
  // early.
  ZelkAss* partner = dynamic_cast<ZelkAss*>(CWnd::FromHandlePermanent(window));
  return partner ? partner->GetZelkObject() : nullptr;
}

Processor* ProcessorOf(HWND window) {
  auto found = Links().find(window);
  return found == Links().end() ? nullptr : found->second.processor;
}

// A field that is no number reads as 0 without a report, unlike FlagField, which reports a wrong
// type.
int32_t IntField(Variable& object, const char* name) {
  Variable& field = Designated(object(name));
  return IsNumberType(field.GetType()) ? field.GetLongNumb() : 0;
}

// A boolean field; anything else is core error 73 and counts as false.
bool FlagField(Variable& object, const char* name) {
  Variable& field = Designated(object(name));
  if (field.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
    return false;
  }
  return field.IsTrue() != 0;
}

void SetFlagField(Variable& object, const char* name, bool value) { object(name).SetBool(value ? 1 : 0); }

// Nothing is checked here. An edge that is no number becomes 0, and the frame routines judge the
// rectangle as a whole through RectangleWithin.
CaptureRectangle RectangleOf(Variable& rect) {
  Variable& r = Designated(rect);
  CaptureRectangle out;
  out.left = IntField(r, "left");
  out.top = IntField(r, "top");
  out.right = IntField(r, "right");
  out.bottom = IntField(r, "bottom");
  return out;
}

// A script method on the object, bracketed by the register save and
// restore; the result is left in `result`.
void RunCallback(Processor* processor, Variable& object, const char* name, VarRegister* args, int count,
                 VarRegister& result) {
  // Without a processor the script is not run and the result stays as the caller made it.
  if (!processor) return;
  processor->SaveRegister();
  processor->RunMethod(result, name, args, count, object);
  processor->RestoreRegister();
}

void RunCallback(Processor* processor, Variable& object, const char* name, VarRegister* args = nullptr,
                 int count = 0) {
  // For callbacks whose answer has no meaning: it is still received, and then cleared so that it
  // keeps no script value.
  VarRegister ignored;
  RunCallback(processor, object, name, args, count, ignored);
  ignored.GetVar().Clear();
}

// The object's GetFrameSize: false when it gave no [w, h] of numbers.
bool FrameSizeOf(Processor* processor, Variable& object, int32_t& width, int32_t& height) {
  if (!processor) return false;
  VarRegister answer;
  // The size is asked of the script object by method name and not read from the driver, so it is
  // whatever the object's own GetFrameSize answers. This runs script code each time.
  processor->RunMethod(answer, "GetFrameSize", nullptr, 0, object);
  Variable& size = Designated(answer);
  bool ok = false;
  // Items after the second are ignored. The caller's width and height may already be changed when
  // a negative number makes the answer false.
  if (size.IsVector() && size.GetDim() >= 2 && size.GetArray()) {
    Variable* items = size.GetArray();
    width = Designated(items[0]).GetLongNumb();
    height = Designated(items[1]).GetLongNumb();
    ok = width >= 0 && height >= 0;
  }
  // The items are read out of the answer, so it is cleared after they have been used.
  answer.GetVar().Clear();
  return ok;
}

// The CapWnd base call: the method of that name as CapWnd defines it,
// chosen by the handler's arguments.
void BaseCall(VarRegister& result, const char* name, VarRegister* args, int count, void* context) {
  Processor* processor = MediaProcessor(context);
  Variable& self = Designated(Self(args, count));
  VarClass* cls = self.GetClass();
  if (!processor || !cls) return;
  // The lookup gets the same count - 1 arguments as the run below, so that the method chosen fits
  // the call. When none is found nothing runs and the result is left as it was.
  Variable* method = cls->GetNonCacheMethod(Token::GetNameID("CapWnd"), Token::GetNameID(name), args, count - 1);
  if (method) processor->RunMethod(result, *method, args, count - 1, self);
}

// The copy goes by GetLen and not by a terminating zero, so pixel data with zero bytes comes
// through whole. GrabStill depends on this for its frames.
std::string TextOf(Variable& value) {
  Variable& text = Designated(value);
  return text.IsString() && text.GetData() ? std::string(text.GetData(), static_cast<size_t>(text.GetLen()))
                                           : std::string();
}

// The character is passed on as unsigned char because tolower is undefined for negative values
// other than EOF, which a signed char above 127 would give.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return text;
}

// The bytes are cleared because a frame copied in later may be shorter than the string, and the
// rest then reads as zero pixels.
void MakeString(Variable& target, size_t length) {
  target.Clear();
  target.Init(ZV_STRING, static_cast<int32_t>(length));
  if (target.GetData() && length) memset(target.GetData(), 0, length);
}

// The header starts as zeros, so when the window fills in nothing the bit count is 0. InMemoryForm
// refuses that, and the capture takes the way through a file.
BITMAPINFOHEADER VideoFormat(HWND window) {
  BITMAPINFOHEADER format = {};
  SendMessageA(window, WM_CAP_GET_VIDEOFORMAT, sizeof format, reinterpret_cast<LPARAM>(&format));
  return format;
}

// These are the uncompressed depths that ConvertCaptureFrame takes, 2 and 3 bytes per pixel.
// GrabStill and CaptureStream send every other format through a file.
bool InMemoryForm(const BITMAPINFOHEADER& format) {
  return format.biCompression == BI_RGB && (format.biBitCount == 16 || format.biBitCount == 24);
}

// ---- conversion and delivery

// The conversion of a frame into an area, with its reports: a small area
// is SMALL_BUFFER, a rectangle outside the frame core error 3, a frame
// shorter than the size asked VIDEO_REG_ERROR; another depth fails quietly.
bool ConvertInto(Processor* processor, Variable& object, const uint8_t* frame, size_t length, int32_t bytesPerPixel,
                 uint8_t* out, size_t outSize) {
  // The mark is taken before GetFrameSize runs in the script, so an error raised there or while
  // the rectangle is read turns even a finished conversion into a failure.
  const ErrorMark mark;
  int32_t width = 0, height = 0;
  // The depth is tested before FrameSizeOf so that an unsupported one runs no script code at all.
  if (bytesPerPixel != 2 && bytesPerPixel != 3) return false;
  if (!FrameSizeOf(processor, object, width, height)) return false;
  const CaptureRectangle rect = RectangleOf(object("CaptureRect"));
  switch (ConvertCaptureFrame(frame, length, bytesPerPixel, width, height, rect, out, outSize)) {
    case FrameConversion::kDone:
      return !mark.Failed();
    case FrameConversion::kSmallOutput:
      ZMM_ERROR(ZMM_SMALL_BUFFER);
      return false;
    case FrameConversion::kBadRectangle:
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "CaptureRect");
      return false;
    case FrameConversion::kShortFrame:
      ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
      return false;
    case FrameConversion::kUnsupportedDepth:
      return false;
  }
  return false;
}

// One stream frame to the CapPtr that OnPrepareFrame answers.
bool DeliverFrame(Processor* processor, Variable& object, const uint8_t* frame, size_t length, int32_t bitsPerPixel,
                  int32_t number) {
  // The script gets the frame number and answers with the pointer to fill. Its Len field is the
  // room and the object's Format field picks the form of the samples.
  VarRegister arg, answer;
  arg.GetVar() = static_cast<int>(number);
  RunCallback(processor, object, "OnPrepareFrame", &arg, 1, answer);
  Variable& pointer = Designated(answer);
  const int32_t format = IntField(object, "Format");
  const int32_t samples = IntField(pointer, "Len");
  bool ok = false;
  if (samples < 0) {
    ZelkError(ERR_OUT_OF_BUFFER, __LINE__, __FILE__, nullptr);
  } else if (format == 0 || format == 1) {
    // CaptureStream sizes this string for the whole frame at 3 bytes per pixel, so a rectangle
    // inside a frame of that size fits. A field that is no string gives no room, and ConvertInto
    // then reports a small buffer for a rectangle that is not empty.
    Variable& buffer = Designated(object("StreamFrame"));
    uint8_t* pixels = buffer.IsString() ? reinterpret_cast<uint8_t*>(buffer.GetData()) : nullptr;
    const size_t pixelBytes = pixels ? static_cast<size_t>(buffer.GetLen()) : 0;
    if (ConvertInto(processor, object, frame, length, bitsPerPixel / 8, pixels, pixelBytes)) {
      // Len counts samples here, not bytes. In Format 1 each sample is a word, so a Len of 100
      // asks the pointer for 200 bytes, while Format 0 asks for 100.
      const size_t bytes = static_cast<size_t>(samples) * (format == 1 ? 2 : 1);
      if (uint8_t* to = CapturePointerTarget(pointer, bytes, __LINE__, __FILE__)) {
        if (format == 0) BlueBytes(pixels, pixelBytes, to, static_cast<size_t>(samples));
        else BlueWords(pixels, pixelBytes, to, static_cast<size_t>(samples));
        ok = true;
      }
    }
  } else if (format == 2) {
    // In Format 2 the pixels go out as they are, so Len is a number of bytes: a rectangle of 10 x
    // 10 needs 300.
    if (uint8_t* to = CapturePointerTarget(pointer, static_cast<size_t>(samples), __LINE__, __FILE__)) {
      ok = ConvertInto(processor, object, frame, length, bitsPerPixel / 8, to, static_cast<size_t>(samples));
    }
  } else {
    // For other formats the script has been asked for its pointer but nothing is written, and the
    // frame counts as delivered.
    ok = true;
  }
  answer.GetVar().Clear();
  return ok;
}

// ---- callbacks of the capture window

LRESULT CALLBACK SingleFrameCopier(HWND window, LPVIDEOHDR header) {
  // GrabStill and CaptureStream put this into the window's frame callback for a time. It fills the
  // object's SingleFrame string and runs no script method.
  Variable* object = ScriptObjectOf(window);
  if (!object || !header) return TRUE;
  Variable& target = Designated((*object)("SingleFrame"));
  if (target.IsString() && target.GetData()) {
    // The string sets the limit, not the driver: a longer frame is cut off, and a shorter one
    // leaves the string's remaining bytes unchanged.
    const size_t room = static_cast<size_t>(target.GetLen());
    memcpy(target.GetData(), header->lpData, std::min<size_t>(room, header->dwBytesUsed));
  }
  return TRUE;
}

LRESULT CALLBACK PreviewFrame(HWND window, LPVIDEOHDR header) {
  Variable* object = ScriptObjectOf(window);
  if (!object || !header) return TRUE;
  // CaptureWindowProc clears this flag before a preview tick and reads it afterwards to learn
  // whether a frame arrived. It is set before the script runs, so it holds whatever OnPreviewFrame
  // does.
  SetFlagField(*object, "IsCallPreviewFrame", true);
  const BITMAPINFOHEADER format = VideoFormat(window);
  // A compressed format is passed on as bit count 0, for which PreviewPixels gives zeros. The
  // script then receives a string of the usual size, width x height x 3, with a black picture.
  const std::string pixels = PreviewPixels(header->lpData, header->dwBytesUsed,
                                           format.biCompression == BI_RGB ? format.biBitCount : 0, format.biWidth,
                                           format.biHeight);
  VarRegister arg;
  Variable& frame = arg.GetVar();
  MakeString(frame, pixels.size());
  if (frame.GetData() && !pixels.empty()) memcpy(frame.GetData(), pixels.data(), pixels.size());
  RunCallback(ProcessorOf(window), *object, "OnPreviewFrame", &arg, 1);
  arg.GetVar().Clear();
  return TRUE;
}

// Whether the capture is to stop: the count reached or IsCapture false.
bool CaptureOver(Variable& object) {
  // StreamNum counts up from the first frame's number, so with a StreamCount of 3 and a start at 0
  // the frames 0, 1 and 2 are taken and the test stops the capture at 3. An IsCapture that is not
  // boolean also ends it, with an error.
  if (IntField(object, "StreamNum") >= IntField(object, "StreamCount")) return true;
  return !FlagField(object, "IsCapture");
}

LRESULT CALLBACK CaptureControl(HWND window, int state) {
  // The mark covers the script code run from here on, so that a failing callback can end the
  // capture.
  const ErrorMark mark;
  Variable* object = ScriptObjectOf(window);
  Processor* processor = ProcessorOf(window);
  if (!object) return FALSE;
  // The preroll call comes once before the first frame. TRUE lets the capture begin, and the stop
  // test is left to the later calls.
  if (state == CONTROLCALLBACK_PREROLL) {
    RunCallback(processor, *object, "OnCaptureBegin");
    return TRUE;
  }
  // FALSE tells the capture window to end the capture.
  if (CaptureOver(*object)) return FALSE;
  VarRegister arg;
  arg.GetVar() = static_cast<int>(IntField(*object, "StreamNum"));
  RunCallback(processor, *object, "OnPreCaptureFrame", &arg, 1);
  // A script error does not stop the capture at once. It clears IsCapture, and the next call that
  // asks CaptureOver finds it so.
  if (mark.Failed()) SetFlagField(*object, "IsCapture", false);
  return TRUE;
}

// A char, an int, a float and a double count up by 1, anything else by
// its increment operator.
void IncrementStreamNum(Variable& object) { ++Designated(object("StreamNum")); }

LRESULT CALLBACK VideoStream(HWND window, LPVIDEOHDR header) {
  const ErrorMark mark;
  Variable* object = ScriptObjectOf(window);
  Processor* processor = ProcessorOf(window);
  if (!object || !header) return FALSE;
  // The limit is tested here too, because a frame can still arrive after the count has been
  // reached. Such a frame is neither delivered nor counted.
  if (CaptureOver(*object)) {
    SendMessageA(window, WM_CAP_STOP, 0, 0);
    return FALSE;
  }
  // When the capture goes to a file, frames are only announced and counted here, and ReadBack
  // delivers them from the file afterwards. StreamNum therefore also tells ReadBack how many to
  // deliver.
  if (!FlagField(*object, "IsCaptureToFile")) {
    const BITMAPINFOHEADER format = VideoFormat(window);
    DeliverFrame(processor, *object, header->lpData, header->dwBytesUsed, format.biBitCount,
                 IntField(*object, "StreamNum"));
  }
  VarRegister arg;
  arg.GetVar() = static_cast<int>(IntField(*object, "StreamNum"));
  RunCallback(processor, *object, "OnPostCaptureFrame", &arg, 1);
  // The number goes up after both callbacks, so OnPrepareFrame and OnPostCaptureFrame see the same
  // one for a frame. Counting earlier would shift the numbers the script gets.
  IncrementStreamNum(*object);
  if (mark.Failed()) SetFlagField(*object, "IsCapture", false);
  return TRUE;
}

LRESULT CALLBACK YieldToProcessor(HWND window) {
  // The capture window calls this while it captures, which gives the processor its idle work
  // during a long capture. TRUE lets the capture go on.
  if (Processor* processor = ProcessorOf(window)) processor->Idle();
  return TRUE;
}

LRESULT CALLBACK CaptureError(HWND, int id, LPCSTR text) {
  // An id of 0 marks the start of a new operation and is no error, so it is passed over. The text
  // may be null, which a std::string cannot be made from.
  if (id != 0) MediaWarning(ZMM_VIDEO_REG_ERROR, ("Capture error: " + std::string(text ? text : "")).c_str());
  return TRUE;
}

void SetFrameCallback(HWND window, Variable& object) {
  // The window has a single slot for a frame callback. GrabStill and CaptureStream borrow it for
  // SingleFrameCopier and call this afterwards, which puts the preview callback back or, with
  // IsPreviewFrame false, leaves the slot empty.
  const bool preview = FlagField(object, "IsPreviewFrame");
  SendMessageA(window, WM_CAP_SET_CALLBACK_FRAME, 0, preview ? reinterpret_cast<LPARAM>(PreviewFrame) : 0);
}

// Runs in front of the capture class's procedure for every window made by Open. The class handles
// a message first, then the parent's procedure sees the chosen ones, and last come the steps that
// need both to be done: removing the folder and grabbing a missed preview frame.
LRESULT CALLBACK CaptureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Variable* object = ScriptObjectOf(window);
  const bool previewTick = message == WM_TIMER && wParam == ZK_CAPTURE_PREVIEW_TIMER && object;
  // Cleared before the class procedure handles the tick, because PreviewFrame may set it during
  // that very call.
  if (previewTick) SetFlagField(*object, "IsCallPreviewFrame", false);
  std::string folder;
  // The link goes before the class procedure takes the window down, so callbacks during that time
  // find no processor and run no script. The folder's path is copied first, since erasing the
  // entry destroys it.
  if (message == WM_NCDESTROY) {
    auto found = Links().find(window);
    if (found != Links().end()) {
      folder = found->second.folder;
      Links().erase(found);
    }
  }
  LRESULT answer = gClassProc ? CallWindowProcA(gClassProc, window, message, wParam, lParam)
                              : DefWindowProcA(window, message, wParam, lParam);
  const bool forwarded = message == WM_SIZE || message == WM_WINDOWPOSCHANGED || message == WM_NCDESTROY ||
                         message == WM_NCHITTEST || message == WM_HSCROLL || message == WM_VSCROLL ||
                         (message >= 0x200 && message <= 0x206);
  // For these messages the parent procedure's answer replaces that of the class. It is called with
  // the capture window's own handle, not with the parent's.
  if (forwarded && gParentProc) answer = CallWindowProcA(gParentProc, window, message, wParam, lParam);
  // The folder is removed after the procedures have run, so the class has done its own closing
  // work on the window before the capture file goes.
  if (message == WM_NCDESTROY) RemoveCaptureFolder(folder);
  // The script's preview method may have closed the window during the tick, so the handle is
  // tested and the object looked up again instead of using the earlier pointer.
  if (previewTick && IsWindow(window)) {
    if (Variable* still = ScriptObjectOf(window)) {
      // The flag is still false when the tick brought no frame to PreviewFrame, and one is then
      // grabbed explicitly without ending the preview.
      if (!FlagField(*still, "IsCallPreviewFrame")) SendMessageA(window, WM_CAP_GRAB_FRAME_NOSTOP, 0, 0);
    }
  }
  return answer;
}

// ---- CapWnd

void GetSubFrame(VarRegister& result, VarRegister* args, int count, void* context) {
  Variable& self = Designated(Self(args, count));
  Variable& frame = Designated(args[0]);
  int32_t width = 0, height = 0;
  if (!FrameSizeOf(MediaProcessor(context), self, width, height)) return;
  const CaptureRectangle rect = RectangleOf(args[1].GetVar());
  // A frame that is no string counts as 0 bytes and so fails the next test, unless the frame size
  // itself is empty.
  const size_t length = frame.IsString() ? static_cast<size_t>(frame.GetLen()) : 0;
  // CutSubFrame answers false both for a short frame and for a bad rectangle. Testing the length
  // here first lets each have its own error.
  if (length < FrameBytes(width, height)) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  std::string cut;
  if (!CutSubFrame(reinterpret_cast<const uint8_t*>(frame.GetData()), length, width, height, rect, cut)) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "CaptureRect");
    return;
  }
  // The text keeps the rows bottom first, so a script can hand it to GetSubFrameDiff as the
  // reference.
  SetText(result, cut.data(), static_cast<int32_t>(cut.size()));
}

void GetSubFrameDiff(VarRegister& result, VarRegister* args, int count, void* context) {
  Variable& self = Designated(Self(args, count));
  Variable& frame = Designated(args[0]);
  Variable& reference = Designated(args[2]);
  int32_t width = 0, height = 0;
  if (!FrameSizeOf(MediaProcessor(context), self, width, height)) return;
  const CaptureRectangle rect = RectangleOf(args[1].GetVar());
  const size_t length = frame.IsString() ? static_cast<size_t>(frame.GetLen()) : 0;
  const size_t referenceLength = reference.IsString() ? static_cast<size_t>(reference.GetLen()) : 0;
  // The rectangle is tested before the comparison so that a -1 from SubFrameDifference can only
  // mean a frame or reference that is too short.
  if (!RectangleWithin(rect, width, height)) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "CaptureRect");
    return;
  }
  const int32_t diff = SubFrameDifference(reinterpret_cast<const uint8_t*>(frame.GetData()), length, width, height,
                                          rect, reinterpret_cast<const uint8_t*>(reference.GetData()),
                                          referenceLength);
  if (diff < 0) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  SetInt(result, diff);
}

// ---- VfwCapWnd

#define CAPTURE_WINDOW(name)                                                 \
  HWND name = OpenWindowOf(Self(args, count), context, __LINE__, __FILE__); \
  if (!name) return

// Makes the capture window and joins it to the script object. The order matters: attach, register
// the link, replace the procedure, set the callbacks and the capture file, and run the script's
// Init last, when the other methods can already work on the window.
void Open(VarRegister&, VarRegister* args, int count, void* context) {
  Processor* processor = MediaProcessor(context);
  ZelkAss* partner = ZkJoinedPartnerAt(Self(args, count), __LINE__, __FILE__);
  CWnd* wnd = dynamic_cast<CWnd*>(partner);
  if (!partner) return;
  if (!wnd) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, nullptr);
    return;
  }
  // A second Open on an object that already has a window does nothing and reports nothing.
  if (wnd->m_hWnd) return;
  Variable& self = Designated(Self(args, count));
  HWND parent = 0;
  Variable& parentField = self("ParentWnd");
  ZObject* parentObject = parentField.GetZObject();
  // ParentWnd may hold the object itself or lead to it through a reference, so both are tried.
  // When neither gives an object with a window, the capture window is made without a parent.
  if (!parentObject) parentObject = Designated(parentField).GetZObject();
  if (ZObject* z = parentObject) {
    if (CWnd* owner = dynamic_cast<CWnd*>(ZkPartnerOfObject(z))) parent = owner->m_hWnd;
  }
  HWND window = capCreateCaptureWindowA("", 0x42B00000, 0, 0, 100, 100, parent, 0);
  if (!window || !wnd->Attach(window)) {
    // A window that could not be attached has no object to own it, so it is destroyed here.
    if (window) DestroyWindow(window);
    if (processor) {
      VarRegister answer;
      processor->RunFunction(answer, "Zelk->SetError(ERR_CANT_OPEN_WINDOW);", nullptr, 0);
      answer.GetVar().Clear();
    }
    return;
  }
  SendMessageA(window, WM_CAP_SET_USER_DATA, 0, reinterpret_cast<LPARAM>(partner));
  // The link is entered before the procedure is replaced and the callbacks are set, so each of
  // them finds the processor from its first call on.
  WindowLink& link = Links()[window];
  link.processor = processor;
  // SetWindowLongPtrA returns the procedure it replaces, which CaptureWindowProc calls for each
  // message.
  gClassProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CaptureWindowProc)));
  if (parent) {
    gParentProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
    // The window's own WM_CREATE was sent while it was being made, before it was attached. The
    // parent's procedure is therefore called with one now, and its lParam is 0, so there is no
    // creation data to read.
    if (gParentProc) CallWindowProcA(gParentProc, window, WM_CREATE, 0, 0);
  }
  if (CDialog* dialog = dynamic_cast<CDialog*>(wnd)) dialog->OnInitDialog();
  // The dialog's initialisation may have destroyed the window. CaptureWindowProc has then erased
  // the entry that link refers to, so link must not be touched after that.
  if (!IsWindow(window)) return;
  SendMessageA(window, WM_CAP_SET_CALLBACK_CAPCONTROL, 0, reinterpret_cast<LPARAM>(CaptureControl));
  SendMessageA(window, WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, reinterpret_cast<LPARAM>(VideoStream));
  SendMessageA(window, WM_CAP_SET_CALLBACK_YIELD, 0, reinterpret_cast<LPARAM>(YieldToProcessor));
  SendMessageA(window, WM_CAP_SET_CALLBACK_ERRORA, 0, reinterpret_cast<LPARAM>(CaptureError));
  link.folder = MakeCaptureFolder();
  // Without a private folder no file name is set, and the window keeps the one it has.
  if (!link.folder.empty()) {
    const std::string file = link.folder + "/" + kCaptureFileName;
    SendMessageA(window, WM_CAP_FILE_SET_CAPTURE_FILEA, 0, reinterpret_cast<LPARAM>(file.c_str()));
  }
  CAPTUREPARMS setup = {};
  // The present settings are read first so that the fields not set below keep their values.
  SendMessageA(window, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
  // With a limit of 100 percent, dropped frames do not count as a capture error.
  setup.wPercentDropForError = 100;
  setup.fCaptureAudio = FALSE;
  // Neither a key nor a mouse button may break off a capture. It ends through the count, the
  // IsCapture flag or an error.
  setup.vKeyAbort = 0;
  setup.fAbortLeftMouse = FALSE;
  setup.fAbortRightMouse = FALSE;
  SendMessageA(window, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
  RunCallback(processor, self, "Init");
}

// Connects the driver numbers 0 to 15 in turn and hands each one's name to the visitor. When the
// visitor answers true the walk stops with that driver still connected, which is how ConnectDevice
// connects. Every other driver is disconnected before the next number is tried.
void ForEachDriver(HWND window, const std::function<bool(UINT, const std::string&)>& visit) {
  // Trying a number that has no driver is an error to the capture window. The error callback is
  // taken out during the walk so that such tries raise no warnings, and is put back at the end.
  SendMessageA(window, WM_CAP_SET_CALLBACK_ERRORA, 0, 0);
  for (UINT number = 0; number < 16; ++number) {
    if (!SendMessageA(window, WM_CAP_DRIVER_CONNECT, number, 0)) continue;
    char name[256] = "";
    SendMessageA(window, WM_CAP_DRIVER_GET_NAMEA, sizeof name, reinterpret_cast<LPARAM>(name));
    if (visit(number, name)) break;
    SendMessageA(window, WM_CAP_DRIVER_DISCONNECT, 0, 0);
  }
  SendMessageA(window, WM_CAP_SET_CALLBACK_ERRORA, 0, reinterpret_cast<LPARAM>(CaptureError));
}

void GetDeviceNames(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  // The visitor answers false each time, so all numbers are tried and none of the drivers
  // connected on the way stays connected.
  ForEachDriver(window, [&list](UINT, const std::string& name) {
    Variable item;
    item = name.c_str();
    list.vMoveAppend(item);
    return false;
  });
}

void ConnectDevice(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  const std::string wanted = TextOf(args[0].GetVar());
  bool found = false;
  // The assignment both records the match and stops the walk. Letter case is ignored, so "usb
  // camera" finds "USB Camera", and of several drivers with one name the first is taken.
  ForEachDriver(window, [&](UINT, const std::string& name) { return found = Lower(name) == Lower(wanted); });
  if (!found) {
    ZMM_ERROR_TEXT(ZMM_CANT_OPEN_DRIVER, wanted.c_str());
    return;
  }
  // The CapWnd method runs after the driver is connected, so a failed search leaves the script's
  // side as it was. SetFrameSize, SetScrollPos, SetPreviewRate and SetStreamRate keep the same
  // order.
  BaseCall(result, "ConnectDevice", args, count, context);
}

void DisconnectDevice(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  // The answer is not looked at: the CapWnd method runs whether or not a driver was connected.
  SendMessageA(window, WM_CAP_DRIVER_DISCONNECT, 0, 0);
  BaseCall(result, "DisconnectDevice", args, count, context);
}

// The structure starts as zeros, so when the window fills in nothing every capability reads as
// absent.
CAPDRIVERCAPS CapsOf(HWND window) {
  CAPDRIVERCAPS caps = {};
  SendMessageA(window, WM_CAP_DRIVER_GET_CAPS, sizeof caps, reinterpret_cast<LPARAM>(&caps));
  return caps;
}

void HasVideoSourceDialog(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  SetBoolean(result, CapsOf(window).fHasDlgVideoSource != 0);
}

void HasVideoFormatDialog(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  SetBoolean(result, CapsOf(window).fHasDlgVideoFormat != 0);
}

void OpenVideoSourceDialog(VarRegister&, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  SendMessageA(window, WM_CAP_DLG_VIDEOSOURCE, 0, 0);
}

void OpenVideoFormatDialog(VarRegister&, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  SendMessageA(window, WM_CAP_DLG_VIDEOFORMAT, 0, 0);
}

void GetFrameSize(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  // FrameSizeOf reaches the size by this method name, so what is answered here is the size the
  // conversions measure a frame against. When the window gives no format the answer is [0, 0].
  const BITMAPINFOHEADER format = VideoFormat(window);
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (LONG value : {format.biWidth, format.biHeight}) {
    Variable item;
    item = static_cast<int>(value);
    list.vMoveAppend(item);
  }
}

void SetFrameSize(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  BITMAPINFOHEADER format = VideoFormat(window);
  const LONG width = args[0].GetVar().GetLongNumb(), height = args[1].GetVar().GetLongNumb();
  // An unchanged size ends here without an error, and neither the driver nor the CapWnd method is
  // called.
  if (width == format.biWidth && height == format.biHeight) return;
  format.biWidth = width;
  format.biHeight = height;
  // The rows are counted without padding: 640 x 480 at 24 bits gives 480 * 3 * 640 = 921600 bytes.
  format.biSizeImage = static_cast<DWORD>(height * (format.biBitCount / 8) * width);
  if (!SendMessageA(window, WM_CAP_SET_VIDEOFORMAT, sizeof format, reinterpret_cast<LPARAM>(&format))) {
    ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
    return;
  }
  BaseCall(result, "SetFrameSize", args, count, context);
}

void SetScrollPos(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  POINT at = {args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb()};
  if (!SendMessageA(window, WM_CAP_SET_SCROLL, 0, reinterpret_cast<LPARAM>(&at))) {
    ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
    return;
  }
  BaseCall(result, "SetScrollPos", args, count, context);
}

void SetDisplayMode(VarRegister& result, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  CAPTURE_WINDOW(window);
  // Here the CapWnd method runs first, so that an error it raises stops the change before the
  // window is touched.
  BaseCall(result, "SetDisplayMode", args, count, context);
  if (mark.Failed()) return;
  CAPSTATUS status = {};
  SendMessageA(window, WM_CAP_GET_STATUS, sizeof status, reinterpret_cast<LPARAM>(&status));
  Variable& self = Designated(Self(args, count));
  // The mode is not changed during a capture. It is kept in DelayedDisplayMode, and CaptureStream
  // calls SetDisplayMode with it once the capture is over.
  if (status.fCapturingNow) {
    self("DelayedDisplayMode") = Designated(args[0]);
    return;
  }
  const std::string mode = TextOf(args[0].GetVar());
  const bool overlay = CapsOf(window).fHasOverlay != 0;
  // Stays false for a mode that is none of the three below, which is then reported like a refused
  // message.
  bool ok = false;
  if (mode == "preview") {
    ok = SendMessageA(window, WM_CAP_SET_PREVIEW, TRUE, 0) != 0;
  } else if (mode == "overlay") {
    // A driver without overlay fails here without the message being sent.
    ok = overlay && SendMessageA(window, WM_CAP_SET_OVERLAY, TRUE, 0) != 0;
  } else if (mode == "freeze") {
    ok = SendMessageA(window, WM_CAP_SET_PREVIEW, FALSE, 0) != 0;
    // Freezing turns off both ways of display, but the overlay message goes only to a driver that
    // has one, since its refusal would otherwise fail the whole call.
    if (ok && overlay) ok = SendMessageA(window, WM_CAP_SET_OVERLAY, FALSE, 0) != 0;
  }
  if (!ok) ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
}

void SetPreviewRate(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  // Only the low 16 bits are kept, so a rate of 70000 is sent as 4464.
  const WPARAM rate = static_cast<WPARAM>(args[0].GetVar().GetLongNumb()) & 0xFFFF;
  if (!SendMessageA(window, WM_CAP_SET_PREVIEWRATE, rate, 0)) {
    ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
    return;
  }
  BaseCall(result, "SetPreviewRate", args, count, context);
}

void EnablePreviewFrame(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  BaseCall(result, "EnablePreviewFrame", args, count, context);
  // SetFrameCallback reads IsPreviewFrame from the object, so it runs after the CapWnd method.
  // That method is script code and may close the window, hence the test.
  if (IsWindow(window)) SetFrameCallback(window, Designated(Self(args, count)));
}

void SetStreamRate(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  CAPTUREPARMS setup = {};
  // Reading the settings first keeps those that Open made, such as the switched-off keys, when the
  // structure is written back.
  SendMessageA(window, WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup));
  Variable& ms = Designated(args[0]);
  // Milliseconds become microseconds, with the fraction of a float or double kept until after the
  // product: 33.5 gives 33500, where a whole number would have given 33000.
  const double micro = (ms.GetType() == ZV_DOUBLE ? ms.GetDouble()
                        : ms.GetType() == ZV_FLOAT ? ms.GetFloat()
                                                   : static_cast<double>(ms.GetLongNumb())) * 1000.0;
  // Converting a double outside the range of DWORD is undefined, so the value is held between 0
  // and the largest DWORD first.
  setup.dwRequestMicroSecPerFrame = micro <= 0 ? 0 : micro >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(micro);
  if (!SendMessageA(window, WM_CAP_SET_SEQUENCE_SETUP, sizeof setup, reinterpret_cast<LPARAM>(&setup))) {
    ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
    return;
  }
  BaseCall(result, "SetStreamRate", args, count, context);
}

// The current frame and its bytes per pixel: grabbed in memory for the
// forms the conversion takes, else through a bitmap file read by MBmp.
bool GrabStill(HWND window, Processor* processor, Variable& self, std::string& frame, int32_t& bytesPerPixel) {
  const ErrorMark mark;
  const BITMAPINFOHEADER format = VideoFormat(window);
  if (InMemoryForm(format)) {
    // The order counts: the copier must be in place and the string made before the grab, since the
    // callback fills SingleFrame while the message is being handled.
    SendMessageA(window, WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(SingleFrameCopier));
    // The string is sized for 3 bytes per pixel at either depth. At 320 x 240 it has 230400 bytes,
    // of which a 16-bit frame fills 153600 and the rest stay zero.
    MakeString(self("SingleFrame"), FrameBytes(format.biWidth, format.biHeight));
    SendMessageA(window, WM_CAP_GRAB_FRAME_NOSTOP, 0, 0);
    frame = TextOf(self("SingleFrame"));
    // The frame has been copied out, so the object need not keep the large string.
    self("SingleFrame") = "";
    SetFrameCallback(window, self);
    bytesPerPixel = format.biBitCount / 8;
    return true;
  }
  char file[MAX_PATH] = "";
  SendMessageA(window, WM_CAP_FILE_GET_CAPTURE_FILEA, sizeof file, reinterpret_cast<LPARAM>(file));
  std::string name = file;
  // With fewer than 3 characters the start position of the replacement would wrap round below
  // zero.
  if (name.size() < 3) {
    ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
    return false;
  }
  // The last three letters are exchanged, so capture.avi becomes capture.bmp in the same folder, a
  // name that RemoveCaptureFolder also deletes.
  name.replace(name.size() - 3, 3, "bmp");
  if (!SendMessageA(window, WM_CAP_FILE_SAVEDIBA, 0, reinterpret_cast<LPARAM>(name.c_str())) || !processor) {
    ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
    return false;
  }
  VarRegister arg, answer;
  arg.GetVar() = name.c_str();
  // The script class reads the saved bitmap and returns its bits as a string, which the caller
  // then takes as 3 bytes per pixel.
  processor->RunFunction(answer, "param fileName;\n\rnew bmp = instance MBmp(fileName);\n\rreturn bmp->GetDIBits();",
                         &arg, 1);
  frame = TextOf(answer.GetVar());
  answer.GetVar().Clear();
  arg.GetVar().Clear();
  bytesPerPixel = 3;
  // An error raised by the script leaves an unusable frame, so the mark decides and not the length
  // of the text.
  return !mark.Failed();
}

// Grabs one frame and writes its capture rectangle into the caller's string in the form given by
// Format. The string is filled in place and never resized, so its length sets how much is written.
void CaptureFrame(VarRegister&, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  Processor* processor = MediaProcessor(context);
  Variable& self = Designated(Self(args, count));
  std::string frame;
  int32_t bytesPerPixel = 0;
  if (!GrabStill(window, processor, self, frame, bytesPerPixel)) return;
  Variable& out = Designated(args[0]);
  if (!out.IsString() || !out.GetData()) return;
  uint8_t* to = reinterpret_cast<uint8_t*>(out.GetData());
  const size_t length = static_cast<size_t>(out.GetLen());
  const uint8_t* from = reinterpret_cast<const uint8_t*>(frame.data());
  switch (IntField(self, "Format")) {
    case 0:
    case 1: {
      // Three bytes for each byte of the string, so the string must have at least one byte per
      // pixel of the rectangle. A rectangle of 100 x 50 takes 15000 converted bytes, and a string
      // under 5000 bytes is reported as too small.
      std::vector<uint8_t> pixels(3 * length);
      if (!ConvertInto(processor, self, from, frame.size(), bytesPerPixel, pixels.data(), pixels.size())) return;
      // A 16-bit sample takes two bytes: `out` holds half as many words as
      // it holds bytes.
      if (IntField(self, "Format") == 0) BlueBytes(pixels.data(), pixels.size(), to, length);
      else BlueWords(pixels.data(), pixels.size(), to, length / 2);
      break;
    }
    case 2:
      // The answer needs no test, since nothing follows and ConvertInto has made its own reports.
      ConvertInto(processor, self, from, frame.size(), bytesPerPixel, to, length);
      break;
    default:
      break;
  }
}

// The frames of the capture file delivered at positions spread over its
// length; false when the file, its stream or a frame cannot be had, or the
// last delivery failed.
bool ReadBack(HWND window, Processor* processor, Variable& self) {
  char file[MAX_PATH] = "";
  SendMessageA(window, WM_CAP_FILE_GET_CAPTURE_FILEA, sizeof file, reinterpret_cast<LPARAM>(file));
  // Paired with AVIFileExit at the end. No path returns in between, so what was opened is released
  // on failure too.
  AVIFileInit();
  PAVIFILE avi = nullptr;
  PAVISTREAM stream = nullptr;
  PGETFRAME frames = nullptr;
  // The stream is asked for only when the file has opened, and the pointers that were never filled
  // stay null for the release below.
  bool ok = AVIFileOpenA(&avi, file, OF_READ, nullptr) == 0 && AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0) == 0;
  if (ok) frames = AVIStreamGetFrameOpen(stream, nullptr);
  ok = ok && frames;
  const LONG length = ok ? AVIStreamLength(stream) : 0;
  const int32_t wanted = IntField(self, "StreamNum");
  // The first and the last frame are both taken. A file of 100 frames with 4 wanted gives a step
  // of 99 / 3 = 33 and the positions 0, 33, 66 and 99. A single wanted frame is the first one,
  // which also avoids a division by zero.
  const double step = wanted > 1 ? static_cast<double>(length - 1) / (wanted - 1) : 0.0;
  double position = 0.0;
  for (int32_t i = 0; ok && i < wanted; ++i, position += step) {
    // The position is cut to a whole frame number, so when more frames are wanted than the file
    // has, some are delivered more than once.
    auto* header = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, static_cast<LONG>(position)));
    // A height that is not positive is refused, because the copy below counts the rows upwards
    // from 0 and sizes its buffer by the height.
    if (!header || header->biWidth <= 0 || header->biHeight <= 0 || (header->biBitCount != 16 && header->biBitCount != 24)) {
      ok = false;
      break;
    }
    // The decompressed rows are padded to 4 bytes; the delivery takes them
    // packed.
    const size_t row = static_cast<size_t>(header->biWidth) * (header->biBitCount / 8);
    // Rounds up to a multiple of 4: a row of 5 pixels at 24 bits has 15 bytes and takes 16 in the
    // file's frame.
    const size_t padded = (row + 3) & ~static_cast<size_t>(3);
    // The rows are taken to begin directly after the header, whose own biSize field gives its
    // length.
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize;
    std::vector<uint8_t> packed(row * static_cast<size_t>(header->biHeight));
    for (LONG y = 0; y < header->biHeight; ++y) memcpy(&packed[y * row], bits + y * padded, row);
    // A failed delivery ends the loop through the condition on ok. The script gets i as the frame
    // number, counted from 0, and not the position in the file.
    ok = DeliverFrame(processor, self, packed.data(), packed.size(), header->biBitCount, i);
  }
  // Released in the reverse order of opening: the frame reader uses the stream, and the stream
  // belongs to the file.
  if (frames) AVIStreamGetFrameClose(frames);
  if (stream) AVIStreamRelease(stream);
  if (avi) AVIFileRelease(avi);
  AVIFileExit();
  return ok;
}

// Runs a whole capture. The int argument is passed on to the CapWnd method and not read here,
// while the callbacks go by the object's StreamNum, StreamCount and IsCapture. Formats that
// ConvertInto cannot take are recorded to the file and delivered by ReadBack afterwards.
void CaptureStream(VarRegister& result, VarRegister* args, int count, void* context) {
  CAPTURE_WINDOW(window);
  Processor* processor = MediaProcessor(context);
  BaseCall(result, "CaptureStream", args, count, context);
  Variable& self = Designated(Self(args, count));
  const BITMAPINFOHEADER format = VideoFormat(window);
  const bool toFile = !InMemoryForm(format);
  // Set before the capture starts, since VideoStream reads it for each frame to decide whether to
  // deliver at once.
  SetFlagField(self, "IsCaptureToFile", toFile);
  // Emptied so that a mode left over from an earlier capture is not applied after this one.
  self("DelayedDisplayMode").Clear();
  // The conversion buffer of Format 0 and 1 serves the frames read back
  // from the file as well as those converted in memory.
  MakeString(self("StreamFrame"), FrameBytes(format.biWidth, format.biHeight));
  bool started;
  if (toFile) {
    // What follows counts on this message returning when the capture is over. The callbacks run
    // inside it.
    started = SendMessageA(window, WM_CAP_SEQUENCE, 0, 0) != 0;
  } else {
    SendMessageA(window, WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(SingleFrameCopier));
    started = SendMessageA(window, WM_CAP_SEQUENCE_NOFILE, 0, 0) != 0;
    // Script code ran during the capture and may have closed the window, so the frame callback is
    // put back only while the window exists.
    if (IsWindow(window)) SetFrameCallback(window, self);
  }
  // After a failed start neither OnCaptureEnd nor the reading of the file takes place.
  if (!started) {
    ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
    return;
  }
  Variable& delayed = Designated(self("DelayedDisplayMode"));
  // The field is a string only when SetDisplayMode was called while the capture ran. The value
  // goes into a register of its own, because that call may write the field again.
  if (delayed.IsString()) {
    VarRegister mode;
    mode.GetVar() = delayed;
    RunCallback(processor, self, "SetDisplayMode", &mode, 1);
    mode.GetVar().Clear();
  }
  // Cleared before OnCaptureEnd, so that the script already finds the capture ended when it is
  // told.
  SetFlagField(self, "IsCapture", false);
  RunCallback(processor, self, "OnCaptureEnd");
  // For a capture to file the frames are delivered after OnCaptureEnd, whereas a capture in memory
  // has delivered them all before it. A script must not free its buffers in OnCaptureEnd if it
  // wants the frames of a compressed format.
  if (toFile && !ReadBack(window, processor, self)) ZMM_ERROR(ZMM_VIDEO_REG_ERROR);
}

// No message goes to the window here. A running capture ends when a callback next asks CaptureOver
// and finds IsCapture false or the count reached.
void StopCapture(VarRegister& result, VarRegister* args, int count, void* context) {
  BaseCall(result, "StopCapture", args, count, context);
}

// Each signature names the class, the method and the parameter types for its function, which reads
// args in that order. A changed parameter list must therefore be changed in both places.
const CFuncDef kRecords[] = {
    {GetSubFrame, "CapWnd::GetSubFrame(refer object String, refer object RECT)"},
    {GetSubFrameDiff, "CapWnd::GetSubFrameDiff(refer object String, refer object RECT, refer object String)"},
    {Open, "VfwCapWnd::Open(void)"},
    {GetDeviceNames, "VfwCapWnd::GetDeviceNames(void)"},
    {ConnectDevice, "VfwCapWnd::ConnectDevice(object String)"},
    {DisconnectDevice, "VfwCapWnd::DisconnectDevice(void)"},
    {HasVideoSourceDialog, "VfwCapWnd::HasVideoSourceDialog(void)"},
    {OpenVideoSourceDialog, "VfwCapWnd::OpenVideoSourceDialog(void)"},
    {HasVideoFormatDialog, "VfwCapWnd::HasVideoFormatDialog(void)"},
    {OpenVideoFormatDialog, "VfwCapWnd::OpenVideoFormatDialog(void)"},
    {GetFrameSize, "VfwCapWnd::GetFrameSize(void)"},
    {SetFrameSize, "VfwCapWnd::SetFrameSize(number, number)"},
    {SetScrollPos, "VfwCapWnd::SetScrollPos(number, number)"},
    {SetDisplayMode, "VfwCapWnd::SetDisplayMode(object String)"},
    {SetPreviewRate, "VfwCapWnd::SetPreviewRate(number)"},
    {EnablePreviewFrame, "VfwCapWnd::EnablePreviewFrame(boolean)"},
    {SetStreamRate, "VfwCapWnd::SetStreamRate(number)"},
    {CaptureFrame, "VfwCapWnd::CaptureFrame(refer object String)"},
    {CaptureStream, "VfwCapWnd::CaptureStream(int)"},
    {StopCapture, "VfwCapWnd::StopCapture(void)"},
};

}  // namespace

// The group points into the static table, and its count comes from the table's size, so a new
// record needs no other change here.
ZkBindingGroup CaptureWindowBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
