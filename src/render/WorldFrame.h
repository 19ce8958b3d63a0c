// The CPU side of the world pass: from the live Visuals and the main camera to instance
// lists grouped by model, ready to upload. No OpenGL here, so tests and benchmarks run it
// headless.
//
// Each instance is a run of RGBA float texels: the tint first, then three rows (an affine
// 3x4 matrix) per bone of its model, model space to world space with the pose applied.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "render/Meshes.h"

class World;
class Node;
class Visual;

enum class MotionKind { Idle, Run, Attack, Shoot, Skill, Death, Victory };

// A state name of an animator (or of Visual::motion) as a kind of motion, by its words:
// "run"/"walk"/"move"/"跑", "attack"/"攻击", "skill" and the skills' names, "death"/"die"/"死",
// "victory"/"win"/"胜利", "attack2"/"shoot"/"射" (a bow shot); anything else is idle. Case
// does not matter.
MotionKind MotionKindOf(const std::string& state);

// The bones of a model in the given motion, in model space (bone 0 moves the whole body).
void PoseBones(const Model& model, MotionKind kind, float seconds, glm::mat4 (&bones)[kMaxBones]);
// An effect's own motion by its age in seconds; also gives how visible it still is (0..1).
glm::mat4 EffectPose(const Model& model, float age, float& visibility);

struct WorldBatch {
  int model = 0;
  int firstTexel = 0;
  int stride = 0;  // texels per instance: 1 + 3 x bones
  int instances = 0;
  bool blended = false;
};

struct WorldFrame {
  bool hasCamera = false;
  glm::mat4 viewProjection{1.0f};
  glm::vec3 cameraPosition{0.0f};
  std::vector<glm::vec4> texels;
  std::vector<WorldBatch> batches;  // the solid ones first, then the blended ones
  int instances = 0;
};

// What the frame leaves out to save drawing (the low graphics preset).
struct WorldDetail {
  bool shadows = true;
  bool handModels = true;
};

class WorldFrameBuilder {
 public:
  explicit WorldFrameBuilder(const MeshLibrary& library);

  // Reuses `out`'s storage: after the first frames, building allocates nothing.
  void Build(const World& world, float aspect, WorldFrame& out, const WorldDetail& detail = {});

 private:
  struct Motion {
    MotionKind kind = MotionKind::Idle;
    float seconds = 0.0f;
  };
  Motion MotionOf(const Visual& v) const;
  // The nearest Visual above a hand model whose model has a body to hold it.
  const Visual* Holder(const Node& hand) const;
  void Emit(int model, bool blended, const glm::vec4& tint, const glm::mat4& world, const glm::mat4* bones);
  void AddBody(const Visual& v, const Model& m, int id, bool shadow);
  void AddHand(const Visual& v, const Model& m, int id);
  void AddEffect(const Visual& v, const Model& m, int id, double now);

  const MeshLibrary& lib_;
  // Per model, solid and blended: the texels of this frame.
  std::vector<std::vector<glm::vec4>> solid_, blended_;
  mutable std::unordered_map<std::string, MotionKind> kinds_;
};
