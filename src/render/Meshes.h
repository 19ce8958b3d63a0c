// The world's models, generated in code: low-poly boxes, prisms and cones with flat
// normals and vertex colours, all in one vertex array so the world pass binds it once.
//
// A model is made of up to kMaxBones rigid parts ("bones"); each vertex names its bone and
// the drawing moves each bone by the unit's pose (see Poses.h). Model space: feet on y = 0,
// facing +z, x to the right, about 1.8 units tall for a person.
//
// Colours: a vertex's alpha is how much the instance tint paints it (1 for the armour and
// cloth that show the side, 0 for skin, wood and steel).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

constexpr int kMaxBones = 8;

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 color;  // rgb, a = tint weight
  float bone;
};

// How a model moves; each rig gives its bones their meaning (Poses.cpp).
enum class Rig : std::uint8_t {
  Static,     // one part: hands, arrows, the ground
  Humanoid,   // 1 torso, 2 head, 3 right arm, 4 left arm, 5 right leg, 6 left leg, 7 cape/wings
  Quadruped,  // 1 body, 2 head, 3..6 legs (front right, front left, back right, back left), 7 tail
  Crab,       // 1 body, 2 eyes, 3 right claw, 4 left claw, 5 right legs, 6 left legs
  Blob,       // 1 body, 2 eyes
  Flyer,      // 1 body, 2 head, 3 right wing, 4 left wing, 5 feet
  Effect,     // 1 part that spins / rises and fades with the effect's age
};

enum class Hand : std::uint8_t { None, Main, Off };

struct Model {
  std::string name;
  int first = 0;  // first vertex in MeshLibrary::Vertices()
  int count = 0;  // vertices
  Rig rig = Rig::Static;
  int bones = 1;
  std::array<glm::vec3, kMaxBones> pivots{};  // where each bone turns, in model space
  glm::vec3 rightHand{0.0f}, leftHand{0.0f};   // the grip points, in model space at rest
  float shadowRadius = 0.0f;                   // 0: casts no shadow blob
  bool transparent = false;                    // drawn after the solid models, blended, no depth write
  Hand hand = Hand::None;                      // hand models: which hand holds it
  int effect = 0;                              // Effect rig: 0 whirlwind, 1 sweep, 2 heal
  bool archer = false;                         // its attack is a bow shot
};

class MeshLibrary {
 public:
  MeshLibrary();

  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  const std::vector<Model>& Models() const { return models_; }
  const Model& Get(int id) const { return models_[static_cast<std::size_t>(id)]; }

  // The model a Visual's name draws, by its exact name (the content names every model it
  // uses); an unknown name gives the marker model.
  int Find(std::string_view name) const;
  // Whether a recipe of that name exists (the start refuses content naming one that does not).
  bool Has(std::string_view name) const;
  int Marker() const { return marker_; }
  int Shadow() const { return shadow_; }

 private:
  int Id(std::string_view exact) const;

  std::vector<MeshVertex> vertices_;
  std::vector<Model> models_;
  std::unordered_map<std::string, int> exact_;
  int marker_ = 0;
  int shadow_ = 0;

  friend class ModelMaker;
};
