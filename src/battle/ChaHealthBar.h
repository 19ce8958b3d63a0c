// The bar over a unit, filled in proportion to its current health (empty at 0 or below).
// Redrawn only when the combat reports a change. It is a widget kept over its unit by a
// WorldAnchor, drawn flat on the screen, so it always faces the viewer without turning.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class Camera;

class ChaHealthBar : public Component {
  LEGIONS_COMPONENT(ChaHealthBar)
 public:
  Camera* mainCamera = nullptr;
  Image* barImage = nullptr;  // the fill, on the second child

  void OnCreate() override;
  void UpdateHealthBar(int currentHp, int maxHp);
  void Reflect(Fields& f) override { f("barImage", barImage); }
};

// currentHp / maxHp in floating point, clamped to 0..1 (0 for a maximum of 0 or less).
float HealthFill(int currentHp, int maxHp);
