/*
 * Moves the camera node each frame, either easing towards a followed general or standing at the
 * overview point. SetData chooses the mode and the general's index from the battle's records;
 * OnFrame looks the general up again through the list, which it does not own.
 */
#include "battle/CameraManager.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "battle/BattleContext.h"

CameraManager* CameraManager::Instance = nullptr;

void CameraManager::OnCreate() {
  const BattleContext* battle = BattleOf(world());
  // A battle without the window must not take over the shared Instance.
  if (!battle || battle->Window()) Instance = this;
}

void CameraManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void CameraManager::SetData(const UnitList* list) {
  list武将 = list;
  const BattleContext* battle = BattleOf(world());
  const OptStr followed = battle ? battle->records.camera跟随哪个武将 : OptStr();
  if (!followed) {
    cameraMode = "上帝";
    // The list is not read on this path; when a general is followed it must not be null.
    return;
  }
  cameraMode = "跟随";
  for (int i = 0; i < static_cast<int>(list->size()); ++i) {
    const ChaCtl* g = (*list)[i].Get();
    if (g && g->node().name == *followed) {
      currentIndex = i;
      break;
    }
  }
}

void CameraManager::OnFirstFrame() { offset = {0.0f, 10.0f, -7.0f}; }

void CameraManager::OnFrame(float dt) {
  const bool empty = !list武将 || list武将->empty();
  const ChaCtl* general = empty || currentIndex >= static_cast<int>(list武将->size()) ? nullptr : (*list武将)[currentIndex].Get();
  if (empty || (general && general->isDeath)) cameraMode = "上帝";
  if (cameraMode == "跟随") {
    if (!general) return;
    // Covers a share of the remaining distance: dt 0.02 moves a tenth of the way, and from 0.2 on
    // the clamp lands on the goal without overshooting.
    const float t = std::clamp(dt * 5.0f, 0.0f, 1.0f);
    const glm::vec3 goal = general->Position() + offset;
    node().position += (goal - node().position) * t;
  } else if (cameraMode == "上帝") {
    node().position = kOverview;
  }
}
