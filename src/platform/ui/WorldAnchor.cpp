/*
 * Projects a point of the world to the screen and lays a widget's rectangle around it. An anchor
 * joins its world's registry in OnCreate; Place then sets onScreen and depth, which OnScreen reads
 * to pick and sort the visible ones.
 */
#include "platform/ui/WorldAnchor.h"

#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Registry.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>

void WorldAnchor::OnCreate() {
  Registry<WorldAnchor>::Add(world(), this);
  registered_ = true;
}

WorldAnchor::~WorldAnchor() { WorldAnchor::OnDestroy(); }

void WorldAnchor::OnDestroy() {
  // The destructor runs OnDestroy too, so the flag stops a second removal.
  if (registered_) Registry<WorldAnchor>::Remove(world(), this);
  registered_ = false;
}

void WorldAnchor::OnScreen(const World& world, std::vector<const WorldAnchor*>& out) {
  out.clear();
  for (const WorldAnchor* a : Registry<WorldAnchor>::All(world))
    if (a->onScreen && a->Alive() && IsShown(a->node())) out.push_back(a);
  std::stable_sort(out.begin(), out.end(), [](const WorldAnchor* x, const WorldAnchor* y) { return x->depth > y->depth; });
}

bool WorldAnchor::Place(const Rect& rect, ScreenRect& placed) {
  onScreen = false;
  placed = {};
  const Camera* cam = Camera::Main(node().world());
  if (!cam) return false;
  const glm::vec3 at = node().WorldPosition() + offset;
  auto p = cam->WorldToScreen(at);
  depth = cam->Depth(at);
  if (!p || depth < cam->nearClip) return false;
  screenPoint = *p;
  // With p at (960, 540), zero position, size 120 x 14 and pivot 0.5, the corner is (900, 533).
  ScreenRect r{p->x + rect.position.x - rect.size.x * rect.pivot.x, p->y + rect.position.y - rect.size.y * rect.pivot.y,
               rect.size.x, rect.size.y};
  if (r.x + r.w <= 0 || r.y + r.h <= 0 || r.x >= kReferenceWidth || r.y >= kReferenceHeight) return false;
  placed = r;
  onScreen = true;
  return true;
}
