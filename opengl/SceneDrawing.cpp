/*
 * Sets the polygon mode from the wired switch and reads positions out of script records by member
 * id.
 */
#include "SceneDrawing.h"

#include "Token.h"
#include "VectorReaders.h"
#include "ZelkError.h"

namespace render3d {

void ApplyPolygonMode(const SceneContext& scene) {
  Gl().glPolygonMode(GL_FRONT_AND_BACK, scene.wired ? GL_LINE : GL_FILL);
}

void ReadPosition(Variable& record, float out[3]) {
  // The ids are looked up once, on the first call.
  static const uint16_t ids[3] = {Token::GetNameID("x"), Token::GetNameID("y"), Token::GetNameID("z")};
  Variable& value = FollowedValue(record);
  for (int k = 0; k < 3; ++k) out[k] = value(ids[k]).GetFloatNumb();
}

}  // namespace render3d
