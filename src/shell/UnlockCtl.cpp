/*
 * Tests the rosters for four named types and the team level for others; it hides the cover, never
 * shows it.
 */
#include "shell/UnlockCtl.h"

#include "platform/core/Node.h"
#include "state/Game.h"

bool UnlockCtl::ShouldOpen() const {
  if (type == "魔塔" || type == "布阵" || type == "队伍") return !game::Empty(game::Generals());
  if (type == "军团") return !game::Empty(game::Legions());
  return game::Player().levelTeam >= unlockLevel;
}

void UnlockCtl::OnShow() {
  if (ShouldOpen()) node().SetActive(false);
}
