// The battle's overview as a player moves it: the wheel zooms, a drag pans, the view button
// switches between framed and fixed and is kept, and following a general leaves the eye
// on the camera's node.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/GameApp.h"
#include "battle/BattleCameraView.h"
#include "battle/CameraManager.h"
#include "battle/FightManager.h"
#include "battle/TrialArmy.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/ui/UiSystem.h"
#include "state/DataManager.h"
#include "support/Harness.h"

namespace {

class BattleCameraViewTest : public ::testing::Test {
 protected:
  void Enter(const char* followed = nullptr) {
    DataManager& dm = *DataManager::Instance;
    DeployTrialArmy(dm, {5, 100, true});
    HandOverFloor(dm, 20);
    if (followed) dm.camera跟随哪个武将 = followed;
    ASSERT_TRUE(h.run("scene BattleField").ok);
    h.seconds(1.0);
    view = h.world().FindComponent<BattleCameraView>();
    camera = Camera::Main(h.world());
    ASSERT_TRUE(view && camera);
  }
  glm::vec3 Eye() const { return camera->Position(); }

  GameHarness h;
  BattleCameraView* view = nullptr;
  Camera* camera = nullptr;
};

TEST_F(BattleCameraViewTest, TheWheelZoomsAndADragPansTheOverview) {
  Enter();
  const glm::vec3 framed = Eye();
  EXPECT_GT(glm::length(framed - CameraManager::kOverview), 1.0f) << "the big fight is framed, not at the fixed point";
  // Three notches away from the player over the arena's middle bring the eye closer.
  for (int i = 0; i < 3; ++i) h.app().ui().Wheel(960, 700, -80);
  h.seconds(2.0);
  EXPECT_LT(view->zoom, 0.8f);
  const glm::vec3 zoomed = Eye();
  EXPECT_LT(zoomed.y, framed.y - 1.0f);
  // Dragging the ground to the right moves the eye to the left.
  h.app().ui().PointerDown(960, 700);
  h.app().ui().PointerMove(1260, 700);
  h.app().ui().PointerUp(1260, 700);
  h.seconds(2.0);
  EXPECT_LT(Eye().x, zoomed.x - 1.0f);
  // The camera's node never moved: the rules' overview point stays.
  EXPECT_EQ(camera->node().position, CameraManager::kOverview);
}

TEST_F(BattleCameraViewTest, TheViewButtonSwitchesToTheFixedPointAndTheChoiceIsKept) {
  Enter();
  EXPECT_EQ(h.value("BattleCameraView.bt视角/Text.text"), "视角:自动");
  ASSERT_TRUE(h.press("BattleCameraView.bt视角"));
  h.seconds(3.0);  // eased there
  EXPECT_LT(glm::length(Eye() - CameraManager::kOverview), 1e-3f);
  EXPECT_EQ(h.value("prefs.cameraView"), "fixed");
  EXPECT_EQ(h.value("BattleCameraView.bt视角/Text.text"), "视角:固定");
  // The next battle opens at the fixed point.
  ASSERT_TRUE(h.run("scene BattleField").ok);
  h.seconds(0.5);
  camera = Camera::Main(h.world());
  EXPECT_LT(glm::length(Eye() - CameraManager::kOverview), 1e-3f);
}

TEST_F(BattleCameraViewTest, FollowingAGeneralLeavesTheEyeOnTheCamerasNode) {
  Enter("关羽");
  EXPECT_LT(glm::length(camera->eyeShift), 1e-3f);
}

}  // namespace
