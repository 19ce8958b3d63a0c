/*
 * Each showing restarts the count; when it runs out, the controller's routines stop and the node
 * hides itself.
 */
#include "rewards/LoadCD.h"

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"
#include "rewards/RewardAdController.h"

void LoadCD::OnShow() { loadCdTime = kLoadSeconds; }

void LoadCD::OnFrame(float dt) {
  loadCdTime -= dt;
  // The cast drops the fraction, so 14.98 shows as 14.
  if (textLoadCD) textLoadCD->text = std::to_string(static_cast<int>(loadCdTime));
  if (loadCdTime > 0.0f) return;
  if (rewardAdController) rewardAdController->StopRoutines();
  node().SetActive(false);
}

void LoadCD::Reflect(Fields& f) {
  f("rewardAdController", rewardAdController)("textLoadCD", textLoadCD)("loadCdTime", loadCdTime);
}
