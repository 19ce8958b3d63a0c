// A small arena of our own for the world-drawing tests: a camera, the ground, one unit of
// every body model in two ranks, generals holding hand models, arrows and the three effects.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Visual.h"

namespace arena {

inline const glm::vec4 kAllied{0.35f, 0.55f, 1.0f, 1.0f};
inline const glm::vec4 kEnemy{1.0f, 0.35f, 0.3f, 1.0f};

// Built on the first call and shared from then on; callers get a reference to the one list. Build
// lays out its ranks from the size, so a model added here gets its place in both.
inline const std::vector<std::string>& BodyModels() {
  static const std::vector<std::string> models = {
      "general",       "turtle", "crab", "slime", "skeleton", "bat",
      "dragon",   "wolf", "demon",   "archer", "monster:melee", "monster:ranged"};
  return models;
}

// The view direction is lookAt minus at, so the two points must differ.
inline Camera& AddCamera(World& w, glm::vec3 at, glm::vec3 lookAt) {
  Node& n = w.CreateRoot("Main Camera");
  n.position = at;
  n.rotation = Transform::LookRotation(lookAt - at);
  return n.Add<Camera>();
}

inline Visual& AddVisual(Node& n, const std::string& model, glm::vec4 tint = glm::vec4(1), float size = 1) {
  Visual& v = n.Add<Visual>();
  v.model = model;
  v.tint = tint;
  v.size = size;
  return v;
}

// The node takes its name from the model, so units of the same model share a name and a lookup by
// name cannot tell them apart. The pose is fixed by motion and motionTime.
inline Node& AddUnit(World& w, const std::string& model, glm::vec3 at, glm::vec4 tint, const std::string& motion = "idle",
                     float motionTime = 0, float yawDegrees = 0) {
  Node& n = w.CreateRoot(model);
  n.position = at;
  n.rotation = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  Visual& v = AddVisual(n, model, tint);
  v.motion = motion;
  v.motionTime = motionTime;
  return n;
}

// A general with the main-hand and off-hand models of a weapon look.
inline Node& AddGeneral(World& w, glm::vec3 at, glm::vec4 tint, const std::string& mainHand, const std::string& offHand,
                        const std::string& motion, float t, float yaw = 0) {
  Node& g = AddUnit(w, "general", at, tint, motion, t, yaw);
  // Both hand models hang below the unit's own node, so they move and turn with it.
  Node& hand = g.AddChild("Hand");
  AddVisual(hand.AddChild("Main"), "hand:" + mainHand);
  AddVisual(hand.AddChild("Off"), "hand:" + offHand);
  return g;
}

// The whole show, seen from behind the allied ranks.
inline void Build(World& w) {
  AddCamera(w, {0, 7.5f, -11}, {0, 0.6f, 1.5f});
  Node& ground = w.CreateRoot("Ground");
  AddVisual(ground, "ground", glm::vec4(1), 13);
  const auto& models = BodyModels();
  // Front rank: allies facing the enemy (+z); back rank: enemies facing them.
  for (std::size_t i = 0; i < models.size(); ++i) {
    // Twelve models at steps of 1.6 run from -8.8 to 8.8, centred on x = 0. Another model count
    // would need a new start or step to stay centred.
    float x = -8.8f + 1.6f * static_cast<float>(i);
    const char* motions[] = {"idle", "run", "attack", "victory"};
    // Shifting the motion index by one for the enemy gives the two units of a column different
    // motions. The allied times also grow with i, from 0.3 to 0.85, to vary the poses.
    AddUnit(w, models[i], {x, 0, -1.5f}, kAllied, motions[i % 4], 0.3f + 0.05f * static_cast<float>(i), 180);
    AddUnit(w, models[i], {x, 0, 2.5f}, kEnemy, motions[(i + 1) % 4], 0.25f, 0);
  }
  // Main hand first, off hand second. The loop below runs to a fixed 6, so it must change along
  // with this table.
  const char* weapons[][2] = {{"剑", "木盾"}, {"枪", "终极盾"}, {"箭", "弓箭"}, {"斧", "木盾"}, {"刀", "终极盾"}, {"树枝", "木盾"}};
  for (int i = 0; i < 6; ++i)
    AddGeneral(w, {-6.0f + 2.4f * static_cast<float>(i), 0, -5.0f}, kAllied, weapons[i][0], weapons[i][1],
               i % 2 ? "attack" : "run", 0.3f, 20.0f - 8.0f * static_cast<float>(i));
  AddUnit(w, "general", {-9, 0, -4.5f}, kAllied, "death", 0.5f);
  AddUnit(w, "monster:melee", {9, 0, -4.5f}, kEnemy, "death", 2.0f);
  AddUnit(w, "general", {8, 0, -7}, kAllied, "skill", 0.3f);
  // Arrows rise neither in height nor in pitch; they spread over x from -3 to 3 and z from 0.5 to
  // 1.7.
  for (int i = 0; i < 5; ++i) {
    Node& a = w.CreateRoot("Arrow");
    a.position = {-3.0f + 1.5f * static_cast<float>(i), 1.4f, 0.5f + 0.3f * static_cast<float>(i)};
    a.rotation = Transform::LookRotation({0.2f, -0.1f, 1});
    AddVisual(a, "arrow");
  }
  // Only the first entry spells out std::pair; the others take the type deduced from it, so its
  // number must stay a float.
  for (auto [name, x] : {std::pair{"effect:旋风斩", 4.0f}, {"effect:横扫千军", -3.5f}, {"effect:命疗术", 1.0f}}) {
    Node& e = w.CreateRoot(name);
    e.position = {x, 0, 6.0f};
    AddVisual(e, name);
  }
}

}  // namespace arena
