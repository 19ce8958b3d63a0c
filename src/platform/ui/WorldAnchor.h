// Keeps a widget over a point of the world: health bars over their unit, floating numbers
// over the damage anchor. The widget node (with a Rect) sits in the unit's subtree, so it
// follows its own node's world position; each layout its Rect is placed with its pivot at
// Camera::Main(world)->WorldToScreen(node world position + offset), moved by the Rect's
// `position` in reference units (its `anchor` is not used). A widget seen from behind, or
// wholly off the screen, or in a world without a camera, is laid out empty: it and its
// subtree draw nothing and take no pointer until the point comes back into view.
//
// These widgets belong to the arena: they are drawn under the screen's own widgets (a panel
// over the battle covers the health bars), the farther ones first, and the pointer reaches
// them only where no screen widget takes it.
//
//   Node& bar = unit.AddChild("Canvas_HealthBar");
//   bar.Add<Rect>().size = {120, 14};
//   bar.Add<WorldAnchor>().offset = {0, 2.4f, 0};   // above the head
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class World;

class WorldAnchor : public Component {
  LEGIONS_COMPONENT(WorldAnchor)
 public:
  glm::vec3 offset{0.0f};  // world units, added to the node's world position

  // Set by the layout: whether the widget was placed on screen, and where its point is.
  bool onScreen = false;
  glm::vec2 screenPoint{0.0f};
  float depth = 0.0f;  // in front of the camera, world units

  // The anchored widgets of the world that were laid out on screen, farthest first.
  static void OnScreen(const World& world, std::vector<const WorldAnchor*>& out);

  // Places `rect` for this frame; returns false (and leaves `placed` empty) when the
  // widget is not in view.
  bool Place(const Rect& rect, ScreenRect& placed);

  void Reflect(Fields& f) override { f("onScreen", onScreen); }
  ~WorldAnchor() override;
  void OnCreate() override;
  void OnDestroy() override;

 private:
  bool registered_ = false;
};
