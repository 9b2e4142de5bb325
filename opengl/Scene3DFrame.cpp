// The Scene3D object and its rendering context: construction and
// destruction, opening on a canvas's device context (a window's or a
// bitmap's), rebinding to another canvas, releasing and closing, and the
// operations on the whole frame (clear, flush, swap, clear colour,
// version).
//
// A scene opened on a canvas records the device and rendering contexts
// that were current before, and makes them current again when it lets go
// of its canvas or closes. If the new context cannot be made current, it
// is deleted again: the scene is then bound but not open, as after a
// failed creation, rather than open without its initial state.
#include <new>

#include "GlApi.h"
#include "Render3dFrame.h"
#include "Scene3DBindings.h"

namespace {

// The descriptor every Open, OpenBitmap and BindCanvas asks for, with the
// given flags.
PIXELFORMATDESCRIPTOR Descriptor(uint32_t flags) {
  // The empty braces zero the whole structure, so fields not set below, such as the alpha, stencil
  // and accumulation bits, ask for nothing.
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = flags;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// The flags are 0x4, 0x20 and 0x400 here. The accelerator and double-buffer bits depend on the
// scene and are added by WindowFlags.
const uint32_t kWindowFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_SWAP_COPY;  // 0x424
const uint32_t kBitmapFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL | PFD_SWAP_COPY;  // 0x438

// Exactly one of the two generic bits is set. With the accelerator off and double buffering on,
// the result is 0x424 | 0x40 | 0x1 = 0x465.
uint32_t WindowFlags(const SceneContext& scene) {
  uint32_t flags = kWindowFlags | (scene.accelerator ? PFD_GENERIC_ACCELERATED : PFD_GENERIC_FORMAT);
  if (scene.doubleBuffer) flags |= PFD_DOUBLEBUFFER;
  return flags;
}

// Asks the canvas (the first argument) for its device context and client
// rectangle through its script methods, with the handler's result
// register as their result. 0 when the canvas has no device context
// (OGL_NO_DC reported) or cannot be asked.
HDC ReadCanvas(VarRegister& result, VarRegister& canvasArg, SceneContext& scene, void* context) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return 0;
  Variable& canvas = canvasArg.GetVar();
  processor->RunMethod(result, "GetID", nullptr, 0, canvas);
  // The value is narrowed to uint32_t first, so a handle with its top bit set is not sign-extended
  // where HDC is wider than 32 bits.
  const HDC dc = static_cast<HDC>(static_cast<uint32_t>(ResultTarget(result).GetLongNumb()));
  if (!dc) {
    Render3dError(OGL_NO_DC);
    return 0;
  }
  // This call reuses the result register, so the device context must be read out before it. A
  // canvas without one returned above and leaves the stored client rectangle as it was.
  processor->RunMethod(result, "GetClientRect", nullptr, 0, canvas);
  Variable& rect = ResultTarget(result);
  scene.client.left = rect("left").GetLongNumb();
  scene.client.top = rect("top").GetLongNumb();
  scene.client.right = rect("right").GetLongNumb();
  scene.client.bottom = rect("bottom").GetLongNumb();
  return dc;
}

// Opens a new rendering context on dc. An open scene is closed first, which makes its previous
// contexts current again; those are then recorded, not the context that has just been deleted.
void OpenOn(SceneContext& scene, HDC dc, uint32_t flags) {
  if (scene.IsOpen()) scene.CloseContext();
  scene.previousDeviceContext = wglGetCurrentDC();
  scene.previousRenderingContext = wglGetCurrentContext();
  scene.deviceContext = dc;
  // The flags are kept because BindCanvas must ask for the same pixel format later.
  scene.pixelFormatFlags = flags;
  const PIXELFORMATDESCRIPTOR pfd = Descriptor(flags);
  // The pixel format must be set before wglCreateContext, since a rendering context takes the
  // format its device context has at that moment.
  SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
  scene.renderingContext = wglCreateContext(dc);
  if (!scene.renderingContext) {
    Render3dSystemError(OGL_WRONG_DC);
    return;
  }
  if (!wglMakeCurrent(dc, scene.renderingContext)) {
    // wglDeleteContext may change the thread's last error, so the code from wglMakeCurrent is
    // saved and put back before the error is reported.
    const DWORD error = GetLastError();
    wglDeleteContext(scene.renderingContext);
    scene.renderingContext = 0;
    SetLastError(error);
    Render3dSystemError(OGL_CANTBIND_DC);
    return;
  }
  // OpenGL calls act on the current context, so the stored settings can be sent only after
  // wglMakeCurrent has succeeded.
  scene.SetupInitialState();
}

// ---- handlers

void Scene3DCreate(VarRegister&, VarRegister* args, int count, void* context) {
  // With nothrow, a failed allocation reaches JoinPartner as null instead of leaving the handler
  // as an exception.
  JoinPartner(Self(args, count), new (std::nothrow) SceneContext, context);
}

void Scene3DDestroy(VarRegister&, VarRegister* args, int count, void*) { DestroyPartner(Self(args, count)); }

// The canvas is asked before anything is closed, so a canvas without a device context leaves an
// already open scene with its rendering context.
void Scene3DOpen(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  if (HDC dc = ReadCanvas(result, args[0], *scene, context)) OpenOn(*scene, dc, WindowFlags(*scene));
}

// Uses the fixed bitmap flags, so the scene's accelerator and double-buffer settings play no part
// in the pixel format.
void Scene3DOpenBitmap(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  if (HDC dc = ReadCanvas(result, args[0], *scene, context)) OpenOn(*scene, dc, kBitmapFlags);
}

// Moves the existing rendering context to another canvas instead of creating one, so the scene
// must have been opened before.
void Scene3DBindCanvas(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  HDC dc = ReadCanvas(result, args[0], *scene, context);
  if (!dc) return;
  if (!scene->IsOpen()) {
    Render3dError(OGL_NO_DC);
    return;
  }
  scene->previousDeviceContext = wglGetCurrentDC();
  scene->previousRenderingContext = wglGetCurrentContext();
  scene->deviceContext = dc;
  // WGL lets a context become current only on a device context with a matching pixel format, hence
  // the descriptor with the flags OpenOn stored.
  const PIXELFORMATDESCRIPTOR pfd = Descriptor(scene->pixelFormatFlags);
  SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
  // Unlike in OpenOn, a failure here does not delete the rendering context.
  if (!wglMakeCurrent(dc, scene->renderingContext)) {
    Render3dSystemError(OGL_CANTBIND_DC);
    return;
  }
  // The context brings its OpenGL state along, so lights, fog and the rest are not sent again.
  // Viewport and projection are, after ReadCanvas has stored the new client rectangle.
  scene->ApplyViewport();
  scene->ApplyProjection();
}

// Lets go of the canvas but keeps the rendering context and the pixel format flags, which is what
// BindCanvas needs to attach the scene again.
void Scene3DFreeCanvas(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  wglMakeCurrent(scene->previousDeviceContext, scene->previousRenderingContext);
  scene->deviceContext = 0;
  scene->previousDeviceContext = 0;
  scene->previousRenderingContext = 0;
}

void Scene3DClose(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) scene->CloseContext();
}

void Scene3DIsOpen(VarRegister& result, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) SetBoolResult(result, scene->IsOpen());
}

void Scene3DIsBind(VarRegister& result, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) SetBoolResult(result, scene->IsBound());
}

// The setting enters the pixel format at the next Open, through WindowFlags, while the SwapBuffers
// handler reads it at once.
void Scene3DEnableDoubleBuff(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) scene->doubleBuffer = BoolArg(args[0]);
}

void Scene3DGetDoubleBuff(VarRegister& result, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) SetBoolResult(result, scene->doubleBuffer);
}

void Scene3DUseAccelerator(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) scene->accelerator = BoolArg(args[0]);
}

// Both tests are needed: after FreeCanvas a scene is open but not bound, and after a failed
// creation it is bound but not open.
void Scene3DClear(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsBound() || !scene->IsOpen()) return;
  const GlColor& c = scene->clearColor;
  Gl().glClearColor(c.r, c.g, c.b, c.a);
  Gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// glFlush merely starts the pending commands; glFinish returns when they are complete, so the
// picture is finished when the script continues.
void Scene3DFlush(VarRegister&, VarRegister* args, int count, void*) {
  if (!SceneOf(args, count)) return;
  Gl().glFlush();
  Gl().glFinish();
}

// The swap works on the device context, and with double buffering off there is no back buffer to
// show, so the call does nothing.
void Scene3DSwapBuffers(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (scene && scene->IsBound() && scene->doubleBuffer) SwapBuffers(scene->deviceContext);
}

// Stores the colour in any state and sends it if the scene is open; otherwise SetupInitialState
// sends it at the next opening.
void SetClear(SceneContext& scene, const GlColor& color) {
  scene.clearColor.SetComponents(color);
  if (scene.IsOpen()) Gl().glClearColor(color.r, color.g, color.b, color.a);
}

void Scene3DSetClearColorRgb(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (scene) SetClear(*scene, GlColor(FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]), 1.0f));
}

void Scene3DSetClearColor(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  if (GlColor* color = ColorArgument(args[0])) SetClear(*scene, *color);
}

// Answers a vector of four items in the order of kNames. A name for which glGetString gives null
// still appends an item, so the renderer stays at index 1 and the extensions at index 3.
void Scene3DGetVersion(VarRegister& result, VarRegister* args, int count, void*) {
  if (!SceneOf(args, count)) return;
  static const GLenum kNames[4] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS};
  Variable& target = ResultTarget(result);
  target.Clear();
  target.Init(ZV_VECTOR, 0);
  for (GLenum name : kNames) {
    const GLubyte* text = Gl().glGetString(name);
    Variable item;
    item = text ? reinterpret_cast<const char*>(text) : "";
    target.vAppend(item);
  }
}

// The two SetClearColor forms need a handler each because their arguments are read differently. A
// record added or removed here also changes the counts kept in Scene3DBindings.h.
const CFuncDef kRecords[] = {
    {Scene3DCreate, "Scene3D::Scene3D(void)"},
    {Scene3DDestroy, "Scene3D::~Scene3D(void)"},
    {Scene3DOpen, "Scene3D::Open(refer object Canvas)"},
    {Scene3DOpenBitmap, "Scene3D::OpenBitmap(refer object Canvas)"},
    {Scene3DBindCanvas, "Scene3D::BindCanvas(refer object Canvas)"},
    {Scene3DFreeCanvas, "Scene3D::FreeCanvas(void)"},
    {Scene3DClose, "Scene3D::Close(void)"},
    {Scene3DIsOpen, "Scene3D::IsOpen(void)"},
    {Scene3DIsBind, "Scene3D::IsBind(void)"},
    {Scene3DEnableDoubleBuff, "Scene3D::EnableDoubleBuff(boolean)"},
    {Scene3DGetDoubleBuff, "Scene3D::GetDoubleBuff(void)"},
    {Scene3DUseAccelerator, "Scene3D::UseAccelerator(boolean)"},
    {Scene3DClear, "Scene3D::Clear(void)"},
    {Scene3DFlush, "Scene3D::Flush(void)"},
    {Scene3DSwapBuffers, "Scene3D::SwapBuffers(void)"},
    {Scene3DSetClearColorRgb, "Scene3D::SetClearColor(number, number, number)"},
    {Scene3DSetClearColor, "Scene3D::SetClearColor(refer object OglColor)"},
    {Scene3DGetVersion, "Scene3D::GetVersion(void)"},
};

}  // namespace

// The previous contexts become current before the deletion, so the deleted context is no longer in
// use on this thread. The handles are zeroed even if the scene was not open, which also unbinds a
// scene whose creation failed.
void SceneContext::CloseContext() {
  if (IsOpen()) {
    wglMakeCurrent(previousDeviceContext, previousRenderingContext);
    wglDeleteContext(renderingContext);
  }
  renderingContext = 0;
  deviceContext = 0;
  previousDeviceContext = 0;
  previousRenderingContext = 0;
}

// A new context starts with OpenGL's defaults, so the settings stored in the scene while it was
// closed are sent here. The context must already be current.
void SceneContext::SetupInitialState() const {
  const GlApi& gl = Gl();
  ApplyViewport();
  ApplyViewer();
  gl.glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
  gl.glFrontFace(GL_CCW);
  gl.glDisable(GL_CULL_FACE);
  gl.glDepthFunc(GL_LEQUAL);
  gl.glEnable(GL_DEPTH_TEST);
  // Normals are brought back to unit length after the modelview transform; without this, scaling
  // an object would change its brightness.
  gl.glEnable(GL_NORMALIZE);
  gl.glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
  gl.glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
  if (lighting) {
    gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    LightingOn();
    SendLight();
  }
  if (fogOn) ApplyFog();
  ApplyProjection();
  gl.glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
  // The depth buffer alone is cleared, so the colours already on the canvas remain until the
  // script calls Clear.
  gl.glClear(GL_DEPTH_BUFFER_BIT);
  ApplyBlend();
}

ZkBindingGroup Scene3DFrameBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
