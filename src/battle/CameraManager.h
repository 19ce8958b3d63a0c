// The battle camera: follows the general the player steers from a fixed offset, or shows
// the whole arena from a fixed point ("上帝"). It only moves; its orientation stays as the
// scene set it. Once the followed general dies it stays on the overview.
#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "battle/ChaCtl.h"
#include "platform/core/Component.h"

class CameraManager : public Component {
  LEGIONS_COMPONENT(CameraManager)
 public:
  static CameraManager* Instance;
  static constexpr glm::vec3 kOverview{0.0f, 18.0f, -10.0f};

  std::string cameraMode = "上帝";
  const UnitList* list武将 = nullptr;  // the manager's allied generals
  int currentIndex = 0;
  glm::vec3 offset{0.0f};

  void OnCreate() override;
  void OnDestroy() override;
  void OnFirstFrame() override;
  void OnFrame(float dt) override;
  void SetData(const UnitList* list);
  void Reflect(Fields& f) override { f("cameraMode", cameraMode)("currentIndex", currentIndex); }
};
