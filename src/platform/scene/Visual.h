// What the world pass draws at a node: a generated model, drawn at the node's world
// position and rotation, scaled by `size` (and the node's own scale), in the tint's colour.
//
// Models (the renderer makes each from a few boxes, wedges and cones):
//   "general"                 a mounted-looking officer with a plume
//   "legion:<name or kind>"   a soldier; the kind word in the name picks the silhouette
//                             ("步" foot, "骑" rider, "弓" archer, "枪" pikeman, "盾" shield
//                             bearer, "法"/"术" caster); other names fall back to foot
//   "monster:melee", "monster:ranged"
//   "arrow"                   points along the node's forward
//   "effect:<skill name>"     the three skill effects (whirlwind ring, arrow rain, heal)
//   "hand:<model name>"       one of the nine hand models (twig, sword, sabre, axe, spear,
//                             arrow, wooden shield, ultimate shield, bow), on a unit's hand node
//   "ground"                  the arena floor with its edges; `size` is its half width
// An unknown name draws a plain marker box, so a typo shows instead of vanishing.
//
// Motion: when the node (or the nearest node above it) has an Animator, the drawing reads
// its current state and the time in it; otherwise `motion` and `motionTime` below, which
// the game may set itself. States: "idle", "run", "attack", "skill", "death", "victory".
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
  for (Visual* v : Registry<Visual>::All())
    if (&v->node().world() == &world && v->Alive()) fn(*v);
}
