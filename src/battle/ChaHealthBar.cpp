/*
 * Looks up the fill image once at creation and sets its fraction on each update; without an image
 * an update does nothing.
 */
#include "battle/ChaHealthBar.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"

float HealthFill(int currentHp, int maxHp) {
  if (maxHp <= 0) return 0.0f;
  // 30 of 120 gives 0.25, while -5 clamps to 0.
  return std::clamp(static_cast<float>(currentHp) / static_cast<float>(maxHp), 0.0f, 1.0f);
}

void ChaHealthBar::OnCreate() {
  mainCamera = Camera::Main(world());
  if (node().children().size() >= 2) barImage = node().children()[1]->Get<Image>();
}

void ChaHealthBar::UpdateHealthBar(int currentHp, int maxHp) {
  if (barImage) barImage->fillAmount = HealthFill(currentHp, maxHp);
}
