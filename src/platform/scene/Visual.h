// What the world pass draws at a node: a generated model, drawn at the node's world
// position and rotation, scaled by `size` (and the node's own scale), in the tint's colour.
//
// `model` names one of the renderer's model recipes (the game's list of them and the names
// it gives them are the renderer's and the content file's, not this layer's). Kinds of
// name the renderer knows:
//   "<name>"                  a unit, a prop, "arrow" (points along the node's forward,
//                             centred on the node) or "ground" (a square from -size to +size)
//   "effect:<name>"           plays over one second from its creation and fades out; at
//                             size 1 it spans a circle of radius 1
//   "hand:<name>"             a held model: put it on a node anywhere under the unit's node;
//                             it is drawn in the unit model's fist and follows its arm, so its
//                             own node's position does not matter (its rotation and scale do)
// An unknown name draws a plain marker box, so a typo shows instead of vanishing.
//
// Motion: when the node (or the nearest node above it) has an Animator, the drawing reads
// its current state and the time in it; otherwise `motion` and `motionTime` below, which
// the game may set itself. A state is read by the words in its name, in any case: "run"
// (or walk, move, 跑), "attack" (攻击: "Attack2" too), "skill" or a skill's name, "death"
// (die, 死亡), "victory" (win, 胜利), "attack2" or "shoot" (a bow shot); anything else
// is idle. The time drives the motion:
// an attack swings through about 0.7 s and lands its blow at about 0.3 s.
#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "platform/core/Component.h"

class Visual : public Component {
  LEGIONS_COMPONENT(Visual)
 public:
  std::string model;
  glm::vec4 tint{1.0f};  // multiplies the model's own colours; alpha below 1 fades it
  float size = 1.0f;
  bool visible = true;

  // Used when there is no Animator to read.
  std::string motion = "idle";
  float motionTime = 0.0f;  // seconds in `motion`

  // The world time when it was created: effects play by their age.
  double bornAt = 0.0;

  void Reflect(Fields& f) override {
    f("model", model)("size", size)("visible", visible)("motion", motion)("motionTime", motionTime);
  }

  ~Visual() override;
  void OnCreate() override;
  void OnDestroy() override;

 private:
  bool registered_ = false;
};

class World;
// Every created, not destroyed Visual of the world (shown or not), in creation order.
template <class F>
void ForEachVisual(const World& world, F&& fn);

#include "platform/scene/Registry.h"
#include "platform/core/Node.h"

template <class F>
void ForEachVisual(const World& world, F&& fn) {
  for (Visual* v : Registry<Visual>::All(world))
    if (v->Alive()) fn(*v);
}
