// The scene's one light (GL_LIGHT0), its fog and its render switches.
//
// Light colours, spot angle, two-side flag and fog values are only stored;
// they reach OpenGL when the light is sent (SetLightPosition, opening with
// lighting on), when lighting is switched on, and when the fog is applied
// (EnableFog with true, opening with fog on). The switches are stored in
// every state and act on OpenGL only while the scene is open.
//
// Blending uses the blend function alone: the colour logic operation is
// kept off, since where it is on it replaces blending and the picture
// would show the logic operation's result instead of the blended one. A
// light at the origin has no direction toward the origin; it points along
// OpenGL's default spot direction (0, 0, -1) instead of sending 0/0.
#include <math.h>

#include <new>

#include "GlApi.h"
#include "Render3dFrame.h"
#include "Scene3DBindings.h"

namespace {

// ---- light colours

using LightSlot = std::unique_ptr<LightColor> LightRecord::*;

// A slot stays null until its colour is first set, and SendLight skips null slots. If the
// allocation fails, the colour is not stored.
void StoreLightColor(SceneContext& scene, LightSlot slot, GLenum param, const GlColor& color) {
  std::unique_ptr<LightColor>& held = scene.light.*slot;
  // The parameter name is given to the record when it is created and not on later calls, so a slot
  // must come with the same param each time.
  if (!held) held.reset(new (std::nothrow) LightColor(param, 1.0f, 1.0f, 1.0f, 1.0f));
  if (held) held->SetComponents(color);
}

// Slot and parameter are template arguments because a binding record holds a plain function, with
// no room for extra data. One body thus serves the three light colours, with alpha fixed at 1.
template <LightSlot Slot, GLenum Param>
void SetLightRgb(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count))
    StoreLightColor(*scene, Slot, Param, GlColor(FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]), 1.0f));
}

// If ColorArgument yields no colour, the stored one stays as it is.
template <LightSlot Slot, GLenum Param>
void SetLightColor(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  if (GlColor* color = ColorArgument(args[0])) StoreLightColor(*scene, Slot, Param, *color);
}

// Reads the scene's record, not OpenGL, so it also works while the scene is closed. A colour not
// set yet answers a default GlColor and leaves the slot null.
template <LightSlot Slot>
void GetLightColor(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  const LightColor* held = (scene->light.*Slot).get();
  Variable& target = ResultTarget(result);
  target.Clear();
  MakeOglColor(context, target, held ? static_cast<const GlColor&>(*held) : GlColor());
}

constexpr LightSlot kAmbient = &LightRecord::ambient;
constexpr LightSlot kDiffuse = &LightRecord::diffuse;
constexpr LightSlot kSpecular = &LightRecord::specular;

// The fourth component 1 makes this a light at a point; 0 would mean a direction at infinite
// distance. SendLight then also passes on the colours and the spot angle stored before, so those
// setters should come first.
void Scene3DSetLightPosition(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  for (int i = 0; i < 3; ++i) scene->light.position[i] = FloatArg(args[i]);
  scene->light.position[3] = 1.0f;
  scene->SendLight();
}

// OpenGL takes 0 to 90 degrees as the half angle of the cone, or 180 for light in all directions.
// The value is passed on as given, with the next SendLight.
void Scene3DSetSpot(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) scene->light.spotCutoff = FloatArg(args[0]);
}

// This flag goes out in LightingOn, not in SendLight, so on an open scene a change takes effect
// with EnableLight(true), not with SetLightPosition.
void Scene3DEnableTwoSide(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) scene->light.twoSide = BoolArg(args[0]);
}

void Scene3DGetLightPosition(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  Variable& target = ResultTarget(result);
  target.Clear();
  MakePoint3(context, target, scene->light.position);
}

void Scene3DGetSpot(VarRegister& result, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) SetFloatResult(result, scene->light.spotCutoff);
}

void Scene3DIsTwoSide(VarRegister& result, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) SetBoolResult(result, scene->light.twoSide);
}

// ---- fog

void Scene3DSetFogDensity(VarRegister&, VarRegister* args, int count, void*) {
  // Density matters in the GL_EXP2 mode; linear fog is computed from the start and end distances
  // instead.
  if (SceneContext* scene = SceneOf(args, count)) scene->fog.density = FloatArg(args[0]);
}

void Scene3DGetFogDensity(VarRegister& result, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) SetFloatResult(result, scene->fog.density);
}

// Linear fog keeps (end - z) / (end - start) of the object's colour: with start 1 and end 101, a
// point at distance 51 keeps half.
void Scene3DSetFogLinearMode(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) scene->fog.mode = GL_LINEAR;
}

// GL_EXP2 keeps e to the power -(density * z)^2 of the object's colour: density 0.01 at distance
// 100 gives e^-1, about 0.37.
void Scene3DSetFogExpMode(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) scene->fog.mode = GL_EXP2;
}

void Scene3DSetFogColorRgb(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count))
    scene->fog.Set(FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]), 1.0f);
}

void Scene3DSetFogColor(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  if (GlColor* color = ColorArgument(args[0])) scene->fog.SetComponents(*color);
}

// ---- switches

void Scene3DEnableLight(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  scene->lighting = BoolArg(args[0]);
  if (!scene->IsOpen()) return;
  const GlApi& gl = Gl();
  if (scene->lighting) {
    // Highlights are computed from the real eye position rather than a fixed view direction.
    // LightingOn does not set this, so both of its callers do.
    gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    scene->LightingOn();
  } else {
    gl.glDisable(GL_LIGHTING);
    // With lighting off, the material's ambient and diffuse colours follow glColor. LightingOn
    // switches this off again.
    gl.glEnable(GL_COLOR_MATERIAL);
    gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  }
}

// ApplyFog sends the complete fog state, so calling this again with true is how changed fog values
// reach an open scene whose fog is already on.
void Scene3DEnableFog(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  scene->fogOn = BoolArg(args[0]);
  if (!scene->IsOpen()) return;
  if (scene->fogOn)
    scene->ApplyFog();
  else
    Gl().glDisable(GL_FOG);
}

void Scene3DEnableBlend(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  scene->blend = BoolArg(args[0]);
  if (scene->IsOpen()) scene->ApplyBlend();
}

// GL_SMOOTH blends the vertex colours across a face; GL_FLAT gives the whole face one vertex's
// colour.
void Scene3DEnableSmooth(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  scene->smooth = BoolArg(args[0]);
  if (scene->IsOpen()) Gl().glShadeModel(scene->smooth ? GL_SMOOTH : GL_FLAT);
}

// The switches that are only stored here.
template <int32_t SceneContext::*Flag>
void EnableStored(VarRegister&, VarRegister* args, int count, void*) {
  // Nothing is sent to OpenGL from here, even while the scene is open.
  if (SceneContext* scene = SceneOf(args, count)) scene->*Flag = BoolArg(args[0]);
}

template <int32_t SceneContext::*Flag>
void ReadFlag(VarRegister& result, VarRegister* args, int count, void*) {
  if (SceneContext* scene = SceneOf(args, count)) SetBoolResult(result, scene->*Flag);
}

// The width is not kept in the scene: a call on a closed scene has no effect, and a newly opened
// context starts again at OpenGL's default width of 1.
void Scene3DSetLineWidth(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (scene && scene->IsOpen()) Gl().glLineWidth(FloatArg(args[0]));
}

// The slot and the GL parameter in a setter's template arguments must name the same colour, since
// the parameter decides what the stored colour is sent as. The getter needs just the slot.
const CFuncDef kRecords[] = {
    // light
    {SetLightRgb<kAmbient, GL_AMBIENT>, "Scene3D::SetAmbientLightColor(number, number, number)"},
    {SetLightColor<kAmbient, GL_AMBIENT>, "Scene3D::SetAmbientLightColor(refer object OglColor)"},
    {SetLightRgb<kDiffuse, GL_DIFFUSE>, "Scene3D::SetDiffuseLightColor(number, number, number)"},
    {SetLightColor<kDiffuse, GL_DIFFUSE>, "Scene3D::SetDiffuseLightColor(refer object OglColor)"},
    {SetLightRgb<kSpecular, GL_SPECULAR>, "Scene3D::SetSpecularLightColor(number, number, number)"},
    {SetLightColor<kSpecular, GL_SPECULAR>, "Scene3D::SetSpecularLightColor(refer object OglColor)"},
    {Scene3DSetLightPosition, "Scene3D::SetLightPosition(number, number, number)"},
    {Scene3DSetSpot, "Scene3D::SetSpot(number)"},
    {Scene3DEnableTwoSide, "Scene3D::EnableTwoSide(boolean)"},
    {Scene3DGetLightPosition, "Scene3D::GetLightPosition(void)"},
    {GetLightColor<kAmbient>, "Scene3D::GetAmbientLightColor(void)"},
    {GetLightColor<kDiffuse>, "Scene3D::GetDiffuseLightColor(void)"},
    {GetLightColor<kSpecular>, "Scene3D::GetSpecularLightColor(void)"},
    {Scene3DGetSpot, "Scene3D::GetSpot(void)"},
    {Scene3DIsTwoSide, "Scene3D::IsTwoSide(void)"},
    // fog
    {Scene3DSetFogDensity, "Scene3D::SetFogDensity(number)"},
    {Scene3DGetFogDensity, "Scene3D::GetFogDensity(void)"},
    {Scene3DSetFogLinearMode, "Scene3D::SetFogLinearMode(void)"},
    {Scene3DSetFogExpMode, "Scene3D::SetFogExpMode(void)"},
    {Scene3DSetFogColorRgb, "Scene3D::SetFogColor(number, number, number)"},
    {Scene3DSetFogColor, "Scene3D::SetFogColor(refer object OglColor)"},
    // switches
    {Scene3DEnableLight, "Scene3D::EnableLight(boolean)"},
    {Scene3DEnableFog, "Scene3D::EnableFog(boolean)"},
    {Scene3DEnableBlend, "Scene3D::EnableBlend(boolean)"},
    {Scene3DEnableSmooth, "Scene3D::EnableSmooth(boolean)"},
    {EnableStored<&SceneContext::smoothLine>, "Scene3D::EnableSmoothLine(boolean)"},
    {EnableStored<&SceneContext::smoothPoint>, "Scene3D::EnableSmoothPoint(boolean)"},
    {EnableStored<&SceneContext::wired>, "Scene3D::EnableWired(boolean)"},
    {EnableStored<&SceneContext::outlinePatch>, "Scene3D::SetOutlinePatch(boolean)"},
    // readers
    {ReadFlag<&SceneContext::lighting>, "Scene3D::IsLight(void)"},
    {ReadFlag<&SceneContext::fogOn>, "Scene3D::IsFog(void)"},
    {ReadFlag<&SceneContext::blend>, "Scene3D::IsBlend(void)"},
    {ReadFlag<&SceneContext::smooth>, "Scene3D::IsSmooth(void)"},
    {ReadFlag<&SceneContext::smoothLine>, "Scene3D::IsSmoothLine(void)"},
    {ReadFlag<&SceneContext::smoothPoint>, "Scene3D::IsSmoothPoint(void)"},
    {ReadFlag<&SceneContext::wired>, "Scene3D::IsWired(void)"},
    {ReadFlag<&SceneContext::outlinePatch>, "Scene3D::GetOutlinePatch(void)"},
    // line width
    {Scene3DSetLineWidth, "Scene3D::SetLineWidth(number)"},
};

}  // namespace

// Expects the scene's context to be current; it makes no test of its own. Colour tracking is
// switched off so that glColor calls no longer overwrite the material's colours.
void SceneContext::LightingOn() const {
  const GlApi& gl = Gl();
  gl.glEnable(GL_LIGHTING);
  gl.glEnable(GL_LIGHT0);
  gl.glDisable(GL_COLOR_MATERIAL);
  gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, light.twoSide);
}

// Null colours are skipped, so OpenGL keeps the value it already has for them.
void SceneContext::SendLight() const {
  const GlApi& gl = Gl();
  if (light.ambient) light.ambient->Send();
  if (light.specular) light.specular->Send();
  if (light.diffuse) light.diffuse->Send();
  // OpenGL transforms a light's position and spot direction by the modelview matrix current at the
  // call. With the identity loaded they are taken as eye coordinates, whatever transform the
  // script has built. The matrix is restored at the end, but the matrix mode stays GL_MODELVIEW.
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glPushMatrix();
  gl.glLoadIdentity();
  gl.glLightfv(GL_LIGHT0, GL_POSITION, light.position);
  gl.glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, light.spotCutoff);
  const float x = light.position[0], y = light.position[1], z = light.position[2];
  // The squares are summed in double because they can exceed the float range: 1e20 squared is
  // 1e40, while a float ends near 3.4e38.
  const float length = static_cast<float>(sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                                               static_cast<double>(z) * z));
  // OpenGL reads three values for the spot direction, so the fourth has no effect.
  GLfloat direction[4] = {0.0f, 0.0f, -1.0f, 1.0f};
  if (length != 0.0f) {
    // The negated position divided by its length is the unit vector to the origin: a light at (0,
    // 3, 4) has length 5 and points along (0, -0.6, -0.8).
    direction[0] = -x / length;
    direction[1] = -y / length;
    direction[2] = -z / length;
  }
  gl.glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
  gl.glPopMatrix();
}

// Tests for an open scene itself, unlike ApplyBlend, whose callers must make sure of it.
void SceneContext::ApplyFog() const {
  if (!IsOpen()) return;
  const GlApi& gl = Gl();
  GLfloat colour[4];
  fog.ToArray(colour);
  gl.glEnable(GL_FOG);
  gl.glFogi(GL_FOG_MODE, static_cast<GLint>(fog.mode));
  gl.glFogf(GL_FOG_DENSITY, fog.density);
  gl.glFogfv(GL_FOG_COLOR, colour);
  // The last two clipping values serve as the range of linear fog. They are read at this moment,
  // so a later change of them needs another ApplyFog to reach the fog.
  gl.glFogf(GL_FOG_START, clipping[4]);
  gl.glFogf(GL_FOG_END, clipping[5]);
}

// With blending on, a source alpha of 0.25 gives a quarter of the new colour plus three quarters
// of the colour already there, so the result depends on the drawing order.
void SceneContext::ApplyBlend() const {
  const GlApi& gl = Gl();
  gl.glDisable(GL_COLOR_LOGIC_OP);
  if (blend) {
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    gl.glDisable(GL_BLEND);
  }
}

// The group points at the static table itself, which lives as long as the module, so nothing has
// to be freed.
ZkBindingGroup Scene3DLightBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
