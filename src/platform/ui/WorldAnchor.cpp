#include "platform/ui/WorldAnchor.h"

#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"

bool WorldAnchor::Place(const Rect& rect, ScreenRect& placed) {
  onScreen = false;
  placed = {};
  const Camera* cam = Camera::Main(node().world());
  if (!cam) return false;
  auto p = cam->WorldToScreen(node().WorldPosition() + offset);
  if (!p || cam->Depth(node().WorldPosition() + offset) < cam->nearClip) return false;
  screenPoint = *p;
  ScreenRect r{p->x + rect.position.x - rect.size.x * rect.pivot.x, p->y + rect.position.y - rect.size.y * rect.pivot.y,
               rect.size.x, rect.size.y};
  if (r.x + r.w <= 0 || r.y + r.h <= 0 || r.x >= kReferenceWidth || r.y >= kReferenceHeight) return false;
  placed = r;
  onScreen = true;
  return true;
}
