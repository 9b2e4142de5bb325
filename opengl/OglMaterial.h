// The native material: the partner of an OglMaterial script object, and
// what the vector primitives apply per group and per coloured vertex.
//
// A material has a front and a back face, each with four material colours
// (ambient, diffuse, specular, emission; a colour record that also knows
// its glMaterialfv parameter and face) and a shininess. The record owns
// its eight colours; a copy owns copies of the source's.
#pragma once

#include <memory>

#include "SceneContext.h"

class MaterialColor : public GlColor {
 public:
  MaterialColor(GLenum parameter, GLenum whichFace, const GlColor& color)
      : GlColor(color), param(parameter), face(whichFace) {}
  // glMaterialfv(face, param, components).
  void Apply() const;

  GLenum param;  // GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR or GL_EMISSION
  GLenum face;   // GL_FRONT or GL_BACK
};

// Which of a face's four colours.
enum class MaterialPart { Ambient = 0, Diffuse = 1, Specular = 2, Emission = 3 };

class MaterialRecord : public ZelkAss {
 public:
  // The material from a colour: ambient 0.4 x, diffuse 0.9 x the colour,
  // white specular, black emission, all with its alpha; shininess 60
  // front, 120 back.
  explicit MaterialRecord(const GlColor& color = GlColor(0.7f, 0.7f, 0.7f, 1.0f));
  // Ambient, diffuse, specular and emission given, the same for both faces.
  MaterialRecord(const GlColor& ambient, const GlColor& diffuse, const GlColor& specular, const GlColor& emission);
  MaterialRecord(const MaterialRecord& other);
  MaterialRecord& operator=(const MaterialRecord&) = delete;
  ~MaterialRecord() override = default;

  // The colour of a face (front true) and part; null when absent.
  MaterialColor* ColorOf(bool front, MaterialPart part) const;
  // Sets that colour's components (made again when absent).
  void SetColor(bool front, MaterialPart part, const GlColor& color);

  // The eight colours in the order front ambient, diffuse, specular,
  // emission, back ambient ... emission, then both shininess values.
  void Apply() const;

  // [0..3] front ambient, diffuse, specular, emission; [4..7] the back's.
  std::unique_ptr<MaterialColor> colors[8];
  float frontShininess = 60.0f;
  float backShininess = 120.0f;
};
