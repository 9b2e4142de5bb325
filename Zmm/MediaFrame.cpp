/*
 * Gives the extension's handlers their shared plumbing: error reports, the join between script
 * objects and native objects, and the look-up of a window. Local error codes become run-time codes
 * by adding the base the run time keeps for this module's handle; without a base, a report goes to
 * the debugger output instead. JoinMediaObject attaches a native object when a script object is
 * constructed, and DestroyMediaObject later detaches and deletes it, so ownership passes through
 * these two.
 */
#include "MediaFrame.h"

#include <stdio.h>

#include "Owner.h"
#include "ZelkExtension.h"
#include "platform/afxwin.h"

namespace {

HMODULE ModuleHandle = 0;

const ZkErrorRecord kErrors[] = {
    {ZMM_CANT_OPEN_DRIVER, "Can't open driver", "CANT_OPEN_DRIVER"},
    {ZMM_CANT_CLOSE_DRIVER, "Can't close driver", "CANT_CLOSE_DRIVER"},
    {ZMM_VIDEO_REG_ERROR, "Video registration error", "VIDEO_REG_ERROR"},
    {ZMM_SMALL_BUFFER, "Small buffer to input/output image", "SMALL_BUFFER"},
    {ZMM_MCI_ERROR, "MCI error", "MCI_ERROR"},
    {ZMM_NO_JOYSTICK, "No joystick", "NO_JOYSTICK"},
    {ZMM_AUDIO_REG_ERROR, "Audio registration error", "AUDIO_REG_ERROR"},
    {ZMM_MUST_BE_PCM, "Audio format must be PCM", "MUST_BE_PCM"},
    {ZMM_AUDIO_CONTROL_UNSUPPORTED, "This audio control is unsupported by device", "AUDIO_CONTROL_UNSUPPORTED"},
    {ZMM_AUDIO_WRONG_COMPRESS_FORMAT, "This is not Zelk Audio Compression format", "AUDIO_WRONG_COMPRESS_FORMAT"},
    {ZMM_AVIWRITEFILESTREAM_ERROR, "AVIWriteFileStream error", "AVIWRITEFILESTREAM_ERROR"},
    // The reader reports under a code of its own, which needs its record.
    {ZMM_AVIREADFILESTREAM_ERROR, "AVIReadFileStream error", "AVIREADFILESTREAM_ERROR"},
    {0, nullptr, nullptr},
};

}  // namespace

HMODULE MediaModule() {
  // A handle of 0 is not kept as an answer: the look-up is repeated on later calls until the
  // module is found.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("mediakit");
  return ModuleHandle;
}

const ZkErrorRecord* MediaErrorTable() { return kErrors; }

void MediaError(int32_t code, int32_t line, const char* file, const char* text) {
  // With a base of 1000, for instance, ZMM_MCI_ERROR (4) would be reported as 1004. The sum
  // matches a record only while the codes here agree with those in kErrors.
  const uint16_t base = ZkErrorBase(MediaModule());
  if (!base) {
    char out[512];
    // The optional text is not part of this fallback line, and snprintf cuts a long file name to
    // the buffer.
    snprintf(out, sizeof out, "Zelk Multimedia Error: %d, at line %d in file %s\r\n", static_cast<int>(code),
             static_cast<int>(line), file ? file : "");
    OutputDebugStringA(out);
    return;
  }
  ZelkError(base + code, line, file, text);
}

void MediaErrorShort(int32_t code, const char* text) {
  const uint16_t base = ZkErrorBase(MediaModule());
  if (!base) {
    char out[64];
    snprintf(out, sizeof out, "Zelk Multimedia Error: %d\r\n", static_cast<int>(code));
    OutputDebugStringA(out);
    return;
  }
  ZelkError(base + code, text);
}

void MediaWarning(int32_t code, const char* text) {
  const uint16_t base = ZkErrorBase(MediaModule());
  if (!base) {
    char out[64];
    snprintf(out, sizeof out, "Zelk Multimedia Warning: %d\r\n", static_cast<int>(code));
    OutputDebugStringA(out);
    return;
  }
  ZelkWarning(base + code, text);
}

// The cast back from void* is valid only for a pointer that was stored as an Engine*. An engine
// that is no Processor gives null, which callers must test.
Processor* MediaProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

// Takes ownership of the native object in every case. After false it is already deleted or was
// null, so the caller must not touch it again.
bool JoinMediaObject(VarRegister& self, ZelkAss* native, void* context) {
  if (!native) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  Variable& value = self.GetVar();
  ZObject* object = ZkObjectOf(value);
  if (!object) {
    delete native;
    ZelkError(ERR_NON_OBJECT);
    return false;
  }
  // Constructing the same script object twice replaces its partner. The old join is broken before
  // the delete, so the script object is not left joined to freed memory.
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  native->Join(&value, context);
  return true;
}

HWND OpenWindowOf(VarRegister& window, void* context, int32_t line, const char* file) {
  ZelkAss* partner = ZkJoinedPartnerAt(window, line, file);
  if (!partner) return 0;
  // The window objects of the GUI extension are class-library windows; any
  // other partner counts as a window never opened.
  CWnd* wnd = dynamic_cast<CWnd*>(partner);
  if (wnd && wnd->m_hWnd) return wnd->m_hWnd;
  // Without a processor the caller still gets 0, but no script error is raised.
  if (Processor* processor = MediaProcessor(context)) {
    VarRegister answer;
    processor->RunFunction(answer, "Zelk->SetError(ERR_WINDOW_MUST_BE_OPENED);", nullptr, 0);
    answer.GetVar().Clear();
  }
  return 0;
}

void DestroyMediaObject(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ZObject* object = ZkObjectOf(Self(args, count).GetVar());
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  ZelkAss* native = ZkPartnerOfObject(object);
  if (!native) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, nullptr);
    return;
  }
  // The delete runs the class's virtual destructor, so this one handler serves classes that hold
  // quite different resources.
  native->BreakJoint();
  delete native;
}

