#include "battle/BattleCameraView.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "battle/BattleContext.h"
#include "battle/CameraFit.h"
#include "battle/CameraManager.h"
#include "platform/core/Node.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/store/PrefStore.h"
#include "platform/ui/PanSurface.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Widgets.h"

namespace {

// How quickly the eye closes on where it should be (per second; about 1/4 s to settle).
constexpr float kEase = 4.0f;
// A unit's height above its feet that must stay in view: its health bar.
constexpr float kHeadroom = 2.6f;
// The framed view never closes in on less ground than this around the units' middle, so a
// last duel does not fill the screen.
constexpr float kMinHalfWidth = 7.0f, kMinHalfDepth = 4.0f;
// A wheel notch brings the eye this much closer.
constexpr float kZoomPerNotch = 0.88f;

glm::vec3 Flat(glm::vec3 v) {
  v.y = 0.0f;
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : glm::vec3{0.0f};
}

void Gather(const UnitList* list, std::vector<glm::vec3>& out) {
  if (!list) return;
  for (const UnitRef& ref : *list)
    if (const ChaCtl* u = ref.Get(); u && !u->isDeath) {
      const glm::vec3 p = u->Position();
      out.push_back(p);
      out.push_back(p + glm::vec3{0.0f, kHeadroom, 0.0f});
    }
}

}  // namespace

void BattleCameraView::OnCreate() {
  const BattleContext* battle = BattleOf(world());
  watched_ = !battle || battle->Window();
  if (PrefStore* prefs = world().Service<PrefStore>()) {
    const std::string kept = prefs->GetString(kPref, kAuto);
    view = kept == kFixed ? kFixed : kAuto;
  }
}

bool BattleCameraView::Overview() const { return !manager || manager->cameraMode != "跟随"; }

void BattleCameraView::ToggleView() {
  view = view == kAuto ? kFixed : kAuto;
  zoom = 1.0f;
  pan_ = glm::vec3{0.0f};
  if (PrefStore* prefs = world().Service<PrefStore>()) {
    prefs->SetString(kPref, view);
    prefs->Flush();
  }
  ShowView();
}

void BattleCameraView::ShowView() {
  if (Text* label = bt视角 ? ui::LabelOf(bt视角->node()) : nullptr) label->text = view == kAuto ? "视角:自动" : "视角:固定";
}

glm::vec3 BattleCameraView::TargetEye() {
  const Node& rig = camera->node();
  const glm::vec3 fixedEye = rig.WorldPosition();
  PanSurface* surface = node().Get<PanSurface>();
  const glm::vec2 dragged = surface ? surface->TakeDrag() : glm::vec2{0.0f};
  const float notches = surface ? surface->TakeWheel() : 0.0f;
  if (!Overview()) return fixedEye;

  const glm::quat q = rig.WorldRotation();
  std::vector<glm::vec3>& points = points_;
  points.clear();
  Gather(allies, points);
  Gather(enemies, points);
  units_ = points.size();
  if (!points.empty()) sawUnits_ = true;
  glm::vec3 base = fixedEye;
  if (view == kAuto && !points.empty()) {
    glm::vec3 mid{0.0f};
    for (std::size_t i = 0; i < points.size(); i += 2) mid += points[i];
    mid /= static_cast<float>(points.size() / 2);
    mid.y = 0.0f;
    const glm::vec3 across = Flat(Transform::Right(q)) * kMinHalfWidth;
    const glm::vec3 deep = Flat(Transform::Forward(q)) * kMinHalfDepth;
    for (const glm::vec3 p : {mid + across, mid - across, mid + deep, mid - deep}) points.push_back(p);
    ViewShape shape;
    shape.fieldOfView = camera->fieldOfView;
    if (auto eye = FitEye(q, shape, points)) base = *eye;
  }
  const std::optional<glm::vec3> look = GroundPoint(base, q);
  if (!look) return base;
  const float distance = glm::length(base - *look);

  zoom = std::clamp(zoom * std::pow(kZoomPerNotch, notches), kMinZoom, kMaxZoom);
  // A drag carries the ground with the pointer: reference units to ground units at the
  // look point's distance.
  const float perUnit = 2.0f * distance * zoom * std::tan(glm::radians(camera->fieldOfView) * 0.5f) / 1080.0f;
  pan_ += (-Flat(Transform::Right(q)) * dragged.x + Flat(Transform::Forward(q)) * dragged.y) * perUnit;
  // Held to the arena, or to wherever the framing itself already looks.
  GroundBounds bounds;
  bounds.min = glm::min(bounds.min, glm::vec2{look->x, look->z});
  bounds.max = glm::max(bounds.max, glm::vec2{look->x, look->z});
  const glm::vec3 held = Clamp(*look + pan_, bounds);
  pan_ = held - *look;
  // Only a view the player has not zoomed into or dragged promises to show every unit.
  framing_ = view == kAuto && units_ > 0 && zoom >= 1.0f && glm::length(pan_) < 1e-3f;
  return EyeFor(held, q, distance * zoom);
}

void BattleCameraView::OnFrame(float dt) {
  // Framing reads every unit each frame and only moves the eye, which no rule looks at.
  if (!camera || !watched_) return;
  const glm::vec3 goal = TargetEye() - camera->node().WorldPosition();
  // Until the first units stand on the field the view jumps, so a battle opens framed.
  if (!sawUnits_) {
    shift_ = goal;
  } else {
    // A paused battle gives its widgets dt = 0; the view still eases at the display's pace.
    const float step = dt > 0.0f ? dt : 1.0f / 60.0f;
    shift_ += (goal - shift_) * (1.0f - std::exp(-kEase * step));
    // Units that arrive or run faster than the easing never leave the framed view: then
    // the eye goes straight to where it should be.
    ViewShape edge;
    edge.fieldOfView = camera->fieldOfView;
    edge.margin = 0.0f;
    const std::span<const glm::vec3> units(points_.data(), units_);
    if (framing_ && !InView(camera->node().WorldPosition() + shift_, camera->node().WorldRotation(), edge, units)) shift_ = goal;
  }
  camera->eyeShift = shift_;
}
