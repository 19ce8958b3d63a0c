/*
 * Chooses the text and colour of a short-lived number, then turns it to the camera and lifts it
 * each frame. The text widget is looked up at creation, and setters called without one do nothing.
 * The lifetime is counted from the first frame, not from creation.
 */
#include "battle/Damage飘字.h"

#include <optional>

#include "platform/core/Node.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"

namespace {
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kRed{1, 0, 0, 1};

// Built by appends: GCC 12 warns (-Wrestrict, wrongly) about "x" + std::string temporaries.
std::string Signed(const char* sign, int amount) {
  std::string out = sign;
  out += std::to_string(amount);
  return out;
}
}  // namespace

std::optional<std::string> DamageText(int damage, const std::string& outcome) {
  if (outcome == "暴击") return Signed("爆 -", damage);
  if (outcome == "闪避") return std::string("闪避");
  if (outcome == "格挡") return std::string("格挡");
  if (outcome == "主动技能") return Signed("-", damage);
  return std::nullopt;
}

void FaceViewer(Node& node, const Camera* camera) {
  if (!camera) return;
  // Borrowing the camera's up direction keeps the number upright on screen even when the camera is
  // tilted.
  node.SetWorldRotation(Transform::LookRotation(-camera->Forward(), Transform::Up(camera->node().WorldRotation())));
}

void Damage飘字::OnCreate() {
  mainCamera = Camera::Main(world());
  if (!node().children().empty()) textDamage = node().children()[0]->Get<Text>();
}

void Damage飘字::OnFirstFrame() { world().Destroy(node(), kLifetime); }

void Damage飘字::OnFrame(float dt) {
  // Turning comes before the move, so the step along the node's own up axis follows the camera's
  // current up.
  FaceViewer(node(), mainCamera);
  node().Translate(Transform::kUp * dt);
}

void Damage飘字::SetDamage(int damage, const std::string& type伤害, const std::string& type我军敌军) {
  if (!textDamage) return;
  textDamage->color = type我军敌军 == "我军" ? kGreen : kRed;
  // An empty outcome, a plain hit, changes the colour but leaves the old text.
  if (std::optional<std::string> text = DamageText(damage, type伤害)) textDamage->text = *text;
}

void Damage飘字::SetDamageFor命疗术(int damage) {
  if (!textDamage) return;
  textDamage->text = Signed("+", damage);
  textDamage->color = kGreen;
}
