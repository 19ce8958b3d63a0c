// The battle's overview as a player sees it: framed to fit every living unit, or at the
// fixed overview point, with wheel zoom and drag to pan on top, all eased and held to the
// arena. It moves only the camera's eye (Camera::eyeShift), never the camera's node: the
// node stays where CameraManager's rules put it. While CameraManager follows a general the
// eye eases back onto the node.
//
// It sits on the battle screen's PanSurface (under the widgets), so it also runs while the
// battle is paused and the player can look around a frozen fight.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "battle/ChaCtl.h"
#include "platform/core/Component.h"

class Camera;
class CameraManager;
class PanSurface;
class Button;

class BattleCameraView : public Component {
  LEGIONS_COMPONENT(BattleCameraView)
 public:
  // The preference that keeps the player's choice, and its two values.
  static constexpr const char* kPref = "cameraView";
  static constexpr const char* kAuto = "auto";
  static constexpr const char* kFixed = "fixed";

  Camera* camera = nullptr;
  Button* bt视角 = nullptr;  // switches the view; its label says which: "视角:自动" or "视角:固定"
  const CameraManager* manager = nullptr;
  const UnitList* allies = nullptr;
  const UnitList* enemies = nullptr;

  std::string view = kAuto;
  float zoom = 1.0f;  // distance factor the wheel sets [kMinZoom, kMaxZoom]
  static constexpr float kMinZoom = 0.4f, kMaxZoom = 2.0f;

  void OnCreate() override;
  void OnFirstFrame() override { ShowView(); }
  void OnFrame(float dt) override;

  // Switches between the framed and the fixed overview, keeps the choice, and forgets the
  // player's zoom and pan.
  void ToggleView();
  bool Overview() const;

  void Reflect(Fields& f) override { f("bt视角", bt视角)("view", view)("zoom", zoom); }

 private:
  glm::vec3 TargetEye();
  void ShowView();

  std::vector<glm::vec3> points_;  // this frame's unit points (feet and heads first), then padding
  std::size_t units_ = 0;          // how many of points_ are units'
  bool framing_ = false;           // the view is framing every unit this frame
  glm::vec3 pan_{0.0f};    // ground offset the player dragged, added to the framed look point
  glm::vec3 shift_{0.0f};  // the eye's current shift from the camera's node
  bool sawUnits_ = false;  // jump until there are units to frame, ease after
  bool watched_ = true;    // false in a battle fought alone (sweep, forecast): nobody sees it
};
