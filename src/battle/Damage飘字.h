// A floating number over a unit: damage, a dodge, a block or a heal. It faces the viewer,
// drifts up one unit a second in its own axes and is gone after half a second. Green when
// an allied unit is concerned, red for an enemy.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class Camera;

class Damage飘字 : public Component {
  LEGIONS_COMPONENT(Damage飘字)
 public:
  static constexpr float kLifetime = 0.5f;

  Camera* mainCamera = nullptr;
  Text* textDamage = nullptr;  // on the first child

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame(float dt) override;
  void SetDamage(int damage, const std::string& type伤害, const std::string& type我军敌军);
  void SetDamageFor命疗术(int damage);
  void Reflect(Fields& f) override { f("textDamage", textDamage); }
};

// The text and colour a number shows for an outcome; the text is nullopt where it stays as it was.
std::optional<std::string> DamageText(int damage, const std::string& outcome);

// Turns a node so that its forward is opposite to the camera's: it faces the viewer.
void FaceViewer(Node& node, const Camera* camera);
